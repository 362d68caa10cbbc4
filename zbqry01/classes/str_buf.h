// StrBuf: the builder's counted, growable string. Its buffer comes from the builder's pool; a
// string may have no buffer at all (Data() null), which callers treat as the empty text, or a
// buffer holding only the terminator. Growth is exact when text is appended and 12 bytes at a time
// when characters are.
//
// Invariants: no buffer means length 0 and capacity 0; with a buffer data[length] is 0 and
// length < capacity <= kStrBufMaxCapacity. An operation that would pass that limit, or whose
// memory is refused, answers false and leaves the string as it was.
#pragma once

#include <cstdint>

#include "zbqry01/classes/bld_memory.h"

// The largest buffer a string may have: the capacity is a signed 16-bit count where it is stored.
constexpr int32_t kStrBufMaxCapacity = 0x7FFF;

class StrBuf {
 public:
  StrBuf() = default;
  explicit StrBuf(const char* text);
  StrBuf(const char* text, int32_t length);
  StrBuf(const StrBuf& other);
  StrBuf(StrBuf&& other) noexcept;
  StrBuf& operator=(const StrBuf& other);
  StrBuf& operator=(StrBuf&& other) noexcept;
  ~StrBuf() { Destroy(); }

  // Frees the buffer: the string has none afterwards.
  void Destroy();

  const char* Data() const { return data_; }
  char* MutableData() { return data_; }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

  // The characters from position on, at most count of them; a position past the end or a
  // negative count gives a string without a buffer.
  StrBuf Substring(int32_t position, int32_t count) const;
  bool AssignText(const char* text);
  bool AssignString(const StrBuf& other);
  // Character n, the string grown when n is at or past its length (a gap is filled with spaces);
  // null when it cannot grow so far.
  char* At(int32_t n);
  bool AppendText(const char* text);
  bool AppendString(const StrBuf& other);
  bool AppendChar(char c);
  static StrBuf Concat(const StrBuf& a, const StrBuf& b);
  // -1, 0 or 1: bytes compared unsigned, then the shorter string first.
  static int Compare(const StrBuf& a, const StrBuf& b);
  bool Reserve(int32_t capacity);
  void ToUpper();
  void ToLower();
  // Indexes, -1 when not found (also on a string without text).
  int32_t FindFirstOf(const char* set) const;
  int32_t FindChar(char c) const;
  int32_t FindLastChar(char c) const;
  int32_t FindText(const char* text) const;
  bool Fill(char c, int32_t count);
  bool Repeat(const StrBuf& piece, int32_t count);

 private:
  // A buffer of capacity bytes holding the first length characters of text (text may be null:
  // nothing is copied). False, and the string unchanged, when it cannot be made.
  bool rebuild(const char* text, int32_t length, int32_t capacity);

  char* data_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};
