// The registry's list: items in append order, found by the list's match operation, with a cursor on
// the node of the last search so that a remove takes the item that search found. Items are blocks
// of the task pool; the list owns them once appended and frees them, without any clean-up of their
// own, when it is emptied.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

// matches(key, item): the match operation of a list's items.
using VbcMatch = bool (*)(const void* key, const void* item);

// Same handle: the 32-bit values at the start of key and item are equal (list nodes, form records
// and control records all begin with their handle).
bool vbcMatchHandle(const void* key, const void* item);

// Same connection: the 16-bit connection numbers at the start of key and item are equal (the
// connection list's VbcConnRecord entries begin with their hdbc).
bool vbcMatchConnection(const void* key, const void* item);

class VbcList {
 public:
  explicit VbcList(VbcMatch match) : match_(match) {}
  VbcList(const VbcList&) = delete;
  VbcList& operator=(const VbcList&) = delete;
  ~VbcList();

  // Appends the item at the tail; 0.
  uint16_t append(void* item);
  // The first item the match operation accepts for key, the cursor left on it; a null key gives
  // null and leaves the cursor alone.
  void* find(const void* key);
  // As find, and the node is unlinked (the item is not freed); the cursor moves to the previous node.
  void* remove(const void* key);
  uint16_t count() const { return static_cast<uint16_t>(items_.size()); }
  // The items in order, as a copy: callers may change the list while they walk it.
  std::vector<void*> items() const { return {items_.begin(), items_.end()}; }
  // Frees every node and every item.
  void freeAll();

 private:
  VbcMatch match_;
  std::list<void*> items_;
  std::list<void*>::iterator cursor_ = items_.end();
};
