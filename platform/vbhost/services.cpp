// The service table: each numbered service as the control library calls it, answered by the
// control's host or, for services without a control, by the current task's host. Handles of
// strings, Basic strings and pictures are checked, so a stale one is answered as unknown.
#include <cstring>

#include "platform/gdi/metafile.h"
#include "platform/gdi/objects.h"
#include "platform/user/clipboard.h"
#include "platform/user/dialog.h"
#include "platform/vbhost/host_internal.h"

namespace vbhost {


namespace {

uint16_t svcRegisterModel(win::HINSTANCE, const VbModel* model) {
  HostImpl* h = currentHost();
  return h ? h->registerModel(model) : 0;
}
// Gives the control's instance data, which the ControlRec owns, so the pointer must not be kept
// beyond the control's life.
void* svcDeref(HCTL id) {
  ControlRec* c = ctlOf(id);
  return c ? c->data.get() : nullptr;
}
// A handle that no longer names a control, or does not name one yet, still gets the window
// system's default handling, so its window's messages are not lost.
int32_t svcDefProc(HCTL id, win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  ControlRec* c = ctlOf(id);
  return c ? c->host->defaultProc(c, w, msg, wp, lp) : static_cast<int32_t>(win::DefWindowProc(w, msg, wp, lp));
}
uint16_t svcFire(HCTL id, uint16_t event, void* params) {
  ControlRec* c = ctlOf(id);
  return c ? c->host->fire(c, event, params) : kErrIllegalCall;
}
// Goes straight to setSlot, without the run-time read-only test of Host::setProperty, so a control
// can set its own read-only values. Index -1 means no array element.
uint16_t svcSet(HCTL id, uint16_t slot, intptr_t value) {
  ControlRec* c = ctlOf(id);
  return c ? c->host->setSlot(c, slot, value, -1, true) : kErrIllegalCall;
}
uint16_t svcGet(HCTL id, uint16_t slot, void* buffer) {
  ControlRec* c = ctlOf(id);
  return c ? c->host->getSlot(c, slot, buffer, -1) : kErrIllegalCall;
}
// A null text still gives a handle, to an empty string.
HSZ svcCreateHsz(uint16_t, const char* text) { return newHsz(text ? text : ""); }
void svcDestroyHsz(HSZ h) { freeHsz(h); }
// Serves both deref and lock. The strings sit in an unordered_map, whose elements keep their
// address when others are added, so nothing has to be pinned and unlocking does nothing.
char* svcDerefHsz(HSZ h) {
  std::string* s = globals().strings.find(h);
  return s ? s->data() : nullptr;
}
void svcUnlockHsz(HSZ) {}
// Controls are looked up first, then forms, because a form also has a handle of this kind.
win::HWND svcHwnd(HCTL id) {
  if (ControlRec* c = ctlOf(id)) return c->window;
  FormRec* f = formOf(id);
  return f ? f->window : nullptr;
}
void svcRecreate(HCTL id) {
  ControlRec* c = ctlOf(id);
  if (!c || !c->window) return;
  win::HWND old = c->window;
  // The text goes with the old window, so it is read before DestroyWindow and set again on the new
  // one. The extra character makes room for the terminating zero.
  std::string text(static_cast<size_t>(win::GetWindowTextLength(old)) + 1, '\0');
  win::GetWindowText(old, text.data(), static_cast<int>(text.size()));
  win::DestroyWindow(old);
  c->window = nullptr;
  if (ctlOf(id) && c->host->createWindow(c)) win::SetWindowText(c->window, text.c_str());
}
// Hands out the host's writable copy, so a change the library makes is seen by all controls of
// this host that share the model.
VbModel* svcModel(HCTL id) {
  ControlRec* c = ctlOf(id);
  return c ? &c->model->model : nullptr;
}
int32_t svcSend(HCTL id, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  ControlRec* c = ctlOf(id);
  return c ? c->host->send(c, msg, wp, lp) : 0;
}
uint16_t svcReadFile(VbFormFile* f, void* buffer, uint16_t count) {
  // A read gives all the bytes or none: with 10 bytes and pos 8, asking for 4 fails and leaves pos
  // at 8. The subtraction needs pos never to pass the size, which holds here because pos grows
  // only by counts that fit.
  if (!f || f->bytes.size() - f->pos < count) return kErrIllegalCall;
  std::memcpy(buffer, f->bytes.data() + f->pos, count);
  f->pos += count;
  return 0;
}
uint16_t svcWriteFile(VbFormFile* f, const void* buffer, uint16_t count) {
  if (!f) return kErrIllegalCall;
  // Writing appends at the end and leaves pos, the read position, alone.
  f->bytes.append(static_cast<const char*>(buffer), count);
  return 0;
}
// 1 is design mode, 2 is run mode, and 0 means the current task has no host.
uint16_t svcMode() {
  HostImpl* h = currentHost();
  return h ? (h->design ? 1 : 2) : 0;
}
// The length decides, not a terminating zero, so zero bytes inside the text are kept. With a null
// text the length is ignored and the string is empty.
HLSTR svcCreateHlstr(const char* text, uint16_t length) {
  return globals().basicStrings.add(text ? std::string(text, length) : std::string());
}
void svcDestroyHlstr(HLSTR h) { globals().basicStrings.texts.erase(h); }
HCTL svcControlOf(win::HWND w) {
  auto it = globals().windows.find(w);
  if (it != globals().windows.end()) return it->second->id;
  // Form windows are not in the windows map, so they are searched one by one. The test of w keeps
  // a null window from matching a form that has none.
  for (const auto& [id, form] : globals().forms)
    if (form->window == w && w) return id;
  return 0;
}
int32_t svcPixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
// Division drops the remainder: 1200 twips give 80 pixels, and 29 give 1. Pixels turned into twips
// and back come out unchanged, but twips turned into pixels and back may not.
int svcTwipsToPixels(int32_t twips) { return twips / kTwipsPerPixel; }
// Stores the description with the handles in it, not copies of the bitmap or metafile. From then
// on the picture owns them and svcFreePic deletes them. Zero is the failure answer, so it is never
// given out as a handle, and numbers still in use are skipped.
HPIC svcAllocPic(const VbPicDesc* desc) {
  if (!desc || desc->type > 2 || globals().pictures.size() >= 0xFFFE) return 0;
  Globals& g = globals();
  while (g.nextPicture == 0 || g.pictures.count(g.nextPicture)) ++g.nextPicture;
  HPIC h = g.nextPicture++;
  g.pictures[h].desc = *desc;
  return h;
}
void svcFreePic(HPIC h) {
  auto it = globals().pictures.find(h);
  if (it == globals().pictures.end()) return;
  // The type tells which of the two handles the picture holds, and so which delete call applies.
  // Both must run before the entry is erased, as it is the record of the handle.
  if (it->second.desc.type == 1 && it->second.desc.bitmap) win::DeleteObject(it->second.desc.bitmap);
  if (it->second.desc.type == 2 && it->second.desc.metafile) win::DeleteMetaFile(it->second.desc.metafile);
  globals().pictures.erase(it);
}
void svcPicDesc(HPIC h, VbPicDesc* desc) {
  if (!desc) return;
  auto it = globals().pictures.find(h);
  *desc = it == globals().pictures.end() ? VbPicDesc{} : it->second.desc;
}
void svcPicDescEx(HPIC h, VbPicDesc* desc, uint16_t) { svcPicDesc(h, desc); }
// On success the new picture takes over the handle in data. When the answer is 0 nothing has been
// stored, so the handle stays with the caller.
HPIC svcPicFromCf(win::UINT format, uintptr_t data) {
  VbPicDesc d{};
  if (format == win::CF_BITMAP) { d.type = 1; d.bitmap = static_cast<win::HBITMAP>(data); }
  else if (format == win::CF_METAFILEPICT) { d.type = 2; d.metafile = static_cast<win::HMETAFILE>(data); }
  else return 0;
  return svcAllocPic(&d);
}
void svcRuntimeError(uint16_t id, const char* text) {
  HostImpl* h = currentHost();
  if (!h) return;
  std::string message = text ? text : "";
  // Recorded before the message box opens, since MessageBox returns only once the box is closed.
  h->errors.push_back({id, message});
  win::HWND owner = h->forms.empty() ? nullptr : h->forms.back()->window;
  win::MessageBox(owner, message.c_str(), "Host", win::MB_OK | win::MB_ICONSTOP);
}
int svcDialog(win::HINSTANCE instance, const char* templateName, win::DLGPROC proc, win::LPARAM param) {
  HostImpl* h = currentHost();
  // The last form in the host's list owns the dialog; without a host or form the dialog still
  // runs, with no owner.
  win::HWND owner = h && !h->forms.empty() ? h->forms.back()->window : nullptr;
  return win::DialogBoxParam(instance, templateName, owner, proc, param);
}
// The buffer must hold 80 bytes: names are cut to 79 characters and a terminating zero follows. An
// unknown handle writes an empty name, so the buffer is set in that case too.
void svcName(HCTL id, char* buffer) {
  ControlRec* c = ctlOf(id);
  FormRec* f = c ? nullptr : formOf(id);
  if (!buffer) return;
  std::string name = c ? c->name.substr(0, 79) : f ? f->name.substr(0, 79) : std::string();
  std::memcpy(buffer, name.c_str(), name.size() + 1);
}
uint16_t svcVersion() {
  HostImpl* h = currentHost();
  return h ? h->version : 0;
}
// Changes only the bits in mask: flags 6 with mask 3 and value 5 become 5, as bit 2 is kept from
// the old flags and bits 0 and 1 come from value.
void svcFlags(HCTL id, uint32_t mask, uint32_t value) {
  if (ControlRec* c = ctlOf(id)) c->flags = (c->flags & ~mask) | (value & mask);
}

}  // namespace

// A version other than 0x0100 gives a 0x0200 table.
VbHostServices makeTable(uint16_t version) {
  VbHostServices t{};
  t.tableVersion = version == 0x0100 ? 0x0100 : 0x0200;
  t.s0_registerModel = svcRegisterModel;
  t.s1_deref = svcDeref;
  t.s2_defControlProc = svcDefProc;
  t.s3_fireEvent = svcFire;
  t.s4_setControlProperty = svcSet;
  t.s5_getControlProperty = svcGet;
  t.s6_createHsz = svcCreateHsz;
  t.s7_destroyHsz = svcDestroyHsz;
  t.s8_derefHsz = svcDerefHsz;
  t.s9_lockHsz = svcDerefHsz;
  t.s10_unlockHsz = svcUnlockHsz;
  t.s11_getControlHwnd = svcHwnd;
  t.s12_recreateControlHwnd = svcRecreate;
  t.s13_getControlModel = svcModel;
  t.s14_sendControlMsg = svcSend;
  t.s15_readFormFile = svcReadFile;
  t.s16_writeFormFile = svcWriteFile;
  t.s18_getMode = svcMode;
  t.s20_createHlstr = svcCreateHlstr;
  t.s22_destroyHlstr = svcDestroyHlstr;
  t.s25_getHwndControl = svcControlOf;
  t.s26_xPixelsToTwips = svcPixelsToTwips;
  t.s27_yPixelsToTwips = svcPixelsToTwips;
  t.s29_xTwipsToPixels = svcTwipsToPixels;
  t.s30_yTwipsToPixels = svcTwipsToPixels;
  t.s32_allocPic = svcAllocPic;
  t.s33_freePic = svcFreePic;
  t.s34_getPicDesc = svcPicDesc;
  t.s36_picFromCf = svcPicFromCf;
  t.s37_runtimeError = svcRuntimeError;
  t.s39_dialogBoxParam = svcDialog;
  t.s42_getControlName = svcName;
  // The version service is null in a 0x0100 table, so a library has to look at tableVersion or the
  // entry itself before calling it.
  t.s47_getVersion = t.tableVersion == 0x0100 ? nullptr : svcVersion;
  t.s51_setControlFlags = svcFlags;
  t.s54_getPicDescEx = svcPicDescEx;
  return t;
}

}  // namespace vbhost

// Gives the library the same table as Host::services() for the task that calls, or null when that
// task has no host. The table belongs to the host and goes with it.
extern "C" const VbHostServices* vbhostServices() {
  vbhost::HostImpl* h = vbhost::currentHost();
  return h ? &h->table : nullptr;
}
