// Creating a new, empty table and its memo file (layout in dbf_format.h and memo_format.h).
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// The copy stops at the name's end or one byte short of the array, so an overlong name is cut and
// keeps room for its terminator.
dbf::FieldDescriptor descriptorOf(const DbfNewField& f, bool oem) {
  dbf::FieldDescriptor d;
  for (size_t i = 0; i < dbf::kFieldNameSize - 1 && f.name[i] != '\0'; ++i) d.name[i] = f.name[i];
  if (oem) win::AnsiToOem(d.name, d.name);
  d.type = f.type;
  d.width = f.width;
  d.decimals = f.decimals;
  return d;
}

// The descriptors from offset at on, then the end byte.
void putDescriptors(std::span<uint8_t> h, size_t at, const dbf::DescriptorLayout& layout,
                    std::span<const DbfNewField> fields, bool oem) {
  // The offset moves on with each descriptor, so the end byte lands directly behind the last one,
  // or at the starting offset when there are no fields.
  for (const DbfNewField& f : fields) {
    descriptorOf(f, oem).encode(layout, h.subspan(at, layout.size));
    at += layout.size;
  }
  h[at] = dbf::kHeaderEnd;
}

std::vector<uint8_t> headerDbase2(std::span<const DbfNewField> fields, bool oem,
                                  const DateTimeParts& now, uint16_t recordLength) {
  // The dBASE II header has one fixed length whatever the number of fields; the space of unused
  // descriptors stays zero.
  std::vector<uint8_t> h(dbf::kDbf2HeaderLength, 0);
  putDescriptors(h, dbf::kDbf2HeadSize, dbf::kDbf2Descriptor, fields, oem);
  dbf::Dbf2Head head;
  head.month = static_cast<uint8_t>(now.month);
  head.day = static_cast<uint8_t>(now.day);
  // The year is kept in one byte, counted from 1900: 1995 is stored as 95 and 2004 as 104.
  head.year = static_cast<uint8_t>(now.year - 1900);
  head.recordLength = recordLength;
  head.encode(h);
  return h;
}

std::vector<uint8_t> headerDbase3(std::span<const DbfNewField> fields, bool oem,
                                  const DateTimeParts& now, uint16_t recordLength, bool memo) {
  // This header grows with the table: the head, one descriptor a field and the end byte. Three
  // fields give 32 + 3 * 32 + 1 = 129 bytes, where the first record will begin.
  const size_t length = dbf::kDbf3HeadSize + fields.size() * dbf::kDbf3DescriptorSize + 1;
  std::vector<uint8_t> h(length, 0);
  putDescriptors(h, dbf::kDbf3HeadSize, dbf::kDbf3Descriptor, fields, oem);
  dbf::Dbf3Head head;
  head.version = memo ? dbf::kVersionDbase3Memo : dbf::kVersionDbase3;
  head.year = static_cast<uint8_t>(now.year - 1900);
  head.month = static_cast<uint8_t>(now.month);
  head.day = static_cast<uint8_t>(now.day);
  // The cast loses nothing, because dbfCreateTable refuses a header longer than 0xFFFF before it
  // calls this.
  head.headerLength = static_cast<uint16_t>(length);
  head.recordLength = recordLength;
  head.encode(h);
  return h;
}

// Only the last character changes, so ORDERS.DBF gives ORDERS.DBT. The name must not be empty.
std::string memoNameOf(const char* fileName) {
  std::string name(fileName);
  name.back() = 'T';
  return name;
}

// The names are taken by value because the upper-casing works in place; case must not count, since
// DOS treats both spellings as one file.
bool sameName(std::string a, std::string b) {
  win::AnsiUpper(a.data());
  win::AnsiUpper(b.data());
  return a == b;
}

}  // namespace

// Every check of the fields and names comes before the first file is created, so a refused
// definition leaves nothing on the disk.
void dbfCreateTable(uint16_t format, const char* fileName, bool oem,
                    std::span<const DbfNewField> fields) {
  const bool dbase2 = format == kFormatDbase2;
  if (dbase2 && fields.size() > dbf::kDbf2MaxFields) utlRaise(kMsgDbase2FieldLimit);
  // The count starts at 1 for the deletion flag in front of the fields: widths 10 and 5 make a
  // record of 16 bytes.
  uint32_t recordLength = 1;
  bool memo = false;
  for (const DbfNewField& f : fields) {
    const auto form = dbase2 ? dbf::DbfForm::kDbase2 : dbf::DbfForm::kDbase3;
    // A table is only written in a form that opens again.
    if (dbf::acceptedFieldType(form, f.type) != f.type || (f.type == 'M' && f.width != 10)) {
      utlRaiseError(kMsgInvalidFormat, fileName);
    }
    memo = memo || f.type == 'M';
    recordLength += f.width;
  }
  // Both lengths are 16-bit numbers in the header. 2046 fields still fit with 65505 bytes, 2047
  // would need 65537.
  if (recordLength > 0xFFFF ||
      dbf::kDbf3HeadSize + fields.size() * dbf::kDbf3DescriptorSize + 1 > 0xFFFF) {
    utlRaiseError(kMsgInvalidFormat, fileName);
  }
  if (fields.empty()) recordLength = 0;
  const std::string memoName = memoNameOf(fileName);
  // The memo file must never be the table itself (a table named FOO.DAT).
  if (memo && sameName(memoName, fileName)) utlRaiseError(kUtlMsgCannotCreateFile, memoName.c_str());

  // On a failure the files made so far go (after their handles close).
  std::optional<dbf::MadeFile> madeTable, madeMemo;
  // Locals are destroyed in reverse order, so the handles must stay declared after the two guards:
  // the files are then closed before a guard deletes them.
  dbf::FileHandle table, memoFile;
  uint16_t error = dbf::createFile(fileName, false, table.out());
  if (error != 0) utlRaiseError(error, fileName);
  // The guard is set only once the creation has succeeded, so a failed creation deletes nothing.
  madeTable.emplace(fileName, false);
  DateTimeParts now{};
  utlGetDateTime(&now);
  const auto length = static_cast<uint16_t>(recordLength);
  const std::vector<uint8_t> header = dbase2 ? headerDbase2(fields, oem, now, length)
                                             : headerDbase3(fields, oem, now, length, memo);
  dbf::writeAt(table.get(), 0, header);
  if (memo) {
    error = dbf::createFile(memoName.c_str(), false, memoFile.out());
    if (error != 0) utlRaiseError(error, memoName.c_str());
    madeMemo.emplace(memoName, false);
    uint8_t next[4];
    // The memo file begins with the number of its next free block. That is 1 in an empty file, as
    // block 0 is the header itself.
    dbf::writeLe32(next, 0, 1);
    dbf::writeAt(memoFile.get(), 0, next);
    madeMemo->keep();
  }
  // The table is kept last, so a failure while making the memo file removes the table as well.
  madeTable->keep();
}
