// The tables dialog on a folder tree of real dBASE tables: a builder started without SQL opens it
// first; the user browses sub-folders (long names through their DOS aliases), picks tables by
// typing, by "->" and by double-click, and ends with OK or Cancel. Browsing never moves the
// process's current folder. The entry checks and the options of a file table are driven through
// the Expression edit.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/builder/tests/bld_test_support.h"

namespace bld_tables_test {

std::string listRow(win::HWND dialog, int id, int row) {
  char text[260] = {};
  win::SendDlgItemMessage(dialog, id, win::LB_GETTEXT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(text));
  return text;
}

std::vector<std::string> listRows(win::HWND dialog, int id) {
  std::vector<std::string> rows;
  const auto count = win::SendDlgItemMessage(dialog, id, win::LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) rows.push_back(listRow(dialog, id, i));
  return rows;
}

std::vector<std::string> comboRows(win::HWND dialog, int id) {
  std::vector<std::string> rows;
  const auto count = win::SendDlgItemMessage(dialog, id, win::CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[200] = {};
    win::SendDlgItemMessage(dialog, id, win::CB_GETLBTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

std::string dlgText(win::HWND dialog, int id) {
  char text[600] = {};
  win::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// The rows of the selected-tables list control, found by its id among the dialog's children.
std::vector<std::string> selectedRows(win::HWND dialog) {
  (void)dialog;
  McList* list = bldTablesSelectedList();
  std::vector<std::string> rows;
  if (list == nullptr) return rows;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    char text[600] = {};
    mclGetText(list, i, text, sizeof text);
    rows.push_back(text);
  }
  return rows;
}

// A row of a list box chosen as a click would: made current, its owner told.
void chooseRow(win::HWND dialog, int id, const std::string& text, win::UINT code) {
  const auto row = win::SendDlgItemMessage(dialog, id, win::LB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                           reinterpret_cast<win::LPARAM>(text.c_str()));
  ASSERT_GE(row, 0) << text;
  win::RECT place{};
  win::SendDlgItemMessage(dialog, id, win::LB_GETITEMRECT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(&place));
  const win::POINT point{static_cast<int16_t>(place.left + 30), static_cast<int16_t>((place.top + place.bottom) / 2)};
  if (code == win::LBN_DBLCLK)
    win::InjectDoubleClick(win::GetDlgItem(dialog, id), &point);
  else
    win::InjectClick(win::GetDlgItem(dialog, id), &point);
}

// Types into the name edit (its text replaced) and presses Enter.
void typeName(win::HWND dialog, const std::string& text) {
  win::SetFocus(win::GetDlgItem(dialog, kTbIdName));
  win::SendDlgItemMessage(dialog, kTbIdName, win::EM_SETSEL, 0, win::MAKELONG(0, 512));
  win::InjectText(text);
  win::InjectKey(win::VK_RETURN);
}

void typeExpression(win::HWND dialog, const std::string& text) {
  win::SetDlgItemText(dialog, kTbIdExpression, text.c_str());
  win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kTbIdExpression, win::EN_CHANGE), 0);
}

// The builder's tables in use, in list order: each name with "+" when its columns were read, "-"
// when not.
std::vector<std::string> tablesInUse(QueryBuilder& builder) {
  std::vector<std::string> names;
  TableList& tables = builder.Model().tables;
  for (int32_t i = 0; i < tables.Count(); ++i) {
    tables.SeekIndex(i);
    const TableItem* t = tables.Item();
    if (t->inUse) names.push_back(std::string(t->name.Data()) + (t->columns.Count() > 0 ? "+" : "-"));
  }
  return names;
}

class BuilderTables : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, nullptr);
    bldSetCommandDialog(kCmdTables, &bldTablesDialog);
    // A sub-folder with a long name holding a table with a long name, and a deeper folder.
    std::filesystem::create_directories(data_ / "archive_2024" / "old");
    dbftest::writeDbf(data_ / "archive_2024" / "customers_2024.dbf",
                      {{{"CUSTNO", 'N', 4}, {"CNAME", 'C', 20}}, {{"   1", "ACME"}}});
    dbftest::writeDbf(data_ / "archive_2024" / "old" / "ORDERS.DBF", {{{"ORDNO", 'N', 4}}, {{"   7"}}});
    std::filesystem::create_directories(data_ / "Reports");
    startFolder_ = currentFolder();
    dataDos_ = startFolder_;
    win::SetMessageBoxResponder([this](const win::MessageBoxCall&) { return answer_; });
  }
  void TearDown() override {
    bldSetCommandDialog(kCmdTables, &bldTablesDialog);
    qrytest::BuilderDbf::TearDown();
  }
  // ZBSQLBLD in window mode with no SQL: the tables dialog comes first.
  int16_t runWindow(char** sql) {
    uint16_t options = 0;
    return ZBSQLBLD(conn_, pool_, nullptr, nullptr, nullptr, sql, nullptr, 0, &options, 0);
  }
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
    return texts;
  }
  std::string upperData() const {
    std::string s = dataDos_;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  std::string lowerData() const {
    std::string s = dataDos_;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // A text source (the test driver under a TXT extension, TEXT dialect) with one file in the data
  // folder, logged on; null when the logon is refused.
  CmgConnection* logonTextSource() {
    ini("SQLCONNECT", "Text", "ZBTST");
    ini("ZBTST", "Extension", "TXT");
    ini("ZBTST", "Journal", "0");
    ini("ZBTST", "Columns", "REGION:1:10:0:1,AMOUNT:3:8:2:1");
    ini("ZBTST", "Types", "CHARACTER:1:254:1,NUMERIC:3:20:3,DATE:8:26:8");
    std::ofstream(data_ / "sales_2024.txt") << "REGION,AMOUNT\nNorth,12.50\n";
    CmgConnection* text = CMGLOGON(ctx_, "Text", nullptr, 0);
    if (text != nullptr) text->dialect = kDialectText;
    return text;
  }

  std::string startFolder_;
  std::string dataDos_;
  int answer_ = win::IDOK;
};

TEST_F(BuilderTables, BrowsesSubFoldersAndPicksTablesToOk) {
  std::vector<std::string> inUse;
  win::PushModalStep([&](win::HWND dialog) {
    // Opening: the source's pattern, the drive and path rows, only folders in the folder list.
    char caption[40] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tables");
    EXPECT_EQ(dlgText(dialog, kTbIdName), "*.dbf");
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"dept.dbf", "emp.dbf"}));
    const std::vector<std::string> dirs = listRows(dialog, kTbIdDirs);
    ASSERT_GE(dirs.size(), 3u);
    EXPECT_EQ(dirs[0], lowerData().substr(0, 3));
    EXPECT_EQ(dirs[dirs.size() - 2], "archiv~1");
    EXPECT_EQ(dirs.back(), "reports");
    EXPECT_EQ(selectedRows(dialog), (std::vector<std::string>{""}));
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kTbIdOk)));
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kTbIdSource)));
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_tables").c_str()));
    // A plain name typed and Enter: added at once by its full path.
    typeName(dialog, "emp.dbf");
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(selectedRows(dialog), (std::vector<std::string>{upperData() + "\\EMP.DBF", ""}));
    // "->" takes the file chosen in the list.
    chooseRow(dialog, kTbIdFiles, "dept.dbf", win::LBN_SELCHANGE);
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(dlgText(dialog, kTbIdName), "dept.dbf");
    win::InjectClick(win::GetDlgItem(dialog, kTbIdAdd));
  });
  win::PushModalStep([&](win::HWND dialog) {
    // A relative folder and a pattern: the dialog moves there.
    typeName(dialog, "archiv~1\\*.dbf");
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"custom~1.dbf"}));
    EXPECT_EQ(listRows(dialog, kTbIdDirs).back(), "old");
    // Double-click on a folder goes down, on a path row back up.
    chooseRow(dialog, kTbIdDirs, "old", win::LBN_DBLCLK);
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"orders.dbf"}));
    chooseRow(dialog, kTbIdDirs, "archiv~1", win::LBN_DBLCLK);
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"custom~1.dbf"}));
    chooseRow(dialog, kTbIdFiles, "custom~1.dbf", win::LBN_DBLCLK);
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(selectedRows(dialog), (std::vector<std::string>{upperData() + "\\EMP.DBF", upperData() + "\\DEPT.DBF",
                                                               upperData() + "\\ARCHIV~1\\CUSTOM~1.DBF", ""}));
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kTbIdOk)));
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_tables_chosen").c_str()));
    EXPECT_EQ(currentFolder(), startFolder_);
    win::InjectClick(win::GetDlgItem(dialog, kTbIdOk));
  });
  // The main window's overview: the query's tables, then leave without saving.
  win::PushModalStep([&](win::HWND) {
    QueryBuilder* builder = bldRun().builder;
    ASSERT_NE(builder, nullptr);
    inUse = tablesInUse(*builder);
    answer_ = win::IDNO;
    win::PostMessage(builder->Window(), win::WM_CLOSE, 0, 0);
  });
  char* sql = nullptr;
  runWindow(&sql);
  EXPECT_EQ(inUse, (std::vector<std::string>{upperData() + "\\EMP.DBF+", upperData() + "\\DEPT.DBF+",
                                              upperData() + "\\ARCHIV~1\\CUSTOM~1.DBF+"}));
  EXPECT_EQ(currentFolder(), startFolder_);
}

