// Checks of what the builder's dialogs store: select, sort and grouping expressions, and WHERE and
// HAVING conditions. Parameter markers, quotes, NULL and the type of a literal against the field
// it is compared with are checked here; a literal of the wrong form is offered a conversion
// (quotes for character fields, the database's date and logical forms, the US number form) and
// the changed text replaces the entry. With validation on, what the builder cannot judge itself
// is prepared (never executed) by the data source's driver.
//
// A condition text is the field expression (leftLength characters), the operator, and the value
// from valueOffset on; an empty value part means the condition is judged only as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/query/qry_model.h"

// Value classes and expression kinds.
constexpr int16_t kClassChar = 1;
constexpr int16_t kClassNumber = 2;
constexpr int16_t kClassDate = 3;
constexpr int16_t kClassOther = -1;
constexpr int16_t kKindUnknown = 0;
constexpr int16_t kKindColumn = 1;
constexpr int16_t kKindString = 2;
constexpr int16_t kKindNumber = 3;
constexpr int16_t kKindNull = 4;
// Native type codes of logical, date and time columns.
constexpr uint16_t kNativeLogical = 110;
constexpr uint16_t kNativeDate = 111;
constexpr uint16_t kNativeTime = 112;

// What a check works on: the query (its tables, lists and parameters, and through its env the
// connection, the builder's flags and the owner of message boxes) and the validate option.
struct ExprCheckContext {
  QueryModel& model;
  bool validate = false;
};

// The class of a value type: 1 and 2 character, 3 to 7 number, 8 date, else -1.
int16_t bldTypeClass(uint16_t valueType);

// 1 accepted (text may have been replaced by a converted one), 0 refused with a message shown.
int bldCheckConditionValue(std::string& text, int leftLength, int valueOffset, win::HWND owner, bool having,
                           ExprCheckContext& ctx);
// 1 accepted, 0 refused; selectList: a select-list expression (aliases allowed unless the
// builder's flag 0x01 refuses them).
int bldCheckExpression(win::HWND owner, const char* text, bool selectList, ExprCheckContext& ctx);
// " FROM " and the tables in use, with their text-file options and aliases; nothing without any.
void bldAppendFromClause(std::string& out, const QueryModel& model);
// 0, 1 (the driver took the probe), another prepare result, or -1 (a subquery it refused).
int bldClassifyExpression(const char* text, int16_t* cls, int16_t* kind, uint16_t* nativeType, int32_t* length,
                          ExprCheckContext& ctx);
// The parameter type for a value of this class compared with this column.
uint8_t bldValueKind(int16_t cls, uint16_t nativeType, int32_t length, const ExprCheckContext& ctx);
// The value written as a literal for the field; false when it cannot be converted.
bool bldConvertValue(const char* field, const char* value, std::string& out, ExprCheckContext& ctx);
// True when a WHERE condition holds a parameter marker.
bool bldConditionsHaveParameters(const QueryModel& model);
// Sample values of a field: at most kSampleValuesMax distinct values are read, so that a large
// column does not fill the list for minutes; cut tells that more were there.
constexpr size_t kSampleValuesMax = 1000;
// The last item of a list that was cut: it tells, it is no value.
inline constexpr const char* kSampleCutItem = "(only the first 1000 values)";
struct SampleValues {
  std::vector<std::string> values;
  bool cut = false;
  bool hadColumns = false;
  int16_t error = 0;  // the manager's error id, native code and text, kept before the cursor closed
  int32_t nativeError = 0;
  std::string errorText;
  std::string sql;    // the statement that was run
};
// Reads the distinct values of the field over the query's tables and joins (useConditions: also
// its WHERE conditions without parameters, and its grouping). True when values were read.
bool bldReadSampleValues(const char* field, bool useConditions, ExprCheckContext& ctx, SampleValues& out);
// Fills the value combo's list: "NULL" alone for the operators IS and IS NOT, nothing with the
// option off, the values read otherwise (kept without reload unless the list is "NULL"). A
// cursor error is posted to the dialog (WM_USER + 12), the reading with its error left in *failed.
// 1 when values were read.
int bldLoadSampleValues(win::HWND valueCombo, win::HWND operatorCombo, const char* field, bool reload,
                        bool useConditions, bool sampleOption, ExprCheckContext& ctx, SampleValues* failed);

// The class of result column 1 of a prepared statement (its native type and length when asked).
int16_t bldDescribeFirstColumn(DrvStatement* statement, uint16_t* nativeType = nullptr, int32_t* length = nullptr);
