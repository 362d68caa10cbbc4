// Context help: F1 anywhere in the builder (its menus and its modal dialogs, through a message
// filter) opens the help file at the context of what is up. The entry installs the filter for
// the whole run; a dialog sets its context and installs a filter of its own only when none is in.
#pragma once

#include <cstdint>

#include "platform/user/user.h"

inline constexpr uint16_t kStrHelpFile = 10105;

// 1 when this call installed the filter, 0 when one was in already; the context is set in both.
int bldInstallHelpHook(uint16_t context);
void bldRemoveHelpHook();
int bldInstallDialogHook(uint16_t context);
void bldRemoveDialogHook();

// WinHelp on the help file of the string fileId, the hourglass up meanwhile.
void bldShowHelp(win::HWND window, uint16_t fileId, uint16_t unused, win::UINT command, uintptr_t data);
// Help at the current context for the builder's main window.
void bldHelpAtContext();

// Runs on the way out of a scope that installed a dialog's filter: removes it only then, and
// puts the context back as it was.
class BldDialogHelp {
 public:
  explicit BldDialogHelp(uint16_t context);
  ~BldDialogHelp();
  BldDialogHelp(const BldDialogHelp&) = delete;
  BldDialogHelp& operator=(const BldDialogHelp&) = delete;

 private:
  bool installed_;
  uint16_t previous_;
};
