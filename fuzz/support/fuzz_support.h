// What every fuzz target shares: a Windows directory of its own for the process, an input cut
// into parts, and the leak check that makes a descriptor or a global block left behind by one
// input a finding like a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zbfuzz {

// A fresh folder that ZB_WINDIR points at for the life of the process (made on first use).
const std::string& windowsDirectory();
// Writes a file whole (created or truncated).
void writeFile(const std::string& path, std::span<const uint8_t> bytes);
void writeFile(const std::string& path, std::string_view text);

// Reports a finding and ends the process, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const std::string& detail = {});

// Open descriptors and live global blocks, counted when made and compared when destroyed: an input
// that leaves either behind is a finding.
class LeakCheck {
 public:
  LeakCheck();
  ~LeakCheck();
  LeakCheck(const LeakCheck&) = delete;
  LeakCheck& operator=(const LeakCheck&) = delete;

 private:
  size_t descriptors_;
  size_t blocks_;
};

// An input read front to back: fixed-width numbers (0 past the end), and parts that end at a
// separator byte (the last part runs to the end).
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte();
  uint16_t word();  // little-endian
  // The bytes up to the next `separator` (which is passed over), or to the end.
  std::string_view part(uint8_t separator = 0);
  std::span<const uint8_t> rest();
  bool atEnd() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Loads a driver library for the whole run and keeps it mapped: libFuzzer goes on reading the
// coverage counters of every library it has seen, so one unloaded and mapped again elsewhere
// would leave it reading freed memory. The manager still loads and frees it by name.
void keepLibraryLoaded(const char* path);

// A terminated copy of a text in a heap block of exactly its size, so that the sanitizer sees any
// read past its terminator.
std::vector<char> terminated(std::string_view text);

}  // namespace zbfuzz
