// The structure check of a tag (see idx_check.h).
#include "zbdbf01/index/idx_check.h"

#include <set>
#include <vector>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_maintain.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zmutl01/foundation/utl_error.h"

using idx::EntryPage;

namespace {

using Key = std::vector<uint8_t>;

// Walks a tag's tree from the root, depth first and left to right, and records the first rule it
// finds broken. visit checks a page against the bounds its parent passes down and hands leaf
// entries to visitLeafEntry, which compares each with the one before it, across page borders too.
// checkHeaders comes last because it needs the final page count. One Checker serves one walk: the
// seen pages and the previous key are not reset.
struct Checker {
  Checker(DbfTableUse* u, IdxFile* f, IdxTag& t) : use(u), file(f), tag(t) {}
  DbfTableUse* use;
  IdxFile* file;
  IdxTag& tag;
  IdxCheckResult result;
  std::set<uint32_t> seen;
  bool havePrevious = false;
  Key previousKey;
  uint32_t previousRecord = 0;

  // Uses the tag's own key order, so "higher" and "lower" in the checks below follow that order.
  int compare(std::span<const uint8_t> a, std::span<const uint8_t> b) const {
    return idx::compareKeys(idxKeyOrder(file, tag), a, b);
  }

  // Keeps the first problem and ignores later ones, which may just follow from it. It returns
  // false so that a caller can stop the walk in the same statement; page 0 stands for no
  // particular page.
  bool fail(const std::string& what, uint32_t page) {
    if (result.problem.empty()) result.problem = what + " (page " + std::to_string(page) + ")";
    return false;
  }

  // One leaf entry in walk order: keys never go down; equal keys in record order.
  bool visitLeafEntry(std::span<const uint8_t> key, uint32_t record, uint32_t page) {
    if (record == 0) return fail("leaf entry without a record", page);
    ++result.keys;
    if (havePrevious) {
      const int c = compare(previousKey, key);
      if (c > 0) return fail("keys out of order", page);
      if (c == 0 && (tag.tagFlags & kTagUnique)) return fail("a repeated key in a unique tag", page);
      const bool descending = (tag.tagFlags & kTagDescending) != 0;
      // For one key, records 7 then 9 are right in an ascending tag and wrong in a descending one.
      if (c == 0 && (descending ? previousRecord < record : previousRecord > record)) {
        return fail("equal keys out of record order", page);
      }
    }
    previousKey.assign(key.begin(), key.end());
    previousRecord = record;
    havePrevious = true;
    return true;
  }

  // Checks the subtree of a page; keys must lie in (low, high] where given.
  bool visit(uint32_t pageNumber, int depth, const Key* low, const Key* high) {
    // Tested before the page is read: a child pointing back to a page above it would otherwise
    // recurse without end.
    if (!seen.insert(pageNumber).second) return fail("a page reached twice", pageNumber);
    if (pageNumber >= file->nextFreePage) return fail("a page past the next free page", pageNumber);
    ++result.pages;
    result.depth = static_cast<uint16_t>(std::max<int>(result.depth, depth + 1));
    IdxPageBuffer* b = idxReadPage(use, pageNumber);
    // The page is copied and its buffer released before going deeper, so the walk holds no buffers
    // however deep the tree is.
    const std::vector<uint8_t> bytes(b->bytes, b->bytes + b->size);
    idxReleasePages(use, nullptr);
    const EntryPage page(idxKind(file), std::span(const_cast<uint8_t*>(bytes.data()), bytes.size()), tag.entrySize,
                         tag.keyLength);
    const uint32_t n = page.count();
    for (uint32_t i = 0; i < n; ++i) {
      // A key equal to the low bound passes, because a run of equal keys may continue from one
      // leaf into the next.
      if (low != nullptr && compare(page.key(i), *low) < 0) return fail("a key below its subtree's bound", pageNumber);
      if (high != nullptr && compare(page.key(i), *high) > 0) return fail("a key above its subtree's bound", pageNumber);
    }
    if (!page.isInner()) {
      if (idxKind(file) == idx::Kind::kMdx && page.child(n) != 0) return fail("an MDX leaf without its end value", pageNumber);
      for (uint32_t i = 0; i < n; ++i) {
        if (!visitLeafEntry(page.key(i), page.record(i), pageNumber)) return false;
      }
      return true;
    }
    // At depth 0 an inner page may have a single child and no key.
    if (n == 0 && depth > 0) return fail("an inner page without keys below the root", pageNumber);
    for (uint32_t i = 0; i <= n; ++i) {
      // Child i lies between key i-1 and key i, and the outer two children inherit the page's own
      // bounds. Keys 20 and 40 give the ranges low to 20, 20 to 40 and 40 to high.
      const Key bound = i < n ? Key(page.key(i).begin(), page.key(i).end()) : Key{};
      const Key lowBound = i > 0 ? Key(page.key(i - 1).begin(), page.key(i - 1).end()) : Key{};
      if (page.child(i) == 0) return fail("an inner entry without a child", pageNumber);
      if (!visit(page.child(i), depth + 1, i > 0 ? &lowBound : low, i < n ? &bound : high)) return false;
    }
    return true;
  }

  void checkHeaders() {
    uint8_t head[idx::kNdx3HeaderRead] = {};
    dbf::readAt(file->handle, 0, head);
    uint32_t root = 0, nextFree = 0;
    switch (idxKind(file)) {
      case idx::Kind::kNdx2:
        root = dbf::readLe16(head, 2);
        nextFree = dbf::readLe16(head, 4);
        break;
      case idx::Kind::kNdx3:
        root = dbf::readLe32(head, 0);
        nextFree = dbf::readLe32(head, 4);
        break;
      default: {
        nextFree = dbf::readLe32(head, 32);
        uint8_t tagHead[8] = {};
        dbf::readAt(file->handle, tag.headerOffset, tagHead);
        root = dbf::readLe32(tagHead, 0);
        const uint32_t blocks = dbf::readLe32(tagHead, 4);
        // The header counts blocks and the walk counts pages: 5 pages of two blocks each must show
        // as 10.
        if (blocks != result.pages * (file->pageSize / idx::kBlockSize)) fail("blocks taken differ from the pages", 0);
      }
    }
    if (root != tag.root) fail("the header's root differs", root);
    if (nextFree != file->nextFreePage) fail("the header's next free page differs", nextFree);
  }
};

}  // namespace

IdxCheckResult idxCheckTag(DbfTableUse* use, IdxFile* file, uint16_t tagNumber) {
  Checker checker(use, file, file->tags[tagNumber]);
  const bool raised = utlCatch([&] {
    idxWithControlling(use, file, tagNumber, [&] {
      // A tag with root 0 has no pages to walk and passes with all counts at 0. The headers are
      // compared only after a walk without problems.
      if (checker.tag.root != 0 && checker.visit(checker.tag.root, 0, nullptr, nullptr)) checker.checkHeaders();
    });
  });
  if (raised) {
    // The error id has to be read before the pending error is cleared. A raised read thus ends as
    // a problem in the result, not as an error for the caller.
    checker.fail("the page read raised " + std::to_string(utlPendingErrorId()), 0);
    utlClearPendingError();
  }
  return checker.result;
}
