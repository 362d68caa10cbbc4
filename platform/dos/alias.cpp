// DOS aliases of long Linux names. A name DOS cannot hold (longer than 8.3, more than one dot, a
// blank or another character DOS refuses) gets an alias in its folder, as Windows 95 gave long names
// to 16-bit programs: up to six characters of the name, "~", a number, and up to three characters of
// the extension, upper case ("customers_2024.dbf" is CUSTOM~1.DBF).
//
// Invariants: an alias never equals the DOS name of another entry of its folder; names that differ
// only in their extension (a table and its memo file) get the same number, so that DOS names
// formed from a table's name (the memo's "T" ending) find its companions; numbers are given in the
// byte order of the names, so a folder's aliases stay the same while no long name is added before.
// Short names beside an alias never move it unless they take its very name: the files a program
// makes from an aliased table's name (CUSTOM~1.MDX, the work copy CUSTOM~1.D$F) share the alias's
// base, and must keep finding the table under it.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr size_t kBaseChars = 8;
constexpr size_t kExtensionChars = 3;
constexpr size_t kAliasPrefixChars = 6;

// Characters DOS allows in a file name besides letters, digits and bytes above 127.
bool isDosNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 128) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool allDosNameChars(std::string_view part) {
  return std::all_of(part.begin(), part.end(), isDosNameChar);
}

// The base and the extension of a name: the extension follows the last dot, unless that dot
// begins the name (".profile" has none).
std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

// Upper-case characters for an alias part: blanks and dots go, other characters DOS refuses
// become "_".
std::string aliasChars(std::string_view part, size_t limit) {
  std::string out;
  for (char c : part) {
    if (out.size() == limit) break;
    if (c == ' ' || c == '.') continue;
    out.push_back(isDosNameChar(c) ? upperAscii(c) : '_');
  }
  return out;
}

// Gives the long names their aliases, in the order of their upper-case bases and then of the
// names, so that every run over the same folder gives the same answer.
class AliasMaker {
 public:
  explicit AliasMaker(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (!isShortName(name)) continue;
      usedNames_.insert(upper(name));
    }
  }

  std::string aliasOf(const std::string& name) {
    const auto [base, extension] = splitName(name);
    const std::string ext = aliasChars(extension, kExtensionChars);
    const std::string key = upper(base);
    auto group = groupBase_.find(key);
    if (group != groupBase_.end() && !usedNames_.contains(joined(group->second, ext))) {
      return claim(group->second, ext);
    }
    std::string prefix = aliasChars(base, kAliasPrefixChars);
    if (prefix.empty()) prefix = "_";
    // The lowest number whose base no long name holds yet: the numbers a short name of one
    // extension stood in the way of first, then on from where the prefix's last search ended
    // (a folder of thousands of names with one prefix stays linear).
    Numbers& numbers = numbers_[prefix];
    for (auto at = numbers.blocked.begin(); at != numbers.blocked.end(); ++at) {
      const std::string candidate = candidateOf(prefix, *at);
      if (usedBases_.contains(candidate)) continue;
      if (!usedNames_.contains(joined(candidate, ext))) {
        numbers.blocked.erase(at);
        return claimBase(key, candidate, ext);
      }
    }
    for (;; ++numbers.next) {
      const std::string candidate = candidateOf(prefix, numbers.next);
      if (usedBases_.contains(candidate)) continue;
      if (usedNames_.contains(joined(candidate, ext))) {
        numbers.blocked.push_back(numbers.next);
        continue;
      }
      ++numbers.next;
      return claimBase(key, candidate, ext);
    }
  }

 private:
  static std::string joined(const std::string& base, const std::string& ext) {
    return ext.empty() ? base : base + "." + ext;
  }
  static std::string candidateOf(const std::string& prefix, unsigned number) {
    const std::string tail = "~" + std::to_string(number);
    return prefix.substr(0, kBaseChars - tail.size()) + tail;
  }
  std::string claim(const std::string& base, const std::string& ext) {
    std::string alias = joined(base, ext);
    usedNames_.insert(alias);
    return alias;
  }
  std::string claimBase(const std::string& key, const std::string& base, const std::string& ext) {
    usedBases_.insert(base);
    groupBase_.try_emplace(key, base);
    return claim(base, ext);
  }

  // Per alias prefix: every number below `next` is a base taken, or in `blocked` (ascending):
  // taken by a short name for the extension that asked, maybe free for another.
  struct Numbers {
    unsigned next = 1;
    std::vector<unsigned> blocked;
  };

  std::set<std::string> usedNames_;             // DOS names taken: short names and aliases
  std::set<std::string> usedBases_;             // bases of aliases: never shared by two long names
  std::map<std::string, std::string> groupBase_;  // upper-case long base -> its alias base
  std::map<std::string, Numbers> numbers_;        // alias prefix -> where its search goes on
};

}  // namespace

bool isShortName(std::string_view name) {
  if (name == "." || name == "..") return true;
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseChars || extension.size() > kExtensionChars) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  return allDosNameChars(base) && allDosNameChars(extension);
}

// The aliases of a listing's long names, made once per listing.
const std::vector<Alias>& aliasesOf(const FolderListing& listing) {
  std::call_once(listing.aliasesMade, [&] {
    // Each long name with its upper-case base, made once rather than in every comparison.
    std::vector<std::pair<std::string, const std::string*>> longNames;
    for (const std::string& name : listing.names) {
      if (!isShortName(name)) longNames.emplace_back(upper(splitName(name).first), &name);
    }
    std::sort(longNames.begin(), longNames.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    AliasMaker maker(listing.names);
    for (const auto& entry : longNames) listing.aliases.push_back({*entry.second, maker.aliasOf(*entry.second)});
  });
  return listing.aliases;
}

std::vector<Alias> folderAliases(const std::string& linuxFolder) {
  const auto listing = folderListing(linuxFolder);
  return listing == nullptr ? std::vector<Alias>{} : aliasesOf(*listing);
}

std::optional<std::string> findByAlias(const FolderListing& listing, std::string_view alias) {
  for (const Alias& a : aliasesOf(listing)) {
    if (sameNameIgnoringCase(a.alias, alias)) return a.name;
  }
  return std::nullopt;
}

std::optional<std::string> longCompanion(const FolderListing& listing, std::string_view name) {
  const auto [base, extension] = splitName(name);
  if (base.find('~') == std::string_view::npos) return std::nullopt;
  for (const Alias& a : aliasesOf(listing)) {
    if (!sameNameIgnoringCase(splitName(a.alias).first, base)) continue;
    const auto [longBase, longExtension] = splitName(a.name);
    // The extension in the case of the long name's own.
    const std::string_view model = longExtension.empty() ? longBase : longExtension;
    const bool lower = std::any_of(model.begin(), model.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::string companion(longBase);
    if (!extension.empty()) companion.push_back('.');
    for (char c : extension) companion.push_back(lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : upperAscii(c));
    return companion;
  }
  return std::nullopt;
}

std::string shownName(std::string_view name, const std::vector<Alias>& aliases) {
  if (isShortName(name)) return upper(name);
  for (const Alias& a : aliases) {
    if (a.name == name) return a.alias;
  }
  return upper(name);
}

}  // namespace dos::detail
