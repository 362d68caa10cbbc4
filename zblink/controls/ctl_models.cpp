// The twelve control models (see ctl_models.h). Each property record is written once and shared by
// every table it appears in; records that differ only in offset or flags stay separate.
#include "zblink/controls/ctl_models.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/kernel/resource.h"
#include "platform/user/dialog.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/resources/strings_controls.h"

namespace {

// Builds the constant descriptor tables of the control models and turns them into what a host can
// register. prop fills one property record; the tables mix pointers to such records with small
// standard numbers and close with a null. Registration walks the models in array order:
// vbcPrepareModel copies the property records, attaches the enumeration lists that vbcLoadEnumList
// joins from string resources, shortens the table for a 1.0 host, and the result goes to the host
// service. The addresses of the static records serve as identities when a list or an exempt model
// is looked up.
constexpr VbProperty prop(const char* name, uint32_t flags, uint8_t offset = 0, uint8_t enumMax = 0,
                          int32_t defaultValue = 0) {
  // The list pointer starts null and is filled only in the copies made by vbcPrepareModel, so the
  // records themselves can be constant.
  return VbProperty{name, flags, offset, 0, defaultValue, nullptr, enumMax, 0};
}
// Used for standard properties and standard events alike, depending on the table it stands in.
// Every property table begins with S(0) and the walk in vbcPrepareModel stops at the first null,
// so entry 0 must not encode as null.
#define S(n) VB_STD(n)

// Events.
constexpr uint16_t kTypesString[] = {6};
constexpr uint16_t kTypesInt[] = {1};
constexpr uint16_t kTypesIntInt[] = {1, 1};
// After the name come the parameter count and twice that count, then one type code per parameter:
// eError has 1, 2 and one code, eRecLeave has 2, 4 and two codes. Code 6 goes with String and code
// 1 with Integer in the parameter text, so these parts have to change together.
const VbEvent evError{"eError", 1, 2, kTypesString, "CtlName as String", 0};
const VbEvent evFetch{"eFetch", 1, 2, kTypesInt, "RowIndex as Integer", 0};
const VbEvent evRecLeave{"eRecLeave", 2, 4, kTypesIntInt, "RowIndex as Integer, AbortFunction as Integer", 0};
const VbEvent evChange{"Change", 0, 0, nullptr, nullptr, 0};
const VbEvent evClick{"Click", 0, 0, nullptr, nullptr, 0};
const VbEvent evDropDown{"DropDown", 0, 0, nullptr, nullptr, 0};
const VbEvent evDblClick{"DblClick", 0, 0, nullptr, nullptr, 0};
const VbEvent evListClick{"Click", 0, 0, nullptr, "", 0};
const VbEvent evListDblClick{"DblClick", 0, 0, nullptr, "", 0};

// Connect.
const VbProperty cnVisible = prop("pVisible", 0x804);
// Offsets are byte positions in the instance data, and neighbouring records show how much room a
// field has: pError at 4 has two bytes before pErrorDB at 6, which has four before pErrorText at
// 10. A record declared without an offset leaves it at 0.
const VbProperty cnError = prop("pError", 0x3C02, 4);
const VbProperty cnErrorDb = prop("pErrorDB", 0x3C03, 6);
const VbProperty cnErrorText = prop("pErrorText", 0x3C01, 10);
// The 2 is the highest choice, so 0, 1 and 2 are possible; their names come through kEnumLists.
const VbProperty cnErrorOption = prop("pErrorOption", 0x12606, 14, 2);
const VbProperty cnTranPending = prop("pTranPending", 0x5C04);
const VbProperty cnSource = prop("pSource", 0x114401);
const VbProperty cnLogonOption = prop("pLogonOption", 0x1A206, 17, 2);
const VbProperty cnLogonInfo = prop("pLogonInfo", 0x114401);
const VbProperty cnMode = prop("pMode", 0x5C02);
const VbProperty cnAbout = prop("About...", 0x805001);
const VbProperty cnAutoLogon = prop("pAutoLogon", 0x412204, 18);
const VbProperty cnEscEnabled = prop("pEscEnabled", 0x412204, 20);
// A slot number is the zero-based position in this array, standard entries included: pVisible is
// slot 7 and pError slot 9. Inserting or dropping an entry would renumber every later slot.
const void* const cnProps[] = {S(0), S(1), S(20), S(5), S(6), S(7), S(8), &cnVisible, S(25), &cnError, &cnErrorDb,
                               &cnErrorText, &cnErrorOption, &cnTranPending, &cnSource, &cnLogonOption, &cnLogonInfo,
                               &cnMode, &cnAbout, &cnAutoLogon, &cnEscEnabled, nullptr};
const void* const cnEvents[] = {&evError, nullptr};

// Query.
const VbProperty qyBackColor = prop("pBackColor", 0x805);
const VbProperty qyVisible = prop("pVisible", 0x804);
// Has an enumMax but no row in kEnumLists, so its list stays null even when lists are asked for.
const VbProperty qyDragMode = prop("pDragMode", 0x806, 0, 1);
const VbProperty qyDragIcon = prop("pDragIcon", 0x80C);
const VbProperty qyError = prop("pError", 0x3E02, 4);
const VbProperty qyErrorDb = prop("pErrorDB", 0x3E03, 6);
const VbProperty qyErrorText = prop("pErrorText", 0x3E01, 10);
const VbProperty qyErrorOption = prop("pErrorOption", 0x12606, 14, 2);
const VbProperty qyTranPending = prop("pTranPending", 0x15E04, 15);
const VbProperty qyHdbc = prop("pHDBC", 0x12E02, 17);
const VbProperty qyHstmt = prop("pHSTMT", 0x12E02, 19);
const VbProperty qyTables = prop("pTables", 0x11A601, 39);
const VbProperty qyWhere = prop("pWhere", 0x11A201, 43);
const VbProperty qyDistinct = prop("pDistinct", 0x1A604, 47);
const VbProperty qyConnectName = prop("pConnectName", 0x112601, 49);
const VbProperty qyRandEnabled = prop("pRandEnabled", 0x12E04, 53);
const VbProperty qyRecNumber = prop("pRecNumber", 0x13E03, 55);
// Offset order and slot order are independent. This record has the highest offset of the query
// table, 78, yet sits at slot 25, before pVersion at slot 28 with offset 71. The value still has
// to fit within the 88 instance bytes given in mdQuery.
const VbProperty qyRecCount = prop("pRecCount", 0x15E03, 78);
const VbProperty qyAbout = prop("About...", 0x841001);
const VbProperty qyRowIndex = prop("pRowIndex", 0x12E02, 69);
// The zero is the enumMax argument and the 1 the default value. Only this record and grVersion
// have a default other than 0.
const VbProperty qyVersion = prop("pVersion", 0x412E02, 71, 0, 1);
const VbProperty qySelect = prop("pSelect", 0x5801);
const VbProperty qyMode = prop("pMode", 0x5802);
const VbProperty qyBlank = prop(" ", 0x412A04, 73);
const VbProperty qyQueryType = prop("pQueryType", 0x412606, 75, 1);
const void* const qyProps[] = {S(0), S(1), &qyBackColor, S(5), S(6), S(7), S(8), &qyVisible, S(20), &qyDragMode,
                               &qyDragIcon, S(25), &qyError, &qyErrorDb, &qyErrorText, &qyErrorOption, &qyTranPending,
                               &qyHdbc, &qyHstmt, &qyTables, &qyWhere, &qyDistinct, &qyConnectName, &qyRandEnabled,
                               &qyRecNumber, &qyRecCount, &qyAbout, &qyRowIndex, &qyVersion, &qySelect, &qyMode,
                               &qyBlank, &qyQueryType, nullptr};
const void* const qyEvents[] = {&evFetch, &evRecLeave, &evError, nullptr};

// Records the text, combo, list, check and radio-group controls share.
const VbProperty fdQueryName = prop("pQueryName", 0x11A601, 4);
// The shared fields run up to pChanged at 32, and the controls' own fields start at 34, for
// example MultiLine, pCheckValues, pButtons and pPictureFormat. Moving a shared record moves it in
// every table that lists it, DB_Picture's included, and past 33 it would overlap those private
// fields.
const VbProperty fdQueryExpr = prop("pQueryExpr", 0x11A601, 18);
const VbProperty fdFormatString = prop("pFormatString", 0x124401);
const VbProperty fdQbeValue = prop("pQBEValue", 0x12601, 26);
const VbProperty fdRecState = prop("pRecState", 0x13E02, 30);
const VbProperty fdChanged = prop("pChanged", 0x13E04, 32);
const VbProperty fdListQName = prop("pListQName", 0x11A601, 34);
// Only the combo and list tables use the two list query records. They fill bytes 34 to 41, so
// Sorted follows at 42 in both controls.
const VbProperty fdListQExpr = prop("pListQExpr", 0x11A601, 38);
const VbProperty fdSelLength = prop("SelLength", 0x4C03);
const VbProperty fdSelStart = prop("SelStart", 0x4C03);
const VbProperty fdSelText = prop("SelText", 0x4C01);
const VbProperty fdListCount = prop("ListCount", 0x5C02);
const VbProperty fdListIndex = prop("ListIndex", 0x4C02);
const VbProperty fdList = prop("List", 0x4D01);

// DB_Text.
const VbProperty txText = prop("Text", 0x114401);
const VbProperty txMultiLine = prop("MultiLine", 0x13604, 34);
const VbProperty txScrollBars = prop("ScrollBars", 0x13606, 36, 3);
const VbProperty txBorderStyle = prop("BorderStyle", 0x13606, 37, 3);
const VbProperty txQbeCase = prop("pQBECase", 0x12606, 52, 1);
const VbProperty txKey = prop("pKey", 0x412204, 53);
// Text is slot 12, the number mdText gives as its value property. S(31) is the last of 40 entries,
// so a 1.0 host gets the first 39.
const void* const txProps[] = {S(0), S(1), S(20), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11), &txText,
                               S(13), S(18), S(14), S(15), S(16), S(17), S(21), S(22), S(19), S(24), S(25),
                               &fdQueryName, &fdQueryExpr, &fdFormatString, &fdQbeValue, &fdRecState, &fdChanged,
                               &txMultiLine, &txScrollBars, &txBorderStyle, &fdSelLength, &fdSelStart, &fdSelText,
                               &txQbeCase, S(2), &txKey, S(31), nullptr};
