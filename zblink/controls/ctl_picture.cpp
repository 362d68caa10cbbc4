// DB_Picture: a window of the library's own that shows a bitmap or metafile held in a column (as
// hex digits or bytes, ctl_picture_codec) or named there by a file name, and stores pictures pasted
// from the clipboard. A picture pasted or set by the program is a change of the row like any typed
// value: the row is marked changed, so fUpdate writes it.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/user/clipboard.h"
#include "platform/user/messages.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_choice_field.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_picture_codec.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_popup.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_pic.h"

namespace {

// Carries a picture from database value to screen and back. Messages enter at PIXCTLPROC, which
// tries the popup, the property sets and the common field handling before its own cases.
// vbcPictureFromColumn turns a fetched value into a picture, vbcPutPictureValue does the reverse,
// and vbcPictureMoveRow and vbcPictureClear pass a picture between controls or empty one. They
// share the instance data, above all the saved text used for comparing and restoring and the hold
// count that decides when a palette is deleted. Pictures are shown by setting the Picture property
// through the host.
constexpr win::UINT kVbmCanPaste = 0x100A, kVbmPaste = 0x100B, kVbmPalette = 0x101C;
// Zero-based positions in the DB_Picture property table, where 32 is pStretch and 33 AutoSize;
// they have to follow that table.
constexpr uint16_t kPicSlotStretch = 32, kPicSlotAutoSize = 33;

uint8_t picFormat(const uint8_t* d) { return vbcGet8(d, kOffPicFormat); }
// True when the column is not long binary; its value is then hex digits and not raw bytes.
bool picCharacter(const uint8_t* d) { return !vbcIsLongBinaryType(vbcGet16(d, kOffPicNativeType)); }
HPIC picHandle(const uint8_t* d) { return vbcGet16(d, kOffPicPicture); }

void replaceSavedText(uint8_t* d, const std::string* text) {
  // Null and an empty string differ here: a null pointer records that the value was NULL. The copy
  // belongs to this field until it is replaced or handed over by a row move.
  vbcPoolFree(vbcGetPointerAs<char>(d, kOffPicSaved));
  vbcPutPointer(d, kOffPicSaved, text ? vbcPoolStrDup(text->c_str()) : nullptr);
}

// Sets pFileName as the value layer does, without loading the file again.
uint16_t setFileNameQuietly(HCTL control, const char* name) {
  const uint16_t flags = vbcFieldFlags(control);
  // While this flag is set, pictureSetProperty hands a pFileName set on without loading. Without
  // it pictureOfFile would set the name, the set would load the file, and the two would call each
  // other without end.
  vbcSetFieldFlags(control, static_cast<uint16_t>(flags | FF_FILELOAD));
  const uint16_t r = vbcHost().s4_setControlProperty(control, kSlotPicFileName, reinterpret_cast<intptr_t>(name));
  // Restored before the result is looked at, so a refused set does not leave loading switched off.
  vbcSetFieldFlags(control, flags);
  return r ? kMsgHostSetProperty : 0;
}

// A picture of the stored value: 0 or the codec's id.
uint16_t pictureOfStored(const uint8_t* d, const std::string& value, VbPicDesc* desc) {
  *desc = VbPicDesc{};
  const bool character = picCharacter(d);
  // Any format other than the stored bitmap is decoded as a metafile, so callers must rule out the
  // file formats first.
  if (picFormat(d) == kPicFormatBitmap) {
    std::vector<uint8_t> image;
    if (uint16_t id = vbcDecodeBitmapValue(value, character, &image)) return id;
    desc->type = 1;
    return vbcBitmapOfImage(image, &desc->bitmap, &desc->palette);
  }
  std::vector<uint8_t> bits;
  if (uint16_t id = vbcDecodeMetafileValue(value, character, &bits, &desc->xExt, &desc->yExt)) return id;
  desc->type = 2;
  return vbcMetafileOfBits(bits, &desc->metafile);
}

// A picture of a file named by the value (formats 1 and 3): 0 or an id.
uint16_t pictureOfFile(HCTL control, const uint8_t* d, const std::string& name, VbPicDesc* desc) {
  *desc = VbPicDesc{};
  const bool bitmap = picFormat(d) == kPicFormatBitmapFile;
  if (uint16_t id = vbcCheckPictureFileName(name, bitmap)) return id;
  // Done before the file is opened, so a file that cannot be opened still leaves its name in
  // pFileName.
  if (uint16_t id = setFileNameQuietly(control, name.c_str())) return id;
  dos::Handle file = 0;
  if (uint16_t id = vbcOpenPictureOnPath(name, vbcInstanceText(control, kOffPicFilePath), bitmap, &file)) return id;
  if (bitmap) {
    desc->type = 1;
    desc->bitmap = PICLOADBMP(&desc->palette, file);
    dos::Close(file);
    if (!desc->bitmap) vbcSetErrorDetail(name.c_str());
    return desc->bitmap ? 0 : kMsgLoadBitmapFile;
  }
  desc->type = 2;
  const win::HWND window = vbcHost().s11_getControlHwnd(control);
  // Any nonzero result without a case of its own is reported as an invalid metafile.
  switch (PICPROCESSMETAFILE(window, name.c_str(), file, &desc->metafile, &desc->xExt, &desc->yExt)) {
    case 0: return 0;
    case 1003: return kMsgOpenMetafile;
    case 1004: return kMsgReadMetafile;
    case 1005: return kMsgInvalidMetafile;
    case 1503: return kMsgNoMemory;
    default: return kMsgInvalidMetafile;
  }
}

void releasePicture(HCTL control) {
  uint8_t* d = vbcInstanceData(control);
  if (!d) return;
  // Only the last holder deletes the palette. After a row move the source holds 2 and the
  // destination 1: releasing the source keeps the palette and leaves 1, and releasing the
  // destination then deletes it.
  if (const auto palette = static_cast<win::HPALETTE>(vbcGet16(d, kOffPicPalette)); palette &&
                                                                                     vbcGet16(d, kOffPicHolds) <= 1)
    win::DeleteObject(palette);
  vbcPut16(d, kOffPicPalette, 0);
  // The test keeps the unsigned count from wrapping from 0 to 65535 when nothing is held.
  if (vbcGet16(d, kOffPicHolds) > 0) vbcPut16(d, kOffPicHolds, static_cast<uint16_t>(vbcGet16(d, kOffPicHolds) - 1));
}

// Shows the picture (0 for none) as the control's Picture: 0 or 31033.
uint16_t showPicture(HCTL control, HPIC picture) {
  return vbcHost().s4_setControlProperty(control, kSlotPicPicture, picture) ? kMsgHostSetProperty : 0;
}

// NULL and every failure end with an empty picture; a failure is reported and the show succeeds.
uint16_t showNoPicture(HCTL control, uint16_t failure) {
  // During a restore the saved text is the source of the value, so it is kept even if no picture
  // can be made of it.
  if (uint8_t* d = vbcInstanceData(control); d && !(vbcFieldFlags(control) & FF_RESTORE)) replaceSavedText(d, nullptr);
  if (uint16_t id = showPicture(control, 0)) return id;
  if (failure) vbcReportControlError(control, failure);
  return 0;
}

void paintPicture(HCTL control, win::HWND window, win::HDC dc) {
  const uint8_t* d = vbcInstanceData(control);
  VbPicDesc desc{};
  vbcHost().s34_getPicDesc(picHandle(d), &desc);
  win::RECT r{};
  win::GetClientRect(window, &r);
  if (desc.type == 1 && desc.bitmap) {
    // The palette has to be selected and realized before drawing for the bitmap to get its
    // colours. The old one is selected again afterwards, so the device context does not keep a
    // palette that may be deleted.
    win::HPALETTE old = desc.palette ? win::SelectPalette(dc, desc.palette, win::TRUE) : 0;
    if (desc.palette) win::RealizePalette(dc);
    const bool stretch = vbcGet16(d, kOffPicStretch) != 0;
    PICDRAWBMP(dc, desc.bitmap, 0, 0, static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom),
               stretch ? kPicDrawStretch : 0);
    if (old) win::SelectPalette(dc, old, win::TRUE);
    return;
  }
  // A metafile with a zero extent, or one that fails to draw, falls through to the background
  // fill, as an empty control does.
  if (desc.type == 2 && desc.metafile && desc.xExt && desc.yExt &&
      PICDRAWMETAFILE(window, dc, desc.metafile, desc.xExt, desc.yExt))
    return;
  // The parent supplies the background brush, with white as the fallback.
  const auto brush = static_cast<win::HBRUSH>(
      win::SendMessage(win::GetParent(window), win::WM_CTLCOLOR, reinterpret_cast<win::WPARAM>(dc),
                       reinterpret_cast<win::LPARAM>(window)));
  win::FillRect(dc, &r, brush ? brush : static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
}

int32_t picturePaint(HCTL control, win::HWND window, win::WPARAM wParam) {
  // A device context in wParam is drawn into directly; BeginPaint and EndPaint are only for a real
  // paint request.
  if (wParam) {
    paintPicture(control, window, reinterpret_cast<win::HDC>(wParam));
    return 0;
  }
  win::PAINTSTRUCT ps{};
  const win::HDC dc = win::BeginPaint(window, &ps);
  paintPicture(control, window, dc);
  win::EndPaint(window, &ps);
  return 0;
}

void autoSize(HCTL control, win::HWND window) {
  const uint8_t* d = vbcInstanceData(control);
  VbPicDesc desc{};
  vbcHost().s34_getPicDesc(picHandle(d), &desc);
  win::BITMAP b{};
  // Only a bitmap has a size in pixels to take over, so a metafile leaves the window as it is.
  // SWP_NOMOVE makes the two zeros for the position irrelevant.
  if (vbcGet16(d, kOffPicAutoSize) && desc.type == 1 && win::GetObject(desc.bitmap, sizeof b, &b) == sizeof b)
    win::SetWindowPos(window, nullptr, 0, 0, b.bmWidth, b.bmHeight, win::SWP_NOMOVE | win::SWP_NOZORDER);
}

// A pasted picture replaces the shown one and is a change of the row.
uint16_t pastePicture(HCTL control, win::HWND window) {
  if (!win::OpenClipboard(window)) return kMsgPictureFormatUnsupported;
  win::UINT format = 0;
  // The bitmap wins when the clipboard offers both kinds.
  if (win::IsClipboardFormatAvailable(win::CF_BITMAP)) format = win::CF_BITMAP;
  else if (win::IsClipboardFormatAvailable(win::CF_METAFILEPICT)) format = win::CF_METAFILEPICT;
  const win::HANDLE data = format ? win::GetClipboardData(format) : 0;
  win::CloseClipboard();
  if (!format) return kMsgPictureFormatUnsupported;
  if (!data) return format == win::CF_BITMAP ? kMsgNoBitmapInClipboard : kMsgNoMetafileInClipboard;
  // Reached only once the clipboard has given data, so the failures above leave the old palette
  // and hold alone. The palette field is 0 from here on, so a later release deletes no palette for
  // a pasted picture.
  releasePicture(control);
  const HPIC picture = vbcHost().s36_picFromCf(format, data);
  if (!picture) return kMsgHostPicFromCf;
  if (uint8_t* d = vbcInstanceData(control)) vbcPut16(d, kOffPicHolds, 1);
  return showPicture(control, picture);  // the set runs the field change, as a program's set does
}

int32_t pictureSetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  const uint8_t* d = vbcInstanceData(control);
  // A result of -1 means the set is not finished here and PIXCTLPROC passes it on; 0 ends it.
  switch (slot) {
    case kSlotPicPicture:
      if (!vbcIsDesignTime()) {
        // Runs before resizing and redrawing, so a refused change returns its error with neither
        // done.
        if (uint16_t id = vbcOnFieldChange(control, 0)) return vbcReportToBasic(id);
        autoSize(control, window);
      }
      win::InvalidateRect(window, nullptr, win::TRUE);
      return 0;
    case kSlotPicFileName: {
      if (vbcIsDesignTime() || (vbcFieldFlags(control) & FF_FILELOAD) || !lParam) return -1;
      const std::string name = reinterpret_cast<const char*>(lParam);
      const uint8_t format = picFormat(d);
      // For the stored formats a name loads nothing and is passed on. An empty name is taken in
      // every format and clears the picture: desc.type stays 0, nothing is allocated and
      // showPicture gets 0.
      if (format != kPicFormatBitmapFile && format != kPicFormatMetafileFile && !name.empty()) return -1;
      releasePicture(control);
      VbPicDesc desc{};
      uint16_t id = name.empty() ? 0 : pictureOfFile(control, d, name, &desc);
      const HPIC picture = id == 0 && desc.type ? vbcHost().s32_allocPic(&desc) : 0;
      if (id == 0 && desc.type && !picture) id = kMsgHostAllocPic;
      if (id) vbcReportControlError(control, id);
      showPicture(control, picture);
      return 0;
    }
    case kPicSlotStretch:
    case kPicSlotAutoSize: win::InvalidateRect(window, nullptr, win::TRUE); return 0;
    default: return -1;
  }
}

}  // namespace

