// The rollback journal of a table's files (see dbf_journal.h).
//
// The file: 16 bytes of head (a mark of 8 bytes, the change's salt, the length synced), then
// records, each [length 4][kind 1][body][check 4] with the check an FNV-1a sum of kind and body
// started from the salt. The length synced is written with every sync of the journal, before a
// write of the files that needs it: every record below it must be there whole, or the journal is
// damaged and refused. Records past it were never synced, so no write of the files followed them:
// the first one cut short or with a wrong check ends the journal there (a kill's torn tail, or
// records of an earlier change in the same file: a writer keeps its journal file between its
// changes, emptied by the cleared mark, and those records fail the check of the new salt). Kinds:
//   F  a file of the group: id 2, length before the change 4, name length 2, name
//   B  bytes of a file before the change: id 2, offset 4, the bytes (at most kMaxSavedPiece)
//   R  a file replaced by rename: target, aside and replacement names (length 2 and bytes each)
//   M  the journal belongs to a commit of several groups: the commit mark's name and its token
//   W  a work file the change makes (PACK's new table, a rebuilt index): its name
// Names are plain file names in the journal's own folder, never a path: a table's files travel
// with it when its folder is moved, copied or mounted elsewhere, and what a journal found in a
// folder names lies in that folder. The recovery opens nothing through a symbolic link and
// refuses (1200 naming the journal, touching nothing) a journal that is not one of ours, that is
// damaged, that names anything but a plain name, or whose files are not there.
// The rollback undoes the records last first: B writes its bytes back, F cuts its file to the old
// length, R puts the aside back under the target's name and deletes the replacement, W deletes
// the work file. Then the files are synced, the mark is cleared and the journal deleted.
//
// A change that put files aside ends by turning the mark into the done mark before it deletes the
// asides: a journal found with the done mark stands, and its recovery only deletes the asides its
// R records name. So a writer killed at any instant leaves no work file and no aside behind.
//
// A commit over several groups of one folder (a transaction that changed several tables) is whole
// as one: each journal gets an M record, synced, and every file is synced; then the commit mark
// (the first journal's name with the extension DBM: a head of 8, the token of 16, the journals'
// names and a check) is written and synced. From that instant the commit stands: a journal whose
// M names a mark that is there with its token is retired without an undo; without the mark it is
// rolled back. The journals go, then the mark. Groups of different folders commit folder by
// folder: a mark names nothing outside its own folder.
//
// A recovery holds the recovery byte of the journal while it runs: another process that finds the
// journal waits for it, then opens the files as the recovery left them.
#include "zbdbf01/storage/dbf_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_index_hooks.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

constexpr uint8_t kJournalMark[8] = {'Z', 'B', 'D', 'B', 'J', 'R', 'N', '2'};
constexpr uint8_t kJournalDoneMark[8] = {'Z', 'B', 'D', 'B', 'J', 'D', 'N', '2'};
constexpr uint8_t kJournalClearedMark[8] = {'Z', 'B', 'D', 'B', 'J', 'C', 'L', '2'};
constexpr uint32_t kJournalHeadSize = 16;
constexpr uint32_t kJournalSyncedAt = 12;
// The owner's byte: far past any journal's data, within DOS offsets. The recovery's byte beside it.
constexpr uint32_t kJournalOwnerByte = 0x7FFFFFF0;
constexpr uint32_t kJournalRecoveryByte = kJournalOwnerByte + 1;
// The unit in which bytes are saved (see saveRange), and the most one record saves.
constexpr uint64_t kJournalGranule = 32 * 1024;
// The most a write met unannounced saves ahead of itself (see saveRange): the bytes the journal
// holds unwritten before its sync stay within that.
constexpr uint64_t kMaxSavedAhead = 4 * 1024 * 1024;
constexpr uint32_t kMaxSavedPiece = 1024 * 1024;
// Records captured without a sync (journalCapture) are written once they come to this much.
constexpr size_t kPendingWritten = 4 * 1024 * 1024;
// The longest record (a B record of a whole piece), and the longest name a record holds.
constexpr uint32_t kMaxRecordLength = 1 + 6 + kMaxSavedPiece;
constexpr size_t kMaxNameLength = 255;
// A kept journal longer than this is cut back when its change is over; past the last whole record
// a journal then holds at most that and one torn record. Anything longer describes no change.
constexpr uint32_t kKeptJournalLimit = 4 * 1024 * 1024;
constexpr uint32_t kTailSlack = kKeptJournalLimit + kMaxRecordLength + 8;
constexpr uint8_t kRecordFile = 'F';
constexpr uint8_t kRecordBytes = 'B';
constexpr uint8_t kRecordReplace = 'R';
constexpr uint8_t kRecordMaster = 'M';
constexpr uint8_t kRecordWorkFile = 'W';
constexpr uint8_t kMasterMark[8] = {'Z', 'B', 'D', 'B', 'M', 'S', 'T', '2'};
constexpr size_t kMasterTokenSize = 16;
constexpr uint16_t kMaxMasterJournals = 1024;
constexpr uint32_t kMaxMasterSize = sizeof kMasterMark + kMasterTokenSize + 2 + kMaxMasterJournals * (2 + kMaxNameLength) + 4;

