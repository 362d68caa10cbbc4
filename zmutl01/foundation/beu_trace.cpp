// The trace file (format language in beu_trace.h). Each literal run and each conversion is one
// write at the file's current position; a write error skips the rest of the format, but the line
// end and the flush are still done. Nothing is reported to the caller. No line buffer is used, so
// no text, however long, can run past one.
#include "zmutl01/foundation/beu_trace.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/include/zb_beu.h"

namespace {

bool writeAll(dos::Handle file, const char* bytes, size_t count) {
  if (count == 0) return true;
  uint32_t done = 0;
  return dos::Write(file, bytes, static_cast<uint32_t>(count), &done) == 0 && done == count;
}

template <class Number>
bool writeNumber(dos::Handle file, Number value) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return writeAll(file, digits, static_cast<size_t>(end - digits));
}

// One conversion, its argument (if any) taken from args. Without 'l' the integers are 16 bits
// wide; an unknown conversion character is written as it stands.
bool writeConversion(dos::Handle file, char conversion, bool wide, va_list* args) {
  switch (conversion) {
    case 'd':
    case 'i': {
      const int32_t value = wide ? va_arg(*args, int32_t) : static_cast<int16_t>(va_arg(*args, int));
      return writeNumber(file, value);
    }
    case 'u': {
      const uint32_t value = wide ? va_arg(*args, uint32_t) : static_cast<uint16_t>(va_arg(*args, int));
      return writeNumber(file, value);
    }
    case 's': {
      const char* text = va_arg(*args, const char*);
      return text ? writeAll(file, text, std::strlen(text)) : true;
    }
    default:
      return writeAll(file, &conversion, 1);
  }
}

void writeLine(const TraceFile& trace, const char* format, va_list* args) {
  const char* p = format ? format : "";
  while (*p) {
    const char* run = p;
    while (*p && *p != '%') ++p;
    if (!writeAll(trace.file, run, static_cast<size_t>(p - run)) || !*p) break;
    ++p;  // the percent sign
    bool wide = false;
    for (; *p == 'l'; ++p) wide = true;
    if (!*p) break;  // a lone percent sign ends the line
    if (!writeConversion(trace.file, *p++, wide, args)) break;
  }
  writeAll(trace.file, "\r\n", 2);
  if (trace.flush) dos::Commit(trace.file);
}

}  // namespace

ZB_EXPORT win::HGLOBAL BEUTRACEOPEN(const char* path, uint16_t flush) noexcept {
  if (!path) return 0;
  size_t length = std::strlen(path);
  // The record holds 79 characters: a longer name is refused, never cut to another file's name.
  if (length >= kBeuTracePathSize) return 0;
  win::HGLOBAL handle = win::GlobalAlloc(win::GHND, sizeof(TraceFile));
  if (handle == 0) return 0;
  char name[kBeuTracePathSize];
  std::memcpy(name, path, length + 1);
  dos::Handle file = 0;
  // A trace shows statements and their values: it is for its owner's eyes only, and it is made
  // so while still empty.
  if (utlOpenFile(name, kUtlOpenCreate | kUtlOpenReadWrite, &file) != 0 ||
      dos::RestrictToOwner(file) != 0) {
    utlCloseFile(file);
    win::GlobalFree(handle);
    return 0;
  }
  auto* trace = static_cast<TraceFile*>(win::GlobalLock(handle));
  if (!trace) {
    utlCloseFile(file);
    win::GlobalFree(handle);
    return 0;
  }
  trace->file = file;
  trace->flush = flush ? 1 : 0;
  std::memcpy(trace->path, path, length + 1);
  win::GlobalUnlock(handle);
  return handle;
}

ZB_EXPORT void BEUTRACECLOSE(win::HGLOBAL handle) noexcept {
  if (handle == 0) return;
  auto* trace = static_cast<TraceFile*>(win::GlobalLock(handle));
  if (trace) {
    if (trace->file != 0) utlCloseFile(trace->file);
    win::GlobalUnlock(handle);
  }
  win::GlobalFree(handle);
}

ZB_EXPORT void _BEUTRACEWRITE(win::HGLOBAL handle, const char* format, ...) noexcept {
  if (handle == 0) return;
  auto* trace = static_cast<TraceFile*>(win::GlobalLock(handle));
  if (!trace) return;
  va_list args;
  va_start(args, format);
  writeLine(*trace, format, &args);
  va_end(args);
  win::GlobalUnlock(handle);
}
