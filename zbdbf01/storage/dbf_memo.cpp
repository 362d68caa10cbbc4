// Memo files (see dbf_memo.h and memo_format.h).
#include "zbdbf01/storage/dbf_memo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/memo_format.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

using dbf::readAt;
using dbf::writeAt;

namespace {

constexpr uint8_t kSoftReturn = 0x8D;
constexpr uint8_t kLineFeed = 0x0A;

bool sameNameBlind(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (win::AnsiUpperChar(a[i]) != win::AnsiUpperChar(b[i])) return false;
  }
  return true;
}

// The base name of a path as the utility library splits it (at most 8 characters).
std::string baseNameOf(const std::string& path) {
  size_t slash = path.rfind('\\');
  size_t start = slash == std::string::npos ? (path.size() > 1 && path[1] == ':' ? 2 : 0) : slash + 1;
  std::string name = path.substr(start);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  if (name.size() > 8) name.erase(8);
  return name;
}

[[noreturn]] void raiseCorrupt() { utlRaise(kMsgCorruptMemo); }

uint32_t blockOffset(const DbfTable* table, uint32_t block) {
  const uint64_t offset = uint64_t{block} * table->memoBlockSize;
  if (offset > 0x7FFFFFFEu) raiseCorrupt();
  return static_cast<uint32_t>(offset);
}

// The header's next free block. Writers count a memo's blocks with one to spare and leave the last
// block short, so it may lie a block past the file's end, but no further: a next free block beyond
// that marks a damaged file, where a write would first fill the gap up to it.
uint32_t readNextFree(const DbfTable* table) {
  uint8_t b[4];
  if (readAt(table->memoHandle, 0, b) < 4) raiseCorrupt();
  const uint32_t next = (table->openFlags & kOpenFpt) ? dbf::readBe32(b, 0) : dbf::readLe32(b, 0);
  const uint64_t blocks = (uint64_t{dbf::fileSize(table->memoHandle)} + table->memoBlockSize - 1) /
                          table->memoBlockSize;
  if (next > blocks + 1) raiseCorrupt();
  return next;
}

void writeNextFree(const DbfTable* table, uint32_t next) {
  uint8_t b[4];
  if (table->openFlags & kOpenFpt) {
    dbf::writeBe32(b, 0, next);
  } else {
    dbf::writeLe32(b, 0, next);
  }
  writeAt(table->memoHandle, 0, b);
}

}  // namespace

std::string dbfMemoFileName(const DbfTable* table) {
  std::string name(table->fileName);
  if (table->openFlags & kOpenFpt) {
    if (name.size() >= 3) name.replace(name.size() - 3, 3, "FPT");
  } else if (!name.empty()) {
    name.back() = 'T';
  }
  if (sameNameBlind(name, table->fileName)) utlRaiseError(kMsgCannotOpenFile, name.c_str());
  return name;
}

dos::Handle dbfOpenMemo(DbfTable* table) {
  if (table->memoHandle != 0) return table->memoHandle;
  const std::string name = dbfMemoFileName(table);
  dos::Handle handle = 0;
  const uint16_t error = dbf::openFile(
      name.c_str(), table->anyNames != 0,
      (table->flags & kTableReadOnly) ? dbf::OpenAccess::kRead : dbf::OpenAccess::kReadWrite,
      (table->openFlags & kOpenExclusive) ? dbf::OpenShare::kExclusive : dbf::OpenShare::kDenyNone,
      &handle);
  if (error != 0) utlRaiseError(error, name.c_str());
  table->memoHandle = handle;
  if (table->openFlags & kOpenFpt) {
    uint8_t b[dbf::FptHeader::kSize] = {};
    readAt(handle, 0, b);
    table->memoBlockSize = dbf::FptHeader::decode(b)->blockSize;
  } else {
    table->memoBlockSize = dbf::kDbtBlockSize;
    uint8_t b[dbf::kDbt4HeaderSize] = {};
    if (readAt(handle, 0, b) == sizeof b) {
      auto header = dbf::Dbt4Header::decode(b);
      if (header && sameNameBlind(header->baseName, baseNameOf(name))) {
        table->memoBlockSize = header->blockSize;
      }
    }
  }
  // A block size of 0 would put every memo at offset 0, over the header.
  if (table->memoBlockSize == 0) utlRaiseError(kMsgCorruptMemo, name.c_str());
  return handle;
}

namespace {

// Bytes of a DBT memo taken one at a time from 512-byte chunks.
class ChunkReader {
 public:
  ChunkReader(dos::Handle handle, uint32_t position) : handle_(handle), position_(position) {}
  uint32_t position() const { return position_; }
  uint8_t take() {
    fill();
    ++position_;
    return chunk_[next_++];
  }
  uint8_t peek() {
    fill();
    return chunk_[next_];
  }

