/* The C API of libzblink.so: connections and statements by small integer handles, fetching,
   column values and conversions, record changes, transactions, catalog lists, errors and tracing.

   Threads: the API is single-threaded per process. A process is one program; make every call of
   it from one thread at a time.

   Widths: "int" values are 16 bits (int16_t), "long" values 32 bits (int32_t), float 4 bytes and
   double 8 bytes; pointers are native. Handles are 1 to 79; 0 is a failure.

   Results: a function whose result is an error code returns what zbErr() gives right after the
   call (0 for success). Other functions return a fixed value on failure (0 for a handle, NULL for a
   text, -1 for a count, record number or column property, 0 or 0.0 for a column value) and keep
   the reason for zbErr(). Negative codes: -1 value cut short, -2 null value, -3 out of memory,
   -4 dialog cancelled, -5 no record, -6/-7/-8 lock results.

   The library exports the upper-case names (ZBCONNECT, ZBEXECSQL, ...); the mixed-case names
   (zbConnect, zbExecSQL, ...) are macros for them unless ZBLINK_NO_MIXED_CASE is defined. */
#ifndef ZBLINK_H
#define ZBLINK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
/* Marks the declaration for export even when the library is built with hidden visibility as the
   default. With other compilers the macro is empty and adds nothing to the declaration. */
#define ZBLINK_API __attribute__((visibility("default")))
#else
#define ZBLINK_API
#endif

#ifdef __cplusplus
/* An exception that reaches the edge of one of these functions ends the program through
   std::terminate instead of unwinding into the caller, which may be C code. C has no such keyword,
   so there the macro is empty. */