const void* const txEvents[] = {&evChange, S(2), S(3), S(4), S(5), S(6), S(7), S(8), nullptr};

// DB_Combo.
const VbProperty cbSorted = prop("Sorted", 0x13604, 42);
const VbProperty cbStyle = prop("Style", 0x15406, 0, 2);
const VbProperty cbQbeCase = prop("pQBECase", 0x12606, 67, 1);
const VbProperty cbKey = prop("pKey", 0x412204, 79);
// S(27) at slot 23 is the value property named in mdCombo. The list table has no such entry, so
// the shared field records sit one slot lower there: pQueryName is slot 24 here and 23 in lsProps.
// Code that goes by slot cannot use one number for both controls.
const void* const cbProps[] = {S(0), S(1), S(20), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(13),
                               S(18), S(14), S(15), S(16), S(17), S(21), S(22), S(19), S(24), S(25), S(27),
                               &fdQueryName, &fdQueryExpr, &fdFormatString, &fdQbeValue, &fdRecState, &fdChanged,
                               &fdListQName, &fdListQExpr, &cbSorted, &cbStyle, &fdListCount, &fdListIndex, &fdList,
                               &fdSelLength, &fdSelStart, &fdSelText, &cbQbeCase, S(2), &cbKey, S(31), nullptr};
