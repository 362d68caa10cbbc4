// The table of drawing objects. Handles run from 0x100 to 0xFFFF; a new object takes the next free
// handle after the last one given, wrapping round, so a stale handle is not taken for a newer
// object until the whole range has been used. Stock objects sit below 0x100 and are never deleted.
// An object deleted while a context state still holds it is only marked; the last release ends it.
#include <map>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {
namespace {

// Keeps drawing objects in one map from handle to entry, filled with the stock objects on first
// use. Creation calls store an object through addObject, and lookups return a pointer into the
// map, which stays valid until that entry is erased, since std::map does not move its nodes.
// ObjRef counts the holders of a handle, and deleteObject and the ObjRef destructor together
// decide when an entry goes: at once when nobody holds it, otherwise when the last holder leaves.
constexpr uint32_t kFirstHandle = 0x100;
constexpr uint32_t kLastHandle = 0xFFFF;
constexpr HGDIOBJ kStockBase = 0x40;

struct Entry {
  Object object;
  // Number of ObjRef instances now holding the handle; changed only by ObjRef's constructor and
  // destructor.
  int refs = 0;
  // Set when deletion is asked for while refs is above 0. From then on findUsable hides the
  // object, while findObject still returns it to those that hold it.
  bool deletePending = false;
  bool stock = false;
};

struct Table {
  std::map<HGDIOBJ, Entry> entries;
  uint32_t next = kFirstHandle;
  size_t stockCount = 0;
};

Table& table() {
  static Table t;
  return t;
}

Entry* findEntry(HGDIOBJ handle) {
  auto& entries = table().entries;
  const auto it = entries.find(handle);
  return it == entries.end() ? nullptr : &it->second;
}

Object makeStock(int index) {
  auto solid = [](COLORREF c) { Brush b; b.log = {static_cast<uint16_t>(BS_SOLID), c, 0}; return Object{b}; };
  auto pen = [](int style, COLORREF c) {
    Pen p;
    p.log = {static_cast<uint16_t>(style), {1, 0}, c};
    return Object{p};
  };
  auto font = [](int16_t height, int16_t weight, uint8_t pitch, const char* face) {
    Font f;
    f.log.lfHeight = height;
    f.log.lfWeight = weight;
    f.log.lfPitchAndFamily = pitch;
    // At most LF_FACESIZE - 1 characters are copied and no terminator is written, so the name
    // relies on lfFaceName starting out zeroed.
    for (int i = 0; face[i] != '\0' && i < LF_FACESIZE - 1; ++i) f.log.lfFaceName[i] = face[i];
    return Object{f};
  };
  switch (index) {
    case WHITE_BRUSH: return solid(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return solid(RGB(192, 192, 192));
    case GRAY_BRUSH: return solid(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return solid(RGB(64, 64, 64));
    case BLACK_BRUSH: return solid(RGB(0, 0, 0));
    case NULL_BRUSH: { Brush b; b.log.lbStyle = BS_NULL; return Object{b}; }
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case OEM_FIXED_FONT: return font(-12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    case ANSI_FIXED_FONT: return font(-12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    case ANSI_VAR_FONT: return font(-12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Helv");
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(-12, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    case SYSTEM_FIXED_FONT: return font(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    case DEFAULT_PALETTE: return Object{defaultPalette()};
    default: return Object{Region{}};
  }
}

// The 1 x 1 monochrome bitmap a new memory context holds.
constexpr int kStockBitmap = 21;

void addStock(Table& t) {
  for (int i = 0; i <= SYSTEM_FIXED_FONT; ++i) {
    // Index 9 names no stock object; stockObject refuses it too, so the two must stay in step.
    if (i == 9) continue;
    t.entries[static_cast<HGDIOBJ>(kStockBase + i)] = Entry{makeStock(i), 0, false, true};
  }
  Bitmap b;
  b.surface = std::make_shared<Surface>(1, 1, 0xFFFFFF);
  b.mono = true;
  t.entries[static_cast<HGDIOBJ>(kStockBase + kStockBitmap)] = Entry{Object{b}, 0, false, true};
}

Table& initialisedTable() {
  Table& t = table();
  // Emptiness serves as the "not yet filled" flag. It works because stock entries are never
  // erased, so the map cannot become empty again after the first fill.
  if (t.entries.empty()) addStock(t);
  return t;
}

void erase(HGDIOBJ handle) { table().entries.erase(handle); }

}  // namespace

Palette defaultPalette() {
  // The twenty colours every Windows palette device reserves.
  static constexpr uint8_t kColors[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  Palette p;
  for (const auto& c : kColors) p.entries.push_back({c[0], c[1], c[2], 0});
  return p;
}

Object* findObject(HGDIOBJ handle) {
  initialisedTable();
  Entry* e = findEntry(handle);
  return e != nullptr ? &e->object : nullptr;
}

Object* findUsable(HGDIOBJ handle) {
  initialisedTable();
  Entry* e = findEntry(handle);
  return e != nullptr && !e->deletePending ? &e->object : nullptr;
}

HGDIOBJ addObject(Object object) {
  Table& t = initialisedTable();
  // Tries each handle in the range at most once: 0xFFFF - 0x100 + 1 = 65280 attempts, then gives
  // up with 0.
  for (uint32_t tries = 0; tries <= kLastHandle - kFirstHandle; ++tries) {
    const auto h = static_cast<HGDIOBJ>(t.next);
    // Moves on before the handle is tested, so a later call starts past this one even if it is
    // freed meanwhile: after 0x100 comes 0x101, and after 0xFFFF comes 0x100.
    t.next = t.next == kLastHandle ? kFirstHandle : t.next + 1;
    if (t.entries.find(h) == t.entries.end()) {
      t.entries[h] = Entry{std::move(object)};
      return h;
    }
  }
  return 0;
}

HGDIOBJ stockObject(int index) {
  if (index < 0 || index > kStockBitmap || index == 9) return 0;
  // Between the last stock font and the bitmap's own index lies a gap without entries; without
  // this test a handle to nothing would be returned.
  if (index > SYSTEM_FIXED_FONT && index != kStockBitmap) return 0;
  initialisedTable();
  return static_cast<HGDIOBJ>(kStockBase + index);
}

HGDIOBJ stockBitmap() { return stockObject(kStockBitmap); }

bool deleteObject(HGDIOBJ handle) {
  Entry* e = findEntry(handle);
  // A second delete of an object already marked fails, just as for an unknown handle.
  if (e == nullptr || e->deletePending) return false;
  if (e->stock) return true;
  if (e->refs > 0) {
    e->deletePending = true;
  } else {
    erase(handle);
  }
  return true;
}

size_t liveObjectCount(int kind) {
  size_t n = 0;
  // Objects marked for deletion but still held are counted, because they remain in the map.
  for (const auto& [h, e] : table().entries) {
    if (e.stock) continue;
    if (kind == 0 || kindOf(e.object) == kind) ++n;
  }
  return n;
}

int kindOf(const Object& o) {
  // Indexed by the position of the alternative in Object, so the order here must follow that
  // variant's declaration.
  static constexpr int kKinds[] = {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_PAL, OBJ_REGION};
  return kKinds[o.index()];
}

ObjRef::ObjRef(HGDIOBJ h) : handle_(h) {
  // A handle without an entry, such as 0, is stored but counts nothing.
  if (Entry* e = findEntry(h)) ++e->refs;
}

ObjRef::ObjRef(const ObjRef& other) : ObjRef(other.handle_) {}

ObjRef& ObjRef::operator=(const ObjRef& other) {
  if (this != &other) {
    // The copy takes its reference first, and after the swap its destructor releases the old
    // handle. The counts therefore stay balanced without repeating the release logic here.
    ObjRef copy(other);
    std::swap(handle_, copy.handle_);
  }
  return *this;
}

ObjRef::~ObjRef() {
  Entry* e = findEntry(handle_);
  if (e == nullptr) return;
  // Reaching 0 alone does not end an object: one merely deselected stays for its creator to
  // delete. Only a marked one is erased here.
  if (--e->refs == 0 && e->deletePending) erase(handle_);
}

}  // namespace win::gdi
