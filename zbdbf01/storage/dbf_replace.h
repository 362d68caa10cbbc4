// Putting new files in place of old ones, so that one whole version is always on disk: each new
// file takes its target's name in one step, the old file keeping the aside name meanwhile. Within
// a change of the table (dbf_journal.h) the journal notes each step, its rollback puts the old
// files back and the asides go when the change is over; outside one, a failed step puts back the
// files replaced before it, and the asides go at once. PACK and the swap of a work copy both go
// through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct DbfReplacement {
  std::string target;       // the name that ends up holding the new file
  std::string replacement;  // the new file
  std::string aside;        // where the old file waits until the new one is in place
};

// 0, 30042 when a rename failed, or the message of a failed journal write. A target that does
// not exist is simply taken. The folder is
// flushed after the renames.
uint16_t dbfReplaceFiles(std::span<const DbfReplacement> files, bool anyNames);
