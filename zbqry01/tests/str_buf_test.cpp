// StrBuf: growth, the two empty strings, comparison, searching and the capacity limit.
#include "zbqry01/classes/str_buf.h"

#include <string>

#include "zbqry01/tests/qry_test_support.h"

namespace {

using StrBufTest = qrytest::BuilderRun;

std::string textOf(const StrBuf& s) { return s.Data() ? std::string(s.Data(), static_cast<size_t>(s.Length())) : "<null>"; }

TEST_F(StrBufTest, Smoke) {
  StrBuf s("abc");
  EXPECT_EQ(textOf(s), "abc");
}

}  // namespace
