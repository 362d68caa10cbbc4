// Support of the index tests: the fixture folder, empty index files written from the record
// tables, and helpers that open index files for a use and walk them. Keys compile and evaluate
// through the driver's expression engine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_format.h"
#include "zbdbf01/index/idx_library.h"
#include "zbdbf01/index/idx_maintain.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace idxtest {

using dbftest::raisedId;

// The id and text a piece of work raised (id 0 when it finished).
struct Raised {
  uint16_t id;
  std::string text;
};
template <class Work>
Raised raised(Work&& work) {
  utlClearPendingError();
  if (!utlCatch(std::forward<Work>(work))) return {0, {}};
  Raised r{utlPendingErrorId(), utlPendingErrorText() != nullptr ? utlPendingErrorText() : ""};
  utlClearPendingError();
  return r;
}

// The shared fixtures, read in place.
inline std::filesystem::path fixturesRoot() {
  if (const char* env = std::getenv("ZB_FIXTURES_DIR")) return env;
  return ZB_FIXTURES_DIR;
}

struct TreeCase {
  const char* name;
  idx::Kind kind;
  char keyType;          // C, F (NDX numbers), N (MDX numbers), D (MDX dates)
  uint16_t keyLength;
  uint8_t flags;         // idx::kKey...
  int operations;
  uint16_t distinct = 0;  // how many different keys (0: many)
};

// An empty index file with one tag (root an empty leaf, or 0 for a build), written from the
// record tables rather than by the driver's writer.
inline std::string emptyIndex(const TreeCase& c, bool withRoot, const std::string& dbfName = "T",
                              const std::string& expression = "K") {
  idx::KeyHeader h;
  h.keyLength = c.keyLength;
  h.keyType = c.keyType;
  h.flags = c.flags;
  h.entrySize = idx::entrySizeFor(c.kind, c.keyLength);
  h.maxKeys = idx::maxKeysFor(c.kind, h.entrySize);
  h.expression = expression;
  if (c.kind != idx::Kind::kMdx) {
    std::string file(1024, '\0');
    h.root = withRoot ? 1 : 0;
    h.nextFree = withRoot ? 2 : 1;
    auto* b = reinterpret_cast<uint8_t*>(file.data());
    if (c.kind == idx::Kind::kNdx2) idx::encodeNdx2Header(h, {b, 512});
    if (c.kind == idx::Kind::kNdx3) idx::encodeNdx3Header(h, {b, 512});
    return file;
  }
  std::string file(8 * 512, '\0');
  auto* b = reinterpret_cast<uint8_t*>(file.data());
  idx::encodeNewMdxHeader({b, 512}, dbfName, 126, 1, 1);
  idx::MdxFileHeader fh;
  fh.tagsInUse = 1;
  fh.nextFreeBlock = withRoot ? 8 : 6;
  fh.encodeCounts({b, 512});
  b[512 + 17] = 1;  // the anchor's root entry
  idx::MdxTagEntry e;
  e.headerBlock = 4;
  e.name = expression.substr(0, 10);
  e.keyType = c.keyType;
  e.encode({b + idx::mdxTagEntryOffset(1), 32});
  h.root = withRoot ? 6 : 0;
  idx::encodeTagHeader(h, {b + 4 * 512, 1024});
  b[4 * 512 + 4] = withRoot ? 2 : 0;  // blocks taken: the root leaf
  return file;
}

class IndexTest : public dbftest::DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    idxLibraryStart();
  }
  void TearDown() override {
    DbfTest::TearDown();
    dos::SetDriveRoot('F', nullptr);
  }

  // A use of a fixture table, opened read-only in place through drive F:.
  DbfTableUse* openFixture(DbfConnection* c, const std::string& relative) {
    c->flags |= kConnReadOnly;
    const std::filesystem::path path = fixturesRoot() / relative;
    dos::SetDriveRoot('F', path.parent_path().c_str());
    const std::string name = "F:\\" + path.filename().string();
    DbfStatement* s = dbfNewStatement(c, kStmtSelect);
    DbfTableUse* u = nullptr;
    const uint16_t id = raisedId([&] { u = dbfAttachTableUse(s, dbfOpenTablePath(&c->tables, name.c_str(), {false, true})); });
    EXPECT_EQ(id, 0) << relative;
    if (u != nullptr) dbftest::useStatements()[u] = s;
    return u;
  }

  // Every record number of a tag in key order.
  static std::vector<int32_t> walk(DbfTableUse* u, IdxFile* f, uint16_t tag) {
    std::vector<int32_t> records;
    idxSetControlling(u, f, tag);
    for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) records.push_back(r);
    idxSetControlling(u, nullptr, 0);
    return records;
  }

  static uint16_t tagNumber(const IdxFile* f, const std::string& name) {
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      if (name == f->tags[t].tagName) return t;
    }
    return 0;
  }
};

}  // namespace idxtest
