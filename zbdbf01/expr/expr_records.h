// The storage records the engine reads: tables, fields and the table cursor (the use) with its
// record buffer. One include, so that the engine names the storage's headers in one place.
#pragma once

#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_table.h"
