// The host's working: model copies and their window classes, controls on forms and their windows,
// the property flows by flag, default processing with the standard events, and events to handlers.
// Every control lives in a process-wide table keyed by a number never reused, so a stale handle
// is answered as unknown; each task has at most one host, which answers its service calls.
#include "platform/vbhost/host_internal.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/task.h"
#include "platform/user/clipboard.h"
#include "platform/user/dialog.h"
#include "platform/user/script.h"

namespace vbhost {


// Runs the controls of a form: it copies models, registers their window classes, and creates,
// feeds and destroys control records and windows. A window message enters controlWndProc, which
// finds the record and calls the model's procedure or, without one, defaultProc; send takes the
// same choice directly. Property access goes through setSlot and getSlot, which pick between
// standard properties, instance data, messages and held values. The tables in globals() are shared
// by the hosts of all tasks. Procedures and handlers can destroy the control they are called for,
// so code that goes on afterwards must look it up again by id.
constexpr const char* kFormClass = "ThunderForm";

// A row's position in kStdProps is the property's standard number, which setStd and getStd switch
// on: Left is row 5. Rows must therefore keep their places.
struct StdProp {
  const char* name;
  uint8_t type;
};
// Standard properties by number; a null name is one this host neither shows nor saves.
constexpr StdProp kStdProps[] = {
    {"Name", VB_DT_HSZ},       {"Index", VB_DT_SHORT},     {"hWnd", VB_DT_SHORT},
    {"BackColor", VB_DT_COLOR}, {"ForeColor", VB_DT_COLOR}, {"Left", VB_DT_LONG},
    {"Top", VB_DT_LONG},       {"Width", VB_DT_LONG},      {"Height", VB_DT_LONG},
    {"Enabled", VB_DT_BOOL},   {"Visible", VB_DT_BOOL},    {"MousePointer", VB_DT_ENUM},
    {"Caption", VB_DT_HSZ},    {"FontName", VB_DT_HSZ},    {"FontBold", VB_DT_BOOL},
    {"FontItalic", VB_DT_BOOL}, {"FontStrike", VB_DT_BOOL}, {"FontUnder", VB_DT_BOOL},
    {"FontSize", VB_DT_SHORT}, {"TabIndex", VB_DT_SHORT},  {"Parent", VB_DT_SHORT},
    {"DragMode", VB_DT_ENUM},  {"DragIcon", VB_DT_PICTURE}, {nullptr, 0},
    {"TabStop", VB_DT_BOOL},   {"Tag", VB_DT_HSZ},         {nullptr, 0},
    {"Text", VB_DT_HSZ},       {"BorderStyle", VB_DT_ENUM},
};
// The position is the standard event number used in kMsgEvents: WM_SETFOCUS carries 4, which is
// GotFocus here.
constexpr const char* kStdEvents[] = {"Click",   "DblClick", "DragDrop",  "DragOver",
                                      "GotFocus", "KeyDown", "KeyPress",  "KeyUp",
                                      "LostFocus", "MouseDown", "MouseMove", "MouseUp"};
// Window messages whose default processing fires a standard event.
struct MsgEvent {
  win::UINT message;
  int std;
};
constexpr MsgEvent kMsgEvents[] = {
    {win::WM_LBUTTONDBLCLK, 1}, {win::WM_SETFOCUS, 4}, {win::WM_KEYDOWN, 5}, {win::WM_CHAR, 6},
    {win::WM_KEYUP, 7},         {win::WM_KILLFOCUS, 8}, {win::WM_LBUTTONDOWN, 9},
    {win::WM_MOUSEMOVE, 10},    {win::WM_LBUTTONUP, 11},
};

// A table entry of at most 0xFFFF is no pointer but a standard number counted down from 0xFFFF:
// 0xFFFF is 0 and 0xFFFA is 5. A real pointer gives -1.
int stdOf(const void* entry) {
  auto v = reinterpret_cast<uintptr_t>(entry);
  return v <= 0xFFFF ? static_cast<int>(0xFFFF - v) : -1;
}

// A local static is built on the first call, so the tables exist whatever order other static
// objects are set up in.
Globals& globals() {
  static Globals g;
  return g;
}

FormRec* formOf(HCTL id) {
  auto it = globals().forms.find(id);
  return it == globals().forms.end() ? nullptr : it->second;
}

// Takes the form out of the table, so that formOf answers null from then on. An id of zero means
// it was not entered.
FormRec::~FormRec() {
  if (id) globals().forms.erase(id);
}

// Gives null once the control is destroyed. Keep the HCTL across a call that can run a handler and
// ask here again, rather than keeping the pointer.
ControlRec* ctlOf(HCTL id) {
  auto it = globals().controls.find(id);
  return it == globals().controls.end() ? nullptr : it->second.get();
}

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return win::AnsiUpperChar(x) == win::AnsiUpperChar(y); });
}


