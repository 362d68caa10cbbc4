// The row map (see sel_rowmap.h).
#include "zbdbf01/sql/select/sel_rowmap.h"

#include <cstring>

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_sorted_rows.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// Physical pages past this lie beyond the 2 GB a DOS file offset can reach.
constexpr uint32_t kMaxPages = 0x7FFFFFFFu / kWorkPageSize;
// Marks a buffer that holds no page; page numbers stay below kMaxPages, so none can equal it.
constexpr uint32_t kNoPage = 0xFFFFFFFF;

// The connection's work file, made on first need.
void ensureWorkFile(DbfConnection* connection) {
  if (connection->tempHandle != 0) return;
  char name[80] = {};
  if (const uint16_t id = utlOpenWorkFile(name, &connection->tempHandle)) utlRaiseError(id, name);
  // The name is kept for messages only: the file has none any more (utlOpenWorkFile).
  connection->tempName = MEMALLOCSTR(connection->pool, name);
  // Closing the file and zeroing the handle lets the next access start over, instead of going on
  // with a file that has no name for its messages.
  if (connection->tempName == nullptr) {
    utlCloseFile(connection->tempHandle);
    connection->tempHandle = 0;
    utlRaise(kUtlMsgNotEnoughMemory);
  }
  connection->nextPage = 0;
  for (DbfPageBuffer& buffer : connection->pageBuffers) {
    buffer.page = kNoPage;
    buffer.dirty = 0;
  }
}

void raiseFileError(DbfConnection* connection, uint16_t id) {
  utlRaiseError(id, connection->tempName);
}

// A chunk of 8 pages: a given-back one, else a new one at the end of the file.
uint32_t takeChunk(DbfConnection* connection) {
  // The chunk given back last is taken first. Its old contents are not cleared, so an entry means
  // something only after it has been set.
  if (connection->freeChunkCount > 0) return connection->freeChunks[--connection->freeChunkCount];
  const uint32_t first = connection->nextPage;
  // Subtracting on the limit's side keeps the test from overflowing. It also keeps the signed
  // offset below in range, since the chunk's last page stays under kMaxPages.
  if (first > kMaxPages - kRowMapChunkPages) raiseFileError(connection, kUtlMsgDiskFull);
  // Writing the chunk's last page makes the file cover the whole chunk.
  static constexpr uint8_t kZeros[kWorkPageSize] = {};
  const int32_t offset = static_cast<int32_t>((first + kRowMapChunkPages - 1) * kWorkPageSize);
  if (const uint16_t id = utlWriteAt(connection->tempHandle, offset, kZeros, kWorkPageSize)) {
    raiseFileError(connection, id);
  }
  // Moved on only after the write succeeded, so a failed attempt uses up no page numbers.
  connection->nextPage = first + kRowMapChunkPages;
  return first;
}

void attachChunk(DbfStatement* statement) {
  DbfConnection* connection = statement->connection;
  // The list of chunks grows eight slots at a time: when chunks is 8 the list is full and is
  // resized to 16 slots, 64 bytes.
  const uint32_t chunks = statement->rowMapPages / kRowMapChunkPages;
  uint32_t* grown = statement->rowMapChunks;
  if (grown == nullptr) {
    grown = static_cast<uint32_t*>(MEMALLOC(statement->pool, 8 * sizeof(uint32_t)));
    if (grown == nullptr) utlRaise(kUtlMsgNotEnoughMemory);
  } else if (chunks % 8 == 0 && memResize(statement->pool, grown, (chunks + 8) * 4u) == 0) {
    utlRaise(kUtlMsgNotEnoughMemory);
  }
  statement->rowMapChunks = grown;
  // takeChunk may raise; rowMapPages is raised only afterwards, so the map never counts a slot
  // that was not filled.
  grown[chunks] = takeChunk(connection);
  statement->rowMapPages += kRowMapChunkPages;
}

void writeBack(DbfConnection* connection, DbfPageBuffer& buffer) {
  if (!buffer.dirty) return;
  const int32_t offset = static_cast<int32_t>(buffer.page * kWorkPageSize);
  if (const uint16_t id = utlWriteAt(connection->tempHandle, offset, buffer.data, kWorkPageSize)) {
    raiseFileError(connection, id);
  }
  // Cleared only after a successful write, so a failed one leaves the page marked as still to be
  // written.
  buffer.dirty = 0;
}

DbfPageBuffer& loadPage(DbfConnection* connection, uint32_t page) {
  for (uint16_t b = 0; b < 2; ++b) {
    if (connection->pageBuffers[b].page != page) continue;
    connection->currentBuffer = b;
    return connection->pageBuffers[b];
  }
  // The buffer not used last is replaced, so the page of the previous access stays loaded and work
  // that alternates between two pages does not reread them.
  const uint16_t b = connection->currentBuffer ^ 1;
  DbfPageBuffer& buffer = connection->pageBuffers[b];
  writeBack(connection, buffer);
  // Until the read succeeds the buffer belongs to no page; otherwise an error would leave it
  // claiming contents it does not have.
  buffer.page = kNoPage;
  uint16_t done = 0;
  const int32_t offset = static_cast<int32_t>(page * kWorkPageSize);
  if (const uint16_t id = utlReadAt(connection->tempHandle, offset, buffer.data, kWorkPageSize, &done)) {
    raiseFileError(connection, id);
  }
  // A read that ends early leaves old bytes of another page in the buffer; they are zeroed.
  std::memset(buffer.data + done, 0, kWorkPageSize - done);
  buffer.page = page;
  connection->currentBuffer = b;
  return buffer;
}

}  // namespace