const void* const cbEvents[] = {&evChange, &evClick, S(2), S(3), &evDropDown, S(4), S(5), S(6), S(7), S(8), S(1),
                                nullptr};

// DB_List.
const VbProperty lsSorted = prop("Sorted", 0x213604, 42);
const VbProperty lsText = prop("Text", 0x5C01);
const VbProperty lsQbeCase = prop("pQBECase", 0x12606, 59, 1);
const VbProperty lsKey = prop("pKey", 0x412204, 61);
const void* const lsProps[] = {S(0), S(1), S(20), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(13),
                               S(18), S(14), S(15), S(16), S(17), S(21), S(22), S(19), S(24), S(25), &fdQueryName,
                               &fdQueryExpr, &fdFormatString, &fdQbeValue, &fdRecState, &fdChanged, &fdListQName,
                               &fdListQExpr, &lsSorted, &fdListCount, &fdListIndex, &fdList, &lsText, &lsQbeCase, S(2),
                               &lsKey, S(31), nullptr};
const void* const lsEvents[] = {&evListClick, &evListDblClick, S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10),
                                S(11), nullptr};

// DB_Check.
const VbProperty ckCheckValues = prop("pCheckValues", 0x1A601, 34);
const VbProperty ckUnCheckValue = prop("pUnCheckValue", 0x1A601, 38);
// Has no offset of its own; the enumMax of 2 gives three states, named by kStrCheckValues.
const VbProperty ckValue = prop("Value", 0x14406, 0, 2);
const VbProperty ckQbeCase = prop("pQBECase", 0x12606, 43, 1);
const VbProperty ckKey = prop("pKey", 0x412204, 45);
const void* const ckProps[] = {S(0), S(1), S(20), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(12),
                               S(13), S(18), S(14), S(15), S(16), S(17), S(21), S(22), S(19), S(24), S(25),
                               &fdQueryName, &fdQueryExpr, &fdFormatString, &fdQbeValue, &fdRecState, &fdChanged,
                               &ckCheckValues, &ckUnCheckValue, &ckValue, &ckQbeCase, S(2), &ckKey, S(31), nullptr};
