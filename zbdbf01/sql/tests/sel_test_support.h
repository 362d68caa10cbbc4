// Helpers of the SELECT executor's tests: a fresh temporary folder for the work files (so that a
// test can see that none is left behind) and the id of a raised error.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace seltest {

template <class Work>
uint16_t raisedId(Work&& work) {
  utlClearPendingError();
  if (!utlCatch(std::forward<Work>(work))) return 0;
  const uint16_t id = utlPendingErrorId();
  utlClearPendingError();
  return id;
}

// Points TMPDIR at a folder of its own for the test's lifetime.
class TempFolder : protected zbtest::TempWindir {
 public:
  TempFolder() : TempWindir("zbs", "win") {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp_ = old;
    hadTmp_ = old != nullptr;
    std::filesystem::create_directories(folder_ / "tmp");
    setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
  }
  ~TempFolder() {
    if (hadTmp_) {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Files now in the temporary folder.
  int tempFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "tmp")) {
      (void)entry;
      ++n;
    }
    return n;
  }

 private:
  std::string oldTmp_;
  bool hadTmp_ = false;
};

}  // namespace seltest
