// MS-DOS file services on Linux. Paths are DOS paths ("C:\DATA\EMP.DBF", "..\X", "EMP.DBF"):
// back slashes become slashes, drive letters map to folders by the drive table (C: is "/" unless
// set), and an existing file or folder is found whatever the case of its name. Handles are small
// numbers, as DOS gives them. Every call returns 0 or a DOS error code (below), never throws.
//
// Sharing and locks: region locks are open-file-description locks, so they exclude other
// processes and other handles of this process alike and fail at once. Share modes are kept with a
// lock on a byte far past any data, so an exclusive open refuses every other open and the reverse.
#pragma once

#include <span>

#include "platform/kernel/types.h"

namespace dos {

using Handle = int16_t;

// DOS error codes.
constexpr uint16_t kErrInvalidFunction = 1;
constexpr uint16_t kErrFileNotFound = 2;
constexpr uint16_t kErrPathNotFound = 3;
constexpr uint16_t kErrTooManyOpenFiles = 4;
constexpr uint16_t kErrAccessDenied = 5;
constexpr uint16_t kErrInvalidHandle = 6;
constexpr uint16_t kErrNotEnoughMemory = 8;
constexpr uint16_t kErrInvalidDrive = 15;
constexpr uint16_t kErrNotSameDevice = 17;  // rename across drives
constexpr uint16_t kErrNoMoreFiles = 18;
constexpr uint16_t kErrWriteProtect = 19;
constexpr uint16_t kErrGeneralFailure = 31;  // an I/O error without a closer DOS code
constexpr uint16_t kErrSharingViolation = 32;
constexpr uint16_t kErrLockViolation = 33;
constexpr uint16_t kErrSharingBufferExceeded = 36;
constexpr uint16_t kErrFileExists = 80;
constexpr uint16_t kErrDiskFull = 112;  // reported by a short write in DOS; we map ENOSPC here

// Open modes: access in the low bits, sharing in bits 4-6.
constexpr uint16_t kOpenRead = 0x00;
constexpr uint16_t kOpenWrite = 0x01;
constexpr uint16_t kOpenReadWrite = 0x02;
constexpr uint16_t kShareCompat = 0x00;
constexpr uint16_t kShareExclusive = 0x10;  // deny read and write
constexpr uint16_t kShareDenyWrite = 0x20;
constexpr uint16_t kShareDenyRead = 0x30;
constexpr uint16_t kShareDenyNone = 0x40;

// File attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrNormal = 0x00;

constexpr uint8_t kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;

uint16_t Open(const char* path, uint16_t mode, Handle* handle);
// Creates or truncates; opens read-write, deny none.
uint16_t Create(const char* path, uint8_t attributes, Handle* handle);
// Creates only when no such file exists (kErrFileExists otherwise).
uint16_t CreateNew(const char* path, uint8_t attributes, Handle* handle);
uint16_t Close(Handle handle);
// Temporary files of this process. A file nobody opens by name again has no name from the start,
// read-write and readable by its owner only, in the folder (a DOS path): whatever ends the
// process, nothing of it stays on disk.
uint16_t CreateUnnamed(const char* folder, Handle* handle);
// The process's own folder inside `folder` (DOS paths; the result is `folder`, a separator and
// "~ZB" with five base-36 digits), for files that need a name: 0700, made at the first hold and
// locked by this process as long as it lives. It is deleted with its contents when it has been
// released as often as held, or at the process's end. kErrInvalidFunction when it does not fit.
uint16_t HoldOwnFolder(const char* folder, char* buffer, size_t size);
void ReleaseOwnFolder(const char* folder);
// Deletes the own folders in `folder` whose owners are gone: real folders (never a symbolic link)
// of this user that no process holds locked, with their entries (never followed).
void SweepOwnFolders(const char* folder);
// Test seam: false makes CreateUnnamed act as on a file system without unnamed files.
void SetUnnamedFilesForTesting(bool kernelUnnamed);
// Closes a file whose contents are thrown away (one with no name left): the handle and its
// descriptor are free when the call returns, and nothing is written to disk for it.
uint16_t CloseDiscarded(Handle handle);
uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t* done);
// A count of 0 truncates the file at the current position, as DOS does.
uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t* done);
uint16_t Seek(Handle handle, int32_t offset, uint8_t origin, uint32_t* position);
// Forces data to disk (fdatasync).
uint16_t Commit(Handle handle);
// Makes the open file readable and writable by its owner only (no DOS equivalent: for files that
// may hold secrets, such as traces).
uint16_t RestrictToOwner(Handle handle);
// Flushes to disk what this process wrote and the folders whose names it changed.
void ResetDisk();
uint16_t Duplicate(Handle handle, Handle* copy);
uint16_t Delete(const char* path);
uint16_t Rename(const char* from, const char* to);  // fails with kErrAccessDenied if `to` exists
// Puts `from` in the place of `to` in one step, as Windows' replacing move does: `to` names the old
// file or the new one at every moment, never neither. With keepOldAs, the old file also keeps that
// name (which must not exist) before the new one takes its place. A missing `to` is simply taken.
uint16_t ReplaceFile(const char* from, const char* to, const char* keepOldAs);
// Whether the open handle's file is the one the path names now (not one deleted or replaced).
bool SameFile(Handle handle, const char* path);
uint16_t GetAttributes(const char* path, uint8_t* attributes);
uint16_t SetAttributes(const char* path, uint8_t attributes);
uint16_t FileSize(Handle handle, uint32_t* size);