const void* const ckEvents[] = {S(0), S(2), S(3), S(4), S(5), S(6), S(7), S(8), nullptr};

// DB_RadioGroup.
const VbProperty rgBorderStyle = prop("BorderStyle", 0x14406, 0, 3);
const VbProperty rgXxx = prop("XXX", 0x801);
const VbProperty rgButtons = prop("pButtons", 0x1A601, 34);
const VbProperty rgStyle = prop("Style", 0x13606, 38, 1);
const VbProperty rgValue = prop("Value", 0x14402);
const VbProperty rgQbeCase = prop("pQBECase", 0x12606, 41, 1);
const VbProperty rgKey = prop("pKey", 0x412204, 44);
// rgBorderStyle and rgXxx take slots 4 and 12, where the check table has S(4) and S(12); those two
// standard entries follow after Value instead. This keeps the shared field records in line with
// DB_Check, with pQueryName at slot 24 in both.
const void* const rgProps[] = {S(0), S(1), S(20), S(3), &rgBorderStyle, S(5), S(6), S(7), S(8), S(9), S(10), S(11),
                               &rgXxx, S(13), S(18), S(14), S(15), S(16), S(17), S(21), S(22), S(19), S(24), S(25),
                               &fdQueryName, &fdQueryExpr, &fdFormatString, &fdQbeValue, &fdRecState, &fdChanged,
                               &rgButtons, &rgStyle, &rgValue, S(4), S(12), &rgQbeCase, S(2), &rgKey, S(31), nullptr};
const void* const rgEvents[] = {&evClick, S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), nullptr};

// DB_Picture.
const VbProperty pxFontSize = prop("pFontSize", 0x801);
const VbProperty pxFontBold = prop("pFontBold", 0x804);
const VbProperty pxFontItalic = prop("pFontItalic", 0x804);
const VbProperty pxFontStrike = prop("pFontStrike", 0x804);
const VbProperty pxFontUnder = prop("pFontUnder", 0x804);
// Has an offset, unlike the shared fdFormatString; 22 falls between pQueryExpr at 18 and pQBEValue
// at 26.
const VbProperty pxFormatString = prop("pFormatString", 0x12E01, 22);
const VbProperty pxQbeValue = prop("pQBEValue", 0x2E01, 26);
// Allows formats 0 to 3. The value has a single byte, since pFileName starts at 35.
const VbProperty pxPictureFormat = prop("pPictureFormat", 0x12606, 34, 3);
const VbProperty pxFileName = prop("pFileName", 0x11A601, 35);
const VbProperty pxPicture = prop("Picture", 0x1A60C, 39);
const VbProperty pxStretch = prop("pStretch", 0x12604, 41);
const VbProperty pxAutoSize = prop("AutoSize", 0x12604, 43);
const VbProperty pxFilePath = prop("pFilePath", 0x11A601, 45);
const VbProperty pxBlank = prop(" ", 0x12E06, 49, 1);
// Five font records fill slots 13 to 17, where the combo and list tables have standard entries.
// Picture is slot 31, pStretch 32 and AutoSize 33. The picture procedure tests for the last two by
// number, so an entry inserted before them would send property sets to the wrong case.
const void* const pxProps[] = {S(0), S(1), S(20), S(3), S(28), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(13),
                               &pxFontSize, &pxFontBold, &pxFontItalic, &pxFontStrike, &pxFontUnder, S(21), S(22),
                               S(19), S(24), S(25), &fdQueryName, &fdQueryExpr, &pxFormatString, &pxQbeValue,
                               &fdRecState, &fdChanged, &pxPictureFormat, &pxFileName, &pxPicture, &pxStretch,
                               &pxAutoSize, &pxFilePath, &pxBlank, S(2), S(31), nullptr};
