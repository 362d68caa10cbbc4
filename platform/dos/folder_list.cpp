// The names in a folder, read once and kept while the folder is unchanged, so that finding a name
// whatever its case, or by its alias, does not read a large folder again for every file a program
// opens. A change is seen by the folder's identity, change times, size and link count, checked on
// every use. Those times come from a clock that moves in ticks, so a change made in the tick of the
// last one could leave them alone: a listing is kept only when the folder's last change lies well
// over a tick before the listing began, and otherwise the next use reads the folder again.
// Inside a FolderLook a folder is checked once, until this process changes a name somewhere.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

// Far longer than the time stamp tick of a file system keeping fractions of a second (the
// kernel's coarse clock: 1 to 10 ms), and than that of one keeping whole seconds (FAT: two).
constexpr int64_t kTrustAgeNs = 50'000'000;
constexpr int64_t kCoarseTrustAgeNs = 3'000'000'000;
// Folders kept at most; past it the cache starts again empty.
constexpr size_t kKeptFolders = 64;

struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t modified = 0;  // ns
  int64_t changed = 0;   // ns
  off_t size = 0;
  nlink_t links = 0;
  bool operator==(const FolderStamp&) const = default;
};

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Whether a listing read at `now` of a folder so stamped may be kept: its last change lies so far
// back that any later change moves a time. Times without a fraction come from a file system that
// keeps whole seconds.
bool oldEnough(const FolderStamp& stamp, int64_t now) {
  constexpr int64_t kSecond = 1'000'000'000;
  const bool coarse = stamp.modified % kSecond == 0 || stamp.changed % kSecond == 0;
  const int64_t age = coarse ? kCoarseTrustAgeNs : kTrustAgeNs;
  return now - stamp.modified >= age && now - stamp.changed >= age;
}

bool stampOf(const std::string& folder, FolderStamp& stamp) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp = {st.st_dev, st.st_ino, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), st.st_size, st.st_nlink};
  return true;
}

std::string upperName(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = upperAscii(c);
  return key;
}

// The lookup tables of a kept listing, made on its first use.
void makeIndex(const FolderListing& listing) {
  std::call_once(listing.indexMade, [&] {
    for (const std::string& name : listing.names) {
      listing.exactNames.insert(name);
      // The smallest of the names that differ only in case, whatever the folder's order.
      const auto [at, added] = listing.byUpperName.try_emplace(upperName(name), name);
      if (!added && name < at->second) at->second = name;
    }
  });
}

std::optional<std::string> findCaseBlind(const FolderListing& listing, const std::string& component) {
  if (listing.kept) {
    makeIndex(listing);
    const auto found = listing.byUpperName.find(upperName(component));
    if (found == listing.byUpperName.end()) return std::nullopt;
    return found->second;
  }
  // Read for this one use: one pass, as cheap as the reading.
  const std::string* smallest = nullptr;
  for (const std::string& name : listing.names) {
    if (sameNameIgnoringCase(name, component) && (smallest == nullptr || name < *smallest)) smallest = &name;
  }
  return smallest == nullptr ? std::nullopt : std::optional<std::string>(*smallest);
}

bool listedExactly(const FolderListing& listing, const std::string& component) {
  if (!listing.kept) return std::find(listing.names.begin(), listing.names.end(), component) != listing.names.end();
  makeIndex(listing);
  return listing.exactNames.contains(component);
}

std::shared_ptr<FolderListing> readFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  auto listing = std::make_shared<FolderListing>();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing->names.emplace_back(name);
  }
  closedir(dir);
  return listing;
}

struct KeptFolder {
  FolderStamp stamp;
  bool trusted = false;
  std::shared_ptr<const FolderListing> listing;
};

struct FolderCache {
  std::mutex mutex;
  std::unordered_map<std::string, KeptFolder> folders;
};

// Never destroyed: exit handlers may still look for files after a function's own statics are gone.
FolderCache& folderCache() {
  static FolderCache& cache = *new FolderCache;
  return cache;
}

// The kept listing of the folder when it still holds for the folder as stamped.
std::shared_ptr<const FolderListing> stillKept(const FolderCache& cache, const std::string& folder,
                                               const FolderStamp& stamp) {
  const auto kept = cache.folders.find(folder);
  if (kept == cache.folders.end() || !kept->second.trusted || !(kept->second.stamp == stamp)) return nullptr;
  return kept->second.listing;
}

// Names created, deleted or moved by this process: a FolderLook believes no folder from before.
std::atomic<uint64_t> gFolderEdits{0};

// Drive roots, the current drive and current directories set by this process.
std::atomic<uint64_t> gDriveChanges{0};

// The folders the thread's open FolderLook has checked, with the edit count of their checks.
struct HeldLook {
  int depth = 0;
  uint64_t edits = 0;
  std::vector<std::pair<std::string, std::shared_ptr<const FolderListing>>> folders;
};
thread_local HeldLook tLook;