// Region lock (operation 0) and unlock (1). Length 0 is refused with kErrInvalidFunction. A region
// that any handle holds (this process or another) gives kErrLockViolation at once.
uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length);
uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length);
// Two regions that touch, locked or unlocked with one request to the system: to DOS they stay two
// regions (each may be unlocked alone), as a record's flag byte and the rest of it are, which
// are mostly taken and given back together.
uint16_t LockRegionPair(Handle handle, uint32_t offset, uint32_t firstLength, uint32_t secondLength);
uint16_t UnlockRegionPair(Handle handle, uint32_t offset, uint32_t firstLength, uint32_t secondLength);
// Whether the regions the handle's open file locks from now on may also lock the gaps between
// them (each up to 64 KiB), so that many scattered regions cost the system few locks (lock.cpp).
// Other programs then see such a gap locked while the regions on both sides are held. To DOS the
// regions stay exact whatever the setting, and an unlock frees the gaps beside the region too.
// Off when a file is opened.
uint16_t SetLockGapBridging(Handle handle, bool on);
// Unlocks regions the handle's open file holds exactly so, given in ascending order, as UnlockRegion
// would one after another, with one request to the system for each run of them that nothing
// still held lies between: a statement's record locks go back in few requests. Every region is
// tried; the first failure is answered (0 when none).
struct LockedRegion {
  uint32_t offset;
  uint32_t length;
};
uint16_t UnlockRegionsInOrder(Handle handle, std::span<const LockedRegion> regions);
// Whether the handle's open file holds all of [offset, offset + length) locked against every other
// open, in one piece (regions it locked and the gaps bridged between them): no program that locks
// before it writes can change those bytes while it does.
bool HoldsLockedRange(Handle handle, uint32_t offset, uint32_t length);

// Find first and next with DOS wildcards (* and ?, 8.3 rules, case-blind).
struct FindData {
  uint8_t attributes;
  uint16_t time, date;  // DOS packed forms
  uint32_t size;
  char name[13];        // upper case 8.3 form when the Linux name fits, else its alias
  // private search state
  int32_t searchId;
};
// No match gives kErrNoMoreFiles, as DOS answers; a missing folder kErrPathNotFound. Folders,
// hidden (Linux dot names) and system entries are found only when `attributes` asks for them;
// "." and ".." are listed below a drive's root. A search ends by itself when FindNext runs out.
uint16_t FindFirst(const char* pattern, uint8_t attributes, FindData* data);
uint16_t FindNext(FindData* data);
void FindClose(FindData* data);

// Drives and directories. Drive numbers: 0 A, 1 B, 2 C, ...
uint8_t GetCurrentDrive();
uint16_t SetCurrentDrive(uint8_t drive);  // kErrInvalidDrive when not mapped
// Current directory of a drive (0 current, 1 A, ...) without drive letter and leading backslash.
uint16_t GetCurrentDirectory(uint8_t drive, char* buffer, size_t size);
uint16_t ChangeDirectory(const char* path);
uint16_t MakeDirectory(const char* path);
uint16_t RemoveDirectory(const char* path);
// Maps a drive letter to a Linux folder (empty or null removes it).
void SetDriveRoot(char letter, const char* linuxFolder);
// 0 unknown or not mapped, 2 removable, 3 fixed, 4 remote (the Windows GetDriveType codes).
uint16_t GetDriveType(uint8_t drive);
// Drive numbers 0 A, 1 B, ...; kDriveTypeDefault returns a drive to the type its mapping gives.
constexpr uint16_t kDriveTypeDefault = 0xFFFF;
void SetDriveTypeForTesting(uint8_t drive, uint16_t type);