TEST_F(BuilderTables, CancelLeavesNoTableAndTheFolderWhereItWas) {
  win::PushModalStep([&](win::HWND dialog) {
    typeName(dialog, "archiv~1\\old");
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"orders.dbf"}));
    chooseRow(dialog, kTbIdFiles, "orders.dbf", win::LBN_DBLCLK);
  });
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(selectedRows(dialog).size(), 2u);
    win::InjectClick(win::GetDlgItem(dialog, win::IDCANCEL));
  });
  char* sql = nullptr;
  EXPECT_EQ(runWindow(&sql), 0);
  EXPECT_EQ(sql, nullptr);
  EXPECT_EQ(currentFolder(), startFolder_);
}

TEST_F(BuilderTables, EntriesAreCheckedAndOptionsKeptPerTable) {
  std::vector<std::string> rows;
  std::string shownOptions;
  win::PushModalStep([&](win::HWND dialog) {
    struct Case {
      const char* entry;
      int button;
      const char* box;  // the error shown, null when accepted
    } const cases[] = {
        {"EMP.DBF E", kTbIdInsert, nullptr},
        {"EMP.DBF,DEPT.DBF", kTbIdInsert, "9067"},
        {"DEPT.DBF D X", kTbIdInsert, "9068"},
        {"E", kTbIdInsert, "9070"},
        {"DEPT.DBF E", kTbIdInsert, "9071"},
        {"DEPT.DBF EMP", kTbIdInsert, "9069"},
        {"DEPT.DBF D(", kTbIdInsert, "9047"},
        {"DEPT.DBF(EXCLUSIVE) D", kTbIdInsert, nullptr},
        {"E", kTbIdReplace, "9070"},
        {"EMP.DBF", kTbIdInsert, nullptr},
    };
    std::string longName(76, 'A');
    longName += ".DBF";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.entry);
      const size_t before = selectedRows(dialog).size();
      const size_t shown = boxTexts().size();
      typeExpression(dialog, c.entry);
      win::SendMessage(dialog, win::WM_COMMAND, static_cast<win::WPARAM>(c.button), 0);
      const std::vector<std::string> all = boxTexts();
      const std::vector<std::string> texts(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end());
      if (c.box == nullptr) {
        EXPECT_TRUE(texts.empty()) << (texts.empty() ? "" : texts[0]);
        if (c.button == kTbIdInsert) {
          EXPECT_EQ(selectedRows(dialog).size(), before + 1);
        }
      } else {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.box), std::string::npos) << texts[0];
        EXPECT_EQ(selectedRows(dialog).size(), before);
      }
    }
    // A name of 80 characters is too large to insert.
    const size_t shown = boxTexts().size();
    typeExpression(dialog, longName);
    win::SendMessage(dialog, win::WM_COMMAND, kTbIdInsert, 0);
    ASSERT_EQ(boxTexts().size(), shown + 1);
    EXPECT_NE(boxTexts().back().find("9072"), std::string::npos);
    rows = selectedRows(dialog);
    // The options come back with their table when its row becomes current.
    McList* list = bldTablesSelectedList();
    mclSetCurSel(list, 1);
    win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kTbIdSelected, MCLN_SELCHANGE), 0);
    shownOptions = dlgText(dialog, kTbIdExpression);
    win::InjectClick(win::GetDlgItem(dialog, kTbIdOk));
  });
  std::vector<std::string> options;
  win::PushModalStep([&](win::HWND) {
    TableList& tables = bldRun().builder->Model().tables;
    for (int32_t i = 0; i < tables.Count(); ++i) {
      tables.SeekIndex(i);
      const TableItem* t = tables.Item();
      if (t->inUse)
        options.push_back(std::string(t->DisplayName()) + ":" + (t->options.rawText.Data() != nullptr ? t->options.rawText.Data() : ""));
    }
    answer_ = win::IDNO;
    win::PostMessage(bldRun().builder->Window(), win::WM_CLOSE, 0, 0);
  });
  char* sql = nullptr;
  runWindow(&sql);
  EXPECT_EQ(rows, (std::vector<std::string>{"EMP.DBF E", "DEPT.DBF D", "EMP.DBF", ""}));
  EXPECT_EQ(shownOptions, "DEPT.DBF(EXCLUSIVE) D");
  EXPECT_EQ(options, (std::vector<std::string>{"E:", "D:(EXCLUSIVE)", "EMP:"}));
}

