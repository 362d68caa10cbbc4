// Index ranges as the executor sees them, before the index engine takes them over: no range is
// ever chosen, so every table use is scanned record by record.
#include "zbdbf01/sql/sel_range.h"

uint16_t selRangeSetup(DbfStatement*, DbfTableUse*) { return 0; }

bool selRangeNext(DbfTableUse*, uint32_t*) { return false; }

void selRangeUnlock(DbfStatement*) {}
