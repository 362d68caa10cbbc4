// The builder's message boxes.
#include "zbqry01/classes/bld_message_box.h"

#include <charconv>

#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/keyboard/keyboard.h"
#include "platform/user/dialog.h"
#include "zbqry01/classes/bld_messages.h"

namespace {

// Composes and shows the builder's message boxes. The public functions load a text by id, replace
// a missing one with a fixed fallback, and pass it to showBox. Errors, warnings and database
// errors go through showNumbered, which adds the number line and picks the exclamation style.
// Questions and plain information go to showBox directly. Nothing is kept between calls, and each
// function returns MessageBox's result.
const char kErrorFallback[] = "Error string unavailable";
const char kMessageFallback[] = "Message string unavailable";
const char kCaptionFallback[] = "Zorbel SQL Builder";
const char kWarningCaptionFallback[] = "Zorbel SQL Builder Warning";

// Its address is what counts, not its value: bldLoadText uses it to find the module this code is
// linked into, so strings come from this library and not from the host program.
const int kBoxOwnMarker = 0;

std::string loadOr(uint16_t id, size_t maxChars, const char* fallback) {
  std::string text = bldLoadText(id, maxChars);
  return text.empty() ? std::string(fallback) : text;
}

win::UINT exclamationStyle(win::HWND owner) {
  // Without an owner there is no window for the box to disable, so MB_TASKMODAL blocks the
  // thread's top-level windows instead.
  return win::MB_ICONEXCLAMATION | (owner ? 0 : win::MB_TASKMODAL);
}

int showBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT style,
            bool beep) {
  // The beep comes first because MessageBox does not return until the user closes the box.
  if (beep) win::MessageBeep(0);
  return win::MessageBox(owner, text.c_str(), caption.c_str(), style);
}

// A numbered box: the text, then CR LF, the title and the number when the whole still fits.
int showNumbered(win::HWND owner, std::string text, uint16_t titleId, int32_t number,
                 uint16_t captionId) {
  char digits[12];
  const int n = bldLongToDecimal(digits, number);
  // When the title string is missing, the line is just CR LF and the number.
  const std::string line = "\r\n" + bldLoadText(titleId, kBoxTitleMax) + std::string(digits, static_cast<size_t>(n));
  // The comparison is strict, so text and line together reach 557 characters at most. A loaded
  // text alone (255) plus 2 + 75 + 11 makes 343 and fits; appended or driver text can push the
  // number line out.
  if (text.size() + line.size() < kBoxShownMax) text += line;
  return showBox(owner, bldCutShown(std::move(text), kBoxShownMax),
                 loadOr(captionId, kBoxCaptionMax, kCaptionFallback), exclamationStyle(owner), true);
}

}  // namespace

std::string bldLoadText(uint16_t id, size_t maxChars) {
  // Strings of this library are short; a text longer than the buffer is cut by the check below.
  std::string text(maxChars + 1, '\0');
  // LoadString counts the terminator in the size it is given, hence maxChars + 1 for maxChars
  // characters. A result of 0 becomes the empty string, which loadOr takes as missing.
  const int n = win::LoadString(win::ModuleOfAddress(&kBoxOwnMarker), id, text.data(),
                                static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::string bldCutShown(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // Reading text[cut] is in range because the text is longer than limit here. With "ab\r\ncd" and
  // limit 3 the cut would fall after the CR, so it moves back and leaves "ab".
  if (cut > 0 && text[cut - 1] == '\r' && text[cut] == '\n') --cut;
  text.resize(cut);
  return text;
}

int bldLongToDecimal(char* buffer, int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room
  // and byte 12 is left for the terminator.
  const auto result = std::to_chars(buffer, buffer + 11, value);
  *result.ptr = '\0';
  return static_cast<int>(result.ptr - buffer);
}

int bldShowError(win::HWND owner, uint16_t id) {
  return showNumbered(owner, loadOr(id, kBoxMessageMax, kErrorFallback), kStrErrorNumber, id,
                      kStrBuilderCaption);
}

int bldShowWarning(win::HWND owner, uint16_t id, const char* appended) {
  std::string text = loadOr(id, kBoxMessageMax, kMessageFallback);
  // The appended text has no limit of its own; showNumbered cuts the whole.
  if (appended) text += appended;
  return showNumbered(owner, std::move(text), kStrWarningNumber, id, kStrWarningCaption);
}

int bldShowDatabaseError(win::HWND owner, uint16_t id, int32_t nativeCode, const char* driverText) {
  std::string text = bldCutShown(driverText ? driverText : "", kBoxShownMax);
  // The id loads no text here. It is just the number shown when the driver gives no native code
  // (0).
  return showNumbered(owner, std::move(text), kStrDatabaseErrorNumber, nativeCode ? nativeCode : id,
                      kStrBuilderCaption);
}

int bldAskYesNoCancel(win::HWND owner, uint16_t id, const char* appended) {
  std::string text = loadOr(id, kBoxMessageMax, kMessageFallback);
  if (appended) text += appended;
  // The cut comes after appending, so a long appended text loses its tail and the loaded question
  // stays whole.
  return showBox(owner, bldCutShown(std::move(text), kQuestionShownMax),
                 loadOr(kStrBuilderCaption, kBoxCaptionMax, kCaptionFallback),
                 win::MB_ICONQUESTION | win::MB_YESNOCANCEL, true);
}

int bldAskYesNo(win::HWND owner, uint16_t id) {
  // No cut is needed: the text is at most 255 characters, or the short fallback.
  return showBox(owner, loadOr(id, kBoxMessageMax, kMessageFallback),
                 loadOr(kStrWarningCaption, kBoxCaptionMax, kWarningCaptionFallback),
                 win::MB_ICONQUESTION | win::MB_YESNO, true);
}

int bldShowInfo(win::HWND owner, uint16_t id) {
  return showBox(owner, loadOr(id, kBoxMessageMax, kMessageFallback),
                 loadOr(kStrBuilderCaption, kBoxCaptionMax, kCaptionFallback), win::MB_ICONINFORMATION,
                 false);
}
