// Help contexts of the controls (see design_help.h). One property shares one topic across the
// models (pQueryName 12000, pError 12151, ...), so the tables repeat numbers on purpose.
#include "zblink/controls/design/design_help.h"

#include <algorithm>
#include <span>

#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_models.h"
#include "zblink/controls/ctl_services.h"
#include "zmutl01/foundation/utl_help.h"

namespace {

// Request codes in the low byte of the help message's wParam; the high byte carries the slot.
enum : uint8_t { kHelpProperty = 1, kHelpEvent = 2, kHelpControl = 3 };
// Means the topic is the host's to show. It differs from 0, which vbcDesignHelpContext passes on
// as a context number.
constexpr int32_t kHostHelp = -1;

struct SlotTopic {
  // One byte is enough, since the request carries the slot in one byte too.
  uint8_t slot;
  uint16_t context;
};

// The field controls' shared run: pQueryName .. pChanged from the first slot on.
#define FIELD_RUN(first)                                                                            \
  {first, 12000}, {first + 1, 12001}, {first + 2, 12002}, {first + 3, 12003}, {first + 4, 12004}, \
      {first + 5, 12005}

// Slots missing from a table end as kHostHelp in lookup. The search is linear, so the order of the
// entries does not matter.
constexpr SlotTopic kQueryTopics[] = {{12, 12151}, {13, 12152}, {14, 12153}, {15, 12154}, {16, 12155},
                                      {19, 12401}, {20, 12402}, {21, 12403}, {22, 12404}, {24, 12407},
                                      {25, 12408}, {27, 12409}, {29, 12405}, {30, 12159}, {32, 12406}};
// The run takes slots 24 to 29 to topics 12000 to 12005, so slot 26 gives 12002. A kind's own
// entries must not reuse those slots, because the first match wins.
constexpr SlotTopic kTextTopics[] = {FIELD_RUN(24), {36, 12006}, {38, 12007}};
constexpr SlotTopic kComboTopics[] = {FIELD_RUN(24), {30, 12101}, {31, 12102}, {33, 12103}, {40, 12006}, {42, 12007}};
// The run starts one slot earlier here, at 23, so it ends at 28 and the list's own topics begin at
// 29.
constexpr SlotTopic kListTopics[] = {FIELD_RUN(23), {29, 12101}, {30, 12102}, {36, 12006}, {38, 12007}};
constexpr SlotTopic kCheckTopics[] = {FIELD_RUN(24), {30, 12051}, {31, 12052}, {32, 12053}, {33, 12006}, {35, 12007}};
constexpr SlotTopic kRadioTopics[] = {FIELD_RUN(24), {30, 12451}, {31, 12452}, {32, 12454},
                                      {34, 12453},   {35, 12006}, {37, 12007}};
// Another run from slot 23, so the picture's own slots start at 29 as well.
constexpr SlotTopic kPictureTopics[] = {FIELD_RUN(23), {29, 12301}, {30, 12302}, {32, 12303}, {34, 12304}, {35, 12006}};
// Slot 25 (pRowIndex) shares the Query's pRowIndex topic.
constexpr SlotTopic kCommandTopics[] = {{23, 12355}, {24, 12351}, {25, 12409}, {26, 12352},
                                        {27, 12353}, {28, 12354}, {29, 12356}};
// No shared run here: slot 15 alone leads to the pQueryName topic.
constexpr SlotTopic kScrollTopics[] = {{15, 12000}, {21, 12501}};
// Mostly topics borrowed from the Query and the field controls under the grid's own slots. Slot 26
// and the Query's slot 21, for example, both lead to 12403.
constexpr SlotTopic kGridTopics[] = {{22, 12201}, {23, 12202}, {24, 12203}, {25, 12204}, {26, 12403}, {27, 12151},
                                     {28, 12152}, {29, 12154}, {30, 12153}, {31, 12002}, {32, 12001}, {33, 12205},
                                     {34, 12408}, {35, 12206}, {36, 12207}, {37, 12208}, {38, 12401}, {40, 12155},
                                     {41, 12402}, {42, 12404}, {46, 12405}, {47, 12159}, {51, 12406}};
constexpr SlotTopic kConnectTopics[] = {{9, 12151},  {10, 12152}, {11, 12153}, {12, 12154}, {13, 12155}, {14, 12156},
                                        {15, 12157}, {16, 12158}, {17, 12159}, {19, 12160}, {20, 12161}};
#undef FIELD_RUN

// Events are counted in a table of their own, so slot 0 here has nothing to do with property slot
// 0. Topic 12195 is shared by the three kinds that have event entries.
constexpr SlotTopic kQueryEventTopics[] = {{0, 12445}, {1, 12446}, {2, 12195}};
constexpr SlotTopic kGridEventTopics[] = {{9, 12195}};
constexpr SlotTopic kConnectEventTopics[] = {{0, 12195}};

// Joins a kind to its tables. The spans do not own the entries; they view the constant arrays
// above, which live as long as the program.
struct KindTopics {
  uint16_t kind;
  // Topic of the control as a whole, used when the request names no property or event.
  uint16_t control;
  std::span<const SlotTopic> properties;
  std::span<const SlotTopic> events;
};
// Kinds with empty braces have no event topics, so their event requests go to the host.
constexpr KindTopics kKindTopics[] = {
    {kKindQuery, 12400, kQueryTopics, kQueryEventTopics},
    {kKindText, 12550, kTextTopics, {}},
    {kKindCombo, 12100, kComboTopics, {}},
    {kKindList, 12250, kListTopics, {}},
    {kKindCheck, 12050, kCheckTopics, {}},
    {kKindRadioGroup, 12450, kRadioTopics, {}},
    {kKindPicture, 12300, kPictureTopics, {}},
    {kKindCommand, 12350, kCommandTopics, {}},
    {kKindScroll, 12500, kScrollTopics, {}},
    {kKindGrid, 12200, kGridTopics, kGridEventTopics},
    {kKindConnect, 12150, kConnectTopics, kConnectEventTopics},
};

// Null for a kind without a row. The caller decides per request what that means.
const KindTopics* topicsOf(uint16_t kind) {
  const auto* it = std::find_if(std::begin(kKindTopics), std::end(kKindTopics), [&](const KindTopics& k) { return k.kind == kind; });
  return it != std::end(kKindTopics) ? it : nullptr;
}

int32_t lookup(std::span<const SlotTopic> topics, uint8_t slot) {
  for (const SlotTopic& t : topics)
    if (t.slot == slot) return t.context;
  // A property without a topic of its own is left to the host, not sent to a wrong page.
  return kHostHelp;
}

// Whether the table's entry at slot is one of the host's standard properties or events. A slot
// past the end of the table is none of the control's.
bool standardEntry(const void* const* table, uint8_t slot) {
  if (table == nullptr) return false;
  // Walks from the start because the table's length is known only by its closing null. For a table
  // of three entries, slot 5 stops at index 3 without reading past it.
  for (uint8_t i = 0; i <= slot; ++i)
    if (table[i] == nullptr) return false;
  const auto value = reinterpret_cast<uintptr_t>(table[slot]);
  // Standard entries are the values 0xF000 to 0xFFFF; anything larger is a pointer to one of the
  // library's own records.
  return value <= 0xFFFF && value > 0xEFFF;
}

// The library's own model of a kind (the models are registered in kind order but for the first two).
const VbModel* modelOfKind(uint16_t kind) {
  static constexpr struct {
    uint16_t kind;
    const char* name;
  } kNames[] = {{kKindQuery, "Query"},         {kKindText, "DB_Text"},       {kKindCombo, "DB_Combo"},
                {kKindList, "DB_List"},        {kKindCheck, "DB_Check"},     {kKindRadioGroup, "DB_RadioGroup"},
                {kKindPicture, "DB_Picture"},  {kKindCommand, "DB_Command"}, {kKindScroll, "DB_HScroll"},
                {kKindGrid, "ZGrid"},          {kKindConnect, "Connect"}};
  // Finds the model by its registered name, so these names must match the registration. A kind not
  // listed gives null.
  for (const auto& k : kNames)
    if (k.kind == kind) return vbcModelByName(k.name);
  return nullptr;
}

}  // namespace

