// The command button's functions (see ctl_command_function.h).
#include "zblink/controls/ctl_command_function.h"

#include "zblink/controls/ctl_messages.h"

namespace {

using CmdT = CommandTarget;
using CmdA = CommandArgs;

// Rows are indexed by function number, so they must stay in the order of the enum. The same row
// serves a press twice: first the check finds out which name or SQL text has to be set, then the
// call builder picks the arguments to fill in. Neither step runs the action or looks up a control.
constexpr CommandFunctionInfo kCommandFunctions[kCmdCount] = {
    {kCmdNone, nullptr, CmdT::None, CmdA::None},
    {kCmdDoQuery, "fDoQuery", CmdT::Query, CmdA::None},
    {kCmdEndQuery, "fEndQuery", CmdT::Query, CmdA::None},
    {kCmdNext, "fNext", CmdT::Query, CmdA::None},
    {kCmdPrevious, "fPrevious", CmdT::Query, CmdA::None},
    {kCmdRandom, "fRandom", CmdT::Query, CmdA::RecNumber},
    {kCmdNew, "fNew", CmdT::Query, CmdA::QueryRowBefore},
    {kCmdEnterQbe, "fEnterQBE", CmdT::Query, CmdA::None},
    {kCmdClearQbe, "fClearQBE", CmdT::Query, CmdA::None},
    {kCmdInsert, "fInsert", CmdT::Query, CmdA::QueryRow},
    {kCmdUpdate, "fUpdate", CmdT::Query, CmdA::QueryRow},
    {kCmdDelete, "fDelete", CmdT::Query, CmdA::QueryRow},
    {kCmdLock, "fLock", CmdT::Query, CmdA::QueryRow},
    {kCmdTranBegin, "fTranBegin", CmdT::Query, CmdA::None},
    {kCmdTranCommit, "fTranCommit", CmdT::Query, CmdA::None},
    {kCmdTranRollback, "fTranRollback", CmdT::Query, CmdA::None},
    {kCmdExecSql, "fExecSQL", CmdT::Query, CmdA::Sql},
    {kCmdLogon, "fLogon", CmdT::Connect, CmdA::None},
    {kCmdLogoff, "fLogoff", CmdT::Connect, CmdA::None},
};

bool cmdHasText(const char* s) { return s && s[0] != '\0'; }

}  // namespace

// Function 18 gives the last row and 19 gives null. Function 0 has a row of its own, so a non-null
// result does not mean there is an action.
const CommandFunctionInfo* vbcCommandFunction(uint8_t function) {
  return function < kCmdCount ? &kCommandFunctions[function] : nullptr;
}

uint16_t vbcCheckCommandPress(const CommandButton& button) {
  // Tested before the function is looked up, so two names are reported even for kCmdNone.
  if (cmdHasText(button.queryName) && cmdHasText(button.connectName)) return kMsgQueryAndConnectName;
  const CommandFunctionInfo* info = vbcCommandFunction(button.function);
  // A number outside the table passes here, and vbcCommandCall then leaves its call at kCmdNone.
  if (!info) return 0;
  switch (info->target) {
    case CommandTarget::Query:
      if (!cmdHasText(button.queryName)) return kMsgBadQueryName;
      break;
    case CommandTarget::Connect:
      if (!cmdHasText(button.connectName)) return kMsgBadConnectName;
      break;
    case CommandTarget::None: break;
  }
  // Comes after the name test: function 16 with neither a Query name nor SQL reports
  // kMsgBadQueryName.
  if (info->args == CommandArgs::Sql && !cmdHasText(button.sql)) return kMsgNoSqlText;
  return 0;
}

// Fields the function does not use keep their defaults: function 6 with row 4 and before 1 gives
// row 4, before 1, recNumber 0. The sql pointer is borrowed from the button, so the call must not
// outlive that text.
CommandCall vbcCommandCall(const CommandButton& button, int32_t recNumber, int16_t before, int16_t queryRowIndex) {
  CommandCall call;
  const CommandFunctionInfo* info = vbcCommandFunction(button.function);
  if (!info) return call;
  call.function = info->function;
  switch (info->args) {
    case CommandArgs::RecNumber: call.recNumber = recNumber; break;
    case CommandArgs::QueryRowBefore:
      call.row = queryRowIndex;
      call.before = before;
      break;
    case CommandArgs::QueryRow: call.row = queryRowIndex; break;
    case CommandArgs::Sql: call.sql = button.sql; break;
    case CommandArgs::None: break;
  }
  return call;
}
