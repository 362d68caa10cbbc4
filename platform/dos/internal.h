// What the MS-DOS file services share among their files: path mapping onto the Linux tree, the
// failure seam of tests and the error code of a failed path call. Not for use outside platform/.
#pragma once

#include <fcntl.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/file.h"

namespace dos::detail {

// The Linux path of a DOS path (or of a Linux absolute path, taken as it is). Existing components
// are found whatever their case; the first missing one and those after it keep the case given.
// 0, kErrInvalidDrive for an unmapped drive, kErrPathNotFound for an empty or null path.
// `knownAbsent`, when given, tells whether the listing of the folder holding the last name showed
// no such name, which then needs no look of its own.
uint16_t mapDosPath(const char* dosPath, std::string& linuxPath, bool* knownAbsent = nullptr);

// As mapDosPath, for the calls that name one file or folder: an unmapped drive, an empty path or
// one with wildcards is "path not found", as DOS answers there.
uint16_t mapForFileCall(const char* dosPath, std::string& linuxPath, bool* knownAbsent = nullptr);

// The DOS error of a failed call on a path: ENOENT is "path not found" when the folder that would
// hold the name is missing, else "file not found".
uint16_t errorForPath(int error, const std::string& linuxPath);

// A descriptor, read-write, of a new file without a name in the folder (a DOS path): the kernel's
// unnamed file where the file system has one, else a file whose name was removed at once inside
// the process's own folder (own_folder.cpp). -1 with `error` set when none could be made.
int openUnnamed(const char* folder, uint16_t& error);

// The locked regions of an open file: [offset, offset + length) by offset, length never 0. Ordered,
// so that finding an overlap or the region to unlock costs a logarithmic search, however many
// records a program has locked.
using RegionMap = std::map<uint32_t, uint32_t>;

// What DOS keeps per open of a file (one system file table entry): the handle and its duplicates
// share it, as they share the Linux open file description and with it the region locks.
struct OpenDescription {
  RegionMap regions;  // held by this description, never overlapping
  // What the kernel holds for the regions (lock.cpp): runs [start, end) by start, each from the
  // start of a held region to the end of one, holding every region inside and the gaps between.
  std::map<uint32_t, uint64_t> spans;
  bool bridgeGaps = false;     // SetLockGapBridging
  bool readOnlyLocks = false;  // the descriptor takes read locks only: gaps are never bridged
  // The DOS file position. Reads and writes go to it with positioned calls, so a seek costs no
  // system call and the kernel's own offset is never used (nor shared with a forked process).
  // Kept here because duplicates share the position as they share the description.
  int64_t position = 0;
  // Written since its last flush to disk (Commit, ResetDisk, or the close of its last handle).
  bool unflushed = false;
};

struct OpenFile {
  int fd = -1;
  bool canRead = false;  // the access the caller asked for, not the descriptor's
  bool canWrite = false;
  std::shared_ptr<OpenDescription> description;
};

// The open file of a handle, or null.
OpenFile* findHandle(Handle handle);

// The record of an open-file-description lock of `type` on [offset, offset + length).
struct flock lockRecord(short type, off_t offset, off_t length);

// DOS attributes of a Linux entry: folder, or file with the archive bit; read-only when no write
// permission is left; hidden for a dot name other than "." and "..".
uint8_t attributesOf(std::string_view name, unsigned mode);

// 0, or the error a test asked this kind of call to fail with.
uint16_t injectedFailure(FailPoint point);
// Counts a call that changes a disk's contents and ends the process when a test asked for a crash
// at it; answers whether a full disk is being shown (for writes that would grow a file).
bool countChangingCall();

// Case-blind equality of two names, as DOS compares them (ASCII letters only: the bytes are
// OEM text here and no code page is applied).
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
char upperAscii(char c);

// Long names (dos_alias.cpp). A short name is one DOS can hold: 1 to 8 characters, optionally a
// dot and 1 to 3 more, all of them characters DOS allows in names (any case).
bool isShortName(std::string_view name);
struct Alias {
  std::string name;   // the Linux name
  std::string alias;  // its DOS alias, upper case
};
// The names in a folder (folder_list.cpp), shared while the folder is unchanged.
struct FolderListing {
  std::vector<std::string> names;  // as on disk, without . and ..
  bool kept = false;               // kept for later uses: worth an index
  mutable std::once_flag indexMade;
  mutable std::unordered_set<std::string> exactNames;
  mutable std::unordered_map<std::string, std::string> byUpperName;  // upper case -> smallest such name
  mutable std::once_flag aliasesMade;  // aliasesOf
  mutable std::vector<Alias> aliases;
};
// The entry a DOS name component names in a listed folder: the exact name, else the smallest one
// that differs only in case, else the long name whose alias it is.
std::optional<std::string> findListed(const FolderListing& listing, const std::string& component);
// The folder's listing, read again only when the folder has changed; null when it cannot be read.
std::shared_ptr<const FolderListing> folderListing(const std::string& linuxFolder);
// The folder's listing when one is kept for the folder as it is now, without reading it; else null.
std::shared_ptr<const FolderListing> keptFolderListing(const std::string& linuxFolder);
// Tells the FolderLooks of every thread that this process has just created, deleted or moved a
// name or a folder: none of them believes a folder checked before.
void noteFolderEdit();
// Counts a change of a drive's root, the current drive or a current directory.
void noteDriveChange();
// A number that moves with every noteFolderEdit and noteDriveChange.
uint64_t namesGeneration();
// Notes the edit when it goes out of scope, after a call that may have moved names however it ends.
struct FolderEditOnExit {
  FolderEditOnExit() = default;
  FolderEditOnExit(const FolderEditOnExit&) = delete;
  FolderEditOnExit& operator=(const FolderEditOnExit&) = delete;
  ~FolderEditOnExit() { noteFolderEdit(); }
};
// The aliases of the entries of a Linux folder whose names are not short.
std::vector<Alias> folderAliases(const std::string& linuxFolder);
// The entry of the listed folder whose alias is `alias` (compared case-blind), if any.
std::optional<std::string> findByAlias(const FolderListing& listing, std::string_view alias);
// The Linux name of a new file named by an alias base and an extension of its own: the long name
// whose alias has that base, with the extension given (in the long name's case), so that a file
// made from an aliased table's DOS name ("CUSTOM~1.MDX") carries the table's long base
// ("customers_2024.mdx") and stays with it when other long names move the aliases. None when no
// long name of the listed folder has an alias of that base.
std::optional<std::string> longCompanion(const FolderListing& listing, std::string_view name);
// The name DOS shows for an entry: a short name in upper case, else its alias from `aliases`.
std::string shownName(std::string_view name, const std::vector<Alias>& aliases);

}  // namespace dos::detail