// An entry is either a standard number in std or the model's own record in prop; for the latter
// std is -1.
SlotRef ModelCopy::property(size_t slot) const {
  SlotRef r;
  if (slot >= propCount()) return r;
  r.std = stdOf(propTable[slot]);
  if (r.std < 0) r.prop = static_cast<const VbProperty*>(propTable[slot]);
  return r;
}

SlotRef ModelCopy::event(size_t slot) const {
  SlotRef r;
  if (slot >= eventCount()) return r;
  r.std = stdOf(eventTable[slot]);
  if (r.std < 0) r.event = static_cast<const VbEvent*>(eventTable[slot]);
  return r;
}

// Null stands both for a number outside the table and for a row without a name, so callers need
// one test.
const char* stdPropertyName(int std) {
  return std >= 0 && std < static_cast<int>(std::size(kStdProps)) ? kStdProps[std].name : nullptr;
}
uint8_t stdPropertyType(int std) {
  return std >= 0 && std < static_cast<int>(std::size(kStdProps)) ? kStdProps[std].type : 0;
}
const char* stdEventName(int std) {
  return std >= 0 && std < static_cast<int>(std::size(kStdEvents)) ? kStdEvents[std] : nullptr;
}

// ---- the host ----



HostImpl* currentHost() {
  auto it = globals().hosts.find(win::GetCurrentTask());
  return it == globals().hosts.end() ? nullptr : it->second;
}

// The instance-data width of a data type.
size_t typeWidth(uint8_t type) {
  // A width of 0 for an unknown type makes readData return 0 and writeData leave the buffer
  // untouched.
  switch (type) {
    case VB_DT_HSZ: case VB_DT_LONG: case VB_DT_COLOR: return 4;
    case VB_DT_SHORT: case VB_DT_BOOL: case VB_DT_PICTURE: return 2;
    case VB_DT_ENUM: return 1;
    default: return 0;
  }
}

// Text handles and pictures are widened without sign, the other 2 and 4 byte types with it: 0xFFFF
// reads as 65535 for a picture but as -1 for a SHORT. memcpy is used because an offset need not be
// aligned.
intptr_t readData(const uint8_t* p, uint8_t type) {
  switch (typeWidth(type)) {
    case 4: { int32_t v; std::memcpy(&v, p, 4); return type == VB_DT_HSZ ? static_cast<intptr_t>(static_cast<uint32_t>(v)) : v; }
    case 2: { int16_t v; std::memcpy(&v, p, 2); return type == VB_DT_PICTURE ? static_cast<uint16_t>(v) : v; }
    case 1: return p[0];
    default: return 0;
  }
}

// Higher bits are cut off at the type's width: 65535 written to a SHORT reads back as -1.
void writeData(uint8_t* p, uint8_t type, intptr_t value) {
  switch (typeWidth(type)) {
    case 4: { auto v = static_cast<uint32_t>(value); std::memcpy(p, &v, 4); break; }
    case 2: { auto v = static_cast<uint16_t>(value); std::memcpy(p, &v, 2); break; }
    case 1: p[0] = static_cast<uint8_t>(value); break;
    default: break;
  }
}

// A get's buffer receives the value at the type's width; a text as a new string handle.
void writeOut(void* buffer, uint8_t type, intptr_t value) {
  if (buffer) writeData(static_cast<uint8_t*>(buffer), type, value);
}

// The new handle belongs to the caller, who must free it or store it in a control's data, where
// destroyControl or the next setSlot frees it.
HSZ newHsz(std::string_view text) { return globals().strings.add(std::string(text)); }

// Returns a copy, which outlives the handle; an unknown handle gives an empty text.
std::string hszText(HSZ h) {
  std::string* s = globals().strings.find(h);
  return s ? *s : std::string();
}

void freeHsz(HSZ h) { globals().strings.texts.erase(h); }

