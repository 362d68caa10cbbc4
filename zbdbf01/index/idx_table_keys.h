// Keeping every index file a table has open in step with a change of a record: an append
// inserts the record's keys into every tag, a field change takes the old keys out of the tags
// whose key uses the field and puts the new ones in. Every open file of the table takes part,
// whichever use opened it, so that no tag open in the connection goes stale.
//
// A change is all or nothing for the indexes: when a tag cannot take a key, the keys already
// changed are put back, the record change is undone, and 1214 is raised (the tag is kept from
// further changes for as long as its file is open). A table with an open NTX file, which is never
// written, refuses a change that would make it stale (1261).
#pragma once

#include <cstdint>
#include <functional>

struct DbfTable;
struct DbfTableUse;

// Raises 1261 when an open NTX file's key may use the field (field1 = field number + 1; 0 for
// any change, as an append), and 1214 when a tag of the table was left wrong by a failed change.
void idxCheckWritable(const DbfTable* table, uint16_t field1);

// Before the record is written: inserts the key of the use's current record into every tag.
void idxInsertRecordKeys(DbfTableUse* use);
// Takes the current record's keys out of every tag again (the record could not be written) and
// raises again the error being raised.
[[noreturn]] void idxUndoRecordKeys(DbfTableUse* use);

// Completes an append: inserts the keys of the use's current record (the new one) into every tag,
// then writes the record through finish(); when that fails the keys come out again and the
// failure is raised.
void idxAppendWithKeys(DbfTableUse* use, const std::function<void()>& finish);

// Changes a field of the use's current record through change(), with the keys of the tags whose
// key uses the field out before and in after. On failure the record buffer and the keys are put
// back as they were and the failure is raised.
void idxChangeField(DbfTableUse* use, uint16_t field, const std::function<void()>& change);