uint32_t journalCheck(std::span<const uint8_t> bytes, uint32_t salt = 0) {
  uint32_t h = 2166136261u ^ salt;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

std::string linuxPathOf(const std::string& dosName) {
  char path[4096];
  if (!dos::MapPath(dosName.c_str(), path, sizeof path)) return {};
  return path;
}

// A file of the group as the journal knows it.
struct JournalFile {
  std::string name;  // DOS name, as the group names it
  std::string path;  // Linux path
  dos::Handle handle;
  uint16_t id;
  uint32_t original;                  // its length when the change began
  std::map<uint32_t, uint32_t> saved;  // ranges saved: start -> end
  bool retired = false;               // replaced by rename: a new file under the same path
  bool written = false;
  uint32_t aheadEnd = 0;                 // the end of the last range saved ahead
  uint64_t ahead = kJournalGranule;       // how far the next one reaches
};

struct Journal {
  DbfTable* table = nullptr;
  uint32_t salt = 0;
  int depth = 0;
  std::string dosName, path;
  dos::Handle handle = 0;
  uint32_t size = 0;
  std::vector<uint8_t> pending;  // records not yet in the file
  bool unsynced = false;         // records in the file or pending since the last sync
  std::vector<JournalFile> files;
  std::vector<std::string> asides;  // DOS names of old files, deleted once the change is over
  bool anyNames = false;
};

std::vector<std::unique_ptr<Journal>> gJournals;

// Journal files this process keeps open between its changes, emptied (mark cleared) and not
// owned (the owner's byte free): the next change of the group writes into the same file, which
// spares a create, a delete and the sync of the folder's change each time. Another writer that
// finds one takes it for a gone writer's empty journal and deletes it; the table's close deletes
// it too.
struct KeptJournal {
  std::string path;
  dos::Handle handle;
};
std::vector<KeptJournal> gKeptJournals;

// The kept handle of a journal path (taken out of the list), 0 when none.
dos::Handle takeKept(const std::string& path) {
  for (auto it = gKeptJournals.begin(); it != gKeptJournals.end(); ++it) {
    if (it->path == path) {
      const dos::Handle h = it->handle;
      gKeptJournals.erase(it);
      return h;
    }
  }
  return 0;
}

bool keptHere(const std::string& path) {
  for (const KeptJournal& k : gKeptJournals) {
    if (k.path == path) return dos::SameFile(k.handle, path.c_str());
  }
  return false;
}

uint32_t freshSalt() {
  static uint32_t counter = 0;
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint32_t salt = static_cast<uint32_t>(now ^ (now >> 32)) ^ (++counter * 0x9E3779B9u) ^ static_cast<uint32_t>(getpid());
  return salt != 0 ? salt : 1;
}

void putRecord(Journal& j, uint8_t kind, std::span<const uint8_t> body) {
  const size_t start = j.pending.size();
  j.pending.resize(start + 4);
  dbf::writeLe32(std::span(j.pending).subspan(start, 4), 0, static_cast<uint32_t>(body.size() + 1));
  j.pending.push_back(kind);
  j.pending.insert(j.pending.end(), body.begin(), body.end());
  uint8_t check[4];
  dbf::writeLe32(check, 0, journalCheck(std::span(j.pending).subspan(start + 4), j.salt));
  j.pending.insert(j.pending.end(), check, check + 4);
  j.unsynced = true;
}

void putU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putText(std::vector<uint8_t>& b, const std::string& s) {
  putU16(b, static_cast<uint16_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

[[noreturn]] void raiseDos(uint16_t error, const std::string& name) {
  utlRaiseError(utlDosErrorToMessage(error), name.c_str());
}

void writeJournalAt(Journal& j, uint32_t at, std::span<const uint8_t> bytes) {
  uint32_t position = 0, done = 0;
  uint16_t error = dos::Seek(j.handle, static_cast<int32_t>(at), dos::kSeekSet, &position);
  if (error == 0) error = dos::Write(j.handle, bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
  if (error == 0 && done != bytes.size()) error = dos::kErrDiskFull;
  if (error != 0) raiseDos(error, j.dosName);
}

// ---- Names in the journal's folder ---------------------------------------------------------------

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A name a journal or mark may hold: a plain file name, no folder part, no "." or "..".
bool plainName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':' || c == '\0'; });
}

// The name of a Linux path within the folder; empty when the path lies elsewhere.
std::string nameIn(const std::string& folder, const std::string& path) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') {
    return {};
  }
  std::string name = path.substr(folder.size() + 1);
  return plainName(name) ? name : std::string();
}

std::string beside(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The DOS form of a Linux path for messages (the path itself when no drive holds it).
std::string shownName(const std::string& path) {
  char name[kUtlPathSize];
  return dos::UnmapPath(path.c_str(), name, sizeof name) ? std::string(name) : path;
}

// A journal or commit mark that the recovery will not apply nor delete: the open fails, naming it.
[[noreturn]] void refuse(const std::string& path) { utlRaiseError(kMsgInvalidFormat, shownName(path).c_str()); }

enum class Entry { kMissing, kRegular, kOther };

Entry entryAt(const std::string& path, struct stat* st) {
  if (lstat(path.c_str(), st) != 0) return errno == ENOENT || errno == ENOTDIR ? Entry::kMissing : Entry::kOther;
  return S_ISREG(st->st_mode) ? Entry::kRegular : Entry::kOther;
}

// Opens the regular file of that very name, never through a symbolic link; 0 when there is none.
// Anything else there is refused as `refused`. A file replaced or deleted between the look and
// the open (another process's journal coming and going) is looked at again.
dos::Handle openRegular(const std::string& path, uint16_t access, const std::string& refused) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    struct stat st {};
    Entry entry = entryAt(path, &st);
    if (entry == Entry::kMissing) return 0;
    if (entry != Entry::kRegular) refuse(refused);
    dos::Handle h = 0;
    const uint16_t error = dos::Open(path.c_str(), access | dos::kShareDenyNone, &h);
    if (error == dos::kErrFileNotFound || error == dos::kErrPathNotFound) continue;
    if (error != 0) raiseDos(error, path);
    // What was opened is the regular file the name holds now, not one reached through a link
    // that stood there at the open.
    entry = entryAt(path, &st);
    if (entry == Entry::kRegular && dos::SameFile(h, path.c_str())) return h;
    dos::Close(h);
    if (entry == Entry::kOther) refuse(refused);
  }
  refuse(refused);
}

bool journalExists(const std::string& path) {
  struct stat st {};
  return entryAt(path, &st) != Entry::kMissing;
}

// A journal or mark takes the permission bits and the group of its table: whoever may write the
// table may recover it.
void takeTableMode(dos::Handle h, const std::string& path, const std::string& tablePath) {
  struct stat table {};
  if (tablePath.empty() || stat(tablePath.c_str(), &table) != 0) return;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && dos::SameFile(h, path.c_str())) {
    if (st.st_gid != table.st_gid && fchown(fd, static_cast<uid_t>(-1), table.st_gid) != 0) {
      // Not a member of the table's group: the bits below still apply.
    }
    fchmod(fd, table.st_mode & 0666);
  }
  ::close(fd);
}

// ---- The rollback -------------------------------------------------------------------------------

struct ParsedRecord {
  uint8_t kind;
  std::vector<uint8_t> body;
};

uint16_t le16(std::span<const uint8_t> b, size_t at) { return dbf::readLe16(b, at); }
uint32_t le32(std::span<const uint8_t> b, size_t at) { return dbf::readLe32(b, at); }

std::string textAt(std::span<const uint8_t> b, size_t& at) {
  if (at + 2 > b.size()) return {};
  const uint16_t n = le16(b, at);
  at += 2;
  if (at + n > b.size()) return {};
  std::string s(reinterpret_cast<const char*>(b.data() + at), n);
  at += n;
  return s;
}

// A name field of a record: a plain name, or empty where `optional` allows; nullopt otherwise.
std::optional<std::string> nameField(std::span<const uint8_t> b, size_t& at, bool optional) {
  if (at + 2 > b.size() || at + 2 + le16(b, at) > b.size()) return std::nullopt;
  std::string name = textAt(b, at);
  if (name.empty() ? !optional : !plainName(name)) return std::nullopt;
  return name;
}

bool hasMark(std::span<const uint8_t> bytes, const uint8_t (&mark)[8]) {
  return bytes.size() >= sizeof mark && std::equal(std::begin(mark), std::end(mark), bytes.begin());
}

struct ParsedJournal {
  bool done = false;  // its change stands: only its asides are left to delete
  std::vector<ParsedRecord> records;
};

