// A tiny writer of dBASE III tables for tests that reach the driver only through the connection
// manager: it follows the header and descriptor table (32-byte head, 32-byte descriptors, 0x0D,
// records of a flag byte and blank-padded fields, 0x1A), so the driver is not read back against
// its own writer. A table with a memo field gets an empty DBT beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dbftest {

struct TestField {
  const char* name;
  char type;
  uint8_t width;
  uint8_t decimals = 0;
};

struct TestTable {
  std::vector<TestField> fields;
  std::vector<std::vector<std::string>> rows;  // field texts, padded or cut to the width
  bool productionIndexFlag = false;            // header byte 28
};

inline void putLe(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void writeDbf(const std::filesystem::path& path, const TestTable& table) {
  const auto fieldCount = static_cast<uint32_t>(table.fields.size());
  uint32_t recordLength = 1;
  bool memo = false;
  for (const TestField& f : table.fields) {
    recordLength += f.width;
    memo = memo || f.type == 'M';
  }
  const uint32_t headerLength = 32 + 32 * fieldCount + 1;
  std::string bytes(headerLength, '\0');
  bytes[0] = static_cast<char>(memo ? 0x83 : 0x03);
  bytes[1] = 124;  // 2024
  bytes[2] = 1;
  bytes[3] = 2;
  putLe(bytes, 4, static_cast<uint32_t>(table.rows.size()), 4);
  putLe(bytes, 8, headerLength, 2);
  putLe(bytes, 10, recordLength, 2);
  bytes[28] = table.productionIndexFlag ? 1 : 0;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    const TestField& f = table.fields[i];
    const size_t at = 32 + 32 * i;
    for (size_t c = 0; f.name[c] != '\0' && c < 10; ++c) bytes[at + c] = f.name[c];
    bytes[at + 11] = f.type;
    bytes[at + 16] = static_cast<char>(f.width);
    bytes[at + 17] = static_cast<char>(f.decimals);
  }
  bytes[headerLength - 1] = 0x0D;
  for (const std::vector<std::string>& row : table.rows) {
    bytes += ' ';
    for (uint32_t i = 0; i < fieldCount; ++i) {
      std::string text = i < row.size() ? row[i] : "";
      text.resize(table.fields[i].width, ' ');
      bytes += text;
    }
  }
  bytes += '\x1A';
  std::ofstream(path, std::ios::binary) << bytes;
  if (memo) {
    std::string dbt(512, '\0');
    putLe(dbt, 0, 1, 4);
    std::filesystem::path memoPath = path;
    std::string ext = memoPath.extension().string();
    ext.back() = ext.back() == 'f' ? 't' : 'T';
    std::ofstream(memoPath.replace_extension(ext), std::ios::binary) << dbt;
  }
}

}  // namespace dbftest
