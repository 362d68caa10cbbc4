// Fuzz target: DBF tables and their memo files at the storage level: the table opened (by name or
// by path, read-only or not), every record read, each field's text and every memo, whole and in
// pieces. Input layout and options in fuzz/support/fuzz_table.h. Damage must give the driver's
// message ids, never a bad access, a leaked descriptor or block, or a change to the files.
#include "fuzz/support/fuzz_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  const zbfuzz::TableInput input = zbfuzz::readTableInput(data, size);
  zbfuzz::writeTableFiles(input);
  const auto before = zbfuzz::tableFiles();
  zbfuzz::raised([&] {
    zbfuzz::OpenTable open(input.options, false);
    zbfuzz::readEveryRecord(open.use());
  });
  if (zbfuzz::tableFiles() != before) zbfuzz::fail("reading changed the table's files");
  return 0;
}