 private:
  void fill() {
    if (next_ < size_) return;
    size_ = readAt(handle_, position_, chunk_);
    next_ = 0;
    if (size_ == 0) raiseCorrupt();
  }
  dos::Handle handle_;
  uint32_t position_;
  uint8_t chunk_[512];
  uint16_t size_ = 0, next_ = 0;
};

// The text of a memo whose length a head gives must lie inside the file.
void checkTextInFile(const DbfTable* table, uint64_t textOffset, uint32_t length) {
  const uint32_t size = dbf::fileSize(table->memoHandle);
  if (textOffset > size || length > size - textOffset) raiseCorrupt();
}

// What a read has learnt of the extent of its memo (text bytes seen) is the table's extent of its
// last memo only while that memo is the one the use reads: another use may have started another
// memo since, and its extent must never be taken for this one's.
void noteExtent(const DbfTableUse* use, DbfTable* table) {
  if (table->lastMemoBlock == use->memoBlock && use->memoTextRead > table->lastMemoLength) {
    table->lastMemoLength = use->memoTextRead;
  }
}

// Starts an FPT memo at offset: false for a NULL memo (length 0).
bool startFptMemo(DbfTableUse* use, DbfTable* table, uint32_t offset) {
  uint8_t head[dbf::FptBlockHead::kSize] = {};
  if (readAt(table->memoHandle, offset, head) < sizeof head) raiseCorrupt();
  const uint32_t total = dbf::FptBlockHead::decode(head)->length;
  if (total == 0) return false;
  checkTextInFile(table, uint64_t{offset} + dbf::FptBlockHead::kSize, total);
  use->memoPosition = offset + static_cast<uint32_t>(dbf::FptBlockHead::kSize);
  use->memoRemaining = total;
  use->memoHasRemaining = 1;
  use->memoTextRead = total;  // the head tells the whole text
  return true;
}

// Delivers the next piece of the use's FPT memo. An output exactly as long as the text left is
// answered kMemoMore, and the next call delivers 0 bytes.
int32_t readFptPiece(DbfTableUse* use, DbfTable* table, char* out, uint32_t outLength) {
  const uint32_t length = use->memoRemaining;
  const uint32_t deliver = length < outLength ? length : outLength;
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  if (dbf::readLongAt(table->memoHandle, use->memoPosition, {bytes, deliver}) != deliver) {
    raiseCorrupt();
  }
  if (use->selectFlags & kUseOem) win::OemToAnsiBuff(out, out, static_cast<win::UINT>(deliver));
  use->memoRemaining -= deliver;
  use->memoPosition += deliver;
  return length < outLength ? static_cast<int32_t>(length) : kMemoMore;
}

// Starts a DBT memo at offset: a dBASE IV head gives its length; without one the text runs to
// its 0x1A byte.
void startDbtMemo(DbfTableUse* use, DbfTable* table, uint32_t offset) {
  uint8_t head[dbf::kMemoHeadSize] = {};
  const uint16_t got = readAt(table->memoHandle, offset, head);
  if (got == 0) raiseCorrupt();
  use->memoPosition = offset;
  use->memoRemaining = 0;
  use->memoHasRemaining = 0;
  if (auto length = dbf::dbt4TextLength({head, got})) {
    checkTextInFile(table, uint64_t{offset} + dbf::kMemoHeadSize, *length);
    use->memoPosition = offset + static_cast<uint32_t>(dbf::kMemoHeadSize);
    use->memoRemaining = *length;
    use->memoHasRemaining = 1;
    use->memoTextRead = *length;
  }
}

// Delivers the next piece of the use's DBT memo: 0x8D 0x0A pairs are dropped, 0x1A or the end of
// a known length ends the text. keepPosition saves where a filled output stopped.
int32_t readDbtPiece(DbfTableUse* use, DbfTable* table, char* out, uint32_t outLength,
                     bool keepPosition) {
  const bool known = use->memoHasRemaining != 0;
  uint32_t remaining = use->memoRemaining;
  uint32_t seen = use->memoTextRead;
  const auto take = [&](ChunkReader& reader) {
    if (known) {
      --remaining;
    } else {
      ++seen;
    }
    return reader.take();
  };
  ChunkReader reader(table->memoHandle, use->memoPosition);
  const bool oem = use->selectFlags & kUseOem;
  uint32_t delivered = 0;
  while (!(known && remaining == 0)) {
    // The state before this byte: where a filled output resumes.
    const uint32_t atPosition = reader.position(), atRemaining = remaining, atSeen = seen;
    if (reader.peek() == dbf::kEndOfFile) break;
    const uint8_t byte = take(reader);
    if (byte == kSoftReturn && !(known && remaining == 0) && reader.peek() == kLineFeed) {
      take(reader);
      continue;
    }
    if (delivered == outLength) {
      if (keepPosition) {
        use->memoPosition = atPosition;
        use->memoRemaining = atRemaining;
      }
      use->memoTextRead = atSeen;
      return kMemoMore;
    }
    char c = static_cast<char>(byte);
    if (oem && byte != kSoftReturn) win::OemToAnsiBuff(&c, &c, 1);
    out[delivered++] = c;
  }
  use->memoTextRead = seen;
  return static_cast<int32_t>(delivered);
}

}  // namespace

