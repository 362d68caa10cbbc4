// The controller's object life, start-up and commands.
#include "zbqry01/builder/query_builder.h"

#include <string>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_conditions.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_joins.h"
#include "zbqry01/builder/bld_overview.h"
#include "zbqry01/builder/bld_param_dialog.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_select.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"
#include "zmutl01/include/zb_bft.h"

namespace {

constexpr uint16_t kQbStrTitleOverview = 10005;
constexpr uint16_t kQbStrTitleResults = 10007;
constexpr uint16_t kQbStrReady = 10051;
constexpr uint16_t kQbMsgJoinsNeedTables = 9030;
constexpr uint16_t kQbMsgGroupingFirst = 9031;
constexpr uint16_t kQbMsgGroupingChanged = 9053;
constexpr uint16_t kQbMsgRemoveHaving = 10101;

// The clause dialogs by command (the text editor registers itself).
BldCommandDialog gQbCommandDialogs[kCmdEditText + 1] = {
    nullptr,           // overview
    nullptr,           // results
    &bldTablesDialog,  // tables
    &bldJoinsDialog,   // joins
    &bldSelectDialog,  // fields
    &bldSelectDialog,  // sort
    &bldConditionDialog,  // where
    &bldSelectDialog,  // group
    &bldConditionDialog,  // having
    nullptr};          // text editor

// The help context each dialog command runs with.
uint16_t qbCommandContext(uint16_t command) {
  // Indexed by command number, so the entries must keep the order of the kCmd constants. Command 6
  // (kCmdWhere) gets kHelpWhere; the check, save and leave commands (10 to 12) lie past the table
  // and get the default.
  static constexpr uint16_t kContexts[] = {kHelpDefault, kHelpDefault, kHelpTables, kHelpJoins, kHelpSelect,
                                           kHelpSort,    kHelpWhere,   kHelpGroup,  kHelpHaving, kHelpText};
  return command <= kCmdEditText ? kContexts[command] : kHelpDefault;
}

// The first command of each start view.
uint16_t qbFirstCommand(uint16_t view) {
  // Start views are numbered without the results view, so from view 1 on a view is one below its
  // command: view 5 picks kCmdWhere, which is 6.
  static constexpr uint16_t kFirst[] = {kCmdOverview, kCmdTables, kCmdJoins,  kCmdFields,  kCmdSort,
                                        kCmdWhere,    kCmdGroup,  kCmdHaving, kCmdEditText};
  // A view past the table starts on the overview.
  return view < sizeof kFirst / sizeof kFirst[0] ? kFirst[view] : kCmdOverview;
}

// The run state holds a plain function pointer, which cannot carry the builder, so the sink
// fetches it from the run at each call. Without a builder the text is dropped.
void qbStatusSink(const char* text) {
  if (QueryBuilder* builder = bldRun().builder) builder->SetStatusText(text);
}

}  // namespace

// Marks the builder busy for a scope; the outermost scope posts a close that came meanwhile.
class QbBusyScope {
 public:
  // Scopes nest: Start counts 1, a command it runs 2, and a leave run from inside that command 3.
  // Only the return to 0 lets a deferred close go out.
  explicit QbBusyScope(QueryBuilder& builder) : builder_(builder) { ++builder_.busy_; }
  ~QbBusyScope() {
    if (--builder_.busy_ == 0 && builder_.closePending_) {
      builder_.closePending_ = false;
      // Posted, not sent, so that the window handles the close from its message loop and not while
      // the code around this scope is still using the builder.
      win::PostMessage(builder_.window_, win::WM_CLOSE, 0, 0);
    }
  }
  // A copy would lower the count a second time on destruction.
  QbBusyScope(const QbBusyScope&) = delete;
  QbBusyScope& operator=(const QbBusyScope&) = delete;

 private:
  QueryBuilder& builder_;
};

