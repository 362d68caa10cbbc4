// The SQL function lists of the dialects: one custom resource (type RCDATA) per list, each a
// sequence of names written with "()" and each ended by a NUL, the sequence ended by an empty
// name.
#include "zmutl01/resources/resources.h"

#include <cstdint>

#include "platform/kernel/resource.h"

namespace {

// Windows' resource type number of raw data.
constexpr uint16_t kRcData = 10;

// 26 names; the literal's own terminator is the empty name that ends the list.
const char kVeldFunc[] =
    "AVG()\0COUNT()\0CTOD()\0DATE()\0DAY()\0DTOC()\0DTOS()\0IIF()\0LEFT()\0LEN()\0LOWER()\0"
    "LTRIM()\0MAX()\0MIN()\0MOD()\0MONTH()\0RIGHT()\0RTRIM()\0SPACE()\0STR()\0SUBSTR()\0"
    "SUM()\0TRIM()\0UPPER()\0VAL()\0YEAR()\0";
// 65 names; the literal's own terminator is the empty name that ends the list.
const char kSqlsvrFunc[] =
    "ABS()\0ACOS()\0ASCII()\0ASIN()\0ATAN()\0ATN2()\0AVG()\0CEILING()\0CHAR()\0"
    "CHARINDEX()\0COL_LENGTH()\0COL_NAME()\0CONVERT()\0COS()\0COT()\0COUNT()\0"
    "DATALENGTH()\0DATEADD()\0DATEDIFF()\0DATENAME()\0DATEPART()\0DB_ID()\0DB_NAME()\0"
    "DEGREES()\0DIFFERENCE()\0EXP()\0FLOOR()\0GETDATE()\0HOST_ID()\0HOST_NAME()\0"
    "INDEX_COL()\0ISNULL()\0LOG()\0LOG10()\0LOWER()\0LTRIM()\0MAX()\0MIN()\0OBJECT_ID()\0"
    "OBJECT_NAME()\0PATINDEX()\0PI()\0POWER()\0RADIANS()\0RAND()\0REPLICATE()\0REVERSE()\0"
    "RIGHT()\0ROUND()\0RTRIM()\0SIGN()\0SIN()\0SOUNDEX()\0SPACE()\0SQRT()\0STR()\0STUFF()\0"
    "SUBSTRING()\0SUM()\0SUSER_ID()\0SUSER_NAME()\0TAN()\0UPPER()\0USER_ID()\0USER_NAME()\0";
// 7 names; the literal's own terminator is the empty name that ends the list.
const char kIbmdbmFunc[] =
    "AVG()\0COUNT()\0MAX()\0MIN()\0SUM()\0LENGTH()\0SUBSTR()\0";
// 55 names; the literal's own terminator is the empty name that ends the list.
const char kOracleFunc[] =
    "ABS()\0ADD_MONTHS()\0ASCII()\0AVG()\0CEIL()\0CHR()\0CONCAT()\0CONVERT()\0COUNT()\0"
    "DECODE()\0DUMP()\0EXP()\0FLOOR()\0GREATEST()\0HEXTORAW()\0INITCAP()\0INSTR()\0"
    "LAST_DAY()\0LEAST()\0LENGTH()\0LN()\0LOG()\0LOWER()\0LPAD()\0LTRIM()\0MAX()\0MIN()\0"
    "MOD()\0MONTHS_BETWEEN()\0NEW_TIME()\0NEXT_DAY()\0NLS_INITCAP()\0NLS_LOWER()\0"
    "NLS_UPPER()\0NVL()\0POWER()\0RAWTOHEX()\0REPLACE()\0ROUND()\0RPAD()\0RTRIM()\0SIGN()\0"
    "SOUNDEX()\0SQRT()\0STDDEV()\0SUBSTR()\0SUM()\0SYSDATE()\0TO_CHAR()\0TO_DATE()\0"
    "TO_NUMBER()\0TRANSLATE()\0TRUNC()\0UPPER()\0VARIANCE()\0";
// 26 names; the literal's own terminator is the empty name that ends the list.
const char kParadoxFunc[] =
    "AVG()\0COUNT()\0CTOD()\0DATE()\0DAY()\0DTOC()\0DTOS()\0IIF()\0LEFT()\0LEN()\0LOWER()\0"
    "LTRIM()\0MAX()\0MIN()\0MOD()\0MONTH()\0RIGHT()\0RTRIM()\0SPACE()\0STR()\0SUBSTR()\0"
    "SUM()\0TRIM()\0UPPER()\0VAL()\0YEAR()\0";
// 26 names; the literal's own terminator is the empty name that ends the list.
const char kDb2Func[] =
    "AVG()\0CHAR()\0COUNT()\0DATE()\0DAY()\0DAYS()\0DECIMAL()\0DIGITS()\0FLOAT()\0HEX()\0"
    "HOUR()\0INTEGER()\0LENGTH()\0MAX()\0MICROSECOND()\0MIN()\0MINUTE()\0MONTH()\0"
    "SECOND()\0SUBSTR()\0SUM()\0TIME()\0TIMESTAMP()\0TRANSLATE()\0VALUE()\0YEAR()\0";
// 21 names; the literal's own terminator is the empty name that ends the list.
const char kXqlFunc[] =
    "AVG()\0COUNT()\0MAX()\0MIN()\0SUM()\0CONCAT()\0LCASE()\0LEFT()\0LENGTH()\0LOCATE()\0"
    "LTRIM()\0RIGHT()\0RTRIM()\0SUBSTRING()\0UCASE()\0CURDATE()\0CURTIME()\0DAYOFMONTH()\0"
    "MONTH()\0YEAR()\0NOW()\0";
// 54 names; the literal's own terminator is the empty name that ends the list.
const char kIngresFunc[] =
    "ABS()\0ANY()\0ASCII()\0AVG()\0CHAR()\0CHAREXTRACT()\0CONCAT()\0COS()\0COUNT()\0"
    "DATE()\0DATE_PART()\0DATE_TRUNC()\0DBA()\0DBMSINFO()\0DECIMAL()\0DOW()\0EXP()\0"
    "FLOAT4()\0FLOAT8()\0HEX()\0IFNULL()\0INT1()\0INT2()\0INT4()\0INTERVAL()\0LEFT()\0"
    "LENGTH()\0LOCATE()\0LOG()\0LOWERCASE()\0MAX()\0MIN()\0MOD()\0MONEY()\0PAD()\0RIGHT()\0"
    "SHIFT()\0SIN()\0SIZE()\0SQRT()\0SQUEEZE()\0SUM()\0TEXT()\0TRIM()\0UPPERCASE()\0"
    "USERNAME()\0VARCHAR()\0_BINTIM()\0_CPU_MS()\0_DATE()\0_DIO_CNT()\0_ET_SEC()\0_TIME()\0"
    "_VERSION()\0";
// 40 names; the literal's own terminator is the empty name that ends the list.
const char kXdbFunc[] =
    "ABS()\0AVG()\0CHAR()\0COUNT()\0DATE()\0DAY()\0DAYS()\0DECIMAL()\0DIGITS()\0FLOAT()\0"
    "HEX()\0HOUR()\0INTEGER()\0LENGTH()\0LOWER()\0MAX()\0MICROSECOND()\0MIN()\0MINUTE()\0"
    "MOD()\0MONTH()\0ROUND()\0SECOND()\0SIGN()\0SQRT()\0STRIP()\0SUBSTR()\0SUM()\0TIME()\0"
    "TIMESTAMP()\0TRANSLATE()\0TRUNCATE()\0UPPER()\0VALUE()\0YEAR()\0CONCAT()\0LEFT()\0"
    "RIGHT()\0ASCII()\0CEIL()\0";
// 73 names; the literal's own terminator is the empty name that ends the list.
const char kGupFunc[] =
    "AVG()\0COUNT()\0MAX()\0MIN()\0SUM()\0@ABS()\0@ACOS()\0@ASIN()\0@ATAN()\0@ATAN2()\0"
    "@CHAR()\0@CHOOSE()\0@CODE()\0@COS()\0@CTERM()\0@DATE()\0@DATETOCHAR()\0@DATEVALUE()\0"
    "@DAY()\0@DECIMAL()\0@DECODE()\0@EXACT()\0@EXP()\0@FACTORIAL()\0@FIND()\0@FULLP()\0"
    "@FV()\0@HALFP()\0@HEX()\0@HOUR()\0@IF()\0@INT()\0@ISNA()\0@LEFT()\0@LENGTH()\0@LN()\0"
    "@LOG()\0@LOWER()\0@MEDIAN()\0@MICROSECOND()\0@MID()\0@MINUTE()\0@MOD()\0@MONTH()\0"
    "@MONTHBEG()\0@NOW()\0@NULLVALUE()\0@PI()\0@PMT()\0@PROPER()\0@PV()\0@QUARTER()\0"
    "@QUARTERBEG()\0@RATE()\0@REPEAT()\0@REPLACE()\0@RIGHT()\0@ROUND()\0@SCAN()\0@SDV()\0"
    "@SECOND()\0@SIN()\0@SLN()\0@SQRT()\0@STRING()\0@SUBSTRING()\0@SYD()\0@TAN()\0@TERM()\0"
    "@TIME()\0@TIMEVALUE()\0@TRIM()\0@UPPER()\0";
// 21 names; the literal's own terminator is the empty name that ends the list.
const char kInfFunc[] =
    "ABS()\0AVG()\0COUNT()\0DATE()\0DAY()\0EXTEND()\0HEX()\0LENGTH()\0MAX()\0MDY()\0MIN()\0"
    "MOD()\0MONTH()\0ROUND()\0SUM()\0TODAY()\0TRUNC()\0USER()\0WEEKDAY()\0YEAR()\0"
    "CURRENT()\0";
// 8 names; the literal's own terminator is the empty name that ends the list.
const char kProFunc[] =
    "avg()\0count()\0max()\0min()\0sum()\0lookup()\0substring()\0string()\0";
// 7 names; the literal's own terminator is the empty name that ends the list.
const char kTdmFunc[] =
    "CONVERTTIMESTAMP()\0CURRENT()\0DATEFORMAT()\0DAYOFWEEK()\0EXTEND()\0"
    "JULIANTIMESTAMP()\0UPSHIFT()\0";




}  // namespace