namespace {

// The number a pending memo's mark gives, or -1 when the field holds no mark.
int64_t pendingMemoNumber(const DbfTable* table, const char* fieldText) {
  if (table->pending == nullptr || fieldText[0] != kPendingMemoMark) return -1;
  uint32_t number = 0;
  for (uint32_t i = 1; i < dbf::kMemoFieldWidth; ++i) {
    if (fieldText[i] < '0' || fieldText[i] > '9') return -1;
    number = number * 10 + static_cast<uint32_t>(fieldText[i] - '0');
  }
  return number;
}

// Delivers the next piece of a memo text the transaction set (ANSI already), as a DBT memo with
// a known length would be delivered.
int32_t readPendingPiece(DbfTableUse* use, const DbfTable* table, char* out, uint32_t outLength,
                         bool keepPosition) {
  const std::string* text = table->pending != nullptr ? table->pending->memoText(use->memoBlock) : nullptr;
  if (text == nullptr || use->memoPosition >= text->size()) return 0;
  const auto rest = static_cast<uint32_t>(text->size() - use->memoPosition);
  const uint32_t deliver = rest < outLength ? rest : outLength;
  std::memcpy(out, text->data() + use->memoPosition, deliver);
  if (rest > outLength) {
    if (keepPosition) use->memoPosition += deliver;
    return kMemoMore;
  }
  use->memoPosition += deliver;
  return static_cast<int32_t>(deliver);
}

}  // namespace

int32_t dbfReadMemo(DbfTableUse* use, DbfTable* table, const char* fieldText, char* out,
                    uint32_t outLength, bool keepPosition) {
  const bool fpt = table->openFlags & kOpenFpt;
  if (fieldText != nullptr) {
    use->memoPending = 0;
    if (const int64_t number = pendingMemoNumber(table, fieldText); number >= 0) {
      use->memoPending = 1;
      use->memoBlock = static_cast<uint32_t>(number);
      use->memoPosition = 0;
      return readPendingPiece(use, table, out, outLength, keepPosition);
    }
  } else if (use->memoPending) {
    return readPendingPiece(use, table, out, outLength, keepPosition);
  }
  if (fieldText != nullptr) {
    const uint32_t block = dbf::memoBlockOfField({fieldText, dbf::kMemoFieldWidth});
    if (block == 0) return kMemoNull;
    table->lastMemoBlock = block;
    table->lastMemoLength = 0;
    use->memoBlock = block;
    use->memoTextRead = 0;
    dbfOpenMemo(table);
    const uint32_t offset = blockOffset(table, block);
    if (fpt && !startFptMemo(use, table, offset)) return kMemoNull;
    if (!fpt) startDbtMemo(use, table, offset);
  }
  const int32_t result = fpt ? readFptPiece(use, table, out, outLength)
                             : readDbtPiece(use, table, out, outLength, keepPosition);
  noteExtent(use, table);
  return result;
}

bool dbfReadWholeMemo(DbfTableUse* use, const char* fieldText, std::string* text) {
  text->clear();
  char piece[4096];
  int32_t got = dbfReadMemo(use, use->table, fieldText, piece, sizeof piece, true);
  if (got == kMemoNull) return false;
  while (got == kMemoMore) {
    text->append(piece, sizeof piece);
    got = dbfReadMemo(use, use->table, nullptr, piece, sizeof piece, true);
  }
  text->append(piece, static_cast<size_t>(got));
  return true;
}

