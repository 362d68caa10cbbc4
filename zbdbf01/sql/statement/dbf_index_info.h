// What the index code needs of a connection to create, rebuild and drop indexes and tables.
#pragma once

#include "zbdbf01/index/idx_create.h"

struct DbfConnection;

IdxConnectionInfo dbfIndexConnection(DbfConnection* connection);
