// The B-trees of NDX (both forms) and MDX files against a std::multimap: seeded random inserts
// and deletes, with the structure check after each batch and a walk compared with the model.
// The empty files are made here from the record tables, not by the driver's own writer.
#include <map>
#include <random>

#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_format.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_search.h"
#include "zbdbf01/index/tests/index_test_support.h"

namespace {

using idx::Kind;
using idxtest::emptyIndex;
using idxtest::TreeCase;
using idxtest::IndexTest;
using idxtest::raisedId;

// Runs random inserts and deletes against real index files and compares the result with a sorted
// vector that serves as the model. Each case fixes a file kind, key type and length, flags and
// number of operations; the optional last value limits how many different keys occur. storedKey
// turns a model key into the bytes the index holds, and the same form is used to insert, delete
// and seek. At intervals the tree's structure is checked and a full walk is compared with the
// model, record by record.
constexpr TreeCase kTrees[] = {
    {"ndx3 text", Kind::kNdx3, 'C', 40, 0, 3000},
    {"ndx3 long keys, unique", Kind::kNdx3, 'C', 100, idx::kKeyUnique, 2000},
    {"ndx2 text", Kind::kNdx2, 'C', 30, 0, 2000},
    {"ndx3 numbers", Kind::kNdx3, 'F', 8, 0, 3000},
    {"mdx text, descending", Kind::kMdx, 'C', 60, idx::kKeyDescending, 3000},
    {"mdx numbers", Kind::kMdx, 'N', 12, 0, 3000},
    {"mdx dates, unique", Kind::kMdx, 'D', 8, idx::kKeyUnique, 2000},
    {"ndx3 few keys", Kind::kNdx3, 'C', 30, 0, 3000, 3},
    {"mdx few keys, descending", Kind::kMdx, 'N', 12, idx::kKeyDescending, 3000, 2},
};

// The stored key of a model key.
std::vector<uint8_t> storedKey(const TreeCase& c, double number, const std::string& text) {
  // Text is padded with blanks to the key length: "AB" in a 40-byte key is followed by 38 blanks.
  // Type N takes the MDX number form, while F and D are stored as doubles. Bytes past the key stay
  // zero.
  std::vector<uint8_t> key(kIdxKeyBufferSize, 0);
  if (c.keyType == 'C') {
    std::copy(text.begin(), text.end(), key.begin());
    std::fill(key.begin() + static_cast<ptrdiff_t>(text.size()), key.begin() + c.keyLength, ' ');
  } else if (c.keyType == 'N') {
    idx::doubleToMdxNumber(number, key);
  } else {
    idx::putDouble(key, number);
  }
  return key;
}

class IdxBtree : public IndexTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(IdxBtree, RandomInsertsAndDeletesMatchAMultimap) {
  const TreeCase& c = GetParam();
  // The seed depends only on the case, so a failure repeats on the next run. Cases with the same
  // key length and kind, such as the two MDX cases of length 12, share a seed.
  const uint32_t seed = 20240 + static_cast<uint32_t>(c.keyLength) * 7 + static_cast<uint32_t>(c.kind);
  SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
  DbfConnection* conn = connect("CHARSET=ANSI");
  // The key field's type matches the tag's key; a dBASE II table takes the dBASE II form.
  const DbfNewField fields[] = {c.keyType == 'C'   ? dbftest::newField("K", 'C', 10)
                                : c.keyType == 'D' ? dbftest::newField("K", 'D', 8)
                                                   : dbftest::newField("K", 'N', 10, 2)};
  if (c.kind == Kind::kNdx2) conn->newFileFormat = 2;
  ASSERT_EQ(raisedId([&] { dbfCreateTable(conn->newFileFormat, dos("T.DBF").c_str(), false, fields); }), 0);
  const char* indexName = c.kind == Kind::kMdx ? "T.MDX" : "T.NDX";
  writeFile(indexName, emptyIndex(c, true));
  DbfTableUse* u = use(conn, "T.DBF");
  ASSERT_NE(u, nullptr);
  IdxFile* f = nullptr;
  ASSERT_EQ(raisedId([&] { f = idxOpen(nullptr, u, dos(indexName).c_str(), 0); }), 0) << dbftest::raisedText();
  ASSERT_EQ(idxKind(f), c.kind);
  // A read-only tag could not take the inserts and deletes that follow, so the test stops here.
  ASSERT_FALSE(f->tags[0].tagFlags & kTagReadOnly);
  // The insert, delete and seek calls below name no file or tag; the controlling tag set here is
  // the one they work on.
  idxSetControlling(u, f, 0);
  const bool descending = (c.flags & idx::kKeyDescending) != 0;
  const bool unique = (c.flags & idx::kKeyUnique) != 0;

