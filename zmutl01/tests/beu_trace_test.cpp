// The trace file: the format language (a table of formats and their lines), CR LF endings, long
// texts and null text arguments, and open and close.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/beu_trace.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/tests/utl_test_folder.h"

namespace {

// Each test opens a trace through the DOS path D:\TRACE.TXT, writes to it, closes it and then
// compares the whole file with the exact expected bytes. The fixture's contents() reads the same
// file back through its host path, so the check goes around the trace functions. Reading comes
// after the close in every test that looks at the file.
class BeuTraceTest : public UtlFolderTest {
 protected:
  std::string contents() const {
    // Binary mode hands over the bytes untranslated, so the CR LF endings can be compared exactly.
    std::ifstream in(onD("TRACE.TXT"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(BeuTraceTest, FormatsWriteTheirLines) {
  win::HGLOBAL trace = BEUTRACEOPEN("D:\\TRACE.TXT", 1);
  ASSERT_NE(trace, 0);
  _BEUTRACEWRITE(trace, "zbExecSQL returns (%d)", -3);
  _BEUTRACEWRITE(trace, "no conversions");
  _BEUTRACEWRITE(trace, "");
  _BEUTRACEWRITE(trace, "%ld", INT32_MIN);
  // A doubled l changes nothing: %llu still takes one 32-bit argument, here 7.
  _BEUTRACEWRITE(trace, "%lu|%llu", UINT32_MAX, uint32_t{7});
  _BEUTRACEWRITE(trace, "%u %d %i", 0xFFFF, 0xFFFF, 32767);  // 16 bits: 65535 -1 32767
  _BEUTRACEWRITE(trace, "[%s][%s]", "text", "");
  // %5 and %x are not formats, so the percent sign is dropped and the rest is plain text: "5d x",
  // with 42 unused.
  _BEUTRACEWRITE(trace, "100%% %5d %x", 42);  // literal letters consume nothing
  // The null text prints as nothing but still uses up its argument, so 1 reaches %d.
  _BEUTRACEWRITE(trace, "%s=%d", static_cast<const char*>(nullptr), 1);
  _BEUTRACEWRITE(trace, "end %");
  // %lx is no format either and takes no argument, which leaves the 9 for %d.
  _BEUTRACEWRITE(trace, "%lx%d", 9);
  BEUTRACECLOSE(trace);
  EXPECT_EQ(contents(),
            "zbExecSQL returns (-3)\r\n"
            "no conversions\r\n"
            "\r\n"
            "-2147483648\r\n"
            "4294967295|7\r\n"
            "65535 -1 32767\r\n"
            "[text][]\r\n"
            "100% 5d x\r\n"
            "=1\r\n"
            "end \r\n"
            "x9\r\n");
}

TEST_F(BeuTraceTest, LongTextsAreWrittenWhole) {
  win::HGLOBAL trace = BEUTRACEOPEN("D:\\TRACE.TXT", 0);
  ASSERT_NE(trace, 0);
  // 70000 is past 65535; a length held in 16 bits would wrap to 4464 and cut the text.
  std::string big(70000, 'q');
  _BEUTRACEWRITE(trace, "<%s>", big.c_str());
  BEUTRACECLOSE(trace);
  EXPECT_EQ(contents(), "<" + big + ">\r\n");
}

TEST_F(BeuTraceTest, OpenReplacesAnExistingFileAndRefusesBadNames) {
  makeFile("TRACE.TXT", "old contents that must go");
  // Counted before the open, so that the close and each refused open below can be shown to leave
  // no global block behind.
  size_t globals = win::GlobalBlockCountForTesting();
  win::HGLOBAL trace = BEUTRACEOPEN("D:\\TRACE.TXT", 1);
  ASSERT_NE(trace, 0);
  auto* record = static_cast<TraceFile*>(win::GlobalLock(trace));
  EXPECT_STREQ(record->path, "D:\\TRACE.TXT");
  EXPECT_EQ(record->flush, 1);
  win::GlobalUnlock(trace);
  _BEUTRACEWRITE(trace, "new");
  BEUTRACECLOSE(trace);
  EXPECT_EQ(contents(), "new\r\n");
  EXPECT_EQ(win::GlobalBlockCountForTesting(), globals);

  EXPECT_EQ(BEUTRACEOPEN(nullptr, 1), 0);
  EXPECT_EQ(BEUTRACEOPEN("D:\\NOSUCH\\TRACE.TXT", 1), 0);
  // With the drive prefix the name is 83 characters long.
  std::string tooLong = "D:\\" + std::string(80, 'A');
  EXPECT_EQ(BEUTRACEOPEN(tooLong.c_str(), 1), 0);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), globals);
  _BEUTRACEWRITE(0, "ignored");
  BEUTRACECLOSE(0);
}

}  // namespace
