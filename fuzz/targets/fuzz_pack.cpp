// Fuzz target: PACK of an untrusted table. The table (input layout in fuzz/support/fuzz_table.h)
// is opened exclusively, read (noting its live records) and packed. A PACK that fails must leave
// the table's files as they were, with no file of its own left behind; one that succeeds must
// leave a table that opens and reads whole with exactly the live records.
#include "fuzz/support/fuzz_table.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  zbfuzz::TableInput input = zbfuzz::readTableInput(data, size);
  input.options &= static_cast<uint8_t>(~zbfuzz::kTableReadOnly);
  zbfuzz::writeTableFiles(input);
  const auto before = zbfuzz::tableFiles();
  uint32_t live = 0;
  bool readable = false;
  uint32_t kept = 0;
  const uint16_t packed = zbfuzz::raised([&] {
    zbfuzz::OpenTable open(input.options, true);
    readable = zbfuzz::raised([&] { live = zbfuzz::readEveryRecord(open.use()); }) == 0;
    kept = dbfPackTableFiles(open.use());
  });
  if (packed != 0) {
    if (zbfuzz::tableFiles() != before) zbfuzz::fail("a failed PACK changed the files", std::to_string(packed));
    return 0;
  }
  uint32_t after = 0;
  const uint16_t reread = zbfuzz::raised([&] {
    zbfuzz::OpenTable open(input.options, false);
    after = zbfuzz::readEveryRecord(open.use());
    if (open.table()->recordCount != kept) zbfuzz::fail("the packed table holds another count");
  });
  if (reread != 0) zbfuzz::fail("the packed table does not read back", std::to_string(reread));
  if (readable && (after != live || kept != live)) {
    zbfuzz::fail("PACK kept other records", std::to_string(live) + " live, " + std::to_string(kept) + " kept");
  }
  return 0;
}