#define ZBLINK_NOEXCEPT noexcept
extern "C" {
#else
#define ZBLINK_NOEXCEPT
#endif

/* Error codes other than message ids. */
#define ZB_VALUE_CUT (-1)
/* A column value of 0 is ambiguous by itself: zbValLong gives 0 for a stored zero, for a null and
   for a failure. Only zbErr(), asked before the next call, tells them apart, with 0, -2 or another
   code. */
#define ZB_NULL_VALUE (-2)
#define ZB_NO_MEMORY (-3)
#define ZB_CANCELLED (-4)
#define ZB_NO_RECORD (-5)
#define ZB_LOCK_NO_MATCH (-6)
#define ZB_LOCK_SEVERAL (-7)
#define ZB_LOCK_CHANGED (-8)
/* Unlike the codes above, this one is positive. Test a result for != 0, because a test for < 0
   would let a database error pass as success. */
#define ZB_DATABASE_ERROR 4

/* Value types of columns and conversions. */
#define ZB_TYPE_CHAR 1
#define ZB_TYPE_VARCHAR 2
#define ZB_TYPE_DECIMAL 3
#define ZB_TYPE_LONG 4
#define ZB_TYPE_INT 5
#define ZB_TYPE_FLOAT 6
#define ZB_TYPE_DOUBLE 7
/* The conversions take a date and time as const char*, so such a value travels as text and has no
   C type of its own here. */
#define ZB_TYPE_DATETIME 8

/* Fetch options of zbFetchSetOptions. */
#define ZB_FETCH_RANDOM 0x01L
/* The options are separate bits and can be joined: 0x01 | 0x02 gives 0x03. The L suffix keeps the
   constants long, in line with the 32-bit options argument, even where int has 16 bits. */
#define ZB_FETCH_LOG 0x02L

/* Library setup and connections. */
ZBLINK_API int16_t ZBLIBINIT(const char* prefix, int16_t autoRegister,
                             const char* section) ZBLINK_NOEXCEPT;
/* The (void) matters in C before C23, where empty parentheses would declare a function with
   unchecked arguments. */
ZBLINK_API int16_t ZBLIBTERM(void) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBSETZBXINFO(const char* prefix, int16_t autoRegister,
                                const char* section) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBSETDLLPREFIX(const char* prefix) ZBLINK_NOEXCEPT;
/* Returns a handle, so 0 means failure here, while 0 means success from a function that returns an
   error code. Both are int16_t, and the compiler does not notice a check written the wrong way
   round. */
ZBLINK_API int16_t ZBCONNECT(const char* connectString) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBDISCONNECT(int16_t hdbc) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBSETDB(int16_t hdbc, const char* database) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBSETCURRENT(int16_t hdbc, int16_t item, const char* text) ZBLINK_NOEXCEPT;
/* buffer: 256 bytes. */
ZBLINK_API int16_t ZBGETCURRENT(int16_t hdbc, int16_t item, char* buffer) ZBLINK_NOEXCEPT;
/* The name is not const, so the call may write into it. Pass a writable array, not a string
   literal. */
ZBLINK_API int16_t ZBMAKEVALIDNAME(int16_t hdbc, char* name) ZBLINK_NOEXCEPT;

/* Statements, execution and fetching. */
ZBLINK_API int16_t ZBEXECSQL(int16_t hdbc, const char* sql) ZBLINK_NOEXCEPT;
/* Needs a statement handle, so the options can be set only after a call such as zbExecSQL has
   returned one. */
ZBLINK_API int16_t ZBFETCHSETOPTIONS(int16_t hstmt, int32_t options) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBFETCHGETOPTIONS(int16_t hstmt) ZBLINK_NOEXCEPT;
/* The buffer's size is not passed, so making it large enough for the column is up to the caller.
   The length must be an int32_t: on 64-bit Linux a C long has 8 bytes and its address would be the
   wrong type. */
ZBLINK_API int16_t ZBBINDCOL(int16_t hstmt, int16_t column, void* buffer,
                             int32_t* length) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBFETCHNEXT(int16_t hstmt) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBFETCHPREV(int16_t hstmt) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBFETCHRANDOM(int16_t hstmt, int32_t record) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBFETCHNUMRECS(int16_t hstmt) ZBLINK_NOEXCEPT;
/* The result has the type zbFetchRandom takes, so a position can be kept and passed back later.
   Check it first, since -1 stands for a failure and not for a record. */
ZBLINK_API int32_t ZBCURRECNUM(int16_t hstmt) ZBLINK_NOEXCEPT;
/* As a count, 0 is a real answer, no records changed, and only -1 is a failure. */
ZBLINK_API int32_t ZBNUMMODRECS(int16_t hstmt) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBFETCHLOGCLOSE(int16_t hstmt) ZBLINK_NOEXCEPT;
/* Handles end at 79, so a program cannot keep starting statements without ending the old ones. */
ZBLINK_API int16_t ZBENDSQL(int16_t hstmt) ZBLINK_NOEXCEPT;

/* Column information. */
ZBLINK_API int16_t ZBNUMCOLS(int16_t hstmt) ZBLINK_NOEXCEPT;
/* The caller supplies no buffer, so the text lies in memory the library manages. Copy it before
   making further calls, or use zbColNameBuf to have it written to memory of your own. NULL means
   failure. */
ZBLINK_API char* ZBCOLNAME(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLNAMEBUF(int16_t hstmt, char* buffer, int16_t column) ZBLINK_NOEXCEPT;
/* The result is one of the ZB_TYPE_ codes, which start at 1, so the failure value -1 cannot be
   mistaken for a type. */
ZBLINK_API int16_t ZBCOLTYPE(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLDBTYPE(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
/* This is 32 bits wide, unlike the other column properties. Kept in an int16_t, a width of 70000
   would typically turn into 4464. */
ZBLINK_API int32_t ZBCOLWIDTH(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLPRECISION(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLSCALE(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLDATESTART(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLDATEEND(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;

/* Column values of the current record. */
ZBLINK_API char* ZBVALCHAR(int16_t hstmt, int16_t column, const char* format,
                           int16_t maxlen) ZBLINK_NOEXCEPT;
/* Here the result is the error code itself, so a cut value (-1) or a null (-2) shows at once;
   after zbValChar the caller has to ask zbErr(). */
ZBLINK_API int16_t ZBVALCHARBUF(int16_t hstmt, char* buffer, int16_t column, const char* format,
                                int16_t maxlen) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBVALMULTICHAR(int16_t hstmt, int16_t first, int16_t last, const char* format,
                                const char* dateFormat,
                                const char* separator) ZBLINK_NOEXCEPT;
/* There is no maxlen as in zbValCharBuf. The buffer must hold the texts of all columns from first
   to last, the separators and the terminator. */
ZBLINK_API int16_t ZBVALMULTICHARBUF(int16_t hstmt, char* buffer, int16_t first, int16_t last,
                                     const char* format, const char* dateFormat,
                                     const char* separator) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBVALINT(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBVALLONG(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API float ZBVALFLOAT(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API double ZBVALDOUBLE(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
/* The bytes behind the pointer carry no type, so the caller must remember the precision and scale
   it asked for and give the same pair to zbDecimalToChar. The digits 1234567 are 12345.67 at scale
   2 but 1234.567 at scale 3. */
ZBLINK_API void* ZBVALDECIMAL(int16_t hstmt, int16_t column, int16_t precision,
                              int16_t scale) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBVALDECIMALBUF(int16_t hstmt, void* buffer, int16_t column,
                                   int16_t precision, int16_t scale) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBDATALEN(int16_t hstmt) ZBLINK_NOEXCEPT;

/* Value conversions. */
ZBLINK_API int16_t ZBCHARTOINT(const char* text, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBCHARTOLONG(const char* text, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API float ZBCHARTOFLOAT(const char* text, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API double ZBCHARTODOUBLE(const char* text, const char* format) ZBLINK_NOEXCEPT;
/* An int16_t holds -32768 to 32767, so a value such as 40000 has no correct result. Ask zbErr()
   after a conversion that narrows. */
ZBLINK_API int16_t ZBLONGTOINT(int32_t value) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBFLOATTOINT(float value) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBDOUBLETOINT(double value) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBINTTOLONG(int16_t value) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBFLOATTOLONG(float value) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBDOUBLETOLONG(double value) ZBLINK_NOEXCEPT;
ZBLINK_API float ZBINTTOFLOAT(int16_t value) ZBLINK_NOEXCEPT;
/* A float keeps 24 significant bits, so larger integers can lose their last digits: 16777217
   becomes 16777216. A double holds every 32-bit integer exactly, which makes zbLongToDouble the
   choice for record numbers and keys. */
ZBLINK_API float ZBLONGTOFLOAT(int32_t value) ZBLINK_NOEXCEPT;
ZBLINK_API float ZBDOUBLETOFLOAT(double value) ZBLINK_NOEXCEPT;
ZBLINK_API double ZBINTTODOUBLE(int16_t value) ZBLINK_NOEXCEPT;
ZBLINK_API double ZBLONGTODOUBLE(int32_t value) ZBLINK_NOEXCEPT;
ZBLINK_API double ZBFLOATTODOUBLE(float value) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBDATETOLONG(const char* dateTime) ZBLINK_NOEXCEPT;
ZBLINK_API double ZBDATETODOUBLE(const char* dateTime) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBDATETOCHAR(const char* dateTime, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBINTTOCHAR(int16_t value, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBLONGTOCHAR(int32_t value, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBFLOATTOCHAR(float value, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBDOUBLETOCHAR(double value, const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBDECIMALTOCHAR(const void* decimal, int16_t precision, int16_t scale,
                                 const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBDATETOCHARBUF(char* buffer, const char* dateTime,
                                   const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBINTTOCHARBUF(char* buffer, int16_t value, const char* format) ZBLINK_NOEXCEPT;
/* The buffer comes first here, but second, after the handle, in the column functions. No size is
   passed: plain decimal text needs up to 12 bytes, for -2147483648 and its terminator, and a
   format can make it longer. */
ZBLINK_API int16_t ZBLONGTOCHARBUF(char* buffer, int32_t value,
                                   const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBFLOATTOCHARBUF(char* buffer, float value,
                                    const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBDOUBLETOCHARBUF(char* buffer, double value,
                                     const char* format) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBDECIMALTOCHARBUF(char* buffer, const void* decimal, int16_t precision,
                                      int16_t scale, const char* format) ZBLINK_NOEXCEPT;
/* Each byte becomes two hex digits, so 4 bytes need 8 characters and one more for a terminator. */
ZBLINK_API int16_t ZBBINTOHEX(char* text, const void* bytes, int16_t count) ZBLINK_NOEXCEPT;

/* Record changes and transactions. */
ZBLINK_API int16_t ZBSETKEY(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
/* The format comes before the text, the reverse of zbCharToInt and its relatives. Both are const
   char*, so swapped arguments compile without a warning. */
ZBLINK_API int16_t ZBPUTCHAR(int16_t hstmt, int16_t column, const char* format,
                             const char* text) ZBLINK_NOEXCEPT;
/* The length is explicit because binary data may contain zero bytes and cannot be measured like a
   text. */
ZBLINK_API int16_t ZBPUTBINARY(int16_t hstmt, int16_t column, const void* bytes,
                               int32_t length) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBPUTDECIMAL(int16_t hstmt, int16_t column, int16_t precision, int16_t scale,
                                const void* decimal) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBPUTDOUBLE(int16_t hstmt, int16_t column, double value) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBPUTFLOAT(int16_t hstmt, int16_t column, float value) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBPUTINT(int16_t hstmt, int16_t column, int16_t value) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBPUTLONG(int16_t hstmt, int16_t column, int32_t value) ZBLINK_NOEXCEPT;
/* A null needs its own call, since zbPutInt with 0 or zbPutChar with an empty text passes an
   ordinary value. */
ZBLINK_API int16_t ZBPUTNULL(int16_t hstmt, int16_t column) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBNEW(int16_t hstmt, int32_t record) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBINSERT(int16_t hstmt, int32_t record) ZBLINK_NOEXCEPT;
/* Takes no record number, unlike zbNew and zbInsert, so the statement's own position decides which
   record is changed. */
ZBLINK_API int16_t ZBUPDATE(int16_t hstmt) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBDELETE(int16_t hstmt) ZBLINK_NOEXCEPT;
/* A record may have changed since it was read, and ZB_LOCK_CHANGED is the code for that. The
   controls answer such a case by reading the record again by its key and showing it, and the
   user's next edit takes the lock. */
ZBLINK_API int16_t ZBLOCKREC(int16_t hstmt) ZBLINK_NOEXCEPT;
/* A transaction belongs to the connection, not to one statement, so a commit or rollback covers
   the work of every statement on that hdbc. Both kinds of handle are int16_t, and the compiler
   accepts one for the other. */
ZBLINK_API int16_t ZBBEGINTRAN(int16_t hdbc) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOMMIT(int16_t hdbc) ZBLINK_NOEXCEPT;
/* Also needed after a refused change. When an update reaches two records, the controls roll back
   the lock's own transaction so that no later commit writes it; inside the program's transaction
   that step is left to the program. */
ZBLINK_API int16_t ZBROLLBACK(int16_t hdbc) ZBLINK_NOEXCEPT;

/* Catalog lists, read like query results with zbFetchNext and the value functions.
   zbSources: kind 1 lists the sources with a connection kept by the program, 2 all others, 3 every
   configured source; adding 4 lists the program's open connections instead. */
#define ZB_SOURCES_KEPT 1
#define ZB_SOURCES_OTHERS 2
/* The kinds add up: 1 and 2 together give 3, every configured source. */
#define ZB_SOURCES_ALL 3
#define ZB_SOURCES_OPEN 4
/* Needs no connection handle, so a program can list the sources before it connects. The result is
   a statement handle, with 0 for failure. */
ZBLINK_API int16_t ZBSOURCES(int16_t kind) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBTABLES(int16_t hdbc, const char* owner, const char* pattern,
                            int16_t kind) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBCOLUMNS(int16_t hdbc, const char* table) ZBLINK_NOEXCEPT;

/* Errors and tracing. */
ZBLINK_API int16_t ZBERR(void) ZBLINK_NOEXCEPT;
ZBLINK_API int32_t ZBDBERR(void) ZBLINK_NOEXCEPT;
ZBLINK_API char* ZBERRMSG(void) ZBLINK_NOEXCEPT;
/* buffer: 512 bytes. */
ZBLINK_API void ZBERRMSGBUF(char* buffer) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBTRACEON(const char* fileName) ZBLINK_NOEXCEPT;
ZBLINK_API int16_t ZBTRACEOFF(void) ZBLINK_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#ifndef ZBLINK_NO_MIXED_CASE
/* These are plain text replacements without parameters, so they also work where a function's
   address is taken. They also rename any other identifier spelled the same in the including
   source, such as a class member called zbErr. Linkers and debuggers show the upper-case names. */
#define zbLibInit ZBLIBINIT
#define zbLibTerm ZBLIBTERM
#define zbSetZBXInfo ZBSETZBXINFO
#define zbSetDLLPrefix ZBSETDLLPREFIX
#define zbConnect ZBCONNECT
#define zbDisconnect ZBDISCONNECT
#define zbSetDB ZBSETDB
#define zbSetCurrent ZBSETCURRENT
#define zbGetCurrent ZBGETCURRENT
#define zbMakeValidName ZBMAKEVALIDNAME
#define zbExecSQL ZBEXECSQL
#define zbFetchSetOptions ZBFETCHSETOPTIONS
#define zbFetchGetOptions ZBFETCHGETOPTIONS
#define zbBindCol ZBBINDCOL
#define zbFetchNext ZBFETCHNEXT
#define zbFetchPrev ZBFETCHPREV
#define zbFetchRandom ZBFETCHRANDOM
#define zbFetchNumRecs ZBFETCHNUMRECS
#define zbCurRecNum ZBCURRECNUM
#define zbNumModRecs ZBNUMMODRECS
#define zbFetchLogClose ZBFETCHLOGCLOSE
#define zbEndSQL ZBENDSQL
#define zbNumCols ZBNUMCOLS
#define zbColName ZBCOLNAME
#define zbColNameBuf ZBCOLNAMEBUF
#define zbColType ZBCOLTYPE
#define zbColDBType ZBCOLDBTYPE
#define zbColWidth ZBCOLWIDTH
#define zbColPrecision ZBCOLPRECISION
#define zbColScale ZBCOLSCALE
#define zbColDateStart ZBCOLDATESTART
#define zbColDateEnd ZBCOLDATEEND
#define zbValChar ZBVALCHAR
#define zbValCharBuf ZBVALCHARBUF
#define zbValMultiChar ZBVALMULTICHAR
#define zbValMultiCharBuf ZBVALMULTICHARBUF
#define zbValInt ZBVALINT
#define zbValLong ZBVALLONG
#define zbValFloat ZBVALFLOAT
#define zbValDouble ZBVALDOUBLE
#define zbValDecimal ZBVALDECIMAL
#define zbValDecimalBuf ZBVALDECIMALBUF
#define zbDataLen ZBDATALEN
#define zbCharToInt ZBCHARTOINT
#define zbCharToLong ZBCHARTOLONG
#define zbCharToFloat ZBCHARTOFLOAT
#define zbCharToDouble ZBCHARTODOUBLE
#define zbLongToInt ZBLONGTOINT
#define zbFloatToInt ZBFLOATTOINT
#define zbDoubleToInt ZBDOUBLETOINT
#define zbIntToLong ZBINTTOLONG
#define zbFloatToLong ZBFLOATTOLONG
#define zbDoubleToLong ZBDOUBLETOLONG
#define zbIntToFloat ZBINTTOFLOAT
#define zbLongToFloat ZBLONGTOFLOAT
#define zbDoubleToFloat ZBDOUBLETOFLOAT
#define zbIntToDouble ZBINTTODOUBLE
#define zbLongToDouble ZBLONGTODOUBLE
#define zbFloatToDouble ZBFLOATTODOUBLE
#define zbDateToLong ZBDATETOLONG
#define zbDateToDouble ZBDATETODOUBLE
#define zbDateToChar ZBDATETOCHAR
#define zbIntToChar ZBINTTOCHAR
#define zbLongToChar ZBLONGTOCHAR
#define zbFloatToChar ZBFLOATTOCHAR
#define zbDoubleToChar ZBDOUBLETOCHAR
#define zbDecimalToChar ZBDECIMALTOCHAR
#define zbDateToCharBuf ZBDATETOCHARBUF
#define zbIntToCharBuf ZBINTTOCHARBUF
#define zbLongToCharBuf ZBLONGTOCHARBUF
#define zbFloatToCharBuf ZBFLOATTOCHARBUF
#define zbDoubleToCharBuf ZBDOUBLETOCHARBUF
#define zbDecimalToCharBuf ZBDECIMALTOCHARBUF
#define zbBinToHex ZBBINTOHEX
#define zbSetKey ZBSETKEY
#define zbPutChar ZBPUTCHAR
#define zbPutBinary ZBPUTBINARY
#define zbPutDecimal ZBPUTDECIMAL
#define zbPutDouble ZBPUTDOUBLE
#define zbPutFloat ZBPUTFLOAT
#define zbPutInt ZBPUTINT
#define zbPutLong ZBPUTLONG
#define zbPutNull ZBPUTNULL
#define zbNew ZBNEW
#define zbInsert ZBINSERT
#define zbUpdate ZBUPDATE
#define zbDelete ZBDELETE
#define zbLockRec ZBLOCKREC
#define zbBeginTran ZBBEGINTRAN
#define zbCommit ZBCOMMIT
#define zbRollback ZBROLLBACK
#define zbSources ZBSOURCES
#define zbTables ZBTABLES
#define zbColumns ZBCOLUMNS
#define zbErr ZBERR
#define zbDBErr ZBDBERR
#define zbErrMsg ZBERRMSG
#define zbErrMsgBuf ZBERRMSGBUF
#define zbTraceOn ZBTRACEON
/* A function added to the API needs a line in this list too, or its mixed-case name stays
   undeclared. */
#define zbTraceOff ZBTRACEOFF
#endif

#endif /* ZBLINK_H */