// Returns the dialog registered before, which may be null. A command outside 2 to 9 is refused
// with null too, so the overview and results slots stay empty and the index stays inside the
// table.
BldCommandDialog bldSetCommandDialog(uint16_t command, BldCommandDialog dialog) {
  if (command < kCmdTables || command > kCmdEditText) return nullptr;
  const BldCommandDialog before = gQbCommandDialogs[command];
  gQbCommandDialogs[command] = dialog;
  return before;
}

// The run state must already hold the connection, flags, options and instance. The model is given
// the address of env_, so env_ is filled, its operators loaded and its callbacks set before the
// model is made.
QueryBuilder::QueryBuilder(win::HWND window) : window_(window) {
  BldRunState& run = bldRun();
  run.window = window;
  run.status = &qbStatusSink;
  const uint16_t options = bldRunOptions();
  env_.connection = run.connection;
  env_.window = window;
  env_.flags = run.flags;
  // One callback serves both ends of a long operation: a nonzero text id begins the wait state, 0
  // ends it.
  env_.status = [this](uint16_t id) {
    if (id != 0)
      BeginStatus(id);
    else
      EndStatus();
  };
  env_.editParameter = [](ParamList& list, ParamItem* item, bool newType) {
    return bldEditParameter(list, item, newType);
  };
  largeIcons_ = (options & kSqlBldOptLargeIcons) != 0;
  validate_ = (options & kSqlBldOptValidate) != 0;
  sampleValues_ = (options & kSqlBldOptSampleValues) != 0;
  env_.operators = &operators_;
  SetConnection(env_.connection);
  model_ = new QueryModel(&env_);
  McList::RegisterClasses(run.instance);
}

// The overview window goes first, while the model it shows still exists. The model goes before
// env_, to which it was given a pointer; env_ is a member and lives until this body has ended.
QueryBuilder::~QueryBuilder() {
  if (overview_ != nullptr && win::IsWindow(overview_)) win::DestroyWindow(overview_);
  overview_ = nullptr;
  // Only a font made by createFont is deleted; the stock system font is not the builder's to
  // delete.
  if (fontCreated_) win::DeleteObject(font_);
  FreeSavedText();
  McList::UnregisterClasses(bldRun().instance);
  bldMainBarsDestroy();
  delete model_;
  bldRun().window = nullptr;
  bldRun().status = nullptr;
}

bool QueryBuilder::DialogOnly() const { return (bldRun().flags & kSqlBldFlagDialogOnly) != 0; }

bool QueryBuilder::JoinsAllowed() const { return model_->joins.Count() > 0 || model_->tables.inUseCount > 1; }

// Returns 1 when the run goes on and 0 when its first tables dialog or text editor was cancelled.
// With a given text the bars come before the first command; without one they wait until that first
// dialog has been confirmed.
int QueryBuilder::Start() {
  QbBusyScope busy(*this);
  BldRunState& run = bldRun();
  sqlText_.AssignText("");
  validationSuspended_ = false;
  createFont();
  const uint16_t first = qbFirstCommand(run.startView);
  model_->params.Unpack(static_cast<const uint8_t*>(run.paramsIn));
  const bool given = run.sqlIn != nullptr && run.sqlIn[0] != '\0';
  // Parsed: the model holds the caller's text. Not: the text is kept as it is, for the editor.
  bool parsed = false;
  if (given) {
    run.flags &= static_cast<uint16_t>(~kSqlBldFlagSourceCombo);
    sqlText_.AssignText(run.sqlIn);
    // Parse messages are held back when the run starts in the text editor anyway.
    parsed = parseInto(*model_, run.sqlIn, first != kCmdEditText, window_, nullptr);
    if (!parsed) {
      understood_ = false;
      sqlText_.AssignText(run.sqlIn);
    }
  }
  if (!DialogOnly() && given) createBars();
  int result = 1;
  if (DialogOnly()) {
    // Without a text there is nothing a clause dialog could work on, so start view 5 opens the
    // tables dialog; with a parsed text it opens the WHERE dialog. A text that did not parse goes
    // to the editor whatever the view.
    const uint16_t command = parsed ? first : (given || first == kCmdEditText) ? kCmdEditText : kCmdTables;
    // The inner command runs to its end first; its result then decides between saving and leaving.
    RunCommand(RunCommand(command) != 0 ? kCmdSave : kCmdLeave);
  } else if (given) {
    if (parsed) {
      RunCommand(kCmdOverview);
      // The overview is put up first, so that the dialog's notifications find a window to refresh.
      if (first != kCmdOverview) RunCommand(first);
    } else {
      RunCommand(kCmdEditText);
    }
  } else if (first == kCmdEditText) {
    // With no text given the query still counts as understood, and then a cancelled editor does
    // not leave by itself; the leave has to be run here.
    if (RunCommand(kCmdEditText) == 0) {
      RunCommand(kCmdLeave);
      result = 0;
    }
  } else if (RunCommand(kCmdTables) == 0) {
    result = 0;
  }
  if (!DialogOnly() && !given && result != 0) {
    createBars();
    RunCommand(kCmdOverview);
  }
  run.startView = 0;
  return result;
}

