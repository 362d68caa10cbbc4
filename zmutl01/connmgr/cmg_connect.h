// Connecting a connection record: reading the driver's settings and recording its answers.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_cmg.h"

// Reads the driver section of base (its second letter replaced by "B"): an Extension value, or a
// known file driver's own extension when the section has no Extension line, makes the record a
// file source kept connected. 0, or 1 when memory runs out.
int16_t cmgReadDriverSettings(CmgConnection* conn, const char* base);
// Frees the texts that a connect recorded (server, user, database, owners, logical letters).
void cmgFreeConnectTexts(CmgConnection* conn);
// The dialect code of a driver's item 1 answer (exact comparison), or 0.
uint16_t cmgDialectOf(const char* name);
// A driver information text of at most capacity characters, terminated; empty when the driver
// has none (buffer of capacity + 1 bytes).
void cmgReadDriverInfo(DrvHandle* h, uint16_t item, uint16_t capacity, char* buffer);