// A text source (the test driver under a TXT extension, TEXT dialect): the format band shows the
// chosen table's format and fields, and what the user sets there goes into the query's table.
TEST_F(BuilderTables, TextFileTableTakesTheFormatSetInTheDialog) {
  CmgConnection* text = logonTextSource();
  ASSERT_NE(text, nullptr) << ctx_->errorId;
  std::string options;
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_EQ(dlgText(dialog, kTbIdName), "*.txt");
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"sales_~1.txt"}));
    // No table is current yet: the format band is there but off.
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kTbIdFixed)));
    chooseRow(dialog, kTbIdFiles, "sales_~1.txt", win::LBN_DBLCLK);
  });
  win::PushModalStep([&](win::HWND dialog) {
    McList* list = bldTablesSelectedList();
    ASSERT_EQ(mclGetCount(list), 2);
    mclSetCurSel(list, 0);
    win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kTbIdSelected, MCLN_SELCHANGE), 0);
    EXPECT_EQ(win::IsDlgButtonChecked(dialog, kTbIdDelimited), 1u);
    EXPECT_EQ(dlgText(dialog, kTbIdDelimiter), ",");
    EXPECT_EQ(dlgText(dialog, kTbIdFieldNumber), "1");
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_tables_text").c_str()));
    auto command = [&](int id, win::UINT code) {
      win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(id, code), 0);
    };
    win::CheckRadioButton(dialog, kTbIdDelimited, kTbIdFixed, kTbIdFixed);
    command(kTbIdFixed, win::BN_CLICKED);
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kTbIdParse)));
    win::SetDlgItemText(dialog, kTbIdParse, "10,8");
    command(kTbIdParse, win::EN_CHANGE);
    command(kTbIdParse, win::EN_KILLFOCUS);
    EXPECT_EQ(win::IsDlgButtonChecked(dialog, kTbIdFixed), 1u);
    EXPECT_EQ(dlgText(dialog, kTbIdParse), "10,8");
    win::InjectClick(win::GetDlgItem(dialog, kTbIdOk));
  });
  win::PushModalStep([&](win::HWND) {
    TableList& tables = bldRun().builder->Model().tables;
    for (int32_t i = 0; i < tables.Count(); ++i) {
      tables.SeekIndex(i);
      TableItem* t = tables.Item();
      if (!t->inUse) continue;
      StrBuf written;
      t->options.Generate(written, false);
      options = written.Data() != nullptr ? written.Data() : "";
    }
    answer_ = win::IDNO;
    win::PostMessage(bldRun().builder->Window(), win::WM_CLOSE, 0, 0);
  });
  uint16_t flags = 0;
  char* sql = nullptr;
  ZBSQLBLD(text, pool_, nullptr, nullptr, nullptr, &sql, nullptr, 0, &flags, 0);
  CMGLOGOFF(text);
  EXPECT_NE(options.find("PARSE=\"10,8\""), std::string::npos) << options;
  EXPECT_EQ(currentFolder(), startFolder_);
}