const void* const pxEvents[] = {&evChange, S(0), S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11),
                                nullptr};

// DB_Command.
const VbProperty cmQueryName = prop("pQueryName", 0x112601, 4);
// The highest choice is 18, so there are 19, and this is the one list built from two string
// resources. The value has one byte, from 8 up to pRowIndex at 9.
const VbProperty cmFunction = prop("pFunction", 0x12606, 8, 18);
const VbProperty cmRowIndex = prop("pRowIndex", 0x13E02, 9);
const VbProperty cmRecNumber = prop("pRecNumber", 0x12603, 11);
const VbProperty cmBefore = prop("pBefore", 0x12604, 15);
const VbProperty cmSql = prop("pSQL", 0x112601, 17);
const VbProperty cmConnectName = prop("pConnectName", 0x112601, 21);
const VbProperty cmValue = prop("Value", 0x4C04);
const void* const cmProps[] = {S(0), S(1), S(20), S(3), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(12), S(13),
                               S(18), S(14), S(15), S(16), S(17), S(21), S(22), S(19), S(24), S(25), &cmQueryName,
                               &cmFunction, &cmRowIndex, &cmRecNumber, &cmBefore, &cmSql, &cmConnectName, S(2),
                               &cmValue, S(31), nullptr};
const void* const cmEvents[] = {S(0), S(2), S(3), S(4), S(5), S(6), S(7), S(8), nullptr};

// DB_HScroll and DB_VScroll: one property table and one event table.
const VbProperty scMin = prop("Min", 0x12603, 8);
const VbProperty scMax = prop("Max", 0x12603, 12);
const VbProperty scSmallChange = prop("SmallChange", 0x12603, 16);
const VbProperty scLargeChange = prop("LargeChange", 0x12603, 20);
const VbProperty scValue = prop("Value", 0x12403, 24);
const VbProperty scMaxOption = prop("pMaxOption", 0x12606, 28, 2);
// Lists cmQueryName, so a change to that record reaches DB_Command and both scroll bars. Value is
// slot 20, the value property of both scroll models.
const void* const scProps[] = {S(0), S(1), S(20), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(21), S(22), S(19),
                               S(24), S(25), &cmQueryName, &scMin, &scMax, &scSmallChange, &scLargeChange, &scValue,
                               &scMaxOption, S(2), S(31), nullptr};
const void* const scEvents[] = {&evChange, S(2), S(3), S(4), S(5), S(6), S(7), S(8), nullptr};

