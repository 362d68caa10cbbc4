// Query by example on a Query: the values typed into its field controls (pQBEValue) composed into
// the condition text of its SELECT, and emptied again. Each row of the record window is one
// alternative, each control of a row one condition on its column:
//   (EXPR1 cond1 AND EXPR2 cond2) OR (EXPR1 cond3)
// A control whose value cannot be translated fails the whole text: no partial condition is used.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vbhost/vbhost.h"

// The conditions of a record query (empty: none): 0 or the first failing control's id.
uint16_t vbcComposeQbeConditions(HCTL query, std::string* text);
// 1 when the field's pQBECase asks for case-blind comparison, else 0.
int16_t vbcIsCaseInsensitiveQbe(HCTL query, HCTL field);
// Sets pQBEValue of one control (31131 for DB_Picture, 31033 when the host refuses), or empties it
// for every control of the Query's binding table.
uint16_t vbcSetQbeValue(HCTL field, const char* text);
uint16_t vbcClearQbeValue(HCTL field);
uint16_t vbcClearQbeValues(HCTL query);
// Installs the composition and the clearing into the Query's SELECT and fClearQBE.
void vbcInstallQbe();
