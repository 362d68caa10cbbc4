// MS-DOS file primitives over the platform's DOS file services.
#include "zmutl01/foundation/utl_dos.h"

#include "zmutl01/foundation/utl_path.h"

uint16_t utlDosOpen(const char* path, uint16_t mode, uint16_t share, dos::Handle* handle) {
  if ((mode & kUtlDosCreate) != 0) return dos::Create(path, dos::kAttrNormal, handle);
  return dos::Open(path, static_cast<uint16_t>((mode & 0x07) | (share & 0x70)), handle);
}

uint16_t utlDosClose(dos::Handle handle) { return dos::Close(handle); }

uint16_t utlDosRead(dos::Handle handle, void* buffer, uint16_t count, uint16_t* done) {
  uint32_t n = 0;
  const uint16_t error = dos::Read(handle, buffer, count, &n);
  *done = static_cast<uint16_t>(error == 0 ? n : 0);
  return error;
}

uint16_t utlDosWrite(dos::Handle handle, const void* buffer, uint16_t count, uint16_t* done) {
  uint32_t n = 0;
  const uint16_t error = dos::Write(handle, buffer, count, &n);
  *done = static_cast<uint16_t>(error == 0 ? n : 0);
  return error;
}

int32_t utlDosSeek(dos::Handle handle, int32_t offset, uint16_t origin) {
  uint32_t position = 0;
  if (origin > dos::kSeekEnd) return -1;
  if (dos::Seek(handle, offset, static_cast<uint8_t>(origin), &position) != 0) return -1;
  return static_cast<int32_t>(position);
}

int32_t utlSeek(dos::Handle handle, int32_t offset, uint16_t origin) {
  return utlDosSeek(handle, offset, origin);
}

uint16_t utlDosLock(dos::Handle handle, uint16_t operation, uint32_t offset, uint32_t length) {
  return operation == 0 ? dos::LockRegion(handle, offset, length)
                        : dos::UnlockRegion(handle, offset, length);
}

int16_t utlDosGetAttributes(const char* path, uint16_t* attributes) {
  uint8_t a = 0;
  if (dos::GetAttributes(path, &a) != 0) return -1;
  *attributes = a;
  return 0;
}

uint16_t utlDosCommit(dos::Handle handle) { return dos::Commit(handle); }

// The platform keeps no file buffers of its own (every write reaches the system at once); this
// asks the system to write back everything it holds, as a commit does for one file.
void utlDosResetDisk() { dos::ResetDisk(); }

uint16_t utlDosGetDirectory(uint8_t drive, char* buffer) {
  buffer[0] = '\0';
  return dos::GetCurrentDirectory(drive, buffer, kUtlPathSize);
}