win::LRESULT controlWndProc(win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  Globals& g = globals();
  auto it = g.windows.find(w);
  ControlRec* c = it != g.windows.end() ? it->second : nullptr;
  // The first messages arrive while CreateWindow is still running and no handle has been returned.
  // The unknown window is tied here to the control that createWindow left in creating, so its
  // procedure sees these messages too.
  if (!c && g.creating) {
    c = g.creating;
    c->window = w;
    g.windows[w] = c;
  }
  if (!c) return win::DefWindowProc(w, msg, wp, lp);
  win::LRESULT r = c->model->model.procedure ? c->model->model.procedure(c->id, w, msg, wp, lp)
                                             : c->host->defaultProc(c, w, msg, wp, lp);
  // This is the last message a window gets. The table is searched again because the procedure may
  // have changed it or destroyed the control, which would leave the earlier iterator and c stale.
  if (msg == win::WM_NCDESTROY) {
    auto again = g.windows.find(w);
    if (again != g.windows.end()) {
      if (again->second->window == w) again->second->window = nullptr;
      g.windows.erase(again);
    }
  }
  return r;
}

// Searches the forms of every host one by one, which is acceptable because formWndProc asks only
// on closing and destruction.
FormRec* formOfWindow(win::HWND w) {
  for (auto& [task, host] : globals().hosts)
    for (auto& f : host->forms)
      if (f->window == w) return f.get();
  return nullptr;
}

win::LRESULT formWndProc(win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  // Windows sends a child's notifications to its parent. Here the child's handle is in lp, and the
  // message goes back to that control moved up by VBM_REFLECT; a child the host does not know
  // falls through to default processing.
  if (msg == win::WM_COMMAND || msg == win::WM_HSCROLL || msg == win::WM_VSCROLL) {
    auto it = globals().windows.find(reinterpret_cast<win::HWND>(lp));
    if (it != globals().windows.end()) return it->second->host->send(it->second, VBM_REFLECT + msg, wp, lp);
  }
  // Closing the form's window unloads the form; a window destroyed behind the host's back does too,
  // so no form is left without its window.
  FormRec* f = msg == win::WM_CLOSE || msg == win::WM_NCDESTROY ? formOfWindow(w) : nullptr;
  // destroyForm destroys the window itself, which brings WM_NCDESTROY back here. The unloading
  // flag stops that second round.
  if (f && !f->unloading) {
    // The window is already going, so the handle is cleared to keep destroyForm from hiding or
    // destroying it again.
    if (msg == win::WM_NCDESTROY) f->window = nullptr;
    f->host->destroyForm(f);
    // The window no longer exists after destroyForm, so default closing must not run on it.
    if (msg == win::WM_CLOSE) return 0;
  }
  return win::DefWindowProc(w, msg, wp, lp);
}

// The class is shared by all hosts: the first user registers it, later ones only raise the count
// that releaseClass lowers.
void useFormClass() {
  if (globals().classUsers[kFormClass]++ > 0) return;
  win::WNDCLASS wc{};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc.lpfnWndProc = formWndProc;
  wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  wc.style |= win::CS_GLOBALCLASS;
  win::RegisterClass(&wc);
}

// The last user unregisters the class. Its entry goes as well, so the next user starts from a
// count of 0 and registers again.
void releaseClass(const std::string& name) {
  auto it = globals().classUsers.find(name);
  if (it == globals().classUsers.end() || --it->second > 0) return;
  win::UnregisterClass(name.c_str(), nullptr);
  globals().classUsers.erase(it);
}

// The returned pointer is kept in the model, so texts must not move its strings as it grows: the
// characters of a short string can lie inside the string object itself.
const char* keep(ModelCopy& m, const char* text) {
  if (!text) return nullptr;
  return m.texts.emplace_back(text).c_str();
}

// An enumeration list: texts each ended by a zero, an empty text ending the list.
const char* keepList(ModelCopy& m, const char* list) {
  // For "A", "B" and the empty text, n goes from 0 to 2 to 4, and 5 bytes are copied so that the
  // closing zero is included.
  if (!list) return nullptr;
  size_t n = 0;
  while (list[n]) n += std::strlen(list + n) + 1;
  return m.texts.emplace_back(list, n + 1).c_str();
}

