// The list cache file: the table lists of database sources kept between listings. Numbers are
// little-endian; texts are NUL-terminated.
//
//   offset  size  field
//   0       33    data source name
//   33      33    server name
//   66      33    user name
//   99      33    current database when the list was made
//   132     33    owner filter of the listing that made it
//   165     2     kind word of that listing (which kinds the table section holds)
//   167     4     offset of the table section (the end of the database section)
//   171     4     offset of the end of the table section
//   175           database section: names, each NUL-terminated
//   (167)         table section: owner NUL, table name NUL, 16-bit kind (1, 2, 4, 8 or 0x10)
//
// A table entry whose owner's first byte is 1 has been removed; so has one whose kind is 0 (the
// mark used when the owner is empty, since a byte written over an empty owner's terminator would
// join the owner and the name). The file is read whole and checked before use: offsets beyond the
// file or out of order, and texts without a terminator or longer than their fields, make it
// corrupt, and a corrupt cache is rebuilt.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"
#include "zmutl01/include/zb_mem.h"

constexpr uint32_t kCacheHeaderSize = 175;
constexpr uint16_t kCacheNameSize = 33;     // header texts and database names: 32 characters
constexpr uint16_t kCacheOwnerSize = 33;    // owner of a table entry
constexpr uint16_t kCacheTableSize = 129;   // table name of a table entry
constexpr uint32_t kCacheMaxFile = 4u << 20;
constexpr uint8_t kCacheRemoved = 1;

struct CacheHeader {
  char source[kCacheNameSize];
  char server[kCacheNameSize];
  char user[kCacheNameSize];
  char database[kCacheNameSize];
  char owner[kCacheNameSize];
  uint16_t kind;
  uint32_t tableOffset;
  uint32_t tableEnd;

  void encode(uint8_t* out) const;
  void decode(const uint8_t* in);
};

// The file's bytes in memory, in a pool: the header and both sections.
struct CacheImage {
  MemPool pool;
  uint8_t* data;
  uint32_t size;
  uint32_t capacity;
};

// One table entry read from the image.
struct CacheEntry {
  const char* owner;
  const char* name;
  uint16_t kind;
  uint32_t kindOffset;  // where the kind word is, for marking
  uint32_t next;        // offset of the entry after it
};

// Reads the whole file into the image and checks it. False when it is not a sound cache (the
// caller rebuilds it); *ioError gets a file error's message id (0 when the file was only unsound).
bool cacheLoad(dos::Handle file, CacheImage* image, CacheHeader* header, uint16_t* ioError);
// A fresh image: the header's names, empty sections.
bool cacheReset(CacheImage* image, CacheHeader* header);
// Appends a database name (cut to 32 characters); the table section must be empty. False when
// memory runs out.
bool cacheAppendDatabase(CacheImage* image, CacheHeader* header, const char* name);
// Appends a table entry at the end of the table section. False when memory runs out.
bool cacheAppendTable(CacheImage* image, CacheHeader* header, const char* owner,
                      const char* name, uint16_t kind);
// Empties the table section.
void cacheClearTables(CacheImage* image, CacheHeader* header);
// The entry at offset (inside a checked image).
CacheEntry cacheEntryAt(const CacheImage& image, uint32_t offset);
// Marks an entry removed.
void cacheMarkRemoved(CacheImage* image, const CacheEntry& entry);
// Writes the header and the sections and cuts the file there. 0 or a file error's message id.
uint16_t cacheStore(dos::Handle file, CacheImage* image, const CacheHeader& header);
void cacheFree(CacheImage* image);
// Copies text into a field of size bytes, cut to fit.
void cacheCopyName(char* field, const char* text, uint16_t size);