uint16_t vbcPictureFromColumn(int16_t, HCTL control) {
  uint8_t* d = vbcInstanceData(control);
  if (!d) return 0;
  const uint16_t flags = vbcFieldFlags(control);
  const uint8_t format = picFormat(d);
  const bool stored = format == kPicFormatBitmap || format == kPicFormatMetafile;
  if ((flags & FF_COMPARE) && stored) return 0;  // stored pictures are not compared
  // A comparison must leave the shown picture alone, so its palette and hold are given up only for
  // a real load.
  if (!(flags & FF_COMPARE)) releasePicture(control);
  ChoiceValue v;
  if (uint16_t id = vbcChoiceFetchValue(control, &v)) return id;
  // A restore takes the saved text in place of the column's value, with a null pointer read back
  // as NULL.
  if (v.restore) {
    const char* saved = vbcGetPointerAs<char>(d, kOffPicSaved);
    v.isNull = !saved;
    v.text = saved ? saved : "";
  }
  if (flags & FF_COMPARE) {
    const char* saved = vbcGetPointerAs<char>(d, kOffPicSaved);
    // Equal when both are NULL, when the fetched text is empty, or when the texts match: saved
    // "a.bmp" against fetched "b.bmp" counts as different.
    return vbcChoiceCompared(control, (!saved && v.isNull) || v.text.empty() || (saved && v.text == saved));
  }
  if (v.qbe || v.isNull) return showNoPicture(control, 0);
  // Beyond the four known formats the text is kept but no picture is made.
  if (format > kPicFormatMetafileFile) {
    replaceSavedText(d, &v.text);
    return 0;
  }
  VbPicDesc desc{};
  // A value that cannot be turned into a picture is reported and shown as empty, so the caller
  // still gets 0.
  const uint16_t failure = stored ? pictureOfStored(d, v.text, &desc) : pictureOfFile(control, d, v.text, &desc);
  if (failure) return showNoPicture(control, failure);
  const HPIC picture = vbcHost().s32_allocPic(&desc);
  if (!picture) return showNoPicture(control, kMsgHostAllocPic);
  d = vbcInstanceData(control);
  // Recording the palette with one hold makes this control responsible for deleting it in
  // releasePicture.
  vbcPut16(d, kOffPicPalette, static_cast<uint16_t>(desc.palette));
  vbcPut16(d, kOffPicHolds, 1);
  if (uint16_t id = showPicture(control, picture)) return id;
  // Written last, so the text is saved only for a picture that was shown. In a restore the value
  // came from this very text.
  if (!(flags & FF_RESTORE)) replaceSavedText(vbcInstanceData(control), &v.text);
  return 0;
}

