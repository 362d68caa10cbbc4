// Values of DB_Text, DB_Combo and DB_List on the real dBASE driver: what each kind shows for a
// record (trailing blanks, NULL, items matched exactly), long memos read in pieces and cut at the
// size limit, the compare after a lock, row copies and clearing, and the put of a row's changed
// values, read back with python3-dbfread.

#include "ctl_form_fixture.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"

namespace ctltest {
namespace ctl_field_test {

constexpr int kNameColumn = 1, kNoteColumn = 2;
constexpr uint16_t kCharType = 1;

constexpr const char* kValueForm =
    "Begin Form Form1\n"
    "   Begin Query Query1\n   End\n"
    "   Begin DB_Text Text1\n      pQueryName = \"Query1\"\n   End\n"
    "   Begin DB_Text Note1\n      pQueryName = \"Query1\"\n   End\n"
    "   Begin DB_Combo Combo1\n      pQueryName = \"Query1\"\n   End\n"
    "   Begin DB_Combo Drop1\n      pQueryName = \"Query1\"\n      Style = 2\n   End\n"
    "   Begin DB_List List1\n      pQueryName = \"Query1\"\n   End\n"
    "   Begin DB_List List2\n      pQueryName = \"Query1\"\n   End\n"
    "End\n";

class CtlField : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    dbftest::writeDbf(folder_ / "PEOPLE.DBF", {{{"NAME", 'C', 10}, {"NOTE", 'M', 10}, {"BORN", 'D', 8}},
                                               {{"abc", "", "20240117"}, {""}, {"Smith"}, {"abc"}}});
    start(false, 1);
    form_ = load(kValueForm);
    query_ = control(form_, "Query1");
    hdbc_ = ZBCONNECT("LOGN=dBASEFile");
    ASSERT_GT(hdbc_, 0);
    for (const char* name : {"Combo1", "Drop1", "List1", "List2"}) {
      for (const char* item : {"SMITHERS", "Smith", "ABC"}) host_->addItem(control(form_, name), item);
    }
  }
  void TearDown() override {
    if (hstmt_) ZBENDSQL(hstmt_);
    if (hdbc_ > 0) ZBDISCONNECT(hdbc_);
    FormTest::TearDown();
  }

  // The Query's statement on PEOPLE, on the record (read afresh: the statement first leaves it);
  // every field control bound to a column.
  void open(int record) {
    if (!hstmt_) {
      hstmt_ = ZBEXECSQL(hdbc_, "SELECT NAME, NOTE, BORN FROM PEOPLE");
      ASSERT_GT(hstmt_, 0);
      ASSERT_EQ(ZBFETCHSETOPTIONS(hstmt_, ZB_FETCH_RANDOM), 0);
      vbcQueryData(query_).setHstmt(hstmt_);
      for (const char* name : {"Text1", "Combo1", "Drop1", "List1", "List2"}) bind(name, kNameColumn, 10);
      bind("Note1", kNoteColumn, 65534);
    }
    ASSERT_EQ(ZBFETCHRANDOM(hstmt_, record == 4 ? 1 : 4), 0);
    ASSERT_EQ(ZBFETCHRANDOM(hstmt_, record), 0);
  }
  void bind(const char* name, int column, uint16_t limit) {
    uint8_t* data = vbcInstanceData(control(form_, name));
    vbcPut16(data, kOffFieldColumn, static_cast<uint16_t>(column));
    vbcPut16(data, kOffValueType, kCharType);
    vbcPut16(data, kOffTextLimit, limit);
    vbcPut16(data, kOffFieldRow, 0);
  }
  // A value written through the C API on a statement of its own.
  void write(int record, int column, const std::string& text) {
    const int16_t h = ZBEXECSQL(hdbc_, "SELECT NAME, NOTE FROM PEOPLE");
    ASSERT_GT(h, 0);
    ASSERT_EQ(ZBFETCHSETOPTIONS(h, ZB_FETCH_RANDOM), 0);
    ASSERT_EQ(ZBFETCHRANDOM(h, record), 0);
    ASSERT_EQ(ZBPUTCHAR(h, static_cast<int16_t>(column), "", text.c_str()), 0);
    ASSERT_EQ(ZBUPDATE(h), 0);
    ZBENDSQL(h);
  }
  const char* saved(const char* name, uint8_t offset) {
    return vbcGetPointerAs<char>(vbcInstanceData(control(form_, name)), offset);
  }
  uint16_t changed(const char* name) { return vbcGet16(vbcInstanceData(control(form_, name)), kOffChanged); }
  void setState(const char* name, uint16_t state, uint16_t changed) {
    uint8_t* data = vbcInstanceData(control(form_, name));
    vbcPut16(data, kOffFieldRecState, state);
    vbcPut16(data, kOffChanged, changed);
  }
  std::vector<std::string> namesInFile() const {
    return dbfreadRows("PEOPLE.DBF", "r['NAME'] or ''");
  }
  bool hasBasicError(uint16_t id) const {
    for (const vbhost::BasicError& e : host_->basicErrors())
      if (e.id == id) return true;
    return false;
  }

