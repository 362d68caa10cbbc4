// Instance data of the controls: the bytes the host allocates for each control at the model's size,
// zero-filled. Fields sit at fixed byte offsets, little-endian and unaligned, so they are read and
// written only through these accessors, never by casting the block to a struct. The first word of
// every control's data is its kind.
#pragma once

#include <cstdint>
#include <cstring>

enum VbcControlKind : uint16_t {
  kKindNone = 0,
  kKindQuery = 1,
  kKindText = 2,
  kKindCombo = 3,
  kKindList = 4,
  kKindCheck = 5,
  kKindRadioGroup = 6,
  kKindPicture = 7,
  kKindCommand = 8,
  kKindScroll = 9,
  kKindGrid = 10,
  kKindConnect = 11,
};

// Offsets shared by several kinds.
inline constexpr uint8_t kOffKind = 0;
inline constexpr uint8_t kOffError = 4, kOffErrorDb = 6, kOffErrorText = 10, kOffErrorOption = 14;  // Query, ZGrid, Connect
inline constexpr uint8_t kOffQueryName = 4;    // field controls, DB_Command, scroll bars
inline constexpr uint8_t kOffFieldState = 2;   // field controls' flag word
inline constexpr uint8_t kOffRecState = 30;    // field controls' pRecState
inline constexpr uint8_t kOffCommandConnectName = 21;

inline uint8_t vbcGet8(const uint8_t* data, unsigned offset) { return data[offset]; }
inline uint16_t vbcGet16(const uint8_t* data, unsigned offset) {
  return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}
inline uint32_t vbcGet32(const uint8_t* data, unsigned offset) {
  return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
         static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}
inline void vbcPut8(uint8_t* data, unsigned offset, uint8_t v) { data[offset] = v; }
inline void vbcPut16(uint8_t* data, unsigned offset, uint16_t v) {
  data[offset] = static_cast<uint8_t>(v);
  data[offset + 1] = static_cast<uint8_t>(v >> 8);
}
inline void vbcPut32(uint8_t* data, unsigned offset, uint32_t v) {
  for (unsigned i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Kinds with error properties of their own (pError, pErrorDB, pErrorText, pErrorOption).
inline bool vbcHasErrorProperties(uint16_t kind) {
  return kind == kKindQuery || kind == kKindGrid || kind == kKindConnect;
}
// Field controls: bound to a Query column through pQueryName and pQueryExpr.
inline bool vbcIsFieldKind(uint16_t kind) { return kind >= kKindText && kind <= kKindPicture; }