uint16_t vbcPictureMoveRow(HCTL destination, HCTL source) {
  uint8_t* to = vbcInstanceData(destination);
  uint8_t* from = vbcInstanceData(source);
  if (!to || !from) return 0;
  // Has to come before the palette field is overwritten below, or the destination's old palette
  // could no longer be found.
  releasePicture(destination);
  vbcPoolFree(vbcGetPointerAs<char>(to, kOffPicSaved));
  vbcPutPointer(to, kOffPicSaved, vbcGetPointer(from, kOffPicSaved));
  vbcPutPointer(from, kOffPicSaved, nullptr);  // the saved text passes on
  const VbcRowMoveState moving(destination, vbcGet16(from, kOffFieldRecState));
  vbcPut16(to, kOffChanged, vbcGet16(from, kOffChanged));
  vbcPut8(to, kOffPicFormat, picFormat(from));
  vbcPut16(to, kOffPicPalette, vbcGet16(from, kOffPicPalette));
  // Both controls now refer to one palette. The raised count keeps it alive when the source is
  // released, for instance as the destination of the next move.
  vbcPut16(from, kOffPicHolds, static_cast<uint16_t>(vbcGet16(from, kOffPicHolds) + 1));
  const char* name = vbcInstanceText(source, kOffPicFileName);
  // Set quietly because the picture itself is handed over next, and loading the file would be
  // wasted.
  if (uint16_t id = setFileNameQuietly(destination, name ? name : "")) return id;
  if (uint16_t id = showPicture(destination, picHandle(from))) return id;
  if ((to = vbcInstanceData(destination)) != nullptr) vbcPut16(to, kOffPicHolds, 1);
  return 0;
}

