// StrBuf: buffers from the builder's pool, exact growth, the capacity limit checked everywhere.
#include "zbqry01/classes/str_buf.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/keyboard/keyboard.h"

namespace {

int32_t textLength(const char* text) {
  return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// The room a growth by 12 characters asks for, kept within the limit.
constexpr int32_t kStrBufCharStep = 12;

}  // namespace

// A null text leaves the string without a buffer, while "" gets one byte for the terminator. A
// text too long for the limit also leaves it without one.
StrBuf::StrBuf(const char* text) {
  if (text) rebuild(text, textLength(text), textLength(text) + 1);
}

StrBuf::StrBuf(const char* text, int32_t length) {
  if (length >= 0) rebuild(text, length, length + 1);
}

StrBuf::StrBuf(const StrBuf& other) {
  // The copy takes over the source's spare room. A source without a buffer gives length 0 and
  // capacity 1, so the copy does have one.
  rebuild(other.data_, other.length_, other.length_ >= other.capacity_ ? other.length_ + 1 : other.capacity_);
}

StrBuf::StrBuf(StrBuf&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

StrBuf& StrBuf::operator=(const StrBuf& other) {
  AssignString(other);
  return *this;
}

StrBuf& StrBuf::operator=(StrBuf&& other) noexcept {
  // Moving a string to itself would otherwise free the buffer it is about to take.
  if (this != &other) {
    Destroy();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void StrBuf::Destroy() {
  if (data_) bldFree(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

bool StrBuf::rebuild(const char* text, int32_t length, int32_t capacity) {
  // A capacity equal to the length is refused too, as the terminator needs a byte of its own.
  if (length < 0 || capacity <= length || capacity > kStrBufMaxCapacity) return false;
  char* fresh = static_cast<char*>(bldAlloc(static_cast<uint32_t>(capacity)));
  if (!fresh) return false;
  if (text && length > 0) std::memcpy(fresh, text, static_cast<size_t>(length));
  fresh[length] = '\0';
  // The old buffer is freed only after the copy. So text may point into it, as in Reserve, and a
  // refused allocation changes nothing.
  Destroy();
  data_ = fresh;
  length_ = length;
  capacity_ = capacity;
  return true;
}

StrBuf StrBuf::Substring(int32_t position, int32_t count) const {
  if (position < 0 || position > length_ || count < 0) return StrBuf();
  // From "abcdef", position 4 with count 10 gives "ef". A position equal to the length gives an
  // empty text with a buffer.
  return StrBuf(data_ + position, std::min(count, length_ - position));
}

bool StrBuf::AssignText(const char* text) {
  const int32_t n = textLength(text);
  if (n < capacity_) {
    // memmove because text may be a part of this very string. A null text empties the string here
    // but keeps its buffer.
    std::memmove(data_, text ? text : "", static_cast<size_t>(n));
    data_[n] = '\0';
    length_ = n;
    return true;
  }
  // Reached only without a buffer, since a length of 0 is below any other capacity.
  if (!text) {
    Destroy();
    return true;
  }
  return rebuild(text, n, n + 1);
}

bool StrBuf::AssignString(const StrBuf& other) {
  if (this == &other) return true;
  if (other.length_ < capacity_) {
    // The other string may have no buffer, so its pointer is not used at length 0.
    if (other.length_ > 0) std::memmove(data_, other.data_, static_cast<size_t>(other.length_));
    data_[other.length_] = '\0';
    length_ = other.length_;
    return true;
  }
  return rebuild(other.data_, other.length_,
                 other.length_ >= other.capacity_ ? other.length_ + 1 : other.capacity_);
}

bool StrBuf::Reserve(int32_t capacity) {
  if (capacity > kStrBufMaxCapacity) return false;
  // Even a request for 0 makes a buffer, so after success data_ is not null. An existing buffer is
  // never made smaller.
  if (!data_) return rebuild(nullptr, 0, std::max(capacity, 1));
  if (capacity_ >= capacity) return true;
  return rebuild(data_, length_, capacity);
}

char* StrBuf::At(int32_t n) {
  // Two bytes beyond n are counted: the character itself and the terminator.
  if (n < 0 || n + 2 > kStrBufMaxCapacity) return nullptr;
  if ((!data_ || capacity_ < n + 2) && !Reserve(n + 2)) return nullptr;
  if (n >= length_) {
    // For "ab", At(4) fills indexes 2 and 3 with spaces and makes the length 5. Index 4 is left
    // for the caller to write. The pointer holds only until the buffer is next replaced.
    std::memset(data_ + length_, ' ', static_cast<size_t>(n - length_));
    length_ = n + 1;
    data_[n + 1] = '\0';
  }
  return data_ + n;
}

bool StrBuf::AppendText(const char* text) {
  const int32_t n = textLength(text);
  if (n == 0) return true;
  if (!data_) return rebuild(text, n, n + 1);
  const int32_t need = length_ + n + 1;
  if (need > kStrBufMaxCapacity) return false;
  if (need > capacity_) {
    // The text may lie in this very buffer, which the resize can move.
    const bool inside = text >= data_ && text < data_ + capacity_;
    // Taken before the resize, while data_ still is the old address.
    const ptrdiff_t offset = text - data_;
    if (!bldResize(data_, static_cast<uint32_t>(need))) return false;
    capacity_ = need;
    if (inside) text = data_ + offset;
  }
  std::memmove(data_ + length_, text, static_cast<size_t>(n));
  length_ += n;
  data_[length_] = '\0';
  return true;
}

bool StrBuf::AppendString(const StrBuf& other) {
  const int32_t n = other.length_;
  if (n == 0) return true;
  if (!Reserve(length_ + n + 1)) return false;
  // Appending a string to itself works: n was read before the growth, and other.data_ is read
  // after it and so is the new buffer.
  std::memmove(data_ + length_, other.data_, static_cast<size_t>(n));
  length_ += n;
  data_[length_] = '\0';
  return true;
}

bool StrBuf::AppendChar(char c) {
  // At length 5 and capacity 6 the buffer grows to 17, which lasts until the length is 16. Near
  // the limit the step is cut short, and once the buffer is full At refuses the character.
  if (length_ + 1 >= capacity_ &&
      !Reserve(std::min(length_ + kStrBufCharStep, kStrBufMaxCapacity)))
    return false;
  char* slot = At(length_);
  if (!slot) return false;
  *slot = c;
  return true;
}

StrBuf StrBuf::Concat(const StrBuf& a, const StrBuf& b) {
  StrBuf joined(a);
  joined.AppendString(b);
  return joined;
}

int StrBuf::Compare(const StrBuf& a, const StrBuf& b) {
  const int32_t common = std::min(a.length_, b.length_);
  for (int32_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a.data_[i]);
    const auto y = static_cast<unsigned char>(b.data_[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.length_ == b.length_) return 0;
  return a.length_ < b.length_ ? -1 : 1;
}

void StrBuf::ToUpper() {
  if (data_) win::AnsiUpperBuff(data_, static_cast<win::UINT>(length_));
}

void StrBuf::ToLower() {
  if (data_) win::AnsiLowerBuff(data_, static_cast<win::UINT>(length_));
}

int32_t StrBuf::FindFirstOf(const char* set) const {
  if (!data_ || !set) return -1;
  for (int32_t i = 0; i < length_; ++i)
    if (std::strchr(set, data_[i]) && data_[i] != '\0') return i;
  return -1;
}

int32_t StrBuf::FindChar(char c) const {
  if (!data_) return -1;
  // The search is bounded by the length, so a zero byte is found only within the text, not as its
  // terminator.
  const void* hit = std::memchr(data_, c, static_cast<size_t>(length_));
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - data_) : -1;
}

int32_t StrBuf::FindLastChar(char c) const {
  for (int32_t i = length_ - 1; i >= 0; --i)
    if (data_[i] == c) return i;
  return -1;
}

int32_t StrBuf::FindText(const char* text) const {
  const int32_t n = textLength(text);
  // An empty search text is never found, not even at index 0.
  if (length_ == 0 || n == 0) return -1;
  for (int32_t i = 0; i + n <= length_; ++i)
    if (data_[i] == text[0] && std::memcmp(data_ + i, text, static_cast<size_t>(n)) == 0) return i;
  return -1;
}

bool StrBuf::Fill(char c, int32_t count) {
  if (count < 0) count = 0;
  if (count + 1 > kStrBufMaxCapacity) return false;
  // Cut first, because At only lengthens. Filling a string of 5 with count 3 leaves exactly 3
  // characters.
  if (count < length_) {
    length_ = count;
    data_[count] = '\0';
  }
  if (count == 0) return AssignText("");
  if (!At(count - 1)) return false;
  std::memset(data_, c, static_cast<size_t>(count));
  return true;
}

bool StrBuf::Repeat(const StrBuf& piece, int32_t count) {
  const StrBuf source(piece);  // piece may be this string
  // "ab" three times needs 7 bytes. The product is taken in 64 bits so that a large count is
  // refused and cannot wrap round.
  const int64_t need = int64_t{count > 0 ? count : 0} * source.length_ + 1;
  if (need > kStrBufMaxCapacity || !Reserve(static_cast<int32_t>(need))) return false;
  // Emptied only once the room is certain, so a refusal leaves the old text. The appends then fit
  // without growing the buffer.
  AssignText("");
  for (int32_t i = 0; i < count; ++i) AppendString(source);
  return true;
}