std::shared_ptr<const FolderListing> heldListing(const std::string& folder, uint64_t edits) {
  if (tLook.depth == 0 || tLook.edits != edits) return nullptr;
  for (const auto& [name, listing] : tLook.folders) {
    if (name == folder) return listing;
  }
  return nullptr;
}

// Remembers a listing checked when the edit count was `edits` (read before the check).
void holdListing(const std::string& folder, uint64_t edits, std::shared_ptr<const FolderListing> listing) {
  if (tLook.depth == 0 || listing == nullptr) return;
  if (tLook.edits != edits) {
    tLook.folders.clear();
    tLook.edits = edits;
  }
  tLook.folders.emplace_back(folder, std::move(listing));
}

}  // namespace

void noteFolderEdit() { gFolderEdits.fetch_add(1, std::memory_order_acq_rel); }

void noteDriveChange() { gDriveChanges.fetch_add(1, std::memory_order_acq_rel); }

uint64_t namesGeneration() {
  return gFolderEdits.load(std::memory_order_acquire) + gDriveChanges.load(std::memory_order_acquire);
}

std::optional<std::string> findListed(const FolderListing& listing, const std::string& component) {
  if (listedExactly(listing, component)) return component;
  if (auto match = findCaseBlind(listing, component)) return match;
  if (component.find('~') != std::string::npos) return findByAlias(listing, component);
  return std::nullopt;
}

std::shared_ptr<const FolderListing> keptFolderListing(const std::string& linuxFolder) {
  const uint64_t edits = gFolderEdits.load(std::memory_order_acquire);
  if (auto held = heldListing(linuxFolder, edits)) return held;
  FolderCache& cache = folderCache();
  {
    // A folder never read costs no look at it here.
    std::lock_guard lock(cache.mutex);
    const auto kept = cache.folders.find(linuxFolder);
    if (kept == cache.folders.end() || !kept->second.trusted) return nullptr;
  }
  FolderStamp now;
  if (!stampOf(linuxFolder, now)) return nullptr;
  std::shared_ptr<const FolderListing> listing;
  {
    std::lock_guard lock(cache.mutex);
    listing = stillKept(cache, linuxFolder, now);
  }
  holdListing(linuxFolder, edits, listing);
  return listing;
}

std::shared_ptr<const FolderListing> folderListing(const std::string& linuxFolder) {
  FolderStamp before;
  if (!stampOf(linuxFolder, before)) return nullptr;
  FolderCache& cache = folderCache();
  std::lock_guard lock(cache.mutex);
  if (auto listing = stillKept(cache, linuxFolder, before)) return listing;
  const auto kept = cache.folders.find(linuxFolder);
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::shared_ptr<FolderListing> listing = readFolder(linuxFolder);
  FolderStamp after;
  const bool trusted = listing != nullptr && stampOf(linuxFolder, after) && after == before &&
                       oldEnough(before, nanoseconds(now));
  if (listing != nullptr) listing->kept = trusted;
  if (kept == cache.folders.end() && cache.folders.size() >= kKeptFolders) cache.folders.clear();
  if (listing == nullptr) {
    cache.folders.erase(linuxFolder);
  } else {
    cache.folders[linuxFolder] = KeptFolder{before, trusted, listing};
  }
  return listing;
}

}  // namespace dos::detail

namespace dos {

FolderMark MarkFolder(const char* linuxFolder) {
  FolderMark mark;
  mark.generation = detail::namesGeneration();
  detail::FolderStamp stamp;
  if (!detail::stampOf(linuxFolder, stamp)) return mark;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  mark.marked = detail::oldEnough(stamp, detail::nanoseconds(now));
  mark.device = stamp.device;
  mark.inode = stamp.inode;
  mark.size = static_cast<uint64_t>(stamp.size);
  mark.links = stamp.links;
  mark.modified = stamp.modified;
  mark.changed = stamp.changed;
  return mark;
}

uint64_t NamesGeneration() { return detail::namesGeneration(); }

bool FolderUnchanged(const FolderMark& mark, const char* linuxFolder) {
  if (!mark.marked || mark.generation != detail::namesGeneration()) return false;
  const detail::FolderStamp marked{static_cast<dev_t>(mark.device), static_cast<ino_t>(mark.inode), mark.modified,
                                   mark.changed, static_cast<off_t>(mark.size), static_cast<nlink_t>(mark.links)};
  detail::FolderStamp stamp;
  return detail::stampOf(linuxFolder, stamp) && stamp == marked;
}

FolderLook::FolderLook() { ++detail::tLook.depth; }

FolderLook::~FolderLook() {
  if (--detail::tLook.depth == 0) detail::tLook.folders.clear();
}

}  // namespace dos
