// Order bytes and words of sort records (see sel_order_words.h).
#include "zbdbf01/sql/select/sel_order_words.h"

#include "zbdbf01/sql/select/sel_sort.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Turns the keys of a sort record into 64-bit words whose unsigned order is the keys' order. The
// constructor lists the key bytes by weight, each with its transformation, then cuts the list into
// eights and marks those a single load can supply; byteByByte builds a word from the list one byte
// at a time.
constexpr uint8_t kAsIs = 0, kComplement = 1, kNullFlag = 2, kAnsiDescending = 3;

}  // namespace

SelOrderWords::SelOrderWords(const SelKeyBlock& keys) {
  for (uint16_t k = 0; k < keys.keyCount; ++k) {
    const SelKey& key = keys.keys[k];
    if (key.compare != utlMemCompare) {
      // One key with another comparison empties the whole list, earlier keys included, so no words
      // are made.
      bytes_.clear();
      break;
    }
    const bool descending = (key.flags & kSelKeyDescending) != 0;
    const bool ansi = descending && (key.flags & kSelKeyAnsiNull);
    // A key whose first byte is 0 gets flag 0 and sorts first even when descending; the flag also
    // parts it from a first byte of 0xFF, whose complement is 0 too.
    if (ansi) bytes_.push_back({key.offset, key.offset, kNullFlag});
    const uint8_t mode = ansi ? kAnsiDescending : descending ? kComplement : kAsIs;
    for (uint16_t b = 0; b < key.length; ++b) {
      bytes_.push_back({static_cast<uint16_t>(key.offset + b), key.offset, mode});
    }
  }
  for (size_t start = 0; start < bytes_.size(); start += 8) {
    const Byte& first = bytes_[start];
    // The run may cross keys: adjacent ascending keys of 3 and 5 bytes make one word.
    bool inARow = start + 8 <= bytes_.size() && (first.mode == kAsIs || first.mode == kComplement);
    for (size_t b = 1; inARow && b < 8; ++b) {
      inARow = bytes_[start + b].mode == first.mode && bytes_[start + b].offset == first.offset + b;
    }
    // The word loads eight of the key's bytes: the key has an eighth one after the seven it uses.
    bool ansiDescending = first.mode == kNullFlag && start + 9 <= bytes_.size();
    for (size_t b = 1; ansiDescending && b < 9; ++b) {
      const Byte& byte = bytes_[start + b];
      ansiDescending = byte.mode == kAnsiDescending && byte.keyStart == first.keyStart &&
                       byte.offset == first.keyStart + b - 1;
    }
    words_.push_back({ansiDescending ? first.keyStart : first.offset, inARow, first.mode == kComplement,
                      ansiDescending});
  }
}

uint64_t SelOrderWords::byteByByte(const uint8_t* record, size_t start) const {
  uint64_t word = 0;
  for (size_t b = start; b < start + 8; ++b) {
    uint8_t value = 0;
    // Places past the last key byte stay 0 in every record, so they decide nothing.
    if (b < bytes_.size()) {
      const Byte& byte = bytes_[b];
      const uint8_t raw = record[byte.offset];
      switch (byte.mode) {
        case kAsIs: value = raw; break;
        case kComplement: value = static_cast<uint8_t>(~raw); break;
        case kNullFlag: value = record[byte.keyStart] != 0; break;
        case kAnsiDescending: value = record[byte.keyStart] == 0 ? raw : static_cast<uint8_t>(~raw); break;
      }
    }
    word = word << 8 | value;
  }
  return word;
}
