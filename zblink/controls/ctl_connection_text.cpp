// Logon strings of the Connect control and its logon items without their passwords.
#include "zblink/controls/ctl_connection_text.h"

#include <cstring>
#include <string_view>

#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

constexpr std::string_view kLogonKey = "LOGN=";
constexpr std::string_view kDialogItem = ";DLG=1";

bool hasText(const char* text) { return text != nullptr && *text != '\0'; }

// An item holds a password when the manager's masking changes it.
bool itemIsSecret(MemPool pool, std::string_view item, bool* failed) {
  // The item is a slice of the longer text, while the masking and strcmp need a terminated string,
  // hence the copy with one byte more.
  char* copy = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(item.size() + 1)));
  if (copy == nullptr) {
    *failed = true;
    return false;
  }
  std::memcpy(copy, item.data(), item.size());
  copy[item.size()] = '\0';
  char* masked = cmgMaskSecrets(pool, copy);
  // A failed masking counts as secret, and failed is set as well, so keptItems gives up instead of
  // guessing.
  const bool secret = masked == nullptr || std::strcmp(masked, copy) != 0;
  if (masked == nullptr) *failed = true;
  MEMFREE(pool, masked);
  MEMFREE(pool, copy);
  return secret;
}

// Copies the items of info that hold no password to out (when not null); returns the length of
// the result, or -1 when memory runs out. Empty items are dropped with their separators.
long keptItems(MemPool pool, const char* info, char* out) {
  long length = 0;
  bool failed = false;
  // The end of one item is where the next pass starts, and its skip loop steps over the separator.
  // So " ;A=1;;B=2" counts 3 + 1 + 3 = 7 and is written as "A=1;B=2".
  for (const char* p = info; p != nullptr && *p != '\0';) {
    while (*p == ';' || utlIsBlank(*p)) ++p;
    if (*p == '\0') break;
    const char* end = cmgItemEnd(p);
    const std::string_view item(p, static_cast<size_t>(end - p));
    const bool secret = itemIsSecret(pool, item, &failed);
    if (failed) return -1;
    if (!secret) {
      // The separator goes before an item and only after one was kept, so a dropped first or last
      // item leaves no stray ";".
      if (length > 0) {
        if (out != nullptr) out[length] = ';';
        ++length;
      }
      if (out != nullptr) std::memcpy(out + length, item.data(), item.size());
      length += static_cast<long>(item.size());
    }
    p = end;
  }
  if (out != nullptr) out[length] = '\0';
  return length;
}

}  // namespace

// Must count the same pieces that vbcWriteLogonText puts. Source "A", info "B" and the dialog give
// 6 + 2 + 6 + 1 = 15 bytes.
size_t vbcLogonTextSize(const VbcLogonParts& parts) {
  size_t size = kLogonKey.size() + std::strlen(parts.source) + 1;
  if (hasText(parts.info)) size += 1 + std::strlen(parts.info);
  if (parts.dialog) size += kDialogItem.size();
  return size;
}

char* vbcWriteLogonText(char* out, size_t size, const VbcLogonParts& parts) {
  size_t at = 0;
  auto put = [&](std::string_view piece) {
    // Cuts a piece so that one byte stays free for the terminator. With size 8, "LOGN=" leaves
    // room for two characters of the source, and later pieces add nothing.
    const size_t n = at + piece.size() < size ? piece.size() : (size > at + 1 ? size - at - 1 : 0);
    std::memcpy(out + at, piece.data(), n);
    at += n;
  };
  if (size == 0) return out;
  put(kLogonKey);
  put(parts.source);
  if (hasText(parts.info)) {
    put(";");
    put(parts.info);
  }
  if (parts.dialog) put(kDialogItem);
  out[at] = '\0';
  return out;
}

char* vbcNewLogonText(MemPool pool, const VbcLogonParts& parts) {
  const size_t size = vbcLogonTextSize(parts);
  auto* text = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(size)));
  return text == nullptr ? nullptr : vbcWriteLogonText(text, size, parts);
}

char* vbcLogonInfoWithoutSecrets(MemPool pool, const char* info) {
  const long length = keptItems(pool, info, nullptr);
  if (length < 0) return nullptr;
  auto* out = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(length + 1)));
  if (out == nullptr) return nullptr;
  // The second pass masks each item again and so allocates again; it can fail although the
  // measuring pass succeeded.
  if (keptItems(pool, info, out) < 0) {
    MEMFREE(pool, out);
    return nullptr;
  }
  return out;
}
