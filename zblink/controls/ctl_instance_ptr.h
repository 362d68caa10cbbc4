// Pointers in instance data. The layouts keep 4 bytes for a pointer; the library keeps the
// pointer itself in a table and stores its 32-bit id in those bytes. Id 0 is the null pointer;
// ids are never handed out twice, so zero-filled data reads as null and a stale id as null too.
#pragma once

#include <cstdint>

// Reads the pointer whose id is stored at offset (null for 0 or an id no longer held).
void* vbcGetPointer(const uint8_t* data, unsigned offset);
// Stores p at offset, releasing the id held there before.
void vbcPutPointer(uint8_t* data, unsigned offset, void* p);

template <typename T>
T* vbcGetPointerAs(const uint8_t* data, unsigned offset) {
  return static_cast<T*>(vbcGetPointer(data, offset));
}
