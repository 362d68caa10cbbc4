// The shared font table: clients that draw text in many places with few distinct fonts ask for a
// font by face name, point size and style, and get the index of a shared entry whose use count
// rises with every request. The caller owns the FontTable (zeroed before first use) and ends its
// pool with MEMTERM, with any fonts still in use, when it is done.
#pragma once

#include "zmutl01/include/zb_base.h"

#if defined(__cplusplus) && defined(ZB_HAVE_PLATFORM)
#include "platform/gdi/font.h"
#endif
#include "zmutl01/include/zb_mem.h"

// Style flags of a font.
ZB_CONST uint16_t kBftBold = 0x01;
ZB_CONST uint16_t kBftItalic = 0x02;
ZB_CONST uint16_t kBftUnderline = 0x04;
ZB_CONST uint16_t kBftStrikeOut = 0x08;
ZB_CONST uint16_t kBftProof = 0x20;   // proof quality
ZB_CONST uint16_t kBftDraft = 0x40;   // draft quality (when not proof)

// BFTADDFONT's answer when no entry could be had (out of memory).
ZB_CONST uint16_t kBftNoEntry = 0xFFFF;

struct FontEntry {
  uint16_t styleFlags;
  uint16_t useCount;      // 0 marks a free entry
  char* faceName;         // copy in the table's pool
  uint16_t pointSize;
  ZB_WIN(HFONT) font;        // made by BFTADDFONT (0 when it could not be made)
  ZB_WIN(HFONT) secondFont;  // 0; a caller's further font, deleted with the entry
};

struct FontTable {
  MemPool pool;           // made by the first BFTADDFONT
  uint16_t count;         // entries, in use or free
  FontEntry* entries;     // in the pool; never moved by a caller, never shrunk
};

// Ordinal 130. Fills a logical font for the face, size (points, for the context's vertical
// resolution) and style flags.
ZB_EXPORT void BFTFFONT(ZB_WIN(HDC) dc, const char* faceName, uint16_t pointSize, uint16_t styleFlags,
                        ZB_WIN(LOGFONT)* logFont) ZB_NOEXCEPT;
// Ordinal 131. Index of the entry for the font: an equal entry in use (face names compare
// case-sensitively) gains a use, else a free or new entry is made. kBftNoEntry when memory fails.
ZB_EXPORT uint16_t BFTADDFONT(FontTable* table, ZB_WIN(HDC) dc, const char* faceName, uint16_t pointSize,
                              uint16_t styleFlags) ZB_NOEXCEPT;
// Ordinal 132. Releases one use; the last use frees the face name and deletes the fonts. An index
// beyond the table or of a free entry is ignored.
ZB_EXPORT void BFTDELFONT(FontTable* table, uint16_t index) ZB_NOEXCEPT;
