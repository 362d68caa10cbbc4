// Ordered page writes of one change of a tag (see idx_writes.h).
#include "zbdbf01/index/idx_writes.h"

#include <algorithm>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"

// Collects the page images of one change, one per page number, and writes them in an order that
// depends on whether keys went in or out. flush journals the old contents first, then sorts the
// images and writes them around the headers. The images stay in the object afterwards, so imageOf
// can still be asked for them.
void IdxPageWrites::add(uint32_t page, uint16_t level, std::span<const uint8_t> bytes) {
  for (Image& image : pages_) {
    if (image.page == page) {
      image.level = level;
      image.bytes.assign(bytes.begin(), bytes.end());
      return;
    }
  }
  pages_.push_back({page, level, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

void IdxPageWrites::flush(const IdxFile* file, uint32_t firstNew, Order order, uint32_t tagHeader,
                          const std::function<void()>& writeHeaders) {
  // The headers live in the file's first 40 bytes (NDX, NTX, the MDX's next free block) and the
  // tag header's first 8 (MDX).
  dbf::journalCapture(file->handle, 0, 40);
  if (tagHeader != 0) dbf::journalCapture(file->handle, tagHeader, 8);
  for (const Image& image : pages_) dbf::journalCapture(file->handle, uint64_t{image.page} * idx::kBlockSize, image.bytes.size());
  auto write = [&](const Image& image) { dbf::writeAt(file->handle, image.page * idx::kBlockSize, image.bytes); };
  auto isNew = [&](const Image& image) { return image.page >= firstNew; };
  // For firstNew 12 and images of leaves 12 and 5 and their parent 3, an insertion writes 12,
  // headers, 3, 5; a deletion writes 12, 5, 3, headers.
  std::stable_sort(pages_.begin(), pages_.end(), [&](const Image& a, const Image& b) {
    if (isNew(a) != isNew(b)) return isNew(a);
    return order == Order::kInsert ? a.level > b.level : a.level < b.level;
  });
  auto firstOld = std::find_if_not(pages_.begin(), pages_.end(), isNew);
  std::for_each(pages_.begin(), firstOld, write);
  if (order == Order::kInsert) writeHeaders();
  std::for_each(firstOld, pages_.end(), write);
  if (order == Order::kDelete) writeHeaders();
}

// The span points into the held image, so a later add() may invalidate it.
std::span<const uint8_t> IdxPageWrites::imageOf(uint32_t page) const {
  for (const Image& image : pages_) {
    if (image.page == page) return image.bytes;
  }
  return {};
}