// The main window's tool bar and status bar; a query not understood shows no clause buttons.
void QueryBuilder::createBars() {
  // Both callbacks capture this, so the bars must not outlive the builder; the destructor takes
  // them down.
  bldMainBarsCreate(
      window_, (bldRunOptions() & kSqlBldOptViewMenu) != 0, largeIcons_, [this](uint16_t c) { return RunCommand(c); },
      [this](const char* text) { SetStatusText(text); });
  if (!understood_) bldMainToolbarLayout(false);
}

// The overview under the tool bar, shortened from its own height when it would reach into the
// status bar.
void QueryBuilder::placeOverview() {
  if (overview_ == nullptr) return;
  win::RECT client{};
  win::GetClientRect(window_, &client);
  win::RECT own{};
  win::GetWindowRect(overview_, &own);
  const int top = bldMainToolbarHeight();
  const int room = client.bottom - bldMainStatusHeight() - top;
  // The limit is applied to the height the overview was created with, not its present one, so it
  // can grow back when room returns. With a client bottom of 400, a status bar of 20 and a tool
  // bar of 30 the room is 350: a height of 380 becomes 350, one of 300 stays.
  const int height = room < overviewHeight_ ? room : overviewHeight_;
  win::SetWindowPos(overview_, nullptr, 0, top, own.right - own.left, height, win::SWP_NOZORDER);
}

// "Helv" 8 point bold for the lists, or the system font when it cannot be made.
void QueryBuilder::createFont() {
  const win::HDC dc = win::GetDC(window_);
  win::LOGFONT logFont{};
  BFTFFONT(dc, "Helv", 8, kBftBold, &logFont);
  win::ReleaseDC(window_, dc);
  font_ = win::CreateFontIndirect(&logFont);
  fontCreated_ = font_ != 0;
  if (!fontCreated_) font_ = static_cast<win::HFONT>(win::GetStockObject(win::SYSTEM_FONT));
}

// Sent, so the overview has handled the change before the caller goes on. With no overview, as in
// the results view or dialog-only mode, nothing happens.
void QueryBuilder::notify(win::UINT message) const {
  if (overview_ != nullptr) win::SendMessage(overview_, message, 0, 0);
}

void QueryBuilder::closeRun() {
  const BldRunState& run = bldRun();
  // When the run works directly on the owner's window, that window belongs to the caller and must
  // stay open.
  if (window_ != run.owner) win::PostMessage(window_, win::WM_CLOSE, 0, 0);
  if (DialogOnly()) win::SetFocus(run.owner);
}

int QueryBuilder::runDialog(uint16_t command) {
  const BldCommandDialog dialog = gQbCommandDialogs[command];
  // A clause dialog that is not there yet shows nothing and answers Cancel.
  if (dialog == nullptr) return 0;
  // The help context has to cover the whole dialog: this object is destroyed only after the dialog
  // has returned.
  BldDialogHelp help(qbCommandContext(command));
  return dialog(*this, command);
}

