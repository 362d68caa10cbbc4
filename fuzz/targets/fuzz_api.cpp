// Fuzz target: the C API of ZBLINK as sequences of calls, in any order, with the handles it gave
// and with stale, foreign and made-up handle numbers, on a small dBASE table (the real driver,
// loaded by the connection manager by name). An input is a list of calls until its end:
//
//   byte      call (below, modulo their number)
//   byte      handle: below 0x80 one of the handles the run was given (by index, the latest
//             first), else the number (byte & 0x7F) - 2, which is often stale or never given
//   bytes     the call's arguments, as each case reads them (texts end at a NUL byte)
//
// Calls: connect, disconnect, execute (a statement of the list, or a text of the input), fetch
// options, bind a column, fetch next / previous / by number, count, the statement's numbers,
// values (text, long, double, into a buffer, several columns), column information, the three
// catalogs, end a statement, library set-up and end, conversions, and switching to another of
// three programs (task identities). Every program is ended after the input, and each input
// starts with the table as it was: what one input leaves (handles, descriptors, global blocks)
// is a finding like a crash.
#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/dos/file.h"
#include "platform/kernel/task.h"
#include "zblink/include/zblink.h"

namespace {

constexpr int16_t kHandleCount = 80;
constexpr int16_t kBoundColumns = 8;
constexpr int32_t kBoundSize = 64;

constexpr const char* kConnectStrings[] = {"LOGN=dBASEFile", "LOGN=NoSuchSource", "", "LOGN=dBASEFile;CHARSET=OEM"};
constexpr const char* kStatements[] = {
    "SELECT ID, NAME FROM NUMS ORDER BY ID",
    "SELECT * FROM NUMS WHERE ID > 1",
    "SELECT COUNT(*), MAX(NAME) FROM NUMS",
    "SELECT NAME FROM NUMS GROUP BY NAME",
    "INSERT INTO NUMS (ID, NAME) VALUES (9, 'nine')",
    "UPDATE NUMS SET NAME = 'x' WHERE ID = 2",
    "DELETE FROM NUMS WHERE ID = 1",
    "SELECT * FROM NOSUCH",
    "SELECT == FROM NUMS",
};
constexpr const char* kFormats[] = {"", "G", "0.00", "YYYY-MM-DD", "#,##0;(#,##0)", "\"open"};
constexpr const char* kTableNames[] = {"NUMS", "nums.dbf", "NOSUCH", "", "*"};

// The table NUMS: ID N(5), NAME C(10), three rows, as dBASE III writes it.
std::vector<uint8_t> tableBytes() {
  const char* rows[][2] = {{"    1", "one       "}, {"    2", "two       "}, {"    3", "three     "}};
  constexpr uint16_t kHeader = 32 + 2 * 32 + 1;
  constexpr uint16_t kRecord = 1 + 5 + 10;
  std::vector<uint8_t> b(kHeader + 3 * kRecord + 1, 0);
  b[0] = 0x03;
  b[1] = 126;
  b[2] = 12;
  b[3] = 31;
  b[4] = 3;
  b[8] = kHeader & 0xFF;
  b[9] = kHeader >> 8;
  b[10] = kRecord;
  const struct {
    const char* name;
    char type;
    uint8_t width;
  } fields[] = {{"ID", 'N', 5}, {"NAME", 'C', 10}};
  for (int f = 0; f < 2; ++f) {
    uint8_t* d = &b[32 + 32 * f];
    std::memcpy(d, fields[f].name, std::strlen(fields[f].name));
    d[11] = static_cast<uint8_t>(fields[f].type);
    d[16] = fields[f].width;
  }
  b[kHeader - 1] = 0x0D;
  for (int r = 0; r < 3; ++r) {
    uint8_t* d = &b[kHeader + r * kRecord];
    d[0] = ' ';
    std::memcpy(d + 1, rows[r][0], 5);
    std::memcpy(d + 6, rows[r][1], 10);
  }
  b.back() = 0x1A;
  return b;
}

const std::string& dataFolder() {
  static const std::string folder = zbfuzz::windowsDirectory() + "/data";
  return folder;
}

// Each input starts on the table alone, as it was.
void resetTable() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  static const std::vector<uint8_t> bytes = tableBytes();
  zbfuzz::writeFile(dataFolder() + "/NUMS.DBF", bytes);
}

