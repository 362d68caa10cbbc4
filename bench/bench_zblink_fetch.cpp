// What the C API adds to a query: zbExecSQL and every row and column fetched through libzblink.so
// (columns bound, and read one by one as text), beside the same query run through the driver
// interface directly (DBPREPARE, DBEXECUTE, DBFETCH and DBGETDATA through the connection
// manager's forwarders). Both reach the same dBASE driver, loaded by the manager by name.
//
// The table is ZB_BENCH_PEOPLE when set (the people.dbf of ../shared/fixtures/peers/bench_1m.sh);
// otherwise the setup writes one of the same shape (ID N9, NAME C20, CITY C15, AMOUNT N12.2,
// BDATE D8, FLAG C1) of ZB_BENCH_ROWS records (default 1,000,000) from a fixed seed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "platform/kernel/profile.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

constexpr char kQuery[] = "SELECT ID, NAME, CITY, AMOUNT, BDATE, FLAG FROM PEOPLE";
constexpr int kColumns = 6;

uint32_t rowCount() {
  const char* given = std::getenv("ZB_BENCH_ROWS");
  return given != nullptr ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : 1000000u;
}

void putLe(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string field(const std::string& text, size_t width, bool right) {
  if (text.size() >= width) return text.substr(0, width);
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// A dBASE III table of the peers' shape, written record by record.
void writePeople(const std::filesystem::path& path, uint32_t rows) {
  const struct {
    const char* name;
    char type;
    uint8_t width, decimals;
  } shape[] = {{"ID", 'N', 9, 0}, {"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0},
               {"AMOUNT", 'N', 12, 2}, {"BDATE", 'D', 8, 0}, {"FLAG", 'C', 1, 0}};
  const uint32_t header = 32 + 32 * kColumns + 1;
  const uint32_t record = 1 + 9 + 20 + 15 + 12 + 8 + 1;
  std::string head(header, '\0');
  head[0] = 0x03;
  head[1] = 124;
  head[2] = 1;
  head[3] = 1;
  putLe(head, 4, rows, 4);
  putLe(head, 8, header, 2);
  putLe(head, 10, record, 2);
  for (int i = 0; i < kColumns; ++i) {
    std::memcpy(&head[32 + 32 * i], shape[i].name, std::strlen(shape[i].name));
    head[32 + 32 * i + 11] = shape[i].type;
    head[32 + 32 * i + 16] = static_cast<char>(shape[i].width);
    head[32 + 32 * i + 17] = static_cast<char>(shape[i].decimals);
  }
  head[header - 1] = 0x0D;
  std::ofstream out(path, std::ios::binary);
  out << head;
  const char* const cities[] = {"BOSTON", "DALLAS", "DENVER", "SEATTLE", "MIAMI", "CHICAGO"};
  std::mt19937 random(1);
  char amount[32];
  for (uint32_t r = 1; r <= rows; ++r) {
    std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(random() % 100000000) / 100.0);
    const std::string date = std::to_string(1950 + random() % 60) + "0" + std::to_string(1 + random() % 9) +
                             std::to_string(10 + random() % 18);
    out << ' ' << field(std::to_string(r), 9, true) << field("NAME" + std::to_string(random() % 100000), 20, false)
        << field(cities[random() % 6], 15, false) << field(amount, 12, true) << date
        << (random() % 2 != 0 ? 'T' : 'F');
  }
  out << '\x1A';
}

// The table's folder becomes drive Y:, current, and the Windows directory holds a "ZBX.INI" whose
// source "dBASEFile" is the driver.
void prepare() {
  static const bool done = [] {
    const auto work = std::filesystem::temp_directory_path() / "zbbench_zblink";
    std::filesystem::create_directories(work / "win");
    setenv("ZB_WINDIR", (work / "win").c_str(), 1);
    std::filesystem::path folder = work;
    if (const char* given = std::getenv("ZB_BENCH_PEOPLE")) {
      folder = std::filesystem::path(given).parent_path();
    } else {
      const uint32_t rows = rowCount();
      const auto stamp = work / "people.rows";
      std::string made;
      std::ifstream(stamp) >> made;
      if (made != std::to_string(rows) || !std::filesystem::exists(work / "PEOPLE.DBF")) {
        writePeople(work / "PEOPLE.DBF", rows);
        std::ofstream(stamp) << rows;
      }
    }
    win::WritePrivateProfileString("SQLCONNECT", "dBASEFile", "ZBDBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "CharSet", "ANSI", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Extension", "DBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Locking", "NONE", "ZBX.INI");
    dos::SetDriveRoot('Y', folder.c_str());
    dos::SetCurrentDrive('Y' - 'A');
    dos::ChangeDirectory("Y:\\");
    return true;
  }();
  (void)done;
}

// Every row with every column bound to a buffer of its width.
void BM_CApiBound(benchmark::State& state) {
  prepare();
  const int16_t hdbc = ZBCONNECT("LOGN=dBASEFile");
  if (hdbc == 0) return state.SkipWithError("zbConnect failed");
  int64_t rows = 0;
  for (auto _ : state) {
    const int16_t h = ZBEXECSQL(hdbc, kQuery);
    if (h == 0) return state.SkipWithError("zbExecSQL failed");
    std::vector<std::vector<char>> buffers(kColumns);
    std::vector<int32_t> lengths(kColumns);
    for (int16_t c = 1; c <= kColumns; ++c) {
      buffers[c - 1].resize(static_cast<size_t>(ZBCOLWIDTH(h, c)));
      lengths[c - 1] = static_cast<int32_t>(buffers[c - 1].size());
      ZBBINDCOL(h, c, buffers[c - 1].data(), &lengths[c - 1]);
    }
    while (ZBFETCHNEXT(h) == 0) {
      benchmark::DoNotOptimize(buffers[5][0]);
      ++rows;
    }
    ZBENDSQL(h);
  }
  ZBDISCONNECT(hdbc);
  state.SetItemsProcessed(rows);
}

// Every row, each column read as text in the general format.
void BM_CApiValChar(benchmark::State& state) {
  prepare();
  const int16_t hdbc = ZBCONNECT("LOGN=dBASEFile");
  if (hdbc == 0) return state.SkipWithError("zbConnect failed");
  int64_t rows = 0;
  char text[1024];
  for (auto _ : state) {
    const int16_t h = ZBEXECSQL(hdbc, kQuery);
    if (h == 0) return state.SkipWithError("zbExecSQL failed");
    while (ZBFETCHNEXT(h) == 0) {
      for (int16_t c = 1; c <= kColumns; ++c) ZBVALCHARBUF(h, text, c, "", 0);
      benchmark::DoNotOptimize(text[0]);
      ++rows;
    }
    ZBENDSQL(h);
  }
  ZBDISCONNECT(hdbc);
  state.SetItemsProcessed(rows);
}

// The same query through the driver interface: each row fetched and each column read with
// DBGETDATA.
void BM_DriverDirect(benchmark::State& state) {
  prepare();
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection* conn = ctx != nullptr ? CMGLOGON(ctx, nullptr, "LOGN=dBASEFile", 0) : nullptr;
  if (conn == nullptr) return state.SkipWithError("logon failed");
  int64_t rows = 0;
  char buffer[256];
  for (auto _ : state) {
    DrvStatement* stmt = nullptr;
    if (DBPREPARE(conn->driver, kQuery, -1, &stmt) > 1 || stmt == nullptr || DBEXECUTE(stmt) != 0)
      return state.SkipWithError("prepare failed");
    int32_t fetched = 0;
    while (DBFETCH(stmt, 1, 1, 0, &fetched) == 0) {
      for (uint16_t c = 1; c <= kColumns; ++c) {
        int32_t length = sizeof buffer;
        DBGETDATA(stmt, c, buffer, &length);
      }
      benchmark::DoNotOptimize(buffer[0]);
      ++rows;
    }
    DBENDSTMT(stmt, 4);
  }
  CMGLOGOFF(conn);
  CMGTERM(ctx);
  state.SetItemsProcessed(rows);
}

}  // namespace

BENCHMARK(BM_DriverDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CApiBound)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CApiValChar)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