// ZGrid.
const VbProperty grCol = prop("pCol", 0x2C02, 21);
const VbProperty grColCount = prop("pColCount", 0x3802, 23);
const VbProperty grColHeader = prop("pColHeader", 0x12601, 25);
const VbProperty grColWidth = prop("pColWidth", 0x12601, 29);
const VbProperty grDistinct = prop("pDistinct", 0x12204, 33);
// The error fields and pTranPending have the same offsets as in Query: 4, 6, 10, 14 and 15. Apart
// from pErrorOption their flags differ, so the grid needs records of its own.
const VbProperty grError = prop("pError", 0x3802, 4);
const VbProperty grErrorDb = prop("pErrorDB", 0x3803, 6);
const VbProperty grErrorOption = prop("pErrorOption", 0x12606, 14, 2);
const VbProperty grErrorText = prop("pErrorText", 0x3801, 10);
const VbProperty grFormatString = prop("pFormatString", 0x124401);
const VbProperty grQueryExpr = prop("pQueryExpr", 0x112201, 39);
const VbProperty grRec = prop("pRec", 0x2C03, 43);
const VbProperty grRecCount = prop("pRecCount", 0x5803);
const VbProperty grRecNumber = prop("pRecNumber", 0x3803, 51);
const VbProperty grRowCount = prop("pRowCount", 0x3802, 55);
const VbProperty grRowHeight = prop("pRowHeight", 0x14402);
const VbProperty grTables = prop("pTables", 0x112201, 59);
const VbProperty grText = prop("Text", 0x5801);
const VbProperty grTranPending = prop("pTranPending", 0x3E04, 15);
const VbProperty grWhere = prop("pWhere", 0x112201, 63);
const VbProperty grConnectName = prop("pConnectName", 0x112601, 67);
const VbProperty grVersion = prop("pVersion", 0x412E02, 71, 0, 1);
// The digits in the names of the blank records are their slots in grProps: 44, 45 and 50. They
// hold these positions, so that pSelect is slot 46 and pMode slot 47.
const VbProperty grBlank44 = prop(" ", 0x12E04, 73);
const VbProperty grBlank45 = prop(" ", 0x12E04, 75);
const VbProperty grSelect = prop("pSelect", 0x5C01);
const VbProperty grMode = prop("pMode", 0x5C02);
const VbProperty grBlank50 = prop(" ", 0x412A04, 83);
const VbProperty grQueryType = prop("pQueryType", 0x414406, 0, 1);
// S(31) is slot 49 and not the last entry here. Shortening for a 1.0 host therefore also drops
// slots 50 and 51, leaving 49 entries of 52.
const void* const grProps[] = {S(0), S(1), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(13), S(18), S(14),
                               S(15), S(16), S(17), S(19), S(24), S(20), S(21), S(22), S(25), &grCol, &grColCount,
                               &grColHeader, &grColWidth, &grDistinct, &grError, &grErrorDb, &grErrorOption,
                               &grErrorText, &grFormatString, &grQueryExpr, &grRec, &grRecCount, &grRecNumber,
                               &grRowCount, &grRowHeight, &grTables, &grText, &grTranPending, &grWhere,
                               &grConnectName, &grVersion, &grBlank44, &grBlank45, &grSelect, &grMode, S(2), S(31),
                               &grBlank50, &grQueryType, nullptr};
const void* const grEvents[] = {&evClick, &evDblClick, S(2), S(3), S(4), S(5), S(6), S(7), S(8), &evError, nullptr};
#undef S

// version, flags, procedure, class style, window style, instance bytes, bitmap, default name, class
// name, base class, properties, events, default property, default event, value property.
const VbModel mdConnect{0x0200, 0x70, CONNECTCTLPROC, 0x0003, 0x00800000, 42, 16000, "Connect", "ConnectClass",
                        nullptr, cnProps, cnEvents, 0, 0, 0};
const VbModel mdQuery{0x0200, 0x30, QUERYCTLPROC, 0x0003, 0x00800000, 88, 4000, "Query", "QueryClass", nullptr,
                      qyProps, qyEvents, 0, 0, 0};
// Value property 31 is the Picture slot of pxProps. The base class is null because the control's
// own procedure does the painting.
const VbModel mdPicture{0x0200, 0x36, PIXCTLPROC, 0x0003, 0x00800000, 62, 5000, "DB_Picture", "DB_PictureClass",
                        nullptr, pxProps, pxEvents, 0, 0, 31};
// The base class names the Windows control this one builds on, here the edit control.
const VbModel mdText{0x0200, 0x37, TEXTCTLPROC, 0x0003, 0x00800080, 61, 6000, "DB_Text", "DB_TextClass", "Edit",
                     txProps, txEvents, 0, 0, 12};
const VbModel mdCommand{0x0200, 0x36, PUSHCTLPROC, 0x0003, 0x40000000, 29, 7000, "DB_Command", "DB_CommandClass",
                        "Button", cmProps, cmEvents, 0, 0, 0};
const VbModel mdRadioGroup{0x0200, 0x37, RADIOCTLPROC, 0x0003, 0x00000000, 68, 9000, "DB_RadioGroup",
                           "DB_RadioGroupClass", nullptr, rgProps, rgEvents, 0, 0, 32};
const VbModel mdCheck{0x0200, 0x26, CHECKCTLPROC, 0x0003, 0x40000005, 53, 8000, "DB_Check", "DB_CheckClass", "Button",
                      ckProps, ckEvents, 0, 0, 32};