// Copies the model with its texts, tables and records, so nothing in the copy's tables depends on
// the caller's names or records staying in place. Standard entries are numbers and are carried
// over as they are.
std::unique_ptr<ModelCopy> copyModel(const VbModel& src) {
  auto m = std::make_unique<ModelCopy>();
  m->model = src;
  m->model.defaultName = keep(*m, src.defaultName);
  m->model.className = keep(*m, src.className);
  m->model.baseClass = keep(*m, src.baseClass);
  for (const void* const* e = src.properties; e && *e; ++e) {
    if (stdOf(*e) >= 0) { m->propTable.push_back(*e); continue; }
    VbProperty p = *static_cast<const VbProperty*>(*e);
    p.name = keep(*m, p.name);
    p.enumList = keepList(*m, p.enumList);
    m->propTable.push_back(&m->props.emplace_back(p));
  }
  m->propTable.push_back(nullptr);
  for (const void* const* e = src.events; e && *e; ++e) {
    if (stdOf(*e) >= 0) { m->eventTable.push_back(*e); continue; }
    VbEvent ev = *static_cast<const VbEvent*>(*e);
    ev.name = keep(*m, ev.name);
    ev.profile = keep(*m, ev.profile);
    // The parameter types have no end mark; paramCount alone says how many to copy.
    if (ev.paramTypes) ev.paramTypes = m->paramTypes.emplace_back(ev.paramTypes, ev.paramTypes + ev.paramCount).data();
    m->eventTable.push_back(&m->events.emplace_back(ev));
  }
  m->eventTable.push_back(nullptr);
  // Set only after the last push_back, since a growing vector moves its storage and would leave
  // these pointers stale.
  m->model.properties = m->propTable.data();
  m->model.events = m->eventTable.data();
  return m;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& ch : r) ch = static_cast<char>(win::AnsiUpperChar(ch));
  return r;
}


HostImpl::HostImpl(uint16_t v, bool d) : version(v), design(d), task(win::GetCurrentTask()) {
  globals().hosts[task] = this;
  useFormClass();
}

// The order matters: destroying forms still uses the models and sends messages, and Windows does
// not unregister a class while windows of it exist. The entry for the task is removed only if it
// is still this host's.
HostImpl::~HostImpl() {
  while (!forms.empty()) destroyForm(forms.back().get());
  for (auto& [name, m] : models) releaseClass(m->registeredClass);
  releaseClass(kFormClass);
  auto it = globals().hosts.find(task);
  if (it != globals().hosts.end() && it->second == this) globals().hosts.erase(it);
}

// Returns 1 on success and 0 when a name is missing, the model is already known or the class
// cannot be registered. The key is in upper case, so names differing only in case are the same
// model.
uint16_t HostImpl::registerModel(const VbModel* src) {
  if (!src || !src->defaultName || !src->className) return 0;
  std::string key = upper(src->defaultName);
  if (models.count(key)) return 0;
  std::unique_ptr<ModelCopy> m = copyModel(*src);
  win::WNDCLASS base{};
  // The base class's procedure later receives what defaultProc does not handle itself. Its extra
  // window bytes are reserved too, because that procedure expects them in the window.
  if (m->model.baseClass && win::GetClassInfo(nullptr, m->model.baseClass, &base)) {
    m->baseProc = base.lpfnWndProc;
    m->baseExtra = base.cbWndExtra;
  }
  std::string cls = m->model.className;
  // Class names are counted across hosts, and only the first user registers. On failure the new
  // entry is removed, so a later attempt registers again instead of counting on a class that does
  // not exist.
  if (globals().classUsers[cls]++ == 0) {
    win::WNDCLASS wc{};
    wc.style = static_cast<win::UINT>(m->model.classStyle | win::CS_GLOBALCLASS);
    wc.lpfnWndProc = controlWndProc;
    wc.cbWndExtra = m->baseExtra;
    wc.hbrBackground = base.hbrBackground ? base.hbrBackground : static_cast<win::HBRUSH>(win::COLOR_WINDOW + 1);
    wc.lpszClassName = cls.c_str();
    if (!win::RegisterClass(&wc)) {
      globals().classUsers.erase(cls);
      return 0;
    }
  }
  m->registeredClass = cls;
  // Stored last, so a failed registration leaves no model behind.
  models[key] = std::move(m);
  return 1;
}

ModelCopy* HostImpl::findModel(std::string_view name) const {
  auto it = models.find(upper(name));
  return it == models.end() ? nullptr : it->second.get();
}

// Makes the record without a window, so that position and visibility can be set before
// createWindow reads them. The global table owns the record; the form keeps a plain pointer.
ControlRec* HostImpl::createControl(FormRec* form, ModelCopy* model, const std::string& name, int16_t index) {
  auto owned = std::make_unique<ControlRec>();
  ControlRec* c = owned.get();
  c->id = globals().nextControl++;
  c->host = this;
  c->form = form;
  c->model = model;
  // The array starts zeroed, so text handles in it begin as 0, meaning no text. At least one byte
  // is allocated even for a model without instance data.
  c->data = std::make_unique<uint8_t[]>(std::max<size_t>(model->model.instanceBytes, 1));
  c->name = name;
  c->index = index;
  for (size_t slot = 0; slot < model->propCount(); ++slot) {
    const VbProperty* p = model->property(slot).prop;
    if (!p || !(p->flags & VB_PF_DEFAULT)) continue;
    uint8_t type = static_cast<uint8_t>(p->flags & 0xFF);
    // The default goes into the data only if the field fits: a LONG at offset 8 needs 12 instance
    // bytes, and with 10 the value is held by slot instead. Texts are left out because the data
    // holds a handle for them, not a number.
    if ((p->flags & VB_PF_SET_DATA) && type != VB_DT_HSZ && p->offset + typeWidth(type) <= model->model.instanceBytes)
      writeData(c->data.get() + p->offset, type, p->defaultValue);
    else c->held[slot].number = p->defaultValue;
  }
  globals().controls[c->id] = std::move(owned);
  form->controls.push_back(c);
  return c;
}