void QueryBuilder::showOverview() {
  if (view_ == 1) return;
  view_ = 1;
  SetTitle(kQbStrTitleOverview);
  // Dialog-only runs record the view but get no window, so overview_ stays null and notify does
  // nothing.
  if (DialogOnly()) return;
  overview_ = bldCreateOverview(*this);
  if (overview_ == nullptr) return;
  win::RECT own{};
  win::GetWindowRect(overview_, &own);
  // The full height must be taken before placeOverview, which may shorten the window.
  overviewHeight_ = own.bottom - own.top;
  placeOverview();
}

// Each command's work; focus says whether the overview's default button takes the focus after it
// (every dialog command that did not end early).
struct QbCommand {
  uint16_t command;
  // The command is passed along because one method can serve several, as cmdClause does for
  // fields, sort and WHERE.
  QbOutcome (QueryBuilder::*run)(uint16_t command);
};
// Naming the methods out here, outside the class, requires them to be public.
constexpr QbCommand kQbCommands[] = {
    {kCmdOverview, &QueryBuilder::cmdOverview}, {kCmdResults, &QueryBuilder::cmdResults},
    {kCmdTables, &QueryBuilder::cmdTables},     {kCmdJoins, &QueryBuilder::cmdJoins},
    {kCmdFields, &QueryBuilder::cmdClause},     {kCmdSort, &QueryBuilder::cmdClause},
    {kCmdWhere, &QueryBuilder::cmdClause},      {kCmdGroup, &QueryBuilder::cmdGroup},
    {kCmdHaving, &QueryBuilder::cmdHaving},     {kCmdEditText, &QueryBuilder::cmdEditText},
    {kCmdCheck, &QueryBuilder::cmdCheck},       {kCmdSave, &QueryBuilder::cmdSave},
    {kCmdLeave, &QueryBuilder::cmdLeave},
};

// Commands may run further commands through here. A number that is not in the table does nothing
// and answers 0 without moving the focus.
int QueryBuilder::RunCommand(uint16_t command) {
  QbBusyScope busy(*this);
  BldRunState& run = bldRun();
  const uint16_t context = run.helpContext;
  QbOutcome outcome;
  for (const QbCommand& entry : kQbCommands)
    if (entry.command == command) outcome = (this->*entry.run)(command);
  if (outcome.focus) notify(kOvFocusDefault);
  // Puts back the context found on entry, so a nested command does not leave its own behind for
  // the one that called it.
  run.helpContext = context;
  return outcome.result;
}

QbOutcome QueryBuilder::cmdOverview(uint16_t) {
  showOverview();
  return {};
}

QbOutcome QueryBuilder::cmdResults(uint16_t) {
  if (view_ != 2) {
    if (overview_ != nullptr) win::DestroyWindow(overview_);
    // The null handle turns notify off, and view 2 lets showOverview build a new window next time.
    overview_ = nullptr;
    SetTitle(kQbStrTitleResults);
    view_ = 2;
  }
  return {};
}

// A source chosen in a cancelled tables dialog is given up: the connection of before is the run's
// and the manager's current one again.
QbOutcome QueryBuilder::cmdTables(uint16_t command) {
  BldRunState& run = bldRun();
  CmgConnection* before = run.connection;
  const int result = runDialog(command);
  run.flags &= static_cast<uint16_t>(~kSqlBldFlagSourceCombo);
  if (result == 0 && run.connection != before) {
    run.connection = before;
    SetConnection(before);
    CMGSETCURRENT(before->manager, before);
  }
  // OK with an overview refreshes it; if no table is left, the clauses go too, since they would
  // refer to columns of tables no longer there. Otherwise, with no table in use, the run has
  // nothing to work on and ends. A cancel that leaves tables in use changes nothing here.
  if (result != 0 && overview_ != nullptr) {
    if (model_->tables.inUseCount > 0) {
      notify(kOvTables);
    } else {
      model_->ClearClauses();
      notify(kOvAll);
    }
  } else if (model_->tables.inUseCount == 0) {
    RunCommand(kCmdLeave);
  }
  return {result, true};
}

