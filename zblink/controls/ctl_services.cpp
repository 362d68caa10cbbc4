// The controls' side of the host (see ctl_services.h). The form-file string format is the one the
// controls have always written: lengths up to 254 in one byte, longer ones as 255 and a 16-bit
// little-endian word.
#include "zblink/controls/ctl_services.h"

#include <cstring>

#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"

// Gives the controls one way to the host: the service table, instance data, string handles,
// form-file strings and a few fields whose offsets differ by kind. Most functions fetch the table
// through vbcHost and go from a control to its raw instance bytes with vbcInstanceData, then read
// at fixed offsets. The string property functions are a pair: what the save writes, the load must
// consume byte for byte, or the next property is read from the wrong place.
const VbHostServices& vbcHost() { return *vbhostServices(); }

uint16_t vbcHostVersion() {
  const VbHostServices& h = vbcHost();
  // The table version is tested first, so service 47 is not looked up in a 1.0 table; a newer
  // table with an empty entry also counts as 1.0.
  return h.tableVersion == 0x0100 || !h.s47_getVersion ? 0x0100 : h.s47_getVersion();
}

bool vbcIsDesignTime() { return vbcHost().s18_getMode() == 1; }
bool vbcIsRunTime() { return vbcHost().s18_getMode() == 2; }

uint8_t* vbcInstanceData(HCTL control) { return static_cast<uint8_t*>(vbcHost().s1_deref(control)); }

uint16_t vbcControlKind(HCTL control) {
  const uint8_t* data = control ? vbcInstanceData(control) : nullptr;
  return data ? vbcGet16(data, kOffKind) : uint16_t{kKindNone};
}

namespace {

// Folds empty text into null, so callers need one test for "no text".
const char* nonEmpty(const char* text) { return text && *text ? text : nullptr; }

}  // namespace

const char* vbcHszText(HSZ handle) { return handle ? nonEmpty(vbcHost().s8_derefHsz(handle)) : nullptr; }
const char* vbcHszLock(HSZ handle) { return handle ? nonEmpty(vbcHost().s9_lockHsz(handle)) : nullptr; }
void vbcHszUnlock(HSZ handle) {
  if (handle) vbcHost().s10_unlockHsz(handle);
}

const char* vbcInstanceText(HCTL control, unsigned offset) {
  const uint8_t* data = vbcInstanceData(control);
  return data ? vbcHszText(vbcGet32(data, offset)) : nullptr;
}

// The cut to 65535 comes before the casts, which would otherwise wrap the length. Lengths up to
// 254 take one head byte, so 255 itself already needs the long form. A 300-byte text gets the head
// 255, 44, 1, since 300 = 1 * 256 + 44. Null and empty text both write a single zero byte.
uint16_t vbcSaveStringProperty(VbFormFile* file, const char* text) {
  const VbHostServices& h = vbcHost();
  size_t length = text ? std::strlen(text) : 0;
  if (length > 0xFFFF) length = 0xFFFF;
  uint8_t head[3] = {static_cast<uint8_t>(length), 0, 0};
  uint16_t headBytes = 1;
  if (length > 254) {
    head[0] = 255;
    head[1] = static_cast<uint8_t>(length);
    head[2] = static_cast<uint8_t>(length >> 8);
    headBytes = 3;
  }
  if (uint16_t error = h.s16_writeFormFile(file, head, headBytes)) return error;
  return length ? h.s16_writeFormFile(file, text, static_cast<uint16_t>(length)) : 0;
}

namespace {

// Reads and drops count bytes of the stream.
uint16_t skipFormBytes(VbFormFile* file, uint16_t count) {
  // Reads in pieces of at most 256 bytes, so skipping needs no allocation; it runs when memory has
  // just run out.
  char scratch[256];
  while (count > 0) {
    auto part = static_cast<uint16_t>(count < sizeof scratch ? count : sizeof scratch);
    if (uint16_t error = vbcHost().s15_readFormFile(file, scratch, part)) return error;
    count = static_cast<uint16_t>(count - part);
  }
  return 0;
}

}  // namespace

uint16_t vbcLoadStringProperty(VbFormFile* file, char** text) {
  const VbHostServices& h = vbcHost();
  *text = nullptr;
  uint8_t first = 0;
  if (uint16_t error = h.s15_readFormFile(file, &first, 1)) return error;
  uint16_t length = first;
  if (first == 255) {
    uint8_t word[2];
    if (uint16_t error = h.s15_readFormFile(file, word, 2)) return error;
    length = static_cast<uint16_t>(word[0] | word[1] << 8);
  }
  // An empty text leaves the result null with no error, so the caller must test the pointer as
  // well as the return value.
  if (length == 0) return 0;
  void* block = nullptr;
  // The extra zeroed byte ends the string, as the stream holds no terminator. On success the block
  // passes to the caller, who must free it.
  if (vbcPoolAllocZero(&block, length + 1u) != 0) {
    // A stream error during the skip takes precedence over the memory error.
    uint16_t error = skipFormBytes(file, length);
    return error ? error : uint16_t{kMsgNoMemory};
  }
  if (uint16_t error = h.s15_readFormFile(file, block, length)) {
    vbcPoolFree(block);
    return error;
  }
  *text = static_cast<char*>(block);
  return 0;
}

namespace {

struct KindFields {
  uint16_t kind;
  int16_t qbeCase;      // offset of the pQBECase byte, -1 none
  int16_t versionWord;  // offset of the version word, -1 none
};

// Offsets are bytes into each kind's instance data, so a row must change together with that kind's
// layout.
constexpr KindFields kKindFields[] = {
    {kKindQuery, -1, 71}, {kKindText, 52, 59},       {kKindCombo, 67, 89},   {kKindList, 59, 67},
    {kKindCheck, 43, 51}, {kKindRadioGroup, 41, 66}, {kKindPicture, -1, 58}, {kKindCommand, -1, 27},
    {kKindScroll, -1, 33}, {kKindGrid, 77, 71},      {kKindConnect, -1, 36},
};

// Sets the data pointer even when the kind has no row; callers must test the returned row before
// they use an offset.
const KindFields* fieldsOf(HCTL control, const uint8_t** data) {
  *data = control ? vbcInstanceData(control) : nullptr;
  if (!*data) return nullptr;
  uint16_t kind = vbcGet16(*data, kOffKind);
  for (const KindFields& k : kKindFields)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace

uint8_t vbcQbeCaseOfControl(HCTL control) {
  const uint8_t* data = nullptr;
  const KindFields* k = fieldsOf(control, &data);
  // Zero also stands for a missing control, an unlisted kind or a kind without this field, so it
  // can't be told from a stored zero.
  return k && k->qbeCase >= 0 ? vbcGet8(data, static_cast<unsigned>(k->qbeCase)) : 0;
}

uint16_t vbcVersionWordOfControl(HCTL control) {
  const uint8_t* data = nullptr;
  const KindFields* k = fieldsOf(control, &data);
  return k && k->versionWord >= 0 ? vbcGet16(data, static_cast<unsigned>(k->versionWord)) : 0;
}

int16_t vbcIsDataVisibleControl(HCTL control) {
  const uint8_t* data = control ? vbcInstanceData(control) : nullptr;
  if (!data) return 0;
  if (vbcGet16(data, kOffFieldState) & 0x080F) return 0;
  // Reached only when none of the masked field-state bits is set; these four record states hide
  // the data and the others show it.
  switch (static_cast<int16_t>(vbcGet16(data, kOffRecState))) {
    case 1: case 8: case 9: case 11: return 0;
    default: return 1;
  }
}
