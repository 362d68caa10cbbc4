// Naming, choosing, listing and describing indexes (see idx_names.h).
#include "zbdbf01/index/idx_names.h"

#include <cstring>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_mdx_tags.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

// Resolves index names against the files a table use has open, and reads names and key expressions
// straight from index files on disk. The first group walks the table's shared list of open files
// and skips those whose useMask lacks the use's bit, so each use sees just its own indexes.
// idxSetOrder turns a name into a file and tag number, and idxCloseByName goes through it to drop
// the controlling index before detaching. idxDescribe and idxListTags need no open table: they
// open the file for the call and turn raised errors into empty results.
bool idxSameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (win::AnsiUpperChar(a[i]) != win::AnsiUpperChar(b[i])) return false;
  }
  return true;
}

// Checks the text from both ends, skipping blanks before the word, before the opening parenthesis
// and after the closing one. A NUL inside the word is a mismatch, so a short text stops the scan
// at its end.
int16_t idxParseDescend(char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  static constexpr char kWord[] = "DESCEND";
  for (size_t i = 0; kWord[i] != '\0'; ++i, ++p) {
    if (win::AnsiUpperChar(*p) != kWord[i]) return 0;
  }
  while (*p == ' ') ++p;
  if (*p != '(') return 0;
  const char* inner = p + 1;
  size_t end = std::strlen(inner);
  while (end > 0 && inner[end - 1] == ' ') --end;
  if (end == 0 || inner[end - 1] != ')') return 0;
  // The two regions overlap, hence memmove. For DESCEND(NAME) the inner text is NAME) with end 5,
  // so 4 characters move to the front and the NUL goes to position 4.
  std::memmove(text, inner, end - 1);
  text[end - 1] = '\0';
  return 1;
}

namespace {

std::string fileNameOnly(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash != nullptr ? slash + 1 : path;
}

// Cuts at the first dot of the file name, so A.B.NDX gives A; without a dot the name stays whole.
std::string baseNameOnly(const char* path) {
  std::string name = fileNameOnly(path);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A tag's name as uses choose it: the MDX tag name, or the base name of an NDX or NTX file.
std::string tagNameOf(const IdxFile* f, const IdxTag& tag) {
  return idxKind(f) == idx::Kind::kMdx ? std::string(tag.tagName) : baseNameOnly(f->fileName);
}

bool usesFile(const DbfTableUse* use, const IdxFile* f) { return (f->useMask & use->useBit) != 0; }

}  // namespace

void idxSetOrder(DbfTableUse* use, const char* name) {
  while (*name == ' ') ++name;
  // The old order goes before the search, so a name that matches nothing leaves the use with no
  // controlling index when the error is raised.
  if (use->index != nullptr) idxSetControlling(use, nullptr, 0);
  if (*name == '\0') return;
  for (IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    if (!usesFile(use, f)) continue;
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      // The first match wins. The list is newest first, so of two equal names the one in the file
      // opened last is chosen.
      if (idxSameName(tagNameOf(f, f->tags[t]), name)) {
        idxSetControlling(use, f, t);
        return;
      }
    }
  }
  utlRaiseError(kMsgIdxNotOpen, name);
}

std::string idxNameAt(DbfTableUse* use, uint16_t n, bool perTag) {
  // Files are listed in the order they were opened: the table's list has the newest first.
  std::vector<IdxFile*> files;
  for (IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    if (usesFile(use, f)) files.insert(files.begin(), f);
  }
  // The counter runs on across files. With A.NDX opened first and then B.MDX holding two tags, n =
  // 2 is past the end by file, but gives the second tag of B.MDX with perTag.
  uint16_t i = 0;
  for (IdxFile* f : files) {
    if (!perTag) {
      if (i++ == n) return fileNameOnly(f->fileName);
      continue;
    }
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      if (i++ == n) return tagNameOf(f, f->tags[t]);
    }
  }
  return {};
}

void idxCloseByName(DbfTableUse* use, const char* name) {
  std::string wanted;
  if (name != nullptr) {
    wanted = fileNameOnly(name);
    win::AnsiUpper(wanted.data());
  }
  for (IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    if (!usesFile(use, f)) continue;
    if (name != nullptr && !idxSameName(fileNameOnly(f->fileName), wanted)) continue;
    // Must happen while the file still belongs to the use, or use->index would go on pointing to a
    // detached file.
    if (use->index == f) idxSetOrder(use, "");
    f->useMask &= static_cast<uint16_t>(~use->useBit);
    if (name != nullptr) return;
  }
  if (name != nullptr) utlRaiseError(kMsgIdxBadName, name);
}

namespace {

bool isMdxName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && win::AnsiUpperChar(dot[1]) == 'M';
}

bool isNtxName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && dot[1] != '\0' && win::AnsiUpperChar(dot[2]) == 'T';
}

