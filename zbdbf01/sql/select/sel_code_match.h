// Comparing compiled code by its bytes, as the checks of HAVING, GROUP BY and DISTINCT with ORDER
// BY do: one code stands inside another when its instructions appear there starting at an
// instruction boundary. Code names tables, fields and subqueries by numbers, so the same text
// compiled in the same statement gives the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct DbfColumn;
struct DbfStatement;

// Where part (whole instructions without an end byte) first stands in code at an instruction
// boundary from `from` on, or none. Code is read only up to its end byte.
std::optional<size_t> selFindCode(std::span<const uint8_t> code, std::span<const uint8_t> part,
                                  size_t from = 0);
// Whether code holds an instruction with the opcode (an EXOP_OUTERREF's own field not counted).
bool selCodeHasOp(std::span<const uint8_t> code, uint8_t opcode);
// A column's code without its end byte; a field column's is its single field-reference
// instruction.
std::vector<uint8_t> selColumnCode(const DbfStatement* statement, const DbfColumn& column);
// Code of one field-reference instruction (the field of a field column) and the end byte.
std::vector<uint8_t> selFieldCode(const DbfStatement* statement, const DbfColumn& column);