// Buffers bound to columns live as long as the process: a statement writes into them at each fetch.
struct Bound {
  std::array<char, kBoundSize> buffer;
  int32_t length;
};
Bound gBound[kHandleCount][kBoundColumns];

class Run {
 public:
  explicit Run(zbfuzz::InputReader& in) : in_(in) {}

  void call() {
    const uint8_t which = in_.byte();
    const int16_t h = handle();
    switch (which % 24) {
      case 0: remember(ZBCONNECT(kConnectStrings[in_.byte() % std::size(kConnectStrings)])); break;
      case 1: ZBDISCONNECT(h); break;
      case 2: execute(h); break;
      case 3: ZBFETCHSETOPTIONS(h, static_cast<int32_t>(in_.byte() & 0x07)); break;
      case 4: bind(h); break;
      case 5: ZBFETCHNEXT(h); break;
      case 6: ZBFETCHPREV(h); break;
      case 7: ZBFETCHRANDOM(h, static_cast<int32_t>(in_.byte()) - 2); break;
      case 8: ZBFETCHNUMRECS(h); break;
      case 9: ZBCURRECNUM(h), ZBNUMMODRECS(h), ZBFETCHGETOPTIONS(h), ZBDATALEN(h), ZBFETCHLOGCLOSE(h); break;
      case 10: ZBVALCHAR(h, column(), format(), 0); break;
      case 11: ZBVALLONG(h, column()), ZBVALINT(h, column()); break;
      case 12: ZBVALDOUBLE(h, column()), ZBVALFLOAT(h, column()); break;
      case 13: valueIntoBuffer(h); break;
      case 14: columnInformation(h); break;
      case 15: remember(ZBSOURCES(static_cast<int16_t>(in_.byte() & 0x07))); break;
      case 16: remember(ZBTABLES(h, in_.byte() & 1 ? "" : nullptr, "*", static_cast<int16_t>(in_.byte() & 0x03))); break;
      case 17: remember(ZBCOLUMNS(h, kTableNames[in_.byte() % std::size(kTableNames)])); break;
      case 18: ZBENDSQL(h); break;
      case 19: ZBLIBINIT(nullptr, 0, nullptr); break;
      case 20: ZBLIBTERM(); break;
      case 21: ZBDATETOCHAR("1999-12-31 13:30:00.000000", format()), ZBCHARTOINT("12", format()); break;
      case 22: ZBERRMSG(), ZBERR(); break;
      default: actAs(in_.byte() % 3); break;
    }
  }

  // Ends every program the run used, as a program that ends cleanly does.
  void end() {
    for (win::HTASK task : tasks_) {
      win::SetCurrentTaskForTesting(task);
      for (int16_t h = 1; h < kHandleCount; ++h) ZBENDSQL(h);
      for (int16_t h = 1; h < kHandleCount; ++h) ZBDISCONNECT(h);
      ZBLIBTERM();
    }
    win::SetCurrentTaskForTesting(0);
  }

 private:
  int16_t handle() {
    const uint8_t b = in_.byte();
    if ((b & 0x80) != 0) return static_cast<int16_t>((b & 0x7F) - 2);
    if (given_.empty()) return 1;
    return given_[given_.size() - 1 - b % given_.size()];
  }
  void remember(int16_t h) {
    if (h != 0) given_.push_back(h);
  }
  int16_t column() { return static_cast<int16_t>(static_cast<int8_t>(in_.byte()) % 6); }
  const char* format() { return kFormats[in_.byte() % std::size(kFormats)]; }

  void actAs(win::HTASK task) {
    tasks_.insert(task);
    win::SetCurrentTaskForTesting(task);
  }

  void execute(int16_t h) {
    const uint8_t choice = in_.byte();
    if (choice < std::size(kStatements)) {
      remember(ZBEXECSQL(h, kStatements[choice]));
      return;
    }
    const std::vector<char> text = zbfuzz::terminated(in_.part());
    remember(ZBEXECSQL(h, text.data()));
  }