QbOutcome QueryBuilder::cmdJoins(uint16_t command) {
  if (!JoinsAllowed()) {
    bldShowError(window_, kQbMsgJoinsNeedTables);
    return {};
  }
  const int result = runDialog(command);
  if (result != 0) notify(kOvJoins);
  return {result, true};
}

QbOutcome QueryBuilder::cmdClause(uint16_t command) {
  const int result = runDialog(command);
  if (result != 0) notify(command == kCmdFields ? kOvFields : command == kCmdSort ? kOvSort : kOvWhere);
  return {result, true};
}

// A grouping that changed the select list (or any grouping in dialog-only mode) goes on to the
// select-list dialog; a GROUP BY emptied under a HAVING asks whether HAVING goes too.
QbOutcome QueryBuilder::cmdGroup(uint16_t command) {
  // Taken before the dialog, because CheckGrouping fills an empty select list from the grouping;
  // the warning is only for a list that existed before.
  const bool hadSelect = model_->select.Count() > 0;
  const int result = runDialog(command);
  if (result == 0) return {result, true};
  // CheckGrouping stands first so that it also adjusts the select list in dialog-only mode.
  if (CheckGrouping() != 0 || DialogOnly()) {
    notify(kOvFields);
    notify(kOvGroup);
    notify(kOvFocusDefault);
    if (hadSelect && !DialogOnly()) bldShowWarning(window_, kQbMsgGroupingChanged, nullptr);
    // The result is that of the fields dialog, so cancelling there counts as a cancel although the
    // grouping stays. Focus is false because the nested command has already seen to it.
    return {RunCommand(kCmdFields), false};
  }
  if (model_->groupBy.Count() == 0 && model_->having.Count() > 0 &&
      bldAskYesNo(window_, kQbMsgRemoveHaving) == win::IDYES) {
    model_->having.Clear();
    SetHavingEnabled(false);
    if (overview_ != nullptr) win::SendMessage(overview_, kOvHaving, 0, 0);
  }
  notify(kOvGroup);
  return {result, true};
}

QbOutcome QueryBuilder::cmdHaving(uint16_t command) {
  // An existing HAVING can still be edited without a GROUP BY, so that it can be removed.
  if (model_->groupBy.Count() == 0 && model_->having.Count() == 0) {
    bldShowError(window_, kQbMsgGroupingFirst);
    return {};
  }
  const int result = runDialog(command);
  if (model_->groupBy.Count() == 0 && model_->having.Count() == 0) havingEnabled_ = false;
  if (result != 0) notify(kOvHaving);
  return {result, true};
}

QbOutcome QueryBuilder::cmdEditText(uint16_t command) {
  // The editor shows the model as it is now, so the text is generated afresh. Text that is not
  // understood has no model behind it and is left untouched.
  if (understood_) {
    if (model_->select.Count() == 0) appendAllFields();
    generate(true);
  }
  const int result = runDialog(command);
  if (understood_ && model_->select.Count() == 0) parseInto(*model_, sqlText_.Data(), false, window_, nullptr);
  // understood_ is read again because the editor may have changed it through ApplySqlText.
  // Cancelling on a text the model cannot hold ends the run.
  if (!understood_ && result == 0) RunCommand(kCmdLeave);
  if (result != 0) notify(kOvAll);
  return {result, true};
}

QbOutcome QueryBuilder::cmdCheck(uint16_t) {
  checkQuery();
  notify(kOvFocusDefault);
  return {};
}

QbOutcome QueryBuilder::cmdSave(uint16_t) {
  // A refused save leaves the run open and modified_ as it was. The command answers 0 either way;
  // LastSave tells the outcome.
  if (SaveAndExit() != 0) {
    modified_ = false;
    closeRun();
  }
  return {};
}

QbOutcome QueryBuilder::cmdLeave(uint16_t) {
  modified_ = false;
  bldRun().result = 0;
  closeRun();
  return {};
}

