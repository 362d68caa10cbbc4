// Tests that reach the dBASE driver through the connection manager: a "ZBX.INI" whose data source
// "dBASEFile" names the driver, with ANSI tables and record locking.
#pragma once

#include "zmutl01/tests/testdrv/cmg_fixture.h"

class DbfCmgTest : public CmgDriverTest {
 protected:
  void SetUp() override {
    CmgDriverTest::SetUp();
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("ZBDBF", "CharSet", "ANSI");
    ini("ZBDBF", "Locking", "RECORD");
  }
};
