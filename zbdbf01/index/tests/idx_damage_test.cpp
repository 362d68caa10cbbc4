// Damaged copies of every fixture index (seeded byte flips, truncations): opening, walking every
// tag and searching either work or give the message of a damaged index, never a crash or a hang.
#include <fstream>
#include <random>
#include <set>

#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_search.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/index/tests/index_test_support.h"

namespace {

using idxtest::fixturesRoot;
using idxtest::IndexTest;

struct DamageCase {
  const char* table;  // below the fixtures folder
  const char* index;  // beside it, as the file is named there
  const char* copy;   // the damaged copy's name on T:
};

constexpr DamageCase kCases[] = {
    {"peer-generated/tdbf_l3/PEOPLE.DBF", "NAME.NDX", "NAME.NDX"},
    {"peer-generated/tdbf_l3/PEOPLE.DBF", "ID.NDX", "ID.NDX"},
    {"peer-generated/tdbf_l4/PEOPLE.DBF", "PEOPLE.mdx", "PEOPLE.MDX"},
    {"NDbfReaderEx/NDbfReaderEx_Test/test_ix.DBF", "test_ix.NDX", "TEST_IX.NDX"},
    {"XSharpPublic/src/Samples/BYOR/customer.dbf", "CUSTNAME.NTX", "CUSTNAME.NTX"},
    {"XSharpPublic/src/Samples/BYOR/customer.dbf", "CUSTNUM.NTX", "CUSTNUM.NTX"},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXNAME.ntx", "NTXNAME.NTX"},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXID.ntx", "NTXID.NTX"},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXBIRTH.ntx", "NTXBIRTH.NTX"},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXSALD.ntx", "NTXSALD.NTX"},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXUPNM.ntx", "NTXUPNM.NTX"},
};

// What a damaged index may answer besides success.
const std::set<uint16_t> kDamageIds = {kMsgIdxInvalidDbase2, kMsgIdxInvalidDbase3, kMsgIdxInvalidClipper,
                                       kMsgIdxOtherTable,    kMsgIdxReadError,     kIdxMsgFieldNotFound};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class IdxDamage : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    if (!std::filesystem::exists(fixturesRoot() / "INVENTORY.md")) GTEST_SKIP() << "no fixtures at " << fixturesRoot();
  }

  // Opens the copy, walks every tag and searches for a few keys met on the way.
  uint16_t exercise(DbfTableUse* u, const char* copy) {
    IdxFile* f = nullptr;
    const uint16_t opened = idxtest::raisedId([&] { f = idxOpen(nullptr, u, dos(copy).c_str(), 0); });
    if (opened != 0) return opened;
    const uint16_t id = idxtest::raisedId([&] {
      for (uint16_t t = 0; t < f->tagCount; ++t) {
        idxSetControlling(u, f, t);
        std::vector<std::vector<uint8_t>> keys;
        for (int32_t r = idxNextKey(u), n = 0; r != 0; r = idxNextKey(u), ++n) {
          if (n % 17 == 0) keys.emplace_back(idxCurrentKey(u).begin(), idxCurrentKey(u).end());
        }
        for (const auto& key : keys) idxSeekRecord(u, key, 0);
      }
    });
    idxSetControlling(u, nullptr, 0);
    idxCloseFile(u->table, f);
    return id;
  }
};

TEST_F(IdxDamage, DamagedCopiesGiveAMessageOrWork) {
  DbfConnection* c = connect("CHARSET=ANSI");
  int damaged = 0;
  for (const DamageCase& k : kCases) {
    SCOPED_TRACE(k.index);
    DbfTableUse* u = openFixture(c, k.table);
    ASSERT_NE(u, nullptr);
    const std::string original = slurp(fixturesRoot() / std::filesystem::path(k.table).parent_path() / k.index);
    ASSERT_FALSE(original.empty());
    writeFile(k.copy, original);
    ASSERT_EQ(exercise(u, k.copy), 0) << "the undamaged copy";
    std::mt19937 rng(1234);
    for (int variant = 0; variant < 150; ++variant) {
      std::string bytes = original;
      if (variant % 5 == 4) {
        bytes.resize(rng() % original.size());
      } else {
        // Headers and page starts are where damage matters most: flip there more often.
        for (int flips = 1 + static_cast<int>(rng() % 6); flips > 0; --flips) {
          const size_t at = rng() % 3 == 0 ? rng() % std::min<size_t>(600, bytes.size()) : rng() % bytes.size();
          bytes[at] = static_cast<char>(bytes[at] ^ (1u << (rng() % 8)));
        }
      }
      writeFile(k.copy, bytes);
      const uint16_t id = exercise(u, k.copy);
      EXPECT_TRUE(id == 0 || kDamageIds.count(id) == 1) << "variant " << variant << " gave " << id;
      if (id != 0) ++damaged;
    }
    dbfEndStatement(dbftest::statementOf(u));
  }
  EXPECT_GT(damaged, 100);
}

}  // namespace
