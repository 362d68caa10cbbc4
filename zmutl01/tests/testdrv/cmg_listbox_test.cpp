// List-box names and the list cache file, through libzmutl01.so: file listings from a real
// folder, table listings from the test driver's catalog, the cache's reuse, its upkeep and its
// rebuilding when it is damaged.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

class CmgListBox : public CmgDriverTest {
 protected:
  void SetUp() override {
    CmgDriverTest::SetUp();
    std::filesystem::create_directories(folder_ / "d");
    dos::SetDriveRoot('D', (folder_ / "d").c_str());
    savedDrive_ = dos::GetCurrentDrive();
  }
  void TearDown() override {
    dos::SetCurrentDrive(savedDrive_);
    dos::SetDriveRoot('D', nullptr);
    CmgDriverTest::TearDown();
  }

  // Every entry of one listing as "text1|text2|kind".
  static std::vector<std::string> list(CmgContext* ctx, CmgConnection* conn, uint16_t kind,
                                       const char* first = "", const char* second = "") {
    std::vector<std::string> out;
    ctx->iteration = nullptr;
    char t1[129], t2[129];
    std::strcpy(t1, first);
    std::strcpy(t2, second);
    for (int guard = 0; guard < 1000; ++guard) {
      uint16_t k = kind;
      CMGLISTBOXNAMES(ctx, conn, t1, t2, &k);
      if (t1[0] == '\0' && t2[0] == '\0') break;
      out.push_back(std::string(t1) + "|" + t2 + "|" + std::to_string(k));
    }
    EXPECT_EQ(ctx->iteration, nullptr);
    return out;
  }

  std::filesystem::path cacheFile() const { return folder_ / "d" / "LBCACHE.TMP"; }

  CmgConnection* serverSource(CmgContext* ctx) {
    ini("ZBTST", "Info17", "srv");
    ini("ZBTST", "Info22", "me");
    ini("ZBTST", "Info18", "DBO");
    ini("ZBTST", "Tables",
        "DBO:ORDERS:BASE_TABLE,PUBLIC:PUB:BASE_TABLE,X:ORDER DETAILS:BASE_TABLE,"
        "DBO:V1:VIEW,:NOOWNER:BASE_TABLE");
    CMGSETGLOBALINFO(ctx, 1, "D:\\LBCACHE.TMP");
    return CMGLOGON(ctx, "Test", nullptr, 0);
  }

  int tablesCalls() const {
    const std::string j = journal();
    int n = 0;
    for (size_t at = j.find("DBTABLES"); at != std::string::npos; at = j.find("DBTABLES", at + 1))
      ++n;
    return n;
  }

  uint8_t savedDrive_ = 2;
};

TEST_F(CmgListBox, FileSourcesListDrivesFilesThenDirectories) {
  std::ofstream(folder_ / "d" / "A.TXT") << "x";
  std::ofstream(folder_ / "d" / "B.DBF") << "x";
  std::filesystem::create_directories(folder_ / "d" / "SUB");
  std::filesystem::create_directories(folder_ / "d" / "SUB" / "INNER");
  CmgContext* ctx = context();
  char dir[] = "D:\\SUB";
  ASSERT_EQ(CMGSETINFO(nullptr, 6, dir), 0);
  ASSERT_EQ(CMGSETINFO(nullptr, 7, dir), 0);
  std::vector<std::string> got = list(ctx, nullptr, 0xFFFF);
  ASSERT_FALSE(got.empty());
  // Drives first, in letter order, then the files, then the directories (".." but not ".").
  size_t at = 0;
  while (at < got.size() && got[at].size() == 6 && got[at].ends_with("||128")) ++at;
  EXPECT_NE(std::find(got.begin(), got.begin() + static_cast<long>(at), "d||128"),
            got.begin() + static_cast<long>(at));
  const std::vector<std::string> rest(got.begin() + static_cast<long>(at), got.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"..||1", "inner||1"}));

  char up[] = "D:\\";
  CMGSETINFO(nullptr, 7, up);
  got = list(ctx, nullptr, 0, "", "*.TXT");
  EXPECT_EQ(got, (std::vector<std::string>{".|a.txt|1", "sub||1"}));
}