  void bind(int16_t h) {
    const int16_t c = column();
    const uint8_t size = in_.byte();
    if (h < 1 || h >= kHandleCount || c < 1 || c > kBoundColumns) {
      ZBBINDCOL(h, c, nullptr, nullptr);
      return;
    }
    Bound& b = gBound[h][c - 1];
    b.length = size % (kBoundSize + 1);
    ZBBINDCOL(h, c, b.length == 0 ? nullptr : b.buffer.data(), &b.length);
  }

  void valueIntoBuffer(int16_t h) {
    const int16_t first = column();
    if ((in_.byte() & 1) != 0) {
      char buffer[kBoundSize + 1];
      ZBVALCHARBUF(h, buffer, first, format(), static_cast<int16_t>(in_.byte() % kBoundSize));
      return;
    }
    // The joined values have no length limit but the row's own.
    static char joined[65536];
    ZBVALMULTICHARBUF(h, joined, first, column(), format(), format(), in_.byte() & 1 ? "," : nullptr);
  }

  void columnInformation(int16_t h) {
    const int16_t c = column();
    char name[256];
    ZBCOLNAME(h, c);
    ZBCOLNAMEBUF(h, name, c);
    ZBCOLTYPE(h, c), ZBCOLDBTYPE(h, c), ZBCOLWIDTH(h, c), ZBCOLPRECISION(h, c), ZBCOLSCALE(h, c);
    ZBCOLDATESTART(h, c), ZBCOLDATEEND(h, c), ZBNUMCOLS(h);
  }

  zbfuzz::InputReader& in_;
  std::vector<int16_t> given_;
  std::set<win::HTASK> tasks_{0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetTable();
  {
    const zbfuzz::LeakCheck leaks;
    zbfuzz::InputReader in(data, size);
    Run run(in);
    for (int calls = 0; !in.atEnd() && calls < 200; ++calls) run.call();
    run.end();
  }
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& windows = zbfuzz::windowsDirectory();
  zbfuzz::writeFile(windows + "/ZBX.INI",
                    "[SQLCONNECT]\r\ndBASEFile=ZBDBF\r\n"
                    "[ZBDBF]\r\nCharSet=ANSI\r\nExtension=DBF\r\nLocking=RECORD\r\n");
  std::filesystem::create_directories(dataFolder());
  // The tables of a dBASE source are those of the current folder when it connects: the data
  // folder as a drive of its own, so that its DOS path holds no alias of a long name that other
  // processes' folders beside it could move.
  constexpr char kDataDrive = 'T';
  dos::SetDriveRoot(kDataDrive, dataFolder().c_str());
  if (dos::SetCurrentDrive(static_cast<uint8_t>(kDataDrive - 'A')) != 0 || dos::ChangeDirectory("T:\\") != 0)
    zbfuzz::fail("cannot work in the data folder", dataFolder());
  zbfuzz::keepLibraryLoaded(ZB_LIB_DIR "/libzbdbf01.so");
  // What the library keeps for the life of the process (the error text of calls made without a
  // program, the driver's shared state) is made once here, before any input is measured.
  resetTable();
  ZBENDSQL(1);
  const int16_t hdbc = ZBCONNECT(kConnectStrings[0]);
  const int16_t hstmt = ZBEXECSQL(hdbc, kStatements[0]);
  ZBFETCHNEXT(hstmt);
  ZBVALCHAR(hstmt, 1, "", 0);
  ZBDATETOCHAR("1999-12-31 13:30:00.000000", "");
  ZBENDSQL(hstmt);
  ZBDISCONNECT(hdbc);
  ZBLIBTERM();
  // Each task's conversion error slot keeps its text block once it had an error.
  for (win::HTASK task : {0, 1, 2}) {
    win::SetCurrentTaskForTesting(task);
    ZBINTTOCHAR(1, "\"open");
    ZBLIBTERM();
  }
  win::SetCurrentTaskForTesting(0);
  return 0;
}
