// The shared pieces of the fuzz targets (see fuzz_support.h).
#include "fuzz/support/fuzz_support.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kernel/memory.h"

namespace zbfuzz {
namespace {

// Counted through one descriptor of /proc/self/fd kept open (and so counted alike each time), with
// no allocation: this runs twice per input.
size_t openDescriptors() {
  static const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The descriptor keeps its offset between calls, so it is rewound first; otherwise the second
  // count would start at the end of the listing and find nothing.
  if (folder < 0 || lseek(folder, 0, SEEK_SET) != 0) fail("cannot read /proc/self/fd");
  // The records are read in place as dirent64, so the buffer needs that type's alignment.
  alignas(dirent64) char buffer[16384];
  size_t n = 0;
  for (ssize_t got; (got = getdents64(folder, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // Skips "." and ".."; the other names in this folder are descriptor numbers.
      if (entry->d_name[0] != '.') ++n;
      // Records vary in length with their names, so each one tells where the next begins.
      at += entry->d_reclen;
    }
  }
  return n;
}

// What each open descriptor refers to, for the report of a leak.
std::string openDescriptorNames() {
  std::string names;
  std::error_code ignored;
  // The iterator holds a descriptor of its own while it lists, so the report can name one more
  // than the count taken before it.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    names += " " + entry.path().filename().string() + "=" +
             std::filesystem::read_symlink(entry.path(), ignored).string();
  }
  return names;
}

// A fresh folder, removed when the process ends normally (a crash leaves it for a post-mortem).
class TempFolder {
 public:
  TempFolder() : path_((std::filesystem::temp_directory_path() / "zbfuzzXXXXXX").string()) {
    // mkdtemp replaces the six X's inside path_ itself, so the template has to be in the member
    // before the call.
    if (mkdtemp(path_.data()) == nullptr) fail("cannot make a Windows directory", path_);
  }
  ~TempFolder() {
    // The overload with an error code is used so that a failed removal does not throw from a
    // destructor at exit.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& windowsDirectory() {
  static const TempFolder folder;
  // Initialised after folder, whose path it needs, and only once: later calls just return the same
  // path.
  static const bool pointed = setenv("ZB_WINDIR", folder.path().c_str(), 1) == 0;
  if (!pointed) fail("cannot set ZB_WINDIR");
  return folder.path();
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One test covers both steps, since a failed open leaves the stream in error and the write then
  // does nothing.
  if (!out) fail("cannot write", path);
}

void writeFile(const std::string& path, std::string_view text) {
  writeFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "==fuzz finding== %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  // abort skips static destructors, so a finding leaves the temporary folder in place.
  std::abort();
}

// The first count opens the /proc/self/fd descriptor before it lists, so that descriptor is in the
// starting number too.
LeakCheck::LeakCheck() : descriptors_(openDescriptors()), blocks_(win::GlobalBlockCountForTesting()) {}

LeakCheck::~LeakCheck() {
  const size_t descriptors = openDescriptors();
  const size_t blocks = win::GlobalBlockCountForTesting();
  // Any difference counts, so an input that closes a descriptor it did not open is reported as
  // well.
  if (descriptors != descriptors_) {
    fail("descriptor leak", std::to_string(descriptors_) + " open before, " + std::to_string(descriptors) +
                                " after:" + openDescriptorNames());
  }
  if (blocks != blocks_) {
    fail("global block leak", std::to_string(blocks_) + " live before, " + std::to_string(blocks) + " after");
  }
}

uint8_t InputReader::byte() { return at_ < size_ ? data_[at_++] : 0; }

uint16_t InputReader::word() {
  // The low byte is read in a statement of its own because C++ does not fix the order of two calls
  // within one expression. Bytes 34 12 give 0x1234; a lone last byte 34 gives 0x0034.
  const uint8_t low = byte();
  return static_cast<uint16_t>(low | (byte() << 8));
}

std::string_view InputReader::part(uint8_t separator) {
  const size_t start = at_;
  while (at_ < size_ && data_[at_] != separator) ++at_;
  // A view into the input, not a copy, so it is valid only while the input's bytes are. From "ab",
  // NUL, "c" the first call gives "ab" and the second "c"; at the end the result is empty.
  const std::string_view text(reinterpret_cast<const char*>(data_ + start), at_ - start);
  if (at_ < size_) ++at_;
  return text;
}

std::span<const uint8_t> InputReader::rest() {
  const std::span<const uint8_t> bytes(data_ + at_, size_ - at_);
  at_ = size_;
  return bytes;
}

std::vector<char> terminated(std::string_view text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  return copy;
}

void keepLibraryLoaded(const char* path) {
  // The handle is dropped on purpose: RTLD_NODELETE keeps the library mapped whatever is closed
  // later, and RTLD_NOW makes an unresolved function fail here rather than in the middle of an
  // input.
  if (dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) == nullptr) fail("cannot load a driver", dlerror());
}

}  // namespace zbfuzz
