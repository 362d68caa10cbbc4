// Fuzz target: a rollback journal and a commit mark found beside a small table. The input's
// journal (FUZZ.DBJ) and mark (FUZZ.DBM) are planted in the table's folder, beside the table, a
// work file of its own and a symbolic link to a file outside; then the table is opened, which
// rolls the journal back or refuses it. Whatever the input, no file outside the table's folder
// changes (a decoy tree beside it is compared byte for byte), nothing is written through the
// link, and a journal without one valid record leaves the table byte for byte.
//
// Input layout: a byte of options (0x01: plant the mark; 0x02: the journal is a link to the
// decoy), a 32-bit little-endian length n, n bytes of the journal, and the rest the mark.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/fuzz_table.h"
#include "platform/dos/file.h"
#include "zbdbf01/storage/dbf_table.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kPlantMark = 0x01;
constexpr uint8_t kJournalLink = 0x02;

const std::string& root() {
  static const std::string path = zbfuzz::windowsDirectory() + "/journal";
  return path;
}
std::string tableFolder() { return root() + "/t"; }
std::string decoyFolder() { return root() + "/decoy"; }

// A dBASE III table of one character field of 8 and three records.
std::vector<uint8_t> smallTable() {
  std::vector<uint8_t> b(32, 0);
  b[0] = 0x03;
  b[1] = 126;
  b[2] = 1;
  b[3] = 1;
  b[4] = 3;  // records
  b[8] = 65;  // header length: 32 + 32 + 1
  b[10] = 9;  // record length
  std::vector<uint8_t> field(32, 0);
  const char name[] = "NAME";
  std::copy(name, name + 4, field.begin());
  field[11] = 'C';
  field[16] = 8;
  b.insert(b.end(), field.begin(), field.end());
  b.push_back(0x0D);
  for (const char* row : {" ANN     ", " BOB     ", "*CY      "}) b.insert(b.end(), row, row + 9);
  b.push_back(0x1A);
  return b;
}

// Every file under a folder with its bytes (a link by its target).
std::map<std::string, std::string> treeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  std::error_code ignored;
  for (const auto& e : fs::recursive_directory_iterator(folder, ignored)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_symlink(ignored)) {
      tree[name] = "-> " + fs::read_symlink(e.path(), ignored).string();
    } else if (e.is_regular_file(ignored)) {
      std::ifstream in(e.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

// The decoy tree, made once; the whole of the windows directory outside the table's folder
// holds nothing else the driver may touch.
const std::map<std::string, std::string>& decoyTree() {
  static const std::map<std::string, std::string> tree = [] {
    fs::create_directories(decoyFolder() + "/sub");
    zbfuzz::writeFile(decoyFolder() + "/victim.txt", "the victim's own text\n");
    zbfuzz::writeFile(decoyFolder() + "/sub/data.bin", std::string(300, 'd'));
    zbfuzz::writeFile(decoyFolder() + "/FUZZ.DBM", "a mark of another folder");
    zbfuzz::writeFile(decoyFolder() + "/FUZZ.DBF", "another folder's table");
    return treeOf(decoyFolder());
  }();
  return tree;
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

// Whether the journal holds one record that its check accepts (the first, under its head).
bool hasValidRecord(std::span<const uint8_t> j) {
  if (j.size() < 16 + 9 || (std::string(j.begin(), j.begin() + 7) != "ZBDBJRN" && std::string(j.begin(), j.begin() + 7) != "ZBDBJDN")) {
    return false;
  }
  const uint32_t length = le32(j.data() + 16);
  if (length == 0 || length > j.size() - 24) return false;
  uint32_t h = 2166136261u ^ le32(j.data() + 8);
  for (uint32_t i = 0; i < length; ++i) h = (h ^ j[20 + i]) * 16777619u;
  return h == le32(j.data() + 20 + length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& decoy = decoyTree();
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint8_t options = in.byte();
  const uint32_t length = in.word() | (uint32_t{in.word()} << 16);
  const std::span<const uint8_t> rest = in.rest();
  const std::span<const uint8_t> journal = rest.first(std::min<size_t>(length, rest.size()));
  const std::span<const uint8_t> mark = rest.subspan(journal.size());

  const std::string t = tableFolder();
  std::error_code ignored;
  fs::remove_all(t, ignored);
  fs::create_directories(t);
  dos::SetDriveRoot('J', t.c_str());
  const std::vector<uint8_t> table = smallTable();
  zbfuzz::writeFile(t + "/FUZZ.DBF", table);
  zbfuzz::writeFile(t + "/FUZZ.D$F", "a work file of the table");
  fs::create_symlink(decoyFolder() + "/victim.txt", t + "/LINK.DBF");
  if ((options & kJournalLink) != 0) {
    fs::create_symlink(decoyFolder() + "/sub/data.bin", t + "/FUZZ.DBJ");
  } else {
    zbfuzz::writeFile(t + "/FUZZ.DBJ", journal);
  }
  if ((options & kPlantMark) != 0) zbfuzz::writeFile(t + "/FUZZ.DBM", mark);

  zbfuzz::raised([&] {
    DbfTable* tables = nullptr;
    DbfTable* opened = dbfOpenTablePath(&tables, "J:\\FUZZ.DBF", DbfOpenMode{false, false});
    dbfCloseTable(&tables, opened);
  });

  if (treeOf(decoyFolder()) != decoy) zbfuzz::fail("a file outside the table's folder changed");
  const bool valid = (options & kJournalLink) == 0 && hasValidRecord(journal);
  if (!valid) {
    const auto now = treeOf(t);
    const auto it = now.find("FUZZ.DBF");
    if (it == now.end() || it->second != std::string(table.begin(), table.end())) {
      zbfuzz::fail("a journal without a valid record changed the table");
    }
  }
  dos::SetDriveRoot('J', nullptr);
  return 0;
}
