// The table of pointers stored in instance data by id.
#include "zblink/controls/ctl_instance_ptr.h"

#include <unordered_map>

#include "zblink/controls/ctl_instance.h"

namespace {

struct PointerTable {
  uint32_t next = 1;
  std::unordered_map<uint32_t, void*> pointers;
};

PointerTable& pointerTable() {
  static PointerTable table;
  return table;
}

}  // namespace

void* vbcGetPointer(const uint8_t* data, unsigned offset) {
  const uint32_t id = vbcGet32(data, offset);
  if (id == 0) return nullptr;
  const auto it = pointerTable().pointers.find(id);
  return it == pointerTable().pointers.end() ? nullptr : it->second;
}

void vbcPutPointer(uint8_t* data, unsigned offset, void* p) {
  PointerTable& table = pointerTable();
  if (const uint32_t old = vbcGet32(data, offset); old != 0) table.pointers.erase(old);
  uint32_t id = 0;
  if (p != nullptr) {
    id = table.next++;
    if (table.next == 0) table.next = 1;
    table.pointers.emplace(id, p);
  }
  vbcPut32(data, offset, id);
}
