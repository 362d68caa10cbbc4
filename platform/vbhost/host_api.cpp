// The host as a program drives it: forms by handle, controls by name, properties by name and
// as text, methods, event handlers and the recorders.
#include <algorithm>
#include <cstdlib>

#include "platform/user/script.h"
#include "platform/vbhost/host_internal.h"

namespace vbhost {


// The service table lives inside the HostImpl and is filled once that object exists. Pointers from
// services() lead into it, so they must not be used after the Host is gone.
Host::Host(uint16_t version, bool designMode) : impl_(std::make_unique<HostImpl>(version, designMode)) {
  impl_->table = makeTable(version);
}
Host::~Host() = default;

const VbHostServices* Host::services() const { return &impl_->table; }
void Host::setDesignMode(bool design) { impl_->design = design; }
// The result points into the host's own copy, not at the record the library registered, and ends
// with the host.
const VbModel* Host::model(std::string_view name) const {
  ModelCopy* m = impl_->findModel(name);
  return m ? &m->model : nullptr;
}
void Host::unloadForm(FormRec* form) {
  if (isLoaded(form)) impl_->destroyForm(form);
}
// Compares addresses only and never follows the pointer, so a form that was already unloaded can
// still be asked about. The other form methods rely on this by calling isLoaded before they read a
// field.
bool HostImpl::holds(const FormRec* form) const {
  return std::any_of(forms.begin(), forms.end(), [form](const auto& f) { return f.get() == form; });
}
bool Host::isLoaded(const FormRec* form) const { return impl_->holds(form); }
bool Host::savePng(const FormRec* form, const char* path) {
  return isLoaded(form) && win::SaveWindowPng(form->window, path);
}
win::HWND Host::formWindow(const FormRec* form) const { return isLoaded(form) ? form->window : nullptr; }

HCTL Host::formHandle(const FormRec* form) const { return isLoaded(form) ? form->id : 0; }

std::string Host::basicString(HLSTR text) const {
  std::string* s = globals().basicStrings.find(text);
  return s ? *s : std::string();
}

// Matches the whole qualified name: a control "Text1" with index 2 is found as "Text1(2)" and not
// as "Text1". The search runs in creation order and the first match wins.
HCTL Host::control(const FormRec* form, std::string_view name) const {
  if (!isLoaded(form)) return 0;
  for (ControlRec* c : form->controls) {
    std::string q = qualifiedControlName(*c);
    if (sameText(q, name)) return c->id;
  }
  return 0;
}
void Host::unloadControl(HCTL id) {
  if (ControlRec* c = ctlOf(id)) impl_->destroyControl(c);
}
std::string Host::qualifiedName(HCTL id) const {
  ControlRec* c = ctlOf(id);
  if (!c) return {};
  return qualifiedControlName(*c);
}

// Finds the slot number that getSlot, setSlot and the text variants work with. A slot either has a
// property record with its own name or refers to a standard property by number; slots without a
// name are passed over.
long slotByName(const ModelCopy& m, std::string_view name) {
  for (size_t slot = 0; slot < m.propCount(); ++slot) {
    SlotRef r = m.property(slot);
    const char* n = r.prop ? r.prop->name : stdPropertyName(r.std);
    if (n && sameText(n, name)) return static_cast<long>(slot);
  }
  return -1;
}

// The pointer leads into the string table itself, so it ends when the handle is freed.
char* hszData(HSZ h) {
  std::string* s = globals().strings.find(h);
  return s ? s->data() : nullptr;
}
void dropHsz(HSZ h) { freeHsz(h); }

// Index 0 is a real array member and gives "Text1(0)"; only a negative index means a control
// outside an array.
std::string qualifiedControlName(const ControlRec& c) {
  return c.index >= 0 ? c.name + "(" + std::to_string(c.index) + ")" : c.name;
}

// Returns 0 or a Basic error number. An unknown control and an unknown property both give
// kErrInvalidIndex. The index counts only for array properties; others go through setSlotText,
// which takes the value as text.
uint16_t Host::setProperty(HCTL id, std::string_view name, std::string_view value, int16_t index) {
  ControlRec* c = ctlOf(id);
  long slot = c ? slotByName(*c->model, name) : -1;
  if (slot < 0) return kErrInvalidIndex;
  SlotRef r = c->model->property(static_cast<size_t>(slot));
  // Read-only at run time binds the program, not the control, which sets such values itself.
  if (r.prop && (r.prop->flags & VB_PF_RUNTIME_READONLY) && !impl_->design) return kErrIllegalCall;
  std::string text(value);
  if (r.prop && (r.prop->flags & VB_PF_ARRAY)) {
    // A text element is passed as a pointer to the local copy, which lives only until this call
    // returns.
    if (slotType(r) == VB_DT_HSZ) return impl_->setSlot(c, static_cast<size_t>(slot), reinterpret_cast<intptr_t>(text.c_str()), index, true);
    // strtol reads leading digits, so "12x" sets 12 and "x" sets 0 without an error.
    return impl_->setSlot(c, static_cast<size_t>(slot), std::strtol(text.c_str(), nullptr, 10), index, true);
  }
  return impl_->setSlotText(c, static_cast<size_t>(slot), text, true);
}

std::string Host::property(HCTL id, std::string_view name, int16_t index) {
  ControlRec* c = ctlOf(id);
  long slot = c ? slotByName(*c->model, name) : -1;
  if (slot < 0) return {};
  SlotRef r = c->model->property(static_cast<size_t>(slot));
  if (r.prop && (r.prop->flags & VB_PF_ARRAY)) {
    intptr_t v = 0;
    // A nonzero result is an error number, so a refused index reads as an empty text.
    if (impl_->getSlot(c, static_cast<size_t>(slot), &v, index)) return {};
    if (slotType(r) != VB_DT_HSZ) return std::to_string(static_cast<int32_t>(v));
    // For a text element getSlot hands over a string handle that belongs to this caller. The text
    // has to be copied out before the handle is freed.
    std::string text = hszText(static_cast<HSZ>(v));
    freeHsz(static_cast<HSZ>(v));
    return text;
  }
  return impl_->slotText(c, static_cast<size_t>(slot));
}

namespace {
// The control gets the address of this function's own argument block, so the block is valid only
// while the message is being handled.
int32_t callMethod(HostImpl& h, HCTL id, uint16_t method, VbMethodArgs args) {
  ControlRec* c = ctlOf(id);
  return c ? h.send(c, VBM_METHOD, method, reinterpret_cast<win::LPARAM>(&args)) : kErrIllegalCall;
}
}  // namespace

int32_t Host::addItem(HCTL id, const char* text, int16_t index) {
  // The first field is the argument count, which tells the control whether an index was given:
  // index -1 sends count 1, index 3 sends count 2 with 3 as the second argument.
  VbMethodArgs args{static_cast<uint16_t>(index < 0 ? 1 : 2), {reinterpret_cast<intptr_t>(text), index}};
  return callMethod(*impl_, id, VB_METH_ADDITEM, args);
}
int32_t Host::removeItem(HCTL id, int16_t index) { return callMethod(*impl_, id, VB_METH_REMOVEITEM, {1, {index, 0}}); }
int32_t Host::clear(HCTL id) { return callMethod(*impl_, id, VB_METH_CLEAR, {0, {0, 0}}); }

// Handlers are kept by event slot, so a new one replaces the earlier handler of that event. An
// unknown control or event name is ignored without a report.
void Host::onEvent(HCTL id, std::string_view event, EventHandler handler) {
  ControlRec* c = ctlOf(id);
  if (!c) return;
  for (size_t slot = 0; slot < c->model->eventCount(); ++slot) {
    SlotRef r = c->model->event(slot);
    const char* n = r.event ? r.event->name : stdEventName(r.std);
    if (n && sameText(n, event)) c->handlers[static_cast<uint16_t>(slot)] = std::move(handler);
  }
}
const std::vector<FiredEvent>& Host::firedEvents() const { return impl_->fired; }
const std::vector<BasicError>& Host::basicErrors() const { return impl_->errors; }
void Host::clearRecords() {
  impl_->fired.clear();
  impl_->errors.clear();
}

}  // namespace vbhost