// Messages sent during creation reach the control through creating, so it must be set before
// CreateWindow and cleared right after, or a later unknown window would be tied to this control.
bool HostImpl::createWindow(ControlRec* c) {
  Globals& g = globals();
  g.creating = c;
  const VbModel& m = c->model->model;
  // A child window cannot also be a popup, so that bit of the model's style is removed.
  win::DWORD style = (m.windowStyle & ~win::WS_POPUP) | win::WS_CHILD | win::WS_VISIBLE;
  // SIZE_MAX lies beyond any real slot and holds the wanted visibility apart from the properties.
  // Without an entry the window starts visible.
  if (auto it = c->held.find(SIZE_MAX); it != c->held.end() && !it->second.number) style &= ~win::WS_VISIBLE;
  // For a child window the menu argument is its identifier, which carries the control's id here.
  win::HWND w = win::CreateWindow(m.className, "", style, c->left / kTwipsPerPixel, c->top / kTwipsPerPixel,
                                  c->width / kTwipsPerPixel, c->height / kTwipsPerPixel, c->form->window,
                                  reinterpret_cast<win::HMENU>(static_cast<uintptr_t>(c->id)), nullptr, nullptr);
  g.creating = nullptr;
  return w != nullptr;
}

// Without a window nothing is lost: the position stays in the record and createWindow uses it.
void HostImpl::placeWindow(ControlRec* c) {
  if (c->window)
    win::MoveWindow(c->window, c->left / kTwipsPerPixel, c->top / kTwipsPerPixel, c->width / kTwipsPerPixel,
                    c->height / kTwipsPerPixel, win::TRUE);
}

// The window goes first, while the record and its data still exist, because its last messages
// reach the control's procedure. Then the texts in the data are freed, and the record last; c is
// invalid afterwards.
void HostImpl::destroyControl(ControlRec* c) {
  if (c->window) win::DestroyWindow(c->window);
  for (size_t slot = 0; slot < c->model->propCount(); ++slot) {
    const VbProperty* p = c->model->property(slot).prop;
    if (p && (p->flags & 0xFF) == VB_DT_HSZ && (p->flags & VB_PF_SET_DATA) && p->offset + 4u <= c->model->model.instanceBytes)
      freeHsz(static_cast<HSZ>(readData(c->data.get() + p->offset, VB_DT_HSZ)));
  }
  // A form unloads its controls last first: the search from the end keeps that linear.
  auto& list = c->form->controls;
  // A reverse iterator's base lies one element further on, hence the step: in a list a, b, c with
  // it at c, it.base() is the end and next(it).base() is c.
  if (auto it = std::find(list.rbegin(), list.rend(), c); it != list.rend()) list.erase(std::next(it).base());
  globals().controls.erase(c->id);  // frees the record
}

// The flag is set before anything is destroyed, because the form's own window messages lead back
// here.
void HostImpl::destroyForm(FormRec* f) {
  if (f->unloading) return;
  f->unloading = true;
  // Hidden first, so that no control going redraws the form and the others (linear in the controls).
  if (f->window) win::ShowWindow(f->window, win::SW_HIDE);
  while (!f->controls.empty()) destroyControl(f->controls.back());
  if (f->window) win::DestroyWindow(f->window);
  // Frees the form, and its destructor takes it out of the global table; f must not be used after
  // this.
  forms.erase(std::remove_if(forms.begin(), forms.end(), [f](const auto& p) { return p.get() == f; }), forms.end());
}

// Calls the procedure directly, so it also works for a control whose window is not made yet. The
// call may destroy c, as loadControl allows for by checking the id afterwards.
int32_t HostImpl::send(ControlRec* c, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  VbCtlProc proc = c->model->model.procedure;
  return proc ? proc(c->id, c->window, msg, wp, lp) : defaultProc(c, c->window, msg, wp, lp);
}

