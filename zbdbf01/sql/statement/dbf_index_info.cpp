// The connection's settings in the form the index code takes them (see dbf_index_info.h).
#include "zbdbf01/sql/statement/dbf_index_info.h"

#include "zbdbf01/sql/statement/dbf_connection.h"

IdxConnectionInfo dbfIndexConnection(DbfConnection* connection) {
  const uint8_t flags = connection->flags;
  return IdxConnectionInfo{&connection->tables, (flags & kConnOem) != 0, (flags & kConnReadOnly) != 0,
                           (flags & kConnFileLocking) != 0, (flags & kConnRecordLocking) != 0};
}
