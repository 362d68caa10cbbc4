// The custom-control host: the C interface a control library sees. A library describes each
// control model in a VbModel record with tables of VbProperty and VbEvent records and hands it to
// the host (service 0); the host keeps its own copy of every record, so a library may change its
// static records afterwards, and another host (another task) may be given other versions of them.
// Controls are then reached only through the numbered services of the table below.
//
// The records are native structs with the fields in the order the control interface gives them;
// names and tables are ordinary pointers. A table entry below 0x10000 read as a number stands for
// the host's standard property or event 0xFFFF - n (VB_STD(n)); a null entry ends the table.
//
// Handles. Control handles (HCTL), string handles (HSZ) and Basic strings (HLSTR) are 32-bit
// numbers that the host never hands out twice, so a handle of a destroyed object is answered as
// unknown (null window, null text) instead of reaching freed memory. Pictures are 16-bit numbers.
//
// Values passed to and from properties (services 4 and 5, messages 0x1003 to 0x1005):
//   string      set: a const char* (null = empty) in the value; get: a new HSZ the caller destroys
//   int16, bool int16_t            int32, colour   int32_t
//   enumeration uint8_t            picture         HPIC (uint16_t)
// The standard hWnd and Parent are read as a win::HWND (pointer-sized).
// In the instance data the host stores a string as its HSZ (4 bytes), the others at their width.
//
// Service table (VbHostServices, in service order; slot names carry the service number):
//   tableVersion  0x0100 for the table of a 1.0 host (no version service; the version is 0x0100)
//                 or 0x0200 for a 2.0 host.
//   s0  registerModel(instance, model) -> non-zero on success
//   s1  deref(hctl) -> instance data (null for an unknown control)
//   s2  defControlProc(hctl, hwnd, msg, wParam, lParam) -> default processing of any message
//   s3  fireEvent(hctl, event slot, parameter block or null) -> 0, or 5 for an unknown slot
//   s4  setControlProperty(hctl, slot, value) -> 0 or an error (380 invalid value, 381 bad slot)
//   s5  getControlProperty(hctl, slot, buffer) -> 0 or an error
//   s6  createHsz(segment, text) -> HSZ            s7  destroyHsz(hsz)
//   s8  derefHsz(hsz) -> text (null for an unknown handle)
//   s9  lockHsz(hsz) -> text                       s10 unlockHsz(hsz)
//   s11 getControlHwnd(hctl) -> window (null once the control is destroyed)
//   s12 recreateControlHwnd(hctl): new window with the model's current class and style
//   s13 getControlModel(hctl) -> the host's own copy of the model, which the library may patch
//   s14 sendControlMsg(hctl, msg, wParam, lParam) -> the control procedure's result
//   s15 readFormFile(file, buffer, count) / s16 writeFormFile(file, buffer, count) -> 0 or 5
//   s18 getMode() -> 1 design time, 2 run time
//   s20 createHlstr(text, length) -> HLSTR         s22 destroyHlstr(hlstr)
//   s25 getHwndControl(window) -> hctl, 0 for a window that is no (living) control; a form's
//       window gives the form's own handle, which s11 and s42 answer for too (its window, its name)
//   s26 xPixelsToTwips, s27 yPixelsToTwips, s29 xTwipsToPixels, s30 yTwipsToPixels (15 per pixel)
//   s32 allocPic(desc) -> HPIC, 0 on failure       s33 freePic(hpic)
//   s34 getPicDesc(hpic, desc)                     s36 picFromCf(format, handle) -> HPIC
//   s37 runtimeError(id, text): recorded, and shown in a message box as the host shows errors
//   s39 dialogBoxParam(instance, template, proc, parameter) -> the dialog's result
//   s42 getControlName(hctl, buffer of 80 bytes): the name without an array index
//   s47 getVersion() -> version word (null slot in a 1.0 table)
//   s51 setControlFlags(hctl, mask, value)
//   s54 getPicDescEx(hpic, desc, 0x200)
//
// Messages to a control procedure (hctl, window, message, wParam, lParam):
//   0x1000 created   0x1001 form loaded   0x1002 initialise
//   0x1003 get (wParam slot, lParam the buffer; VbValueRef* for a property array, its value the
//          buffer)                                   0x1004 check (wParam slot, lParam value)
//   0x1005 set (wParam slot, lParam value; VbValueRef* for a property array)
//   0x1006 save / 0x1007 load (wParam slot, lParam VbFormFile*)
//   0x1011 method (wParam 1 AddItem, 2 RemoveItem, 10 Clear; lParam VbMethodArgs*)
//   0x1024 property as text (wParam slot, lParam HSZ* to fill) / 0x1025 set from text (lParam text)
//   0x2000 + n the form's notification n (WM_COMMAND, WM_HSCROLL, WM_VSCROLL) reflected.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/kernel/types.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"