uint16_t vbcPictureClear(HCTL control) {
  uint8_t* d = vbcInstanceData(control);
  if (!d) return 0;
  replaceSavedText(d, nullptr);
  releasePicture(control);
  if (uint16_t id = setFileNameQuietly(control, "")) return id;
  return showPicture(control, 0);
}

uint16_t vbcPutPictureValue(int16_t hstmt, uint16_t column, HCTL control) {
  const uint8_t* d = vbcInstanceData(control);
  if (!d) return 0;
  std::string stored;
  const uint8_t format = picFormat(d);
  VbPicDesc desc{};
  vbcHost().s34_getPicDesc(picHandle(d), &desc);
  uint16_t id = 0;
  // The shown picture must be of the kind the format stores: a metafile under the bitmap format
  // gives the mismatch id and nothing is written. With no picture the stored value stays empty.
  if (format == kPicFormatBitmap && desc.type != 0) {
    id = kMsgPictureTypeMismatch;
    if (desc.type == 1) id = vbcStoredBitmap(desc.bitmap, picCharacter(d), &stored);
  } else if (format == kPicFormatMetafile && desc.type != 0) {
    id = kMsgPictureTypeMismatch;
    if (desc.type == 2) id = vbcStoredMetafile(&desc.metafile, desc.xExt, desc.yExt, picCharacter(d), &stored);
  } else if (format == kPicFormatBitmapFile || format == kPicFormatMetafileFile) {
    // The file formats write the name and not the picture. Trailing blanks go first, so "a.bmp  "
    // is stored as "a.bmp" and a name of blanks only becomes empty.
    const char* name = vbcInstanceText(control, kOffPicFileName);
    stored = name ? name : "";
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
  }
  if (id) return id;
  return ZBPUTBINARY(hstmt, static_cast<int16_t>(column), stored.data(), static_cast<int32_t>(stored.size())) == 0
             ? 0
             : kMsgDbError;
}

