// The order of sort records as bytes. When every key compares bytewise (no national collation), a
// record's keys read as one string of order bytes that compares as the records do: a key's bytes
// as they are, complemented for a descending key, and for a descending ANSI key first a byte that
// puts its NULLs (a zero first byte, kept in their own ascending order) before every value. Eight
// of them make a word, so that the sort and its merges tell most records apart by comparing two
// integers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct SelKeyBlock;

class SelOrderWords {
 public:
  // No order bytes when a key has a comparison of its own.
  explicit SelOrderWords(const SelKeyBlock& keys);

  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }
  // Order bytes start .. start + 7 of a record (start a multiple of 8) as one word, zeros past the
  // last byte. Inline for the common word of eight bytes in a row: sorts ask it of every record.
  uint64_t word(const uint8_t* record, size_t start) const {
    if (start < bytes_.size()) {
      const Word& w = words_[start / 8];
      if (w.inARow || w.ansiDescending) {
        uint64_t v;
        std::memcpy(&v, record + w.offset, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        if (w.inARow) return w.complement ? ~v : v;
        // A descending ANSI key's first seven bytes after its NULL flag.
        return (v >> 56) == 0 ? v >> 8 : uint64_t{1} << 56 | (~v >> 8);
      }
    }
    return byteByByte(record, start);
  }

 private:
  struct Byte {
    uint16_t offset;    // the byte read
    uint16_t keyStart;  // ANSI descending: the key's first byte, which tells a NULL
    uint8_t mode;
  };
  // A word whose eight bytes lie in a row and are read alike is one load; so is one that begins
  // a descending ANSI key (its NULL flag, then seven bytes of the key in a row).
  struct Word {
    uint16_t offset;
    bool inARow;
    bool complement;
    bool ansiDescending;
  };

  uint64_t byteByByte(const uint8_t* record, size_t start) const;

  std::vector<Byte> bytes_;
  std::vector<Word> words_;
};
