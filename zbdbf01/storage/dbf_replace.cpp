// Putting new files in place of old ones (see dbf_replace.h).
#include "zbdbf01/storage/dbf_replace.h"

#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_path.h"

uint16_t dbfReplaceFiles(std::span<const DbfReplacement> files, bool anyNames) {
  const bool journaled = dbf::journalActive();
  for (size_t i = 0; i < files.size(); ++i) {
    uint16_t error = 0;
    if (utlCatch([&] { error = dbf::journalReplace(files[i].target, files[i].replacement, files[i].aside, anyNames); })) {
      error = utlPendingErrorId();
      utlClearPendingError();
    }
    if (error == 0) continue;
    // Within a change its rollback puts the old files back (and deletes the new ones it knows);
    // else they are put back here, and the new ones go once the old ones are back.
    if (journaled) {
      for (size_t k = i; k < files.size(); ++k) dbf::deleteFile(files[k].replacement.c_str(), anyNames);
      return error;
    }
    bool restored = true;
    while (i-- > 0) {
      restored = dos::ReplaceFile(files[i].aside.c_str(), files[i].target.c_str(), nullptr) == 0 && restored;
    }
    if (restored) {
      for (const DbfReplacement& f : files) dbf::deleteFile(f.replacement.c_str(), anyNames);
    }
    utlDosResetDisk();
    return kMsgCannotRename;
  }
  if (!journaled) {
    for (const DbfReplacement& f : files) dbf::deleteFile(f.aside.c_str(), anyNames);
  }
  // The renames are entries of the folder: flushed before the files are used again.
  utlDosResetDisk();
  return 0;
}