std::span<const win::CustomResource> cmgFunctionLists() {
  // Function-local: MAKEINTRESOURCE is no constant, and the start-up may run before this file's
  // initialisers.
  static const win::CustomResource kFunctionLists[] = {
      {win::MAKEINTRESOURCE(kRcData), "VELDFUNC", kVeldFunc, sizeof kVeldFunc},
      {win::MAKEINTRESOURCE(kRcData), "SQLSVRFUNC", kSqlsvrFunc, sizeof kSqlsvrFunc},
      {win::MAKEINTRESOURCE(kRcData), "IBMDBMFUNC", kIbmdbmFunc, sizeof kIbmdbmFunc},
      {win::MAKEINTRESOURCE(kRcData), "ORACLEFUNC", kOracleFunc, sizeof kOracleFunc},
      {win::MAKEINTRESOURCE(kRcData), "PARADOXFUNC", kParadoxFunc, sizeof kParadoxFunc},
      {win::MAKEINTRESOURCE(kRcData), "DB2FUNC", kDb2Func, sizeof kDb2Func},
      {win::MAKEINTRESOURCE(kRcData), "XQLFUNC", kXqlFunc, sizeof kXqlFunc},
      {win::MAKEINTRESOURCE(kRcData), "INGRESFUNC", kIngresFunc, sizeof kIngresFunc},
      {win::MAKEINTRESOURCE(kRcData), "XDBFUNC", kXdbFunc, sizeof kXdbFunc},
      {win::MAKEINTRESOURCE(kRcData), "GUPFUNC", kGupFunc, sizeof kGupFunc},
      {win::MAKEINTRESOURCE(kRcData), "INFFUNC", kInfFunc, sizeof kInfFunc},
      {win::MAKEINTRESOURCE(kRcData), "PROFUNC", kProFunc, sizeof kProFunc},
      {win::MAKEINTRESOURCE(kRcData), "TDMFUNC", kTdmFunc, sizeof kTdmFunc},
  };
  return kFunctionLists;
}
