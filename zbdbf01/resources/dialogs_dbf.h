// The driver's options dialogs: four templates registered under the driver's instance, and the
// control ids their procedures (dbf_dialog.h) work with.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

constexpr uint16_t kIdFormatDbase2 = 300;
constexpr uint16_t kIdFormatDbase3 = 301;
constexpr uint16_t kIdFormatDbase4 = 302;
constexpr uint16_t kIdAnsiSql = 303;
constexpr uint16_t kIdDbaseSql = 304;
constexpr uint16_t kIdAnsiChars = 305;
constexpr uint16_t kIdIbmChars = 306;
constexpr uint16_t kIdPackFile = 307;
constexpr uint16_t kIdSetDefault = 308;

// Template names of dialogs 1 to 4.
constexpr const char* kOpenOptionsDialog = "OPENOPTIONS";
constexpr const char* kOpenCharSetDialog = "OPENCHARSET";
constexpr const char* kSaveOptionsDialog = "SAVEOPTIONS";
constexpr const char* kSavePackDialog = "SAVEPACK";

void dbfRegisterDialogs(win::HINSTANCE instance);