const VbModel mdCombo{0x0200, 0x37, COMBOCTLPROC, 0x0003, 0x06200002, 91, 10000, "DB_Combo", "DB_ComboClass",
                      "Combobox", cbProps, cbEvents, 0, 0, 23};
const VbModel mdList{0x0200, 0x37, LISTCTLPROC, 0x0009, 0x00B00001, 69, 11000, "DB_List", "DB_ListClass", "Listbox",
                     lsProps, lsEvents, 0, 0, 35};
const VbModel mdHScroll{0x0200, 0x36, SCROLLCTLPROC, 0x0003, 0x40000000, 35, 12000, "DB_HScroll", "DB_HScrollClass",
                        "Scrollbar", scProps, scEvents, 0, 0, 20};
// Shares procedure, tables and instance size with mdHScroll. The low bit of the window style,
// 0x40000001 against 0x40000000, makes Windows draw the bar vertically.
const VbModel mdVScroll{0x0200, 0x37, SCROLLCTLPROC, 0x0003, 0x40000001, 35, 13000, "DB_VScroll", "DB_VScrollClass",
                        "Scrollbar", scProps, scEvents, 0, 0, 20};
const VbModel mdGrid{0x0200, 0x73, DBGRIDCTLPROC, 0x000B, 0x42B00000, 130, 14000, "ZGrid", "ZGrid", nullptr, grProps,
                     grEvents, 0, 0, 39};

// Holds pointers to the originals and not copies, which the address comparisons in vbcPrepareModel
// depend on.
const VbModel* const kModels[] = {&mdConnect, &mdQuery,    &mdPicture, &mdText,    &mdCommand, &mdRadioGroup,
                                  &mdCheck,   &mdCombo,    &mdList,    &mdHScroll, &mdVScroll, &mdGrid};

// Which record takes which enumeration list (first string, count).
struct EnumListOf {
  // Compared by address, so only the static record finds its list and a copy of it does not.
  const VbProperty* record;
  uint16_t first;
  uint16_t count;
};
// A row covers the resource strings from first to first + count - 1. Several records may use the
// same strings, as the three pErrorOption records do, and then share one cached list.
const EnumListOf kEnumLists[] = {
    {&cnErrorOption, kStrErrorOptions, 1}, {&cnLogonOption, kStrLogonOptions, 1},
    {&qyErrorOption, kStrErrorOptions, 1}, {&qyQueryType, kStrQueryTypes, 1},
    {&pxPictureFormat, kStrPictureFormats, 1}, {&txBorderStyle, kStrBorderStyles, 1},
    {&txScrollBars, kStrScrollBars, 1},    {&rgQbeCase, kStrQbeCases, 1},
    {&lsQbeCase, kStrQbeCases, 1},         {&cbQbeCase, kStrQbeCases, 1},
    {&ckQbeCase, kStrQbeCases, 1},         {&txQbeCase, kStrQbeCases, 1},
    {&cmFunction, kStrFunctions, 2},       {&rgBorderStyle, kStrBorderStyles, 1},
    {&rgStyle, kStrRadioStyles, 1},        {&ckValue, kStrCheckValues, 1},
    {&cbStyle, kStrComboStyles, 1},        {&scMaxOption, kStrMaxOptions, 1},
    {&grErrorOption, kStrErrorOptions, 1}, {&grQueryType, kStrQueryTypes, 1},
};

// Takes the entry as it stands in the static table. A record without a row, or a standard number,
// gives null.
const EnumListOf* enumListOf(const void* entry) {
  for (const EnumListOf& e : kEnumLists)
    if (e.record == entry) return &e;
  return nullptr;
}

// Standard entries are small numbers carried in a pointer and fit in 16 bits, while a record's
// address lies above 0xFFFF. This has to be asked before an entry is dereferenced, since a
// standard number points at nothing.
bool isRecord(const void* entry) { return reinterpret_cast<uintptr_t>(entry) > 0xFFFF; }

}  // namespace

std::span<const VbcModelRecord* const> vbcModels() { return kModels; }

const VbcModelRecord* vbcModelByName(const char* name) {
  // Compares the default name and not the class name, so "Connect" finds a model and
  // "ConnectClass" does not. The name must not be null, as strcmp reads it.
  for (const VbModel* m : kModels)
    if (std::strcmp(m->defaultName, name) == 0) return m;
  return nullptr;
}

