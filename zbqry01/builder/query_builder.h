// QueryBuilder: the document and controller of one builder run. It holds the query model and the
// SQL text, decides what the run starts with, runs the builder's commands (menu, tool bar and
// overview all end in RunCommand), and hands the results back on save.
//
// While the model represents the SQL text the query is "understood"; text the parser cannot
// represent is kept as it is, and then only the text editor, the check and the two ways out are
// offered.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/classes/str_buf.h"
#include "zbqry01/query/qry_env.h"
#include "zbqry01/query/qry_model.h"
#include "zbqry01/query/qry_operators.h"

class McList;

// The builder's commands.
constexpr uint16_t kCmdOverview = 0;
constexpr uint16_t kCmdResults = 1;
constexpr uint16_t kCmdTables = 2;
constexpr uint16_t kCmdJoins = 3;
constexpr uint16_t kCmdFields = 4;
constexpr uint16_t kCmdSort = 5;
constexpr uint16_t kCmdWhere = 6;
constexpr uint16_t kCmdGroup = 7;
constexpr uint16_t kCmdHaving = 8;
constexpr uint16_t kCmdEditText = 9;
constexpr uint16_t kCmdCheck = 10;
constexpr uint16_t kCmdSave = 11;
constexpr uint16_t kCmdLeave = 12;

// Notifications to the overview (wParam and lParam 0).
constexpr win::UINT kOvTables = win::WM_USER + 1;
constexpr win::UINT kOvJoins = win::WM_USER + 2;
constexpr win::UINT kOvFields = win::WM_USER + 3;
constexpr win::UINT kOvSort = win::WM_USER + 4;
constexpr win::UINT kOvWhere = win::WM_USER + 5;
constexpr win::UINT kOvGroup = win::WM_USER + 6;
constexpr win::UINT kOvHaving = win::WM_USER + 7;
constexpr win::UINT kOvAll = win::WM_USER + 8;
constexpr win::UINT kOvParams = win::WM_USER + 9;
constexpr win::UINT kOvHavingShown = win::WM_USER + 10;
constexpr win::UINT kOvFocusDefault = win::WM_USER + 11;

class QueryBuilder;
// A clause dialog of a command (2 to 9): its result, nonzero for OK. The dialogs register
// themselves here; a command whose dialog is not registered does nothing and answers 0.
using BldCommandDialog = int (*)(QueryBuilder& builder, uint16_t command);
BldCommandDialog bldSetCommandDialog(uint16_t command, BldCommandDialog dialog);

// What a save did.
enum class BldSaveResult {
  kSaved,           // SQL text, parameter block and options written (not the block when a
                    // marker could not be read: 9050 or 9033 shown)
  kNoSelectList,    // 9013: nothing written
  kNoMemory,        // an output could not be made: nothing written
};

// What a command did: its result, and whether the overview's default button takes the focus.
struct QbOutcome {
  int result = 0;
  bool focus = false;
};

class QueryBuilder : public BldPoolObject {
 public:
  explicit QueryBuilder(win::HWND window);
  ~QueryBuilder();
  QueryBuilder(const QueryBuilder&) = delete;
  QueryBuilder& operator=(const QueryBuilder&) = delete;
  // False when a part could not be made (the object is then destroyed at once).
  bool Valid() const { return model_ != nullptr; }

  int Start();
  int RunCommand(uint16_t command);
  // 1 saved, 0 refused (see LastSave for why).
  int SaveAndExit();
  BldSaveResult LastSave() const { return lastSave_; }
  int ApplySqlText(const char* text, bool keepText, win::HWND window);
  int CheckGrouping();
  int EditParameters(win::HWND window);
  bool JoinsAllowed() const;

  // The source the query is built for: its dialect's operators, concatenation and functions.
  void SetConnection(CmgConnection* connection);
  void SetTitle(uint16_t id);
  void SetHavingEnabled(bool on);
  void ToggleToolbarSize();
  void SetStatusText(const char* text);
  void BeginStatus(uint16_t id);
  void EndStatus();
  void SetSavedText(const char* text);
  void FreeSavedText();
  const char* SavedText() const { return savedText_; }

