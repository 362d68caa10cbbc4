// Sort keys of plain fields written straight from the record buffers: the common ORDER BY of
// columns needs no evaluator per row. The bytes are those the key code gives (EXOP_FIELD then
// EXOP_KEYSEG); any row the short way cannot take exactly is left to the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct DbfStatement;
struct DbfTableUse;

struct SelPlainSegment {
  uint16_t use;    // position in the FROM list
  uint16_t field;
  uint16_t start;  // the segment's bytes in the record
  uint16_t end;
};

// The segments of key code made only of single-field segments (its end byte included); empty
// for any other code.
std::vector<SelPlainSegment> selPlainSegments(std::span<const uint8_t> code);

// Writes every segment for the uses' current records; false when some row value needs the
// key code (the record is then left to it).
bool selFillPlainKeys(DbfStatement* statement, std::span<const SelPlainSegment> segments, uint8_t* record);

// One field's key segment of room bytes from the use's record buffer; false when the field's
// value needs the key code (another type, a row without values, a number in an unusual form).
bool selPlainKey(const DbfTableUse* use, uint16_t field, bool ansi, uint8_t* segment, size_t room);