uint32_t selRowMapWidth(const DbfStatement* statement) {
  return (statement->flags & kStmtGrouped) ? 1u : statement->tableCount;
}

uint8_t* selRowMapAccess(DbfStatement* statement, uint32_t i, bool forReading) {
  selDeliverSortedRows(statement, i);
  DbfConnection* connection = statement->connection;
  ensureWorkFile(connection);
  const uint64_t byte = static_cast<uint64_t>(i) * 4;
  // Entry 1100 is byte 4400, which is logical page 8 at offset 304: the first page of the chunk in
  // rowMapChunks[1]. Missing chunks are attached one by one until the page exists, even when the
  // access is only for reading.
  const uint32_t page = static_cast<uint32_t>(byte / kWorkPageSize);
  while (page >= statement->rowMapPages) attachChunk(statement);
  const uint32_t physical =
      statement->rowMapChunks[page / kRowMapChunkPages] + page % kRowMapChunkPages;
  DbfPageBuffer& buffer = loadPage(connection, physical);
  // Set before the caller stores its value, so the caller must write through the pointer before
  // another access can replace this buffer.
  if (!forReading) buffer.dirty = 1;
  return buffer.data + byte % kWorkPageSize;
}

int32_t selRowMapGet(DbfStatement* statement, uint32_t i) {
  return static_cast<int32_t>(dbf::readLe32({selRowMapAccess(statement, i, true), 4}, 0));
}

void selRowMapSet(DbfStatement* statement, uint32_t i, int32_t value) {
  dbf::writeLe32({selRowMapAccess(statement, i, false), 4}, 0, static_cast<uint32_t>(value));
}

void selStoreRow(DbfStatement* statement, uint32_t r) {
  const uint32_t width = selRowMapWidth(statement);
  // With two entries per row, row 3 begins at entry 4 and fills entries 4 and 5.
  uint32_t i = (r - 1) * width;
  DbfTableUse* use = statement->tableUses;
  for (uint32_t k = 0; k < width && use != nullptr; ++k, use = use->next) {
    selRowMapSet(statement, i++, use->currentRecord);
  }
}

void selMarkRowDeleted(DbfStatement* statement, uint32_t r) {
  // Only the row's first entry is overwritten; the record numbers of its other uses stay in the
  // map.
  selRowMapSet(statement, (r - 1) * selRowMapWidth(statement), kRowMapDeleted);
}

void selMarkRowMapEnd(DbfStatement* statement) {
  const uint32_t delivered = statement->rowsDelivered;
  if (delivered == statement->mapRowsConsumed) return;
  // The end mark takes two entries, but a gap of one row has only one when the width is 1. A
  // single missing row is therefore marked deleted instead.
  if (statement->mapRowsConsumed == delivered + 1) {
    selMarkRowDeleted(statement, delivered + 1);
    return;
  }
  // With 7 rows delivered, 10 consumed and a width of 2, entry 14 gets kRowMapEnd and entry 15
  // gets 10. The first free row has index delivered because rows count from 1.
  const uint32_t i = delivered * selRowMapWidth(statement);
  selRowMapSet(statement, i, kRowMapEnd);
  selRowMapSet(statement, i + 1, static_cast<int32_t>(statement->mapRowsConsumed));
}

void selRowMapRelease(DbfStatement* statement) {
  DbfConnection* connection = statement->connection;
  const uint32_t chunks = statement->rowMapPages / kRowMapChunkPages;
  if (chunks == 0) return;
  uint32_t* list = connection->freeChunks;
  // Room for the chunks already free plus all of this statement's, so the loop below can append
  // without checking.
  const uint32_t size = (connection->freeChunkCount + chunks) * 4u;
  if (list == nullptr) {
    list = static_cast<uint32_t*>(MEMALLOC(connection->pool, size));
  } else if (memResize(connection->pool, list, size) == 0) {
    list = nullptr;
  }
  // Without room in the free list the chunks are lost to this connection, never reused twice.
  if (list != nullptr) {
    connection->freeChunks = list;
    for (uint32_t c = 0; c < chunks; ++c) list[connection->freeChunkCount++] = statement->rowMapChunks[c];
  }
  // Buffers holding the statement's pages must not be written back over a later owner's data.
  for (DbfPageBuffer& buffer : connection->pageBuffers) {
    for (uint32_t c = 0; c < chunks; ++c) {
      const uint32_t first = statement->rowMapChunks[c];
      // Dropped without being written, whether or not the chunks got into the free list. Each
      // chunk is compared as a range of 8 pages, since a buffer may hold any page of it.
      if (buffer.page >= first && buffer.page < first + kRowMapChunkPages) {
        buffer.dirty = 0;
        buffer.page = kNoPage;
      }
    }
  }
  MEMFREE(statement->pool, statement->rowMapChunks);
  // An empty map makes a second release return at once, and the next access attaches chunks anew.
  statement->rowMapChunks = nullptr;
  statement->rowMapPages = 0;
}
