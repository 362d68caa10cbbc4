// What the host's sources share: the host's copies of the models, controls and forms, and the
// parsed text form. One HostImpl per task; handles of controls, strings and pictures are global.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vbhost/host.h"

namespace vbhost {

// A table entry: a property or event record of the host's copy, or standard number std.
struct SlotRef {
  const VbProperty* prop = nullptr;
  const VbEvent* event = nullptr;
  int std = -1;
};

struct ModelCopy {
  VbModel model{};
  std::deque<std::string> texts;  // names, lists and profiles the records point into
  std::deque<VbProperty> props;
  std::deque<VbEvent> events;
  std::deque<std::vector<uint16_t>> paramTypes;
  std::vector<const void*> propTable, eventTable;
  std::string registeredClass;  // the window class as registered, whatever the library patches
  win::WNDPROC baseProc = nullptr;
  int16_t baseExtra = 0;
  size_t propCount() const { return propTable.empty() ? 0 : propTable.size() - 1; }
  size_t eventCount() const { return eventTable.empty() ? 0 : eventTable.size() - 1; }
  SlotRef property(size_t slot) const;
  SlotRef event(size_t slot) const;
};

// A value the host keeps outside the instance data.
struct HeldValue {
  intptr_t number = 0;
  std::string text;
};

struct ControlRec {
  HCTL id = 0;
  HostImpl* host = nullptr;
  FormRec* form = nullptr;
  ModelCopy* model = nullptr;
  std::unique_ptr<uint8_t[]> data;
  win::HWND window = nullptr;
  std::string name;
  int16_t index = -1;
  int32_t left = 0, top = 0, width = 1200, height = 360;  // twips
  uint32_t flags = 0;
  std::map<size_t, HeldValue> held;  // by slot
  std::map<uint16_t, EventHandler> handlers;  // by event slot
};

struct FormRec {
  FormRec() = default;
  FormRec(const FormRec&) = delete;
  FormRec& operator=(const FormRec&) = delete;
  ~FormRec();
  HCTL id = 0;  // a form is reached by a control handle too: its window and name
  HostImpl* host = nullptr;
  std::string name;
  win::HWND window = nullptr;
  std::vector<ControlRec*> controls;  // in creation order
  bool unloading = false;
  int32_t left = 0, top = 0, width = 6000, height = 4500;  // twips
};

// The parsed text form.
struct PropDef {
  std::string name;
  bool quoted = false, hex = false;
  std::string text;  // the text, the number as written, or the bytes of a hex value
  int line = 0;
};
struct ControlDef {
  std::string model, name;
  int line = 0;
  std::vector<PropDef> props;
};
struct FormDef {
  std::string name;
  int line = 0;
  std::vector<PropDef> props;
  std::vector<ControlDef> controls;
};
// Parses the text form; false with "line N: ..." in error.
bool parseFormText(std::string_view text, FormDef& out, std::string& error);
std::string quoteFormText(std::string_view text);
std::string hexFormBytes(std::string_view bytes);

class HostImpl {
 public:
  HostImpl(uint16_t version, bool design);
  ~HostImpl();

  uint16_t version;
  bool design;
  win::HTASK task;
  VbHostServices table{};
  std::map<std::string, std::unique_ptr<ModelCopy>> models;  // by default name, upper case
  std::vector<std::unique_ptr<FormRec>> forms;
  std::vector<FiredEvent> fired;
  std::vector<BasicError> errors;

  uint16_t registerModel(const VbModel* model);
  ModelCopy* findModel(std::string_view name) const;
  ControlRec* createControl(FormRec* form, ModelCopy* model, const std::string& name, int16_t index);
  bool createWindow(ControlRec* c);
  void destroyControl(ControlRec* c);
  void destroyForm(FormRec* f);
  int32_t send(ControlRec* c, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  uint16_t setSlot(ControlRec* c, size_t slot, intptr_t value, int16_t index, bool check);
  uint16_t getSlot(ControlRec* c, size_t slot, void* buffer, int16_t index);
  uint16_t setStd(ControlRec* c, int std, size_t slot, intptr_t value);
  uint16_t getStd(ControlRec* c, int std, size_t slot, void* buffer);
  std::string slotText(ControlRec* c, size_t slot);
  uint16_t setSlotText(ControlRec* c, size_t slot, const std::string& text, bool check);
  int32_t defaultProc(ControlRec* c, win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  uint16_t fire(ControlRec* c, uint16_t slot, void* params);
  void fireStd(ControlRec* c, int std);
  void placeWindow(ControlRec* c);
  // The text form's side (form_build.cpp).
  FormRec* buildForm(const FormDef& def, std::string& error);
  bool holds(const FormRec* form) const;
  bool loadControl(FormRec* f, const ControlDef& d, int& line, std::string& why);
  bool controlAlive(const FormRec* f, HCTL id) const;
  std::string writeForm(const FormRec* form);
};

// The slot of a property by name (case-blind), or -1.
long slotByName(const ModelCopy& m, std::string_view name);
std::string qualifiedControlName(const ControlRec& c);
// The text of a string handle (null when unknown) and its release.
char* hszData(HSZ hsz);
void dropHsz(HSZ hsz);

constexpr int kTwipsPerPixel = 15;
constexpr uint16_t kErrIllegalCall = 5;
constexpr uint16_t kErrInvalidValue = 380;
constexpr uint16_t kErrInvalidIndex = 381;

// Text of a handle table: strings and Basic strings.
struct HandleTexts {
  uint32_t next = 1;
  std::unordered_map<uint32_t, std::string> texts;
  uint32_t add(std::string text) {
    uint32_t id = next++;
    texts.emplace(id, std::move(text));
    return id;
  }
  std::string* find(uint32_t id) {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
  }
};

struct Picture {
  VbPicDesc desc{};
};

struct Globals {
  std::unordered_map<win::HTASK, HostImpl*> hosts;
  std::unordered_map<HCTL, std::unique_ptr<ControlRec>> controls;  // every living control
  std::unordered_map<win::HWND, ControlRec*> windows;
  std::unordered_map<HCTL, FormRec*> forms;  // every living form by its handle
  std::map<std::string, int> classUsers;  // window classes of models, by every host using them
  HCTL nextControl = 1;
  HandleTexts strings, basicStrings;
  std::map<HPIC, Picture> pictures;
  HPIC nextPicture = 1;
  ControlRec* creating = nullptr;
};
Globals& globals();
HostImpl* currentHost();
ControlRec* ctlOf(HCTL id);
FormRec* formOf(HCTL id);
bool sameText(std::string_view a, std::string_view b);
HSZ newHsz(std::string_view text);
std::string hszText(HSZ h);
void freeHsz(HSZ h);
uint8_t slotType(const SlotRef& r);
VbHostServices makeTable(uint16_t version);

// Standard properties and events by number.
const char* stdPropertyName(int std);
uint8_t stdPropertyType(int std);
const char* stdEventName(int std);

}  // namespace vbhost

// A form-file stream: bytes a control writes (0x1006) or reads back (0x1007).
struct VbFormFile {
  std::string bytes;
  size_t pos = 0;
};
