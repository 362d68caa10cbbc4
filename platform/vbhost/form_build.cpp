// Forms from their text form and back. A form is built only from a text that was checked whole
// (models, property names, kinds of values), so a malformed file makes nothing; a control that
// refuses a value while the form is built unloads the whole form. The order of the messages:
// for each control its window, initialise (0x1002), the property loads (0x1007 for a control's own
// bytes, 0x1025 for a text) and created (0x1000); then form loaded (0x1001) to every control.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/keyboard/keyboard.h"
#include "platform/vbhost/host_internal.h"

namespace vbhost {

namespace {

constexpr int kBuildTwipsPerPixel = 15;

bool isGeometry(std::string_view name, int32_t*& field, ControlRec& c) {
  static constexpr const char* kNames[] = {"Left", "Top", "Width", "Height"};
  int32_t* fields[] = {&c.left, &c.top, &c.width, &c.height};
  for (size_t i = 0; i < 4; ++i)
    if (name == kNames[i]) {
      field = fields[i];
      return true;
    }
  return false;
}

bool numberOf(const PropDef& p, long& out) {
  if (p.quoted || p.hex || p.text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(p.text.c_str(), &end, 10);
  return *end == '\0';
}

// Checks one control's definition against its model; an error text names the line.
bool checkControlDef(const HostImpl& host, const ControlDef& d, std::string& error) {
  ModelCopy* m = host.findModel(d.model);
  if (!m) { error = "line " + std::to_string(d.line) + ": unknown control model " + d.model; return false; }
  for (const PropDef& p : d.props) {
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(p.line) + ": " + why;
      return false;
    };
    long slot = slotByName(*m, p.name);
    if (slot < 0) return fail("unknown property " + p.name + " of " + d.model);
    SlotRef r = m->property(static_cast<size_t>(slot));
    if (r.std == 0 || r.std == 2 || r.std == 20) return fail("property " + p.name + " is not loaded from a form");
    long n = 0;
    if (r.std == 1 && (!numberOf(p, n) || n < 0 || n > 32767)) return fail("bad Index");
    if (r.prop && (r.prop->flags & VB_PF_ARRAY)) return fail("property array " + p.name + " is not loaded from a form");
    if (p.hex && !(r.prop && (r.prop->flags & VB_PF_SAVE_MSG))) return fail("bytes given for " + p.name);
    uint8_t type = r.prop ? static_cast<uint8_t>(r.prop->flags & 0xFF) : stdPropertyType(r.std);
    if (p.quoted && type != VB_DT_HSZ && !(r.prop && (r.prop->flags & VB_PF_SAVE_MSG))) return fail("text given for " + p.name);
  }
  return true;
}

}  // namespace

namespace {

bool blankName(const char* name) { return name == nullptr || name[std::strspn(name, " ")] == '\0'; }

int32_t formNumber(const PropDef& p) { return static_cast<int32_t>(std::strtol(p.text.c_str(), nullptr, 10)); }

// A control's array index as loaded: as for every property given twice, the last line wins, so
// the name check and the control made agree (-1: not an array member).
int16_t formIndex(const ControlDef& d) {
  int16_t index = -1;
  for (const PropDef& p : d.props)
    if (sameText(p.name, "Index")) index = static_cast<int16_t>(formNumber(p));
  return index;
}

// The whole text form checked before anything is made: form properties, controls, unique names.
bool checkFormDef(const HostImpl& host, const FormDef& def, std::string& error) {
  for (const PropDef& p : def.props) {
    long n = 0;
    bool geometry = p.name == "Left" || p.name == "Top" || p.name == "Width" || p.name == "Height";
    if (!(p.name == "Caption" && p.quoted) && !(geometry && numberOf(p, n))) {
      error = "line " + std::to_string(p.line) + ": bad form property " + p.name;
      return false;
    }
  }
  std::unordered_set<std::string> names;
  for (const ControlDef& d : def.controls) {
    if (!checkControlDef(host, d, error)) return false;
    std::string name = d.name;
    if (int16_t index = formIndex(d); index >= 0) name += "(" + std::to_string(index) + ")";
    for (char& ch : name) ch = win::AnsiUpperChar(ch);
    if (!names.insert(name).second) {
      error = "line " + std::to_string(d.line) + ": a second control named " + d.name;
      return false;
    }
  }
  return true;
}

}  // namespace

// One control of a form: its window, then initialise, property loads and created. False with the
// line and reason when the control refuses, or when a handler unloaded it meanwhile.
bool HostImpl::loadControl(FormRec* f, const ControlDef& d, int& line, std::string& why) {
  ModelCopy* m = findModel(d.model);
  ControlRec* c = createControl(f, m, d.name, formIndex(d));
  HCTL id = c->id;
  for (const PropDef& p : d.props) {
    int32_t* field = nullptr;
    if (isGeometry(p.name, field, *c)) *field = formNumber(p);
    if (p.name == "Visible") c->held[SIZE_MAX].number = p.text != "0" && p.text != "False";
  }
  line = d.line;
  if (!createWindow(c)) {
    why = "the window of " + d.name + " cannot be made";
    return false;
  }
  if (m->model.flags & VB_MODEL_INITMSG) send(c, VBM_INITIALIZE, 0, 0);
  for (const PropDef& p : d.props) {
    size_t slot = static_cast<size_t>(slotByName(*m, p.name));
    SlotRef r = m->property(slot);
    int32_t* field = nullptr;
    if (r.std == 1 || isGeometry(p.name, field, *c)) continue;
    int32_t result = 0;
    VbFormFile file{p.text, 0};
    if (r.std >= 0) result = setSlotText(c, slot, p.text, false);
    else if (!p.hex) result = send(c, VBM_SETPROPERTYTEXT, slot, reinterpret_cast<win::LPARAM>(p.text.c_str()));
    else if (m->model.flags & VB_MODEL_LOADMSG) result = send(c, VBM_LOADPROPERTY, slot, reinterpret_cast<win::LPARAM>(&file));
    line = p.line;
    why = "property " + p.name + " refused (error " + std::to_string(result) + ")";
    if (result || !controlAlive(f, id)) return false;
  }
  line = d.line;
  int32_t result = send(c, VBM_CREATED, 0, 0);
  why = d.name + " refused to be created (error " + std::to_string(result) + ")";
  return result == 0 && controlAlive(f, id);
}

bool HostImpl::controlAlive(const FormRec* f, HCTL id) const {
  const ControlRec* c = ctlOf(id);
  return c != nullptr && c->form == f && holds(f);
}

FormRec* HostImpl::buildForm(const FormDef& def, std::string& error) {
  if (!checkFormDef(*this, def, error)) return nullptr;
  auto owned = std::make_unique<FormRec>();
  FormRec* f = owned.get();
  f->host = this;
  f->id = globals().nextControl++;
  globals().forms[f->id] = f;
  f->name = def.name;
  std::string caption = def.name;
  for (const PropDef& p : def.props) {
    if (p.name == "Caption") caption = p.text;
    else if (p.name == "Left") f->left = formNumber(p);
    else if (p.name == "Top") f->top = formNumber(p);
    else if (p.name == "Width") f->width = formNumber(p);
    else f->height = formNumber(p);
  }
  f->window = win::CreateWindow("ThunderForm", caption.c_str(), win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_SYSMENU | win::WS_CLIPCHILDREN,
                                f->left / kBuildTwipsPerPixel, f->top / kBuildTwipsPerPixel, f->width / kBuildTwipsPerPixel,
                                f->height / kBuildTwipsPerPixel, nullptr, nullptr, nullptr, nullptr);
  forms.push_back(std::move(owned));
  int line = def.line;
  std::string why = "the form's window cannot be made";
  bool made = f->window != nullptr;
  for (size_t i = 0; made && i < def.controls.size(); ++i) made = loadControl(f, def.controls[i], line, why);
  std::vector<HCTL> loaded;
  if (made)
    for (const ControlRec* c : f->controls) loaded.push_back(c->id);
  for (HCTL id : loaded) {
    if (!holds(f)) break;
    if (controlAlive(f, id)) send(ctlOf(id), VBM_LOADED, 0, 0);
  }
  if (!made || !holds(f)) {
    // A handler may have unloaded the form while it loaded; then the load fails with the form gone.
    error = "line " + std::to_string(line) + ": " + (holds(f) ? why : "the form was unloaded while it loaded");
    if (holds(f)) destroyForm(f);
    return nullptr;
  }
  win::ShowWindow(f->window, win::SW_SHOWNORMAL);
  return f;
}

std::string HostImpl::writeForm(const FormRec* f) {
  std::ostringstream out;
  std::string caption(static_cast<size_t>(win::GetWindowTextLength(f->window)) + 1, '\0');
  win::GetWindowText(f->window, caption.data(), static_cast<int>(caption.size()));
  caption.resize(std::strlen(caption.c_str()));
  out << "Begin Form " << f->name << "\n   Caption = " << quoteFormText(caption) << "\n   Left = " << f->left
      << "\n   Top = " << f->top << "\n   Width = " << f->width << "\n   Height = " << f->height << "\n";
  for (ControlRec* c : f->controls) {
    const ModelCopy& m = *c->model;
    out << "   Begin " << m.model.defaultName << " " << c->name << "\n";
    if (c->index >= 0) out << "      Index = " << c->index << "\n";
    for (size_t slot = 0; slot < m.propCount(); ++slot) {
      SlotRef r = m.property(slot);
      if (r.std >= 0) {
        const char* name = stdPropertyName(r.std);
        bool always = (r.std >= 5 && r.std <= 8);
        bool windowText = r.std == 12 || r.std == 27;
        if (!name || r.std <= 2 || r.std == 20 || (!always && !windowText && !c->held.count(slot))) continue;
        std::string value = slotText(c, slot);
        if (windowText && value.empty()) continue;
        out << "      " << name << " = " << (stdPropertyType(r.std) == VB_DT_HSZ ? quoteFormText(value) : value) << "\n";
        continue;
      }
      const VbProperty& p = *r.prop;
      // A picture handle means nothing in another run; pictures are not kept in the text form,
      // nor are properties whose name is blank: no line of the text form could name them.
      if ((p.flags & VB_PF_ARRAY) || (p.flags & 0xFF) == VB_DT_PICTURE || blankName(p.name)) continue;
      if (p.flags & VB_PF_SAVE_DATA) {
        HSZ h = 0;
        if (send(c, VBM_GETPROPERTYHSZ, slot, reinterpret_cast<win::LPARAM>(&h)) || !h) continue;
        char* text = hszData(h);
        std::string value = text ? text : "";
        dropHsz(h);
        out << "      " << p.name << " = " << ((p.flags & 0xFF) == VB_DT_HSZ ? quoteFormText(value) : value) << "\n";
      } else if (p.flags & VB_PF_SAVE_MSG) {
        VbFormFile file;
        if (send(c, VBM_SAVEPROPERTY, slot, reinterpret_cast<win::LPARAM>(&file)) || file.bytes.empty()) continue;
        out << "      " << p.name << " = " << hexFormBytes(file.bytes) << "\n";
      }
    }
    out << "   End\n";
  }
  out << "End\n";
  return out.str();
}

FormRec* Host::loadForm(std::string_view text, std::string* error) {
  FormDef def;
  std::string why;
  FormRec* f = parseFormText(text, def, why) ? impl_->buildForm(def, why) : nullptr;
  if (!f && error) *error = why;
  return f;
}

FormRec* Host::loadFormFile(const char* path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = std::string("cannot open ") + path;
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return loadForm(text.str(), error);
}

std::string Host::saveForm(const FormRec* form) { return isLoaded(form) ? impl_->writeForm(form) : std::string(); }

bool Host::saveFormFile(const FormRec* form, const char* path) {
  if (!isLoaded(form)) return false;
  std::string text = impl_->writeForm(form);
  std::string temp = std::string(path) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) return false;
  }
  return std::rename(temp.c_str(), path) == 0;
}

}  // namespace vbhost
