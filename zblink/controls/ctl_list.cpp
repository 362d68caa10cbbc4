// The registry's list (see ctl_list.h).
#include "zblink/controls/ctl_list.h"

#include <cstring>

#include "zblink/controls/ctl_library.h"

// Searches the list from the front and returns the first match; find leaves its position in
// cursor_, and remove relies on that to erase the same node.
bool vbcMatchHandle(const void* key, const void* item) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, key, sizeof a);
  std::memcpy(&b, item, sizeof b);
  return a == b;
}

bool vbcMatchConnection(const void* key, const void* item) {
  int16_t a = 0, b = 0;
  std::memcpy(&a, key, sizeof a);
  std::memcpy(&b, item, sizeof b);
  return a == b;
}

VbcList::~VbcList() = default;

uint16_t VbcList::append(void* item) {
  items_.push_back(item);
  return 0;
}

void* VbcList::find(const void* key) {
  if (!key || !match_) return nullptr;
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (match_(key, *it)) {
      cursor_ = it;
      return *it;
    }
  return nullptr;
}

void* VbcList::remove(const void* key) {
  void* item = find(key);
  if (!item) return nullptr;
  // With items A, B and C, removing B leaves the cursor on A, and removing A leaves it at the end.
  auto next = items_.erase(cursor_);
  cursor_ = next == items_.begin() ? items_.end() : std::prev(next);
  return item;
}

void VbcList::freeAll() {
  for (void* item : items_) vbcPoolFree(item);
  items_.clear();
  // Clearing the list invalidates the old iterator, so the cursor must be reset.
  cursor_ = items_.end();
}
