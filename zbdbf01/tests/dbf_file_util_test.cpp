// Completing names, numbers in fixed-width fields, growing global text buffers, the wait between
// lock attempts.
#include "platform/kernel/task.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zbdbf01/storage/memo_format.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/utl_delay.h"
#include "zmutl01/foundation/utl_global.h"

namespace {

using dbftest::DbfTest;

// Checks the storage helpers one at a time, mostly from tables of inputs and expected answers.
// Name completion depends on the current drive and directory, so that test sets both first and
// restores the drive at the end. The buffer test is one sequence in which each growth starts from
// the pointers and capacity the step before left.
class DbfFileUtil : public DbfTest {};

TEST_F(DbfFileUtil, NamesAreCompletedAndMadeAbsolute) {
  std::filesystem::create_directories(onT("DATA"));
  // Drives are numbered from 0 for A:, so T: is 19 and the 2 set at the end of the test is C:.
  ASSERT_EQ(dos::SetCurrentDrive('T' - 'A'), 0);
  ASSERT_EQ(dos::ChangeDirectory("T:\\DATA"), 0);
  struct Case {
    const char* name;
    const char* directory;
    const char* extension;
    const char* want;
  } cases[] = {
      {"emp ", nullptr, "DBF", "T:\\DATA\\EMP.DBF"},
      {"emp.", nullptr, "DBF", "T:\\DATA\\EMP.DBF"},
      {"..\\x", nullptr, "DBF", "T:\\X.DBF"},
      {"t:x.ndx", "T:\\OTHER\\", "NDX", "T:\\DATA\\X.NDX"},  // the drive is kept
      {"x", "T:\\OTHER\\", "NDX", "T:\\OTHER\\X.NDX"},
      {"x..", nullptr, "DBF", "T:\\DATA\\X.."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    char out[80];
    // A trailing blank or a single trailing dot is dropped and the extension added, while "x.."
    // counts as having one already. The given directory is used only for a name without a drive;
    // "t:x.ndx" goes to the current directory of T: instead.
    dbfBuildFileName(out, k.directory, k.name, k.extension);
    EXPECT_STREQ(out, k.want);
  }
  // A folder and a long name that do not fit 79 characters give no name at all, not a cut one.
  char out[80];
  // The folder's 8 characters and the name's 78 make 86 before any extension.
  dbfBuildFileName(out, "T:\\DATA\\", std::string(78, 'N').c_str(), "DBF");
  EXPECT_STREQ(out, "");
  dos::SetCurrentDrive(2);
}

TEST_F(DbfFileUtil, UnsignedNumbersFillTheirField) {
  struct Case {
    uint32_t value;
    uint16_t width;
    bool left;
    const char* want;
    // The number of digits written, without padding. It is 0 both for a zero, which leaves the
    // field blank, and for a number too wide for it, which fills the field with stars.
    uint16_t digits;
  } cases[] = {
      {123, 5, false, "  123", 3},  {123, 5, true, "123  ", 3},   {100000, 5, false, "*****", 0},
      {0, 5, false, "     ", 0},    {1512, 5, true, "1512 ", 4},  {4294967295u, 10, false, "4294967295", 10},
      {7, 12, false, "           7", 1}, {1, 1, false, "1", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    char out[16];
    EXPECT_EQ(dbfFormatULong(out, k.value, k.width, k.left), k.digits);
    EXPECT_STREQ(out, k.want);
  }
}

TEST_F(DbfFileUtil, TextBuffersGrowByWholeSteps) {
  char* start = nullptr;
  char* position = nullptr;
  uint16_t capacity = 0;
  // A null start is allowed and makes the first block.
  dbfGrowBuffer(&start, &position, &capacity, 500);
  EXPECT_EQ(capacity, 512);
  std::memset(start, 'a', 500);
  position = start + 500;
  // The 500 bytes in use and 20 more pass 512, so the buffer grows. The block may move, which is
  // why start and position are both passed by address and the offset between them is checked.
  dbfGrowBuffer(&start, &position, &capacity, 20);
  EXPECT_EQ(capacity, 1024);
  EXPECT_EQ(position - start, 500);
  EXPECT_EQ(start[499], 'a');
  dbfGrowBuffer(&start, &position, &capacity, 10);
  EXPECT_EQ(capacity, 1024);
  dbfGrowBuffer(&start, &position, &capacity, 1100);
  // The request itself is rounded up to steps of 512 and added to the old capacity: 1100 becomes
  // 1536, giving 2560, although 2048 would hold the 1600 bytes needed.
  EXPECT_EQ(capacity, 1024 + 1024 + 512);
  EXPECT_EQ(utlLockedGlobalSize(start), capacity);
  utlFreeLockedGlobal(start);
}

TEST_F(DbfFileUtil, FieldDatesAndMemoNumbersAreCheckedTexts) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"20240229", true}, {"NotAYear", false}, {"20241301", false}, {"20240100", false},
               {"2024 101", false}, {"00000000", false}, {"20230229", false},
               {"19000229", false}, {"20000229", true},  {"20240431", false},
               {"20241231", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(dbf::decodeDateField(std::string_view(k.text)).has_value(), k.valid);
  }
  EXPECT_EQ(dbf::memoBlockOfField(std::string_view("        12")), 12u);
  // Blank means no memo and reads as block 0, the same answer as for a number that does not fit.
  EXPECT_EQ(dbf::memoBlockOfField(std::string_view("          ")), 0u);
  EXPECT_EQ(dbf::memoBlockOfField(std::string_view("9999999999")), 0u);  // past 32 bits
}

TEST_F(DbfFileUtil, WritableFoldersAreTestedWithAFileThatIsGoneAfterwards) {
  // The argument is a file path, of which only the folder matters; X.DBF itself need not exist.
  EXPECT_EQ(dbfCanWriteDirectory("T:\\X.DBF"), 1);
  for (const auto& entry : std::filesystem::directory_iterator(onT(""))) {
    EXPECT_EQ(entry.path().filename().string().find("$$$"), std::string::npos);
  }
  EXPECT_EQ(dbfCanWriteDirectory("T:\\MISSING\\X.DBF"), 0);
}

TEST(UtlDelay, WaitsAtLeastTheTimeAsked) {
  const win::DWORD start = win::GetTickCount();
  utlDelay(30);
  // Unsigned subtraction stays right even when the tick count wraps to 0 between the two readings.
  EXPECT_GT(win::GetTickCount() - start, 30u);
}

}  // namespace
