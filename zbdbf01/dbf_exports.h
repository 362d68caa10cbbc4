// The driver's exported entries (the driver interface), declared once so that the export table
// and the tests bind the same functions.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"
#include "zmutl01/include/zb_driver.h"

// Declares the calls that work on a connection, from opening it to closing it, together with the
// error, option and transaction calls. DBPREPARE turns a connection handle into a statement
// handle, which the calls of dbf_results.h then work on. An error raised inside dbfEntry leaves
// the caller only a code; its text waits on a list until DBERROR takes it.
ZB_EXPORT int16_t DBCONNECT(uint32_t connectBlock, uint16_t mode, const char* connectString,
                            int16_t length, uint16_t w1, uint16_t w2, uint16_t w3,
                            uint16_t w4) noexcept;
ZB_EXPORT int16_t DBCLOSE(DrvConnHandle handle) noexcept;
ZB_EXPORT uint32_t DBGETCAPABILITY(DrvConnHandle handle, uint16_t cls, uint32_t item) noexcept;
ZB_EXPORT int16_t DBGETINFO(DrvConnHandle handle, uint16_t item, char* buffer,
                            uint16_t* length) noexcept;
ZB_EXPORT int16_t DBERROR(DrvConnHandle handle, DrvStmtHandle stmt, int16_t* kind,
                          int32_t* native, char* buffer, uint16_t* length) noexcept;
// Once the connection handle is accepted, the statement handle is set to 0 before any work, so a
// failed call leaves no old handle behind.
ZB_EXPORT int16_t DBPREPARE(DrvConnHandle handle, const char* sql, int16_t length,
                            DrvStmtHandle* statement) noexcept;
ZB_EXPORT int16_t DBSETOPTION(DrvConnHandle handle, DrvStmtHandle stmt, uint16_t option,
                              DrvOptionValue value) noexcept;
ZB_EXPORT int16_t DBGETOPTION(DrvConnHandle handle, DrvStmtHandle stmt, uint16_t option,
                              int32_t* answer) noexcept;
ZB_EXPORT int16_t DBTRANSACT(DrvConnHandle handle, uint16_t operation) noexcept;
ZB_EXPORT int16_t DBCONTEXT(DrvConnHandle handle, const char* text, int16_t length,
                            uint16_t reserved, uint16_t operation) noexcept;
// Sets length to 0 and leaves buffer untouched.
ZB_EXPORT int16_t DBNATIVESQL(DrvStmtHandle stmt, char* buffer, uint16_t* length) noexcept;
