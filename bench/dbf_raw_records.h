// Records of a dBASE table read straight from the file by offset, so that what a control shows can
// be checked against the table without going through the driver that fetched it.
//
// Layout read here (integers little-endian):
//   offset  size  meaning
//   0       1     version
//   4       4     record count
//   8       2     header length (records start there)
//   10      2     record length (the delete flag byte and the fields)
//   32      32*n  field descriptors up to a 0x0D byte: name (11 bytes, NUL-padded), type (1),
//                 width at byte 16
// Record n (from 1) starts at header length + (n - 1) * record length; its first byte is ' ' for a
// live record and '*' for a deleted one.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbfraw {

struct RawField {
  std::string name;
  char type = 0;
  uint32_t offset = 0;  // in the record, after the delete flag
  uint32_t width = 0;
};

class RawTable {
 public:
  // Reads the header; ok() is false when the file cannot be read or its header is not sound.
  explicit RawTable(const std::string& path) : file_(path, std::ios::binary) {
    char head[32] = {};
    if (!file_.read(head, sizeof head)) return;
    records_ = static_cast<int32_t>(le(head + 4, 4));
    headerLength_ = le(head + 8, 2);
    recordLength_ = le(head + 10, 2);
    uint32_t offset = 1;
    for (uint32_t at = 32; at + 32 <= headerLength_; at += 32) {
      char d[32] = {};
      if (!file_.read(d, 1) || d[0] == '\x0D') break;
      if (!file_.read(d + 1, 31)) return;
      RawField f{std::string(d, 11), d[11], offset, static_cast<uint8_t>(d[16])};
      f.name.resize(f.name.find('\0') == std::string::npos ? 11 : f.name.find('\0'));
      offset += f.width;
      fields_.push_back(f);
    }
    ok_ = records_ >= 0 && !fields_.empty() && offset == recordLength_;
  }

  bool ok() const { return ok_; }
  int32_t records() const { return records_; }

  // The text of a field of record recno as stored (blank-padded to its width), or nothing when
  // there is no such record or field, or the record is deleted.
  std::optional<std::string> field(int32_t recno, std::string_view name) {
    const RawField* f = fieldNamed(name);
    if (!ok_ || f == nullptr || recno < 1 || recno > records_) return std::nullopt;
    std::string record(recordLength_, '\0');
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(headerLength_) + static_cast<std::streamoff>(recno - 1) * recordLength_);
    if (!file_.read(record.data(), recordLength_) || record[0] != ' ') return std::nullopt;
    return record.substr(f->offset, f->width);
  }

 private:
  static uint32_t le(const char* p, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
    return v;
  }
  const RawField* fieldNamed(std::string_view name) const {
    for (const RawField& f : fields_)
      if (f.name == name) return &f;
    return nullptr;
  }

  std::ifstream file_;
  std::vector<RawField> fields_;
  int32_t records_ = 0;
  uint32_t headerLength_ = 0;
  uint32_t recordLength_ = 0;
  bool ok_ = false;
};

}  // namespace dbfraw
