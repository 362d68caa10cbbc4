// The pending error and the raise: text copies into the null pool, re-raises that pass the same
// copy through several frames, and the freeing of an old text by the next raise.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

class UtlErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    utlClearPendingError();
    blocksBefore_ = win::GlobalBlockCountForTesting();
  }
  void TearDown() override {
    win::SetGlobalFailureCountdownForTesting(-1);
    utlClearPendingError();
    EXPECT_EQ(win::GlobalBlockCountForTesting(), blocksBefore_);
  }
  size_t blocksBefore_ = 0;
};

TEST_F(UtlErrorTest, RaiseStoresIdAndACopyOfTheText) {
  std::string detail = "EMP.DBF";
  EXPECT_TRUE(utlCatch([&] { utlRaiseError(1501, detail.c_str()); }));
  EXPECT_EQ(utlPendingErrorId(), 1501);
  ASSERT_NE(utlPendingErrorText(), nullptr);
  EXPECT_NE(utlPendingErrorText(), detail.c_str());
  detail = "changed";
  EXPECT_STREQ(utlPendingErrorText(), "EMP.DBF");
  EXPECT_FALSE(utlCatch([] {}));
}

TEST_F(UtlErrorTest, ReRaisePassesTheSameTextThroughFrames) {
  const char* seen[3] = {};
  bool outer = utlCatch([&] {
    bool middle = utlCatch([&] {
      bool inner = utlCatch([] { utlRaiseError(2701, "123456789012"); });
      seen[0] = utlPendingErrorText();
      if (inner) utlReRaise();
    });
    seen[1] = utlPendingErrorText();
    if (middle) utlReRaise();
  });
  seen[2] = utlPendingErrorText();
  EXPECT_TRUE(outer);
  EXPECT_EQ(utlPendingErrorId(), 2701);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_STREQ(seen[2], "123456789012");
  // One copy in all: the text's null-pool block.
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocksBefore_ + 1);
}

TEST_F(UtlErrorTest, ANewRaiseWithoutTextFreesThePreviousText) {
  utlCatch([] { utlRaiseError(1501, "A.DBF"); });
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocksBefore_ + 1);
  utlCatch([] { utlRaise(1503); });
  EXPECT_EQ(utlPendingErrorId(), 1503);
  EXPECT_EQ(utlPendingErrorText(), nullptr);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocksBefore_);
  // Raising the pending text itself keeps it without copying.
  utlCatch([] { utlRaiseError(1509, "B.DBF"); });
  const char* text = utlPendingErrorText();
  utlCatch([&] { utlRaiseError(1510, text); });
  EXPECT_EQ(utlPendingErrorText(), text);
  EXPECT_EQ(utlPendingErrorId(), 1510);
  utlClearPendingError();
  EXPECT_EQ(utlPendingErrorId(), 0);
  EXPECT_EQ(utlPendingErrorText(), nullptr);
}

TEST_F(UtlErrorTest, ATextTakenFromThePendingTextIsCopiedBeforeThatIsFreed) {
  utlCatch([] { utlRaiseError(2700, "TOKEN: WORD"); });
  const char* tail = utlPendingErrorText() + 7;
  EXPECT_TRUE(utlCatch([&] { utlRaiseError(2703, tail); }));
  EXPECT_EQ(utlPendingErrorId(), 2703);
  ASSERT_NE(utlPendingErrorText(), nullptr);
  EXPECT_STREQ(utlPendingErrorText(), "WORD");
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocksBefore_ + 1);
}

TEST_F(UtlErrorTest, ATextThatCannotBeCopiedTravelsWithoutIt) {
  win::SetGlobalFailureCountdownForTesting(0);
  EXPECT_TRUE(utlCatch([] { utlRaiseError(30043, "token"); }));
  EXPECT_EQ(utlPendingErrorId(), 30043);
  EXPECT_EQ(utlPendingErrorText(), nullptr);
}

// A detail (here a path) never runs into a message that does not end in a blank: "...to a file"
// and "...denied." are set apart from it; a message made to be followed ("...file: ") is not.
TEST(UtlDetail, SetApartFromItsMessage) {
  struct Case {
    uint16_t id;
    const char* detail;
    const char* joined;
  };
  const Case kCases[] = {
      {kUtlMsgIoError, "C:\\T.DBJ", "Error on input or output to a file: C:\\T.DBJ"},
      {kUtlMsgAccessDenied, "C:\\T.DBJ", "Access to file denied. C:\\T.DBJ"},
      {kUtlMsgCannotOpenFile, "C:\\T.DBF", "Cannot open file: C:\\T.DBF"},
      {kUtlMsgIoError, "", "Error on input or output to a file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    char message[kUtlStringBufferSize];
    utlLoadString(message, c.id);
    EXPECT_EQ(std::string(message) + utlDetailSeparator(message, c.detail) + c.detail, c.joined);
  }
  EXPECT_STREQ(utlDetailSeparator("Unknown: ", "X"), "");
  EXPECT_STREQ(utlDetailSeparator("", "X"), "");
}

}  // namespace
