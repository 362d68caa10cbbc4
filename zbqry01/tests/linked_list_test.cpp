// LinkedList: the current position after every operation, walked at random against a model,
// owning and not owning its items; misuse on an empty list shows the error box.
#include "zbqry01/classes/linked_list.h"

#include <algorithm>
#include <random>
#include <vector>

#include "zbqry01/tests/qry_test_support.h"

namespace {

using LinkedListTest = qrytest::BuilderRun;

// A typed list whose items are counted when it deletes them.
struct CountingList : LinkedList {
  // Checks LinkedList by making the same random change to a list and to a plain vector, then
  // comparing the two after each step. The vector and an index model the items and the current
  // position, CountingList counts deletions, and expectMatches walks the ring. Items that leave a
  // list without being deleted are collected and freed by the test. Separate tests cover calls on
  // an empty list and failed node allocations, both of which must leave the list as it was.
  ~CountingList() override { Clear(); }
  // Called virtually by the list. The destructor above has to call Clear itself, because by the
  // time the base destructor runs this override can no longer be reached.
  void DeleteItem(void* item) override {
    ++deleted;
    bldFree(item);
  }
  int deleted = 0;
};

void* newItem() { return bldAlloc(8); }

// current is ignored for an empty model, where the list must report -1. The assertions here return
// only from this helper, so the caller has to check for fatal failures itself.
void expectMatches(LinkedList& list, const std::vector<void*>& model, int32_t current) {
  ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size()));
  ASSERT_EQ(list.CurrentIndex(), model.empty() ? -1 : current);
  if (model.empty()) return;
  EXPECT_EQ(list.Get(), model[static_cast<size_t>(current)]);
  // The ring is whole both ways, and last->next is the first node.
  ListNode* node = list.First();
  // After as many steps as there are items, node must have come round to the first node again,
  // which the next check confirms.
  for (size_t i = 0; i < model.size(); ++i, node = node->next) ASSERT_EQ(node->item, model[i]);
  EXPECT_EQ(node, list.First());
  EXPECT_EQ(list.Last()->item, model.back());
  EXPECT_EQ(list.First()->prev, list.Last());
}

