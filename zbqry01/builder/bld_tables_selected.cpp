// The tables dialog, right half: the selected tables with their aliases and options, the entry
// checks, the text-file format band, and the dialog's end.
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/bld_tables_state.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"

namespace {

constexpr uint16_t kTsMsgParen = 9047;
constexpr uint16_t kTsMsgOneTable = 9067;
constexpr uint16_t kTsMsgSpaces = 9068;
constexpr uint16_t kTsMsgAliasIsTable = 9069;
constexpr uint16_t kTsMsgNameIsAlias = 9070;
constexpr uint16_t kTsMsgAliasUsed = 9071;
constexpr uint16_t kTsMsgTooLarge = 9072;
constexpr uint16_t kTsMsgBadAlias = 9074;
constexpr uint16_t kTsMsgSave = 9009;
// Serves both as the row length given to CreateListControl and as the limit when the PARSE edit is
// read.
constexpr int32_t kTsRowMax = 512;
constexpr size_t kTsNameMax = 79;
constexpr int kTsMaskMax = 73;

// Dereferences the running builder without a test, so these helpers need bldRun().builder to be
// set.
QueryBuilder& tsBuilder() { return *bldRun().builder; }
uint16_t tsDialect() { return tbConnection() != nullptr ? tbConnection()->dialect : 0; }
bool tsRawDialect(uint16_t d) { return d == kDialectDbase || d == kDialectXls || d == kDialectBtrieve; }

// The upper-casing is done in place on the by-value copy, so the caller's string keeps its case.
std::string tsUpper(std::string text) {
  win::AnsiUpper(text.data());
  return text;
}

std::string tsTrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The list ends in one blank row, the place for the next table, and that row is counted here. Two
// tables therefore give 3, and loops over real tables run while row + 1 < tsCount().
int32_t tsCount() { return gTb.selected != nullptr ? mclGetCount(gTb.selected) : 0; }
int32_t tsCurrent() { return gTb.selected != nullptr ? mclGetCurSel(gTb.selected) : -1; }

std::string tsRow(int32_t row) { return bldRowText(gTb.selected, row); }

// Rows outside gTb.aliases give an empty text. The sign is tested before the cast, because -1 as
// size_t would be a huge index.
std::string tsAliasRow(int32_t row) {
  return row >= 0 && static_cast<size_t>(row) < gTb.aliases.size() ? gTb.aliases[static_cast<size_t>(row)] : "";
}

// More than 1 means at least one table besides the blank last row.
void tsEnableOk(win::HWND dialog) { win::EnableWindow(win::GetDlgItem(dialog, kTbIdOk), tsCount() > 1); }

// Reads gTb.expressionModified, so callers must set or clear that flag before calling this.
void tsEnableButtons(win::HWND dialog) {
  bldListDlgEnable(dialog, gTb.selected, kTbIdReplace, kTbIdDelete, kTbIdInsert, kTbIdExpression,
                   gTb.expressionModified, false);
}

std::vector<std::string> tsWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The text after the first run of blanks that follows word n (0-based).
std::string tsFromWord(const std::string& text, size_t n) {
  // Each round skips blanks and then one word. For "ORDERS  O X" and n = 1 the result is "O X";
  // with too few words it is empty.
  size_t i = 0;
  for (size_t w = 0; w < n; ++w) {
    while (i < text.size() && text[i] == ' ') ++i;
    while (i < text.size() && text[i] != ' ') ++i;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

// An entry's or a row's table name part and alias; 0, or the message id that rejects it. In rows
// the keyword OUTER counts only in capitals.
struct TsEntry {
  // The table name from the offset bldLastNamePart gives, cut at its first dot, so "ORDERS.DBF" is
  // held as "ORDERS".
  std::string namePart;
  // Held in capitals; empty when the text names no alias.
  std::string alias;
  uint16_t error = 0;
};

// Splits the text into words, rejects word counts the dialect does not allow, then picks name and
// alias by position. Informix "OUTER orders o" gives name "orders" and alias "O"; SQL Server
// "orders o HOLDLOCK" gives "orders" and "O". A blank text yields an empty entry without an error,
// which is what the blank last row needs.
TsEntry tsParseEntry(const std::string& raw, bool isRow) {
  const uint16_t dialect = tsDialect();
  const bool informix = dialect == kDialectInformix;
  const bool sqlServer = dialect == kDialectSqlServer;
  TsEntry out;
  const std::string text = tsTrimRight(raw);
  const std::vector<std::string> words = tsWords(text);
  auto isOuter = [&](const std::string& w) { return isRow ? w == "OUTER" : tsUpper(w) == "OUTER"; };
  if (words.empty()) return out;
  std::string name = words[0];
  if (words.size() == 1) {
    // OUTER by itself has no table to refer to, so the keyword alone is refused.
    if (informix && isOuter(words[0])) out.error = kTsMsgSpaces;
  } else if (words.size() >= 3 && !informix && !sqlServer) {
    out.error = kTsMsgSpaces;
  } else if (words.size() >= 3 && informix && !isOuter(words[0])) {
    // In Informix a third word is accepted only when the first one is OUTER.
    out.error = kTsMsgSpaces;
  } else if (words.size() >= 3 && sqlServer && tsUpper(tsFromWord(text, 2)) != "HOLDLOCK") {
    // The text from the third word on must be exactly HOLDLOCK, in either case; "orders o x" is
    // refused.
    out.error = kTsMsgSpaces;
  }
  if (out.error != 0) return out;
  if (informix && isOuter(words[0]) && words.size() >= 2) {
    name = words[1];
    if (words.size() >= 3) out.alias = words[2];
  } else if (sqlServer && words.size() >= 2 && tsUpper(words[1]) == "HOLDLOCK") {
    // In "orders HOLDLOCK" the second word is the lock keyword and must not be taken for an alias.
    out.alias.clear();
  } else if (words.size() >= 2) {
    out.alias = sqlServer ? words[1] : tsFromWord(text, 1);
  }
  out.alias = tsUpper(out.alias);
  out.namePart = name.substr(static_cast<size_t>(bldLastNamePart(name.c_str(), gTb.fileSource)));
  if (const size_t dot = out.namePart.find('.'); dot != std::string::npos) out.namePart.erase(dot);
  return out;
}

// Checks syntax first, then the alias as a valid name, then conflicts with the rows already
// listed. The first failure shows its message and ends the check, so the caller has only to stop
// on false.
bool tsCheckEntry(win::HWND dialog, const std::string& raw) {
  std::string copy = tsTrimRight(raw);
  if (gTb.fileSource) copy = tsUpper(copy);
  const TsEntry entry = tsParseEntry(copy, false);
  if (entry.error != 0) {
    bldShowError(dialog, entry.error);
    return false;
  }
  if (!entry.alias.empty() && CMGISVALIDNAME(tbConnection(), entry.alias.c_str()) == 0) {
    bldShowError(dialog, kTsMsgBadAlias);
    return false;
  }
  // The bound leaves out the blank last row.
  for (int32_t row = 0; row + 1 < tsCount(); ++row) {
    const TsEntry other = tsParseEntry(tsRow(row), true);
    if (other.error != 0) {
      bldShowError(dialog, other.error);
      return false;
    }
    // With a row "ORDERS C", the entry "C" is refused, since C already stands for ORDERS. "C X"
    // passes this test, because its own alias tells the two apart.
    if (!other.alias.empty() && entry.namePart == other.alias && (entry.alias.empty() || entry.alias == other.alias)) {
      bldShowError(dialog, kTsMsgNameIsAlias);
      return false;
    }
    // The reverse case: with a row "ORDERS", the entry "CUSTOMERS ORDERS" would give one name two
    // meanings.
    if (!entry.alias.empty() && entry.alias == other.namePart) {
      bldShowError(dialog, kTsMsgAliasIsTable);
      return false;
    }
    if (!entry.alias.empty() && entry.alias == other.alias) {
      bldShowError(dialog, kTsMsgAliasUsed);
      return false;
    }
  }
  return true;
}

// The options text "(...)" split off an entry of the dialects that keep raw options; the entry
// is left upper-cased with its alias. False (9047 shown) for a "(" without ")".
bool tsSplitOptions(win::HWND dialog, std::string& entry, std::string& options) {
  options.clear();
  const size_t open = entry.find('(');
  if (open == std::string::npos) {
    entry = tsUpper(entry);
    return true;
  }
  // Searching for the last ")" keeps inner parentheses within the options: "a (x(1)) o" gives
  // "(x(1))".
  const size_t close = entry.rfind(')');
  if (close == std::string::npos || close < open) {
    bldShowError(dialog, kTsMsgParen);
    return false;
  }
  options = entry.substr(open, close - open + 1);
  std::string after = entry.substr(close + 1);
  entry = tsUpper(tsTrimRight(entry.substr(0, open)));
  // A blank is put in when the text follows the parenthesis directly, so the alias stays a word of
  // its own: "a(x)o" gives "A o".
  if (!after.empty()) entry += (after[0] == ' ' ? "" : " ") + after;
  return true;
}

// Reads the edit as the text a row will hold, with raw options set apart in the dialects that keep
// them. Other file sources get the whole text in capitals, while database names keep the case
// typed. On false the message has already been shown.
bool tsReadExpression(win::HWND dialog, std::string& entry, std::string& options) {
  entry = bldWindowText(win::GetDlgItem(dialog, kTbIdExpression));
  options.clear();
  if (tsRawDialect(tsDialect())) return tsSplitOptions(dialog, entry, options);
  if (gTb.fileSource) entry = tsUpper(entry);
  return true;
}

// Cuts at the first blank: "ORDERS O" gives "ORDERS" and "O". Without a blank, find returns npos,
// so substr takes the whole row as the name and the alias is empty.
void tsSplitRow(const std::string& row, std::string& name, std::string& alias) {
  const size_t blank = row.find(' ');
  name = row.substr(0, blank);
  alias = blank == std::string::npos ? "" : tsFromWord(row, 1);
}

// Finds the working item behind a row, or null for the blank last row, a row of -1 or a dialect
// without options. The stored alias is tried first, because the same table may stand in two rows
// and its name alone would not tell them apart.
TableItem* tsItemOfRow(int32_t row) {
  if (gTb.working == nullptr || row < 0 || row + 1 >= tsCount()) return nullptr;
  if (gTb.hasAliases) {
    if (TableItem* item = gTb.working->FindByName(tsAliasRow(row).c_str(), true)) return item;
  }
  std::string name, alias;
  tsSplitRow(tsRow(row), name, alias);
  return gTb.working->FindByName(name.c_str(), false);
}

// Carries a row's change over to gTb.working and makes the item concerned gTb.current. It reads
// name and alias from the row itself, so the row text must already be in the list, with the blank
// row still below it.
void tsApplyOptions(int command, int32_t row, const std::string* options) {
  if (!tbOptionsDialect(tsDialect()) || gTb.working == nullptr) return;
  if (row < 0 || row + 1 >= tsCount()) {
    gTb.current = nullptr;
    return;
  }
  std::string name, alias;
  tsSplitRow(tsRow(row), name, alias);
  const bool raw = tsRawDialect(tsDialect());
  if (command == kTbIdInsert) {
    // For an insert, raw options travel attached to the name, such as "ORDERS.DBF(X=1)"; the
    // lookups below use the bare name or the alias.
    const std::string full = name + (raw && options != nullptr ? *options : "");
    if (gTb.working->AddTable(full.c_str(), alias.c_str(), false, 0) == 0) return;
    gTb.current = alias.empty() ? gTb.working->FindByName(tsUpper(name).c_str(), false)
                                : gTb.working->FindByName(tsUpper(alias).c_str(), true);
    // Fills the placeholder that was put into gTb.aliases with the row, so that tsItemOfRow can
    // find this item later.
    if (gTb.current != nullptr && static_cast<size_t>(row) < gTb.aliases.size())
      gTb.aliases[static_cast<size_t>(row)] = gTb.current->DisplayName();
    return;
  }
  TableItem* item = gTb.working->FindByName(name.c_str(), false);
  if (item == nullptr) return;
  // The stored alias still belongs to the row as it was before the replace, so it picks the right
  // item when several share a name.
  if (TableItem* byAlias = gTb.working->FindByName(tsAliasRow(row).c_str(), true)) item = byAlias;
  gTb.current = item;
  // Replacing an entry without options clears the raw options the item had.
  if (raw) item->options.SetRawText(options != nullptr ? options->c_str() : "");
  if (!alias.empty()) {
    item->SetAlias(alias.c_str());
    item->hasAlias = true;
    if (static_cast<size_t>(row) < gTb.aliases.size()) gTb.aliases[static_cast<size_t>(row)] = alias;
  } else {
    // Without a typed alias the last part of the name serves as one, and hasAlias records that the
    // user did not give it.
    item->SetAlias(name.c_str() + bldLastNamePart(name.c_str(), true));
    item->hasAlias = false;
  }
}

void tsShowFormat(win::HWND dialog);
void tsShowField(win::HWND dialog);

// Makes the row's item current and shows its options: within the expression edit for raw dialects,
// in the format band for text files. Other dialects return at once and leave gTb.current alone.
void tsShowOptions(win::HWND dialog, int32_t row) {
  const uint16_t dialect = tsDialect();
  if (!tbOptionsDialect(dialect)) return;
  gTb.current = tsItemOfRow(row);
  if (tsRawDialect(dialect)) {
    std::string text = row >= 0 ? tsRow(row) : "";
    const TableItem* item = gTb.current;
    if (item != nullptr && item->options.rawText.Length() > 0) {
      const std::string options = item->options.rawText.Data();
      if (item->hasAlias)
        text = text.substr(0, text.find(' ')) + options + " " + item->DisplayName();
      else
        text += " " + options;
    }
    win::SetDlgItemText(dialog, kTbIdExpression, text.c_str());
    // Setting the text can raise EN_CHANGE, whose handler marks the expression as modified; this
    // is not a user's edit, so the mark is taken back.
    gTb.expressionModified = false;
  } else if (dialect == kDialectText) {
    gTb.field = 0;
    tsShowFormat(dialog);
    tsShowField(dialog);
  }
}

// Brings the edit, the options and the buttons in line with the current row. Raw dialects are left
// out of the first text change because tsShowOptions writes their edit with the options included.
void tsRowCurrent(win::HWND dialog) {
  const int32_t row = tsCurrent();
  if (!tsRawDialect(tsDialect())) win::SetDlgItemText(dialog, kTbIdExpression, row >= 0 ? tsRow(row).c_str() : "");
  tsShowOptions(dialog, row);
  // Cleared after the texts are set, which may have raised the flag, and before the buttons are
  // worked out from it.
  gTb.expressionModified = false;
  tsEnableButtons(dialog);
}

// Keeps gTb.aliases parallel to the rows: a new row gets an empty placeholder at the same index,
// which tsApplyOptions fills once the item exists.
void tsInsertRow(int32_t row, const std::string& text) {
  mclInsertString(gTb.selected, row, text.c_str());
  if (gTb.hasAliases) gTb.aliases.insert(gTb.aliases.begin() + std::min<size_t>(static_cast<size_t>(row), gTb.aliases.size()), "");
}

// Inserts before the current row and makes the row below current, with options applied.
void tsInsertBeforeCurrent(const std::string& text, const std::string* options) {
  // Without a current row (-1) the text goes in at the top.
  const int32_t row = std::max<int32_t>(tsCurrent(), 0);
  mclSetRedraw(gTb.selected, false);
  tsInsertRow(row, text);
  tsApplyOptions(kTbIdInsert, row, options);
  // The row that was current has moved down by one and stays selected. If that is the blank row at
  // 2, the new table takes 2 and the blank one 3, so repeated inserts keep their order.
  mclSetCurSel(gTb.selected, row + 1);
  mclSetRedraw(gTb.selected, true);
}

// Replaces the current row by the checked expression. On the blank last row this amounts to adding
// a table, since a new blank row is then appended below it.
void tsReplace(win::HWND dialog) {
  const int32_t row = tsCurrent();
  if (row < 0) return;
  std::string entry, options;
  if (!tsReadExpression(dialog, entry, options)) return;
  // In the raw dialects the options have been split off by now, so a comma inside their
  // parentheses is not taken for a second table.
  if (entry.find(',') != std::string::npos) {
    bldShowError(dialog, kTsMsgOneTable);
    return;
  }
  if (!tsCheckEntry(dialog, entry)) return;
  const std::string* given = options.empty() ? nullptr : &options;
  if (row + 1 == tsCount()) {
    mclSetRedraw(gTb.selected, false);
    mclReplaceString(gTb.selected, row, entry.c_str());
    // The new blank row must be there before tsApplyOptions runs, because that function treats the
    // last row as no table and would add nothing.
    mclAddString(gTb.selected, "");
    if (gTb.hasAliases) gTb.aliases.push_back("");
    mclSetCurSel(gTb.selected, row);
    mclSetRedraw(gTb.selected, true);
    tsApplyOptions(kTbIdInsert, row, given);
    tsShowOptions(dialog, row);
  } else {
    mclReplaceString(gTb.selected, row, entry.c_str());
    tsApplyOptions(kTbIdReplace, row, given);
  }
  gTb.expressionModified = false;
  gTb.tablesChanged = true;
  tsEnableOk(dialog);
  tsEnableButtons(dialog);
  win::SetFocus(win::GetDlgItem(dialog, kTbIdExpression));
}

void tsInsert(win::HWND dialog) {
  if (tsCurrent() < 0) return;
  std::string entry, options;
  if (!tsReadExpression(dialog, entry, options)) return;
  // In the raw dialects the options are already split off and do not count towards the limit.
  if (tsTrimRight(entry).size() > kTsNameMax) {
    bldShowError(dialog, kTsMsgTooLarge);
    return;
  }
  if (entry.find(',') != std::string::npos) {
    bldShowError(dialog, kTsMsgOneTable);
    return;
  }
  if (!tsCheckEntry(dialog, entry)) return;
  tsInsertBeforeCurrent(entry, options.empty() ? nullptr : &options);
  gTb.expressionModified = false;
  tsEnableButtons(dialog);
  tsEnableOk(dialog);
  gTb.tablesChanged = true;
  win::SetFocus(win::GetDlgItem(dialog, kTbIdExpression));
}

// The blank last row cannot be deleted. The same index is selected again, which is now the next
// table or the blank row. Only the row and its alias go; the item stays in gTb.working.
void tsDelete(win::HWND dialog) {
  const int32_t row = tsCurrent();
  if (row < 0 || row + 1 >= tsCount()) return;
  mclDeleteString(gTb.selected, row);
  if (gTb.hasAliases && static_cast<size_t>(row) < gTb.aliases.size()) gTb.aliases.erase(gTb.aliases.begin() + row);
  mclSetCurSel(gTb.selected, row);
  // The count is taken after the deletion: of A, B and the blank row, deleting B leaves 2 rows and
  // makes the blank one current. Focus then moves to the list before tsRowCurrent updates the
  // buttons, so it does not rest on one that may become disabled.
  if (row + 1 == tsCount()) win::SetFocus(win::GetDlgItem(dialog, kTbIdSelected));
  gTb.expressionModified = false;
  gTb.tablesChanged = true;
  tsEnableOk(dialog);
  tsRowCurrent(dialog);
}

// The text-file format band.
void tsEnable(win::HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids) win::EnableWindow(win::GetDlgItem(dialog, id), on);
}

// Shows the current item's file format: 1 is fixed length, with its PARSE text enabled, and
// anything else is shown as delimited, with its delimiter enabled. Without an item the whole band
// is cleared and disabled.
void tsShowFormat(win::HWND dialog) {
  TableItem* item = gTb.current;
  if (item == nullptr) {
    for (int id : {kTbIdDelimited, kTbIdFixed, kTbIdHeader}) bldSetCheck(dialog, id, false);
    win::SetDlgItemText(dialog, kTbIdDelimiter, "");
    win::SetDlgItemText(dialog, kTbIdParse, "");
    tsEnable(dialog, {116, 117, 118, 119, 120, 121, 122, 123}, false);
    return;
  }
  tsEnable(dialog, {kTbIdFormatGroup, kTbIdDelimited, kTbIdFixed, kTbIdHeader}, true);
  const bool fixed = item->options.format == 1;
  bldSetCheck(dialog, kTbIdFixed, fixed);
  bldSetCheck(dialog, kTbIdDelimited, !fixed);
  tsEnable(dialog, {kTbIdDelimiterLabel, kTbIdDelimiter}, !fixed);
  tsEnable(dialog, {kTbIdParseLabel, kTbIdParse}, fixed);
  if (fixed) {
    StrBuf generated;
    item->options.Generate(generated, false);
    std::string text = generated.Data() != nullptr ? generated.Data() : "";
    // The PARSE text is cut out of the generated options: 7 is the length of PARSE=" and the text
    // runs to the next quote, or to the end if there is none.
    const size_t parse = text.find("PARSE=\"");
    std::string shown;
    if (parse != std::string::npos) {
      const size_t end = text.find('"', parse + 7);
      shown = text.substr(parse + 7, end == std::string::npos ? std::string::npos : end - parse - 7);
    }
    win::SetDlgItemText(dialog, kTbIdParse, shown.c_str());
    // Filling the edit can raise EN_CHANGE, which sets this flag; left set, merely leaving the
    // edit would reload the columns.
    gTb.parseChanged = false;
  } else {
    const char delimiter[2] = {item->options.delimiter, '\0'};
    win::SetDlgItemText(dialog, kTbIdDelimiter, delimiter);
    win::SetDlgItemText(dialog, kTbIdParse, "");
    gTb.delimiterChanged = false;
  }
  bldSetCheck(dialog, kTbIdHeader, item->options.headerLine);
}

// Shows the definition of column gTb.field, which counts from 0 but is displayed from 1. Dates use
// the mask, numbers width and decimals, characters the width alone; edits that do not apply are
// emptied and disabled.
void tsShowField(win::HWND dialog) {
  TableItem* item = gTb.current;
  static constexpr std::initializer_list<int> kFieldIds = {125, 126, 127, 137, 124, 128, 129, 130, 131, 132, 133, 134, 135, 136};
  if (item == nullptr) {
    for (int id : {kTbIdTypeChar, kTbIdTypeNumber, kTbIdTypeDate}) bldSetCheck(dialog, id, false);
    win::SetDlgItemText(dialog, kTbIdFieldNumber, "");
    tsEnable(dialog, kFieldIds, false);
    return;
  }
  FileOptions& o = item->options;
  tsEnable(dialog, {125, 126, 127, 124, 137, 136}, true);
  win::SetDlgItemText(dialog, kTbIdFieldNumber, std::to_string(gTb.field + 1).c_str());
  const uint8_t type = o.ColumnType(gTb.field);
  bldSetCheck(dialog, kTbIdTypeChar, type == 'C');
  bldSetCheck(dialog, kTbIdTypeNumber, type == 'N');
  bldSetCheck(dialog, kTbIdTypeDate, type == 'D');
  if (type == 'D') {
    tsEnable(dialog, {kTbIdMaskLabel, kTbIdMask}, true);
    tsEnable(dialog, {130, 131, 132, 133}, false);
    win::SetDlgItemText(dialog, kTbIdWidth, "");
    win::SetDlgItemText(dialog, kTbIdDecimals, "");
    // The masks are added once, when a date column is first shown; later calls find the list
    // filled.
    if (tbSend(dialog, kTbIdMask, win::CB_GETCOUNT) <= 0)
      for (const char* mask : {"dd/mm/yy", "dd/mm/yyyy", "mm/dd/yy", "mm/dd/yyyy", "yy/mm/dd", "yyyy/mm/dd"})
        tbSend(dialog, kTbIdMask, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(mask));
    const char* format = o.ColumnFormat(gTb.field);
    std::string shown = format != nullptr ? format : "";
    if (shown.empty()) {
      shown = "mm/dd/yy";
      // The default is stored as well as shown, so that the column really has the mask the user
      // sees.
      o.SetColumnFormat(gTb.field, shown.c_str());
    }
    for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    win::SetDlgItemText(dialog, kTbIdMask, shown.c_str());
  } else {
    const bool number = type == 'N';
    tsEnable(dialog, {kTbIdMaskLabel, kTbIdMask}, false);
    win::SetDlgItemText(dialog, kTbIdMask, "");
    tsEnable(dialog, {kTbIdWidthLabel, kTbIdWidth}, true);
    tsEnable(dialog, {kTbIdDecimalsLabel, kTbIdDecimals}, number);
    // A field without a definition yet shows empty edits.
    const int16_t width = o.ColumnWidth(gTb.field);
    const int16_t decimals = o.ColumnDecimals(gTb.field);
    win::SetDlgItemText(dialog, kTbIdWidth, width >= 0 ? std::to_string(width).c_str() : "");
    win::SetDlgItemText(dialog, kTbIdDecimals, number && decimals >= 0 ? std::to_string(decimals).c_str() : "");
  }
  const int32_t columns = o.columns.Count();
  // Next needs a column after this one: with 3 columns it is enabled for fields 0 and 1 and
  // disabled for 2.
  win::EnableWindow(win::GetDlgItem(dialog, kTbIdNext), columns >= 2 && gTb.field + 1 < columns);
  win::EnableWindow(win::GetDlgItem(dialog, kTbIdPrev), gTb.field > 0);
}

// The item's options applied back from a text, then its columns read again with the definitions.
void tsReloadItem(win::HWND dialog, const std::string& optionText) {
  // Needs a current item; tsFormatCommand returns before this point when there is none.
  TableItem* item = gTb.current;
  item->options.Parse(optionText.c_str());
  StrBuf loading;
  item->options.Generate(loading, true);
  item->LoadColumns(item->name.Data(), loading.Data());
  // The reloaded columns may be fewer than before, so the old field index could point past them.
  gTb.field = 0;
  tsShowFormat(dialog);
  tsShowField(dialog);
}

// Accepts the text only if all of it is a number that fits 16 bits: "12" passes, while an empty
// text, "12a", "-1" and "70000" fail. The value may be used only when the result is true.
bool tsNumber(win::HWND dialog, int id, uint16_t* value) {
  const std::string text = tbDlgText(dialog, id, 16);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// Handles the controls from kTbIdFormatGroup to kTbIdFieldLabel and returns true for these even
// when nothing had to be done; false means the id is not part of the band.
bool tsFormatCommand(win::HWND dialog, int id, win::UINT code) {
  TableItem* item = gTb.current;
  if (id < kTbIdFormatGroup || id > kTbIdFieldLabel) return false;
  if (item == nullptr) return true;
  FileOptions& o = item->options;
  switch (id) {
    case kTbIdDelimited:
    case kTbIdFixed:
      // A click on the format already chosen does nothing, which spares the reload and the jump
      // back to the first field.
      if (code == win::BN_CLICKED && o.format != (id == kTbIdFixed ? 1 : 2)) {
        const uint16_t format = id == kTbIdFixed ? 1 : 2;
        o.format = format;
        StrBuf bare;
        o.Generate(bare, true);
        tsReloadItem(dialog, bare.Data() != nullptr ? bare.Data() : "");
        // A fixed-length format without its PARSE text yet reads back as delimited: the choice stays.
        if (o.format != format) {
          o.format = format;
          tsShowFormat(dialog);
        }
      }
      break;
    case kTbIdDelimiter:
      if (code == win::EN_CHANGE) gTb.delimiterChanged = true;
      // The delimiter is taken on leaving the edit, and only if it was changed. Its first
      // character counts; an emptied edit keeps the old delimiter.
      if (code == win::EN_KILLFOCUS && gTb.delimiterChanged) {
        const std::string text = tbDlgText(dialog, kTbIdDelimiter, 4);
        if (!text.empty()) o.delimiter = text[0];
        gTb.delimiterChanged = false;
      }
      break;
    case kTbIdParse:
      if (code == win::EN_CHANGE) gTb.parseChanged = true;
      if (code == win::EN_KILLFOCUS && gTb.parseChanged) {
        const std::string text = tbDlgText(dialog, kTbIdParse, kTsRowMax);
        gTb.parseChanged = false;
        // Builds a complete options text, since tsReloadItem parses it as a whole; the header
        // setting is written along with the new PARSE text to carry it over.
        tsReloadItem(dialog, std::string("(HEADERLINE=") + (o.headerLine ? "1" : "0") + ", PARSE=\"" + text + "\")");
      }
      break;
    case kTbIdHeader:
      if (code == win::BN_CLICKED) {
        // The new state is worked out and set here by inverting the present one, rather than read
        // back after the click.
        const bool on = !bldIsChecked(dialog, kTbIdHeader);
        bldSetCheck(dialog, kTbIdHeader, on);
        item->ReloadColumns(on);
        tsShowField(dialog);
      }
      break;
    case kTbIdTypeChar:
    case kTbIdTypeNumber:
    case kTbIdTypeDate:
      if (code == win::BN_CLICKED) {
        o.SetColumnType(gTb.field, id == kTbIdTypeChar ? 'C' : id == kTbIdTypeNumber ? 'N' : 'D');
        tsShowField(dialog);
      }
      break;
    case kTbIdMask:
      // The mask edit is emptied for other types, so its text is stored only while the column is a
      // date.
      if (code == win::CBN_KILLFOCUS && bldIsChecked(dialog, kTbIdTypeDate))
        o.SetColumnFormat(gTb.field, tbDlgText(dialog, kTbIdMask, kTsMaskMax).c_str());
      break;
    case kTbIdWidth:
    case kTbIdDecimals:
      if (code == win::EN_KILLFOCUS) {
        uint16_t value = 0;
        // Text that is not a number leaves the column's definition as it was.
        if (!tsNumber(dialog, id, &value)) break;
        if (id == kTbIdWidth)
          o.SetColumnWidth(gTb.field, value);
        else
          o.SetColumnDecimals(gTb.field, value);
      }
      break;
    case kTbIdNext:
    case kTbIdPrev: {
      const int32_t next = gTb.field + (id == kTbIdNext ? 1 : -1);
      // The field moves only if the column can be reached, so the bounds hold whatever state the
      // buttons are in.
      if (next >= 0 && o.SeekColumn(next) != 0) {
        gTb.field = next;
        tsShowField(dialog);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// The query's tables become the rows: the working list's options and aliases first.
void tsSaveTables() {
  QueryModel& model = tsBuilder().Model();
  if (gTb.working != nullptr) model.tables.Assign(*gTb.working);
  // The marks are cleared before the rows are added, so that a table whose row was deleted does
  // not stay in use. Positions count from 1: rows A, B and the blank one add A as 1 and B as 2.
  model.tables.ClearInUse();
  for (int32_t row = 0; row + 1 < tsCount(); ++row) {
    std::string name, alias;
    tsSplitRow(tsRow(row), name, alias);
    model.tables.AddTable(name.c_str(), alias.c_str(), false, static_cast<uint16_t>(row + 1));
  }
  model.tables.RecountInUse();
  tsBuilder().SetModified(true);
}

// Frees the dialog's state and then ends it, for OK and Cancel alike. Edits were made to
// gTb.working and the list, so after Cancel the query's own tables are unchanged.
void tsEnd(win::HWND dialog, int result) {
  tbRelease();
  win::EndDialog(dialog, result);
}

// Settles an unsaved expression first: Cancel keeps the dialog open, No drops the text, and Yes
// puts it into the current row. Then the tables are saved, the joins command is run if needed, and
// the dialog ends.
void tsOk(win::HWND dialog) {
  if (gTb.expressionModified) {
    const int answer = bldAskYesNoCancel(dialog, kTsMsgSave, nullptr);
    if (answer == win::IDCANCEL) return;
    if (answer == win::IDYES) {
      gTb.tablesChanged = true;
      const int32_t row = tsCurrent();
      if (row >= 0) {
        std::string entry, options;
        if (!tsReadExpression(dialog, entry, options)) return;
        mclReplaceString(gTb.selected, row, entry.c_str());
        // As in tsReplace, filling the blank row needs a new blank one below it before the options
        // are applied.
        if (row + 1 == tsCount()) {
          mclAddString(gTb.selected, "");
          if (gTb.hasAliases) gTb.aliases.push_back("");
          tsApplyOptions(kTbIdInsert, row, options.empty() ? nullptr : &options);
        } else {
          tsApplyOptions(kTbIdReplace, row, options.empty() ? nullptr : &options);
        }
      }
    }
  }
  tsSaveTables();
  const int32_t tables = tsCount() - 1;
  QueryBuilder& builder = tsBuilder();
  // Joins need attention if the tables changed and at least two remain, or if there were two or
  // more at the start and joins still exist: going from 3 tables to 1 with joins defined also runs
  // the command.
  if (gTb.tablesChanged &&
      (tables >= 2 || (gTb.tablesAtStart >= 2 && builder.Model().joins.Count() > 0))) {
    // The help context is switched for the length of the joins command and then set back to this
    // dialog's.
    bldRun().helpContext = kHelpJoins;
    builder.RunCommand(kCmdJoins);
    bldRun().helpContext = kHelpTables;
  }
  tsEnd(dialog, 1);
}

}  // namespace

McList* bldTablesSelectedList() { return gTb.selected; }

// Frees the list and the working tables and clears the pointers, so a second call does nothing and
// bldTablesSelectedList returns null. gTb.current is reset because it refers to an item of the
// working list.
void tbRelease() {
  if (gTb.selected != nullptr) mclDestroy(gTb.selected);
  gTb.selected = nullptr;
  gTb.aliases.clear();
  delete gTb.working;
  gTb.working = nullptr;
  gTb.current = nullptr;
}

bool tbOptionsDialect(uint16_t dialect) { return dialect == kDialectText || tsRawDialect(dialect); }

// Fits the dialog to the connection's dialect. The working list is replaced by an empty one, or by
// none for dialects without options; tbResetLists copies the query's tables into it, so on opening
// this must run first.
void tbSetMode(win::HWND dialog) {
  delete gTb.working;
  gTb.working = nullptr;
  gTb.current = nullptr;
  const uint16_t dialect = tsDialect();
  if (tbOptionsDialect(dialect)) gTb.working = new TableList(&tsBuilder().Env());
  win::RECT own{};
  win::GetWindowRect(dialog, &own);
  const bool text = dialect == kDialectText;
  win::RECT band{};
  win::GetClientRect(win::GetDlgItem(dialog, kTbIdFieldGroup), &band);
  win::RECT expression{};
  win::GetWindowRect(win::GetDlgItem(dialog, kTbIdExpression), &expression);
  // The dialog ends 8 below the expression edit, and text files add the height of the field group
  // and 5 more. With the edit's bottom at 300, the dialog's top at 100 and a group 120 high, that
  // is 333 instead of 208.
  const int height = text ? expression.bottom + 8 - own.top + band.bottom + 5 : expression.bottom + 8 - own.top;
  win::SetWindowPos(dialog, nullptr, 0, 0, own.right - own.left, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
  // Controls below the shortened dialog's edge must also be disabled, or the Tab key could still
  // reach them.
  for (int id = kTbIdFormatGroup; id <= kTbIdFieldLabel; ++id) win::EnableWindow(win::GetDlgItem(dialog, id), text);
}

// Creates the list on the first call and empties it on later ones. With first set it is filled
// from the query's tables, otherwise it starts with just the blank row, which is selected so that
// new tables are added at the end.
void tbResetLists(win::HWND dialog, bool first) {
  if (gTb.selected == nullptr) gTb.selected = tsBuilder().CreateListControl(dialog, 0, kTbIdSelected, kTsRowMax);
  if (gTb.selected == nullptr) return;
  mclSetRedraw(gTb.selected, false);
  mclResetContent(gTb.selected);
  gTb.aliases.clear();
  gTb.hasAliases = tbOptionsDialect(tsDialect());
  gTb.tablesAtStart = 0;
  if (first) {
    TableList& tables = tsBuilder().Model().tables;
    if (gTb.working != nullptr) gTb.working->Assign(tables);
    tsBuilder().FillTableList(gTb.selected);
    // Redraw is switched off once more in case filling the list switched it on.
    mclSetRedraw(gTb.selected, false);
    for (int32_t i = 0; i < tables.Count(); ++i) {
      tables.SeekIndex(i);
      const TableItem* t = tables.Item();
      // Tables not in use get no alias entry, which keeps gTb.aliases in step with the rows; this
      // relies on FillTableList listing the tables in use in the same order.
      if (!t->inUse) continue;
      if (gTb.hasAliases) gTb.aliases.push_back(t->DisplayName());
      // Kept for tsOk, which compares it with the tables left at the end.
      ++gTb.tablesAtStart;
    }
  }
  mclAddString(gTb.selected, "");
  if (gTb.hasAliases) gTb.aliases.push_back("");
  mclSetCurSel(gTb.selected, tsCount() - 1);
  mclSetRedraw(gTb.selected, true);
  mclShow(gTb.selected);
  tsRowCurrent(dialog);
  tsEnableOk(dialog);
}

void tbInsertTyped(win::HWND dialog, const std::string& entry) {
  tsInsertBeforeCurrent(entry, nullptr);
  tsEnableOk(dialog);
  tsEnableButtons(dialog);
}

void tbAddChosen(win::HWND dialog) {
  const auto chosen = tbSend(dialog, kTbIdFiles, win::LB_GETCURSEL);
  // LB_GETCURSEL gives a negative value when no line is selected.
  if (chosen < 0) return;
  const std::string name = tbListItem(dialog, kTbIdFiles, static_cast<int>(chosen));
  // A file is entered with its full location, in capitals, so that the row does not depend on the
  // process's current folder. A database table's name goes through two rewrites, 10 and then 11.
  const std::string entry = gTb.fileSource ? tsUpper(tbLocationSlash() + name) : tbRewrite(11, tbRewrite(10, name));
  tsInsertBeforeCurrent(entry, nullptr);
  tsEnableButtons(dialog);
  gTb.tablesChanged = true;
  tsEnableOk(dialog);
}

// Dispatches the commands of the dialog's right half and returns whether the id was handled; ids
// not listed here are offered to the format band.
bool tbSelectedCommand(win::HWND dialog, int id, win::UINT code) {
  switch (id) {
    case kTbIdSelected:
      if (code == MCLN_SELCHANGE) tsRowCurrent(dialog);
      return true;
    case kTbIdExpression:
      // This also runs when the program sets the text itself, which is why tsRowCurrent and
      // tsShowOptions clear the flag afterwards.
      if (code == win::EN_CHANGE) {
        gTb.expressionModified = true;
        tsEnableButtons(dialog);
      }
      return true;
    case kTbIdReplace:
      tsReplace(dialog);
      return true;
    case kTbIdInsert:
      tsInsert(dialog);
      return true;
    case kTbIdDelete:
      tsDelete(dialog);
      return true;
    case kTbIdOk:
      tsOk(dialog);
      return true;
    case win::IDCANCEL:
      tsEnd(dialog, 0);
      return true;
    case kTbIdHelp:
      bldHelpAtContext();
      return true;
    default:
      return tsFormatCommand(dialog, id, code);
  }
}
