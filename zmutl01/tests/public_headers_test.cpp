// The public headers read by C lay the shared records out as C++ does: a C client and the
// libraries agree on every field.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bft.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_driver.h"
#include "zmutl01/include/zb_msk.h"
#include "zmutl01/include/zb_sql.h"
#include "zmutl01/include/zb_tmp.h"
#include "zmutl01/tests/public_layout.h"

namespace {

#define ZB_CXX_LAYOUT(type) {#type, {sizeof(type), alignof(type)}},

TEST(PublicHeaders, CLaysOutEveryRecordAsCxxDoes) {
  const std::map<std::string, std::pair<size_t, size_t>> cxx = {ZB_PUBLIC_RECORDS(ZB_CXX_LAYOUT)};
  size_t count = 0;
  const ZbRecordLayout* c = zbCRecordLayouts(&count);
  ASSERT_EQ(count, cxx.size());
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(c[i].name);
    const auto it = cxx.find(c[i].name);
    ASSERT_NE(it, cxx.end());
    EXPECT_EQ(c[i].size, it->second.first);
    EXPECT_EQ(c[i].alignment, it->second.second);
  }
}

#undef ZB_CXX_LAYOUT

}  // namespace
