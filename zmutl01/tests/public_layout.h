/* A shared record's size and alignment as one language lays it out. */
#pragma once

#include <stddef.h>

/* The shared records of the public headers, for both languages to lay out. */
#define ZB_PUBLIC_RECORDS(X)                                                                  \
  X(PackedLayout) X(BcvMask) X(FontEntry) X(FontTable) X(CmgContext) X(CmgConnection)          \
  X(DrvHandle) X(DrvStatement) X(DrvConnectBlock) X(DrvFromClauseRecord)                      \
  X(DrvColumnValueRecord) X(DrvColumnAnswerRecord) X(DrvColumnNamesRecord) X(DrvDialogRecord) \
  X(DrvEntryTable) X(TmpSetEntry) X(TmpFile) X(SqlCursor) X(SqlColumn) X(SqlParam)            \
  X(SqlSelectItem) X(SqlClauses) X(JoinTable) X(JoinTableArray)

typedef struct ZbRecordLayout {
  const char* name;
  size_t size;
  size_t alignment;
} ZbRecordLayout;

#ifdef __cplusplus
extern "C" {
#endif
/* The layouts a C compiler gives the records of the public headers (public_headers_c.c). */
const ZbRecordLayout* zbCRecordLayouts(size_t* count);
#ifdef __cplusplus
}
#endif