// Returns 0 or an error code. For text properties value is a pointer to characters, with null
// taken as empty, and the characters are copied or handed on within the call.
uint16_t HostImpl::setStd(ControlRec* c, int std, size_t slot, intptr_t value) {
  switch (std) {
    case 0:  // the control hears of its new name, as of any property set
      if (!design) return kErrIllegalCall;
      c->name = value ? reinterpret_cast<const char*>(value) : "";
      return static_cast<uint16_t>(send(c, VBM_SETPROPERTY, slot, value));
    case 1: case 2: case 20: return kErrIllegalCall;
    case 5: c->left = static_cast<int32_t>(value); placeWindow(c); return 0;
    case 6: c->top = static_cast<int32_t>(value); placeWindow(c); return 0;
    case 7: if (value < 0) return kErrInvalidValue; c->width = static_cast<int32_t>(value); placeWindow(c); return 0;
    case 8: if (value < 0) return kErrInvalidValue; c->height = static_cast<int32_t>(value); placeWindow(c); return 0;
    // Leaves the switch instead of returning, so the value is also held for getStd, which does not
    // ask the window.
    case 9: if (c->window) win::EnableWindow(c->window, value != 0); break;
    // In design mode the window is not shown or hidden, but the value is still held and read back.
    case 10: if (c->window && !design) win::ShowWindow(c->window, value ? win::SW_SHOW : win::SW_HIDE); break;
    // The window itself keeps Caption and Text, so nothing is held and getStd reads them from
    // there.
    case 12: case 27: if (c->window) win::SetWindowText(c->window, value ? reinterpret_cast<const char*>(value) : ""); return 0;
    default: break;
  }
  HeldValue& h = c->held[slot];
  if (stdPropertyType(std) == VB_DT_HSZ) h.text = value ? reinterpret_cast<const char*>(value) : "";
  else h.number = value;
  if (std == 10) c->held[SIZE_MAX].number = value;  // the style of a re-created window
  return 0;
}

// Writes the value into buffer at the type's width. For a text it writes a new handle that the
// caller must free.
uint16_t HostImpl::getStd(ControlRec* c, int std, size_t slot, void* buffer) {
  uint8_t type = stdPropertyType(std);
  switch (std) {
    case 0: writeOut(buffer, VB_DT_HSZ, newHsz(c->name)); return 0;
    case 1: writeOut(buffer, VB_DT_SHORT, c->index); return 0;
    // Writes a whole window handle, not the SHORT of the table, so the buffer must have room for
    // one; the same holds for case 20.
    case 2: if (buffer) *static_cast<win::HWND*>(buffer) = c->window; return 0;
    case 5: writeOut(buffer, type, c->left); return 0;
    case 6: writeOut(buffer, type, c->top); return 0;
    case 7: writeOut(buffer, type, c->width); return 0;
    case 8: writeOut(buffer, type, c->height); return 0;
    case 20: if (buffer) *static_cast<win::HWND*>(buffer) = c->form->window; return 0;
    case 12: case 27: {
      // One more character than the length makes room for the closing zero, and c_str cuts the
      // result there. Without a window the text is empty.
      std::string text(static_cast<size_t>(c->window ? win::GetWindowTextLength(c->window) : 0) + 1, '\0');
      if (c->window) win::GetWindowText(c->window, text.data(), static_cast<int>(text.size()));
      writeOut(buffer, VB_DT_HSZ, newHsz(text.c_str()));
      return 0;
    }
    default: break;
  }
  // A property not set yet reads as empty or 0, except Enabled (9) and Visible (10), which read as
  // -1, the value for True.
  auto it = c->held.find(slot);
  if (type == VB_DT_HSZ) writeOut(buffer, type, newHsz(it == c->held.end() ? "" : it->second.text));
  else writeOut(buffer, type, it == c->held.end() ? ((std == 9 || std == 10) ? -1 : 0) : it->second.number);
  return 0;
}

