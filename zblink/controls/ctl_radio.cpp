// DB_RadioGroup: a window of the library's own that draws a frame, a caption and the buttons of
// pButtons, and selects one by keyboard or mouse. Value is the selected button's index (-1 none);
// the button's first value is what the column holds.
//
// The button table and the layout are derived data: both are rebuilt from pButtons and the window
// when they are needed (paint, hit test), so nothing outlives the text it was made from.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/keyboard/keyboard.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_choice_field.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_qbe_query.h"
#include "zblink/controls/ctl_radio_buttons.h"
#include "zblink/controls/ctl_radio_layout.h"
#include "zblink/controls/ctl_services.h"

namespace {

constexpr uint16_t kRadioSlotBorder = 4, kRadioSlotButtons = 30, kRadioSlotStyle = 31, kRadioSlotFore = 33,
                   kRadioSlotCaption = 34, kRadioSlotBack = 3;
constexpr const char* kRadioSample = "Label,value";

win::RECT radioRect(int left, int top, int right, int bottom) {
  return {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
}

int16_t radioValue(const uint8_t* d) { return static_cast<int16_t>(vbcGet16(d, kOffRadioValue)); }

std::string radioCaptionText(HCTL control) {
  HSZ caption = 0;
  if (vbcHost().s5_getControlProperty(control, kRadioSlotCaption, &caption) != 0) return {};
  const char* text = vbcHszText(caption);
  std::string result = text ? text : "";
  vbcHost().s7_destroyHsz(caption);
  return result;
}

// What painting and hit testing need: the buttons, their captions and the layout in the window.
struct RadioView {
  std::string text;
  RadioButtons buttons;
  std::vector<std::string> captions;
  RadioLayout layout;
  std::string caption;
};

RadioView radioView(HCTL control, win::HWND window, win::HDC dc, const char* buttonsText) {
  RadioView v;
  v.text = buttonsText ? buttonsText : "";
  vbcParseButtonsText(v.text.c_str(), &v.buttons);
  v.caption = radioCaptionText(control);
  RadioMetrics m;
  for (int16_t b = 0; b < v.buttons.buttonCount; ++b) {
    std::string c;
    vbcRadioButtonCaption(v.text.c_str(), v.buttons, b, &c);
    win::SIZE size{};
    win::GetTextExtentPoint(dc, c.c_str(), static_cast<int>(c.size()), &size);
    m.captionWidths.push_back(size.cx);
    m.charHeight = size.cy;
    v.captions.push_back(std::move(c));
  }
  if (m.charHeight == 0) {
    win::SIZE size{};
    win::GetTextExtentPoint(dc, "X", 1, &size);
    m.charHeight = size.cy;
  }
  win::RECT r{};
  win::GetClientRect(window, &r);
  m.clientWidth = r.right;
  m.clientHeight = r.bottom;
  m.hasCaption = !v.caption.empty();
  m.dpiX = win::GetDeviceCaps(dc, win::LOGPIXELSX);
  m.dpiY = win::GetDeviceCaps(dc, win::LOGPIXELSY);
  m.style = vbcGet8(vbcInstanceData(control), kOffRadioStyle);
  v.layout = vbcLayoutRadioButtons(m);
  return v;
}

void drawRadioFrame(win::HDC dc, const win::RECT& r, const RadioView& v, const uint8_t* d) {
  const bool border = vbcGet8(d, kOffRadioBorder) == 1;
  if (v.caption.empty()) {
    if (border) {
      win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
      win::Rectangle(dc, 0, 0, r.right, r.bottom);
    }
    return;
  }
  win::SIZE size{};
  win::GetTextExtentPoint(dc, v.caption.c_str(), static_cast<int>(v.caption.size()), &size);
  const int indent = win::GetDeviceCaps(dc, win::LOGPIXELSY) / 10, y = size.cy / 3;
  if (border) {
    win::MoveTo(dc, size.cx + indent + 2, y);
    win::LineTo(dc, r.right - 1, y);
    win::LineTo(dc, r.right - 1, r.bottom - 1);
    win::LineTo(dc, 0, r.bottom - 1);
    win::LineTo(dc, 0, y);
    win::LineTo(dc, indent - 2, y);
  }
  win::RECT text = radioRect(indent, 0, indent + size.cx, size.cy);
  win::DrawText(dc, v.caption.c_str(), static_cast<int>(v.caption.size()), &text, win::DT_SINGLELINE | win::DT_VCENTER);
}

void drawRadioButtons(win::HDC dc, const RadioView& v, int16_t selected, bool focus) {
  const RadioLayout& l = v.layout;
  for (int i = 0; i < v.buttons.buttonCount; ++i) {
    int row = 0, col = 0;
    vbcRadioButtonCell(l, i, &row, &col);
    const int x = l.x[static_cast<size_t>(col)], top = l.top + row * (l.rowHeight + l.spacing);
    const int y = top + std::max(0, (l.rowHeight - kRadioImageSize) / 2);
    win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
    win::Ellipse(dc, x, y, x + kRadioImageSize, y + kRadioImageSize);
    if (i == selected) {
      win::SelectObject(dc, win::GetStockObject(win::BLACK_BRUSH));
      win::Ellipse(dc, x + 4, y + 4, x + kRadioImageSize - 4, y + kRadioImageSize - 4);
    }
    const std::string& c = v.captions[static_cast<size_t>(i)];
    win::RECT text = radioRect(x + kRadioCaptionIndent, top,
                               x + kRadioCaptionIndent + l.widths[static_cast<size_t>(i)] + 2, top + l.rowHeight);
    win::DrawText(dc, c.c_str(), static_cast<int>(c.size()), &text, win::DT_SINGLELINE | win::DT_VCENTER);
    if (focus && i == std::max<int16_t>(selected, 0)) {
      win::RECT f = radioRect(x + 18, top, x + 18 + l.widths[static_cast<size_t>(i)] + 4, top + l.rowHeight);
      win::DrawFocusRect(dc, &f);
    }
  }
}

void paintRadioGroup(HCTL control, win::HWND window, win::HDC dc) {
  const uint8_t* d = vbcInstanceData(control);
  const char* buttons = vbcInstanceText(control, kOffRadioButtons);
  // At design time an empty group shows one sample button so that it can be seen and placed.
  const bool sample = !buttons && vbcIsDesignTime();
  const RadioView v = radioView(control, window, dc, sample ? kRadioSample : buttons);
  if (v.buttons.buttonCount < 0 || (!sample && !buttons)) return;
  const auto font = static_cast<win::HFONT>(vbcGet16(d, kOffRadioFont));
  const win::HGDIOBJ oldFont = font ? win::SelectObject(dc, font) : 0;
  win::RECT r{};
  win::GetClientRect(window, &r);
  const auto brush = static_cast<win::HBRUSH>(
      win::SendMessage(win::GetParent(window), win::WM_CTLCOLOR, reinterpret_cast<win::WPARAM>(dc),
                       reinterpret_cast<win::LPARAM>(window)));
  win::FillRect(dc, &r, brush ? brush : static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  win::SetBkMode(dc, win::TRANSPARENT);
  drawRadioFrame(dc, r, v, d);
  const bool runTime = !vbcIsDesignTime();
  drawRadioButtons(dc, v, runTime ? radioValue(d) : -1, runTime && (vbcGet16(d, kOffFieldFlags) & FF_FOCUS));
  if (oldFont) win::SelectObject(dc, oldFont);
}

int32_t radioPaint(HCTL control, win::HWND window, win::WPARAM wParam) {
  if (wParam) {
    paintRadioGroup(control, window, reinterpret_cast<win::HDC>(wParam));
    return 0;
  }
  win::PAINTSTRUCT ps{};
  const win::HDC dc = win::BeginPaint(window, &ps);
  paintRadioGroup(control, window, dc);
  win::EndPaint(window, &ps);
  return 0;
}

int16_t radioHit(HCTL control, win::HWND window, int x, int y) {
  const win::HDC dc = win::GetDC(window);
  const RadioView v = radioView(control, window, dc, vbcInstanceText(control, kOffRadioButtons));
  win::ReleaseDC(window, dc);
  int16_t index = -1;
  return vbcRadioHitTest(v.layout, x, y, &index) ? index : int16_t{-1};
}

int32_t setRadioValue(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  uint8_t* d = vbcInstanceData(control);
  const auto value = static_cast<int16_t>(lParam);
  const auto count = static_cast<int16_t>(vbcGet16(d, kOffRadioCount));
  if (count >= 0 && (value < -1 || value >= count)) return kHostInvalidValue;
  if (radioValue(d) == value && vbcIsDataVisibleControl(control)) return 0;
  vbcPut16(d, kOffRadioValue, static_cast<uint16_t>(value));
  if (vbcIsDesignTime()) return vbcHost().s2_defControlProc(control, window, VBM_SETPROPERTY, wParam, lParam);
  win::InvalidateRect(window, nullptr, win::FALSE);
  return vbcReportToBasic(vbcOnFieldChange(control, 0));
}

int32_t setButtons(HCTL control, win::HWND window) {
  RadioButtons b;
  const uint16_t id = vbcParseButtonsText(vbcInstanceText(control, kOffRadioButtons), &b);
  vbcPut16(vbcInstanceData(control), kOffRadioCount, static_cast<uint16_t>(b.buttonCount));
  if (id) vbcReportControlError(control, id);
  win::InvalidateRect(window, nullptr, win::TRUE);
  return 0;
}

// Arrow keys move the selection round the buttons; from none any arrow selects the first.
int32_t radioKey(HCTL control, win::WPARAM key) {
  const uint8_t* d = vbcInstanceData(control);
  const auto count = static_cast<int16_t>(vbcGet16(d, kOffRadioCount));
  if (key == win::VK_DELETE && vbcFieldInQbeMode(control)) {
    win::MessageBeep(0);
    vbcSetQbeValue(control, "");
    return vbcRadioClear(control);
  }
  const bool back = key == win::VK_LEFT || key == win::VK_UP, forward = key == win::VK_RIGHT || key == win::VK_DOWN;
  if ((!back && !forward) || count <= 0) return -1;
  const int16_t value = radioValue(d);
  int16_t next = 0;
  if (value >= 0) next = back ? static_cast<int16_t>((value + count - 1) % count) : static_cast<int16_t>((value + 1) % count);
  return vbcReportToBasic(vbcHost().s4_setControlProperty(control, kSlotChoiceValue, next));
}

int32_t radioProperty(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == VBM_GETPROPERTY && wParam == kSlotChoiceValue && lParam) {
    *reinterpret_cast<int16_t*>(lParam) = radioValue(vbcInstanceData(control));
    return 0;
  }
  if (message == VBM_CHECKPROPERTY && wParam == kRadioSlotButtons && vbcFieldQueryActive(control) &&
      !vbcIsDesignTime())
    return vbcReportToBasic(kMsgButtonsWhileActive);
  if (message != VBM_SETPROPERTY) return -1;
  switch (wParam) {
    case kSlotChoiceValue: return setRadioValue(control, window, wParam, lParam);
    case kRadioSlotButtons: return setButtons(control, window);
    case kRadioSlotBorder:
      vbcPut8(vbcInstanceData(control), kOffRadioBorder, static_cast<uint8_t>(lParam));
      win::InvalidateRect(window, nullptr, win::TRUE);
      return 0;
    case kRadioSlotBack:
    case kRadioSlotStyle:
    case kRadioSlotFore:
    case kRadioSlotCaption: win::InvalidateRect(window, nullptr, win::TRUE); return -1;
    default: return -1;
  }
}

void setFocusFlag(HCTL control, win::HWND window, bool on) {
  const uint16_t flags = vbcFieldFlags(control);
  vbcSetFieldFlags(control, static_cast<uint16_t>(on ? flags | FF_FOCUS : flags & ~FF_FOCUS));
  win::InvalidateRect(window, nullptr, win::TRUE);
}

int32_t radioWindowMessage(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam) {
  const bool runTime = !vbcIsDesignTime();
  switch (message) {
    case win::WM_PAINT: return radioPaint(control, window, wParam);
    case win::WM_SETFOCUS:
      if (runTime) setFocusFlag(control, window, true);
      return -1;
    case win::WM_KILLFOCUS:
      if (runTime) setFocusFlag(control, window, false);
      return -1;
    case win::WM_SETFONT:
      vbcPut16(vbcInstanceData(control), kOffRadioFont, static_cast<uint16_t>(wParam));
      win::InvalidateRect(window, nullptr, win::TRUE);
      return 0;
    case win::WM_GETFONT: return vbcGet16(vbcInstanceData(control), kOffRadioFont);
    case win::WM_KEYDOWN: return runTime ? radioKey(control, wParam) : -1;
    case win::WM_LBUTTONDOWN: {
      if (!runTime) return -1;
      win::SetFocus(window);
      const int16_t hit = radioHit(control, window, static_cast<int16_t>(win::LOWORD(lParam)),
                                   static_cast<int16_t>(win::HIWORD(lParam)));
      if (hit >= 0 && hit != radioValue(vbcInstanceData(control)))
        return vbcReportToBasic(vbcHost().s4_setControlProperty(control, kSlotChoiceValue, hit));
      return 0;
    }
    default: return -1;
  }
}

}  // namespace

uint16_t vbcRadioFromColumn(int16_t, HCTL control) {
  ChoiceValue v;
  if (uint16_t id = vbcChoiceFetchValue(control, &v)) return id;
  const char* buttons = vbcInstanceText(control, kOffRadioButtons);
  RadioButtons b;
  vbcParseButtonsText(buttons, &b);
  int16_t index = -1;
  if (v.qbe) {
    if (uint16_t id = vbcRadioButtonOfQbe(buttons, b, v.text.c_str(), &index)) return id;
  } else if (v.restore) {
    index = static_cast<int16_t>(vbcGet32(vbcInstanceData(control), kOffRadioSaved));
  } else if (!v.isNull) {
    index = vbcFindRadioButtonByValue(buttons, b, v.text.c_str());
  }
  if (!v.qbe && !v.restore && (vbcFieldFlags(control) & FF_COMPARE))
    return vbcChoiceCompared(control, index == static_cast<int16_t>(vbcGet32(vbcInstanceData(control), kOffRadioSaved)));
  if (uint16_t id = vbcHost().s4_setControlProperty(control, kSlotChoiceValue, index)) return id;
  if (!v.restore) vbcPut32(vbcInstanceData(control), kOffRadioSaved, static_cast<uint32_t>(static_cast<int32_t>(index)));
  return 0;
}

uint16_t vbcRadioMoveRow(HCTL destination, HCTL source) {
  // A group without buttons has no value to pass on or take.
  for (HCTL c : {destination, source})
    if (const uint8_t* d = vbcInstanceData(c); d && vbcGet16(d, kOffRadioCount) == 0) return 0;
  return vbcChoiceMoveRow(destination, source, kOffRadioSaved, [](HCTL shown, uint8_t* to, const uint8_t* from) {
    const uint16_t value = vbcGet16(from, kOffRadioValue);
    vbcPut16(to, kOffRadioValue, value);
    vbcHost().s14_sendControlMsg(shown, VBM_SETPROPERTY, kSlotChoiceValue, static_cast<int16_t>(value));
  });
}

uint16_t vbcRadioClear(HCTL control) {
  if (uint8_t* d = vbcInstanceData(control)) vbcPut32(d, kOffRadioSaved, 0xFFFFFFFF);
  return vbcHost().s4_setControlProperty(control, kSlotChoiceValue, -1);
}

ZB_EXPORT int32_t RADIOCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) noexcept {
  if (!control) return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
  if (message == VBM_INITIALIZE)
    if (uint8_t* d = vbcInstanceData(control)) {
      vbcPut16(d, kOffRadioCount, 0xFFFF);
      vbcPut8(d, kOffRadioBorder, 1);
      vbcPut32(d, kOffRadioSaved, 0xFFFFFFFF);
      vbcPut16(d, kOffRadioValue, 0xFFFF);
    }
  if (const int32_t r = radioProperty(control, window, message, wParam, lParam); r >= 0) return r;
  int32_t result = 0;
  if (vbcFieldCommonMessage(kKindRadioGroup, nullptr, control, window, message, wParam, lParam, &result))
    return result;
  if (const int32_t r = radioWindowMessage(control, window, message, wParam, lParam); r >= 0) return r;
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}
