// Values of the text kinds (DB_Text, DB_Combo, DB_List): reading a column of the current record,
// showing it, comparing it with the saved value after a lock, copying it between rows, clearing it.
// The three kinds differ only in how a text is shown and read back, kept in one table.
#include "zblink/controls/ctl_field.h"

#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/include/zblink.h"

namespace {

// A value enters through readColumn, which collects it piece by piece in a pool buffer, and
// chooseValue decides whether a reload shows that, the QBE condition or the saved copy.
// showFromColumn then either compares the value with the saved text or shows it and stores it as
// the new saved text. That saved text is the state the routines share: the control owns it, null
// stands for NULL or no value, and copyFromRow hands it from one row's control to another. Nine
// public wrappers pick a kTextKinds entry for this work; the others handle flags, value texts,
// exact list searches and the final release.
constexpr uint16_t kValueChar = 1, kValueChar2 = 2;
constexpr uint32_t kTextChunkMax = 1000, kTextMaxBytes = 31000;
constexpr uint32_t kPictureChunk = 20000, kPictureMaxBytes = 0x7FFFFFFF;
// A formatted non-character value: the C API gives at most its default of 1000 characters.
constexpr uint32_t kOtherChunk = 1000;
constexpr uint16_t kNativeLongBinaryFirst = 101, kNativeLongBinaryLast = 103;
constexpr uint8_t kOffNativeType = 60;

uint8_t* fieldDataOf(HCTL control) { return control ? vbcInstanceData(control) : nullptr; }

MemPool fieldTaskPool() {
  VbcTaskSlot* slot = vbcTaskSlot();
  return slot ? slot->taskPool : nullptr;
}

// Null becomes an empty text, so callers can take a null result as a lack of memory.
char* fieldPoolCopy(const char* text) { return vbcPoolStrDup(text ? text : ""); }

// How one text kind keeps, shows and gives its value.
struct TextKind {
  uint16_t kind;
  uint8_t savedOffset;
  uint16_t valueSlot;                         // the property whose text is the control's value
  uint16_t (*show)(HCTL control, const char* text);
};

uint16_t showText(HCTL control, const char* text) {
  return vbcHost().s4_setControlProperty(control, kSlotTextText, reinterpret_cast<intptr_t>(text))
             ? kMsgHostSetProperty
             : 0;
}

bool isDropDownList(HCTL control) {
  const uint8_t* data = fieldDataOf(control);
  return data && vbcGet8(data, kOffComboStyle) == 2;
}

uint16_t showCombo(HCTL control, const char* text) {
  // A drop-down list takes no free text, so its value is shown by selecting the item. The index
  // stays -1, nothing selected, when the list lacks the text.
  if (!isDropDownList(control))
    return vbcHost().s4_setControlProperty(control, kSlotComboText, reinterpret_cast<intptr_t>(text));
  int16_t index = -1;
  vbcComboSelectText(control, text, &index);
  return vbcHost().s4_setControlProperty(control, kSlotComboListIndex, index);
}

uint16_t showList(HCTL control, const char* text) {
  int16_t index = -1;
  vbcListSelectText(control, text, &index);
  return vbcHost().s4_setControlProperty(control, kSlotListListIndex, index);
}

// The public wrappers pick entries by position: 0 text, 1 combo, 2 list. Another order would make
// them use the saved offset and slots of the wrong kind.
const TextKind kTextKinds[] = {
    {kKindText, kOffTextSaved, kSlotTextText, showText},
    {kKindCombo, kOffComboSaved, kSlotComboText, showCombo},
    {kKindList, kOffListSaved, kSlotListText, showList},
};

const TextKind* textKindOf(HCTL control) {
  const uint16_t kind = vbcControlKind(control);
  for (const TextKind& k : kTextKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

char* savedText(const uint8_t* data, const TextKind& k) { return vbcGetPointerAs<char>(data, k.savedOffset); }

// Takes ownership of text and frees the previous one. Passing the saved pointer itself would store
// freed memory.
void replaceSaved(uint8_t* data, const TextKind& k, char* text) {
  vbcPoolFree(savedText(data, k));
  vbcPutPointer(data, k.savedOffset, text);
}

// FF_PARTIAL records that the size limit stopped the read, so the saved text is shorter than the
// column's value.
void setPartial(uint8_t* data, bool partial) {
  const uint16_t flags = vbcGet16(data, kOffFieldFlags);
  vbcPut16(data, kOffFieldFlags, static_cast<uint16_t>(partial ? flags | FF_PARTIAL : flags & ~FF_PARTIAL));
}

// How much of a column is read per call and how large the value may grow.
struct ReadPlan {
  uint32_t chunk;
  uint32_t maxBytes;
  bool keepLength;  // long binary picture data: the length as reported, blanks kept
};

ReadPlan readPlanOf(const uint8_t* data) {
  if (vbcGet16(data, kOffKind) == kKindPicture) {
    const uint16_t native = vbcGet16(data, kOffNativeType);
    // Only native types 101 to 103 keep their reported length; other picture columns are treated
    // like text and lose trailing blanks.
    return {kPictureChunk, kPictureMaxBytes, native >= kNativeLongBinaryFirst && native <= kNativeLongBinaryLast};
  }
  const uint16_t type = vbcGet16(data, kOffValueType);
  if (type == kValueChar || type == kValueChar2) {
    // A limit of 50 gives pieces of 50; limits of 0 and 4000 both give 1000.
    uint32_t chunk = vbcGet16(data, kOffTextLimit);
    // A limit of 0: not bound to a column of known width yet.
    if (chunk > kTextChunkMax || chunk == 0) chunk = kTextChunkMax;
    return {chunk, kTextMaxBytes, false};
  }
  // One call; a second piece would mean a value no format gives.
  return {kOtherChunk, kOtherChunk + 2, false};
}

// Reads the further pieces of a value cut at the chunk size. *cut: stopped at the size limit.
uint16_t readRest(MemPool pool, int16_t hstmt, char*& buffer, uint32_t& size, uint32_t& length, int16_t column,
                  const char* format, const ReadPlan& plan, HCTL control, bool* cut) {
  int16_t rc = -1;
  while (rc == -1) {
    // This ends the plan for formatted values at once: its first buffer of 1000 + 1 = 1001 bytes
    // already equals 1002 - 1, so a second piece is a database error.
    if (size >= plan.maxBytes - 1) return kMsgDbError;
    size += plan.chunk;
    // With pieces of 1000 the size runs 1001, 2001 and so on to 30001; the next step, 31001,
    // passes 30999. The message is reported here and 0 returned, so the 30000 characters already
    // read are kept as a cut value.
    if (size >= plan.maxBytes - 1) {
      vbcReportControlError(control, kMsgDataTooBig);
      *cut = true;
      return 0;
    }
    if (memResize(pool, buffer, size) == 0) return kMsgNoMemory;
    // Each piece starts on the terminator of the one before. With pieces of 1000 the first resize
    // gives 2001 bytes, and 2001 - 1000 - 1 = 1000 is the index just after the first 1000
    // characters. One byte later would leave a null inside the text.
    rc = ZBVALCHARBUF(hstmt, buffer + size - plan.chunk - 1, column, format, static_cast<int16_t>(plan.chunk));
    // A full piece counts with its whole size, and only the last one asks the API for its length:
    // 2300 characters add up as 1000 + 1000 + 300.
    if (rc == -1) length += plan.chunk;
    else if (rc == 0) length += static_cast<uint32_t>(ZBDATALEN(hstmt));
  }
  return rc == 0 ? 0 : kMsgDbError;
}

// Once the buffer exists, *text is set even when an id is returned, so the caller has to free it
// in both cases. Only the two early returns leave it null.
uint16_t readColumn(MemPool pool, int16_t hstmt, char** text, HCTL control, bool* cut) {
  *text = nullptr;
  *cut = false;
  const uint8_t* data = fieldDataOf(control);
  if (hstmt == 0 || !data) return kMsgQueryInvalid;
  const uint16_t flags = vbcGet16(data, kOffFieldFlags);
  const char* formatText = vbcGetPointerAs<char>(data, kOffFormatText);
  // A picture's format is not a pool text, so it must not be read as a pointer here; an empty
  // format is passed instead.
  const char* format = vbcGet16(data, kOffKind) != kKindPicture && formatText ? formatText : "";
  const auto column = static_cast<int16_t>(vbcGet16(data, flags & FF_LISTFILL ? kOffListColumn : kOffFieldColumn));
  const ReadPlan plan = readPlanOf(data);

  uint32_t size = plan.chunk + 1;
  auto* buffer = static_cast<char*>(MEMALLOC(pool, size));
  if (!buffer) return kMsgNoMemory;
  buffer[0] = '\0';
  uint32_t length = 0;
  uint16_t id = 0;
  // The plan for formatted values is recognised by its limit of 1002; the maximum of 0 leaves the
  // length to the API's default.
  const int16_t maxlen = plan.maxBytes == kOtherChunk + 2 ? 0 : static_cast<int16_t>(plan.chunk);
  // 0 is a whole value, -1 one cut at the piece size and -2 a NULL; anything else is a failure.
  switch (ZBVALCHARBUF(hstmt, buffer, column, format, maxlen)) {
    case 0: length = static_cast<uint32_t>(ZBDATALEN(hstmt)); break;
    case -2: id = kMsgDataNull; break;
    case -1:
      length = plan.chunk;
      id = readRest(pool, hstmt, buffer, size, length, column, format, plan, control, cut);
      break;
    default: id = kMsgDbError; break;
  }
  // A NULL or a failed read gives an empty text, while running out of memory keeps what was read
  // so far.
  if (id != 0 && id != kMsgNoMemory) length = 0;
  // The block's real size is asked for, because after a failed resize it is smaller than size. One
  // byte stays free for the terminator.
  if (length >= MEMSIZE(pool, buffer)) length = MEMSIZE(pool, buffer) - 1;
  buffer[length] = '\0';
  if (!plan.keepLength) {
    // The text ends at its first null, then trailing blanks go: "AB  " becomes "AB", and blanks
    // alone become an empty text. Long binary data skips this, since nulls and blanks can be part
    // of it.
    length = static_cast<uint32_t>(std::strlen(buffer));
    while (length > 0 && buffer[length - 1] == ' ') --length;
    buffer[length] = '\0';
  }
  memResize(pool, buffer, length + 1);
  *text = buffer;
  return id;
}

// The value a reload shows, by the Query's mode and the control's flags; *isNull for a NULL read,
// *fromDatabase when it was read (only those are compared).
uint16_t chooseValue(HCTL control, HCTL query, const TextKind& k, char** text, bool* isNull, bool* cut,
                     bool* fromDatabase) {
  uint8_t* data = fieldDataOf(control);
  VbcQueryData q = vbcQueryData(query);
  *isNull = *cut = *fromDatabase = false;
  // QBE comes first: the control shows its condition and the database is not read, even with
  // FF_RESTORE set.
  if (q.valid() && (q.state() & kQueryQbe)) {
    *text = fieldPoolCopy(vbcInstanceText(control, kOffQbeValue));
    return *text ? 0 : kMsgNoMemory;
  }
  if (vbcGet16(data, kOffFieldFlags) & FF_RESTORE) {
    *text = fieldPoolCopy(savedText(data, k));
    return *text ? 0 : kMsgNoMemory;
  }
  *fromDatabase = true;
  // An invalid Query passes statement 0, which readColumn answers with kMsgQueryInvalid.
  const uint16_t id = readColumn(fieldTaskPool(), q.valid() ? q.hstmt() : 0, text, control, cut);
  // NULL is no failure here: the empty text remains to be shown, and *isNull keeps the difference.
  if (id == kMsgDataNull) {
    *isNull = true;
    return 0;
  }
  if (id != 0) {
    vbcPoolFree(*text);
    *text = nullptr;
  }
  return id;
}

// Frees text in every case. A null saved text equals only a NULL read, so a column that went from
// NULL to an empty string counts as changed, and so does the reverse.
uint16_t compareWithSaved(HCTL control, const TextKind& k, char* text, bool isNull) {
  const char* saved = savedText(fieldDataOf(control), k);
  const bool equal = saved ? !isNull && std::strcmp(saved, text) == 0 : isNull;
  vbcPoolFree(text);
  if (equal) return 0;
  char name[kVbcNameBytes] = {};
  if (vbcControlNameText(control, name)) vbcSetErrorDetail(name);
  return kMsgValueChanged;
}

uint16_t showFromColumn(HCTL control, const TextKind& k) {
  uint8_t* data = fieldDataOf(control);
  if (!data) return kMsgQueryInvalid;
  // Taken once, before the set, so a handler that changes the flags does not alter the path
  // followed below.
  const uint16_t flags = vbcGet16(data, kOffFieldFlags);
  // While filling, a combo or list uses the Query named at kOffListQName; readColumn switches the
  // column by the same flag.
  const bool listFill = k.kind != kKindText && (flags & FF_LISTFILL);
  HCTL query = 0;
  if (const uint16_t id = vbcResolveQueryNameHsz(control, vbcGet32(data, listFill ? kOffListQName : kOffFieldQueryName),
                                                 &query))
    return id;
  char* text = nullptr;
  bool isNull = false, cut = false, fromDatabase = false;
  if (const uint16_t id = chooseValue(control, query, k, &text, &isNull, &cut, &fromDatabase)) return id;
  // A comparison leaves both the shown and the saved value alone. A QBE condition or a restored
  // value is not compared.
  if (fromDatabase && (flags & FF_COMPARE)) return compareWithSaved(control, k, text, isNull);
  if (const uint16_t id = k.show(control, text)) {
    vbcPoolFree(text);
    return id;
  }
  // The handler of the set may have unloaded the control.
  data = fieldDataOf(control);
  if (!data) {
    vbcPoolFree(text);
    return 0;
  }
  // A restore keeps the saved text and its partial mark, so the copy made for showing is freed.
  if (flags & FF_RESTORE) {
    vbcPoolFree(text);
    return 0;
  }
  // Shown as empty but saved as null, so that a later comparison can tell NULL from an empty
  // string.
  if (isNull) {
    vbcPoolFree(text);
    text = nullptr;
  }
  replaceSaved(data, k, text);
  setPartial(data, cut);
  return 0;
}

// The source's value for a row copy (a task-pool text, null for none).
uint16_t sourceText(HCTL source, const TextKind& k, char** text) {
  *text = nullptr;
  if (k.kind == kKindList) {
    // The selected item itself: the Text property of a list is that item too.
    const win::HWND window = vbcHost().s11_getControlHwnd(source);
    const auto index = static_cast<int>(win::SendMessage(window, win::LB_GETCURSEL, 0, 0));
    // With nothing selected this succeeds with a null text, which showMoved turns into no
    // selection.
    if (index < 0) return 0;
    const auto length = static_cast<int>(win::SendMessage(window, win::LB_GETTEXTLEN, static_cast<win::WPARAM>(index), 0));
    if (length < 0) return 0;
    // One byte more than the length, for the terminator that LB_GETTEXT writes.
    std::string item(static_cast<size_t>(length) + 1, '\0');
    if (win::SendMessage(window, win::LB_GETTEXT, static_cast<win::WPARAM>(index),
                         reinterpret_cast<win::LPARAM>(item.data())) < 0)
      return 0;
    *text = vbcPoolStrDup(item.c_str());
    return *text ? 0 : kMsgNoMemory;
  }
  const uint16_t id = vbcCopyStringPropertyValue(source, text, k.valueSlot);
  if (id != 0 && k.kind == kKindText) return kMsgHostGetProperty;
  if (id == 0 && !*text) *text = fieldPoolCopy("");
  return id;
}

uint16_t showMoved(HCTL destination, const TextKind& k, const char* text) {
  if (k.kind != kKindList) return k.show(destination, text ? text : "");
  // Exact match, as a reload shows it: a prefix match could select another value.
  int16_t index = -1;
  if (text) vbcListSelectText(destination, text, &index);
  // An index of -1 removes the selection. Windows sends no selection notification for
  // LB_SETCURSEL.
  win::SendMessage(vbcHost().s11_getControlHwnd(destination), win::LB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
  return 0;
}

uint16_t copyFromRow(HCTL destination, HCTL source, const TextKind& k) {
  uint8_t* to = fieldDataOf(destination);
  uint8_t* from = fieldDataOf(source);
  if (!to || !from) return kMsgQueryInvalid;
  replaceSaved(to, k, nullptr);
  const uint16_t state = vbcGet16(from, kOffFieldRecState), changed = vbcGet16(from, kOffChanged);
  const bool partial = (vbcGet16(from, kOffFieldFlags) & FF_PARTIAL) != 0;
  char* saved = savedText(from, k);
  // The saved text is moved, not copied: the source gives up its pointer, so one control owns the
  // text and it is freed once.
  vbcPutPointer(from, k.savedOffset, nullptr);
  vbcPutPointer(to, k.savedOffset, saved);
  // Keeps the destination in the moving state while its value is shown and gives it the source's
  // state on return, also when showing fails.
  const VbcRowMoveState moving(destination, state);
  vbcPut16(to, kOffChanged, changed);
  setPartial(to, partial);
  char* text = nullptr;
  uint16_t id = sourceText(source, k, &text);
  if (id == 0) id = showMoved(destination, k, text);
  vbcPoolFree(text);
  return id;
}

uint16_t clearValue(HCTL control, const TextKind& k) {
  uint8_t* data = fieldDataOf(control);
  if (!data) return 0;
  // The saved text and the mark are settled before the property is set, because the set can run a
  // handler that unloads the control.
  replaceSaved(data, k, nullptr);
  setPartial(data, false);
  if (k.kind == kKindText) return vbcHost().s4_setControlProperty(control, kSlotTextText, reinterpret_cast<intptr_t>(""));
  if (k.kind == kKindCombo && !isDropDownList(control))
    return vbcHost().s4_setControlProperty(control, kSlotComboText, reinterpret_cast<intptr_t>(""));
  return vbcHost().s4_setControlProperty(control, k.kind == kKindCombo ? kSlotComboListIndex : kSlotListListIndex, -1);
}

// The list window's messages for the exact search.
struct ListMessages {
  win::UINT findPrefix, textLength, text;
};
constexpr ListMessages kComboMessages{win::CB_FINDSTRING, win::CB_GETLBTEXTLEN, win::CB_GETLBTEXT};
constexpr ListMessages kListMessages{win::LB_FINDSTRING, win::LB_GETTEXTLEN, win::LB_GETTEXT};

// The window's own search is by prefix without letter case; each hit is compared exactly. Items of
// any length are fetched whole.
int16_t findExact(win::HWND window, const ListMessages& m, const char* text) {
  int start = -1;
  std::string item;
  for (;;) {
    const auto found = static_cast<int>(win::SendMessage(window, m.findPrefix, static_cast<win::WPARAM>(start),
                                                         reinterpret_cast<win::LPARAM>(text)));
    // The search wraps round at the end of the list, so a hit at or before start means that the
    // later items are exhausted; -1 for no hit ends here too. With the items Annex, ann, Ann, the
    // text "Ann" hits 0, 1 and 2 and gives 2, while "AN" hits 0, 1, 2 and then 0 again, which
    // gives -1.
    if (found <= start) return -1;
    const auto length = static_cast<int>(win::SendMessage(window, m.textLength, static_cast<win::WPARAM>(found), 0));
    if (length < 0) return -1;
    item.assign(static_cast<size_t>(length) + 1, '\0');
    win::SendMessage(window, m.text, static_cast<win::WPARAM>(found), reinterpret_cast<win::LPARAM>(item.data()));
    if (std::strcmp(item.c_str(), text) == 0) return static_cast<int16_t>(found);
    start = found;
  }
}

uint16_t selectText(HCTL control, const ListMessages& m, const char* text, int16_t* index) {
  *index = -1;
  // A missing window or a null text gives index -1, like a text that is not found; none of these
  // is a failure.
  if (const win::HWND window = vbcHost().s11_getControlHwnd(control); window && text)
    *index = findExact(window, m, text);
  return 0;
}

}  // namespace

VbcRowMoveState::VbcRowMoveState(HCTL destination, uint16_t sourceState)
    : destination_(destination), sourceState_(sourceState) {
  if (uint8_t* data = fieldDataOf(destination_)) vbcPut16(data, kOffFieldRecState, kRowStateMoving);
}

VbcRowMoveState::~VbcRowMoveState() {
  // The data is fetched again through the handle, so nothing is written when the destination was
  // unloaded in the meantime.
  if (uint8_t* data = fieldDataOf(destination_)) vbcPut16(data, kOffFieldRecState, sourceState_);
}

uint16_t vbcFieldFlags(HCTL control) {
  const uint8_t* data = fieldDataOf(control);
  // A control without instance data reads as having no flags, so vbcOnFieldChange finds FF_CREATED
  // missing and stops.
  return data ? vbcGet16(data, kOffFieldFlags) : 0;
}

// Replaces the whole word: to change one flag, combine it with the result of vbcFieldFlags first.
void vbcSetFieldFlags(HCTL control, uint16_t flags) {
  if (uint8_t* data = fieldDataOf(control)) vbcPut16(data, kOffFieldFlags, flags);
}

// A cut value counts as success; its message has been reported by then, and the caller is not told
// of the cut.
uint16_t vbcReadColumnValue(MemPool pool, int16_t hstmt, char** text, HCTL control) {
  bool cut = false;
  return readColumn(pool, hstmt, text, control, &cut);
}

// The statement comes from the Query the control names, so the first argument is not read.
uint16_t vbcTextFromColumn(int16_t, HCTL control) { return showFromColumn(control, kTextKinds[0]); }
uint16_t vbcComboFromColumn(int16_t, HCTL control) { return showFromColumn(control, kTextKinds[1]); }
uint16_t vbcListFromColumn(int16_t, HCTL control) { return showFromColumn(control, kTextKinds[2]); }
uint16_t vbcTextMoveRow(HCTL destination, HCTL source) { return copyFromRow(destination, source, kTextKinds[0]); }
uint16_t vbcComboMoveRow(HCTL destination, HCTL source) { return copyFromRow(destination, source, kTextKinds[1]); }
uint16_t vbcListMoveRow(HCTL destination, HCTL source) { return copyFromRow(destination, source, kTextKinds[2]); }
uint16_t vbcTextClear(HCTL control) { return clearValue(control, kTextKinds[0]); }
uint16_t vbcComboClear(HCTL control) { return clearValue(control, kTextKinds[1]); }
uint16_t vbcListClear(HCTL control) { return clearValue(control, kTextKinds[2]); }

uint16_t vbcComboSelectText(HCTL control, const char* text, int16_t* index) {
  return selectText(control, kComboMessages, text, index);
}

uint16_t vbcListSelectText(HCTL control, const char* text, int16_t* index) {
  return selectText(control, kListMessages, text, index);
}

// An empty property gives 0 with *text null, so callers that need a text supply the empty one
// themselves. The host's string handle is destroyed only after its text has been copied.
uint16_t vbcCopyStringPropertyValue(HCTL control, char** text, uint16_t slot) {
  *text = nullptr;
  HSZ handle = 0;
  if (const uint16_t id = vbcHost().s5_getControlProperty(control, slot, &handle)) return id;
  const char* value = vbcHszText(handle);
  const bool empty = !value || !*value;
  if (!empty) *text = vbcPoolStrDup(value);
  vbcHost().s7_destroyHsz(handle);
  return !empty && !*text ? kMsgNoMemory : 0;
}

uint16_t vbcTextKindValueText(HCTL control, char** text) {
  *text = nullptr;
  const TextKind* k = textKindOf(control);
  if (!k) return 0;
  if (const uint16_t id = vbcCopyStringPropertyValue(control, text, k->valueSlot)) return id;
  // With this, a null text returned with 0 means a control of another kind, not an empty value.
  if (!*text) *text = fieldPoolCopy("");
  return *text ? 0 : kMsgNoMemory;
}

void vbcFreeFieldTexts(HCTL control) {
  uint8_t* data = fieldDataOf(control);
  // The kind is checked first, because the offsets used below apply only to field controls.
  if (!data || !vbcIsFieldKind(vbcGet16(data, kOffKind))) return;
  if (const TextKind* k = textKindOf(control)) replaceSaved(data, *k, nullptr);
  // A picture keeps its format as a host string, and its last value in a text of its own.
  const unsigned own = vbcGet16(data, kOffKind) == kKindPicture ? kOffPictureSaved : kOffFormatText;
  vbcPoolFree(vbcGetPointerAs<char>(data, own));
  // Cleared so that a second call finds no freed pointer.
  vbcPutPointer(data, own, nullptr);
}