  vbhost::FormRec* form_ = nullptr;
  HCTL query_ = 0;
  int16_t hdbc_ = 0, hstmt_ = 0;
};

// What each kind shows of a record: blanks dropped, NULL as nothing, list items only when equal
// with letter case (a prefix or another case selects nothing).
TEST_F(CtlField, EachKindShowsTheRecord) {
  write(3, kNameColumn, "Smi");
  const struct {
    int record;
    const char* control;
    uint16_t (*show)(int16_t, HCTL);
    const char* property;
    const char* shown;
    const char* saved;  // null: the value was NULL
  } cases[] = {
      {1, "Text1", vbcTextFromColumn, "Text", "abc", "abc"},
      {2, "Text1", vbcTextFromColumn, "Text", "", nullptr},
      {1, "Combo1", vbcComboFromColumn, "Text", "abc", "abc"},
      {1, "Drop1", vbcComboFromColumn, "ListIndex", "-1", "abc"},
      {1, "List1", vbcListFromColumn, "ListIndex", "-1", "abc"},
      {2, "List1", vbcListFromColumn, "ListIndex", "-1", nullptr},
      {3, "List1", vbcListFromColumn, "ListIndex", "-1", "Smi"},
      {3, "Drop1", vbcComboFromColumn, "ListIndex", "-1", "Smi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " record " + std::to_string(c.record));
    open(c.record);
    const HCTL ctl = control(form_, c.control);
    EXPECT_EQ(c.show(hstmt_, ctl), 0);
    EXPECT_EQ(host_->property(ctl, c.property), c.shown);
    const uint8_t offset = vbcControlKind(ctl) == kKindText ? kOffTextSaved
                           : vbcControlKind(ctl) == kKindList ? kOffListSaved
                                                              : kOffComboSaved;
    const char* s = saved(c.control, offset);
    if (c.saved) EXPECT_STREQ(s, c.saved);
    else EXPECT_EQ(s, nullptr);
  }
  // "Smith" is an item after "SMITHERS": only the exact one is selected.
  write(3, kNameColumn, "Smith");
  for (const char* name : {"List1", "Drop1"}) {
    open(3);  // a column is read once per fetch
    EXPECT_EQ(vbcFieldFromColumn(hstmt_, control(form_, name)), 0);
    EXPECT_EQ(host_->property(control(form_, name), "ListIndex"), "1") << name;
  }
}

// A memo of 2,500 characters is read in pieces and shown whole; one that would need 31,000 bytes
// or more is shown cut, reported with 31054, and never written back.
TEST_F(CtlField, LongMemosAreReadInPiecesAndACutOneIsNotWrittenBack) {
  std::string memo;
  for (int i = 0; memo.size() < 2500; ++i) memo += "line " + std::to_string(i) + ";";
  memo.resize(2500);
  write(1, kNoteColumn, memo);
  const std::string huge(31500, 'x');
  write(2, kNoteColumn, huge + "end");
  const HCTL note = control(form_, "Note1");
  open(1);
  EXPECT_EQ(vbcTextFromColumn(hstmt_, note), 0);
  EXPECT_EQ(std::string(saved("Note1", kOffTextSaved)), memo);
  EXPECT_EQ(host_->property(note, "Text"), memo);
  EXPECT_FALSE(vbcFieldFlags(note) & FF_PARTIAL);
  EXPECT_FALSE(hasBasicError(kMsgDataTooBig));

  open(2);
  EXPECT_EQ(vbcTextFromColumn(hstmt_, note), 0);
  const std::string cut = saved("Note1", kOffTextSaved);
  EXPECT_LT(cut.size(), 31000u);
  EXPECT_GT(cut.size(), 29000u);
  EXPECT_EQ(cut, huge.substr(0, cut.size()));
  EXPECT_TRUE(vbcFieldFlags(note) & FF_PARTIAL);
  EXPECT_TRUE(hasBasicError(kMsgDataTooBig));

  // Edited and put: refused, so the update would not lose the end of the value.
  setState("Note1", 3, 1);
  const HCTL cells[] = {control(form_, "Text1"), note};
  EXPECT_EQ(vbcPutRowValues(query_, cells, 2), kMsgDataTooBig);

  // Shown whole again, the control may be written.
  open(1);
  EXPECT_EQ(vbcTextFromColumn(hstmt_, note), 0);
  EXPECT_FALSE(vbcFieldFlags(note) & FF_PARTIAL);
  EXPECT_EQ(vbcPutRowValues(query_, cells, 2), 0);
}

// The compare after a lock: equal values (NULL with NULL too) leave the control alone; a value
// changed in the database gives 31005 and the control keeps what it showed.
TEST_F(CtlField, CompareAfterALock) {
  const HCTL text = control(form_, "Text1");
  for (int record : {1, 2}) {
    SCOPED_TRACE(record);
    open(record);
    ASSERT_EQ(vbcTextFromColumn(hstmt_, text), 0);
    vbcSetFieldFlags(text, vbcFieldFlags(text) | FF_COMPARE);
    open(record);
    EXPECT_EQ(vbcTextFromColumn(hstmt_, text), 0);
    write(record, kNameColumn, "other");
    open(record);
    EXPECT_EQ(vbcTextFromColumn(hstmt_, text), kMsgValueChanged);
    EXPECT_EQ(host_->property(text, "Text"), record == 1 ? "abc" : "");
    vbcSetFieldFlags(text, vbcFieldFlags(text) & ~FF_COMPARE);
    // A restore shows the saved value without reading.
    host_->setProperty(text, "Text", "typed");
    vbcSetFieldFlags(text, vbcFieldFlags(text) | FF_RESTORE);
    EXPECT_EQ(vbcTextFromColumn(hstmt_, text), 0);
    EXPECT_EQ(host_->property(text, "Text"), record == 1 ? "abc" : "");
    vbcSetFieldFlags(text, vbcFieldFlags(text) & ~FF_RESTORE);
  }
}

// A put of a text as long as the column goes through; one character more is shown cut, reported
// on the Query with 31221, and put cut.
TEST_F(CtlField, PutCutsATextTooLongForItsColumn) {
  const HCTL text = control(form_, "Text1");
  const HCTL cells[] = {text, 0};
  const struct {
    const char* typed;
    uint16_t reported;
    const char* shown;
  } cases[] = {
      {"0123456789", 0, "0123456789"},
      {"ABCDEFGHIJK", kMsgFieldTruncated, "ABCDEFGHIJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    open(1);
    vbcClearControlError(query_);
    host_->setProperty(text, "Text", c.typed);
    setState("Text1", 3, 1);
    EXPECT_EQ(vbcPutRowValues(query_, cells, 2), 0);
    EXPECT_EQ(host_->property(query_, "pError"), std::to_string(c.reported));
    EXPECT_EQ(host_->property(text, "Text"), c.shown);
    EXPECT_EQ(ZBUPDATE(hstmt_), 0);
  }
  // Unchanged controls are not put.
  setState("Text1", 2, 0);
  host_->setProperty(text, "Text", "not put");
  EXPECT_EQ(vbcPutRowValues(query_, cells, 2), 0);
  ZBENDSQL(hstmt_);
  hstmt_ = 0;
  ZBDISCONNECT(hdbc_);
  hdbc_ = 0;
  EXPECT_EQ(namesInFile(), (std::vector<std::string>{"ABCDEFGHIJ", "", "Smith", "abc"}));
}

// A row copy carries value, saved value, states and the partial mark; a list selects the copied
// item by exact match. Clearing empties control and saved value.
TEST_F(CtlField, RowCopyAndClear) {
  const struct {
    const char* source;
    const char* destination;
    uint16_t (*move)(HCTL, HCTL);
    const char* property;
    const char* copied;  // read on the destination
  } cases[] = {
      {"Text1", "Note1", vbcTextMoveRow, "Text", "Smith"},
      {"List1", "List2", vbcListMoveRow, "ListIndex", "1"},
      {"Combo1", "Drop1", vbcComboMoveRow, "ListIndex", "1"},
  };
  write(3, kNameColumn, "Smith");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    open(3);
    const HCTL from = control(form_, c.source), to = control(form_, c.destination);
    ASSERT_EQ(vbcFieldFromColumn(hstmt_, from), 0);
    setState(c.source, 3, 1);
    setState(c.destination, 2, 0);
    EXPECT_EQ(c.move(to, from), 0);
    EXPECT_EQ(host_->property(to, c.property), c.copied);
    EXPECT_EQ(vbcGet16(vbcInstanceData(to), kOffFieldRecState), 3);
    EXPECT_EQ(vbcGet16(vbcInstanceData(to), kOffChanged), 1);
    EXPECT_EQ(vbcFieldClear(to), 0);
    EXPECT_EQ(host_->property(to, c.property), vbcControlKind(to) == kKindText ? "" : "-1");
  }
  EXPECT_EQ(saved("Note1", kOffTextSaved), nullptr);
}

// In query-by-example mode a control shows its condition, typing takes the text as the condition,
// and Delete in a list empties both.
TEST_F(CtlField, QueryByExampleValues) {
  open(1);
  vbcQueryData(query_).setState(kQueryQbe);
  const HCTL text = control(form_, "Text1"), list = control(form_, "List1");
  setState("Text1", 4, 0);
  ASSERT_EQ(host_->setProperty(text, "Text", "Sm"), 0);
  EXPECT_EQ(host_->property(text, "pQBEValue"), "Sm");
  EXPECT_EQ(changed("Text1"), 1);

  ASSERT_EQ(host_->setProperty(list, "pQBEValue", "Smith"), 0);
  EXPECT_EQ(vbcListFromColumn(hstmt_, list), 0);
  EXPECT_EQ(host_->property(list, "ListIndex"), "1");
  win::SendMessage(host_->services()->s11_getControlHwnd(list), win::WM_KEYDOWN, win::VK_DELETE, 0);
  EXPECT_EQ(host_->property(list, "pQBEValue"), "");
  EXPECT_EQ(host_->property(list, "ListIndex"), "-1");
  vbcQueryData(query_).setState(0);
}

// A formatted value of another type is read whole however long its format makes it; without a
// statement nothing is read.
TEST_F(CtlField, FormattedValuesAndNoStatement) {
  open(1);
  const HCTL text = control(form_, "Text1");
  uint8_t* data = vbcInstanceData(text);
  vbcPut16(data, kOffFieldColumn, 3);
  vbcPut16(data, kOffValueType, 0);
  const std::string days = "DDDD DDDD DDDD DDDD DDDD DDDD DDDD DDDD DDDD DDDD DDDD DDDD";
  ASSERT_EQ(host_->setProperty(text, "pFormatString", days), 0);
  char* value = nullptr;
  ASSERT_EQ(vbcReadColumnValue(vbcTaskSlot()->taskPool, hstmt_, &value, text), 0);
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += i ? " WEDNESDAY" : "WEDNESDAY";  // 119 characters
  EXPECT_EQ(std::string(value), expected);
  vbcPoolFree(value);
  EXPECT_EQ(vbcReadColumnValue(vbcTaskSlot()->taskPool, 0, &value, text), kMsgQueryInvalid);
  EXPECT_EQ(value, nullptr);
}

}  // namespace ctl_field_test
}  // namespace ctltest
