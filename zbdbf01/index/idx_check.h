// The structure check of a tag: every page is read once from the root down and checked against
// the rules the search and the maintenance rely on. Used by tests after each batch of changes and
// by the build before it renames a new index into place.
//
//   - counts within the keys per page; no page reached twice (leaves may lie at different depths:
//     a deletion bypasses an inner page left without keys);
//     children and roots past the header and below the next free page;
//   - keys in order within a page, and each inner key bounding its subtree: no key below it is
//     higher, no key of the next child is lower; equal keys in record order (descending records
//     in a descending tag), none at all in a unique tag; leaf records not 0;
//   - MDX leaves end with a value of 0; the tag header's blocks taken equal the pages reached;
//   - the headers on disk name the root and next free page held in memory.
#pragma once

#include <cstdint>
#include <string>

struct DbfTableUse;
struct IdxFile;

struct IdxCheckResult {
  std::string problem;   // empty when the tag passed
  uint32_t keys = 0;     // keys in the leaves
  uint32_t pages = 0;    // pages reached
  uint16_t depth = 0;
  bool ok() const { return problem.empty(); }
};

// Checks one NDX or MDX tag. Damage that a page read raises (a short read, a count past the
// page) is reported as a problem too.
IdxCheckResult idxCheckTag(DbfTableUse* use, IdxFile* file, uint16_t tag);
