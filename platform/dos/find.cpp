// Find first and next with DOS wildcards. Matching follows DOS's 8.3 rule: pattern and name are
// both laid out as 8 name and 3 extension characters, blank-padded; "*" fills the rest of its part
// with "?", and "?" also matches a blank. So "*" finds only names without extension, "*.*" all.
// A Linux name that does not fit 8.3 is reported (and matched) by its alias (dos_alias.cpp).
// Letters compare case-blind; names are reported in upper case (ASCII letters only: no code page
// is applied).
//
// Attributes: plain files always qualify; folders, hidden and system entries only when the
// search asks for them. "." and ".." are listed in folders below a drive's root, as DOS does.
// A search takes a sorted snapshot of the folder at FindFirst; it is dropped when FindNext runs
// out or at FindClose.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "platform/dos/internal.h"

namespace dos {
namespace {

using Fcb = std::array<char, 11>;

struct Search {
  std::vector<FindData> entries;
  size_t next = 0;
};

std::map<int32_t, Search> gSearches;
int32_t gLastSearchId = 0;

void putPart(std::string_view part, char* field, size_t width) {
  for (size_t i = 0; i < width && i < part.size(); ++i) {
    if (part[i] == '*') {
      std::fill(field + i, field + width, '?');
      return;
    }
    field[i] = detail::upperAscii(part[i]);
  }
}

// The 8.3 layout of a pattern or a name: name part before the first dot, extension after it.
Fcb toFcb(std::string_view text) {
  Fcb fcb;
  fcb.fill(' ');
  if (text == "." || text == "..") {
    putPart(text, fcb.data(), 8);
    return fcb;
  }
  size_t dot = text.find('.');
  putPart(text.substr(0, dot), fcb.data(), 8);
  if (dot != std::string_view::npos) putPart(text.substr(dot + 1), fcb.data() + 8, 3);
  return fcb;
}

bool matches(const Fcb& pattern, const Fcb& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

void packTime(time_t when, FindData& data) {
  struct tm local {};
  localtime_r(&when, &local);
  if (local.tm_year < 80) {  // DOS dates begin in 1980
    data.date = (1 << 5) | 1;
    data.time = 0;
    return;
  }
  data.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                    local.tm_mday);
  data.time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// The folder and name parts of a search pattern ("D:\DATA\*.DBF" -> "D:\DATA\", "*.DBF").
void splitPattern(std::string_view pattern, std::string& folder, std::string& name) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  if (cut == std::string_view::npos) {
    folder = ".";
    name = pattern;
    return;
  }
  folder = pattern.substr(0, cut + 1);
  if (folder.size() == 2 && folder[1] == ':') folder += ".";  // "D:" means D:'s current directory
  name = pattern.substr(cut + 1);
}

bool isDriveRoot(const std::string& linuxFolder) {
  char dos[8];
  // A root's DOS form is "X:\"; a longer path does not fit the buffer or ends deeper.
  if (linuxFolder == "/") return true;
  return UnmapPath(linuxFolder.c_str(), dos, sizeof dos) && std::strlen(dos) == 3;
}

bool qualifies(uint8_t entryAttributes, uint8_t searchAttributes) {
  constexpr uint8_t kAskedFor = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (entryAttributes & kAskedFor & ~searchAttributes) == 0;
}

std::vector<FindData> listMatches(const std::string& folder, const Fcb& pattern,
                                  uint8_t attributes) {
  std::vector<FindData> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  bool root = isDriveRoot(folder);
  const std::vector<detail::Alias> aliases = detail::folderAliases(folder);
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    bool dots = name == "." || name == "..";
    if (dots && root) continue;
    std::string shown = detail::shownName(name, aliases);
    if (!matches(pattern, toFcb(shown))) continue;
    struct stat st;
    if (stat((folder + "/" + std::string(name)).c_str(), &st) != 0) continue;  // dangling link
    FindData data{};
    data.attributes = detail::attributesOf(name, st.st_mode);
    if (!qualifies(data.attributes, attributes)) continue;
    packTime(st.st_mtime, data);
    data.size =
        S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
    std::strncpy(data.name, shown.c_str(), sizeof data.name - 1);
    found.push_back(data);
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const FindData& a, const FindData& b) { return std::strcmp(a.name, b.name) < 0; });
  return found;
}

}  // namespace

uint16_t FindFirst(const char* pattern, uint8_t attributes, FindData* data) {
  if (pattern == nullptr || data == nullptr) return kErrInvalidFunction;
  data->searchId = 0;
  std::string folderPart, namePart;
  splitPattern(pattern, folderPart, namePart);
  std::string folder;
  if (uint16_t error = detail::mapForFileCall(folderPart.c_str(), folder)) return error;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  // Only volume labels asked for: there are none here.
  if (attributes == kAttrVolume || namePart.empty()) return kErrNoMoreFiles;
  Search search{listMatches(folder, toFcb(namePart), attributes), 0};
  if (search.entries.empty()) return kErrNoMoreFiles;
  int32_t id = ++gLastSearchId;
  if (id <= 0) id = gLastSearchId = 1;
  gSearches[id] = std::move(search);
  data->searchId = id;
  return FindNext(data);
}

uint16_t FindNext(FindData* data) {
  if (data == nullptr) return kErrInvalidFunction;
  auto search = gSearches.find(data->searchId);
  if (search == gSearches.end()) return kErrNoMoreFiles;
  Search& s = search->second;
  if (s.next >= s.entries.size()) {
    gSearches.erase(search);
    return kErrNoMoreFiles;
  }
  int32_t id = data->searchId;
  *data = s.entries[s.next++];
  data->searchId = id;
  return 0;
}

void FindClose(FindData* data) {
  if (data == nullptr) return;
  gSearches.erase(data->searchId);
  data->searchId = 0;
}

}  // namespace dos