TEST_F(CmgListBox, TablesComeFromTheCacheWhileItMatches) {
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  const std::vector<std::string> expected = {"DBO|ORDERS|1", "DBO|PUB|1", "X|\"ORDER DETAILS\"|1",
                                             "|NOOWNER|1"};
  EXPECT_EQ(list(ctx, conn, 0x01), expected);
  EXPECT_EQ(tablesCalls(), 1);
  EXPECT_NE(journal().find("DBTABLES 'BASE_TABLE'"), std::string::npos);
  // Again: from the cache, without asking the driver.
  EXPECT_EQ(list(ctx, conn, 0x01), expected);
  EXPECT_EQ(tablesCalls(), 1);
  // Filters apply to cached entries too.
  EXPECT_EQ(list(ctx, conn, 0x01, "X"), (std::vector<std::string>{"X|\"ORDER DETAILS\"|1"}));
  EXPECT_EQ(list(ctx, conn, 0x01, "", "ORD*"),
            (std::vector<std::string>{"DBO|ORDERS|1", "X|\"ORDER DETAILS\"|1"}));
  // Views were not cached: the table section is rebuilt.
  EXPECT_EQ(list(ctx, conn, 0x03, "DBO"), (std::vector<std::string>{"DBO|ORDERS|1", "DBO|V1|2"}));
  EXPECT_EQ(tablesCalls(), 2);
  EXPECT_NE(journal().find("DBTABLES 'BASE_TABLE','VIEW'"), std::string::npos);
}

TEST_F(CmgListBox, ModifyingTheCacheAddsAndRemovesTables) {
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  list(ctx, conn, 0x01);
  EXPECT_EQ(CMGMODIFYLISTBOXCACHE(conn, 0, "", "DBO", "NEWT"), 0);
  // Removing the entry with an empty owner must not misframe the entries after it.
  EXPECT_EQ(CMGMODIFYLISTBOXCACHE(conn, 1, "", "", "NOOWNER"), 0);
  EXPECT_EQ(CMGMODIFYLISTBOXCACHE(conn, 1, "", "dbo", "orders"), 0);
  EXPECT_EQ(list(ctx, conn, 0x01),
            (std::vector<std::string>{"DBO|PUB|1", "X|\"ORDER DETAILS\"|1", "DBO|NEWT|1"}));
  EXPECT_EQ(tablesCalls(), 1);
}

TEST_F(CmgListBox, DatabasesAreListedFirst) {
  ini("ZBTST", "Cap6.0", "0x10");
  ini("ZBTST", "Info1", "DB2");
  ini("ZBTST", "Info16", "DB1");
  ini("ZBTST", "Databases", "DB1,DB2,A_DATABASE_NAME_LONGER_THAN_32_CHARACTERS");
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  const std::vector<std::string> expected = {
      "..||128", "DB1||128", "DB2||128", "A_DATABASE_NAME_LONGER_THAN_32_C||128", "DBO|ORDERS|1"};
  EXPECT_EQ(list(ctx, conn, 0x81, "DBO"), expected);
  EXPECT_EQ(list(ctx, conn, 0x81, "DBO"), expected);
  EXPECT_EQ(tablesCalls(), 1);
  const std::string j = journal();
  EXPECT_EQ(j.find("DBDATABASES"), j.rfind("DBDATABASES"));  // once: the second came from the cache
}