// Whether the records make sense together: every name plain, every B within the old length of a
// file an F named before it, ids declared once.
bool wellFormed(const std::vector<ParsedRecord>& records) {
  std::map<uint16_t, uint32_t> originals;
  for (const ParsedRecord& r : records) {
    const std::span<const uint8_t> b(r.body);
    size_t at = 0;
    switch (r.kind) {
      case kRecordFile: {
        if (b.size() < 8) return false;
        at = 6;
        if (!nameField(b, at, false) || at != b.size() || !originals.emplace(le16(b, 0), le32(b, 2)).second) return false;
        break;
      }
      case kRecordBytes: {
        if (b.size() < 6) return false;
        const auto it = originals.find(le16(b, 0));
        if (it == originals.end() || le32(b, 2) > it->second || b.size() - 6 > it->second - le32(b, 2)) return false;
        break;
      }
      case kRecordReplace:
        if (!nameField(b, at, false) || !nameField(b, at, true) || !nameField(b, at, true) || at != b.size()) return false;
        break;
      case kRecordMaster:
        if (!nameField(b, at, false) || b.size() != at + kMasterTokenSize) return false;
        break;
      case kRecordWorkFile:
        if (!nameField(b, at, false) || at != b.size()) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// Reads a journal record by record. Nothing to undo for an empty journal (its writer was killed
// before its head) or a cleared one; refused when it is not a journal of ours, damaged, or longer
// than the changes it could describe. Reads no more than it checks.
ParsedJournal readJournalFile(dos::Handle h, const std::string& path) {
  ParsedJournal parsed;
  uint32_t size = 0;
  if (const uint16_t error = dos::FileSize(h, &size)) raiseDos(error, path);
  if (size == 0) return parsed;
  uint8_t head[kJournalHeadSize] = {};
  if (size < kJournalHeadSize || dbf::readLongAt(h, 0, head) != sizeof head) refuse(path);
  if (hasMark(head, kJournalClearedMark)) return parsed;
  parsed.done = hasMark(head, kJournalDoneMark);
  if (!parsed.done && !hasMark(head, kJournalMark)) refuse(path);
  const uint32_t salt = le32(head, 8);
  const uint32_t synced = le32(head, kJournalSyncedAt);
  if (synced < kJournalHeadSize || synced > size) refuse(path);
  uint32_t at = kJournalHeadSize;
  std::vector<uint8_t> record;
  while (at < size) {
    uint8_t lengthBytes[4] = {};
    uint32_t length = 0;
    bool whole = size - at >= 8 && dbf::readLongAt(h, at, lengthBytes) == 4;
    if (whole) {
      length = le32(lengthBytes, 0);
      whole = length >= 1 && length <= kMaxRecordLength && length <= size - at - 8;
    }
    if (whole) {
      record.resize(length + 4);
      whole = dbf::readLongAt(h, at + 4, record) == record.size() &&
              journalCheck(std::span(record).first(length), salt) == le32(record, length);
    }
    if (!whole) {
      if (at < synced) refuse(path);  // a synced record cannot be torn: damage
      break;
    }
    if (at < synced && synced - at < length + 8) refuse(path);
    record.resize(length);
    parsed.records.push_back({record[0], std::vector<uint8_t>(record.begin() + 1, record.end())});
    at += length + 8;
  }
  if (size - at > kTailSlack || !wellFormed(parsed.records)) refuse(path);
  return parsed;
}

// Handles of the files a rollback writes: those the caller has open, others opened by name.
class RollbackFiles {
 public:
  RollbackFiles(std::function<dos::Handle(const std::string&)> own, std::string journal)
      : own_(std::move(own)), journal_(std::move(journal)) {}
  ~RollbackFiles() {
    for (auto& [path, handle] : opened_) dos::Close(handle);
  }
  RollbackFiles(const RollbackFiles&) = delete;
  RollbackFiles& operator=(const RollbackFiles&) = delete;
  // A file that is not there is refused: the journal stays for when it is back.
  dos::Handle get(const std::string& path) {
    if (own_) {
      if (const dos::Handle h = own_(path)) return touch(h);
    }
    auto it = opened_.find(path);
    if (it != opened_.end()) return touch(it->second);
    const dos::Handle h = openRegular(path, dos::kOpenReadWrite, journal_);
    if (h == 0) refuse(journal_);
    opened_[path] = h;
    return touch(h);
  }
  void syncAll() {
    for (dos::Handle h : touched_) dos::Commit(h);
  }

 private:
  dos::Handle touch(dos::Handle h) {
    if (std::find(touched_.begin(), touched_.end(), h) == touched_.end()) touched_.push_back(h);
    return h;
  }
  std::function<dos::Handle(const std::string&)> own_;
  std::string journal_;
  std::map<std::string, dos::Handle> opened_;
  std::vector<dos::Handle> touched_;
};

void writeBack(dos::Handle h, uint32_t offset, std::span<const uint8_t> bytes, const std::string& path) {
  uint32_t position = 0, done = 0;
  uint16_t error = dos::Seek(h, static_cast<int32_t>(offset), dos::kSeekSet, &position);
  if (error == 0) error = dos::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
  if (error == 0 && done != bytes.size()) error = dos::kErrDiskFull;
  if (error != 0) raiseDos(error, path);
}

void cutTo(dos::Handle h, uint32_t length, const std::string& path) {
  uint32_t size = 0, position = 0, done = 0;
  uint16_t error = dos::FileSize(h, &size);
  if (error == 0 && size <= length) return;
  if (error == 0) error = dos::Seek(h, static_cast<int32_t>(length), dos::kSeekSet, &position);
  if (error == 0) error = dos::Write(h, nullptr, 0, &done);
  if (error != 0) raiseDos(error, path);
}

struct ReplaceNames {
  std::string target, aside, replacement;
};
ReplaceNames replaceNamesOf(const ParsedRecord& r) {
  size_t at = 0;
  ReplaceNames n;
  n.target = textAt(r.body, at);
  n.aside = textAt(r.body, at);
  n.replacement = textAt(r.body, at);
  return n;
}

std::string fileRecordName(const ParsedRecord& r) {
  size_t at = 6;
  return textAt(r.body, at);
}

// The work files of the change (made by it, to be deleted by its undo): an undo need not put
// their bytes back, and they need not be there.
std::set<std::string> workFilesOf(const std::vector<ParsedRecord>& records) {
  std::set<std::string> names;
  for (const ParsedRecord& r : records) {
    if (r.kind == kRecordWorkFile) {
      size_t at = 0;
      names.insert(textAt(r.body, at));
    } else if (r.kind == kRecordReplace) {
      names.insert(replaceNamesOf(r).replacement);
    }
  }
  return names;
}

// Before anything is written: every file the undo writes is there as a regular file (or comes
// back by the undo of a rename), and every old file put aside that goes back is one.
void checkFilesThere(const std::vector<ParsedRecord>& records, const std::string& folder, const std::string& journal) {
  std::set<std::string> putBack;
  struct stat st {};
  for (const ParsedRecord& r : records) {
    if (r.kind != kRecordReplace) continue;
    const ReplaceNames n = replaceNamesOf(r);
    if (entryAt(beside(folder, n.target), &st) == Entry::kOther) refuse(journal);
    if (n.aside.empty()) continue;
    const Entry aside = entryAt(beside(folder, n.aside), &st);
    if (aside == Entry::kOther) refuse(journal);
    if (aside == Entry::kRegular) putBack.insert(n.target);
  }
  const std::set<std::string> work = workFilesOf(records);
  for (const ParsedRecord& r : records) {
    if (r.kind != kRecordFile || work.count(fileRecordName(r))) continue;
    const std::string name = fileRecordName(r);
    const Entry entry = entryAt(beside(folder, name), &st);
    if (entry == Entry::kOther || (entry == Entry::kMissing && !putBack.count(name))) refuse(journal);
  }
}

// Undoes the records last first. Answers whether a file was put back by rename.
bool undoRecords(const std::vector<ParsedRecord>& records, const std::string& folder, RollbackFiles& files) {
  std::map<uint16_t, std::string> paths;  // the files whose bytes go back
  const std::set<std::string> work = workFilesOf(records);
  for (const ParsedRecord& r : records) {
    if (r.kind == kRecordFile && !work.count(fileRecordName(r))) paths[le16(r.body, 0)] = beside(folder, fileRecordName(r));
  }
  bool renamed = false;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const ParsedRecord& r = *it;
    const std::span<const uint8_t> body(r.body);
    const auto file = paths.find(r.kind == kRecordBytes || r.kind == kRecordFile ? le16(body, 0) : 0);
    if (r.kind == kRecordBytes) {
      if (file != paths.end()) writeBack(files.get(file->second), le32(body, 2), body.subspan(6), file->second);
    } else if (r.kind == kRecordFile) {
      if (file != paths.end()) cutTo(files.get(file->second), le32(body, 2), file->second);
    } else if (r.kind == kRecordReplace) {
      const ReplaceNames n = replaceNamesOf(r);
      const std::string target = beside(folder, n.target), aside = n.aside.empty() ? std::string() : beside(folder, n.aside);
      struct stat st {};
      if (!aside.empty() && entryAt(aside, &st) == Entry::kRegular) {
        const uint16_t error = dos::ReplaceFile(aside.c_str(), target.c_str(), nullptr);
        if (error != 0) raiseDos(error, target);
        // Killed between the link of the aside and the rename over the target, both names hold
        // the old file, and a rename of one onto the other keeps both: the aside goes.
        if (journalExists(aside)) dos::Delete(aside.c_str());
        renamed = true;
      }
      if (!n.replacement.empty()) dos::Delete(beside(folder, n.replacement).c_str());
    } else if (r.kind == kRecordWorkFile) {
      size_t at = 0;
      dos::Delete(beside(folder, textAt(body, at)).c_str());
    }
  }
  files.syncAll();
  return renamed;
}

// The asides of a change that stands (a done journal) go.
void deleteAsides(const std::vector<ParsedRecord>& records, const std::string& folder) {
  for (const ParsedRecord& r : records) {
    if (r.kind != kRecordReplace) continue;
    const std::string aside = replaceNamesOf(r).aside;
    if (!aside.empty()) dos::Delete(beside(folder, aside).c_str());
  }
}

// The journal is done with: its mark cleared first, so that one opened by another recovery
// meanwhile is never undone twice, then deleted.
void retireJournal(dos::Handle h, const std::string& path) {
  uint32_t position = 0, done = 0;
  if (dos::Seek(h, 0, dos::kSeekSet, &position) == 0 &&
      dos::Write(h, kJournalClearedMark, sizeof kJournalClearedMark, &done) == 0) {
    dos::Commit(h);
  }
  dos::Delete(path.c_str());
}

// ---- The commit mark of a commit over several groups -----------------------------------------

struct MasterMark {
  std::string token;
  std::vector<std::string> journals;  // names in the mark's folder
};

std::vector<uint8_t> masterBytes(const MasterMark& m) {
  std::vector<uint8_t> b(std::begin(kMasterMark), std::end(kMasterMark));
  b.insert(b.end(), m.token.begin(), m.token.end());
  putU16(b, static_cast<uint16_t>(m.journals.size()));
  for (const std::string& name : m.journals) putText(b, name);
  putU32(b, journalCheck(b));
  return b;
}

// The mark at path; no token when there is none, or when it is empty (its writer was killed
// before it wrote it). Refused when it is anything else than a whole mark of ours.
MasterMark readMaster(const std::string& path) {
  MasterMark m;
  const dos::Handle h = openRegular(path, dos::kOpenRead, path);
  if (h == 0) return m;
  dbf::FileHandle owned;
  *owned.out() = h;
  uint32_t size = 0;
  if (const uint16_t error = dos::FileSize(h, &size)) raiseDos(error, path);
  if (size == 0) return m;
  if (size < sizeof kMasterMark + kMasterTokenSize + 6 || size > kMaxMasterSize) refuse(path);
  std::vector<uint8_t> b(size);
  if (dbf::readLongAt(h, 0, b) != size) refuse(path);
  const std::span<const uint8_t> bytes(b);
  if (!hasMark(bytes, kMasterMark) || journalCheck(bytes.first(size - 4)) != le32(bytes, size - 4)) refuse(path);
  const std::span<const uint8_t> body = bytes.first(size - 4);
  size_t at = sizeof kMasterMark + kMasterTokenSize;
  const uint16_t count = le16(body, at);
  at += 2;
  for (uint16_t i = 0; i < count; ++i) {
    const std::optional<std::string> name = nameField(body, at, false);
    if (!name) refuse(path);
    m.journals.push_back(*name);
  }
  if (at != body.size()) refuse(path);
  m.token.assign(reinterpret_cast<const char*>(b.data()) + sizeof kMasterMark, kMasterTokenSize);
  return m;
}

// Whether the journal's records belong to a commit over several groups that stands: its M names
// a mark that is there with the same token.
bool commitStands(const std::vector<ParsedRecord>& records, const std::string& folder) {
  for (const ParsedRecord& r : records) {
    if (r.kind != kRecordMaster) continue;
    size_t at = 0;
    const std::string name = textAt(r.body, at);
    const std::string token(reinterpret_cast<const char*>(r.body.data()) + at, kMasterTokenSize);
    return readMaster(beside(folder, name)).token == token;
  }
  return false;
}

// What became of a journal found by recoverPath.
enum class Recovery {
  kNone,        // there is none (any more), and none was rolled back while we waited
  kRolledBack,  // rolled back (or retired) here
  kWaited,      // another process's recovery ran while we waited for it
  kLiveWriter,  // its writer still runs
};

Recovery recoverPath(const std::string& path, std::function<dos::Handle(const std::string&)> own, bool* renamed);
bool isOwnJournal(const std::string& path);

// A mark left by a writer that is gone: each journal it names is settled first (it stands, so
// they are retired), then the mark goes. Kept while one of them still has a live writer.
void settleMaster(const std::string& path) {
  if (!journalExists(path)) return;
  const std::string folder = folderOf(path);
  for (const std::string& name : readMaster(path).journals) {
    const std::string journal = beside(folder, name);
    if (isOwnJournal(journal)) continue;  // settled when our change began; ours now
    if (journalExists(journal) && recoverPath(journal, nullptr, nullptr) == Recovery::kLiveWriter) return;
  }
  dos::Delete(path.c_str());
}

// Rolls back the journal at path when its writer is gone, after the recovery another process may
// be running on it.
Recovery recoverPath(const std::string& path, std::function<dos::Handle(const std::string&)> own, bool* renamed) {
  if (renamed != nullptr) *renamed = false;
  const dos::Handle h = openRegular(path, dos::kOpenReadWrite, path);
  if (h == 0) return Recovery::kNone;
  dbf::FileHandle owned;
  *owned.out() = h;
  bool waited = false;
  dbf::BoundedWait wait;
  for (;;) {
    const uint16_t error = dos::LockRegion(h, kJournalRecoveryByte, 1);
    if (error == 0) break;
    if (error != dos::kErrLockViolation) raiseDos(error, path);
    waited = true;
    if (!wait.next()) utlRaiseError(kMsgRegionLocked, shownName(path).c_str());
  }
  const uint16_t error = dos::LockRegion(h, kJournalOwnerByte, 1);
  if (error == dos::kErrLockViolation) return Recovery::kLiveWriter;
  if (error != 0) raiseDos(error, path);
  const Recovery gone = waited ? Recovery::kWaited : Recovery::kNone;
  // Deleted (by its writer when done, or by another recovery) between our open and our lock:
  // the name may hold another writer's journal by now, which is not ours to touch.
  if (!dos::SameFile(h, path.c_str())) return gone;
  const ParsedJournal journal = readJournalFile(h, path);
  const std::string folder = folderOf(path);
  if (journal.records.empty()) {
    retireJournal(h, path);
    return gone;
  }
  // The commit this journal is part of went through: the files hold its after state.
  const bool stands = journal.done || commitStands(journal.records, folder);
  if (!stands) checkFilesThere(journal.records, folder, path);
  if (journal.done) deleteAsides(journal.records, folder);
  RollbackFiles files(std::move(own), path);
  const bool put = !stands && undoRecords(journal.records, folder, files);
  if (renamed != nullptr) *renamed = put;
  retireJournal(h, path);
  return Recovery::kRolledBack;
}

// ---- The group of a change ---------------------------------------------------------------------

// The DOS name of a handle of the table's group, or empty when it is not one of them.
std::string groupNameOf(const DbfTable* table, dos::Handle handle) {
  if (handle == 0) return {};
  if (handle == table->dbfHandle) return table->fileName;
  if (handle == table->memoHandle) return dbfMemoFileName(table);
  if (dbfIndexHooks().filesOf != nullptr) {
    for (const DbfIndexFileRef& f : dbfIndexHooks().filesOf(table)) {
      if (f.handle == handle) return f.name;
    }
  }
  return {};
}

// The group's handle of a path, 0 when none of its files is that one.
dos::Handle groupHandleOf(const DbfTable* table, const std::string& path) {
  if (table->dbfHandle != 0 && linuxPathOf(table->fileName) == path) return table->dbfHandle;
  if (table->memoHandle != 0 && linuxPathOf(dbfMemoFileName(table)) == path) return table->memoHandle;
  if (dbfIndexHooks().filesOf != nullptr) {
    for (const DbfIndexFileRef& f : dbfIndexHooks().filesOf(table)) {
      if (linuxPathOf(f.name) == path) return f.handle;
    }
  }
  return 0;
}

// Whether a file of the group is no longer the one its name holds (another process's recovery
// put an old file back by rename): the handles are then opened again.
bool filesReplaced(const DbfTable* table) {
  auto replaced = [](dos::Handle h, const std::string& name) { return h != 0 && !dos::SameFile(h, linuxPathOf(name).c_str()); };
  if (replaced(table->dbfHandle, table->fileName) || replaced(table->memoHandle, dbfMemoFileName(table))) return true;
  if (dbfIndexHooks().filesOf == nullptr) return false;
  const std::vector<DbfIndexFileRef> files = dbfIndexHooks().filesOf(table);
  return std::any_of(files.begin(), files.end(), [&](const DbfIndexFileRef& f) { return replaced(f.handle, f.name); });
}

bool isOwnJournal(const std::string& path) {
  return std::any_of(gJournals.begin(), gJournals.end(), [&](const auto& j) { return j->path == path; });
}

Journal* journalOf(const DbfTable* table) {
  for (auto& j : gJournals) {
    if (j->table == table) return j.get();
  }
  return nullptr;
}

// Writes the journal's head into its file, now owned.
void startJournalFile(Journal& j) {
  uint8_t head[kJournalHeadSize] = {};
  std::memcpy(head, kJournalMark, sizeof kJournalMark);
  dbf::writeLe32(head, 8, j.salt);
  dbf::writeLe32(head, kJournalSyncedAt, kJournalHeadSize);
  writeJournalAt(j, 0, head);
  j.size = kJournalHeadSize;
}

// The file kept from an earlier change, when it is still the one under the name and no one else
// took it meanwhile.
bool reuseKeptFile(Journal& j) {
  const dos::Handle h = takeKept(j.path);
  if (h == 0) return false;
  if (dos::LockRegion(h, kJournalOwnerByte, 1) != 0) {
    dos::Close(h);
    return false;
  }
  if (!dos::SameFile(h, j.path.c_str())) {
    dos::UnlockRegion(h, kJournalOwnerByte, 1);
    dos::Close(h);
    return false;
  }
  j.handle = h;
  startJournalFile(j);
  return true;
}

void openJournalFile(Journal& j) {
  if (reuseKeptFile(j)) return;
  dbf::BoundedWait wait;
  for (;;) {
    dos::Handle h = 0;
    const uint16_t error = dos::CreateNew(j.path.c_str(), 0, &h);
    if (error == 0) {
      dbf::FileHandle owned;
      *owned.out() = h;
      // Between the create and the lock a recovery may take the empty journal for a dead
      // writer's and delete it: then it is made again.
      const uint16_t locked = dos::LockRegion(h, kJournalOwnerByte, 1);
      if (locked != 0 && locked != dos::kErrLockViolation) raiseDos(locked, j.dosName);
      if (locked != 0 || !dos::SameFile(h, j.path.c_str())) {
        if (!wait.next()) utlRaiseError(kMsgRegionLocked, j.table->fileName);
        continue;
      }
      j.handle = owned.release();
      takeTableMode(j.handle, j.path, linuxPathOf(j.table->fileName));
      startJournalFile(j);
      return;
    }
    if (error != dos::kErrFileExists) raiseDos(error, j.dosName);
    // Another writer's change of the group: its journal goes when it is done, or is rolled back
    // when it is gone.
    const DbfTable* table = j.table;
    if (recoverPath(j.path, [table](const std::string& p) { return groupHandleOf(table, p); }, nullptr) !=
        Recovery::kLiveWriter) {
      continue;
    }
    if (!wait.next()) utlRaiseError(kMsgRegionLocked, j.table->fileName);
  }
}

// Writes the pending records, and syncs the journal when asked.
void flushJournal(Journal& j, bool sync) {
  if (!j.unsynced) return;
  if (j.handle == 0) openJournalFile(j);
  if (!j.pending.empty()) {
    writeJournalAt(j, j.size, j.pending);
    j.size += static_cast<uint32_t>(j.pending.size());
    j.pending.clear();
  }
  if (!sync) return;
  // Every record so far is whole from the sync on: a recovery refuses a journal that lacks one.
  uint8_t synced[4];
  dbf::writeLe32(synced, 0, j.size);
  writeJournalAt(j, kJournalSyncedAt, synced);
  if (const uint16_t error = dos::Commit(j.handle)) raiseDos(error, j.dosName);
  j.unsynced = false;
}

// The group's file of a handle, declared to the journal on its first write; null for a handle of
// another file. Handles are looked up afresh each time: a number closed during the change (PACK,
// a rebuild) may come back for a work file that is none of the group's.
JournalFile* fileOf(Journal& j, dos::Handle handle) {
  const std::string name = groupNameOf(j.table, handle);
  if (name.empty()) return nullptr;
  for (JournalFile& f : j.files) {
    if (f.name == name && !f.retired) {
      f.handle = handle;  // the same file, perhaps opened again
      return &f;
    }
  }
  const std::string path = linuxPathOf(name);
  // A file of another folder than the table's (an index opened from elsewhere) cannot be named
  // by the journal: its writes go as they come.
  const std::string inFolder = nameIn(folderOf(j.path), path);
  if (inFolder.empty()) return nullptr;
  if (j.files.size() >= 0xFFFF) utlRaise(kMsgNotEnoughMemory);
  JournalFile f{name, path, handle, static_cast<uint16_t>(j.files.size()), dbf::fileSize(handle), {}, false, false};
  std::vector<uint8_t> body;
  putU16(body, f.id);
  putU32(body, f.original);
  putText(body, inFolder);
  putRecord(j, kRecordFile, body);
  j.files.push_back(std::move(f));
  return &j.files.back();
}

// Whether [from, to) of the file is saved already.
bool savedWhole(const JournalFile& f, uint64_t from, uint64_t to) {
  auto it = f.saved.upper_bound(static_cast<uint32_t>(from));
  if (it == f.saved.begin()) return false;
  --it;
  return it->first <= from && it->second >= to;
}

// Whether no other program can change the group's files while the change runs: the table is open
// exclusively (FILE locking, or an exclusive open), and so are its memo and index files.
bool heldWhole(const Journal& j) { return (j.table->openFlags & kOpenExclusive) != 0; }

// Saves the bytes of [offset, end) of the file not saved yet, within its old length. A write
// met unannounced is widened to whole granules where the files are held whole: the writes that
// follow near it (the next records, the pages beside) then need no sync of their own. Ranges
// announced ahead (exact) are saved as they are: their writer knows every byte it will overwrite.
// Where the files are shared (RECORD or NONE locking) every write is saved as it is: other
// programs may change the records, memos and pages around it meanwhile, and a rollback that put
// back bytes saved from there would undo their committed changes.
//
// A write that needs a save and lands in the stretch after the last such save (a scan changing
// rows as it goes) saves twice as far ahead as that one did, up to kMaxSavedAhead: a change
// that walks the file syncs its journal a few times, not once per granule.
// known, when given, holds the file's bytes of [offset, offset + length) as they are now (an exact
// range only): they are saved from it instead of being read again.
void saveRange(Journal& j, JournalFile& f, uint64_t offset, uint64_t length, bool exact, const uint8_t* known = nullptr) {
  exact = exact || !heldWhole(j);
  // A write whose own bytes are saved (announced ahead) needs nothing more.
  if (!exact && offset + length <= f.original && savedWhole(f, offset, offset + length)) return;
  const uint64_t granule = exact ? 1 : kJournalGranule;
  uint64_t end = std::min<uint64_t>((offset + length + granule - 1) / granule * granule, f.original);
  offset = offset / granule * granule;
  if (offset >= end) return;
  if (!exact && !savedWhole(f, offset, end)) {
    // A record across the end of the last save reaches on from there too.
    const bool onward = end > f.aheadEnd && offset < f.aheadEnd + f.ahead;
    f.ahead = onward ? std::min(f.ahead * 2, kMaxSavedAhead) : kJournalGranule;
    // Onward, the reach counts from the end of the last save; otherwise from this write.
    const uint64_t reachFrom = onward ? std::max<uint64_t>(offset, f.aheadEnd) : offset;
    end = std::min<uint64_t>(std::max(end, reachFrom + f.ahead), f.original);
    f.aheadEnd = static_cast<uint32_t>(end);
  }
  auto from = static_cast<uint32_t>(offset);
  const auto to = static_cast<uint32_t>(end);
  // The first saved range that could touch [from, to).
  auto it = f.saved.upper_bound(from);
  if (it != f.saved.begin()) --it;
  std::vector<uint8_t> body;
  while (from < to) {
    while (it != f.saved.end() && it->second <= from) ++it;
    const uint32_t gapEnd = it == f.saved.end() ? to : std::min(to, it->first);
    // In pieces of a bounded size: a recovery reads no record longer than that.
    for (uint32_t piece = from; piece < gapEnd;) {
      const uint32_t pieceEnd = gapEnd - piece > kMaxSavedPiece ? piece + kMaxSavedPiece : gapEnd;
      body.clear();
      putU16(body, f.id);
      putU32(body, piece);
      body.resize(body.size() + (pieceEnd - piece));
      uint32_t got = pieceEnd - piece;
      if (known != nullptr) {
        std::memcpy(body.data() + 6, known + (piece - offset), got);
      } else {
        got = dbf::readLongAt(f.handle, piece, std::span(body).subspan(6));
      }
      body.resize(6 + got);
      putRecord(j, kRecordBytes, body);
      piece = pieceEnd;
    }
    if (it == f.saved.end() || gapEnd == to) break;
    from = it->second;
  }
  // [offset, end) is saved whole now: it becomes one range with those it touches, so that
  // lookups stay short (and a statement saving many ranges costs time linear in them).
  auto first = f.saved.upper_bound(static_cast<uint32_t>(offset));
  if (first != f.saved.begin() && std::prev(first)->second >= offset) --first;
  uint32_t lo = static_cast<uint32_t>(offset), hi = to;
  while (first != f.saved.end() && first->first <= hi) {
    lo = std::min(lo, first->first);
    hi = std::max(hi, first->second);
    first = f.saved.erase(first);
  }
  f.saved[lo] = hi;
}

bool noteWrite(dos::Handle handle, uint64_t offset, uint64_t length, bool sync, const uint8_t* known = nullptr) {
  for (auto& j : gJournals) {
    JournalFile* f = fileOf(*j, handle);
    if (f == nullptr) continue;
    saveRange(*j, *f, offset, length, !sync, known);
    // Bytes captured ahead of their writes go to the file as they grow, still unsynced.
    if (!sync && j->pending.size() >= kPendingWritten) flushJournal(*j, false);
    if (sync) {
      flushJournal(*j, true);
      f->written = true;
    }
    return true;
  }
  return false;
}

void reloadTable(DbfTable* table, bool renamed) {
  dbfReloadTableAfterRollback(table, renamed);
  if (dbfIndexHooks().reload != nullptr) dbfIndexHooks().reload(table, renamed);
}

void rollBack(Journal& j) {
  DbfTable* table = j.table;
  if (j.handle == 0) {
    // Nothing reached a file: what the change did to the table's state in memory (its count, its
    // tags made read-only by a failed write) goes back to the files.
    utlCatch([&] { reloadTable(table, false); });
    utlClearPendingError();
    return;
  }
  dbfForgetKnownCount(table);  // the header goes back to what it was
  bool renamed = false;
  const bool failed = utlCatch([&] {
    const ParsedJournal journal = readJournalFile(j.handle, j.path);
    RollbackFiles files([table](const std::string& p) { return groupHandleOf(table, p); }, j.path);
    renamed = undoRecords(journal.records, folderOf(j.path), files);
    retireJournal(j.handle, j.path);
  });
  // A rollback that failed leaves the journal to the next open, which finds its writer gone.
  dos::Close(j.handle);
  j.handle = 0;
  if (failed) {
    utlClearPendingError();
    return;
  }
  for (const std::string& aside : j.asides) dbf::deleteFile(aside.c_str(), j.anyNames);
  utlCatch([&] { reloadTable(table, renamed); });
  utlClearPendingError();
}

void syncFiles(Journal& j) {
  for (const JournalFile& f : j.files) {
    if (!f.written || f.retired) continue;
    const uint16_t error = dos::Commit(f.handle);
    if (error != 0 && error != dos::kErrInvalidHandle) raiseDos(error, f.path);
  }
}

// The change is whole on disk: without its journal's mark it is the files' state. The file is
// kept for the next change, emptied and no longer owned.
void retireOwnJournal(Journal& j) {
  if (j.handle != 0) {
    // The asides go under the done mark: a kill among their deletes leaves them to the recovery.
    if (!j.asides.empty()) {
      flushJournal(j, false);
      writeJournalAt(j, 0, kJournalDoneMark);
      for (const std::string& aside : j.asides) dbf::deleteFile(aside.c_str(), j.anyNames);
      j.asides.clear();
    }
    writeJournalAt(j, 0, kJournalClearedMark);
    // A long journal is cut back: what a kept one holds past its head stays small.
    if (j.size > kKeptJournalLimit) {
      uint32_t position = 0, done = 0;
      uint16_t error = dos::Seek(j.handle, static_cast<int32_t>(kJournalHeadSize), dos::kSeekSet, &position);
      if (error == 0) error = dos::Write(j.handle, nullptr, 0, &done);
      if (error != 0) raiseDos(error, j.dosName);
    }
    if (dos::UnlockRegion(j.handle, kJournalOwnerByte, 1) == 0) {
      if (const dos::Handle old = takeKept(j.path)) dos::Close(old);
      gKeptJournals.push_back({j.path, j.handle});
    } else {
      dos::Delete(j.path.c_str());
      dos::Close(j.handle);
    }
    j.handle = 0;
  }
  for (const std::string& aside : j.asides) dbf::deleteFile(aside.c_str(), j.anyNames);
  j.asides.clear();
}

void commitJournal(Journal& j) {
  if (j.handle != 0) syncFiles(j);
  retireOwnJournal(j);
}

std::string masterNameOf(const std::string& journalName) { return journalName.substr(0, journalName.size() - 1) + "M"; }

std::string freshToken() {
  static uint32_t counter = 0;
  std::string token(kMasterTokenSize, '\0');
  const auto pid = static_cast<uint32_t>(getpid());
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const uint32_t n = ++counter;
  std::memcpy(token.data(), &pid, 4);
  std::memcpy(token.data() + 4, &now, 8);
  std::memcpy(token.data() + 12, &n, 4);
  return token;
}

// Writes the commit mark whole and synced: the commit of the journals it names stands from now.
void writeMaster(const std::string& dosName, const MasterMark& mark, const std::string& tablePath) {
  dos::Handle h = 0;
  if (const uint16_t error = dos::CreateNew(dosName.c_str(), 0, &h)) raiseDos(error, dosName);
  dbf::FileHandle owned;
  *owned.out() = h;
  takeTableMode(h, linuxPathOf(dosName), tablePath);
  const std::vector<uint8_t> bytes = masterBytes(mark);
  uint32_t done = 0;
  uint16_t error = dos::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
  if (error == 0 && done != bytes.size()) error = dos::kErrDiskFull;
  if (error == 0) error = dos::Commit(h);
  if (error != 0) {
    owned.reset();
    dos::Delete(dosName.c_str());
    raiseDos(error, dosName);
  }
}

// The commit of several groups' journals (each opened, with data) as one.
void commitJournalsTogether(const std::vector<Journal*>& journals) {
  Journal& first = *journals.front();
  const std::string masterDos = masterNameOf(first.dosName);
  MasterMark mark;
  mark.token = freshToken();
  const std::string masterPath = linuxPathOf(masterDos);
  // A mark of this name was left by a writer that is gone (ours is the only writer of the
  // first group now): its commit is settled before the name is used again.
  settleMaster(masterPath);
  const std::string folder = folderOf(masterPath);
  for (Journal* j : journals) {
    std::vector<uint8_t> body;
    putText(body, nameIn(folder, masterPath));
    body.insert(body.end(), mark.token.begin(), mark.token.end());
    putRecord(*j, kRecordMaster, body);
    flushJournal(*j, true);
    syncFiles(*j);
    mark.journals.push_back(nameIn(folder, j->path));
  }
  writeMaster(masterDos, mark, linuxPathOf(first.table->fileName));
  // The commit stands. A journal that cannot be retired keeps the mark, which says so.
  bool allRetired = true;
  for (Journal* j : journals) {
    if (utlCatch([&] { retireOwnJournal(*j); })) {
      utlClearPendingError();
      allRetired = false;
    }
  }
  if (allRetired) dos::Delete(masterDos.c_str());
}

void endJournal(const DbfTable* table) {
  for (auto it = gJournals.begin(); it != gJournals.end(); ++it) {
    if ((*it)->table == table) {
      gJournals.erase(it);
      return;
    }
  }
}

}  // namespace

std::string dbfJournalName(const char* tableFileName) {
  std::string name(tableFileName);
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExtension) {
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (extension == "DBJ") return {};
    name.erase(dot);
  }
  return name + ".DBJ";
}

