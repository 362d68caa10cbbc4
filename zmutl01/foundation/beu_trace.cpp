// The trace file (format language in beu_trace.h). Each literal run and each conversion is one
// write at the file's current position; a write error skips the rest of the format, but the line
// end and the flush are still done. Nothing is reported to the caller. No line buffer is used, so
// no text, however long, can run past one.
#include "zmutl01/foundation/beu_trace.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

#include "platform/win_memory.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/include/zb_beu.h"

namespace {

bool writeAll(dos::Handle file, const char* bytes, size_t count) {
  if (count == 0) return true;
  uint32_t done = 0;
  return dos::Write(file, bytes, static_cast<uint32_t>(count), &done) == 0 && done == count;
}

void writeLine(const TraceFile& trace, const char* format, va_list args) {
  const char* p = format ? format : "";
  bool ok = true;
  while (*p && ok) {
    const char* run = p;
    while (*p && *p != '%') ++p;
    ok = writeAll(trace.file, run, static_cast<size_t>(p - run));
    if (!ok || !*p) break;
    ++p;  // the percent sign
    bool wide = false;
    while (*p == 'l') {
      wide = true;
      ++p;
    }
    if (!*p) break;  // a lone percent sign ends the line
    char conversion = *p++;
    char digits[16];
    const char* out = digits;
    size_t length = 0;
    switch (conversion) {
      case 'd':
      case 'i': {
        int32_t value = wide ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int));
        length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        break;
      }
      case 'u': {
        uint32_t value = wide ? va_arg(args, uint32_t) : static_cast<uint16_t>(va_arg(args, int));
        length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        out = text ? text : "";
        length = std::strlen(out);
        break;
      }
      default:
        digits[0] = conversion;
        length = 1;
        break;
    }
    ok = writeAll(trace.file, out, length);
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
  if (utlOpenFile(name, kUtlOpenCreate | kUtlOpenReadWrite, &file) != 0) {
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
  writeLine(*trace, format, args);
  va_end(args);
  win::GlobalUnlock(handle);
}
