// The driver's exported entries for results: fetching, getting data, describing and binding
// columns, parameters, counting, executing, ending statements and the catalog statements.
// Declared once so that the export table and the tests bind the same functions.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"
#include "zmutl01/include/zb_driver.h"

ZB_EXPORT int16_t DBFETCH(DrvStmtHandle handle, uint16_t orientation, int32_t rowsetSize,
                          int32_t row, int32_t* fetched) noexcept;
ZB_EXPORT int16_t DBGETDATA(DrvStmtHandle handle, uint16_t column, void* buffer,
                            int32_t* length) noexcept;
ZB_EXPORT int16_t DBNUMCOLS(DrvStmtHandle handle) noexcept;
ZB_EXPORT int16_t DBDESCRIBECOL(DrvStmtHandle handle, uint16_t column, char* name,
                                uint16_t* nameLength, uint16_t* nativeType, int32_t* precision,
                                uint16_t* valueType, int32_t* displaySize,
                                int16_t* nullable) noexcept;
ZB_EXPORT int16_t DBBINDCOL(DrvStmtHandle handle, uint16_t column, uint16_t word1, void* buffer,
                            int32_t* length, uint16_t word2) noexcept;
ZB_EXPORT int16_t DBSETPARAM(DrvStmtHandle handle, uint16_t word, uint16_t param,
                             uint16_t valueType, uint16_t nativeType, int32_t precision,
                             int32_t scaleWidth, const void* value, int16_t length) noexcept;
ZB_EXPORT int32_t DBCOUNT(DrvStmtHandle handle) noexcept;
ZB_EXPORT int16_t DBEXECUTE(DrvStmtHandle handle) noexcept;
ZB_EXPORT int16_t DBENDSTMT(DrvStmtHandle handle, uint16_t option) noexcept;
ZB_EXPORT int16_t DBGETTYPEINFO(DrvConnHandle handle, int16_t type, DrvStmtHandle* stmt) noexcept;
ZB_EXPORT int16_t DBCOLUMNS(DrvConnHandle handle, const char* owner, int16_t ownerLength,
                            const char* table, int16_t tableLength, const char* t3, int16_t l3,
                            const char* t4, int16_t l4, DrvStmtHandle* stmt) noexcept;