// Both texts empty mark the end of a listing, so no entry may look like that: a cached database
// name that is empty makes the cache unsound (it is rebuilt), and the driver's empty names are
// neither listed nor kept.
TEST_F(CmgListBox, EmptyNamesNeverEndAListingEarly) {
  ini("ZBTST", "Cap6.0", "0x10");
  ini("ZBTST", "Info16", "master");
  ini("ZBTST", "Databases", "master,,tempdb");
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  ini("ZBTST", "Tables", "DBO:ORDERS:BASE_TABLE,DBO::BASE_TABLE,:NOOWNER:BASE_TABLE");
  const std::vector<std::string> expected = {"master||128", "tempdb||128", "DBO|ORDERS|1", "|NOOWNER|1"};
  EXPECT_EQ(list(ctx, conn, 0x81), expected);
  // The cache as the client met it: "master", "", "tempdb".
  std::vector<char> bytes;
  {
    std::ifstream in(cacheFile(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string names("master\0\0tempdb\0", 15);
  bytes.erase(bytes.begin() + 175, bytes.begin() + 175 + 14);
  bytes.insert(bytes.begin() + 175, names.begin(), names.end());
  bytes[167] = static_cast<char>(bytes[167] + 1);
  bytes[171] = static_cast<char>(bytes[171] + 1);
  std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
  EXPECT_EQ(list(ctx, conn, 0x81), expected);
  EXPECT_EQ(tablesCalls(), 2);  // rebuilt
}

size_t openDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

// A client may stop a listing early and null the slot for the next one: the listing it left (its
// cache file, its find) ends with the next listing, or with the context.
TEST_F(CmgListBox, AbandonedListingsEndWithTheNextOneOrTheContext) {
  std::ofstream(folder_ / "d" / "A.TXT") << "x";
  std::ofstream(folder_ / "d" / "B.TXT") << "x";
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  list(ctx, conn, 0x01);
  char dir[] = "D:\\";
  ASSERT_EQ(CMGSETINFO(nullptr, 7, dir), 0);
  const size_t before = openDescriptors();
  for (int i = 0; i < 50; ++i) {
    char t1[129] = "", t2[129] = "";
    uint16_t kind = 0x01;
    ctx->iteration = nullptr;
    CMGLISTBOXNAMES(ctx, i % 2 == 0 ? conn : nullptr, t1, t2, &kind);
    ASSERT_NE(t2[0], '\0');
    ASSERT_NE(ctx->iteration, nullptr);
  }
  EXPECT_LE(openDescriptors(), before + 1);  // only the listing still running
  CMGTERM(ctx);
  ctx_ = nullptr;
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(CmgListBox, DamagedCachesAreRebuilt) {
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  const std::vector<std::string> good = list(ctx, conn, 0x01);
  std::vector<char> sound;
  {
    std::ifstream in(cacheFile(), std::ios::binary);
    sound.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(sound.size(), 175u);
  struct Damage {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
    size_t cut;  // 0: keep the size
  };
  const Damage damages[] = {
      {"table offset past the end", 167, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {"table offset before the header", 167, {0x10, 0, 0, 0}, 0},
      {"end before the table section", 171, {174, 0, 0, 0}, 0},
      {"end past the file", 171, {0, 0, 1, 0}, 0},
      {"truncated inside an entry", 0, {}, 190},
      {"truncated inside the header", 0, {}, 100},
      {"owner without terminator", 175, std::vector<uint8_t>(40, 'A'), 0},
  };
  int rebuilt = 1;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<char> bytes = sound;
    for (size_t i = 0; i < d.bytes.size(); ++i) bytes[d.offset + i] = static_cast<char>(d.bytes[i]);
    if (d.cut != 0) bytes.resize(d.cut);
    std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    EXPECT_EQ(list(ctx, conn, 0x01), good);
    EXPECT_EQ(tablesCalls(), ++rebuilt);
    EXPECT_EQ(CMGMODIFYLISTBOXCACHE(conn, 1, "", "DBO", "ORDERS"), 0);
    std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    EXPECT_EQ(CMGMODIFYLISTBOXCACHE(conn, 0, "", "DBO", "T"), 0);
  }
  // Seeded byte flips: every listing either works from a sound cache or rebuilds it.
  uint32_t seed = 12345;
  for (int round = 0; round < 50; ++round) {
    std::vector<char> bytes = sound;
    for (int flips = 0; flips < 3; ++flips) {
      seed = seed * 1103515245u + 12345u;
      bytes[(seed >> 8) % bytes.size()] = static_cast<char>(seed >> 24);
    }
    std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    SCOPED_TRACE("seed round " + std::to_string(round));
    const std::vector<std::string> got = list(ctx, conn, 0x01);
    EXPECT_LE(got.size(), 10u);
  }
}

TEST_F(CmgListBox, ACacheOfAnotherSourceIsReplaced) {
  CmgContext* ctx = context();
  CmgConnection* conn = serverSource(ctx);
  ASSERT_NE(conn, nullptr);
  list(ctx, conn, 0x01);
  CMGLOGOFF(conn);
  ini("ZBTST", "Info22", "someone else");
  conn = CMGLOGON(ctx, "Test", nullptr, 0);
  list(ctx, conn, 0x01);
  EXPECT_EQ(tablesCalls(), 2);
  // An unusable cache name ends the listing with the file error.
  CMGSETGLOBALINFO(ctx, 1, "Q:\\NOWHERE\\X.TMP");
  EXPECT_TRUE(list(ctx, conn, 0x01).empty());
  EXPECT_NE(ctx->errorId, 0);
  EXPECT_NE(error(ctx).find("Q:\\NOWHERE\\X.TMP"), std::string::npos) << error(ctx);
}

}  // namespace
