// Helpers of the SELECT executor's tests: a fresh temporary folder for the work files (so that a
// test can see that none is left behind), the id of a raised error, and values decoded from their
// transfer forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/tests/support/raised_id.h"

namespace seltest {

using zbtest::raisedId;

// Points TMPDIR at a fresh folder of its own for the object's lifetime, so that a test sees every
// work file the code under test leaves behind.
class TempFolder {
 public:
  TempFolder() {
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (hadTmp_) oldTmp_ = old;
    std::random_device seed;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      tmp_ = base / ("zbs" + std::to_string(10000 + seed() % 90000));
    } while (!std::filesystem::create_directory(tmp_));
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  ~TempFolder() {
    if (hadTmp_) {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(tmp_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Files now in the temporary folder.
  int tempFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_)) {
      (void)entry;
      ++n;
    }
    return n;
  }

 private:
  std::filesystem::path tmp_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

// The value of a packed decimal of the precision argument a column describes (bits 0-15 the
// digits, 16-23 the scale), as the number its digits spell.
inline double packedValue(const uint8_t* b, int32_t length, int32_t precision) {
  const int digits = precision & 0xFFFF, scale = (precision >> 16) & 0xFF;
  std::string text;
  for (int k = 0; k < digits; ++k) {
    if (k == digits - scale) text += '.';
    const int nibble = k + (digits % 2 == 0 ? 1 : 0);
    text += static_cast<char>('0' + (nibble % 2 == 0 ? b[nibble / 2] >> 4 : b[nibble / 2] & 15));
  }
  const double v = std::strtod(text.c_str(), nullptr);
  return (b[length - 1] & 15) == 0xD ? -v : v;
}

}  // namespace seltest
