// The trace file: a text file to which the C API writes one line per traced call and result. The
// record (TraceFile) lives in a moveable global block handed to the caller by its handle.
//
// Format language of a line: text is written unchanged up to a percent sign; after it, any number
// of l (each marks the argument as 32-bit), then
//   d, i  signed integer (16 or 32 bits) in decimal, minus sign when negative
//   u     unsigned integer (16 or 32 bits) in decimal
//   s     zero-terminated text, unchanged (a null pointer writes nothing)
//   other that character itself, no argument ("%%" writes "%"; "%5d" writes "5d")
// A percent sign (and l's) at the very end ends the line. Every line ends with CR LF. On this
// platform a 16-bit argument arrives promoted to int and is narrowed back.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"

constexpr uint16_t kBeuTracePathSize = 80;  // 79 characters and a terminator

struct TraceFile {
  dos::Handle file;               // the open trace file
  uint8_t flush;                  // non-zero: force every line to disk
  char path[kBeuTracePathSize];   // the name given to BEUTRACEOPEN
};