// Must not touch model_, as the constructor calls this before the model exists. Everything that
// depends on the source is reloaded here, so cmdTables can also use it to go back to the former
// connection.
void QueryBuilder::SetConnection(CmgConnection* connection) {
  env_.connection = connection;
  const char* concat = concatenationOperator(env_.Dialect());
  concatenation_.AssignText(concat != nullptr ? concat : "");
  operators_.LoadOperators(env_.Dialect());
  qryLoadFunctionNames(env_.connection, functionNames_);
}

void QueryBuilder::SetTitle(uint16_t id) {
  if (DialogOnly()) return;
  std::string title = bldLoadText(id, 80);
  win::SetWindowText(window_, title.empty() ? "Zorbel SQL Builder" : title.c_str());
}

void QueryBuilder::SetHavingEnabled(bool on) {
  if (havingEnabled_ == on) return;
  havingEnabled_ = on;
  notify(kOvHavingShown);
}

void QueryBuilder::ToggleToolbarSize() {
  largeIcons_ = !largeIcons_;
  bldMainToolbarLarge(largeIcons_);
  // The tool bar's height has changed and the overview starts right below it, so it is placed
  // again after the bar.
  placeOverview();
  if (overview_ != nullptr) win::InvalidateRect(overview_, nullptr, win::TRUE);
}

// Null stands for the idle text, with a built-in word when the resource gives none.
void QueryBuilder::SetStatusText(const char* text) {
  if (text == nullptr) {
    const std::string ready = bldLoadText(kQbStrReady, 80);
    statusText_.AssignText(ready.empty() ? "Ready" : ready.c_str());
  } else {
    statusText_.AssignText(text);
  }
  bldMainStatusText(statusText_.Data());
}

void QueryBuilder::BeginStatus(uint16_t id) {
  // There is one slot for the former cursor, so an EndStatus has to come before the next
  // BeginStatus.
  savedCursor_ = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  const std::string text = bldLoadText(id, 80);
  SetStatusText(text.empty() ? nullptr : text.c_str());
}

void QueryBuilder::EndStatus() {
  SetStatusText(nullptr);
  win::SetCursor(savedCursor_);
}

// The text is copied and the copy belongs to the builder. It must not point into the present saved
// text, which is freed first. When memory runs out, SavedText answers null.
void QueryBuilder::SetSavedText(const char* text) {
  FreeSavedText();
  if (text == nullptr) return;
  StrBuf copy(text);
  // Counts the terminating zero: "abc" takes 4 bytes.
  const size_t n = static_cast<size_t>(copy.Length()) + 1;
  savedText_ = static_cast<char*>(bldAlloc(static_cast<uint32_t>(n)));
  if (savedText_ != nullptr) std::copy(text, text + n, savedText_);
}

void QueryBuilder::FreeSavedText() {
  bldFree(savedText_);
  // Cleared so that neither SavedText nor a later free meets the old block.
  savedText_ = nullptr;
}

// Puts a list where the dialog template has a placeholder control and gives it the same id. It
// uses the font made in Start, so it is for dialogs opened after that.
McList* QueryBuilder::CreateListControl(win::HWND dialog, uint8_t style, int id, int32_t maxText) {
  Rect place;
  const win::HWND holder = win::GetDlgItem(dialog, id);
  if (holder != nullptr) {
    win::RECT r{};
    win::GetWindowRect(holder, &r);
    win::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // From screen to dialog coordinates: with the dialog's client area starting at (250,150), a
    // control at (300,200) to (500,320) becomes (50,50) to (250,170).
    win::MapWindowPoints(nullptr, dialog, corners, 2);
    place = Rect{static_cast<int16_t>(corners[0].x), static_cast<int16_t>(corners[0].y),
                 static_cast<int16_t>(corners[1].x), static_cast<int16_t>(corners[1].y)};
    win::ShowWindow(holder, win::SW_HIDE);
  }
  return mclCreate(bldRun().instance, dialog, font_, &place, style, static_cast<uint16_t>(id), maxText);
}