extern "C" {

using HCTL = uint32_t;
using HSZ = uint32_t;
using HLSTR = uint32_t;
using HPIC = uint16_t;
struct VbFormFile;

using VbCtlProc = int32_t (*)(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                              win::LPARAM lParam);

// Standard property or event n as a table entry.
#define VB_STD(n) (reinterpret_cast<const void*>(static_cast<uintptr_t>(0xFFFF - (n))))

// Property data types (low byte of the flags) and property flags.
enum : uint32_t {
  VB_DT_HSZ = 1, VB_DT_SHORT = 2, VB_DT_LONG = 3, VB_DT_BOOL = 4, VB_DT_COLOR = 5, VB_DT_ENUM = 6,
  VB_DT_PICTURE = 12,
  VB_PF_ARRAY = 0x100, VB_PF_SET_DATA = 0x200, VB_PF_SET_MSG = 0x400, VB_PF_NOSHOW = 0x800,
  VB_PF_RUNTIME_READONLY = 0x1000, VB_PF_GET_DATA = 0x2000, VB_PF_GET_MSG = 0x4000,
  VB_PF_CHECK_MSG = 0x8000, VB_PF_SAVE_DATA = 0x10000, VB_PF_SAVE_MSG = 0x20000,
  VB_PF_DEFAULT = 0x400000,
};

// Control messages.
enum : uint16_t {
  VBM_CREATED = 0x1000, VBM_LOADED = 0x1001, VBM_INITIALIZE = 0x1002, VBM_GETPROPERTY = 0x1003,
  VBM_CHECKPROPERTY = 0x1004, VBM_SETPROPERTY = 0x1005, VBM_SAVEPROPERTY = 0x1006,
  VBM_LOADPROPERTY = 0x1007, VBM_METHOD = 0x1011, VBM_GETPROPERTYHSZ = 0x1024,
  VBM_SETPROPERTYTEXT = 0x1025, VBM_REFLECT = 0x2000,
};
enum : uint16_t { VB_METH_ADDITEM = 1, VB_METH_REMOVEITEM = 2, VB_METH_CLEAR = 10 };

// Model flags.
enum : uint32_t { VB_MODEL_INITMSG = 0x10, VB_MODEL_LOADMSG = 0x20 };

struct VbProperty {
  const char* name;
  uint32_t flags;          // data type in the low byte, VB_PF_ flags above it
  uint8_t offset;          // of the value in the instance data
  uint8_t info;
  int32_t defaultValue;    // with VB_PF_DEFAULT
  const char* enumList;    // enumeration texts, each zero-terminated, an empty one ends the list
  uint8_t enumMax;
  uint8_t reserved;
};

struct VbEvent {
  const char* name;
  uint16_t paramCount;
  uint16_t paramWords;
  const uint16_t* paramTypes;
  const char* profile;
  uint32_t flags;
};

struct VbModel {
  uint16_t version;            // 0x0200, or 0x0100 for a 1.0 host
  uint32_t flags;
  VbCtlProc procedure;
  uint16_t classStyle;
  uint32_t windowStyle;
  uint16_t instanceBytes;
  uint16_t toolboxBitmap;
  const char* defaultName;
  const char* className;
  const char* baseClass;       // null: none
  const void* const* properties;  // VbProperty* or VB_STD(n), null-terminated
  const void* const* events;      // VbEvent* or VB_STD(n), null-terminated
  uint8_t defaultProperty;
  uint8_t defaultEvent;
  uint8_t valueProperty;
};

// A property array's element (0x1003 and 0x1005 of a VB_PF_ARRAY property): for 0x1003 value is
// the address of the buffer the element goes to.
struct VbValueRef {
  intptr_t value;
  int16_t index;
};

// Method arguments: AddItem (text, optional index), RemoveItem (index), Clear.
struct VbMethodArgs {
  uint16_t argCount;
  intptr_t args[2];
};

// A picture: type 0 none, 1 bitmap (bitmap, palette), 2 metafile (metafile, extents in pixels).
struct VbPicDesc {
  uint8_t type;
  win::HBITMAP bitmap;
  win::HPALETTE palette;
  win::HMETAFILE metafile;
  int16_t xExt, yExt;
};

struct VbHostServices {
  uint16_t tableVersion;
  uint16_t (*s0_registerModel)(win::HINSTANCE instance, const VbModel* model);
  void* (*s1_deref)(HCTL control);
  int32_t (*s2_defControlProc)(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam);
  uint16_t (*s3_fireEvent)(HCTL control, uint16_t event, void* params);
  uint16_t (*s4_setControlProperty)(HCTL control, uint16_t slot, intptr_t value);
  uint16_t (*s5_getControlProperty)(HCTL control, uint16_t slot, void* buffer);
  HSZ (*s6_createHsz)(uint16_t segment, const char* text);
  void (*s7_destroyHsz)(HSZ hsz);
  char* (*s8_derefHsz)(HSZ hsz);
  char* (*s9_lockHsz)(HSZ hsz);
  void (*s10_unlockHsz)(HSZ hsz);
  win::HWND (*s11_getControlHwnd)(HCTL control);
  void (*s12_recreateControlHwnd)(HCTL control);
  VbModel* (*s13_getControlModel)(HCTL control);
  int32_t (*s14_sendControlMsg)(HCTL control, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  uint16_t (*s15_readFormFile)(VbFormFile* file, void* buffer, uint16_t count);
  uint16_t (*s16_writeFormFile)(VbFormFile* file, const void* buffer, uint16_t count);
  uint16_t (*s18_getMode)();
  HLSTR (*s20_createHlstr)(const char* text, uint16_t length);
  void (*s22_destroyHlstr)(HLSTR hlstr);
  HCTL (*s25_getHwndControl)(win::HWND window);
  int32_t (*s26_xPixelsToTwips)(int pixels);
  int32_t (*s27_yPixelsToTwips)(int pixels);
  int (*s29_xTwipsToPixels)(int32_t twips);
  int (*s30_yTwipsToPixels)(int32_t twips);
  HPIC (*s32_allocPic)(const VbPicDesc* desc);
  void (*s33_freePic)(HPIC picture);
  void (*s34_getPicDesc)(HPIC picture, VbPicDesc* desc);
  HPIC (*s36_picFromCf)(win::UINT format, uintptr_t data);
  void (*s37_runtimeError)(uint16_t id, const char* text);
  int (*s39_dialogBoxParam)(win::HINSTANCE instance, const char* templateName, win::DLGPROC proc,
                            win::LPARAM parameter);
  void (*s42_getControlName)(HCTL control, char* buffer);
  uint16_t (*s47_getVersion)();
  void (*s51_setControlFlags)(HCTL control, uint32_t mask, uint32_t value);
  void (*s54_getPicDescEx)(HPIC picture, VbPicDesc* desc, uint16_t descVersion);
};

// The service table of the current task's host, null when the task runs no host.
ZB_EXPORT const VbHostServices* vbhostServices();

}  // extern "C"
