// LinkedList: nodes from the builder's pool; the current index is kept with every move so that
// seeks and saved positions need no walk from the start.
#include "zbqry01/classes/linked_list.h"

#include <cstdlib>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"

namespace {

// Keeps item pointers in a ring anchored at its last node, so both ends are reached without a
// walk. Inserting, unlinking and moving adjust the current node and its index together, and every
// structural change drops the mark SeekIndex left. Failures such as reading an empty list go to
// one hook shared by all lists. It lives in a function so that it is set before its first use,
// even by a list built during static initialization.
ListErrorHook& listErrorHook() {
  static ListErrorHook hook = &bldListErrorHandler;
  return hook;
}

void listError(uint16_t id) {
  // A null hook silences list errors.
  if (ListErrorHook hook = listErrorHook()) hook(id);
}

}  // namespace

void bldListErrorHandler(uint16_t id) { bldShowError(nullptr, id); }
void linkedListResetErrorHook() { listErrorHook() = &bldListErrorHandler; }

// Returns the previous hook so that a caller can put it back after a temporary change.
ListErrorHook linkedListSetErrorHook(ListErrorHook hook) {
  ListErrorHook old = listErrorHook();
  listErrorHook() = hook;
  return old;
}

LinkedList::LinkedList(void* item, bool ownsItems) : ownsItems_(ownsItems) {
  // The members start out as an empty list, so this takes InsertAfter's empty branch. On failure
  // the item is not stored and stays with the caller.
  if (InsertAfter(item) != 0) listError(kMsgListNoMemory);
}

ListNode* LinkedList::newNode(void* item) {
  auto* node = static_cast<ListNode*>(bldAlloc(sizeof(ListNode)));
  // A new node points at itself both ways, which is already a complete ring for the first
  // insertion.
  if (node) *node = ListNode{node, node, item};
  return node;
}

int LinkedList::InsertAfter(void* item) {
  ListNode* node = newNode(item);
  if (!node) return -1;
  // Done after the allocation, so a failed insert leaves the mark usable.
  structureChanged();
  if (!last_) {
    last_ = node;
    currentIndex_ = 0;
  } else {
    // The new node takes its links first, while current_->next still names the old successor.
    node->prev = current_;
    node->next = current_->next;
    current_->next->prev = node;
    current_->next = node;
    // After the last node the new one becomes last; otherwise it would count as the first.
    // Appending D to A B C with C current gives D.next = A and index 3.
    if (current_ == last_) last_ = node;
    ++currentIndex_;
  }
  current_ = node;
  ++count_;
  return 0;
}

int LinkedList::InsertBefore(void* item) {
  if (!last_) return InsertAfter(item);
  ListNode* node = newNode(item);
  if (!node) return -1;
  structureChanged();
  node->next = current_;
  node->prev = current_->prev;
  // Before the first node this also changes last_->next, so the new node becomes the first without
  // further work.
  current_->prev->next = node;
  current_->prev = node;
  current_ = node;  // takes the index of the node it went before
  ++count_;
  return 0;
}

void* LinkedList::LinkOut() {
  if (!last_) {
    listError(kMsgListLinkOutEmpty);
    return nullptr;
  }
  structureChanged();
  ListNode* node = current_;
  void* item = node->item;
  if (count_ == 1) {
    last_ = current_ = nullptr;
    currentIndex_ = -1;
  } else {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    // In A B C, unlinking C makes B current at index 1; unlinking B makes C current, and the index
    // stays 1 because C moved down.
    if (node == last_) {
      last_ = current_ = node->prev;
      --currentIndex_;
    } else {
      current_ = node->next;
    }
  }
  --count_;
  bldFree(node);
  return item;
}

int LinkedList::Clear() {
  if (last_) {
    ListNode* node = last_->next;
    last_->next = nullptr;  // the walk ends at the old last node
    while (node) {
      ListNode* next = node->next;
      // DeleteItem must not use this list: last_ and current_ still name nodes being freed until
      // the loop ends.
      if (ownsItems_) DeleteItem(node->item);
      bldFree(node);
      node = next;
    }
  }
  structureChanged();
  last_ = current_ = nullptr;
  count_ = 0;
  currentIndex_ = -1;
  return 0;
}

int LinkedList::Next() {
  if (!last_ || current_ == last_) return 0;
  current_ = current_->next;
  ++currentIndex_;
  return 1;
}

int LinkedList::Prev() {
  if (!last_ || current_ == last_->next) return 0;
  current_ = current_->prev;
  --currentIndex_;
  return 1;
}

void* LinkedList::Get() const {
  if (!last_) {
    listError(kMsgListGetEmpty);
    return nullptr;
  }
  return current_->item;
}

void LinkedList::Update(void* item) {
  if (!last_) {
    listError(kMsgListUpdateEmpty);
    return;
  }
  // The old item goes first, so on an owning list the new item must not be the pointer already
  // held.
  if (ownsItems_) DeleteItem(current_->item);
  current_->item = item;
}

void LinkedList::SetPosition(const ListPosition* position) {
  // Node and index are taken unchecked: the position must come from this list, with no node added
  // or removed since.
  if (position && position->node) {
    current_ = position->node;
    currentIndex_ = position->index;
  } else {
    current_ = last_ ? last_->next : nullptr;
    currentIndex_ = last_ ? 0 : -1;
  }
}

int LinkedList::Find(const void* item) {
  SetPosition(nullptr);
  if (!last_) return 0;
  for (;;) {
    if (current_->item == item) return 1;
    if (!Next()) return 0;
  }
}

void LinkedList::SeekIndex(int32_t n) {
  if (!last_) return;
  if (n < 0) n = 0;
  if (n >= count_) n = count_ - 1;
  // Start from the nearest of the first node, the last node, the current node and the mark.
  ListPosition from{last_->next, 0};
  int32_t distance = n;
  auto consider = [&](ListNode* node, int32_t index) {
    // The strict comparison keeps the earlier candidate on a tie. In 100 nodes with n = 97,
    // current at 50 and the mark at 95, the last node at 99 is 2 away and wins over the equally
    // distant mark.
    if (node && std::abs(index - n) < distance) {
      from = ListPosition{node, index};
      distance = std::abs(index - n);
    }
  };
  consider(last_, count_ - 1);
  consider(current_, currentIndex_);
  consider(mark_.node, mark_.index);
  current_ = from.node;
  currentIndex_ = from.index;
  while (currentIndex_ < n) Next();
  while (currentIndex_ > n) Prev();
  // The mark outlives a later SetPosition, so going back to a saved row and seeking near here
  // again stays short.
  mark_ = ListPosition{current_, currentIndex_};
}
