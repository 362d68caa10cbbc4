// Reading, checking and writing the list cache file (layout in cmg_list_cache.h).
#include "zmutl01/connmgr/cmg_list_cache.h"

#include <cstring>

#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// The file calls take a 16-bit count, so larger images are moved in pieces of 32768 bytes.
constexpr uint32_t kChunk = 0x8000;

// Numbers are put together byte by byte, because a kind word follows texts of any length and may
// lie at an odd offset.
uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readLe32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void writeLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void writeLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Length of a NUL-terminated text starting at offset, or -1 when it has no terminator before end
// or is longer than max characters.
long textLength(const CacheImage& image, uint32_t offset, uint32_t end, uint32_t max) {
  const void* nul = std::memchr(image.data + offset, 0, end - offset);
  if (nul == nullptr) return -1;
  const auto n = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (image.data + offset));
  // max excludes the terminator, so callers pass a field's size less one.
  return n > max ? -1 : static_cast<long>(n);
}

// Doubles from 1024, so many small appends cause few resizes: a need of 5000 gives 8192. The limit
// is a power of two as well, so the capacity cannot overshoot it. Treat pointers into the data,
// such as those of a CacheEntry, as stale after a call that may grow it.
bool reserve(CacheImage* image, uint32_t size) {
  if (size <= image->capacity) return true;
  if (size > kCacheMaxFile) return false;
  uint32_t capacity = image->capacity < 1024 ? 1024 : image->capacity;
  while (capacity < size) capacity *= 2;
  if (image->data == nullptr) {
    image->data = static_cast<uint8_t*>(MEMALLOCZ(image->pool, capacity));
    if (image->data == nullptr) return false;
  } else if (memResize(image->pool, image->data, capacity) == 0) {
    return false;
  }
  image->capacity = capacity;
  return true;
}

// Walks both sections exactly as later readers do, because cacheEntryAt checks no bounds. Each
// text must end inside its own section.
bool sectionsSound(const CacheImage& image, const CacheHeader& h) {
  // Must come first: the walks subtract unsigned offsets, which would wrap if they were out of
  // order.
  if (h.tableOffset < kCacheHeaderSize || h.tableOffset > h.tableEnd || h.tableEnd > image.size)
    return false;
  // A database name is never empty: an empty one would be listed as the end of the listing.
  for (uint32_t p = kCacheHeaderSize; p < h.tableOffset;) {
    const long n = textLength(image, p, h.tableOffset, kCacheNameSize - 1);
    if (n <= 0) return false;
    p += static_cast<uint32_t>(n) + 1;
  }
  for (uint32_t p = h.tableOffset; p < h.tableEnd;) {
    // Accepts up to 255 characters for now; the limit for live entries is applied once the kind
    // word is known.
    const long owner = textLength(image, p, h.tableEnd, 255);
    if (owner < 0) return false;
    const uint32_t namePos = p + static_cast<uint32_t>(owner) + 1;
    // The owner's terminator may be the last byte of the section, leaving no room for a name; that
    // counts as a missing name.
    const long name =
        namePos < h.tableEnd ? textLength(image, namePos, h.tableEnd, kCacheTableSize - 1) : -1;
    if (name < 0) return false;
    const uint32_t kindPos = namePos + static_cast<uint32_t>(name) + 1;
    if (kindPos + 2 > h.tableEnd) return false;
    // An owner longer than its field, or a table without a name, is sound only as a removed
    // entry's leftover.
    const bool removed = image.data[p] == kCacheRemoved || readLe16(image.data + kindPos) == 0;
    if ((owner > kCacheOwnerSize - 1 || name == 0) && !removed) return false;
    p = kindPos + 2;
  }
  return true;
}

}  // namespace

void cacheCopyName(char* field, const char* text, uint16_t size) {
  utlStrCopyN(field, text != nullptr ? text : "", size);
}

void CacheHeader::encode(uint8_t* out) const {
  // Clears what the image held before, so that no old bytes remain behind the shorter texts.
  std::memset(out, 0, kCacheHeaderSize);
  const char* fields[] = {source, server, user, database, owner};
  for (int i = 0; i < 5; ++i)
    cacheCopyName(reinterpret_cast<char*>(out + 33 * i), fields[i], kCacheNameSize);
  // Five fields of 33 bytes end at 165. The numbers are written one at a time at fixed offsets,
  // because the struct's own layout may contain padding that the file does not have.
  writeLe16(out + 165, kind);
  writeLe32(out + 167, tableOffset);
  writeLe32(out + 171, tableEnd);
}

void CacheHeader::decode(const uint8_t* in) {
  char* fields[] = {source, server, user, database, owner};
  for (int i = 0; i < 5; ++i) {
    std::memcpy(fields[i], in + 33 * i, kCacheNameSize);
    fields[i][kCacheNameSize - 1] = '\0';  // a field without its terminator is cut
  }
  kind = readLe16(in + 165);
  tableOffset = readLe32(in + 167);
  tableEnd = readLe32(in + 171);
}

