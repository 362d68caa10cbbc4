// Composing a Query's SELECT from its properties, the expressions of its bound field controls and
// the query-by-example conditions. pTables and pWhere are the program's own SQL and go in as
// written; a "?Name" reference in pWhere is replaced by the named field control's value as a
// checked SQL literal, so a value typed into a control never changes the statement's shape.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vbhost/vbhost.h"

// Flags of vbcComposeSelect.
enum : uint16_t { kComposeNoQbe = 0x01, kComposeForBuilder = 0x02 };

// The texts a statement is composed of (null: absent); where is already substituted.
struct VbcSelectParts {
  bool distinct = false;
  const char* columns = nullptr;
  const char* tables = nullptr;
  const char* qbe = nullptr;
  const char* where = nullptr;
};

// Whether pWhere is a tail (begins with UNION, GROUP BY or ORDER BY) rather than a condition.
bool vbcWhereIsTail(const char* where);
// The statement from its parts, columns present (or "*" for the builder).
std::string vbcJoinSelectParts(const VbcSelectParts& parts);

// The row-0 expressions of the binding table, each followed by ",", the last comma a blank:
// 0 with *out a task-pool text (null when no control has an expression), or 31051.
uint16_t vbcComposeColumnList(HCTL query, char** out);
// Appends where to out with its "?Name" references outside quotes replaced by literals: 0, 31064,
// 31065, 31070, 31134, 31150 or a conversion id.
uint16_t vbcSubstituteFieldReferences(HCTL query, const char* where, std::string* out);
// A field value as an SQL literal of the value type: "  'text'" with quotes doubled, "  123" for
// a number (checked), "  True"/"  False", "  [dt'...']" for dates through the format mask: 0, 31150
// or a conversion id.
uint16_t vbcSqlLiteral(uint16_t valueType, const char* value, const char* usFormat, std::string* out);
// Composes the Query's statement into a task-pool text: 0 with *out set (null for a stored
// procedure with no text in structure-only mode), or an id with *out null. builderFlags is the
// builder's option word (bit 0x01 cleared when the user accepts a statement without tables).
uint16_t vbcComposeSelect(HCTL control, char** out, uint16_t* builderFlags, uint16_t flags);

// The query-by-example conditions of a Query (empty text: none): 0 or an id. The translator is
// installed by the query-by-example code; without one a Query has no conditions.
using VbcQbeComposer = uint16_t (*)(HCTL query, std::string* text);
void vbcSetQbeComposer(VbcQbeComposer composer);