void dbfJournalTableClosed(const char* tableFileName) {
  const std::string name = dbfJournalName(tableFileName);
  if (name.empty() || gKeptJournals.empty()) return;
  const dos::Handle h = takeKept(linuxPathOf(name));
  if (h == 0) return;
  // Deleted only while it is still ours and no other writer has it.
  if (dos::LockRegion(h, kJournalOwnerByte, 1) == 0 && dos::SameFile(h, linuxPathOf(name).c_str())) {
    dos::Delete(linuxPathOf(name).c_str());
  }
  dos::Close(h);
}

void dbfJournalFilesSynced(const DbfTable* table) {
  if (Journal* j = journalOf(table)) {
    for (JournalFile& f : j->files) f.written = false;
  }
}

void dbfRecoverJournal(const char* tableFileName) {
  const std::string name = dbfJournalName(tableFileName);
  if (name.empty()) return;
  const std::string path = linuxPathOf(name);
  if (path.empty()) return;
  // A recovery another process runs is waited for: the table's files are opened after it.
  if (journalExists(path) && recoverPath(path, nullptr, nullptr) == Recovery::kLiveWriter) return;
  // A commit mark of this table's name left by a writer that is gone.
  const std::string master = linuxPathOf(masterNameOf(name));
  if (!master.empty() && journalExists(master)) settleMaster(master);
}