// Another source chosen in the combo: OK makes it the builder's (its tables, its dialect's
// operators); Cancel gives it up and the source of before is current again.
TEST_F(BuilderTables, AnotherSourceChosenIsTheBuildersAfterOkOnly) {
  CmgConnection* text = logonTextSource();
  ASSERT_NE(text, nullptr) << ctx_->errorId;
  for (const int end : {kTbIdOk, win::IDCANCEL}) {
    SCOPED_TRACE(end);
    CMGSETCURRENT(ctx_, conn_);
    CmgConnection* during = nullptr;
    win::PushModalStep([&](win::HWND dialog) {
      EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kTbIdSource)));
      EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"dept.dbf", "emp.dbf"}));
      const auto at = win::SendDlgItemMessage(dialog, kTbIdSource, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                              reinterpret_cast<win::LPARAM>("Text"));
      ASSERT_GE(at, 0);
      win::SendDlgItemMessage(dialog, kTbIdSource, win::CB_SETCURSEL, static_cast<win::WPARAM>(at), 0);
      win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kTbIdSource, win::CBN_SELCHANGE), 0);
      EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"sales_~1.txt"}));
      during = bldRun().builder->Env().connection;
      chooseRow(dialog, kTbIdFiles, "sales_~1.txt", win::LBN_DBLCLK);
    });
    win::PushModalStep([&](win::HWND dialog) {
      EXPECT_EQ(mclGetCount(bldTablesSelectedList()), 2);
      win::InjectClick(win::GetDlgItem(dialog, end));
    });
    CmgConnection* after = nullptr;
    if (end == kTbIdOk)
      win::PushModalStep([&](win::HWND) {
        QueryBuilder* builder = bldRun().builder;
        after = builder->Env().connection;
        EXPECT_EQ(builder->Model().tables.inUseCount, 1);
        builder->RunCommand(kCmdLeave);
      });
    uint16_t options = 0;
    char* sql = nullptr;
    EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, nullptr, nullptr, &sql, nullptr, kSqlBldFlagSourceCombo, &options, 0), 0);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    EXPECT_EQ(during, text);
    EXPECT_EQ(after, end == kTbIdOk ? text : nullptr);
    EXPECT_EQ(CMGGETCURRENT(ctx_), end == kTbIdOk ? text : conn_);
    EXPECT_EQ(currentFolder(), startFolder_);
  }
  CMGLOGOFF(text);
}

