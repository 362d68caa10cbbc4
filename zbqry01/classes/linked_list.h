// LinkedList: the builder's one container, a ring of nodes holding item pointers, with a current
// position. An owning list deletes its items through the virtual DeleteItem; a typed list derives,
// supplies DeleteItem and clears itself in its own destructor, so that its items are deleted by
// its own operation and not by the base's.
//
// Invariants: last is null exactly when the list is empty; the first node is last->next; current
// is null only on an empty list; currentIndex is the index of current (-1 when empty).
// Reading or unlinking from an empty list calls the list error hook with 9000, 9001 or 9002
// (an error box by default) and changes nothing.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zbqry01/classes/bld_memory.h"

struct ListNode {
  ListNode* next;
  ListNode* prev;
  void* item;
};

// A saved position: the node and its index, restored without a walk.
struct ListPosition {
  ListNode* node = nullptr;
  int32_t index = -1;
};

using ListErrorHook = void (*)(uint16_t id);
// Shows the error box of the id without an owner window.
void bldListErrorHandler(uint16_t id);
void linkedListResetErrorHook();
ListErrorHook linkedListSetErrorHook(ListErrorHook hook);

class LinkedList : public BldPoolObject {
 public:
  LinkedList() = default;
  // A list holding one item; an empty list and error 9004 when its node cannot be allocated.
  LinkedList(void* item, bool ownsItems);
  virtual ~LinkedList() { Clear(); }
  LinkedList(const LinkedList&) = delete;
  LinkedList& operator=(const LinkedList&) = delete;

  // 0, or -1 (nothing changed) when no node could be allocated. The new node becomes current.
  int InsertBefore(void* item);
  int InsertAfter(void* item);
  // Unlinks the current node and answers its item (not deleted); its successor becomes current,
  // or its predecessor when it was the last node.
  void* LinkOut();
  int Clear();
  // 1 when moved; 0 at the end (current unchanged) or on an empty list.
  int Next();
  int Prev();
  void* Get() const;
  void Update(void* item);
  // Null: the first node (none on an empty list).
  void SetPosition(const ListPosition* position);
  ListPosition GetPosition() const { return {current_, currentIndex_}; }
  // 1 when a node holds exactly that pointer (it becomes current); else 0 and current is the last.
  int Find(const void* item);
  // Current = node n (0 the first), stopping at the last node; walks from the nearest known node.
  void SeekIndex(int32_t n);

  // Slot 1: an owning list deletes its items through it.
  virtual void DeleteItem(void* item) { bldFree(item); }

  int32_t Count() const { return count_; }
  int32_t CurrentIndex() const { return currentIndex_; }
  bool OwnsItems() const { return ownsItems_; }
  void SetOwnsItems(bool owns) { ownsItems_ = owns; }
  ListNode* Last() const { return last_; }
  ListNode* First() const { return last_ ? last_->next : nullptr; }

 private:
  ListNode* newNode(void* item);
  void structureChanged() { mark_ = ListPosition{}; }

  ListNode* last_ = nullptr;
  ListNode* current_ = nullptr;
  int32_t count_ = 0;
  int32_t currentIndex_ = -1;
  bool ownsItems_ = false;
  // Where the last seek ended, while no node came or went since: scrolling seeks near it.
  ListPosition mark_;
};

// The typed walks of a list all of whose items are of one type.

// The first item, in list order, that match accepts; it becomes current. Null when none (current
// unchanged).
template <class Item, class Match>
Item* findListItem(LinkedList& list, Match match) {
  for (ListNode* n = list.First(); n != nullptr; n = n->next) {
    auto* item = static_cast<Item*>(n->item);
    if (match(*item)) {
      list.Find(item);
      return item;
    }
    if (n == list.Last()) break;
  }
  return nullptr;
}

// Appends a Clone() of each of source's items through target's Append (0 when appended); false when
// a clone or its node could not be made, the copies appended before it staying in target.
template <class List>
bool appendClones(List& target, const List& source) {
  using Item = std::remove_pointer_t<decltype(source.Item())>;
  for (ListNode* n = source.First(); n != nullptr; n = n->next) {
    Item* copy = static_cast<const Item*>(n->item)->Clone();
    if (copy == nullptr) return false;
    if (target.Append(copy) != 0) {
      delete copy;
      return false;
    }
    if (n == source.Last()) break;
  }
  return true;
}
