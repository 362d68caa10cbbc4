/* Every public header of ZMUTL01 seen by a C compiler, and the sizes and alignments that C gives
 * the shared records, for public_headers_test.cpp to compare with C++'s. */
#include <stddef.h>

#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_bft.h"
#include "zmutl01/include/zb_but.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_driver.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/include/zb_msk.h"
#include "zmutl01/include/zb_pic.h"
#include "zmutl01/include/zb_sql.h"
#include "zmutl01/include/zb_tmp.h"

#include "zmutl01/tests/public_layout.h"

#define ZB_C_LAYOUT(type) {#type, sizeof(type), offsetof(struct { char c; type t; }, t)},

static const ZbRecordLayout zbCLayouts[] = {ZB_PUBLIC_RECORDS(ZB_C_LAYOUT)};

const ZbRecordLayout* zbCRecordLayouts(size_t* count) {
  *count = sizeof zbCLayouts / sizeof zbCLayouts[0];
  return zbCLayouts;
}

#undef ZB_C_LAYOUT
