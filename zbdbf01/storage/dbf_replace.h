// Putting new files in place of old ones, so that one whole version is always on disk: each old
// file is first renamed aside, then each new file takes its name, and only then are the old files
// deleted. A failed rename moves back what was moved, and the new files go when the old ones are
// back; otherwise both versions stay whole on disk (the old ones under the aside names). PACK and
// the swap of a work copy both go through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct DbfReplacement {
  std::string target;       // the name that ends up holding the new file
  std::string replacement;  // the new file
  std::string aside;        // where the old file waits until the new one is in place
};

// 0, or 30042 when a rename failed. A target that does not exist is simply taken. The folder is
// flushed after the renames.
uint16_t dbfReplaceFiles(std::span<const DbfReplacement> files, bool anyNames);
