// The shared font table. Entries are never moved for the caller's sake nor removed: an entry's
// index is its identity, a released entry is reused by a later request. The array and the face
// names live in the table's own pool.
#include <algorithm>
#include <cstring>

#include "zmutl01/include/zb_bft.h"

namespace {

constexpr int kPointsPerInch = 72;

// The entry to reuse or a new one at the end (the caller clears it); null when memory fails.
FontEntry* takeEntry(FontTable& table, int lastFree, uint16_t* index) {
  if (lastFree >= 0) {
    *index = static_cast<uint16_t>(lastFree);
    return &table.entries[lastFree];
  }
  if (table.count == kBftNoEntry) return nullptr;
  const uint32_t size = (uint32_t{table.count} + 1) * sizeof(FontEntry);
  if (table.pool == nullptr) {
    table.pool = MEMINIT(0);
    if (table.pool == nullptr) return nullptr;
  }
  if (table.entries == nullptr) {
    table.entries = static_cast<FontEntry*>(MEMALLOC(table.pool, size));
    if (table.entries == nullptr) return nullptr;
  } else if (memResize(table.pool, table.entries, size) == 0) {
    return nullptr;
  }
  *index = table.count++;
  return &table.entries[*index];
}

}  // namespace

ZB_EXPORT void BFTFFONT(win::HDC dc, const char* faceName, uint16_t pointSize, uint16_t styleFlags,
                        win::LOGFONT* logFont) noexcept {
  *logFont = win::LOGFONT{};
  // Worked in 16 bits, as the font height has always been.
  const auto pixels = static_cast<uint16_t>(pointSize * win::GetDeviceCaps(dc, win::LOGPIXELSY));
  logFont->lfHeight = static_cast<int16_t>(-static_cast<int16_t>(pixels / kPointsPerInch));
  logFont->lfWeight = (styleFlags & kBftBold) != 0 ? win::FW_BOLD : win::FW_NORMAL;
  logFont->lfItalic = (styleFlags & kBftItalic) != 0 ? 1 : 0;
  logFont->lfUnderline = (styleFlags & kBftUnderline) != 0 ? 1 : 0;
  logFont->lfStrikeOut = (styleFlags & kBftStrikeOut) != 0 ? 1 : 0;
  logFont->lfCharSet = win::DEFAULT_CHARSET;
  logFont->lfQuality = (styleFlags & kBftProof) != 0   ? win::PROOF_QUALITY
                       : (styleFlags & kBftDraft) != 0 ? win::DRAFT_QUALITY
                                                       : win::DEFAULT_QUALITY;
  if (faceName != nullptr) {
    const size_t n = std::min(std::strlen(faceName), static_cast<size_t>(win::LF_FACESIZE - 1));
    std::memcpy(logFont->lfFaceName, faceName, n);
  }
}

ZB_EXPORT uint16_t BFTADDFONT(FontTable* table, win::HDC dc, const char* faceName, uint16_t pointSize,
                              uint16_t styleFlags) noexcept {
  if (table == nullptr) return kBftNoEntry;
  const char* face = faceName != nullptr ? faceName : "";
  int lastFree = -1;
  for (uint16_t i = 0; i < table->count; ++i) {
    FontEntry& e = table->entries[i];
    if (e.useCount == 0) {
      lastFree = i;
    } else if (std::strcmp(e.faceName, face) == 0 && e.pointSize == pointSize && e.styleFlags == styleFlags) {
      ++e.useCount;
      return i;
    }
  }
  uint16_t index = 0;
  FontEntry* entry = takeEntry(*table, lastFree, &index);
  if (entry == nullptr) return kBftNoEntry;
  *entry = FontEntry{};
  entry->faceName = MEMALLOCSTR(table->pool, face);
  if (entry->faceName == nullptr) return kBftNoEntry;  // the entry stays free
  entry->pointSize = pointSize;
  entry->styleFlags = styleFlags;
  entry->useCount = 1;
  win::LOGFONT logFont;
  BFTFFONT(dc, face, pointSize, styleFlags, &logFont);
  entry->font = win::CreateFontIndirect(&logFont);
  return index;
}

ZB_EXPORT void BFTDELFONT(FontTable* table, uint16_t index) noexcept {
  if (table == nullptr || index >= table->count) return;
  FontEntry& e = table->entries[index];
  if (e.useCount == 0 || --e.useCount != 0) return;
  MEMFREE(table->pool, e.faceName);
  e.faceName = nullptr;
  if (e.font != 0) win::DeleteObject(e.font);
  if (e.secondFont != 0) win::DeleteObject(e.secondFont);
  e.font = 0;
  e.secondFont = 0;
}
