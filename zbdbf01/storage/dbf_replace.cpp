// Putting new files in place of old ones (see dbf_replace.h).
#include "zbdbf01/storage/dbf_replace.h"

#include <vector>

#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

struct Step {
  const std::string* from;
  const std::string* to;
};

// The renames: every existing target aside first, then every replacement in.
std::vector<Step> stepsOf(std::span<const DbfReplacement> files) {
  std::vector<Step> steps;
  for (const DbfReplacement& f : files) {
    if (utlFileExists(f.target.c_str())) steps.push_back({&f.target, &f.aside});
  }
  for (const DbfReplacement& f : files) steps.push_back({&f.replacement, &f.target});
  return steps;
}

}  // namespace

uint16_t dbfReplaceFiles(std::span<const DbfReplacement> files, bool anyNames) {
  for (const DbfReplacement& f : files) dbf::deleteFile(f.aside.c_str(), anyNames);
  const std::vector<Step> steps = stepsOf(files);
  for (size_t i = 0; i < steps.size(); ++i) {
    if (dbfRenameFile(steps[i].from->c_str(), steps[i].to->c_str()) == 0) continue;
    bool restored = true;
    while (i-- > 0) restored = dbfRenameFile(steps[i].to->c_str(), steps[i].from->c_str()) == 0 && restored;
    // With the old files back under their names the new ones are not needed; otherwise both
    // versions stay whole on disk.
    if (restored) {
      for (const DbfReplacement& f : files) dbf::deleteFile(f.replacement.c_str(), anyNames);
    }
    utlDosResetDisk();
    return kMsgCannotRename;
  }
  for (const DbfReplacement& f : files) dbf::deleteFile(f.aside.c_str(), anyNames);
  // The renames are entries of the folder: flushed before the files are used again.
  utlDosResetDisk();
  return 0;
}
