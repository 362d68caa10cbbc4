// A small control library for the host's tests: two models with properties of each kind the host
// treats differently (host-stored in the instance data, checked, enumerated, kept by the control and
// saved by it, held by the host, a property array) and an event. Its control procedure records the
// messages it gets and keeps its own values per control.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/vbhost/vbhost.h"

namespace vbtest {

// Slots of the TstBox model.
enum : uint16_t {
  // Each number is the place of the same entry in boxProps, and boxProc compares wp with it.
  // boxOwn is the eleventh entry there, so kSlotOwn is 10. Adding or moving a property means
  // changing both lists together.
  kSlotName = 0, kSlotIndex, kSlotLeft, kSlotTop, kSlotWidth, kSlotHeight, kSlotText, kSlotLabel,
  kSlotCount, kSlotMode, kSlotOwn, kSlotLong, kSlotHidden, kSlotList, kSlotTag,
};
// Events of the TstBox model.
enum : uint16_t { kEventClick = 0, kEventFire = 1, kEventGotFocus = 2 };
// Byte offsets in the instance data. The kind written on VBM_INITIALIZE takes bytes 0 and 1, the
// count takes 8 and 9, and the long at 12 runs to the end of the 16 bytes boxModel asks for.
constexpr uint8_t kOffLabel = 4, kOffCount = 8, kOffMode = 10, kOffLong = 12;
constexpr uint16_t kBoxKind = 0x4242;

struct Logged {
  HCTL control;
  win::UINT message;
  win::WPARAM wParam;
};

// State shared by both models and the tests. The procedures only append to the log, so a test that
// wants just its own messages clears it first.
struct Library {
  const VbHostServices* host = nullptr;
  std::vector<Logged> log;  // control messages (0x1000 and above) in order
  std::map<HCTL, std::string> own;  // the value of pOwn per control
  // Items of the List property per control. Looking up a new control creates an empty list, so no
  // set-up is needed.
  std::map<HCTL, std::vector<std::string>> lists;
  // An event the procedure fires on 0x2111, and what it saw afterwards.
  bool aliveAfterEvent = true;
  // Keeps order and repeats; a control that logged nothing gives an empty vector.
  std::vector<win::UINT> messagesOf(HCTL control) const {
    std::vector<win::UINT> out;
    for (const Logged& l : log)
      if (l.control == control) out.push_back(l.message);
    return out;
  }
};

Library& library();



inline constexpr uint32_t kString = VB_DT_HSZ, kShort = VB_DT_SHORT, kLong = VB_DT_LONG, kEnum = VB_DT_ENUM,
                   kBool = VB_DT_BOOL;
// The host sets, reads and saves the value in the instance data by itself; the procedure takes
// part only where a message flag is added.
inline constexpr uint32_t kHostKept = VB_PF_SET_DATA | VB_PF_GET_DATA | VB_PF_SAVE_DATA;

inline VbProperty boxLabel{"pLabel", kString | kHostKept | VB_PF_SET_MSG, kOffLabel, 0, 0, nullptr, 0, 0};  // static: the host keeps a copy
inline VbProperty boxCount{"pCount", kShort | kHostKept | VB_PF_SET_MSG | VB_PF_CHECK_MSG, kOffCount, 0, 0, nullptr, 0, 0};
// The literal's own closing null follows the last name's null and so ends the list. Three names
// give the values 0 to 2, hence the 2.
inline VbProperty boxMode{"pMode", kEnum | kHostKept, kOffMode, 0, 0, "Zero\0One\0Two\0", 2, 0};
// No data flags, so the offset is unused: setting, reading and saving all go through boxProc,
// which keeps the text in Library::own.
inline VbProperty boxOwn{"pOwn", kString | VB_PF_SET_MSG | VB_PF_GET_MSG | VB_PF_SAVE_MSG, 0, 0, 0, nullptr, 0, 0};
// The 7 is the default value that goes with VB_PF_DEFAULT.
inline VbProperty boxLong{"pLong", kLong | kHostKept | VB_PF_DEFAULT | VB_PF_RUNTIME_READONLY, kOffLong, 0, 7, nullptr, 0, 0};
// Neither a data nor a message flag, so the value is not in the instance data and boxProc has no
// case for it.
inline VbProperty boxHidden{"pHidden", kBool | VB_PF_NOSHOW, 0, 0, 0, nullptr, 0, 0};
// As an array property its messages carry a VbValueRef with an index and a value, not the plain
// value. It has no save flag, so the items are not saved with the form.
inline VbProperty boxList{"List", kString | VB_PF_ARRAY | VB_PF_SET_MSG | VB_PF_GET_MSG, 0, 0, 0, nullptr, 0, 0};
// The order here defines the slot numbers, and the null ends the list.
inline const void* const boxProps[] = {VB_STD(0), VB_STD(1), VB_STD(5), VB_STD(6), VB_STD(7), VB_STD(8), VB_STD(27),
                                &boxLabel, &boxCount, &boxMode, &boxOwn, &boxLong, &boxHidden, &boxList,
                                VB_STD(25), nullptr};
inline const uint16_t fireTypes[] = {1};
inline VbEvent boxFire{"eFire", 1, 2, fireTypes, "RowIndex as Integer", 0};
inline const void* const boxEvents[] = {VB_STD(0), &boxFire, VB_STD(4), nullptr};

inline VbProperty tagOnly{"pNote", kString | kHostKept, 2, 0, 0, nullptr, 0, 0};
inline const void* const plainProps[] = {VB_STD(0), VB_STD(1), VB_STD(5), VB_STD(6), VB_STD(7), VB_STD(8), &tagOnly, VB_STD(2), nullptr};
inline const void* const plainEvents[] = {VB_STD(0), nullptr};

// A length byte and the text; the stream's error when it holds less.
inline uint16_t readOwnBytes(VbFormFile* file, const VbHostServices& h, std::string& text) {
  uint8_t length = 0;
  if (uint16_t error = h.s15_readFormFile(file, &length, 1)) return error;
  // The text gets its full size before the second read, which writes straight into it. If the
  // length byte cannot be read, the text keeps its old value.
  text.assign(length, '\0');
  return length ? h.s15_readFormFile(file, text.data(), length) : 0;
}

// Returns 0 when done and 5 for a bad position or an unknown method; a refused call leaves the
// items as they were.
inline int32_t listMethod(Library& lib, HCTL ctl, win::WPARAM method, const VbMethodArgs* args) {
  std::vector<std::string>& items = lib.lists[ctl];
  switch (method) {
    case VB_METH_ADDITEM: {
      // args[0] is the text and args[1] an optional position; without one the item goes to the
      // end. With two items, positions 0 to 2 are accepted and 3 is refused.
      int16_t at = args->argCount > 1 ? static_cast<int16_t>(args->args[1]) : static_cast<int16_t>(items.size());
      if (at < 0 || at > static_cast<int16_t>(items.size())) return 5;
      items.insert(items.begin() + at, reinterpret_cast<const char*>(args->args[0]));
      return 0;
    }
    case VB_METH_REMOVEITEM: {
      auto at = static_cast<size_t>(args->args[0]);
      // Unlike adding, the position must name an existing item: with two items, 2 is already
      // refused.
      if (args->args[0] < 0 || at >= items.size()) return 5;
      items.erase(items.begin() + static_cast<long>(at));
      return 0;
    }
    case VB_METH_CLEAR: items.clear(); return 0;
    default: return 5;
  }
}

// A case that returns has settled the message; one that breaks hands it on to the host's default
// handling at the end.
inline int32_t boxProc(HCTL ctl, win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  Library& lib = library();
  const VbHostServices& h = *lib.host;
  // Logged before the switch, so messages that are then refused show up too.
  if (msg >= VBM_CREATED) lib.log.push_back({ctl, msg, wp});
  switch (msg) {
    case VBM_INITIALIZE: {
      auto* data = static_cast<uint8_t*>(h.s1_deref(ctl));
      std::memcpy(data, &kBoxKind, 2);
      break;
    }
    case VBM_CHECKPROPERTY:
      // A count of -1 is refused with 380, while 0 passes.
      if (wp == kSlotCount && static_cast<int16_t>(lp) < 0) return 380;
      return 0;
    case VBM_SETPROPERTY:
      // The text is copied, so the caller's buffer is not needed after the call; a null pointer
      // stores an empty string.
      if (wp == kSlotOwn) lib.own[ctl] = lp ? reinterpret_cast<const char*>(lp) : "";
      if (wp == kSlotList) {
        auto* ref = reinterpret_cast<const VbValueRef*>(lp);
        auto& items = lib.lists[ctl];
        // Setting replaces an existing item: with two items, index 2 gives 381. VB_METH_ADDITEM is
        // what lengthens the list.
        if (ref->index >= static_cast<int16_t>(items.size())) return 381;
        items[static_cast<size_t>(ref->index)] = reinterpret_cast<const char*>(ref->value);
      }
      return 0;
    case VBM_GETPROPERTY:
      if (wp == kSlotOwn) {
        *reinterpret_cast<HSZ*>(lp) = h.s6_createHsz(0, lib.own[ctl].c_str());
        return 0;
      }
      if (wp == kSlotList) {
        auto* ref = reinterpret_cast<VbValueRef*>(lp);
        auto& items = lib.lists[ctl];
        if (ref->index >= static_cast<int16_t>(items.size())) return 381;
        *reinterpret_cast<HSZ*>(ref->value) = h.s6_createHsz(0, items[static_cast<size_t>(ref->index)].c_str());
        return 0;
      }
      break;
    case VBM_SAVEPROPERTY:
      // Writes what readOwnBytes reads back: "abc" becomes the byte 3 and three characters. One
      // length byte means at most 255 characters, and an empty value writes nothing.
      if (wp == kSlotOwn && !lib.own[ctl].empty()) {
        auto length = static_cast<uint8_t>(lib.own[ctl].size());
        h.s16_writeFormFile(reinterpret_cast<VbFormFile*>(lp), &length, 1);
        h.s16_writeFormFile(reinterpret_cast<VbFormFile*>(lp), lib.own[ctl].data(), length);
      }
      return 0;
    case VBM_LOADPROPERTY:
      return wp == kSlotOwn ? readOwnBytes(reinterpret_cast<VbFormFile*>(lp), h, lib.own[ctl]) : 0;
    case VBM_SETPROPERTYTEXT:
      if (wp == kSlotOwn) {
        // A text the tests can use to see a refusal: the old value stays.
        if (std::strcmp(reinterpret_cast<const char*>(lp), "refuse") == 0) return 380;
        lib.own[ctl] = reinterpret_cast<const char*>(lp);
        return 0;
      }
      break;
    case VBM_METHOD: return listMethod(lib, ctl, wp, reinterpret_cast<const VbMethodArgs*>(lp));
    case VBM_REFLECT + win::WM_COMMAND: {
      if (win::HIWORD(wp) != 0) break;  // the edit window's own notifications
      int16_t row = 3;
      h.s3_fireEvent(ctl, kEventFire, &row);
      // The event's handler may have destroyed the control, so the window is asked for again; null
      // means it is gone.
      lib.aliveAfterEvent = h.s11_getControlHwnd(ctl) != nullptr;
      return 0;
    }
    default: break;
  }
  return h.s2_defControlProc(ctl, w, msg, wp, lp);
}

// Only logs; every message then gets the host's default handling, which makes this the plain
// counterpart to boxProc.
inline int32_t plainProc(HCTL ctl, win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg >= VBM_CREATED) library().log.push_back({ctl, msg, wp});
  return library().host->s2_defControlProc(ctl, w, msg, wp, lp);
}

inline VbModel plainModel{0x0200, VB_MODEL_INITMSG, plainProc, 0x0003, win::WS_BORDER, 8, 0, "TstPlain", "TstPlainClass",
                   nullptr, plainProps, plainEvents, 0, 0, 0};


// Built on the Edit window class, whose notifications come back to boxProc as reflected WM_COMMAND
// messages.
inline VbModel boxModel{0x0200, VB_MODEL_INITMSG | VB_MODEL_LOADMSG, boxProc, 0x0003, win::WS_BORDER, 16, 0, "TstBox",
                 "TstBoxClass", "Edit", boxProps, boxEvents, 0, 0, 0};

// The static in an inline function is one object for the whole program, so tests in different
// source files see the same log.
inline Library& library() {
  static Library lib;
  return lib;
}

// The host pointer is set first because both procedures call through it. Returns false without a
// host or when either registration fails; the second is not tried after a failed first.
inline bool registerModels() {
  library().host = vbhostServices();
  return library().host && library().host->s0_registerModel(nullptr, &boxModel) &&
         library().host->s0_registerModel(nullptr, &plainModel);
}


// (registerModels registers both models with the current task's host, as a library's start-up.)

}  // namespace vbtest