// Stores a value in the order range check, control's own check, storage, notification. An error
// from the first two leaves the old value in place.
uint16_t HostImpl::setSlot(ControlRec* c, size_t slot, intptr_t value, int16_t index, bool check) {
  SlotRef r = c->model->property(slot);
  if (r.std >= 0) return setStd(c, r.std, slot, value);
  if (!r.prop) return kErrInvalidIndex;
  const VbProperty& p = *r.prop;
  uint8_t type = static_cast<uint8_t>(p.flags & 0xFF);
  if (p.flags & VB_PF_ARRAY) {
    if (index < 0) return kErrInvalidIndex;
    // The reference lives on the stack, so the control may use it only during the call.
    VbValueRef ref{value, index};
    return static_cast<uint16_t>(send(c, VBM_SETPROPERTY, slot, reinterpret_cast<win::LPARAM>(&ref)));
  }
  // Both ends are allowed: with an enumMax of 2 the values 0, 1 and 2 pass.
  if (type == VB_DT_ENUM && (value < 0 || value > p.enumMax)) return kErrInvalidValue;
  // A form load passes check as false, so the control is not asked about values read from a form.
  if ((p.flags & VB_PF_CHECK_MSG) && check) {
    int32_t refused = send(c, VBM_CHECKPROPERTY, slot, value);
    if (refused) return static_cast<uint16_t>(refused);
  }
  if ((p.flags & VB_PF_SET_DATA) && p.offset + typeWidth(type) <= c->model->model.instanceBytes) {
    uint8_t* at = c->data.get() + p.offset;
    if (type == VB_DT_HSZ) {
      // The old text is freed before the new one is read, so value must not point into the old
      // text.
      freeHsz(static_cast<HSZ>(readData(at, type)));
      const char* text = reinterpret_cast<const char*>(value);
      // Null and empty texts are both stored as 0, which takes no entry in the string table.
      writeData(at, type, text && *text ? newHsz(text) : 0);
    } else {
      writeData(at, type, value);
    }
  } else if (!(p.flags & VB_PF_SET_MSG)) {
    // Reached when the value has no place in the data and the control gets no set message; the
    // host then holds it by slot.
    HeldValue& h = c->held[slot];
    if (type == VB_DT_HSZ) h.text = value ? reinterpret_cast<const char*>(value) : "";
    else h.number = value;
  }
  // Sent after storing, so the procedure finds the new value in its data. An error it returns is
  // passed on, but the stored value stays.
  if (p.flags & VB_PF_SET_MSG) return static_cast<uint16_t>(send(c, VBM_SETPROPERTY, slot, value));
  return 0;
}

// Tries the instance data, then the control's procedure, then the value held by the host.
uint16_t HostImpl::getSlot(ControlRec* c, size_t slot, void* buffer, int16_t index) {
  SlotRef r = c->model->property(slot);
  if (r.std >= 0) return getStd(c, r.std, slot, buffer);
  if (!r.prop) return kErrInvalidIndex;
  const VbProperty& p = *r.prop;
  uint8_t type = static_cast<uint8_t>(p.flags & 0xFF);
  if (p.flags & VB_PF_ARRAY) {
    if (index < 0) return kErrInvalidIndex;
    VbValueRef ref{reinterpret_cast<intptr_t>(buffer), index};
    return static_cast<uint16_t>(send(c, VBM_GETPROPERTY, slot, reinterpret_cast<win::LPARAM>(&ref)));
  }
  if ((p.flags & VB_PF_GET_DATA) && p.offset + typeWidth(type) <= c->model->model.instanceBytes) {
    intptr_t v = readData(c->data.get() + p.offset, type);
    // The caller gets its own copy of the text, so freeing it does not touch the handle in the
    // control's data.
    writeOut(buffer, type, type == VB_DT_HSZ ? newHsz(hszText(static_cast<HSZ>(v))) : v);
    return 0;
  }
  if (p.flags & VB_PF_GET_MSG) return static_cast<uint16_t>(send(c, VBM_GETPROPERTY, slot, reinterpret_cast<win::LPARAM>(buffer)));
  return static_cast<uint16_t>(defaultProc(c, c->window, VBM_GETPROPERTY, slot, reinterpret_cast<win::LPARAM>(buffer)));
}

uint8_t slotType(const SlotRef& r) {
  return r.prop ? static_cast<uint8_t>(r.prop->flags & 0xFF) : stdPropertyType(r.std);
}

// Index -1 means no array element, so a property array gives an empty text here, as does any other
// error.
std::string HostImpl::slotText(ControlRec* c, size_t slot) {
  SlotRef r = c->model->property(slot);
  uint8_t type = slotType(r);
  if (type == VB_DT_HSZ) {
    HSZ h = 0;
    if (getSlot(c, slot, &h, -1)) return {};
    std::string text = hszText(h);
    freeHsz(h);
    return text;
  }
  intptr_t v = 0;  // wide enough for the window handles of hWnd and Parent
  if (getSlot(c, slot, &v, -1)) return {};
  // getSlot filled only as many bytes as the type is wide, so they are read back at that width.
  // Numbers come out signed: the colour 0x80000005 gives -2147483643.
  return std::to_string(static_cast<int32_t>(readData(reinterpret_cast<uint8_t*>(&v), type)));
}

