// Reading picture files at offsets that come from the files themselves. The reader knows the file's
// size, so no offset or length read from a damaged file can send a read past its end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/dos/file.h"
#include "zmutl01/foundation/utl_file.h"

// Files are read in pieces of at most this many bytes, as the 16-bit reads allowed.
constexpr uint32_t kPicPiece = 16384;

class PicFileReader {
 public:
  PicFileReader(dos::Handle handle, uint64_t size) : handle_(handle), size_(size) {}
  // A reader of the whole file; nullopt when its size cannot be had.
  static std::optional<PicFileReader> open(dos::Handle handle) {
    uint32_t size = 0;
    if (dos::FileSize(handle, &size) != 0) return std::nullopt;
    return PicFileReader(handle, size);
  }
  uint64_t size() const { return size_; }

  // True when `count` bytes at the offset all lie in the file.
  bool holds(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset && size_ <= INT32_MAX;
  }

  // Exactly out.size() bytes at the offset; false when they are not all in the file.
  bool readAt(uint64_t offset, std::span<uint8_t> out) const {
    if (!holds(offset, out.size())) return false;
    for (size_t done = 0; done < out.size();) {
      const auto n = static_cast<uint16_t>(std::min<size_t>(kPicPiece, out.size() - done));
      uint16_t got = 0;
      const auto at = static_cast<int32_t>(offset + done);
      if (utlReadAt(handle_, at, out.data() + done, n, &got) != 0 || got != n) return false;
      done += n;
    }
    return true;
  }

 private:
  dos::Handle handle_;
  uint64_t size_;
};
