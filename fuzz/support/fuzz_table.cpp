// The table of one input (see fuzz_table.h).
#include "fuzz/support/fuzz_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dos/file.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zmutl01/foundation/utl_error.h"

namespace zbfuzz {
namespace {

constexpr uint32_t kPiece = 61;      // small enough that most memos are read in several pieces
constexpr int kMaxPieces = 32;       // then the client stops reading, as a client may

std::string folder() {
  // The folder and its drive letter are set up once, on the first call. OpenTable names its files
  // on T: without calling this, so writeTableFiles has to run before it.
  static const std::string path = [] {
    const std::string p = windowsDirectory() + "/t";
    std::filesystem::create_directories(p);
    dos::SetDriveRoot('T', p.c_str());
    return p;
  }();
  return path;
}

// A memo read in pieces through a small buffer, as a client reading a long value does.
void readMemoInPieces(DbfTableUse* use, DbfTable* table, const char* field) {
  std::vector<char> piece(kPiece);
  // Only the first call names the field; the later ones pass null to go on with the same memo.
  // With the limit of 32 further pieces, one memo takes at most 33 calls.
  int32_t got = dbfReadMemo(use, table, field, piece.data(), kPiece, true);
  for (int n = 0; got == kMemoMore && n < kMaxPieces; ++n) {
    got = dbfReadMemo(use, table, nullptr, piece.data(), kPiece, true);
  }
  // The size is cast so that the comparison stays signed; as unsigned, a negative result would
  // look like a huge length.
  if (got > static_cast<int32_t>(kPiece)) fail("a memo piece longer than its buffer");
}

}  // namespace

TableInput readTableInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  TableInput input;
  input.options = in.byte();
  const uint32_t length = in.word() | (uint32_t{in.word()} << 16);
  const std::span<const uint8_t> rest = in.rest();
  // The stated length is cut to what the input holds: 100 stated with 40 bytes left gives a
  // 40-byte DBF and an empty memo. Both parts are views into the input.
  const size_t n = std::min<size_t>(length, rest.size());
  input.dbf = rest.first(n);
  input.memo = rest.subspan(n);
  return input;
}

void writeTableFiles(const TableInput& input) {
  const std::string dir = folder();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    // Without this, a memo file of the previous input would still lie beside a table that is meant
    // to have none.
    std::filesystem::remove_all(entry.path(), ignored);
  }
  writeFile(dir + "/FUZZ.DBF", input.dbf);
  if ((input.options & kTableNoMemo) == 0) {
    writeFile(dir + "/FUZZ.DBT", input.memo);
    // Both names share one file, so a change made through either is seen through the other.
    std::filesystem::create_hard_link(dir + "/FUZZ.DBT", dir + "/FUZZ.FPT", ignored);
  }
}

std::map<std::string, std::vector<uint8_t>> tableFiles() {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The map orders the files by name, so two snapshots compare alike whatever order the folder
    // lists them in.
    std::vector<uint8_t>& bytes = files[entry.path().filename().string()];
    bytes.resize(static_cast<size_t>(entry.file_size(ignored)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return files;
}

OpenTable::OpenTable(uint8_t options, bool exclusive) {
  const DbfOpenMode mode{exclusive, (options & kTableReadOnly) != 0};
  table_ = (options & kTableByPath) != 0 ? dbfOpenTablePath(&tables_, "T:\\FUZZ.DBF", mode)
                                         : dbfOpenTable(&tables_, "T:\\FUZZ", mode);
  // Sized only now, since the record length is known once the table is open. A length of 16 gives
  // 18 bytes: 16 spaces, then 0x1A at index 16 and 0 at index 17.
  buffer_.assign(table_->recordLength + 2u, ' ');
  buffer_[table_->recordLength] = 0x1A;
  buffer_[table_->recordLength + 1u] = 0;
  use_.recordBuffer = buffer_.data();
  use_.table = table_;
  use_.useBit = 1;
  // No record is current yet; readEveryRecord moves the use on with dbfReadRecord.
  use_.currentRecord = kRecordBeforeFirst;
  use_.selectFlags = (options & kTableOem) != 0 ? kUseOem : 0;
  // The use's bit is entered in the table's mask as well, so that the two agree; the destructor
  // clears the mask again.
  table_->useMask |= use_.useBit;
}

OpenTable::~OpenTable() {
  // The use gives up its block while its table still exists; the table is closed last.
  dbf::releaseBlock(&use_);
  table_->useMask = 0;
  dbfCloseTable(&tables_, table_);
}

uint32_t readEveryRecord(DbfTableUse* use) {
  DbfTable* table = use->table;
  uint32_t live = 0;
  dbfReadCount(use);
  // Records are numbered from 1. Deleted ones have their fields and memos read too and are only
  // left out of the answer: three records with one deleted answer 2.
  for (uint32_t r = 1; r <= table->recordCount; ++r) {
    dbfReadRecord(use, static_cast<int32_t>(r));
    if ((use->stateFlags & kStateDeleted) == 0) ++live;
    for (uint16_t f = 0; f < table->fieldCount; ++f) {
      // Exactly the field's width with no room for a terminator, so a longer write leaves the
      // block.
      std::vector<char> text(table->fields[f].width);
      if (dbfFieldText(use, f, text.data()) != table->fields[f].width) fail("a field text of another width");
      if (table->fields[f].type != 'M') continue;
      // The memo functions take a terminated string, which the field's text is not, so it is
      // copied into one.
      const std::string field(text.begin(), text.end());
      std::string memo;
      dbfReadWholeMemo(use, field.c_str(), &memo);
      readMemoInPieces(use, table, field.c_str());
    }
  }
  return live;
}

uint16_t raisedBy(void (*work)(void*), void* context) {
  // Cleared first, so that an error left from earlier work is not taken for one raised here.
  utlClearPendingError();
  if (!utlCatch([&] { work(context); })) return 0;
  const uint16_t id = utlPendingErrorId();
  // ZB_FUZZ_VERBOSE=1 shows why an input was refused (to see what seeds reach).
  static const bool verbose = std::getenv("ZB_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "raised %u %s\n", id, utlPendingErrorText() != nullptr ? utlPendingErrorText() : "");
  utlClearPendingError();
  // An error raised with id 0 is answered as 1, because 0 tells the caller that nothing was
  // raised.
  return id == 0 ? 1 : id;
}

}  // namespace zbfuzz
