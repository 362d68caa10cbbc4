// Owners of handles, made files and cleanups (see dbf_owners.h).
#include "zbdbf01/storage/dbf_owners.h"

#include "zbdbf01/storage/dbf_io.h"
#include "zmutl01/foundation/utl_error.h"

namespace dbf {

KeptError::KeptError()
    : id_(utlPendingErrorId()), hasText_(utlPendingErrorText() != nullptr),
      text_(hasText_ ? utlPendingErrorText() : "") {}

KeptError::~KeptError() {
  if (id_ == 0) {
    utlClearPendingError();
    return;
  }
  // Raising stores the id and text as pending; the frame catches at once.
  utlCatch([&] { utlRaiseError(id_, hasText_ ? text_.c_str() : nullptr); });
}

void FileHandle::reset(dos::Handle handle) {
  closeFile(std::exchange(handle_, handle));
}

MadeFile::~MadeFile() {
  if (!kept_) deleteFile(name_.c_str(), anyNames_);
}

}  // namespace dbf
