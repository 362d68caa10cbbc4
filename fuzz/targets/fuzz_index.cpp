// Fuzz target: index files (NDX, MDX, NTX) opened against a small fixed table through the index
// layer's open routine; every tag walked in key order, a few keys sought (the first, middle and
// last of the walk, and keys below and above every other), then the file closed. An input is
//
//   byte   the kind: its value modulo 3 chooses the name FUZZ.NDX, FUZZ.MDX or FUZZ.NTX (an NDX
//          is told dBASE II or III from its header)
//   rest   the index file
//
// Besides crashes and leaks (descriptors and global blocks), reading must not change the index
// file, and a walk must end: a tree holds fewer keys than its file has bytes, so a longer walk
// goes round a loop of pages.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "fuzz/support/fuzz_driver.h"
#include "fuzz/support/fuzz_table.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_library.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_statement.h"

namespace {

constexpr const char* kNames[] = {"FUZZ.NDX", "FUZZ.MDX", "FUZZ.NTX"};

// The fixed table: named as the seed MDX's table, with the fields the keys of the seed files name.
constexpr const char* kTable[] = {
    ("CREATE TABLE PEOPLE (ID NUMERIC(8), NAME CHAR(30), BIRTH DATE, SALARY NUMERIC(10,2), ACTIVE LOGICAL, "
     "NOTES MEMO, CUSTNUM CHAR(5), LASTNAME CHAR(15), FIRSTNAME CHAR(10), AAA CHAR(10))"),
    "INSERT INTO PEOPLE (ID, NAME, BIRTH, SALARY) VALUES (1, 'ANN', {01/02/1990}, 10.5)",
    "INSERT INTO PEOPLE (ID, NAME) VALUES (2, 'BOB')",
};

void makeTable() {
  static const bool made = [] {
    idxLibraryStart();
    const zbfuzz::DriverConnection c;
    if (c.handle() == 0) zbfuzz::fail("cannot connect");
    for (const char* sql : kTable) zbfuzz::runSetup(c.handle(), sql);
    return true;
  }();
  (void)made;
}

// Walks the tag in key order; answers the keys met first, in the middle and last.
std::vector<std::vector<uint8_t>> walkTag(DbfTableUse* use, size_t fileSize) {
  std::vector<std::vector<uint8_t>> keys;
  std::vector<uint8_t> last;
  size_t walked = 0;
  for (int32_t r = idxNextKey(use); r != 0; r = idxNextKey(use)) {
    if (++walked > fileSize) zbfuzz::fail("a walk longer than its file has bytes");
    const std::span<const uint8_t> key = idxCurrentKey(use);
    last.assign(key.begin(), key.end());
    if (keys.empty() || (walked & (walked - 1)) == 0) keys.push_back(last);
  }
  if (!last.empty()) keys.push_back(last);
  return keys;
}

void seekKeys(DbfTableUse* use, const IdxTag& tag, std::vector<std::vector<uint8_t>> keys) {
  keys.emplace_back(tag.keyLength, uint8_t{0});
  keys.emplace_back(tag.keyLength, uint8_t{0xFF});
  for (const std::vector<uint8_t>& key : keys) {
    if (idxSeek(use, key) != 0) idxCompareKey(use, key);
    idxNextKey(use);
  }
}

void readIndex(DbfConnection* connection, const char* name, size_t fileSize) {
  DbfStatement* statement = dbfNewStatement(connection, kStmtSelect);
  DbfTableUse* use = nullptr;
  IdxFile* file = nullptr;
  const uint16_t failed = zbfuzz::raised([&] {
    use = dbfAddTableUse(statement, "T:\\PEOPLE.DBF", false);
    IdxWarnings warnings;
    file = idxOpen(&warnings, use, name, 0);
    for (uint16_t t = 0; t < file->tagCount; ++t) {
      idxSetControlling(use, file, t);
      seekKeys(use, file->tags[t], walkTag(use, fileSize));
      idxReleasePages(use, nullptr);
    }
  });
  (void)failed;
  if (use != nullptr) idxSetControlling(use, nullptr, 0);
  if (file != nullptr) idxCloseFile(use->table, file);
  dbfEndStatement(statement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  makeTable();
  zbfuzz::InputReader in(data, size);
  const char* name = kNames[in.byte() % 3];
  const std::span<const uint8_t> bytes = in.rest();
  const std::string path = zbfuzz::dataFolder() + "/" + name;
  zbfuzz::writeFile(path, bytes);
  {
    const zbfuzz::LeakCheck leaks;
    const zbfuzz::DriverConnection c;
    if (c.handle() != 0) {
      readIndex(reinterpret_cast<DbfConnection*>(c.handle()), (std::string("T:\\") + name).c_str(), bytes.size());
    }
  }
  const auto after = zbfuzz::dataFiles();
  const auto found = after.find(name);
  if (found == after.end() || !std::equal(found->second.begin(), found->second.end(), bytes.begin(), bytes.end())) {
    zbfuzz::fail("reading changed the index file");
  }
  std::filesystem::remove(path);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zbfuzz::makeErrorSlot();
  makeTable();
  return 0;
}