DbfJournalScope::DbfJournalScope(DbfTable* table) : table_(table) {
  Journal* j = journalOf(table);
  outermost_ = j == nullptr;
  if (j != nullptr) {
    ++j->depth;
    return;
  }
  auto fresh = std::make_unique<Journal>();
  fresh->table = table;
  fresh->depth = 1;
  fresh->dosName = dbfJournalName(table->fileName);
  fresh->path = fresh->dosName.empty() ? std::string() : linuxPathOf(fresh->dosName);
  fresh->anyNames = table->anyNames != 0;
  if (fresh->path.empty()) {
    outermost_ = false;  // a table that keeps no journal: its writes go as they come
    return;
  }
  fresh->salt = freshSalt();
  // A journal left by a writer that is gone is rolled back before this change reads anything
  // (the one this process keeps is empty).
  // A recovery that another process ran meanwhile may have put files back by rename: the files
  // are opened again, never written through handles opened before it.
  if (!keptHere(fresh->path) && journalExists(fresh->path)) {
    bool renamed = false;
    const Recovery r = recoverPath(fresh->path, [table](const std::string& p) { return groupHandleOf(table, p); }, &renamed);
    if (r == Recovery::kRolledBack || r == Recovery::kWaited) reloadTable(table, renamed || (r == Recovery::kWaited && filesReplaced(table)));
  }
  gJournals.push_back(std::move(fresh));
}

