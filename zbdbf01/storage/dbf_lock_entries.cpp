// Record lock entries of a table (see dbf_lock_entries.h).
#include "zbdbf01/storage/dbf_lock_entries.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr uint32_t kFirstSlots = 64;
// Slot arrays up to this size live in the table's pool; larger ones (hundreds of thousands of
// locked records, beyond what one pool block holds) in the C heap, freed with the table.
constexpr size_t kPoolSlotBytes = size_t{8} << 20;

bool inHeap(uint32_t slots) { return slots * sizeof(DbfLockEntry) > kPoolSlotBytes; }

DbfLockEntry* allocSlots(DbfTable* table, uint32_t slots) {
  if (inHeap(slots)) return static_cast<DbfLockEntry*>(std::calloc(slots, sizeof(DbfLockEntry)));
  return static_cast<DbfLockEntry*>(MEMALLOCZ(table->pool, slots * sizeof(DbfLockEntry)));
}

void releaseSlots(DbfTable* table) {
  if (table->recordLocks == nullptr) return;
  if (inHeap(table->recordLockSlots)) {
    std::free(table->recordLocks);
  } else {
    MEMFREE(table->pool, table->recordLocks);
  }
}

// Fibonacci hashing: consecutive records spread over the slots.
uint32_t homeOf(const DbfTable* table, uint32_t record) {
  const int bits = std::countr_zero(table->recordLockSlots);
  return static_cast<uint32_t>((uint64_t{record} * 2654435769u) >> (32 - bits)) &
         (table->recordLockSlots - 1);
}

// The slot holding the record, or the free slot where it would go.
uint32_t slotOf(const DbfTable* table, uint32_t record) {
  const uint32_t mask = table->recordLockSlots - 1;
  uint32_t i = homeOf(table, record);
  while (table->recordLocks[i].record != 0 && table->recordLocks[i].record != record) i = (i + 1) & mask;
  return i;
}

void freeSlots(DbfTable* table) {
  releaseSlots(table);
  table->recordLocks = nullptr;
  table->recordLockSlots = 0;
  table->recordLockCount = 0;
}

// Puts the entries into slots new slots of the table's pool.
void rehash(DbfTable* table, const std::vector<DbfLockEntry>& entries, uint32_t slots) {
  DbfLockEntry* fresh = allocSlots(table, slots);
  if (fresh == nullptr) utlRaise(kMsgNotEnoughMemory);
  releaseSlots(table);
  table->recordLocks = fresh;
  table->recordLockSlots = slots;
  table->recordLockCount = static_cast<uint32_t>(entries.size());
  for (const DbfLockEntry& e : entries) table->recordLocks[slotOf(table, e.record)] = e;
}

std::vector<DbfLockEntry> entriesOf(const DbfTable* table) {
  std::vector<DbfLockEntry> entries;
  entries.reserve(table->recordLockCount);
  for (uint32_t i = 0; i < table->recordLockSlots; ++i) {
    if (table->recordLocks[i].record != 0) entries.push_back(table->recordLocks[i]);
  }
  return entries;
}

}  // namespace

DbfLockEntry* lockEntryFind(const DbfTable* table, uint32_t record) {
  if (table->recordLockCount == 0) return nullptr;
  DbfLockEntry& slot = table->recordLocks[slotOf(table, record)];
  return slot.record == record ? &slot : nullptr;
}

DbfLockEntry* lockEntryMake(DbfTable* table, uint32_t record) {
  if (DbfLockEntry* found = lockEntryFind(table, record)) return found;
  if ((table->recordLockCount + 1) * 2 > table->recordLockSlots) {
    const uint32_t slots = table->recordLockSlots == 0 ? kFirstSlots : table->recordLockSlots * 2;
    if (slots > (1u << 30) / sizeof(DbfLockEntry)) utlRaise(kMsgNotEnoughMemory);
    rehash(table, entriesOf(table), slots);
  }
  DbfLockEntry& slot = table->recordLocks[slotOf(table, record)];
  slot = DbfLockEntry{record, 0, 0, false, 0};
  ++table->recordLockCount;
  return &slot;
}

void lockEntryRemove(DbfTable* table, uint32_t record) {
  if (lockEntryFind(table, record) == nullptr) return;
  ++table->recordLockReleases;
  const uint32_t mask = table->recordLockSlots - 1;
  uint32_t hole = slotOf(table, record);
  // Entries after the hole move back into it unless their home lies between the two (cyclically):
  // every entry stays reachable from its home without a free slot on the way.
  for (uint32_t j = (hole + 1) & mask; table->recordLocks[j].record != 0; j = (j + 1) & mask) {
    const uint32_t home = homeOf(table, table->recordLocks[j].record);
    const bool homeBetween = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (homeBetween) continue;
    table->recordLocks[hole] = table->recordLocks[j];
    hole = j;
  }
  table->recordLocks[hole] = DbfLockEntry{};
  if (--table->recordLockCount == 0) freeSlots(table);
}

void lockEntrySweep(DbfTable* table) {
  std::vector<DbfLockEntry> entries = entriesOf(table);
  std::erase_if(entries, [](const DbfLockEntry& e) { return !lockEntryRead(e) && e.writers == 0; });
  if (entries.size() == table->recordLockCount) return;
  ++table->recordLockReleases;
  if (entries.empty()) {
    freeSlots(table);
    return;
  }
  // Never fails for want of memory: the slots are re-used in place.
  std::memset(table->recordLocks, 0, table->recordLockSlots * sizeof(DbfLockEntry));
  table->recordLockCount = static_cast<uint32_t>(entries.size());
  for (const DbfLockEntry& e : entries) table->recordLocks[slotOf(table, e.record)] = e;
}

void lockEntriesFree(DbfTable* table) {
  ++table->recordLockReleases;
  freeSlots(table);
}
