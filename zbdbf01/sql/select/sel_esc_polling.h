// While a call of a connection with Esc polling on runs, the driver's long loops look at the
// keyboard (the library-wide poll flag); the flag is cleared however the call ends.
#pragma once

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"

class SelEscPolling {
 public:
  explicit SelEscPolling(const DbfConnection* connection)
      : on_((connection->modeFlags & kModeEscPolling) != 0) {
    if (on_) dbfLibrary().defaults |= kDefaultEscRunning;
  }
  ~SelEscPolling() {
    if (on_) dbfLibrary().defaults &= static_cast<uint8_t>(~kDefaultEscRunning);
  }
  SelEscPolling(const SelEscPolling&) = delete;
  SelEscPolling& operator=(const SelEscPolling&) = delete;

 private:
  bool on_;
};