bool cacheLoad(dos::Handle file, CacheImage* image, CacheHeader* header, uint16_t* ioError) {
  *ioError = 0;
  uint32_t size = 0;
  if (uint16_t e = dos::FileSize(file, &size); e != 0) {
    *ioError = utlDosErrorToMessage(e);
    return false;
  }
  // The size is checked before memory is taken, and decode needs a full header. Here *ioError
  // stays 0, which marks the file as unsound rather than unreadable.
  if (size < kCacheHeaderSize || size > kCacheMaxFile || !reserve(image, size)) return false;
  for (uint32_t done = 0; done < size;) {
    const auto count = static_cast<uint16_t>(size - done < kChunk ? size - done : kChunk);
    uint16_t got = 0;
    if (uint16_t e = utlReadAt(file, static_cast<int32_t>(done), image->data + done, count, &got);
        e != 0) {
      *ioError = e;
      return false;
    }
    // The file ended before its reported size; without this test the loop would not end. Shorter
    // reads that return something simply continue.
    if (got == 0) return false;
    done += got;
  }
  image->size = size;
  header->decode(image->data);
  return sectionsSound(*image, *header);
}

// Keeps source, server and user, and clears the rest. Only the header struct is set; its bytes
// reach the image in cacheStore.
bool cacheReset(CacheImage* image, CacheHeader* header) {
  if (!reserve(image, kCacheHeaderSize)) return false;
  header->database[0] = header->owner[0] = '\0';
  header->kind = 0;
  header->tableOffset = header->tableEnd = kCacheHeaderSize;
  image->size = kCacheHeaderSize;
  return true;
}

bool cacheAppendDatabase(CacheImage* image, CacheHeader* header, const char* name) {
  char field[kCacheNameSize];
  // The name is copied before reserve, so it may point into the image even if the data moves.
  // Appending "SALES" to a fresh image adds 6 bytes and moves both offsets from 175 to 181.
  cacheCopyName(field, name, kCacheNameSize);
  const auto n = static_cast<uint32_t>(std::strlen(field) + 1);
  if (!reserve(image, header->tableEnd + n)) return false;
  // The ranges may overlap, hence memmove. Bytes of the table section are shifted up by the same n
  // as its offsets.
  std::memmove(image->data + header->tableOffset + n, image->data + header->tableOffset,
               header->tableEnd - header->tableOffset);
  std::memcpy(image->data + header->tableOffset, field, n);
  header->tableOffset += n;
  header->tableEnd += n;
  image->size = header->tableEnd;
  return true;
}

bool cacheAppendTable(CacheImage* image, CacheHeader* header, const char* owner, const char* name,
                      uint16_t kind) {
  char ownerField[kCacheOwnerSize], nameField[kCacheTableSize];
  // Both texts are cut and copied before the image can grow, as in cacheAppendDatabase.
  cacheCopyName(ownerField, owner, kCacheOwnerSize);
  cacheCopyName(nameField, name, kCacheTableSize);
  const auto a = static_cast<uint32_t>(std::strlen(ownerField) + 1);
  const auto b = static_cast<uint32_t>(std::strlen(nameField) + 1);
  if (!reserve(image, header->tableEnd + a + b + 2)) return false;
  uint8_t* p = image->data + header->tableEnd;
  std::memcpy(p, ownerField, a);
  std::memcpy(p + a, nameField, b);
  writeLe16(p + a + b, kind);
  // Owner "DBO" and table "T" take 4 + 2 + 2 = 8 bytes.
  header->tableEnd += a + b + 2;
  image->size = header->tableEnd;
  return true;
}

// The database section and the allocated memory stay, so a new table list can be appended at once.
void cacheClearTables(CacheImage* image, CacheHeader* header) {
  header->tableEnd = header->tableOffset;
  image->size = header->tableEnd;
}

// The offset must be the start of an entry below tableEnd. With "DBO" and "T" at 175, the name is
// at 179, the kind at 181 and the next entry at 183. Removed entries are returned too, so the
// caller has to test for both marks.
CacheEntry cacheEntryAt(const CacheImage& image, uint32_t offset) {
  CacheEntry e;
  e.owner = reinterpret_cast<const char*>(image.data + offset);
  e.name = e.owner + std::strlen(e.owner) + 1;
  e.kindOffset = offset + static_cast<uint32_t>(std::strlen(e.owner) + std::strlen(e.name) + 2);
  e.kind = readLe16(image.data + e.kindOffset);
  e.next = e.kindOffset + 2;
  return e;
}

// Changes only the image, so cacheStore must follow for the file to know. Neither mark alters an
// entry's length, so the offsets of later entries remain valid.
void cacheMarkRemoved(CacheImage* image, const CacheEntry& entry) {
  const auto ownerOffset =
      static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(entry.owner) - image->data);
  if (entry.owner[0] != '\0')
    image->data[ownerOffset] = kCacheRemoved;
  else
    writeLe16(image->data + entry.kindOffset, 0);
}

// The header goes into the image first, since the other functions change only the struct. The
// image must already have data, from cacheLoad or cacheReset.
uint16_t cacheStore(dos::Handle file, CacheImage* image, const CacheHeader& header) {
  header.encode(image->data);
  for (uint32_t done = 0; done < header.tableEnd;) {
    const auto count =
        static_cast<uint16_t>(header.tableEnd - done < kChunk ? header.tableEnd - done : kChunk);
    // The count is at least 1 inside the loop, so none of these writes cuts the file early.
    if (uint16_t e = utlWriteAt(file, static_cast<int32_t>(done), image->data + done, count);
        e != 0)
      return e;
    done += count;
  }
  // A zero-length write at the end cuts what an older, longer cache left behind.
  return utlWriteAt(file, static_cast<int32_t>(header.tableEnd), image->data, 0);
}

// The pool is kept and the capacity becomes 0, so the same image can be filled again and reserve
// will allocate anew.
void cacheFree(CacheImage* image) {
  if (image->data != nullptr) MEMFREE(image->pool, image->data);
  image->data = nullptr;
  image->size = image->capacity = 0;
}
