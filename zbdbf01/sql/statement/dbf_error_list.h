// The driver's error list: errors and warnings are queued on a statement (or on the connection
// when there is none) and read from the front by DBERROR, each once. An entry's result follows from
// its list: 3 when it holds an error, else 1 when it holds anything, else 0. The list lives with
// the statements so that every layer that makes a statement can post its warnings.
#pragma once

#include <cstdint>

#include "zbdbf01/sql/statement/dbf_connection.h"

struct DbfStatement;

constexpr uint16_t kSeverityWarning = 1;
constexpr uint16_t kSeverityError = 3;

struct DbfError {
  DbfError* next;
  uint16_t severity;   // 1 warning, 3 error
  uint16_t messageId;  // an id of the driver's string table
  char* detail;        // appended to the message text; may be empty
};

// The list an owner keeps: a statement's when one is given, else the connection's.
DbfError*& dbfErrorList(DbfConnection* connection, DbfStatement* statement);
MemPool dbfErrorPool(DbfConnection* connection, DbfStatement* statement);

// Appends a node and clears the pending error. A node that cannot be allocated is dropped.
void dbfPostError(DbfConnection* connection, DbfStatement* statement, uint16_t severity,
                  uint16_t messageId, const char* detail);
// Frees every node of the statement's list (the connection's when no statement is given).
void dbfFreeErrors(DbfConnection* connection, DbfStatement* statement);
// 3, 1 or 0 by the list's contents.
int16_t dbfListResult(DbfConnection* connection, DbfStatement* statement);

// Reads and removes the first node of the list: its text (message and detail, cut to the buffer)
// into buffer, its length into *length. -5 when the list is empty.
int16_t dbfTakeError(DbfConnection* connection, DbfStatement* statement, int16_t* kind,
                     int32_t* native, char* buffer, uint16_t* length);
