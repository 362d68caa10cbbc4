// Window classes: registration per instance or global, the standard control classes, class words.
#include "platform/user/internal.h"

namespace win {

// Orders names by their upper-case forms, so two that differ only in case count as equal. When one
// name is a prefix of the other the shorter comes first: "edit" sorts before "EDITOR".
bool CaseBlindLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = AnsiUpperChar(a[i]), y = AnsiUpperChar(b[i]);
    // char may be signed; without the casts a letter above 127 would turn negative and sort before
    // the plain ones.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

UserState& State() {
  // Statics end in the reverse order of their making, and windows own drawing objects (a dialog
  // deletes its font as it goes): the table of drawing objects is made before the windows' state,
  // so that a program leaving with windows open loses its windows first and its objects after.
  static const bool drawingObjectsFirst = GetStockObject(WHITE_BRUSH) != 0;
  (void)drawingObjectsFirst;
  static UserState state;
  return state;
}

namespace {

struct StandardClass {
  const char* name;
  WNDPROC proc;
  // Bytes for each window, not for the class: the value goes into cbWndExtra.
  int16_t extra;
  UINT style;
};

constexpr StandardClass kStandardClasses[] = {
    {kButtonClass, ButtonProc, 0, CS_DBLCLKS | CS_PARENTDC},
    {kStaticClass, StaticProc, 0, CS_PARENTDC},
    {kEditClass, EditProc, 0, CS_DBLCLKS},
    {kListBoxClass, ListBoxProc, 0, CS_DBLCLKS},
    {kComboListClass, ListBoxProc, 0, CS_DBLCLKS},
    {kComboBoxClass, ComboBoxProc, 0, CS_DBLCLKS},
    {kScrollBarClass, ScrollBarProc, 0, CS_DBLCLKS},
    {kDialogClass, DialogClassProc, DLGWINDOWEXTRA, 0},
};

// Returns a record the caller owns; callers hand it straight to a smart pointer. The class name
// must not be null, as it is copied into a string here.
ClassRec* MakeClass(const WNDCLASS& wc) {
  auto* cls = new ClassRec;
  cls->name = wc.lpszClassName;
  cls->wc = wc;
  cls->wc.lpszClassName = nullptr;  // the name lives in the record
  // A negative count becomes zero rather than a huge size_t.
  cls->extra.assign(static_cast<size_t>(std::max<int16_t>(wc.cbClsExtra, 0)), 0);
  cls->procFull = reinterpret_cast<LONG_PTR>(wc.lpfnWndProc);
  return cls;
}

}  // namespace

// Fills the table at first use and does nothing once a global class exists. It must therefore run
// before a program's own global class is stored, or the standard ones would be skipped.
void RegisterStandardClasses() {
  UserState& s = State();
  if (!s.globalClasses.empty()) return;
  for (const StandardClass& c : kStandardClasses) {
    // hInstance stays zero, so UnregisterClass matches a standard class only when it is given a
    // zero instance.
    WNDCLASS wc{};
    wc.style = c.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = c.extra;
    wc.lpszClassName = c.name;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    s.globalClasses[c.name].reset(MakeClass(wc));
  }
}

// Looks among the instance's own classes, then the global ones, then those of other instances, so
// a local class hides a global one of the same name for its own instance. The record still belongs
// to the table and dies when the class is unregistered.
ClassRec* FindClass(HINSTANCE instance, const char* name) {
  RegisterStandardClasses();
  if (!name) return nullptr;
  UserState& s = State();
  for (auto& [key, cls] : s.localClasses)
    if (key.first == instance && detail::sameTextCaseBlind(key.second, name)) return cls.get();
  auto global = s.globalClasses.find(name);
  if (global != s.globalClasses.end()) return global->second.get();
  // A class of another instance is still found, as a program's window of a library's class.
  for (auto& [key, cls] : s.localClasses)
    if (detail::sameTextCaseBlind(key.second, name)) return cls.get();
  return nullptr;
}

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  RegisterStandardClasses();
  UserState& s = State();
  std::string name = wc->lpszClassName;
  if (wc->style & CS_GLOBALCLASS) {
    if (s.globalClasses.count(name)) return 0;
    s.globalClasses[name].reset(MakeClass(*wc));
  } else {
    // A duplicate is refused only within one instance. The global table is not consulted, so a
    // local class may take the name of a standard one.
    for (auto& [key, cls] : s.localClasses)
      if (key.first == wc->hInstance && detail::sameTextCaseBlind(key.second, name)) return 0;
    s.localClasses[{wc->hInstance, name}].reset(MakeClass(*wc));
  }
  // The first class gets 0xC000, the next 0xC001. The number is not stored in the record;
  // FindClass goes by name.
  static ATOM next = 0xC000;
  return next++;
}

