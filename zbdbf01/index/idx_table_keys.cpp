// Keeping a table's index files in step with a record change (see idx_table_keys.h).
#include "zbdbf01/index/idx_table_keys.h"

#include <string>
#include <vector>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_maintain.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Moves a record's keys in and out of the tags of the table's open index files, as one step that
// either completes or is taken back. A change first passes idxCheckWritable, then tagsFor picks
// the tags, and eachTag works through them in order. Keys come from the use's record buffer, so
// what the buffer holds at each call decides which key goes in or out. Failures pass through
// raiseAfter, which undoes the work and raises the first error again.
struct TagRef {
  IdxFile* file;
  uint16_t tag;
};

// Counts field1 from 1 so that 0 can mean any field; field1 3 asks the key engine about field 2. A
// tag without key code counts as using the field, since nothing can rule it out.
bool usesField(const IdxTag& tag, uint16_t field1) {
  if (field1 == 0) return true;
  return tag.keyCode == nullptr || idxKeyEngine().refsField(tag.keyCode, static_cast<uint16_t>(field1 - 1));
}

// The tags a change of the field (every tag for field1 0) keeps in step.
std::vector<TagRef> tagsFor(const DbfTable* table, uint16_t field1) {
  std::vector<TagRef> tags;
  for (IdxFile* f = table->indexes; f != nullptr; f = f->next) {
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      const IdxTag& tag = f->tags[t];
      if (!(tag.tagFlags & kTagReadOnly) && usesField(tag, field1)) tags.push_back({f, t});
    }
  }
  return tags;
}

// Runs undo and raises the error that was being raised when it began.
[[noreturn]] void raiseAfter(const std::function<void()>& undo) {
  // The id and text are copied before the undo runs, because the undo makes calls that may raise
  // errors of their own and replace the pending one.
  const uint16_t id = utlPendingErrorId();
  const std::string text = utlPendingErrorText() != nullptr ? utlPendingErrorText() : "";
  utlCatch(undo);
  utlClearPendingError();
  utlRaiseError(id, text.empty() ? nullptr : text.c_str());
}

// Each tag's key in or out; a failure undoes the tags done before it and raises.
void eachTag(DbfTableUse* use, const std::vector<TagRef>& tags, bool insert, const std::function<void()>& undoMore) {
  for (size_t i = 0; i < tags.size(); ++i) {
    const bool failed = utlCatch([&] {
      if (insert) {
        idxInsertKey(use, tags[i].file, tags[i].tag);
      } else {
        idxDeleteKey(use, tags[i].file, tags[i].tag);
      }
    });
    if (!failed) continue;
    raiseAfter([&] {
      // Only the tags before i are reversed: a failure at tag 2 reverses tags 0 and 1. Each
      // reversal is caught by itself, so one that fails does not stop the rest.
      for (size_t j = 0; j < i; ++j) {
        utlCatch([&] { insert ? idxDeleteKey(use, tags[j].file, tags[j].tag) : idxInsertKey(use, tags[j].file, tags[j].tag); });
      }
      // This runs last because the loop above still needs the record buffer as it was when the
      // keys went in; undoMore may put the old record back.
      if (undoMore) undoMore();
    });
  }
}

}  // namespace

void idxCheckWritable(const DbfTable* table, uint16_t field1) {
  for (const IdxFile* f = table->indexes; f != nullptr; f = f->next) {
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      const IdxTag& tag = f->tags[t];
      // Tested before usesField, so a broken tag refuses a change even of a field its key does not
      // use.
      if (tag.tagFlags & kTagBroken) utlRaiseError(kMsgIdxProcessing, tag.tagName);
      if (idxKind(f) == idx::Kind::kNtx && usesField(tag, field1)) utlRaise(kMsgIdxClipperReadOnly);
    }
  }
}

void idxInsertRecordKeys(DbfTableUse* use) {
  idxCheckWritable(use->table, 0);
  eachTag(use, tagsFor(use->table, 0), true, nullptr);
}

void idxUndoRecordKeys(DbfTableUse* use) {
  raiseAfter([&] {
    for (const TagRef& t : tagsFor(use->table, 0)) utlCatch([&] { idxDeleteKey(use, t.file, t.tag); });
  });
}

void idxAppendWithKeys(DbfTableUse* use, const std::function<void()>& finish) {
  idxInsertRecordKeys(use);
  if (utlCatch(finish)) idxUndoRecordKeys(use);
}

void idxChangeField(DbfTableUse* use, uint16_t field, const std::function<void()>& change) {
  const uint16_t field1 = static_cast<uint16_t>(field + 1);
  idxCheckWritable(use->table, field1);
  const std::vector<TagRef> tags = tagsFor(use->table, field1);
  const std::vector<uint8_t> before(use->recordBuffer, use->recordBuffer + use->table->recordLength);
  auto restoreRecord = [&] { std::copy(before.begin(), before.end(), use->recordBuffer); };
  auto restoreOldKeys = [&] {
    // The old bytes must be back before the keys are inserted, or the new values would be indexed
    // again.
    restoreRecord();
    for (const TagRef& t : tags) utlCatch([&] { idxInsertKey(use, t.file, t.tag); });
  };
  // The old keys go out while the buffer still holds the old values; after change() they could no
  // longer be formed from it.
  eachTag(use, tags, false, nullptr);
  if (utlCatch(change)) raiseAfter(restoreOldKeys);
  eachTag(use, tags, true, restoreOldKeys);
}