// Turns a text into a value for setSlot: True becomes -1, False 0, and &HFF skips two characters
// and is read in base 16 as 255.
uint16_t HostImpl::setSlotText(ControlRec* c, size_t slot, const std::string& text, bool check) {
  SlotRef r = c->model->property(slot);
  uint8_t type = slotType(r);
  if (type == VB_DT_HSZ) return setSlot(c, slot, reinterpret_cast<intptr_t>(text.c_str()), -1, check);
  if (sameText(text, "True")) return setSlot(c, slot, -1, -1, check);
  if (sameText(text, "False")) return setSlot(c, slot, 0, -1, check);
  char* end = nullptr;
  bool hex = text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h');
  long long v = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // The whole text must be used up, so 12x is refused. The upper bound is the unsigned one, which
  // lets colours such as &H80000005 through.
  if (text.empty() || *end || v < INT32_MIN || v > UINT32_MAX) return kErrInvalidValue;
  return setSlot(c, slot, static_cast<intptr_t>(v), -1, check);
}

// Handles what a control's procedure does not, or everything if the model has none. For the
// property messages wp is the slot.
int32_t HostImpl::defaultProc(ControlRec* c, win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  switch (msg) {
    case VBM_GETPROPERTY: {
      auto it = c->held.find(wp);
      SlotRef r = c->model->property(wp);
      uint8_t type = slotType(r);
      if (type == VB_DT_HSZ) writeOut(reinterpret_cast<void*>(lp), type, newHsz(it == c->held.end() ? "" : it->second.text));
      else writeOut(reinterpret_cast<void*>(lp), type, it == c->held.end() ? 0 : it->second.number);
      return 0;
    }
    case VBM_GETPROPERTYHSZ:
      // The text comes through getSlot, so a control that answers VBM_GETPROPERTY is asked. The
      // new handle belongs to the receiver, as in writeForm, which drops it after use.
      if (lp) *reinterpret_cast<HSZ*>(lp) = newHsz(slotText(c, wp));
      return 0;
    case VBM_SETPROPERTYTEXT: return setSlotText(c, wp, lp ? reinterpret_cast<const char*>(lp) : "", false);
    case VBM_METHOD: return kErrIllegalCall;
    // Zero means success, so a control that ignores these messages accepts the value or step.
    case VBM_CREATED: case VBM_LOADED: case VBM_INITIALIZE: case VBM_CHECKPROPERTY: case VBM_SETPROPERTY:
    case VBM_SAVEPROPERTY: case VBM_LOADPROPERTY:
      return 0;
    default: break;
  }
  // Host messages not handled above stop here and do not reach the base class's procedure.
  if (msg >= VBM_CREATED) return 0;
  // The base procedure can lead to the control's destruction, so the id is saved and c is not used
  // after that call.
  HCTL id = c->id;
  win::LRESULT r = c->model->baseProc ? win::CallWindowProc(c->model->baseProc, w, msg, wp, lp)
                                      : win::DefWindowProc(w, msg, wp, lp);
  for (const MsgEvent& e : kMsgEvents)
    if (e.message == msg) {
      // The event fires after default processing, so a handler sees its effect, and only if the
      // control still exists.
      if (ControlRec* still = ctlOf(id)) fireStd(still, e.std);
    }
  return static_cast<int32_t>(r);
}

// Returns an error only when the slot has no named event; an event without a handler counts as
// success.
uint16_t HostImpl::fire(ControlRec* c, uint16_t slot, void* params) {
  SlotRef r = c->model->event(slot);
  const char* name = r.event ? r.event->name : stdEventName(r.std);
  if (!name) return kErrIllegalCall;
  std::string qualified = qualifiedControlName(*c);
  // Recorded before the handler is looked up, so events nobody handles are listed too.
  fired.push_back({qualified, name});
  auto it = c->handlers.find(slot);
  if (it == c->handlers.end()) return 0;
  EventHandler handler = it->second;  // the handler may unload the control that holds it
  handler(c->id, params);
  return 0;
}

// Finds the slot where this model lists the standard event; a model that does not list it fires
// nothing.
void HostImpl::fireStd(ControlRec* c, int std) {
  for (size_t slot = 0; slot < c->model->eventCount(); ++slot)
    if (c->model->event(slot).std == std) {
      fire(c, static_cast<uint16_t>(slot), nullptr);
      // Must leave at once: the handler may have destroyed c, and another round of the loop would
      // read its model.
      return;
    }
}

}  // namespace vbhost