const char* vbcLoadEnumList(uint16_t first, uint16_t count) {
  // The records given to a host point into these strings, so an entry must not be erased or
  // changed. A map does not move its nodes on insertion, which keeps earlier pointers valid as
  // lists are added.
  static std::map<uint32_t, std::string> lists;  // the library's lists, never freed
  // First goes in the upper half and count in the lower: first 100 with count 2 gives 100 * 65536
  // + 2 = 6553602. The same first string with another count is a list of its own.
  const uint32_t key = static_cast<uint32_t>(first) << 16 | count;
  auto it = lists.find(key);
  if (it != lists.end()) return it->second.c_str();
  std::string joined;
  for (uint16_t i = 0; i < count; ++i) {
    char buffer[512];
    // Returns the length without the terminator. The buffer takes 511 characters and the
    // terminator, so a longer string would be cut.
    int n = win::LoadString(vbcModuleInstance(), static_cast<uint16_t>(first + i), buffer, sizeof buffer);
    // One missing or empty string gives up the whole list. Nothing has been cached by then, so a
    // later call tries again.
    if (n <= 0) return nullptr;
    joined.append(buffer, static_cast<size_t>(n));
  }
  // Character 1 ends each entry in the resource text. Two strings holding A, 1 and B, 1 join to A,
  // 1, B, 1 and become A, 0, B, 0. The string keeps its length separately, so the embedded zeros
  // survive the move into the map.
  for (char& c : joined)
    if (c == '\x01') c = '\0';
  // The last entry's terminator is in the text; the string's own one ends the list.
  return lists.emplace(key, std::move(joined)).first->second.c_str();
}

VbcPreparedModel vbcPrepareModel(const VbcModelRecord& model, uint16_t hostVersion, bool withLists) {
  VbcPreparedModel out;
  // The copy still points at the static event table; only its properties pointer is redirected, at
  // the end.
  out.model = model;
  size_t count = 0;
  while (model.properties[count]) ++count;
  // A 1.0 host knows no standard property 31: its entry ends the table, for every model but the
  // two whose tables never held it.
  const bool trim = hostVersion == 0x0100 && &model != &mdConnect && &model != &mdQuery;
  // The version is lowered together with the table, so Connect and Query keep 0x0200 even for a
  // 1.0 host. They are recognised by address, so callers must pass the static record and not a
  // copy.
  if (trim) {
    out.model.version = 0x0100;
    // Setting count to i both shortens the table and ends this loop.
    for (size_t i = 0; i < count; ++i)
      if (model.properties[i] == VB_STD(31)) count = i;
  }
  // propTable will hold pointers into props, so props must not reallocate while it is filled. The
  // count is an upper bound, since standard entries take no place in props.
  out.props.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const void* entry = model.properties[i];
    if (!isRecord(entry)) {
      out.propTable.push_back(entry);
      continue;
    }
    out.props.push_back(*static_cast<const VbProperty*>(entry));
    // Looks up the original entry, because the copy just made has another address. If a string is
    // missing the list is null and the property is still registered, without names.
    const EnumListOf* list = withLists ? enumListOf(entry) : nullptr;
    out.props.back().enumList = list ? vbcLoadEnumList(list->first, list->count) : nullptr;
    out.propTable.push_back(&out.props.back());
  }
  out.propTable.push_back(nullptr);
  // These pointers survive the return, because a moved vector keeps its buffer. A copy of the
  // prepared model would still point into the vectors of the one it was made from and must not
  // outlive it.
  out.model.properties = out.propTable.data();
  return out;
}

bool vbcRegisterModels(uint16_t hostVersion) {
  const VbcTaskSlot* slot = vbcTaskSlot();
  // Without a task slot the lists are left out, as at run time, and no strings are loaded.
  const bool withLists = slot && !slot->runTime;
  for (const VbModel* m : kModels) {
    // Lives for one pass only: the record and both vectors are gone after the host call, while the
    // enumeration lists stay.
    VbcPreparedModel prepared = vbcPrepareModel(*m, hostVersion, withLists);
    // The first refusal ends the loop, and models accepted in earlier passes are not withdrawn.
    if (!vbhostServices()->s0_registerModel(vbcModuleInstance(), &prepared.model)) return false;
  }
  return true;
}