DbfJournalScope::~DbfJournalScope() {
  Journal* j = journalOf(table_);
  if (j == nullptr) return;
  if (!outermost_) {
    --j->depth;
    return;
  }
  if (!committed_) {
    dbf::KeptError kept;
    rollBack(*j);
  }
  endJournal(table_);
}

void DbfJournalScope::commit() {
  Journal* j = journalOf(table_);
  if (j == nullptr || !outermost_) return;
  commitJournal(*j);
  committed_ = true;
}

void DbfJournalScope::commitTogether(const std::vector<DbfJournalScope*>& scopes) {
  std::vector<Journal*> written;
  for (DbfJournalScope* scope : scopes) {
    Journal* j = scope->outermost_ ? journalOf(scope->table_) : nullptr;
    if (j != nullptr && j->handle != 0) written.push_back(j);
  }
  // One mark per folder: a mark names only journals beside it.
  std::map<std::string, std::vector<Journal*>> byFolder;
  for (Journal* j : written) byFolder[folderOf(j->path)].push_back(j);
  for (const auto& [folder, journals] : byFolder) {
    if (journals.size() >= 2) commitJournalsTogether(journals);
  }
  for (DbfJournalScope* scope : scopes) {
    if (Journal* j = scope->outermost_ ? journalOf(scope->table_) : nullptr) commitJournal(*j);
    scope->committed_ = true;
  }
}