// A database source: databases in the drive combo, the current owner in the folder list, its
// tables in the file list; a table of the current owner goes in by its plain name, columns read.
TEST_F(BuilderTables, ADatabaseSourceIsBrowsedByDatabaseOwnerAndTable) {
  ini("SQLCONNECT", "Server", "ZBTST");
  ini("ZBTST", "Cap6.0", "0x10");
  ini("ZBTST", "Info16", "SALES");
  ini("ZBTST", "Info18", "SCOTT");
  ini("ZBTST", "Tables", "SCOTT:EMP:BASE_TABLE,SCOTT:DEPT:BASE_TABLE,HR:STAFF:BASE_TABLE");
  ini("ZBTST", "Databases", "SALES,ARCHIVE");
  ini("ZBTST", "Columns", "ID:2:4:0:1");
  const std::string cache = startFolder_ + "\\LBCACHE.TMP";
  CMGSETGLOBALINFO(ctx_, 1, cache.c_str());
  CmgConnection* server = CMGLOGON(ctx_, "Server", nullptr, 0);
  ASSERT_NE(server, nullptr) << ctx_->errorId;
  std::vector<std::string> seen;
  win::PushModalStep([&](win::HWND dialog) {
    EXPECT_TRUE(win::IsWindowVisible(win::GetDlgItem(dialog, kTbIdDatabases)));
    EXPECT_FALSE(win::IsWindowVisible(win::GetDlgItem(dialog, kTbIdDrives)));
    EXPECT_EQ(comboRows(dialog, kTbIdDatabases), (std::vector<std::string>{"ARCHIVE", "SALES"}));
    EXPECT_EQ(dlgText(dialog, kTbIdDatabases), "SALES");
    EXPECT_EQ(listRows(dialog, kTbIdDirs), std::vector<std::string>{"SCOTT"});
    EXPECT_EQ(listRows(dialog, kTbIdFiles), (std::vector<std::string>{"DEPT", "EMP"}));
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_tables_database").c_str()));
    chooseRow(dialog, kTbIdFiles, "EMP", win::LBN_DBLCLK);
  });
  win::PushModalStep([&](win::HWND dialog) {
    seen = selectedRows(dialog);
    win::InjectClick(win::GetDlgItem(dialog, kTbIdOk));
  });
  std::vector<std::string> inUse;
  win::PushModalStep([&](win::HWND) {
    QueryBuilder* builder = bldRun().builder;
    inUse = tablesInUse(*builder);
    builder->RunCommand(kCmdLeave);
  });
  uint16_t options = 0;
  char* sql = nullptr;
  EXPECT_EQ(ZBSQLBLD(server, pool_, nullptr, nullptr, nullptr, &sql, nullptr, 0x80, &options, 0), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(seen, (std::vector<std::string>{"EMP", ""}));
  EXPECT_EQ(inUse, std::vector<std::string>{"EMP+"});
  EXPECT_EQ(currentFolder(), startFolder_);
  CMGLOGOFF(server);
}

TEST_F(BuilderTables, SortedInsertionTellsRowsApartByCase) {
  win::PushModalStep([&](win::HWND dialog) {
    const int id = kTbIdFiles;
    win::SendDlgItemMessage(dialog, id, win::LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(bldInsertSorted(dialog, id, 0, 0, "beta", true), 1);
    EXPECT_EQ(bldInsertSorted(dialog, id, 0, 1, "alpha", true), 1);
    EXPECT_EQ(bldInsertSorted(dialog, id, 0, 2, "Beta", true), 1);
    EXPECT_EQ(bldInsertSorted(dialog, id, 0, 3, "beta", true), 0);
    EXPECT_EQ(bldInsertSorted(dialog, id, 0, 3, "_gamma", true), 1);
    EXPECT_EQ(listRows(dialog, id), (std::vector<std::string>{"alpha", "Beta", "beta", "_gamma"}));
    // A path too wide for its label keeps its start and its last two levels.
    bldSetPathText(dialog, "c:\\first_level\\second_level\\third_level\\fourth", kTbIdPath, true);
    EXPECT_EQ(dlgText(dialog, kTbIdPath), "c:\\..\\third_level\\fourth");
    bldSetPathText(dialog, "c:\\first_level\\second_level\\third_level\\fourth", kTbIdPath, false);
    EXPECT_EQ(dlgText(dialog, kTbIdPath), "c:\\first_level\\second_level\\third_level\\fourth");
    win::InjectClick(win::GetDlgItem(dialog, win::IDCANCEL));
  });
  char* sql = nullptr;
  EXPECT_EQ(runWindow(&sql), 0);
}

}  // namespace
