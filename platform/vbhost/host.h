// The host as a program uses it: one Host per task (it answers that task's service calls), forms
// read from their text form and controls on them, handlers for events (C++ callbacks stand in for
// Basic code), and the recorders tests read.
//
// The text form: `Begin <model> <name>` ... `<property> = <value>` ... `End`, with a form
// (`Begin Form <name>`) around its controls. A value is a number, a quoted text ("" for a quote;
// `#"` hex `"` for a text holding line breaks), or `#` and the hex bytes a control wrote of a
// property it saves itself. Loading checks the whole text first, so a malformed file gives one
// error with its line and makes nothing; a control refusing a value unloads the form again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vbhost/vbhost.h"

namespace vbhost {

struct ControlRec;
struct FormRec;
class HostImpl;

// Events as fired, Basic errors as reported: what tests look at.
struct FiredEvent {
  std::string control;  // qualified name, "Text1(3)" for an array member
  std::string event;
};
struct BasicError {
  uint16_t id;
  std::string text;
};

// A handler gets the control's handle and the event's parameter block.
using EventHandler = std::function<void(HCTL control, void* params)>;

class Host {
 public:
  // A host of the given version (0x0100 or 0x0200) for the current task, in design mode or not.
  Host(uint16_t version, bool designMode);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const VbHostServices* services() const;
  void setDesignMode(bool design);
  // The host's copy of a registered model, by its default name (null: none such).
  const VbModel* model(std::string_view name) const;

  // Loads a form from its text form; null with "line N: ..." in error when it is malformed or a
  // control refuses it. The form belongs to the host until unloaded.
  FormRec* loadForm(std::string_view text, std::string* error);
  FormRec* loadFormFile(const char* path, std::string* error);
  std::string saveForm(const FormRec* form);
  bool saveFormFile(const FormRec* form, const char* path);
  void unloadForm(FormRec* form);
  bool isLoaded(const FormRec* form) const;
  bool savePng(const FormRec* form, const char* path);
  win::HWND formWindow(const FormRec* form) const;
  // The form's own handle: services 11, 25 and 42 answer for it as for a control.
  HCTL formHandle(const FormRec* form) const;
  // The text of a Basic string, as a handler reads a String parameter.
  std::string basicString(HLSTR text) const;

  // A control of a form by its qualified name ("Text1", "Text1(2)", case-blind); 0 when none.
  HCTL control(const FormRec* form, std::string_view name) const;
  void unloadControl(HCTL control);
  std::string qualifiedName(HCTL control) const;
  // Properties by name, as a program reads and sets them (texts, numbers as text).
  uint16_t setProperty(HCTL control, std::string_view name, std::string_view value, int16_t index = -1);
  std::string property(HCTL control, std::string_view name, int16_t index = -1);
  // Methods: AddItem (index -1: at the end), RemoveItem, Clear.
  int32_t addItem(HCTL control, const char* text, int16_t index = -1);
  int32_t removeItem(HCTL control, int16_t index);
  int32_t clear(HCTL control);

  void onEvent(HCTL control, std::string_view event, EventHandler handler);
  const std::vector<FiredEvent>& firedEvents() const;
  const std::vector<BasicError>& basicErrors() const;
  void clearRecords();

  HostImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<HostImpl> impl_;
};

}  // namespace vbhost
