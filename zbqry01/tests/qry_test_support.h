// What the builder's tests share: a run on a fresh pool (the library's data reset, the pool freed
// afterwards) inside the window script guard, and where pictures of the list control go.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "zbqry01/classes/bld_memory.h"
#include "zmutl01/tests/support/window_script.h"

namespace qrytest {

class BuilderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = std::make_unique<zbtest::WindowScript>();
    pool_ = MEMINIT(0);
    ASSERT_NE(pool_, nullptr);
    ASSERT_TRUE(bldEnterRun(pool_));
  }
  void TearDown() override {
    script_.reset();
    bldResetLibraryState();
    MEMTERM(pool_);
  }
  std::unique_ptr<zbtest::WindowScript> script_;
  MemPool pool_ = nullptr;
};

using zbtest::screenshotPath;

}  // namespace qrytest