  // The overview's panes.
  void FillTableList(McList* list);
  void FillFieldsOrGroups(McList* list, bool select);
  void FillOrderBy(McList* list);
  void FillConditions(McList* list, bool where);
  void FillJoins(McList* list);
  void FillAllLists(McList* tables, McList* joins, McList* fields, McList* conditions, McList* sort,
                    McList* grouping, McList* havings);
  McList* CreateListControl(win::HWND dialog, uint8_t style, int id, int32_t maxText);
  // The function chooser's list in place of control id: the source's function names, the first
  // current.
  McList* CreateFunctionList(win::HWND dialog, int id, int32_t maxText);
  // The condition dialogs' boxes: the offered operators, the used tables' columns, the select
  // list's expressions.
  void FillOperatorCombo(win::HWND combo) const;
  void AddFieldNames(win::HWND combo) const;
  void FillSelectNames(win::HWND combo) const;
  // The list's conditions (rows with text) become the query's WHERE (where) or HAVING list;
  // false when memory ran out (the query's list is then as before).
  bool SaveConditions(McList* list, bool where);

  win::HWND Window() const { return window_; }
  win::HWND Overview() const { return overview_; }
  win::HFONT Font() const { return font_; }
  QueryModel& Model() { return *model_; }
  const QueryEnv& Env() const { return env_; }
  const OperatorList& Operators() const { return operators_; }
  const BlockList& FunctionNames() const { return functionNames_; }
  const StrBuf& SqlText() const { return sqlText_; }
  const StrBuf& StatusText() const { return statusText_; }
  bool Understood() const { return understood_; }
  bool Modified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  bool HavingEnabled() const { return havingEnabled_; }
  bool Validate() const { return validate_; }
  bool LargeIcons() const { return largeIcons_; }
  bool SampleValues() const { return sampleValues_; }
  void ToggleValidate() {
    validate_ = !validate_;
    validationSuspended_ = false;
  }
  void ToggleSampleValues() { sampleValues_ = !sampleValues_; }
  uint16_t View() const { return view_; }
  // True while the start-up or a command runs: the window is not closed under it (a close asked
  // from a dialog's loop meanwhile waits for the command to end).
  bool Busy() const { return busy_ > 0; }
  void DeferClose() { closePending_ = true; }
  bool DialogOnly() const;

 private:
  // Parses the text into the model (its clauses emptied first), messages owned by owner when
  // asked; false when it did not parse, and then *keepAsText says whether the text is SQL the
  // model cannot hold (kept as it is) rather than an error.
  bool parseInto(QueryModel& model, const char* text, bool messages, win::HWND owner, bool* keepAsText);
  void noteTablesWithoutColumns(bool missing);
  // The one-line text of the model into the SQL text.
  bool generate(bool formatted);
  void appendAllFields();
  // The check of the query, its findings shown.
  void checkQuery();
  void notify(win::UINT message) const;
  void createFont();
  void closeRun();
  int runDialog(uint16_t command);
  void showOverview();
  void createBars();
  void placeOverview();
  BldSaveResult save();

 public:
  // The commands' work, in the table RunCommand dispatches through.
  QbOutcome cmdOverview(uint16_t command);
  QbOutcome cmdResults(uint16_t command);
  QbOutcome cmdTables(uint16_t command);
  QbOutcome cmdJoins(uint16_t command);
  QbOutcome cmdClause(uint16_t command);
  QbOutcome cmdGroup(uint16_t command);
  QbOutcome cmdHaving(uint16_t command);
  QbOutcome cmdEditText(uint16_t command);
  QbOutcome cmdCheck(uint16_t command);
  QbOutcome cmdSave(uint16_t command);
  QbOutcome cmdLeave(uint16_t command);

 private:

  win::HWND window_;
  win::HWND overview_ = nullptr;
  int overviewHeight_ = 0;
  bool havingEnabled_ = false;
  StrBuf sqlText_;
  bool understood_ = true;
  uint16_t view_ = 0;
  bool fontCreated_ = false;
  bool modified_ = false;
  bool largeIcons_ = false;
  StrBuf concatenation_;
  QueryEnv env_;
  QueryModel* model_ = nullptr;
  OperatorList operators_;
  BlockList functionNames_;
  win::HFONT font_ = 0;
  win::HCURSOR savedCursor_ = 0;
  bool validate_ = false;
  bool validationSuspended_ = false;
  bool sampleValues_ = false;
  bool parseFlag_ = false;
  char* savedText_ = nullptr;
  StrBuf statusText_;
  BldSaveResult lastSave_ = BldSaveResult::kSaved;
  int busy_ = 0;
  bool closePending_ = false;
  friend class QbBusyScope;
};
