// The Connect control's instance data (42 bytes, zero-filled by the host; the host stores the
// properties at the offsets of the model's property table):
//
//   offset  size  field
//    0       2    kind (11)
//    3       1    created flags: 0x02 once the host reported the control created
//    4-15         pError, pErrorDB, pErrorText, pErrorOption
//   17       1    pLogonOption: 0 logon dialog on error, 1 always, 2 never
//   18       2    pAutoLogon (Basic boolean, -1 true)
//   20       2    pEscEnabled
//   22       4    pSource (task-pool text, by pointer id; null when empty)
//   26       4    pLogonInfo (the same)
//   30       2    picture (bitmap handle)
//   32       4    the control's VbcConnRecord while it has one
//   36       2    version word: 2 for a control placed anew
//   38       4    the control's registry record in the task's Connect list
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_instance_ptr.h"

struct VbcControlRecord;

inline constexpr uint16_t kVbcConnectDataSize = 42;

inline constexpr uint8_t kOffConnectCreated = 3, kOffLogonOption = 17, kOffAutoLogon = 18, kOffEscEnabled = 20,
                         kOffSource = 22, kOffLogonInfo = 26, kOffConnectPicture = 30, kOffConnRecord = 32,
                         kOffConnectVersion = 36, kOffConnectRegistry = 38;
static_assert(kOffConnectRegistry + 4 == kVbcConnectDataSize);

// Created flag of the Connect, Query and field controls.
inline constexpr uint8_t kVbcCreatedFlag = 0x02;

// Connect property slots the control handles itself.
enum : uint16_t {
  kConnectSlotName = 0, kConnectSlotTranPending = 13, kConnectSlotSource = 14, kConnectSlotLogonOption = 15,
  kConnectSlotLogonInfo = 16, kConnectSlotMode = 17, kConnectSlotAbout = 18, kConnectSlotAutoLogon = 19,
  kConnectSlotEscEnabled = 20,
};
inline constexpr uint16_t kConnectEventError = 0;

// One accessor per field of a Connect control's data.
class VbcConnectData {
 public:
  explicit VbcConnectData(uint8_t* data) : d_(data) {}
  bool valid() const { return d_ != nullptr && vbcGet16(d_, kOffKind) == kKindConnect; }
  uint8_t* bytes() const { return d_; }

  bool created() const { return (vbcGet8(d_, kOffConnectCreated) & kVbcCreatedFlag) != 0; }
  void setCreated() { vbcPut8(d_, kOffConnectCreated, vbcGet8(d_, kOffConnectCreated) | kVbcCreatedFlag); }
  uint8_t logonOption() const { return vbcGet8(d_, kOffLogonOption); }
  bool autoLogon() const { return vbcGet16(d_, kOffAutoLogon) == 0xFFFF; }
  bool autoLogonOff() const { return vbcGet16(d_, kOffAutoLogon) == 0; }
  void setAutoLogon(int16_t v) { vbcPut16(d_, kOffAutoLogon, static_cast<uint16_t>(v)); }
  bool escEnabled() const { return vbcGet16(d_, kOffEscEnabled) != 0; }
  char* source() const { return vbcGetPointerAs<char>(d_, kOffSource); }
  void setSource(char* text) { vbcPutPointer(d_, kOffSource, text); }
  char* logonInfo() const { return vbcGetPointerAs<char>(d_, kOffLogonInfo); }
  void setLogonInfo(char* text) { vbcPutPointer(d_, kOffLogonInfo, text); }
  win::HBITMAP picture() const { return vbcGet16(d_, kOffConnectPicture); }
  void setPicture(win::HBITMAP bitmap) { vbcPut16(d_, kOffConnectPicture, bitmap); }
  VbcConnRecord* record() const { return vbcGetPointerAs<VbcConnRecord>(d_, kOffConnRecord); }
  void setRecord(VbcConnRecord* record) { vbcPutPointer(d_, kOffConnRecord, record); }
  uint16_t version() const { return vbcGet16(d_, kOffConnectVersion); }
  void setVersion(uint16_t v) { vbcPut16(d_, kOffConnectVersion, v); }
  VbcControlRecord* registryRecord() const { return vbcGetPointerAs<VbcControlRecord>(d_, kOffConnectRegistry); }
  void setRegistryRecord(VbcControlRecord* r) { vbcPutPointer(d_, kOffConnectRegistry, r); }

 private:
  uint8_t* d_;
};

// A new string handle of the library's About text (product title, a blank, version).
HSZ vbcNewAboutHsz();

// The control's record in the task's Connect list, looked up afresh (null when unregistered).
VbcControlRecord* vbcConnectRegistryRecord(HCTL control);

// The Connect control's data (invalid when the control is gone or of another kind).
VbcConnectData vbcConnectData(HCTL control);

ZB_EXPORT int32_t CONNECTCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                                  win::LPARAM lParam) noexcept;