namespace dbf {

void journalBeforeWrite(dos::Handle handle, uint64_t offset, uint64_t length) {
  if (!gJournals.empty()) noteWrite(handle, offset, length, true);
}

void journalCapture(dos::Handle handle, uint64_t offset, uint64_t length) {
  if (!gJournals.empty()) noteWrite(handle, offset, length, false);
}

void journalCaptureKnown(dos::Handle handle, uint64_t offset, std::span<const uint8_t> original) {
  if (!gJournals.empty()) noteWrite(handle, offset, original.size(), false, original.data());
}

void journalSyncBeforeWrite(dos::Handle handle) {
  // An empty range saves nothing: only the sync before the first write.
  if (!gJournals.empty()) noteWrite(handle, 0, 0, true);
}

uint16_t journalReplace(const std::string& target, const std::string& replacement, const std::string& aside,
                        bool anyNames) {
  dbf::deleteFile(aside.c_str(), anyNames);
  const bool existed = utlFileExists(target.c_str()) != 0;
  Journal* j = gJournals.empty() ? nullptr : gJournals.back().get();
  if (j != nullptr) {
    const std::string folder = folderOf(j->path);
    const std::string targetName = nameIn(folder, linuxPathOf(target)), replacementName = nameIn(folder, linuxPathOf(replacement));
    const std::string asideName = existed ? nameIn(folder, linuxPathOf(aside)) : std::string();
    // Files of another folder cannot be named by the journal.
    if (targetName.empty() || replacementName.empty() || (existed && asideName.empty())) return kMsgCannotRename;
    std::vector<uint8_t> body;
    putText(body, targetName);
    putText(body, asideName);
    putText(body, replacementName);
    putRecord(*j, kRecordReplace, body);
    flushJournal(*j, true);
  }
  const uint16_t error = dos::ReplaceFile(replacement.c_str(), target.c_str(), existed ? aside.c_str() : nullptr);
  if (error != 0) return kMsgCannotRename;
  if (j != nullptr) {
    const std::string path = linuxPathOf(target);
    for (JournalFile& f : j->files) {
      if (f.path == path) f.retired = true;
    }
    if (existed) j->asides.push_back(aside);
  }
  return 0;
}

bool journalActive() { return !gJournals.empty(); }

void journalWorkFile(const std::string& name) {
  Journal* j = gJournals.empty() ? nullptr : gJournals.back().get();
  if (j == nullptr) return;
  const std::string inFolder = nameIn(folderOf(j->path), linuxPathOf(name));
  if (inFolder.empty()) return;  // made beside the table; nothing else is named
  std::vector<uint8_t> body;
  putText(body, inFolder);
  putRecord(*j, kRecordWorkFile, body);
  // Written before the file is made, not synced on its own: a killed writer's record is in the
  // journal all the same, and after a stop of the machine a work file left is litter, not damage.
  flushJournal(*j, false);
}

}  // namespace dbf