ZB_EXPORT int32_t PIXCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam) noexcept {
  if (!control) return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
  int32_t result = 0;
  // pFilePath's popup asks for directories, and for bitmap or metafile files by the format.
  if (message == kVbmPopup && vbcAnswerKindPopup(kKindPicture, control, wParam, lParam, &result)) return result;
  // A negative result goes on to the common field handling and, if that leaves it too, to the
  // host's default procedure.
  if (message == VBM_SETPROPERTY)
    if (const int32_t r = pictureSetProperty(control, window, wParam, lParam); r >= 0) return r;
  if (vbcFieldCommonMessage(kKindPicture, nullptr, control, window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case win::WM_PAINT: return picturePaint(control, window, wParam);
    case win::WM_SETFONT:
    case win::WM_GETFONT: return 0;
    case win::WM_DESTROY:
      // Palette and saved text are given up before the message reaches the host's default
      // procedure, while the instance data can still be read.
      releasePicture(control);
      if (uint8_t* d = vbcInstanceData(control)) replaceSavedText(d, nullptr);
      break;
    case kVbmCanPaste:
      return win::IsClipboardFormatAvailable(win::CF_BITMAP) || win::IsClipboardFormatAvailable(win::CF_METAFILEPICT);
    case kVbmPaste:
      // A failed paste is reported as a control error; the message itself is answered with 0
      // either way.
      if (uint16_t id = pastePicture(control, window)) vbcReportControlError(control, id);
      return 0;
    case kVbmPalette: {
      VbPicDesc desc{};
      vbcHost().s34_getPicDesc(picHandle(vbcInstanceData(control)), &desc);
      // Only a bitmap has a palette to offer; a metafile or an empty control answers 0.
      return desc.type == 1 ? static_cast<int32_t>(desc.palette) : 0;
    }
    default: break;
  }
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}
