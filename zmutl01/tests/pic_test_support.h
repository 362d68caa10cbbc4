// What the picture tests share: the shared fixtures' picture folder, files opened through the DOS
// layer as the picture routines receive them, a fresh folder for the files a test writes, and a small
// builder of bitmap files that follows the record tables byte by byte (so the reader is not checked
// against our own writer alone).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/file.h"

namespace pictest {

inline std::filesystem::path fixtures() {
  return std::filesystem::path(ZB_FIXTURES_DIR) / "pictures";
}
inline bool haveFixtures() { return std::filesystem::is_directory(fixtures() / "bmpsuite"); }

inline std::string dosPath(const std::filesystem::path& linuxPath) {
  char dos[1024];
  return dos::UnmapPath(std::filesystem::absolute(linuxPath).c_str(), dos, sizeof dos) ? dos : "";
}

// A file opened read-only through the DOS layer, closed when the object goes (unless released).
class OpenFile {
 public:
  explicit OpenFile(const std::filesystem::path& linuxPath) {
    if (dos::Open(dosPath(linuxPath).c_str(), dos::kOpenRead | dos::kShareDenyNone, &handle_) != 0) {
      handle_ = 0;
    }
  }
  ~OpenFile() {
    if (handle_ != 0) dos::Close(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  dos::Handle handle() const { return handle_; }
  // For routines that close the file themselves.
  dos::Handle release() { return std::exchange(handle_, 0); }

 private:
  dos::Handle handle_ = 0;
};

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder for the test's own files, removed with the fixture.
class PicFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zbpicXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    writeFile(folder_ / name, bytes);
    return folder_ / name;
  }
  std::filesystem::path folder_;
};

// Little-endian bytes appended to a file image.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

enum class Header { Core, Windows, Os2v2 };

// Every header kind with the bit counts it may have.
struct KindAndBits {
  Header kind;
  uint16_t bits;
};
constexpr KindAndBits kKindsAndBits[] = {
    {Header::Core, 1},     {Header::Core, 4},     {Header::Core, 8},     {Header::Windows, 1},
    {Header::Windows, 4},  {Header::Windows, 8},  {Header::Windows, 24}, {Header::Os2v2, 1},
    {Header::Os2v2, 4},    {Header::Os2v2, 8},
};

// A bitmap file of the given header kind: pixels are a pattern of the bit count, the colour table
// (bit counts of 8 or fewer) a ramp.
inline std::vector<uint8_t> bitmapFile(Header kind, int width, int height, int bits) {
  const uint32_t headerSize = kind == Header::Core ? 12 : kind == Header::Windows ? 40 : 64;
  const uint32_t entry = kind == Header::Core ? 3 : 4;
  const uint32_t colors = bits <= 8 ? 1u << bits : 0;
  const uint32_t row = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
  const uint32_t offset = 14 + headerSize + colors * entry;
  std::vector<uint8_t> b{'B', 'M'};
  put32(b, offset + row * height);
  put32(b, 0);
  put32(b, offset);
  put32(b, headerSize);
  if (kind == Header::Core) {
    put16(b, width), put16(b, height), put16(b, 1), put16(b, bits);
  } else {
    put32(b, width), put32(b, height), put16(b, 1), put16(b, bits);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.resize(14 + headerSize, 0);
  }
  for (uint32_t i = 0; i < colors; ++i) {
    const uint32_t v = i * 255 / (colors - 1);
    const uint8_t rgb[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v),
                            static_cast<uint8_t>(v / 2), 0};
    b.insert(b.end(), rgb, rgb + entry);
  }
  for (int y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < row; ++x) b.push_back(static_cast<uint8_t>(x * 7 + y * 13));
    // Padding bits past the width are not part of the picture: keep them 0.
    const uint32_t used = (static_cast<uint32_t>(width) * bits + 7) / 8;
    std::fill(b.end() - (row - used), b.end(), 0);
    if ((width * bits) % 8 != 0) b[b.size() - (row - used) - 1] &= static_cast<uint8_t>(0xFF << (8 - (width * bits) % 8));
  }
  return b;
}

// A metafile record: its size in words, its function, its parameter words.
struct MetaRecord {
  uint16_t function;
  std::vector<uint16_t> words;
};
struct Box {
  int16_t left = -100, top = -50, right = 100, bottom = 50;
};

// A metafile of the records (the end record is added), placeable when a box is given.
inline std::vector<uint8_t> metafileBytes(const std::vector<MetaRecord>& list, const Box* box) {
  std::vector<uint8_t> records;
  for (const MetaRecord& r : list) {
    put32(records, 3 + static_cast<uint32_t>(r.words.size()));
    put16(records, r.function);
    for (uint16_t w : r.words) put16(records, w);
  }
  put32(records, 3);
  put16(records, 0);
  std::vector<uint8_t> b;
  if (box != nullptr) {
    put32(b, 0x9AC6CDD7);
    put16(b, 0);
    for (int16_t v : {box->left, box->top, box->right, box->bottom}) put16(b, static_cast<uint16_t>(v));
    put16(b, 1440);
    put32(b, 0);
    put16(b, 0);
  }
  for (uint32_t v : {1u, 9u, 0x300u}) put16(b, v);
  put32(b, 9 + static_cast<uint32_t>(records.size()) / 2);
  put16(b, 1);
  put32(b, 7);
  put16(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

}  // namespace pictest
