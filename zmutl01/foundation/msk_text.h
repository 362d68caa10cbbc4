// Small pieces shared by the mask compiler and the formatters: a bounded text under construction,
// ASCII case helpers for mask letters, and the storing of a mask error as the task's last error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Text built by a formatter. It never writes past its capacity; a text that would not fit is cut
// and noted, so that a formatter can never overrun its own buffer.
class MaskOutput {
 public:
  static constexpr size_t kCapacity = 1024;

  void put(char c) {
    if (length_ < kCapacity) {
      text_[length_++] = c;
    } else {
      cut_ = true;
    }
  }
  void put(std::string_view s) {
    for (char c : s) put(c);
  }
  void repeat(char c, int n) {
    for (int i = 0; i < n; ++i) put(c);
  }
  // Writes the decimal digits of v (v >= 0), at least minDigits of them.
  void putNumber(int64_t v, int minDigits);
  size_t length() const { return length_; }
  bool cut() const { return cut_; }
  std::string_view view() const { return {text_, length_}; }
  void clear() { length_ = 0; cut_ = false; }

 private:
  char text_[kCapacity];
  size_t length_ = 0;
  bool cut_ = false;
};

inline char mskUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool mskIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool mskIsDigitPlaceholder(char c) { return c == '#' || c == 'Z' || c == '0' || c == '9' || c == '?'; }

// Stores id as the calling task's last error, its text followed by the character when one is
// given (the three "cannot appear" messages). Returns id.
uint16_t mskFail(uint16_t id, char offending = '\0');