// Fixed seeds make mt19937 repeat the same steps, so a failure can be reproduced from the seed and
// step in its message.
void randomWalk(bool owning, uint32_t seed) {
  SCOPED_TRACE(::testing::Message() << "seed " << seed << (owning ? " owning" : " not owning"));
  std::mt19937 random(seed);
  CountingList list;
  list.SetOwnsItems(owning);
  std::vector<void*> model;
  // Items the list has let go without deleting; they belong to the test until it frees them at the
  // end.
  std::vector<void*> unlinked;
  int32_t current = -1;
  int expectedDeleted = 0;
  for (int step = 0; step < 400; ++step) {
    const size_t n = model.size();
    switch (random() % 8) {
      case 0: {  // insert after: an empty list's first node, else after current
        void* item = newItem();
        ASSERT_EQ(list.InsertAfter(item), 0);
        // The new node becomes current: index 0 in an empty list, otherwise one past the old
        // position.
        current = n == 0 ? 0 : current + 1;
        model.insert(model.begin() + current, item);
        break;
      }
      case 1: {  // insert before keeps the index, now naming the new node
        void* item = newItem();
        ASSERT_EQ(list.InsertBefore(item), 0);
        if (n == 0) current = 0;
        model.insert(model.begin() + current, item);
        break;
      }
      case 2:
        // Skipped when empty, because the call would raise the error box, which has its own test.
        if (n == 0) break;
        // Linking out hands the item back even from an owning list, so expectedDeleted does not
        // change.
        unlinked.push_back(list.LinkOut());
        ASSERT_EQ(unlinked.back(), model[static_cast<size_t>(current)]);
        model.erase(model.begin() + current);
        // The following node takes over the index, except at the end, where the position steps
        // back. Removing index 2 of three gives 1, and removing the only item gives -1.
        if (current == static_cast<int32_t>(model.size())) --current;
        break;
      case 3: EXPECT_EQ(list.Next(), n > 0 && current + 1 < static_cast<int32_t>(n) ? 1 : 0);
        if (n > 0 && current + 1 < static_cast<int32_t>(n)) ++current;
        break;
      case 4: EXPECT_EQ(list.Prev(), n > 0 && current > 0 ? 1 : 0);
        if (n > 0 && current > 0) --current;
        break;
      case 5: {
        const int32_t target = n ? static_cast<int32_t>(random() % n) : 0;
        list.SeekIndex(target);
        if (n) current = target;
        break;
      }
      case 6:
        if (n == 0) break;
        if (random() % 2) {
          void* item = model[random() % n];
          EXPECT_EQ(list.Find(item), 1);
          current = static_cast<int32_t>(std::find(model.begin(), model.end(), item) - model.begin());
        } else {
          // Not on the list: current ends at the last node.
          EXPECT_EQ(list.Find(&model), 0);
          current = static_cast<int32_t>(n) - 1;
        }
        break;
      case 7: {
        if (n == 0) break;
        void* item = newItem();
        // Replacing an item deletes the old one only when the list owns it; otherwise it passes
        // back to the test.
        if (owning) ++expectedDeleted;
        else unlinked.push_back(model[static_cast<size_t>(current)]);
        list.Update(item);
        model[static_cast<size_t>(current)] = item;
        break;
      }
    }
    ASSERT_NO_FATAL_FAILURE(expectMatches(list, model, current)) << "step " << step;
    ASSERT_EQ(list.deleted, expectedDeleted);
  }
  const ListPosition saved = list.GetPosition();
  // A null position means the first node. The saved one must then bring the old position back,
  // also on an empty list.
  list.SetPosition(nullptr);
  if (!model.empty()) {
    EXPECT_EQ(list.CurrentIndex(), 0);
  }
  list.SetPosition(&saved);
  EXPECT_EQ(list.CurrentIndex(), model.empty() ? -1 : current);
  list.Clear();
  // An owning list deletes each item exactly once; the others stay the caller's.
  EXPECT_EQ(list.deleted, expectedDeleted + (owning ? static_cast<int>(model.size()) : 0));
  // Freed only after Clear, and only when the list did not delete them itself.
  if (!owning) {
    for (void* item : model) bldFree(item);
  }
  for (void* item : unlinked) bldFree(item);
  expectMatches(list, {}, -1);
}

TEST_F(LinkedListTest, CurrentPositionFollowsTheModel) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    randomWalk(true, seed);
    randomWalk(false, seed);
  }
}

TEST_F(LinkedListTest, MisuseOfAnEmptyListShowsItsErrorAndChangesNothing) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  LinkedList list;
  // Five misuses but three boxes: LinkOut, Get and Update report an error, while Next and Prev
  // just return 0.
  EXPECT_EQ(list.LinkOut(), nullptr);
  EXPECT_EQ(list.Get(), nullptr);
  list.Update(nullptr);
  EXPECT_EQ(list.Next(), 0);
  EXPECT_EQ(list.Prev(), 0);
  const auto& boxes = win::RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Attempted linkout from empty list\r\nQuery Builder error #9000");
  EXPECT_EQ(boxes[1].text, "Attempted get from empty list\r\nQuery Builder error #9001");
  EXPECT_EQ(boxes[2].text, "Attempted update of empty list\r\nQuery Builder error #9002");
  EXPECT_EQ(boxes[0].type, win::MB_ICONEXCLAMATION | win::MB_TASKMODAL);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(LinkedListTest, FailedNodeAllocationsLeaveTheListUnchanged) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDCANCEL; });
  LinkedList list;
  int item = 0;
  ASSERT_EQ(list.InsertAfter(&item), 0);
  bldSetPoolAllocForTesting([](MemPool, uint32_t) noexcept -> void* { return nullptr; });
  EXPECT_EQ(list.InsertBefore(&item), -1);
  EXPECT_EQ(list.InsertAfter(&item), -1);
  // A constructor has no result to return, so the failed node shows only as a count of 0.
  LinkedList one(&item, false);
  bldSetPoolAllocForTesting(nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(one.Count(), 0);
  // The allocation was given up once (the out-of-memory box), then the list's own 9004.
  const auto& boxes = win::RecordedMessageBoxes();
  // Only the last box is checked, as the out-of-memory box comes before it.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Not enough memory for List\r\nQuery Builder error #9004");
}

}  // namespace
