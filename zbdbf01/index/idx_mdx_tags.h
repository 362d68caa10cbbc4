// The tag table of an MDX file: looking a tag up by name and adding or removing a tag entry while
// keeping the name tree. Links read from the file are checked (entry numbers within the tags in
// use, a walk never longer than the tags in use), and since other writers do not always keep the
// tree, a name the tree does not lead to is looked for in the entries in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/file.h"
#include "zbdbf01/index/idx_format.h"

namespace idx {

struct TagLookup {
  int found;                 // 0 found; else the last comparison (search name against the entry)
  uint32_t entry;            // the entry found, or where the tree walk ended (0: the anchor)
  MdxTagEntry tag;           // that entry
};

// Walks the name tree (then the entries in order) for name (at most 10 characters, plain byte
// order). invalidId is raised for an unreadable table.
TagLookup findTag(dos::Handle handle, const std::string& name, uint16_t invalidId, const char* fileName);

// Links a new entry (number tagsInUse + 1) under where a lookup ended; writes both entries.
void linkNewEntry(dos::Handle handle, const TagLookup& at, const std::string& name, uint32_t number,
                  MdxTagEntry& entry);
// Takes entry k out of the tree and the table (the last entry moves into its slot); answers the
// new number of tags in use. Writes the entries it changes.
uint32_t unlinkEntry(dos::Handle handle, uint32_t k, uint32_t tagsInUse, uint16_t invalidId, const char* fileName);

std::optional<MdxTagEntry> readTagEntry(dos::Handle handle, uint32_t k);
void writeTagEntry(dos::Handle handle, uint32_t k, const MdxTagEntry& entry);

}  // namespace idx
