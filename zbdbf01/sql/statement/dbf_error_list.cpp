// The driver's error list (see dbf_error_list.h).
#include "zbdbf01/sql/statement/dbf_error_list.h"

#include <cstring>
#include <string>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

// Messages queue in a singly linked list that hangs on the statement or, without one, on the
// connection. Posting walks to the tail and reading unlinks the head, so they come out in the
// order they were posted. Nodes and detail texts live in the owner's pool, so a caller has to pass
// the same statement, or null, when posting, reading and freeing. The list is returned by
// reference so that callers can replace the head pointer itself.
DbfError*& dbfErrorList(DbfConnection* connection, DbfStatement* statement) {
  return statement != nullptr ? statement->errors : connection->errors;
}

MemPool dbfErrorPool(DbfConnection* connection, DbfStatement* statement) {
  return statement != nullptr ? statement->pool : connection->pool;
}

void dbfPostError(DbfConnection* connection, DbfStatement* statement, uint16_t severity,
                  uint16_t messageId, const char* detail) {
  MemPool pool = dbfErrorPool(connection, statement);
  auto* node = static_cast<DbfError*>(MEMALLOCZ(pool, sizeof(DbfError)));
  if (node != nullptr) {
    node->severity = severity;
    node->messageId = messageId;
    // A null detail becomes an empty text, so dbfTakeError can append it without a null check.
    node->detail = MEMALLOCSTR(pool, detail != nullptr ? detail : "");
    if (node->detail == nullptr) {
      MEMFREE(pool, node);
      node = nullptr;
    }
  }
  if (node != nullptr) {
    // Walking the links rather than the nodes lets an empty list need no special case.
    DbfError** tail = &dbfErrorList(connection, statement);
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = node;
  }
  // Runs even when the node was dropped.
  utlClearPendingError();
}

namespace {

void freeNode(MemPool pool, DbfError* node) {
  MEMFREE(pool, node->detail);
  MEMFREE(pool, node);
}

}  // namespace

void dbfFreeErrors(DbfConnection* connection, DbfStatement* statement) {
  MemPool pool = dbfErrorPool(connection, statement);
  DbfError*& list = dbfErrorList(connection, statement);
  while (list != nullptr) {
    DbfError* next = list->next;
    freeNode(pool, list);
    list = next;
  }
}

int16_t dbfListResult(DbfConnection* connection, DbfStatement* statement) {
  int16_t result = 0;
  for (DbfError* e = dbfErrorList(connection, statement); e != nullptr; e = e->next) {
    if (e->severity == kSeverityError) return kSeverityError;
    // An error ends the walk at once, while a warning only sets the result: warning, warning,
    // error gives 3.
    result = kSeverityWarning;
  }
  return result;
}

int16_t dbfTakeError(DbfConnection* connection, DbfStatement* statement, int16_t* kind,
                     int32_t* native, char* buffer, uint16_t* length) {
  DbfError*& list = dbfErrorList(connection, statement);
  if (list == nullptr) return -5;
  DbfError* node = list;
  *kind = 4;  // a database error
  *native = node->messageId;
  // *length comes in as the buffer size and goes out as the characters written, terminator
  // excluded.
  uint16_t size = *length;
  uint16_t used = 0;
  if (size > 0) {
    char text[kUtlStringBufferSize];
    utlLoadString(text, node->messageId);
    size_t textLength = std::strlen(text);
    if (textLength > size - 1u) textLength = size - 1u;
    std::memcpy(buffer, text, textLength);
    text[textLength] = '\0';
    // The separator and the detail are cut to the room left, in that order.
    std::string tail = utlDetailSeparator(text, node->detail);
    tail += node->detail;
    // With size 10 and a 6-character message, room is 3: a 5-character tail loses 2, used becomes
    // 9 and the terminator lands in buffer[9].
    size_t room = size - 1u - textLength;
    size_t detailLength = tail.size();
    if (detailLength > room) detailLength = room;
    std::memcpy(buffer + textLength, tail.data(), detailLength);
    used = static_cast<uint16_t>(textLength + detailLength);
    buffer[used] = '\0';
  }
  *length = used;
  // The node goes even when size was 0 and no text was delivered.
  list = node->next;
  freeNode(dbfErrorPool(connection, statement), node);
  return 0;
}