// The Linux path of a DOS path, resolving case for components that exist. False when the drive is
// not mapped or the path cannot be formed. A Linux absolute path ("/...") passes as it is.
bool MapPath(const char* dosPath, char* linuxPath, size_t size);
// The DOS form (drive, backslashes) of a Linux absolute path when a mapped drive holds it; the
// drive with the deepest root wins, and names keep their case.
bool UnmapPath(const char* linuxPath, char* dosPath, size_t size);

// The absolute DOS form of a DOS path ("X:\\DIR\\NAME.EXT", upper case) with "." and ".." applied
// and every existing long name replaced by its alias, so that the result passes DOS's 8.3 rules
// and opens the same file. Names that do not exist are kept as given. 0, kErrInvalidDrive for an
// unmapped drive, kErrPathNotFound for an empty path, kErrInvalidFunction when it does not fit.
uint16_t GetShortPathName(const char* path, char* buffer, size_t size);

// One look at the folders for a call that resolves several names: while a FolderLook lives on
// the calling thread, a folder whose kept listing has been checked against the folder once is
// believed without another check, until this process creates, deletes or renames a name or a
// folder through these calls. The call then sees each folder as it was when it first looked, as
// if its names had all been resolved at that moment. Nested looks join the outermost one.
class FolderLook {
 public:
  FolderLook();
  ~FolderLook();
  FolderLook(const FolderLook&) = delete;
  FolderLook& operator=(const FolderLook&) = delete;
};

// A folder as seen once, to tell later with one look at it (and none at what it holds) whether a
// name in it may now lead elsewhere: its identity and change times, and this process's changes of
// names, drives and current directories since. A folder changed just now is never marked, since a
// change in the same tick of the file system's clock could leave its times alone.
struct FolderMark {
  bool marked = false;
  uint64_t generation = 0;  // this process's changes of names and drive settings
  uint64_t device = 0, inode = 0, size = 0, links = 0;
  int64_t modified = 0, changed = 0;  // ns
};
FolderMark MarkFolder(const char* linuxFolder);
bool FolderUnchanged(const FolderMark& mark, const char* linuxFolder);
// The count of this process's changes of names, drives and current directories (a mark's
// generation), for a caller that knows the folder's names cannot have changed otherwise.
uint64_t NamesGeneration();

// The DOS environment: "NAME=value" strings, ended by a null pointer.
char* const* Environment();

// The DOS error code of an errno value.
uint16_t ErrorFromErrno(int error);

// Test seam for failing disks: once set, calls of the named kind succeed `afterCalls` more times
// and then fail with the given DOS error until cleared. kOpen covers Open, Create and CreateNew.
// A write failing with kErrDiskFull is a short write (0 bytes, result 0), as DOS shows a full disk.
enum class FailPoint { kOpen, kRead, kWrite, kSeek, kCommit, kLock, kRename, kDelete };
void SetFailureForTesting(FailPoint point, uint16_t error, long afterCalls = 0);
void ClearFailuresForTesting();

// Test seam for crashes and full disks: every call that changes what a disk holds (a write or
// truncation, a rename or replacement step, a commit, a delete) is counted. From the call number
// `atCall` (from 1) on, kKill ends the process by SIGKILL before the call does anything, and
// kDiskFull fails each write that would make its file longer (a short write, as DOS shows a full
// disk) while writes inside a file and truncations still succeed, as on a real full disk. kStop
// stops the process by SIGSTOP before call `atCall` does anything, once, holding its locks: a test
// sees it stopped (waitpid with WUNTRACED), acts as another program would meanwhile, then kills it
// or lets it go on. 0 or kNone disarms; the count goes on either way.
enum class Fault { kNone, kKill, kDiskFull, kStop };
void SetFaultForTesting(Fault fault, long atCall);
// The changing calls counted since the process started (or since the last reset).
long ChangingCallsForTesting();
void ResetChangingCallsForTesting();

}  // namespace dos

namespace win {

constexpr UINT TF_FORCEDRIVE = 0x80;
// KERNEL's temporary names: "<dir>\~<prefix><hex>.TMP" in $TMPDIR (or the forced drive's root);
// with unique 0 the file is created empty to claim the name. Returns the unique number used, or 0
// (empty buffer) when no name could be made. The buffer holds 80 bytes; longer names fail.
UINT GetTempFileName(char driveLetter, const char* prefix, UINT unique, char* buffer);
// The drive letter of the default temporary drive.
char GetTempDrive(char driveLetter);
UINT GetDriveType(int drive);  // 0 A, 1 B, ...: as dos::GetDriveType
// Critical-error boxes are never shown here; kept for callers that switch them off around calls.
UINT SetErrorMode(UINT mode);

}  // namespace win
