// Index files written under a working name and renamed into place (see idx_build_file.h).
#include "zbdbf01/index/idx_build_file.h"

#include <vector>

#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

// Builds a new index file beside the old one and swaps it in at commit. The constructor creates
// the working file, optionally filled from the existing one, the owner writes through handle(),
// and commit exchanges the names. Without a commit the destructor removes the working file. For
// ORDERS.NDX the names used are ORDERS.ND$ and ORDERS.ND~.
std::string idxWithLastCharacter(std::string name, char c) {
  if (!name.empty()) name.back() = c;
  return name;
}

IdxBuildFile::IdxBuildFile(const std::string& finalName, bool anyNames)
    : final_(finalName),
      working_(idxWithLastCharacter(finalName, '$')),
      aside_(idxWithLastCharacter(finalName, '~')),
      anyNames_(anyNames) {
  // The journal is told the name before the file exists, so no working file is on disk that it has
  // not heard of.
  dbf::journalWorkFile(working_);
  const uint16_t error = dbf::createFile(working_.c_str(), anyNames_, &handle_);
  if (error != 0) utlRaiseError(error, working_.c_str());
}

IdxBuildFile::IdxBuildFile(const std::string& finalName, bool anyNames, bool copyExisting)
    : IdxBuildFile(finalName, anyNames) {
  if (!copyExisting) return;
  if (utlCatch([&] { copyFrom(final_); })) {
    dbf::closeFile(handle_);
    handle_ = 0;
    dbf::deleteFile(working_.c_str(), anyNames_);
    utlReRaise();
  }
}

IdxBuildFile::~IdxBuildFile() {
  if (committed_) return;
  dbf::closeFile(handle_);
  dbf::deleteFile(working_.c_str(), anyNames_);
}

void IdxBuildFile::copyFrom(const std::string& name) {
  dos::Handle source = 0;
  const uint16_t error = dbf::openFile(name.c_str(), anyNames_, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &source);
  if (error != 0) utlRaiseError(error, name.c_str());
  // The catch lets the source be closed on both paths before an error goes on.
  const bool failed = utlCatch([&] {
    std::vector<uint8_t> chunk(60000);
    // Ends at a read of 0 bytes: a file of 130000 goes over as 60000, 60000 and 10000. A chunk
    // must stay below 65536 to fit the 16-bit count.
    for (uint32_t at = 0;;) {
      const uint16_t n = dbf::readAt(source, at, chunk);
      if (n == 0) break;
      dbf::writeAt(handle_, at, std::span(chunk.data(), n));
      at += n;
    }
  });
  dbf::closeFile(source);
  if (failed) utlReRaise();
}

void IdxBuildFile::commit() {
  // The data is committed and the handle closed before the names change, so the final name does
  // not come to stand for a half-written file.
  utlDosCommit(handle_);
  dbf::closeFile(handle_);
  handle_ = 0;
  if (dbf::journalReplace(final_, working_, aside_, anyNames_) != 0) utlRaise(kMsgCannotRename);
  committed_ = true;
  // Within a change of the table the old file is kept until the change is over.
  if (!dbf::journalActive()) dbf::deleteFile(aside_.c_str(), anyNames_);
}
