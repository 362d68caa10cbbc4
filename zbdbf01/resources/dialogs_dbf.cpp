// The options dialogs' templates (dialog units, Helv 8). Each radio group starts with WS_GROUP so
// that arrows stay inside it; every dialog has OK (1), Cancel (2) and Help (10), which F1 presses.
#include "zbdbf01/resources/dialogs_dbf.h"

#include <algorithm>
#include <array>

#include "platform/user/user.h"
#include "zmutl01/foundation/but_dialog.h"

namespace {

using win::DialogItemTemplate;
using win::kButtonClass;

// Lays out the four options dialogs at compile time and registers them under the driver's
// instance. Style constants feed small item arrays, join strings these into one array per dialog,
// and dialog() wraps each array in a template with the shared frame. kDialogTemplates then pairs
// the templates with their resource names for dbfRegisterDialogs. The dialogs share groups at
// fixed positions, so moving a group shifts it in each dialog that uses it.
constexpr win::DWORD kShown = win::WS_VISIBLE;
constexpr win::DWORD kGroupBox = kShown | win::BS_GROUPBOX | win::WS_GROUP;
// BS_RADIOBUTTON does not change its own check mark, so the dialog procedure has to set it; the
// check boxes below toggle themselves.
constexpr win::DWORD kFirstRadio = kShown | win::BS_RADIOBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kRadio = kShown | win::BS_RADIOBUTTON;
// WS_GROUP here also ends the radio group that stands before the check box.
constexpr win::DWORD kCheckBox = kShown | win::BS_AUTOCHECKBOX | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kDefaultButton = kShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kButton = kShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
constexpr win::DWORD kDialogStyle =
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT;

// The pieces the dialogs are made of, joined in tab order.
template <size_t... N>
constexpr auto join(const std::array<DialogItemTemplate, N>&... parts) {
  // The size is the sum of the parts: kOpenOptionsItems gets 3 + 4 + 3 = 10 items.
  std::array<DialogItemTemplate, (N + ...)> out{};
  // The comma fold runs left to right, so each part is copied at the offset the earlier ones left:
  // 0, 3 and 7 for kOpenOptionsItems.
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
  return out;
}

constexpr std::array<DialogItemTemplate, 3> kCharSetGroup{{
    {kButtonClass, "File Character Set", -1, kGroupBox, 6, 4, 94, 38},
    {kButtonClass, "&ANSI", kIdAnsiChars, kFirstRadio, 12, 15, 70, 10},
    {kButtonClass, "&IBM PC", kIdIbmChars, kRadio, 12, 27, 70, 10},
}};
constexpr std::array<DialogItemTemplate, 4> kCompatibilityGroup{{
    {kButtonClass, "SQL Compatibilty", -1, kGroupBox, 6, 46, 94, 38},
    {kButtonClass, "AN&SI", kIdAnsiSql, kFirstRadio, 12, 57, 70, 10},
    {kButtonClass, "&dBASE IV", kIdDbaseSql, kRadio, 12, 69, 70, 10},
    {kButtonClass, "Se&t Default", kIdSetDefault, kCheckBox, 8, 89, 80, 10},
}};
// Starts at y 46 like kCompatibilityGroup, so a dialog can hold only one of the two.
constexpr std::array<DialogItemTemplate, 4> kFormatGroup{{
    {kButtonClass, "File Format", -1, kGroupBox, 6, 46, 94, 50},
    {kButtonClass, "dBASE &2", kIdFormatDbase2, kFirstRadio, 12, 57, 70, 10},
    {kButtonClass, "dBASE &3", kIdFormatDbase3, kRadio, 12, 69, 70, 10},
    {kButtonClass, "dBASE &4", kIdFormatDbase4, kRadio, 12, 81, 70, 10},
}};
// At y 101 it clears the format box, which ends at 46 + 50 = 96.
constexpr std::array<DialogItemTemplate, 1> kPackCheckBox{{
    {kButtonClass, "&Pack File", kIdPackFile, kCheckBox, 8, 101, 80, 10},
}};
// At the right of every dialog.
constexpr std::array<DialogItemTemplate, 3> kButtons{{
    {kButtonClass, "OK", win::IDOK, kDefaultButton, 108, 6, 40, 14},
    {kButtonClass, "Cancel", win::IDCANCEL, kButton, 108, 24, 40, 14},
    {kButtonClass, "&Help", kButHelpCommand, kButton, 108, 42, 40, 14},
}};

// These arrays are named constants with static storage because the templates refer to their items
// through a span.
constexpr auto kOpenOptionsItems = join(kCharSetGroup, kCompatibilityGroup, kButtons);
constexpr auto kOpenCharSetItems = join(kCharSetGroup, kButtons);
constexpr auto kSaveOptionsItems = join(kCharSetGroup, kFormatGroup, kButtons);
constexpr auto kSavePackItems = join(kCharSetGroup, kFormatGroup, kPackCheckBox, kButtons);

// The width of 154 leaves 6 units to the right of the buttons, which end at 108 + 40 = 148.
constexpr win::DialogTemplate dialog(const char* caption, int16_t height,
                                     std::span<const DialogItemTemplate> items) {
  return {kDialogStyle, 20, 20, 154, height, caption, "Helv", 8, items};
}

// Each height follows the lowest item: here the check box ends at 89 + 10 = 99, and in
// kOpenCharSet the Help button ends at 42 + 14 = 56.
constexpr win::DialogTemplate kOpenOptions = dialog("Open Options", 104, kOpenOptionsItems);
constexpr win::DialogTemplate kOpenCharSet = dialog("Open Options", 62, kOpenCharSetItems);
constexpr win::DialogTemplate kSaveOptions = dialog("Save Options", 102, kSaveOptionsItems);
constexpr win::DialogTemplate kSavePack = dialog("Save Options", 116, kSavePackItems);

constexpr win::DialogResource kDialogTemplates[] = {
    {kOpenOptionsDialog, &kOpenOptions},
    {kOpenCharSetDialog, &kOpenCharSet},
    {kSaveOptionsDialog, &kSaveOptions},
    {kSavePackDialog, &kSavePack},
};

}  // namespace

void dbfRegisterDialogs(win::HINSTANCE instance) { win::RegisterDialogs(instance, kDialogTemplates); }