void dbfWriteMemo(DbfTableUse* use, const char* text, uint32_t length, char* field) {
  dbfRefuseDamaged(use->table);
  DbfTable* table = use->table;
  if (length == 0) {
    std::memset(field, ' ', dbf::kMemoFieldWidth);
    return;
  }
  dbfOpenMemo(table);
  const bool fpt = table->openFlags & kOpenFpt;
  std::vector<uint8_t> body(text, text + length);
  if (use->selectFlags & kUseOem) {
    win::AnsiToOemBuff(reinterpret_cast<char*>(body.data()), reinterpret_cast<char*>(body.data()),
                       static_cast<win::UINT>(length));
  }
  const uint32_t size = table->memoBlockSize;
  const uint32_t needed = (length + (fpt ? 8u : 2u)) / size + 1;
  const uint32_t oldBlock = dbf::memoBlockOfField({field, dbf::kMemoFieldWidth});
  const uint32_t oldCount = table->lastMemoLength / size + 1;
  uint32_t chosen = oldBlock;
  bool newNextFree = false;
  uint32_t nextFree = 0;
  const bool knownExtent = oldBlock == table->lastMemoBlock && oldCount >= needed;
  if (oldBlock == 0 || !(needed == 1 || knownExtent)) {
    nextFree = readNextFree(table);
    const bool lastInFile = oldBlock != 0 && oldBlock == table->lastMemoBlock &&
                            oldBlock + oldCount == nextFree;
    chosen = lastInFile ? oldBlock : nextFree;
    nextFree = chosen + needed;
    newNextFree = true;
  }
  if (chosen == 0) raiseCorrupt();
  char number[dbf::kMemoFieldWidth + 1];
  dbfFormatULong(number, chosen, dbf::kMemoFieldWidth, false);
  std::memcpy(field, number, dbf::kMemoFieldWidth);
  const uint32_t at = blockOffset(table, chosen);
  std::vector<uint8_t> image;
  if (fpt) {
    image.resize(dbf::FptBlockHead::kSize);
    dbf::FptBlockHead{dbf::kFptTypeText, length}.encode(image);
    image.insert(image.end(), body.begin(), body.end());
  } else {
    image = std::move(body);
    image.push_back(dbf::kEndOfFile);
    image.push_back(dbf::kEndOfFile);
  }
  writeAt(table->memoHandle, at, image);
  if (newNextFree) writeNextFree(table, nextFree);
  table->lastMemoBlock = chosen;
  table->lastMemoLength = length;
  table->flags |= kTableWritten;
}

uint32_t dbfCopyMemo(DbfTable* source, uint32_t block, dos::Handle target, uint32_t* counter) {
  dbfOpenMemo(source);
  const uint32_t from = blockOffset(source, block);
  const uint32_t first = *counter;
  uint32_t to = first * dbf::kDbtBlockSize;
  uint8_t head[dbf::kMemoHeadSize] = {};
  const uint16_t got = readAt(source->memoHandle, from, head);
  if (got == 0) raiseCorrupt();
  uint8_t chunk[dbf::kDbtBlockSize];
  uint32_t textLength = 0;
  if (auto length = dbf::dbt4TextLength({head, got})) {
    const uint32_t size = dbf::fileSize(source->memoHandle);
    if (from + 8u > size || *length > size - (from + 8u)) raiseCorrupt();
    for (uint32_t done = 0; done < *length;) {
      const uint32_t piece = *length - done > sizeof chunk ? sizeof chunk : *length - done;
      if (readAt(source->memoHandle, from + 8 + done, {chunk, piece}) != piece) raiseCorrupt();
      writeAt(target, to + done, {chunk, piece});
      done += piece;
    }
    textLength = *length;
  } else {
    // Without a length the text runs to its end mark, and at the latest to the next free block:
    // what lies past it belongs to no memo.
    const uint32_t nextFree = readNextFree(source);
    const uint64_t end = nextFree > block ? uint64_t{nextFree} * source->memoBlockSize : UINT64_MAX;
    for (uint32_t done = 0;; done += sizeof chunk) {
      if (from + uint64_t{done} >= end) break;
      const uint16_t n = readAt(source->memoHandle, from + done,
                                {chunk, static_cast<size_t>(std::min<uint64_t>(sizeof chunk, end - from - done))});
      if (n == 0) raiseCorrupt();
      const auto* end = static_cast<const uint8_t*>(std::memchr(chunk, dbf::kEndOfFile, n));
      const uint32_t keep = end != nullptr ? static_cast<uint32_t>(end - chunk) : n;
      writeAt(target, to + done, {chunk, keep});
      textLength = done + keep;
      if (end != nullptr) break;
    }
  }
  const uint8_t mark[2] = {dbf::kEndOfFile, dbf::kEndOfFile};
  writeAt(target, to + textLength, mark);
  // The text and its two end bytes, in whole 512-byte blocks.
  *counter = first + (textLength + 2 + dbf::kDbtBlockSize - 1) / dbf::kDbtBlockSize;
  return first;
}
