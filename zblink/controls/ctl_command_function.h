// What a DB_Command button does when pressed: its pFunction (0-18) names one action function, the
// control it runs on (the Query of pQueryName or the Connect control of pConnectName) and where its
// further arguments come from. One table holds it all; the press checks and the run read it.
#pragma once

#include <cstdint>

enum class CommandTarget : uint8_t { None, Query, Connect };
enum class CommandArgs : uint8_t {
  None,
  RecNumber,      // the button's pRecNumber
  QueryRowBefore, // the Query's pRowIndex and the button's pBefore
  QueryRow,       // the Query's pRowIndex
  Sql,            // the button's pSQL
};

enum CommandFunction : uint8_t {
  kCmdNone = 0, kCmdDoQuery, kCmdEndQuery, kCmdNext, kCmdPrevious, kCmdRandom, kCmdNew, kCmdEnterQbe,
  kCmdClearQbe, kCmdInsert, kCmdUpdate, kCmdDelete, kCmdLock, kCmdTranBegin, kCmdTranCommit,
  kCmdTranRollback, kCmdExecSql, kCmdLogon, kCmdLogoff, kCmdCount
};

struct CommandFunctionInfo {
  CommandFunction function;
  const char* action;  // the action function's name, null for none
  CommandTarget target;
  CommandArgs args;
};

// The row of pFunction, null for a value past 18.
const CommandFunctionInfo* vbcCommandFunction(uint8_t function);

// The button's properties a press reads.
struct CommandButton {
  const char* queryName = nullptr;
  const char* connectName = nullptr;
  uint8_t function = 0;
  const char* sql = nullptr;
};

// The checks before an action runs: 0 (run it), or 31214 (both names set), 31062 (no Query name),
// 31200 (no Connect name), 31069 (fExecSQL without SQL). kCmdNone and the two-name case fire only
// Click; the caller resolves the names, whose failures give the same 31062 and 31200.
uint16_t vbcCheckCommandPress(const CommandButton& button);

// The arguments of one run.
struct CommandCall {
  CommandFunction function = kCmdNone;
  int32_t recNumber = 0;
  int16_t row = 0;
  int16_t before = 0;
  const char* sql = nullptr;
};
// The call for the button's function, from the button's pRecNumber and pBefore and the Query's
// pRowIndex.
CommandCall vbcCommandCall(const CommandButton& button, int32_t recNumber, int16_t before, int16_t queryRowIndex);