BOOL UnregisterClass(const char* className, HINSTANCE instance) {
  if (!className) return FALSE;
  UserState& s = State();
  // Windows hold a plain pointer to their class record, so the class must stay while one of them
  // is in the table.
  for (auto& [handle, w] : s.windows)
    if (detail::sameTextCaseBlind(w->cls->name, className) && (w->cls->wc.hInstance == instance)) return FALSE;
  for (auto it = s.localClasses.begin(); it != s.localClasses.end(); ++it) {
    if (it->first.first == instance && detail::sameTextCaseBlind(it->first.second, className)) {
      s.localClasses.erase(it);
      return TRUE;
    }
  }
  auto global = s.globalClasses.find(className);
  if (global == s.globalClasses.end() || global->second->wc.hInstance != instance) return FALSE;
  s.globalClasses.erase(global);
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wc) {
  ClassRec* cls = FindClass(instance, className);
  if (!cls || !wc) return FALSE;
  *wc = cls->wc;
  // procFull is the value new windows start from, so it is the one reported.
  wc->lpfnWndProc = reinterpret_cast<WNDPROC>(cls->procFull);
  // The stored copy has a null name. This pointer leads into the record's own string and lasts
  // only as long as the class.
  wc->lpszClassName = cls->name.c_str();
  return TRUE;
}

int GetClassName(HWND window, char* buffer, int size) {
  WindowRec* w = Rec(window);
  if (!w || !buffer || size <= 0) return 0;
  // One place is kept for the terminator: a six-letter name in a buffer of 5 gives four letters
  // and returns 4.
  int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
  w->cls->name.copy(buffer, static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

WORD GetClassWord(HWND window, int offset) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  switch (offset) {
    case GCW_HBRBACKGROUND: return w->cls->wc.hbrBackground;
    case GCW_HCURSOR: return w->cls->wc.hCursor;
    default: break;
  }
  // With four extra bytes, offset 2 is the last that fits a word; 3 would need a fifth byte.
  if (offset < 0 || static_cast<size_t>(offset) + 2 > w->cls->extra.size()) return 0;
  // Low byte first: 0x34 followed by 0x12 reads as 0x1234.
  return static_cast<WORD>(w->cls->extra[offset] | (w->cls->extra[offset + 1] << 8));
}

LONG_PTR GetClassLong(HWND window, int offset) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  if (offset == GCL_WNDPROC) return w->cls->procFull;
  return GetClassWord(window, offset);
}

// Changes the record shared by all windows of the class. A new procedure reaches only windows made
// later, since NewWindow copies it into each window.
LONG_PTR SetClassLong(HWND window, int offset, LONG_PTR value) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  LONG_PTR old = GetClassLong(window, offset);
  switch (offset) {
    case GCL_WNDPROC:
      // Both copies of the procedure are kept in step.
      w->cls->procFull = value;
      w->cls->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCW_HBRBACKGROUND: w->cls->wc.hbrBackground = static_cast<HBRUSH>(value); break;
    case GCW_HCURSOR: w->cls->wc.hCursor = static_cast<HCURSOR>(value); break;
    default: return 0;
  }
  return old;
}

}  // namespace win
