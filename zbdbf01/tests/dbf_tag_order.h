// Whether an index file's tags hold exactly a table's records: each tag walks the records in the
// order of its key (ties in record order), as a build from the rows would, so that the records
// found through a tag and by a scan agree.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dbf_sql_support.h"
#include "dbf_test_support.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_file.h"

namespace dbftest {

// The key a tag gives a record, from the texts of its fields.
using TagKeyOf = std::function<std::string(const std::string& tag, const std::vector<std::string>& fields)>;

inline void expectTagsInKeyOrder(DbfTableUse* u, const std::string& indexFile, const TagKeyOf& keyOf,
                                 const std::string& when) {
  IdxFile* file = nullptr;
  ASSERT_EQ(raisedId([&] { file = idxOpen(nullptr, u, indexFile.c_str(), 0); }), 0) << when;
  const uint32_t count = dbfReadCount(u);
  std::vector<std::vector<std::string>> rows;
  for (uint32_t r = 1; r <= count; ++r) {
    dbfReadRecord(u, static_cast<int32_t>(r));
    std::vector<std::string>& fields = rows.emplace_back();
    for (uint16_t f = 0; f < u->table->fieldCount; ++f) {
      char text[256];
      fields.emplace_back(text, dbfFieldText(u, f, text));
    }
  }
  for (uint16_t t = 0; t < file->tagCount; ++t) {
    const std::string tag = file->tags[t].tagName;
    const IdxCheckResult structure = idxCheckTag(u, file, t);
    EXPECT_TRUE(structure.ok()) << structure.problem << " in " << tag << " " << when;
    std::vector<int32_t> expected(count);
    for (uint32_t r = 0; r < count; ++r) expected[r] = static_cast<int32_t>(r + 1);
    auto key = [&](int32_t r) { return keyOf(tag, rows[static_cast<size_t>(r - 1)]); };
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
    std::vector<int32_t> walked;
    idxSetControlling(u, file, t);
    for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) walked.push_back(r);
    idxSetControlling(u, nullptr, 0);
    EXPECT_EQ(walked, expected) << tag << " " << when;
  }
}

// The keys of the tags the kill and journal tests give their table K (ID NUMERIC(4), NAME
// CHAR(8), ...): BYID by ID (right-aligned digits sort as numbers), BYNAME by NAME, BYBOTH by NAME
// then ID.
inline std::string keyOfKTag(const std::string& tag, const std::vector<std::string>& fields) {
  if (tag == "BYID") return fields[0];
  return tag == "BYNAME" ? fields[1] : fields[1] + fields[0];
}

// A fixture whose table K has tags of those keys in K.MDX: its setup makes K (ID NUMERIC(4), NAME
// CHAR(8), NOTE MEMO) with the tags BYID and BYNAME, and L (ID NUMERIC(4), V CHAR(6)) with the row
// (1, 'AA'); the test adds its own rows and tags.
class KTagsTest : public DbfSqlTest {
 protected:
  void SetUp() override {
    DbfSqlTest::SetUp();
    DbfConnection* c = connect();
    script(c, {{"CREATE TABLE K (ID NUMERIC(4), NAME CHAR(8), NOTE MEMO)", 0},
               {"CREATE INDEX /BYID ON K (ID)", 0},
               {"CREATE INDEX /BYNAME ON K (NAME)", 0},
               {"CREATE TABLE L (ID NUMERIC(4), V CHAR(6))", 0},
               {"INSERT INTO L VALUES (1, 'AA')", 1}});
    close(c);
  }
  // K's tags hold exactly its records, in the order of their keys.
  void checkTags(const std::string& when) {
    DbfConnection* c = connect();
    DbfTableUse* u = use(c, "K.DBF");
    ASSERT_NE(u, nullptr) << when;
    expectTagsInKeyOrder(u, dos("K.MDX"), keyOfKTag, when);
    dbfEndStatement(statementOf(u));
    close(c);
  }
};

}  // namespace dbftest
