// Profile files: WIN.INI and private profiles in the Windows directory, read and written with the
// Windows rules. Sections ("[name]") and keys compare case-blind; a line whose first non-blank is
// ';' is a comment; names and values lose surrounding blanks; the first matching section and key
// win; a value in matching quotes loses them. Files are read with LF or CR LF line ends and
// written with CR LF; a write goes to a new file that then replaces the old one, so a failure
// never leaves half a file behind.
#include "platform/kernel/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file.h"
#include "platform/keyboard/ansi_internal.h"

namespace win {
namespace {

constexpr const char* kWinIni = "WIN.INI";

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string windowsDirectory() {
  if (const char* dir = std::getenv("ZB_WINDIR"); dir && *dir) {
    std::string d(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
  }
  const char* home = std::getenv("HOME");
  std::string d = std::string(home && *home ? home : "/tmp") + "/.zbwin";
  mkdir(d.c_str(), 0777);
  return d;
}

// The Linux path of a profile file. A bare name lives in the Windows directory, matched
// case-blind against the names there; a name with a folder is a DOS path.
std::string profilePath(const char* fileName) {
  std::string_view name(fileName);
  if (name.find_first_of("\\/:") != std::string_view::npos) {
    char mapped[PATH_MAX];
    return dos::MapPath(fileName, mapped, sizeof mapped) ? std::string(mapped) : std::string();
  }
  std::string dir = windowsDirectory();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (detail::sameTextCaseBlind(e->d_name, name)) {
        std::string found = dir + "/" + e->d_name;
        closedir(d);
        return found;
      }
    }
    closedir(d);
  }
  return dir + "/" + std::string(name);
}

// A profile file as lines (without line ends).
struct Profile {
  std::vector<std::string> lines;
  bool existed = false;
};

Profile readProfile(const std::string& path) {
  Profile p;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return p;
  p.existed = true;
  std::string text;
  char buffer[8192];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    p.lines.push_back(std::move(line));
    start = end + 1;
  }
  return p;
}

// The mode a rewritten profile keeps: the old file's, or what a new file would get.
mode_t profileMode(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool writeProfile(const std::string& path, const Profile& p) {
  std::string text;
  for (const std::string& line : p.lines) text += line + "\r\n";
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, profileMode(path)) == 0 && writeAll(fd, text);
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// The section name of a "[name]" line; false for other lines.
bool sectionOf(std::string_view line, std::string_view* name) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() != '[') return false;
  size_t close = t.find(']');
  *name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// Key and value of a "key=value" line; false for comments and lines without '='.
bool entryOf(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = trim(t.substr(0, eq));
  *value = trim(t.substr(eq + 1));
  return true;
}

// Line range [first, end) of the body of a section; first == npos when the section is missing.
struct SectionRange {
  size_t header = std::string::npos, first = std::string::npos, end = 0;
};

SectionRange findSection(const Profile& p, std::string_view section) {
  SectionRange r;
  for (size_t i = 0; i < p.lines.size(); ++i) {
    std::string_view name;
    if (!sectionOf(p.lines[i], &name)) continue;
    if (r.header != std::string::npos) {
      r.end = i;
      return r;
    }
    if (detail::sameTextCaseBlind(name, section)) {
      r.header = i;
      r.first = i + 1;
    }
  }
  if (r.header != std::string::npos) r.end = p.lines.size();
  return r;
}

size_t findKey(const Profile& p, const SectionRange& r, std::string_view key) {
  if (r.first == std::string::npos) return std::string::npos;
  for (size_t i = r.first; i < r.end; ++i) {
    std::string_view k, v;
    if (entryOf(p.lines[i], &k, &v) && detail::sameTextCaseBlind(k, key)) return i;
  }
  return std::string::npos;
}