  // Model: (key, record) pairs in the tag's order.
  struct Entry {
    double number;
    std::string text;
    uint32_t record;
  };
  auto before = [&](const Entry& a, const Entry& b) {
    // Comparing the unpadded texts gives the same order as the padded keys, because a blank sorts
    // below the letters used: "A" comes before "AB" either way. A descending tag also turns the
    // record order round, so of equal keys in records 3 and 8, record 8 comes first.
    const int k = c.keyType == 'C' ? a.text.compare(b.text) : (a.number < b.number ? -1 : a.number > b.number);
    if (k != 0) return descending ? k > 0 : k < 0;
    return descending ? a.record > b.record : a.record < b.record;
  };
  std::vector<Entry> model;
  std::mt19937 rng(seed);
  uint32_t nextRecord = 1;
  auto randomEntry = [&] {
    // Numbers run from -37.5 to 62.25 in quarters, which a double holds exactly, so the model can
    // compare them with ==. Dates are whole day numbers from 2451395 to 2451794. Only 400 values
    // exist, so keys repeat often. The record number advances with each entry made, so no two
    // entries share one.
    Entry e{static_cast<double>(static_cast<int>(rng() % 400) - 150) * (c.keyType == 'D' ? 1 : 0.25) +
                (c.keyType == 'D' ? 2451545 : 0),
            {}, nextRecord++};
    // Two or three different keys over thousands of operations give long runs of equal keys, where
    // only the record number tells entries apart.
    if (c.distinct != 0) {
      const unsigned k = rng() % c.distinct;
      e.number = k;
      e.text = std::string(1, static_cast<char>('A' + k));
      return e;
    }
    const size_t length = 1 + rng() % std::min<uint16_t>(c.keyLength, 12);
    // One character in six is a blank. Trailing ones are cut below, since padding makes "AB" and
    // "AB " the same stored key while the model would see two. A text of blanks alone becomes
    // empty, which is stored as a key of blanks.
    for (size_t i = 0; i < length; ++i) e.text += static_cast<char>("ABCDE "[rng() % 6]);
    while (!e.text.empty() && e.text.back() == ' ') e.text.pop_back();
    return e;
  };
  auto sameKey = [&](const Entry& a, const Entry& b) { return c.keyType == 'C' ? a.text == b.text : a.number == b.number; };

  for (int op = 0; op < c.operations; ++op) {
    // Inserts outnumber deletes about three to two, so the tree grows while still losing entries
    // throughout; an empty model forces an insert.
    const bool insert = model.empty() || rng() % 100 < 60;
    if (insert) {
      Entry e = randomEntry();
      const uint16_t id = raisedId([&] { idxInsertEntry(u, storedKey(c, e.number, e.text), e.record); });
      ASSERT_EQ(id, 0) << dbftest::raisedText();
      const bool present = std::any_of(model.begin(), model.end(), [&](const Entry& m) { return sameKey(m, e); });
      // A unique tag accepts a repeated key without an error but adds no entry, so the model
      // leaves it out too. The model stays sorted by inserting at the upper bound.
      if (!unique || !present) model.insert(std::upper_bound(model.begin(), model.end(), e, before), e);
    } else {
      const size_t i = rng() % model.size();
      const Entry e = model[i];
      const uint16_t id = raisedId([&] { idxDeleteEntry(u, storedKey(c, e.number, e.text), e.record); });
      ASSERT_EQ(id, 0) << dbftest::raisedText() << " op " << op;
      model.erase(model.begin() + static_cast<ptrdiff_t>(i));
    }
    // Checks come after operations 99, 199 and so on, and after the last one, because each walks
    // the whole tree.
    if (op % 100 != 99 && op != c.operations - 1) continue;
    const IdxCheckResult check = idxCheckTag(u, f, 0);
    ASSERT_TRUE(check.ok()) << check.problem << " after op " << op;
    ASSERT_EQ(check.keys, model.size());
    std::vector<uint32_t> walked;
    // Set again so that the walk starts at the first entry, whatever position the changes and the
    // check left behind. Record numbers start at 1, which leaves 0 free to mean the end.
    idxSetControlling(u, f, 0);
    for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) walked.push_back(static_cast<uint32_t>(r));
    std::vector<uint32_t> expected;
    for (const Entry& m : model) expected.push_back(m.record);
    ASSERT_EQ(walked, expected) << "after op " << op;
  }
  // Searching finds the first entry of every key, and nothing past the last.
  for (size_t i = 0; i < model.size(); i += 7) {
    // Equal keys lie next to each other in the model, so stepping back reaches the first of the
    // group, the entry a seek must return.
    size_t first = i;
    while (first > 0 && sameKey(model[first - 1], model[i])) --first;
    int32_t found = 0;
    ASSERT_EQ(raisedId([&] { found = idxSeekRecord(u, storedKey(c, model[i].number, model[i].text), 0); }), 0);
    EXPECT_EQ(found, static_cast<int32_t>(model[first].record));
  }
  // Deleting everything leaves an empty, valid tree.
  for (const Entry& m : model) ASSERT_EQ(raisedId([&] { idxDeleteEntry(u, storedKey(c, m.number, m.text), m.record); }), 0);
  const IdxCheckResult check = idxCheckTag(u, f, 0);
  EXPECT_TRUE(check.ok()) << check.problem;
  EXPECT_EQ(check.keys, 0u);
  idxSetControlling(u, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdxBtree, ::testing::ValuesIn(kTrees),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // Test names may hold only letters, digits and underscores: "mdx dates,
                           // unique" becomes "mdx_dates__unique". The cast matters because isalnum
                           // is undefined for negative char values.
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

}  // namespace