// Keeps a file open for reading, shared with other openers, until the scope ends. The constructor
// drops the error code of a failed open and leaves handle 0, which callers must test.
struct ReadOnlyFile {
  explicit ReadOnlyFile(const char* name) {
    char full[kUtlPathSize] = {};
    std::strncpy(full, name, sizeof full - 1);
    utlFullPath(full);
    if (dbf::openFile(full, false, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &handle) != 0) handle = 0;
  }
  ~ReadOnlyFile() { dbf::closeFile(handle); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  dos::Handle handle = 0;
};

// Converts over the same buffer, which is the function's own copy; without oem the text comes back
// as given.
std::string convertName(bool oem, std::string text, bool toOem) {
  if (oem) {
    if (toOem) {
      win::AnsiToOem(text.c_str(), text.data());
    } else {
      win::OemToAnsi(text.c_str(), text.data());
    }
  }
  return text;
}

// The expression and flags of an NDX or NTX header, by what its first 512 bytes look like.
void describeSingle(const uint8_t* b, bool ntx, std::string* text, uint16_t* flags) {
  const std::span<const uint8_t> page(b, 512);
  if (ntx) {
    *text = idx::textAt(page, 22, 253);
    *flags = dbf::readLe16(page, 278) == 1 ? 1 : 0;
    return;
  }
  // Recognises NDX II by arithmetic: 512 bytes less a 1-byte count and a 2-byte last child leave
  // 509 for entries, so an entry size of 14 must come with 36 keys per page. The zero test keeps
  // the division defined.
  if (b[7] != 0 && 509 / b[7] == b[8]) {
    *text = idx::textAt(page, 10, idx::kExpressionSize);
    return;
  }
  const uint16_t entry = dbf::readLe16(page, 18);
  // The same test for NDX III, where a 4-byte count and a 4-byte last child leave 504: entries of
  // 28 bytes give 18 keys. A page that passes neither test leaves the text empty.
  if (entry != 0 && 504 / entry == dbf::readLe16(page, 14)) {
    *text = idx::textAt(page, 24, idx::kExpressionSize);
    const bool two = dbf::readLe16(page, 20) == 2;
    *flags = (two ? (b[23] & 0x40) != 0 : b[23] != 0) ? 1 : 0;
  }
}

}  // namespace

void idxDescribe(bool oem, const char* fileName, const char* tagName, std::string* text,
                 uint16_t* flags) {
  text->clear();
  *flags = 0;
  if (utlCatch([&] {
        ReadOnlyFile file(fileName);
        if (file.handle == 0) return;
        if (isMdxName(fileName)) {
          // The file holds tag names in its own character set, so the wanted name is converted
          // before the search.
          const auto at = idx::findTag(file.handle, convertName(oem, tagName, true),
                                       kMsgIdxInvalidDbase3, fileName);
          if (at.found != 0) return;
          uint8_t head[idx::kTagHeaderRead];
          if (dbf::readAt(file.handle, at.tag.headerBlock * idx::kBlockSize, head) < sizeof head) return;
          *text = idx::textAt(head, 24, idx::kExpressionSize);
          *flags = static_cast<uint16_t>(((head[8] & idx::kKeyDescending) ? 2 : 0) | ((head[8] & idx::kKeyUnique) ? 1 : 0));
        } else {
          uint8_t page[512] = {};
          if (dbf::readAt(file.handle, 0, page) < sizeof page) return;
          describeSingle(page, isNtxName(fileName), text, flags);
        }
        *text = convertName(oem, *text, false);
      })) {
    // The error may come after text was filled, so the results are reset along with the pending
    // error.
    utlClearPendingError();
    text->clear();
    *flags = 0;
  }
}

int16_t idxListTags(bool oem, const char* fileName, std::string* out) {
  out->clear();
  if (!isMdxName(fileName)) return 1;
  if (utlCatch([&] {
        ReadOnlyFile file(fileName);
        if (file.handle == 0) return;
        uint8_t head[idx::kMdxHeaderRead];
        if (dbf::readAt(file.handle, 0, head) < sizeof head) return;
        const uint32_t count = dbf::readLe16(head, 28);
        if (count >= idx::kMdxTagSlots) return;
        for (uint32_t i = 1; i <= count; ++i) {
          const auto e = idx::readTagEntry(file.handle, i);
          // An entry that cannot be read ends the list but keeps the names before it, while a
          // raised error empties the list.
          if (!e) return;
          std::string name = convertName(oem, e->name, false);
          // Gives every tag 12 bytes, so tag n starts at 12 * n: a 4-letter name gets 7 NULs of
          // padding and then the closing one.
          name.resize(11, '\0');
          *out += name;
          *out += '\0';
        }
      })) {
    utlClearPendingError();
    out->clear();
  }
  return 0;
}

std::string idxWithExtension(std::string name, const char* ext) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\/");
  // A dot before the last separator belongs to a directory. In C:\A.B\X the dot is at 4 and the
  // separator at 6, so nothing is erased and ext is appended.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + "." + ext;
}