// Copies at most size - 1 characters and terminates; returns the count copied.
int copyOut(std::string_view text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Names separated by NULs, ended by a second NUL. When they do not fit, the last one is cut and
// the result is size - 2, as Windows reports it.
int copyList(const std::vector<std::string_view>& names, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  const size_t cap = static_cast<size_t>(size);
  size_t at = 0;
  for (std::string_view name : names) {
    if (at + name.size() + 2 > cap) {  // the name, its NUL and the final NUL
      if (at + 2 <= cap) {
        size_t n = cap - 2 - at;
        if (n > 0) std::memcpy(buffer + at, name.data(), n);
        buffer[at + n] = '\0';
        buffer[at + n + 1] = '\0';
      } else {
        buffer[cap - 1] = '\0';
      }
      return size - 2;
    }
    if (!name.empty()) std::memcpy(buffer + at, name.data(), name.size());
    at += name.size();
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  if (at == 0) buffer[1] = '\0';
  return static_cast<int>(at);
}

// The value of a key; false when the section or the key is missing.
bool findValue(const Profile& p, const char* section, const char* key, std::string_view* value) {
  size_t at = findKey(p, findSection(p, section), key);
  if (at == std::string::npos) return false;
  std::string_view k, v;
  entryOf(p.lines[at], &k, &v);
  // A value in single or double quotes is given without them.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  *value = v;
  return true;
}

int getString(const char* section, const char* key, const char* defaultValue, char* buffer,
              int size, const std::string& path) {
  Profile p = readProfile(path);
  std::vector<std::string_view> names;
  if (!section) {
    for (const std::string& line : p.lines) {
      std::string_view name;
      if (sectionOf(line, &name)) names.push_back(name);
    }
    return copyList(names, buffer, size);
  }
  if (!key) {
    SectionRange r = findSection(p, section);
    for (size_t i = r.first; r.first != std::string::npos && i < r.end; ++i) {
      std::string_view k, v;
      if (entryOf(p.lines[i], &k, &v)) names.push_back(k);
    }
    return copyList(names, buffer, size);
  }
  std::string_view value;
  if (!findValue(p, section, key, &value)) value = trim(defaultValue ? defaultValue : "");
  return copyOut(value, buffer, size);
}

// A missing key gives the default; a value that does not begin with a number gives 0.
UINT getInt(const char* section, const char* key, int defaultValue, const std::string& path) {
  Profile p = readProfile(path);
  std::string_view text;
  if (!section || !key || !findValue(p, section, key, &text)) {
    return static_cast<UINT>(defaultValue);
  }
  size_t i = text.starts_with('-') ? 1 : 0;
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<UINT>(text.starts_with('-') ? 0u - value : value);
}

// Removes the blank lines at the end of a section body so a new key follows the last one.
size_t lastContentLine(const Profile& p, const SectionRange& r) {
  size_t end = r.end;
  while (end > r.first && trim(p.lines[end - 1]).empty()) --end;
  return end;
}

BOOL writeString(const char* section, const char* key, const char* value, const std::string& path) {
  if (!section) return key || value ? FALSE : TRUE;  // all null: nothing cached to flush
  if (path.empty()) return FALSE;
  Profile p = readProfile(path);
  SectionRange r = findSection(p, section);
  if (!key || !value) {
    if (r.first == std::string::npos) return TRUE;
    if (!key) {
      auto first = p.lines.begin() + static_cast<long>(r.header);
      p.lines.erase(first, p.lines.begin() + static_cast<long>(r.end));
    } else {
      size_t at = findKey(p, r, key);
      if (at == std::string::npos) return TRUE;
      p.lines.erase(p.lines.begin() + static_cast<long>(at));
    }
    return writeProfile(path, p) ? TRUE : FALSE;
  }
  std::string line = std::string(trim(key)) + "=" + std::string(trim(value));
  size_t at = findKey(p, r, key);
  if (at != std::string::npos) {
    p.lines[at] = line;
  } else if (r.first != std::string::npos) {
    p.lines.insert(p.lines.begin() + static_cast<long>(lastContentLine(p, r)), line);
  } else {
    if (!p.lines.empty() && !trim(p.lines.back()).empty()) p.lines.emplace_back();
    p.lines.push_back("[" + std::string(trim(section)) + "]");
    p.lines.push_back(line);
  }
  return writeProfile(path, p) ? TRUE : FALSE;
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* fileName) {
  if (!fileName) return copyOut(defaultValue ? defaultValue : "", buffer, size);
  return getString(section, key, defaultValue, buffer, size, profilePath(fileName));
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
  if (!fileName) return static_cast<UINT>(defaultValue);
  return getInt(section, key, defaultValue, profilePath(fileName));
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (!fileName) return FALSE;
  return writeString(section, key, value, profilePath(fileName));
}

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIni);
}

UINT GetProfileInt(const char* section, const char* key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, kWinIni);
}

UINT GetWindowsDirectory(char* buffer, UINT size) {
  std::string dir = windowsDirectory();
  if (!buffer || size <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<UINT>(dir.size());
}

}  // namespace win
