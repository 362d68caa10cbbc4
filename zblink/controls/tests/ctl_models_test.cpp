// The twelve models as the host sees them: every slot, type, flag, offset, default and list of
// their property tables, their events and model records; the cut for a 1.0 host; no lists at run
// time; one pQBECase list for five models.
#include <cstring>
#include <sstream>
#include <string>

#include "zblink/controls/ctl_models.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/tests/ctl_fixture.h"

namespace ctltest {
namespace {

// Three hand-written tables describe the models, and the tests compare them with the library's
// static records and with the copies that vbcPrepareModel or a started host holds. One table gives
// the order of the slots and events, one the contents of each property record, one the model
// header. They are joined by model name and slot number, so a property that is added or moved
// needs a change in both the slot string and the property rows. Helpers turn the mixed pointer
// tables into text and counts. The later tests start further tasks to see how the host's version
// and run time change what is registered.
struct ExpectedModel {
  const char* name;
  const char* slots;   // "~n" standard entry, "_" a name of one blank
  const char* events;
};
// One row describes one property record. The slot is the index in the whole property table with
// standard entries counted: in Connect, ~0 ~1 ~20 ~5 ~6 ~7 ~8 take 0 to 6, pVisible is 7, ~25 is 8
// and pError is 9.
struct ExpectedProperty {
  const char* model;
  int slot;
  const char* name;
  // Repeats the low byte of the flags, so the two columns have to change together: flags 0x12606
  // go with type 6.
  uint32_t type;
  uint32_t flags;
  int offset;  // -1: not stored by the host
  int32_t defaultValue;
  // Highest value of an enumeration, not the number of its entries: 2 stands for the three choices
  // 0, 1 and 2. It can be set without a list, as for pDragMode.
  int enumMax;
  uint16_t list;  // first string of the enumeration list, 0 none
};
// Header fields of one model record. A null base class marks a model that is not built on a
// standard window class such as Edit or Button.
struct ExpectedHeader {
  const char* name;
  const char* className;
  const char* baseClass;
  const char* procedure;
  uint32_t flags;
  uint16_t classStyle;
  uint32_t windowStyle;
  uint16_t instanceBytes;
  uint16_t bitmap;
  // Slot of the property that serves as the control's value, counted as in ExpectedProperty: 12 is
  // Text in DB_Text and 20 is Value in the scroll bars. In DB_Combo, 23 falls on the standard
  // entry ~27, so there is no row for it below.
  uint8_t valueProperty;
  // Place in the registration order, counted from 1.
  int order;
};

// The position of a word in a slot string is its slot number, so inserting a word shifts the slots
// after it and with them the slot column of kExpectedProperties, the valueProperty column and the
// slots that the tests below index directly.
constexpr ExpectedModel kExpectedModels[] = {
    {"Connect", "~0 ~1 ~20 ~5 ~6 ~7 ~8 pVisible ~25 pError pErrorDB pErrorText pErrorOption pTranPending pSource pLogonOption pLogonInfo pMode About... pAutoLogon pEscEnabled",
     "eError"},
    {"Query", "~0 ~1 pBackColor ~5 ~6 ~7 ~8 pVisible ~20 pDragMode pDragIcon ~25 pError pErrorDB pErrorText pErrorOption pTranPending pHDBC pHSTMT pTables pWhere pDistinct pConnectName pRandEnabled pRecNumber pRecCount About... pRowIndex pVersion pSelect pMode _ pQueryType",
     "eFetch eRecLeave eError"},
    {"DB_Text", "~0 ~1 ~20 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~11 Text ~13 ~18 ~14 ~15 ~16 ~17 ~21 ~22 ~19 ~24 ~25 pQueryName pQueryExpr pFormatString pQBEValue pRecState pChanged MultiLine ScrollBars BorderStyle SelLength SelStart SelText pQBECase ~2 pKey ~31",
     "Change ~2 ~3 ~4 ~5 ~6 ~7 ~8"},
    {"DB_Combo", "~0 ~1 ~20 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~13 ~18 ~14 ~15 ~16 ~17 ~21 ~22 ~19 ~24 ~25 ~27 pQueryName pQueryExpr pFormatString pQBEValue pRecState pChanged pListQName pListQExpr Sorted Style ListCount ListIndex List SelLength SelStart SelText pQBECase ~2 pKey ~31",
     "Change Click ~2 ~3 DropDown ~4 ~5 ~6 ~7 ~8 ~1"},
    {"DB_List", "~0 ~1 ~20 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~13 ~18 ~14 ~15 ~16 ~17 ~21 ~22 ~19 ~24 ~25 pQueryName pQueryExpr pFormatString pQBEValue pRecState pChanged pListQName pListQExpr Sorted ListCount ListIndex List Text pQBECase ~2 pKey ~31",
     "Click DblClick ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~11"},
    {"DB_Check", "~0 ~1 ~20 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~12 ~13 ~18 ~14 ~15 ~16 ~17 ~21 ~22 ~19 ~24 ~25 pQueryName pQueryExpr pFormatString pQBEValue pRecState pChanged pCheckValues pUnCheckValue Value pQBECase ~2 pKey ~31",
     "~0 ~2 ~3 ~4 ~5 ~6 ~7 ~8"},
    {"DB_RadioGroup", "~0 ~1 ~20 ~3 BorderStyle ~5 ~6 ~7 ~8 ~9 ~10 ~11 XXX ~13 ~18 ~14 ~15 ~16 ~17 ~21 ~22 ~19 ~24 ~25 pQueryName pQueryExpr pFormatString pQBEValue pRecState pChanged pButtons Style Value ~4 ~12 pQBECase ~2 pKey ~31",
     "Click ~1 ~2 ~3 ~4 ~5 ~6 ~7 ~8"},
    {"DB_Picture", "~0 ~1 ~20 ~3 ~28 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~13 pFontSize pFontBold pFontItalic pFontStrike pFontUnder ~21 ~22 ~19 ~24 ~25 pQueryName pQueryExpr pFormatString pQBEValue pRecState pChanged pPictureFormat pFileName Picture pStretch AutoSize pFilePath _ ~2 ~31",
     "Change ~0 ~1 ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~11"},
    {"DB_Command", "~0 ~1 ~20 ~3 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~12 ~13 ~18 ~14 ~15 ~16 ~17 ~21 ~22 ~19 ~24 ~25 pQueryName pFunction pRowIndex pRecNumber pBefore pSQL pConnectName ~2 Value ~31",
     "~0 ~2 ~3 ~4 ~5 ~6 ~7 ~8"},
    {"DB_HScroll", "~0 ~1 ~20 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~21 ~22 ~19 ~24 ~25 pQueryName Min Max SmallChange LargeChange Value pMaxOption ~2 ~31",
     "Change ~2 ~3 ~4 ~5 ~6 ~7 ~8"},
    {"DB_VScroll", "~0 ~1 ~20 ~5 ~6 ~7 ~8 ~9 ~10 ~11 ~21 ~22 ~19 ~24 ~25 pQueryName Min Max SmallChange LargeChange Value pMaxOption ~2 ~31",
     "Change ~2 ~3 ~4 ~5 ~6 ~7 ~8"},
    {"ZGrid", "~0 ~1 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10 ~13 ~18 ~14 ~15 ~16 ~17 ~19 ~24 ~20 ~21 ~22 ~25 pCol pColCount pColHeader pColWidth pDistinct pError pErrorDB pErrorOption pErrorText pFormatString pQueryExpr pRec pRecCount pRecNumber pRowCount pRowHeight pTables Text pTranPending pWhere pConnectName pVersion _ _ pSelect pMode ~2 ~31 _ pQueryType",
     "Click DblClick ~2 ~3 ~4 ~5 ~6 ~7 ~8 eError"},
};
// Offsets follow a packed layout without padding. In Query, pError sits at 4, pErrorDB at 6,
// pErrorText at 10, pErrorOption at 14 and pTranPending at 15, so these fields take 2, 4, 4 and 1
// bytes. Widening or inserting a field moves the offsets behind it and may change instanceBytes in
// the header table.
constexpr ExpectedProperty kExpectedProperties[] = {
    {"Connect", 7, "pVisible", 4, 0x804, -1, 0, 0, 0},
    {"Connect", 9, "pError", 2, 0x3C02, 4, 0, 0, 0},
    {"Connect", 10, "pErrorDB", 3, 0x3C03, 6, 0, 0, 0},
    {"Connect", 11, "pErrorText", 1, 0x3C01, 10, 0, 0, 0},
    {"Connect", 12, "pErrorOption", 6, 0x12606, 14, 0, 2, 31476},
    {"Connect", 13, "pTranPending", 4, 0x5C04, -1, 0, 0, 0},
    {"Connect", 14, "pSource", 1, 0x114401, -1, 0, 0, 0},
    {"Connect", 15, "pLogonOption", 6, 0x1A206, 17, 0, 2, 31486},
    {"Connect", 16, "pLogonInfo", 1, 0x114401, -1, 0, 0, 0},
    {"Connect", 17, "pMode", 2, 0x5C02, -1, 0, 0, 0},
    {"Connect", 18, "About...", 1, 0x805001, -1, 0, 0, 0},
    {"Connect", 19, "pAutoLogon", 4, 0x412204, 18, 0, 0, 0},
    {"Connect", 20, "pEscEnabled", 4, 0x412204, 20, 0, 0, 0},
    {"Query", 2, "pBackColor", 5, 0x805, -1, 0, 0, 0},
    {"Query", 7, "pVisible", 4, 0x804, -1, 0, 0, 0},
    {"Query", 9, "pDragMode", 6, 0x806, -1, 0, 1, 0},
    {"Query", 10, "pDragIcon", 12, 0x80C, -1, 0, 0, 0},
    {"Query", 12, "pError", 2, 0x3E02, 4, 0, 0, 0},
    {"Query", 13, "pErrorDB", 3, 0x3E03, 6, 0, 0, 0},
    {"Query", 14, "pErrorText", 1, 0x3E01, 10, 0, 0, 0},
    {"Query", 15, "pErrorOption", 6, 0x12606, 14, 0, 2, 31476},
    {"Query", 16, "pTranPending", 4, 0x15E04, 15, 0, 0, 0},
    {"Query", 17, "pHDBC", 2, 0x12E02, 17, 0, 0, 0},
    {"Query", 18, "pHSTMT", 2, 0x12E02, 19, 0, 0, 0},
    {"Query", 19, "pTables", 1, 0x11A601, 39, 0, 0, 0},
    {"Query", 20, "pWhere", 1, 0x11A201, 43, 0, 0, 0},
    {"Query", 21, "pDistinct", 4, 0x1A604, 47, 0, 0, 0},
    {"Query", 22, "pConnectName", 1, 0x112601, 49, 0, 0, 0},
    {"Query", 23, "pRandEnabled", 4, 0x12E04, 53, 0, 0, 0},
    {"Query", 24, "pRecNumber", 3, 0x13E03, 55, 0, 0, 0},
    {"Query", 25, "pRecCount", 3, 0x15E03, 78, 0, 0, 0},
    {"Query", 26, "About...", 1, 0x841001, -1, 0, 0, 0},
    {"Query", 27, "pRowIndex", 2, 0x12E02, 69, 0, 0, 0},
    {"Query", 28, "pVersion", 2, 0x412E02, 71, 1, 0, 0},
    {"Query", 29, "pSelect", 1, 0x5801, -1, 0, 0, 0},
    {"Query", 30, "pMode", 2, 0x5802, -1, 0, 0, 0},
    {"Query", 31, " ", 4, 0x412A04, 73, 0, 0, 0},
    {"Query", 32, "pQueryType", 6, 0x412606, 75, 0, 1, 31491},
    {"DB_Text", 12, "Text", 1, 0x114401, -1, 0, 0, 0},
    {"DB_Text", 24, "pQueryName", 1, 0x11A601, 4, 0, 0, 0},
    {"DB_Text", 25, "pQueryExpr", 1, 0x11A601, 18, 0, 0, 0},
    {"DB_Text", 26, "pFormatString", 1, 0x124401, -1, 0, 0, 0},
    {"DB_Text", 27, "pQBEValue", 1, 0x12601, 26, 0, 0, 0},
    {"DB_Text", 28, "pRecState", 2, 0x13E02, 30, 0, 0, 0},
    {"DB_Text", 29, "pChanged", 4, 0x13E04, 32, 0, 0, 0},
    {"DB_Text", 30, "MultiLine", 4, 0x13604, 34, 0, 0, 0},
    {"DB_Text", 31, "ScrollBars", 6, 0x13606, 36, 0, 3, 31483},
    {"DB_Text", 32, "BorderStyle", 6, 0x13606, 37, 0, 3, 31480},
    {"DB_Text", 33, "SelLength", 3, 0x4C03, -1, 0, 0, 0},
    {"DB_Text", 34, "SelStart", 3, 0x4C03, -1, 0, 0, 0},
    {"DB_Text", 35, "SelText", 1, 0x4C01, -1, 0, 0, 0},
    {"DB_Text", 36, "pQBECase", 6, 0x12606, 52, 0, 1, 31488},
    {"DB_Text", 38, "pKey", 4, 0x412204, 53, 0, 0, 0},
    {"DB_Combo", 24, "pQueryName", 1, 0x11A601, 4, 0, 0, 0},
    {"DB_Combo", 25, "pQueryExpr", 1, 0x11A601, 18, 0, 0, 0},
    {"DB_Combo", 26, "pFormatString", 1, 0x124401, -1, 0, 0, 0},
    {"DB_Combo", 27, "pQBEValue", 1, 0x12601, 26, 0, 0, 0},
    {"DB_Combo", 28, "pRecState", 2, 0x13E02, 30, 0, 0, 0},
    {"DB_Combo", 29, "pChanged", 4, 0x13E04, 32, 0, 0, 0},
    {"DB_Combo", 30, "pListQName", 1, 0x11A601, 34, 0, 0, 0},
    {"DB_Combo", 31, "pListQExpr", 1, 0x11A601, 38, 0, 0, 0},
    {"DB_Combo", 32, "Sorted", 4, 0x13604, 42, 0, 0, 0},
    {"DB_Combo", 33, "Style", 6, 0x15406, -1, 0, 2, 31481},
    {"DB_Combo", 34, "ListCount", 2, 0x5C02, -1, 0, 0, 0},
    {"DB_Combo", 35, "ListIndex", 2, 0x4C02, -1, 0, 0, 0},
    {"DB_Combo", 36, "List", 1, 0x4D01, -1, 0, 0, 0},
    {"DB_Combo", 37, "SelLength", 3, 0x4C03, -1, 0, 0, 0},
    {"DB_Combo", 38, "SelStart", 3, 0x4C03, -1, 0, 0, 0},
    {"DB_Combo", 39, "SelText", 1, 0x4C01, -1, 0, 0, 0},
    {"DB_Combo", 40, "pQBECase", 6, 0x12606, 67, 0, 1, 31488},
    {"DB_Combo", 42, "pKey", 4, 0x412204, 79, 0, 0, 0},
    {"DB_List", 23, "pQueryName", 1, 0x11A601, 4, 0, 0, 0},
    {"DB_List", 24, "pQueryExpr", 1, 0x11A601, 18, 0, 0, 0},
    {"DB_List", 25, "pFormatString", 1, 0x124401, -1, 0, 0, 0},
    {"DB_List", 26, "pQBEValue", 1, 0x12601, 26, 0, 0, 0},
    {"DB_List", 27, "pRecState", 2, 0x13E02, 30, 0, 0, 0},
    {"DB_List", 28, "pChanged", 4, 0x13E04, 32, 0, 0, 0},
    {"DB_List", 29, "pListQName", 1, 0x11A601, 34, 0, 0, 0},
    {"DB_List", 30, "pListQExpr", 1, 0x11A601, 38, 0, 0, 0},
    {"DB_List", 31, "Sorted", 4, 0x213604, 42, 0, 0, 0},
    {"DB_List", 32, "ListCount", 2, 0x5C02, -1, 0, 0, 0},
    {"DB_List", 33, "ListIndex", 2, 0x4C02, -1, 0, 0, 0},
    {"DB_List", 34, "List", 1, 0x4D01, -1, 0, 0, 0},
    {"DB_List", 35, "Text", 1, 0x5C01, -1, 0, 0, 0},
    {"DB_List", 36, "pQBECase", 6, 0x12606, 59, 0, 1, 31488},
    {"DB_List", 38, "pKey", 4, 0x412204, 61, 0, 0, 0},
    {"DB_Check", 24, "pQueryName", 1, 0x11A601, 4, 0, 0, 0},
    {"DB_Check", 25, "pQueryExpr", 1, 0x11A601, 18, 0, 0, 0},
    {"DB_Check", 26, "pFormatString", 1, 0x124401, -1, 0, 0, 0},
    {"DB_Check", 27, "pQBEValue", 1, 0x12601, 26, 0, 0, 0},
    {"DB_Check", 28, "pRecState", 2, 0x13E02, 30, 0, 0, 0},
    {"DB_Check", 29, "pChanged", 4, 0x13E04, 32, 0, 0, 0},
    {"DB_Check", 30, "pCheckValues", 1, 0x1A601, 34, 0, 0, 0},
    {"DB_Check", 31, "pUnCheckValue", 1, 0x1A601, 38, 0, 0, 0},
    {"DB_Check", 32, "Value", 6, 0x14406, -1, 0, 2, 31482},
    {"DB_Check", 33, "pQBECase", 6, 0x12606, 43, 0, 1, 31488},
    {"DB_Check", 35, "pKey", 4, 0x412204, 45, 0, 0, 0},
    {"DB_RadioGroup", 4, "BorderStyle", 6, 0x14406, -1, 0, 3, 31480},
    {"DB_RadioGroup", 12, "XXX", 1, 0x801, -1, 0, 0, 0},
    {"DB_RadioGroup", 24, "pQueryName", 1, 0x11A601, 4, 0, 0, 0},
    {"DB_RadioGroup", 25, "pQueryExpr", 1, 0x11A601, 18, 0, 0, 0},
    {"DB_RadioGroup", 26, "pFormatString", 1, 0x124401, -1, 0, 0, 0},
    {"DB_RadioGroup", 27, "pQBEValue", 1, 0x12601, 26, 0, 0, 0},
    {"DB_RadioGroup", 28, "pRecState", 2, 0x13E02, 30, 0, 0, 0},
    {"DB_RadioGroup", 29, "pChanged", 4, 0x13E04, 32, 0, 0, 0},
    {"DB_RadioGroup", 30, "pButtons", 1, 0x1A601, 34, 0, 0, 0},
    {"DB_RadioGroup", 31, "Style", 6, 0x13606, 38, 0, 1, 31479},
    {"DB_RadioGroup", 32, "Value", 2, 0x14402, -1, 0, 0, 0},
    {"DB_RadioGroup", 35, "pQBECase", 6, 0x12606, 41, 0, 1, 31488},
    {"DB_RadioGroup", 37, "pKey", 4, 0x412204, 44, 0, 0, 0},
    {"DB_Picture", 13, "pFontSize", 1, 0x801, -1, 0, 0, 0},
    {"DB_Picture", 14, "pFontBold", 4, 0x804, -1, 0, 0, 0},
    {"DB_Picture", 15, "pFontItalic", 4, 0x804, -1, 0, 0, 0},
    {"DB_Picture", 16, "pFontStrike", 4, 0x804, -1, 0, 0, 0},
    {"DB_Picture", 17, "pFontUnder", 4, 0x804, -1, 0, 0, 0},
    {"DB_Picture", 23, "pQueryName", 1, 0x11A601, 4, 0, 0, 0},
    {"DB_Picture", 24, "pQueryExpr", 1, 0x11A601, 18, 0, 0, 0},
    {"DB_Picture", 25, "pFormatString", 1, 0x12E01, 22, 0, 0, 0},
    {"DB_Picture", 26, "pQBEValue", 1, 0x2E01, 26, 0, 0, 0},
    {"DB_Picture", 27, "pRecState", 2, 0x13E02, 30, 0, 0, 0},
    {"DB_Picture", 28, "pChanged", 4, 0x13E04, 32, 0, 0, 0},
    {"DB_Picture", 29, "pPictureFormat", 6, 0x12606, 34, 0, 3, 31485},
    {"DB_Picture", 30, "pFileName", 1, 0x11A601, 35, 0, 0, 0},
    {"DB_Picture", 31, "Picture", 12, 0x1A60C, 39, 0, 0, 0},
    {"DB_Picture", 32, "pStretch", 4, 0x12604, 41, 0, 0, 0},
    {"DB_Picture", 33, "AutoSize", 4, 0x12604, 43, 0, 0, 0},
    {"DB_Picture", 34, "pFilePath", 1, 0x11A601, 45, 0, 0, 0},
    {"DB_Picture", 35, " ", 6, 0x12E06, 49, 0, 1, 0},
    {"DB_Command", 23, "pQueryName", 1, 0x112601, 4, 0, 0, 0},
    {"DB_Command", 24, "pFunction", 6, 0x12606, 8, 0, 18, 31477},
    {"DB_Command", 25, "pRowIndex", 2, 0x13E02, 9, 0, 0, 0},
    {"DB_Command", 26, "pRecNumber", 3, 0x12603, 11, 0, 0, 0},
    {"DB_Command", 27, "pBefore", 4, 0x12604, 15, 0, 0, 0},
    {"DB_Command", 28, "pSQL", 1, 0x112601, 17, 0, 0, 0},
    {"DB_Command", 29, "pConnectName", 1, 0x112601, 21, 0, 0, 0},
    {"DB_Command", 31, "Value", 4, 0x4C04, -1, 0, 0, 0},
    {"DB_HScroll", 15, "pQueryName", 1, 0x112601, 4, 0, 0, 0},
    {"DB_HScroll", 16, "Min", 3, 0x12603, 8, 0, 0, 0},
    {"DB_HScroll", 17, "Max", 3, 0x12603, 12, 0, 0, 0},
    {"DB_HScroll", 18, "SmallChange", 3, 0x12603, 16, 0, 0, 0},
    {"DB_HScroll", 19, "LargeChange", 3, 0x12603, 20, 0, 0, 0},
    {"DB_HScroll", 20, "Value", 3, 0x12403, 24, 0, 0, 0},
    {"DB_HScroll", 21, "pMaxOption", 6, 0x12606, 28, 0, 2, 31484},
    {"DB_VScroll", 15, "pQueryName", 1, 0x112601, 4, 0, 0, 0},
    {"DB_VScroll", 16, "Min", 3, 0x12603, 8, 0, 0, 0},
    {"DB_VScroll", 17, "Max", 3, 0x12603, 12, 0, 0, 0},
    {"DB_VScroll", 18, "SmallChange", 3, 0x12603, 16, 0, 0, 0},
    {"DB_VScroll", 19, "LargeChange", 3, 0x12603, 20, 0, 0, 0},
    {"DB_VScroll", 20, "Value", 3, 0x12403, 24, 0, 0, 0},
    {"DB_VScroll", 21, "pMaxOption", 6, 0x12606, 28, 0, 2, 31484},
    {"ZGrid", 22, "pCol", 2, 0x2C02, 21, 0, 0, 0},
    {"ZGrid", 23, "pColCount", 2, 0x3802, 23, 0, 0, 0},
    {"ZGrid", 24, "pColHeader", 1, 0x12601, 25, 0, 0, 0},
    {"ZGrid", 25, "pColWidth", 1, 0x12601, 29, 0, 0, 0},
    {"ZGrid", 26, "pDistinct", 4, 0x12204, 33, 0, 0, 0},
    {"ZGrid", 27, "pError", 2, 0x3802, 4, 0, 0, 0},
    {"ZGrid", 28, "pErrorDB", 3, 0x3803, 6, 0, 0, 0},
    {"ZGrid", 29, "pErrorOption", 6, 0x12606, 14, 0, 2, 31476},
    {"ZGrid", 30, "pErrorText", 1, 0x3801, 10, 0, 0, 0},
    {"ZGrid", 31, "pFormatString", 1, 0x124401, -1, 0, 0, 0},
    {"ZGrid", 32, "pQueryExpr", 1, 0x112201, 39, 0, 0, 0},
    {"ZGrid", 33, "pRec", 3, 0x2C03, 43, 0, 0, 0},
    {"ZGrid", 34, "pRecCount", 3, 0x5803, -1, 0, 0, 0},
    {"ZGrid", 35, "pRecNumber", 3, 0x3803, 51, 0, 0, 0},
    {"ZGrid", 36, "pRowCount", 2, 0x3802, 55, 0, 0, 0},
    {"ZGrid", 37, "pRowHeight", 2, 0x14402, -1, 0, 0, 0},
    {"ZGrid", 38, "pTables", 1, 0x112201, 59, 0, 0, 0},
    {"ZGrid", 39, "Text", 1, 0x5801, -1, 0, 0, 0},
    {"ZGrid", 40, "pTranPending", 4, 0x3E04, 15, 0, 0, 0},
    {"ZGrid", 41, "pWhere", 1, 0x112201, 63, 0, 0, 0},
    {"ZGrid", 42, "pConnectName", 1, 0x112601, 67, 0, 0, 0},
    {"ZGrid", 43, "pVersion", 2, 0x412E02, 71, 1, 0, 0},
    {"ZGrid", 44, " ", 4, 0x12E04, 73, 0, 0, 0},
    {"ZGrid", 45, " ", 4, 0x12E04, 75, 0, 0, 0},
    {"ZGrid", 46, "pSelect", 1, 0x5C01, -1, 0, 0, 0},
    {"ZGrid", 47, "pMode", 2, 0x5C02, -1, 0, 0, 0},
    {"ZGrid", 50, " ", 4, 0x412A04, 83, 0, 0, 0},
    {"ZGrid", 51, "pQueryType", 6, 0x414406, -1, 0, 1, 31491},
};
// Rows follow the order of kExpectedModels, not that of registration, which the last column gives:
// DB_Picture stands eighth here but registers third. Both scroll bars name the same procedure and
// differ in flags, window style, bitmap and order.
constexpr ExpectedHeader kExpectedHeaders[] = {
    {"Connect", "ConnectClass", nullptr, "CONNECTCTLPROC", 0x70, 0x0003, 0x00800000, 42, 16000, 0, 1},
    {"Query", "QueryClass", nullptr, "QUERYCTLPROC", 0x30, 0x0003, 0x00800000, 88, 4000, 0, 2},
    {"DB_Text", "DB_TextClass", "Edit", "TEXTCTLPROC", 0x37, 0x0003, 0x00800080, 61, 6000, 12, 4},
    {"DB_Combo", "DB_ComboClass", "Combobox", "COMBOCTLPROC", 0x37, 0x0003, 0x06200002, 91, 10000, 23, 8},
    {"DB_List", "DB_ListClass", "Listbox", "LISTCTLPROC", 0x37, 0x0009, 0x00B00001, 69, 11000, 35, 9},
    {"DB_Check", "DB_CheckClass", "Button", "CHECKCTLPROC", 0x26, 0x0003, 0x40000005, 53, 8000, 32, 7},
    {"DB_RadioGroup", "DB_RadioGroupClass", nullptr, "RADIOCTLPROC", 0x37, 0x0003, 0x00000000, 68, 9000, 32, 6},
    {"DB_Picture", "DB_PictureClass", nullptr, "PIXCTLPROC", 0x36, 0x0003, 0x00800000, 62, 5000, 31, 3},
    {"DB_Command", "DB_CommandClass", "Button", "PUSHCTLPROC", 0x36, 0x0003, 0x40000000, 29, 7000, 0, 5},
    {"DB_HScroll", "DB_HScrollClass", "Scrollbar", "SCROLLCTLPROC", 0x36, 0x0003, 0x40000000, 35, 12000, 20, 10},
    {"DB_VScroll", "DB_VScrollClass", "Scrollbar", "SCROLLCTLPROC", 0x37, 0x0003, 0x40000001, 35, 13000, 20, 11},
    {"ZGrid", "ZGrid", nullptr, "DBGRIDCTLPROC", 0x73, 0x000B, 0x42B00000, 130, 14000, 39, 12},
};

// Maps the procedure names of the header table to the functions linked into the test, so that a
// model's procedure can be compared by address.
const struct {
  const char* name;
  VbCtlProc proc;
} kProcedures[] = {
    {"CONNECTCTLPROC", CONNECTCTLPROC}, {"QUERYCTLPROC", QUERYCTLPROC},   {"TEXTCTLPROC", TEXTCTLPROC},
    {"COMBOCTLPROC", COMBOCTLPROC},     {"LISTCTLPROC", LISTCTLPROC},     {"CHECKCTLPROC", CHECKCTLPROC},
    {"RADIOCTLPROC", RADIOCTLPROC},     {"PIXCTLPROC", PIXCTLPROC},       {"PUSHCTLPROC", PUSHCTLPROC},
    {"SCROLLCTLPROC", SCROLLCTLPROC},   {"DBGRIDCTLPROC", DBGRIDCTLPROC},
};

VbCtlProc procedureNamed(const char* name) {
  for (const auto& p : kProcedures)
    if (std::strcmp(p.name, name) == 0) return p.proc;
  // A name missing from kProcedures gives null, which then fails the comparison with a model that
  // has a procedure.
  return nullptr;
}

// A table mixes pointers to records with small numbers for standard entries. Values up to 0xFFFF
// are such numbers, since real addresses lie above them. Null also counts as no record, so callers
// test for the end of the table first.
bool isRecord(const void* entry) { return reinterpret_cast<uintptr_t>(entry) > 0xFFFF; }

// Writes a null-terminated table in the notation of kExpectedModels, one word per slot with single
// blanks between, so that one string comparison covers both content and order. The events flag
// must fit the table, because it picks the type each record is read as.
std::string describeTable(const void* const* table, bool events) {
  std::ostringstream out;
  for (size_t i = 0; table[i]; ++i) {
    if (i) out << ' ';
    if (!isRecord(table[i])) {
      // A standard entry n is stored as its 16-bit complement, so subtracting from 0xFFFF gives n
      // back: 0xFFFF prints as ~0 and 0xFFE0 as ~31.
      out << '~' << 0xFFFF - reinterpret_cast<uintptr_t>(table[i]);
      continue;
    }
    const char* name = events ? static_cast<const VbEvent*>(table[i])->name : static_cast<const VbProperty*>(table[i])->name;
    // A name of one blank would be lost among the separators; the underscore keeps it visible as a
    // slot of its own.
    out << (std::strcmp(name, " ") == 0 ? "_" : name);
  }
  return out.str();
}

// Counts records and standard entries alike and leaves out the closing null, so a valid slot is
// always below the result.
size_t entries(const void* const* table) {
  size_t n = 0;
  while (table[n]) ++n;
  return n;
}

// The enumeration list's entries, in order.
std::vector<std::string> listEntries(const char* list) {
  std::vector<std::string> out;
  // The list is a run of null-terminated strings closed by an empty one. Each step passes the text
  // and its terminator, and the empty string ends the loop. A null list gives an empty vector.
  for (const char* p = list; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

class ControlModels : public ControlTest {};

// Checks the headers first, then the layout of both tables. Property records are only counted
// here; their contents are compared row by row in the next test.
TEST_F(ControlModels, EveryModelMatchesItsTables) {
  for (const ExpectedHeader& e : kExpectedHeaders) {
    SCOPED_TRACE(e.name);
    // The order column counts from 1 and the array from 0, so Connect with order 1 is read from
    // index 0.
    const VbcModelRecord* m = vbcModels()[static_cast<size_t>(e.order - 1)];
    // An assertion, because with the wrong model at this place the remaining header comparisons
    // would only add noise.
    ASSERT_STREQ(m->defaultName, e.name) << "registration order";
    EXPECT_EQ(m->version, 0x0200);
    EXPECT_STREQ(m->className, e.className);
    // Null is turned into an empty string on both sides, so a null base class and an empty one
    // compare as equal.
    EXPECT_STREQ(m->baseClass ? m->baseClass : "", e.baseClass ? e.baseClass : "");
    EXPECT_EQ(m->procedure, procedureNamed(e.procedure));
    EXPECT_EQ(m->flags, e.flags);
    EXPECT_EQ(m->classStyle, e.classStyle);
    EXPECT_EQ(m->windowStyle, e.windowStyle);
    EXPECT_EQ(m->instanceBytes, e.instanceBytes);
    EXPECT_EQ(m->toolboxBitmap, e.bitmap);
    EXPECT_EQ(m->valueProperty, e.valueProperty);
    EXPECT_EQ(m->defaultProperty, 0);
    EXPECT_EQ(m->defaultEvent, 0);
  }
  for (const ExpectedModel& e : kExpectedModels) {
    SCOPED_TRACE(e.name);
    const VbcModelRecord* m = vbcModelByName(e.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(describeTable(m->properties, false), e.slots);
    EXPECT_EQ(describeTable(m->events, true), e.events);
    // Counts the table's records against the rows for the model, so a new property without a row
    // is noticed. Connect has 21 slots, 8 of them standard entries, which leaves 13 records and
    // needs 13 rows.
    size_t records = 0;
    for (size_t i = 0; m->properties[i]; ++i) records += isRecord(m->properties[i]);
    size_t listed = 0;
    for (const ExpectedProperty& p : kExpectedProperties) listed += std::strcmp(p.model, e.name) == 0;
    EXPECT_EQ(records, listed) << "every record of the table is described";
  }
}

TEST_F(ControlModels, EveryPropertyRecordMatchesItsRow) {
  for (const ExpectedProperty& e : kExpectedProperties) {
    SCOPED_TRACE(std::string(e.model) + " slot " + std::to_string(e.slot));
    // Version 0x0200 and design time give the fullest form of the model: the table is not cut and
    // the enumeration lists are filled in. With an older version or at run time some slots or
    // lists expected here would be missing.
    VbcPreparedModel prepared = vbcPrepareModel(*vbcModelByName(e.model), 0x0200, true);
    // Stops before a slot beyond the end of the table is read. The next assertion does the same
    // for a standard entry, whose number must not be followed as a pointer.
    ASSERT_LT(static_cast<size_t>(e.slot), entries(prepared.model.properties));
    const void* entry = prepared.model.properties[e.slot];
    ASSERT_TRUE(isRecord(entry));
    const auto* p = static_cast<const VbProperty*>(entry);
    EXPECT_STREQ(p->name, e.name);
    EXPECT_EQ(p->flags & 0xFF, e.type);
    EXPECT_EQ(p->flags, e.flags);
    // For rows with -1 the offset in the record is left unchecked, whatever it holds.
    if (e.offset >= 0) {
      EXPECT_EQ(p->offset, e.offset);
    }
    EXPECT_EQ(p->defaultValue, e.defaultValue);
    EXPECT_EQ(p->enumMax, e.enumMax);
    EXPECT_EQ(p->info, 0);
    // The pFunction list is spread over two consecutive strings, 31477 and 31478, so it is loaded
    // with a count of 2; the other lists fit into one string.
    const char* list = e.list ? vbcLoadEnumList(e.list, e.list == 31477 ? 2 : 1) : nullptr;
    // Compares addresses, not text. It holds only if loading the same list again returns the same
    // memory, so a loader that made a new copy per call would fail here even with the right
    // strings.
    EXPECT_EQ(p->enumList, list);
  }
}

// Reads the lists from the fixture's design-time host first, then starts a run-time task and looks
// at the models its host was given.
TEST_F(ControlModels, ListsAreLoadedAtDesignTimeOnly) {
  const VbModel* command = host().model("DB_Command");
  ASSERT_TRUE(command);
  // Slot 24 of DB_Command is pFunction; a slot inserted before it in the table has to be followed
  // here.
  const auto* function = static_cast<const VbProperty*>(command->properties[24]);
  std::vector<std::string> items = listEntries(function->enumList);
  // Values 0 to 18 make 19 entries, in step with the enumMax of 18 in the property row. With only
  // the first of the two strings the list would be shorter.
  ASSERT_EQ(items.size(), 19u) << "two strings joined";
  // One-digit numbers carry a leading blank to line up with the two-digit ones, and the blank is
  // part of the expected text.
  EXPECT_EQ(items.front(), " 0 - None");
  EXPECT_EQ(items[10], "10 - Update");
  EXPECT_EQ(items.back(), "18 - Logoff");
  EXPECT_EQ(listEntries(static_cast<const VbProperty*>(host().model("Connect")->properties[12])->enumList),
            (std::vector<std::string>{"0 - Display All Errors", "1 - Display Design Errors", "2 - Don't Display Errors"}));

  // From here on host() is expected to be the one of task 2, so the design-time checks have to
  // come before this start.
  ASSERT_EQ(start(2, 0x0200, false), 1);
  for (const char* name : {"DB_Command", "Connect", "DB_Text", "ZGrid"}) {
    const VbModel* m = host().model(name);
    for (size_t i = 0; m->properties[i]; ++i)
      if (isRecord(m->properties[i])) {
        // Null is required, not just an empty list: a run-time model carries no pointer to the
        // strings.
        EXPECT_EQ(static_cast<const VbProperty*>(m->properties[i])->enumList, nullptr) << name << i;
      }
  }
}

// Prepares the five models separately and expects the same list address in each, so the strings
// exist once however many models use them.
TEST_F(ControlModels, TheQbeCaseListIsOneForFiveModels) {
  const struct {
    const char* model;
    int slot;
  } owners[] = {{"DB_RadioGroup", 35}, {"DB_List", 36}, {"DB_Combo", 40}, {"DB_Check", 33}, {"DB_Text", 36}};
  const char* list = nullptr;
  for (const auto& o : owners) {
    VbcPreparedModel prepared = vbcPrepareModel(*vbcModelByName(o.model), 0x0200, true);
    const auto* p = static_cast<const VbProperty*>(prepared.model.properties[o.slot]);
    EXPECT_STREQ(p->name, "pQBECase");
    // The first model supplies the address that the others are measured against. Should no model
    // have a list, it stays null and the last comparison fails on an empty vector.
    if (!list) list = p->enumList;
    EXPECT_EQ(p->enumList, list) << o.model;
  }
  EXPECT_EQ(listEntries(list), (std::vector<std::string>{"0 - Case Sensitive", "1 - Case Insensitive"}));
}

// Starts one host per version and compares table lengths. The cut falls at the entry ~31 and takes
// what follows with it: DB_Text ends in ~31 and goes from 40 slots to 39, while ZGrid has ~31 in
// slot 49 with two records behind it and goes from 52 to 49. Connect has no ~31 and keeps its 21.
TEST_F(ControlModels, AVersionOneHostGetsTablesCutAtStandardPropertyThirtyOne) {
  const struct {
    uint16_t version;
    size_t text, grid, connect;
    // Version expected in the DB_Text record: a cut model is marked 0x0100. A host of version
    // 0x0101 already gets the whole table and 0x0200.
    uint16_t textVersion;
  } hosts[] = {{0x0100, 39, 49, 21, 0x0100}, {0x0101, 40, 52, 21, 0x0200}, {0x0200, 40, 52, 21, 0x0200}};
  // Task 0 belongs to the fixture, so the hosts take tasks 2, 3 and 4. None is ended in between,
  // which lets three versions be started side by side.
  win::HTASK task = 2;
  for (const auto& h : hosts) {
    SCOPED_TRACE(h.version);
    ASSERT_EQ(start(task++, h.version, true), 1);
    EXPECT_EQ(entries(host().model("DB_Text")->properties), h.text);
    EXPECT_EQ(entries(host().model("ZGrid")->properties), h.grid);
    // A text count of 39 serves as the sign of a host that gets cut tables. The scroll bars have
    // ~31 in their last slot, 23, and so lose just that one.
    EXPECT_EQ(entries(host().model("DB_HScroll")->properties), h.text == 39 ? 23u : 24u);
    EXPECT_EQ(entries(host().model("DB_VScroll")->properties), h.text == 39 ? 23u : 24u);
    EXPECT_EQ(entries(host().model("Connect")->properties), h.connect);
    EXPECT_EQ(host().model("DB_Text")->version, h.textVersion);
    // Connect and Query have no ~31, so nothing is cut from them and they keep 0x0200 even for the
    // 1.0 host.
    EXPECT_EQ(host().model("Connect")->version, 0x0200);
    EXPECT_EQ(host().model("Query")->version, 0x0200);
  }
  // Looks at the static record after a 1.0 host has been served: the cut must be made on a copy,
  // or later hosts in the same process would get the short table too.
  EXPECT_EQ(entries(vbcModelByName("DB_Text")->properties), 40u) << "the library's own records stay whole";
}

}  // namespace
}  // namespace ctltest
