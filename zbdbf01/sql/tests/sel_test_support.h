// Helpers of the SELECT executor's tests: a fresh temporary folder for the work files (so that a
// test can see that none is left behind) and the id of a raised error.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "zmutl01/foundation/utl_error.h"

namespace seltest {

template <class Work>
uint16_t raisedId(Work&& work) {
  utlClearPendingError();
  if (!utlCatch(std::forward<Work>(work))) return 0;
  const uint16_t id = utlPendingErrorId();
  utlClearPendingError();
  return id;
}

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

}  // namespace seltest
