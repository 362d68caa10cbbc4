// Temporary work files of the SELECT executor (see sel_run_file.h).
#include "zbdbf01/sql/sel_run_file.h"

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// The highest end position allowed, which is also the largest offset that fits the signed 32-bit
// argument of dos::Seek.
constexpr uint64_t kDosOffsetLimit = 0x7FFFFFFF;

}  // namespace

SelRunFile::SelRunFile() {
  const uint16_t id = utlOpenFile(name_, kUtlOpenCreate | kUtlOpenReadWrite | kUtlOpenTempName,
                                  &handle_);
  if (id != 0) {
    // The temporary name may already have claimed an empty file.
    handle_ = 0;
    // The constructor is about to raise, so the destructor will not run and the file must be
    // removed here.
    if (name_[0] != 0) utlDeleteFile(name_);
    utlRaiseError(id, name_);
  }
}

SelRunFile::~SelRunFile() {
  utlCloseFile(handle_);
  utlDeleteFile(name_);
}

// The sum is formed in 64 bits, so it is checked before the offset is narrowed: 0x7FFFFFF0 with 15
// bytes passes, with 16 it is refused. The caller picks the message, since a write past the limit
// means a full disk and a read an I/O error.
void SelRunFile::seek(uint64_t offset, uint32_t count, uint16_t limitMessage) {
  if (offset + count > kDosOffsetLimit) utlRaiseError(limitMessage, name_);
  uint32_t position = 0;
  const uint16_t error =
      dos::Seek(handle_, static_cast<int32_t>(offset), dos::kSeekSet, &position);
  if (error != 0) utlRaiseError(utlDosErrorToMessage(error), name_);
}

void SelRunFile::write(uint64_t offset, const void* data, uint32_t count) {
  seek(offset, count, kUtlMsgDiskFull);
  uint32_t done = 0;
  const uint16_t error = dos::Write(handle_, data, count, &done);
  if (error == dos::kErrDiskFull) utlRaiseError(kUtlMsgDiskFull, name_);
  if (error != 0) utlRaiseError(utlDosErrorToMessage(error), name_);
  // DOS can report a full disk as success with nothing written, so this case is told apart from a
  // partial write, which is an I/O error.
  if (done == 0 && count != 0) utlRaiseError(kUtlMsgDiskFull, name_);
  if (done != count) utlRaiseError(kUtlMsgIoError, name_);
}

void SelRunFile::read(uint64_t offset, void* data, uint32_t count) {
  seek(offset, count, kUtlMsgIoError);
  uint32_t done = 0;
  const uint16_t error = dos::Read(handle_, data, count, &done);
  if (error != 0) utlRaiseError(utlDosErrorToMessage(error), name_);
  if (done != count) utlRaiseError(kUtlMsgIoError, name_);
}
