// The records of a sorted result kept in row order (see sel_row_images.h).
#include "zbdbf01/sql/select/sel_row_images.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zbdbf01/storage/dbf_table.h"

namespace {

// Limits both the write buffer and the block read back, always in whole entries: with entries of
// 100 bytes a block holds 655 of them. An entry larger than this gets a buffer and a block of its
// own size.
constexpr uint32_t kImageBlockBytes = 64 * 1024;

// Made when the library loads, so that it outlives the exit handler that ends the statements.
std::unordered_map<const DbfStatement*, std::unique_ptr<SelRowImages>> gImageRegistry;

std::unordered_map<const DbfStatement*, std::unique_ptr<SelRowImages>>& imageRegistry() { return gImageRegistry; }

}  // namespace

// Two tables with records of 50 and 30 bytes give imageBytes_ 80 and an entry of 4 * 2 + 80 = 88
// bytes.
SelRowImages::SelRowImages(const DbfStatement* statement) : uses_(statement->tableCount) {
  for (const DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    imageBytes_ += use->table->recordLength;
  }
  entrySize_ = 4u * uses_ + imageBytes_;
  written_.reserve(std::max(kImageBlockBytes, entrySize_));
}

void SelRowImages::flush() {
  if (written_.empty()) return;
  // The waiting entries are the last ones counted, so they start at count_ less their number: with
  // 1000 appended and 345 waiting, at entry 655.
  file_.write(uint64_t{count_ - static_cast<uint32_t>(written_.size() / entrySize_)} * entrySize_,
              written_.data(), static_cast<uint32_t>(written_.size()));
  written_.clear();
}

void SelRowImages::append(const uint32_t* records, const uint8_t* images) {
  // The reserved capacity is the flush threshold; clear() in flush keeps it.
  if (written_.size() + entrySize_ > written_.capacity()) flush();
  const size_t at = written_.size();
  written_.resize(at + entrySize_);
  std::memcpy(written_.data() + at, records, 4u * uses_);
  std::memcpy(written_.data() + at + 4u * uses_, images, imageBytes_);
  ++count_;
}

void SelRowImages::finish() {
  flush();
  written_.shrink_to_fit();
}

bool SelRowImages::load(DbfStatement* statement, uint32_t r, const int32_t* entries) {
  if (r == 0 || r > count_ || statement->cursorName != nullptr) return false;
  for (const DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    if (use->table->recordLockCount != 0 || use->table->pending != nullptr) return false;
  }
  const uint32_t index = r - 1;
  if (index < blockFirst_ || index >= blockFirst_ + blockCount_) {
    flush();  // the block may reach rows still waiting to be written
    const uint32_t perBlock = std::max<uint32_t>(1, kImageBlockBytes / entrySize_);
    // Blocks start at multiples of perBlock: with 655 per block, index 700 loads from 655. A block
    // cut short by count_ is read again once a later row of it is asked for.
    blockFirst_ = index - index % perBlock;
    blockCount_ = std::min(perBlock, count_ - blockFirst_);
    block_.resize(size_t{blockCount_} * entrySize_);
    file_.read(uint64_t{blockFirst_} * entrySize_, block_.data(), static_cast<uint32_t>(block_.size()));
  }
  const uint8_t* entry = block_.data() + size_t{index - blockFirst_} * entrySize_;
  // Checked before any use is touched, so a refusal leaves the statement as it was.
  if (std::memcmp(entry, entries, 4u * uses_) != 0) return false;
  // Fixed before entry starts to move: from here entry steps through the record numbers and image
  // through the records.
  const uint8_t* image = entry + 4u * uses_;
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    const uint16_t length = use->table->recordLength;
    std::memcpy(use->recordBuffer, image, length);
    image += length;
    std::memcpy(&use->currentRecord, entry, 4);
    entry += 4;
    use->stateFlags = static_cast<uint8_t>(use->stateFlags & ~(kStateBufferStale | kStateDeleted | kStateReadUnderLock));
    // The deleted state comes from the record's first byte, as no table read sets it here.
    if (use->recordBuffer[0] == dbf::kDeletedFlag) use->stateFlags |= kStateDeleted;
  }
  return true;
}

SelRowImages* selRowImagesOf(const DbfStatement* statement) {
  auto& registry = imageRegistry();
  if (registry.empty()) return nullptr;
  const auto found = registry.find(statement);
  return found == registry.end() ? nullptr : found->second.get();
}

void selKeepRowImages(const DbfStatement* statement, std::unique_ptr<SelRowImages> images) {
  // Images kept earlier for the statement are destroyed here, and their work file with them.
  imageRegistry()[statement] = std::move(images);
}

void selDropRowImages(const DbfStatement* statement) {
  auto& registry = imageRegistry();
  if (!registry.empty()) registry.erase(statement);
}