// For wParam 0x1801 the request is 1 and the slot 0x18 = 24, which for a DB_Text gives 12000 if
// the model has no standard property there.
int32_t vbcDesignHelpTopic(uint16_t kind, uint16_t wParam, const VbModel* model) {
  const uint8_t request = static_cast<uint8_t>(wParam & 0xFF), slot = static_cast<uint8_t>(wParam >> 8);
  const KindTopics* topics = topicsOf(kind);
  switch (request) {
    case kHelpProperty:
      // The model is asked before the topic table, so a standard property goes to the host even if
      // its slot also has an entry. With a null model this check is skipped.
      if (model != nullptr && standardEntry(model->properties, slot)) return kHostHelp;
      return topics != nullptr ? lookup(topics->properties, slot) : 0;
    case kHelpEvent:
      if (model != nullptr && standardEntry(model->events, slot)) return kHostHelp;
      // An unknown kind sends events to the host, while the property case above gives 0.
      return topics != nullptr ? lookup(topics->events, slot) : kHostHelp;
    case kHelpControl: return topics != nullptr ? topics->control : kHostHelp;
    default: return 0;
  }
}

// Returns 1 without opening anything when the topic is the host's, and 0 once the library's help
// file was asked for. Context 0 still opens the file.
int32_t vbcDesignHelpContext(uint16_t kind, win::HWND window, uint16_t wParam, const VbModel* model) {
  const int32_t context = vbcDesignHelpTopic(kind, wParam, model);
  if (context == kHostHelp) return 1;
  utlShowHelp(window, kStrControlsHelpFile, 0, kUtlHelpContext, static_cast<uint32_t>(context));
  return 0;
}

int32_t vbcControlHelp(uint16_t kind, HCTL control, win::HWND window, win::WPARAM wParam) {
  const VbModel* model = control != 0 ? vbcHost().s13_getControlModel(control) : nullptr;
  // Without a control, or when the host has no model for it, the registered model of the kind
  // stands in, so standard entries are still recognised.
  if (model == nullptr) model = modelOfKind(kind);
  // The request and the slot both lie in the low 16 bits, so narrowing wParam loses neither.
  return vbcDesignHelpContext(kind, window, static_cast<uint16_t>(wParam), model);
}
