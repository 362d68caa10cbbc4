// Support of the index tests: a small key engine (field names joined by "+", each read from the
// use's current record: C text, N and F numbers as doubles, D dates as julian days), the fixture
// folder, and helpers that open index files for a use and walk them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_keyboard.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_format.h"
#include "zbdbf01/index/idx_key_engine.h"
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

// The compiled form of the test engine: up to eight fields.
struct IdxKeyCodeFields {
  uint16_t fields[8];
  uint16_t count;
  char type;
};

inline int32_t julian(int y, int m, int d) {
  // Days from 1 January of year 1 (1721426) on the Gregorian calendar.
  const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

inline IdxCompiledKey testCompile(DbfTableUse* use, const char* text, MemPool pool) {
  const DbfTable* t = use->table;
  auto* code = static_cast<IdxKeyCodeFields*>(MEMALLOCZ(pool, sizeof(IdxKeyCodeFields)));
  IdxCompiledKey key;
  key.code = reinterpret_cast<IdxKeyCode*>(code);
  key.fieldList = true;
  std::string s(text);
  size_t start = 0;
  while (start <= s.size()) {
    size_t plus = s.find('+', start);
    std::string name = s.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    win::AnsiUpper(name.data());
    uint16_t f = 0;
    while (f < t->fieldCount && name != t->fields[f].name) ++f;
    if (f == t->fieldCount || code->count == 8) {
      MEMFREE(pool, code);
      // A name the table lacks is the open's failure; anything else only this engine's limit.
      const bool plainName = name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
      utlRaiseError(plainName ? kIdxMsgFieldNotFound : kMsgIdxTypeMismatch, name.c_str());
    }
    code->fields[code->count++] = f;
    const char type = t->fields[f].type;
    if (type == 'C') {
      key.type = 'C';
      key.length = static_cast<uint16_t>(key.length + t->fields[f].width);
    } else {
      key.type = type == 'D' ? 'D' : (type == 'L' ? 'L' : 'N');
      key.length = type == 'L' ? 1 : 8;
    }
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  code->type = key.type;
  return key;
}

inline uint16_t testEvaluate(DbfTableUse* use, const IdxKeyCode* c, uint8_t* out) {
  const auto* code = reinterpret_cast<const IdxKeyCodeFields*>(c);
  uint16_t length = 0;
  for (uint16_t i = 0; i < code->count; ++i) {
    char text[256];
    const uint16_t width = dbfFieldText(use, code->fields[i], text);
    if (code->type == 'C') {
      std::memcpy(out + length, text, width);
      length = static_cast<uint16_t>(length + width);
      continue;
    }
    double v = 0;
    if (code->type == 'D') {
      const std::string d(text, width);
      v = d[0] == ' ' ? 1e100 : julian(std::atoi(d.substr(0, 4).c_str()), std::atoi(d.substr(4, 2).c_str()),
                                       std::atoi(d.substr(6, 2).c_str()));
    } else {
      v = std::strtod(std::string(text, width).c_str(), nullptr);
    }
    idx::putDouble({out, 8}, v);
    length = 8;
  }
  return length;
}

inline bool testRefs(const IdxKeyCode* c, uint16_t field) {
  const auto* code = reinterpret_cast<const IdxKeyCodeFields*>(c);
  for (uint16_t i = 0; i < code->count; ++i) {
    if (code->fields[i] == field) return true;
  }
  return false;
}

inline void testRelease(IdxKeyCode* c, MemPool pool) { MEMFREE(pool, c); }

inline const IdxKeyEngine kTestEngine = {
    .compile = testCompile, .evaluate = testEvaluate, .refsField = testRefs, .release = testRelease};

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
    idxSetKeyEngine(&kTestEngine);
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
