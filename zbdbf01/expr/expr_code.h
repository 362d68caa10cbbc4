// Expression byte code: the compiled form of every expression of the driver (select items, WHERE
// and HAVING, GROUP BY and ORDER BY items, INSERT values and UPDATE assignments, sort and group
// keys, index keys). The compiler writes it, the evaluator runs it, the range analysis and the
// sort walk it.
//
// A compiled expression is a sequence of instructions in postfix order, each an opcode byte and its
// operand bytes, ended by EXOP_END (0). Operands are unaligned, in the order listed below; 16-bit
// values are little-endian; doubles are the 8 bytes of the host double (little-endian IEEE).
// Nothing in the code is a memory address: a table use, a subquery and an enclosing statement are
// numbers that the statement's own tables resolve (expr_context.h), so code can be copied, kept in
// a file and compared byte by byte.
//
//   code name               operands                                 stack
//   0    EXOP_END           none                                     end of the code
//   1    EXOP_DATE          double: julian day                       push
//   2    EXOP_NUMBER        double                                   push
//   3    EXOP_STRING        the characters, then NUL                 push
//   4    EXOP_LOGICAL       byte 0 or 1                              push
//   5    EXOP_NULL          none                                     push
//   6    EXOP_FIELD         u16 table use (0-based position in the FROM list), u16 field
//   7-33                    none (operators and one-argument string functions, see the table)
//   34   EXOP_SUBSTR        u8 argument count (2 or 3)
//   42   EXOP_DTOC          u8 argument count (1 to 3); also 43 EXOP_CTOD and 46 EXOP_STR
//   44   EXOP_KEYSEG        u16 key width so far                     1 -> 0
//   50   EXOP_ROWID         u16 table use                            push
//   51   EXOP_AGGREGATE     u16 aggregate slot                       push
//   52   EXOP_IN            u16 item count (0: a subquery's list)
//   53   EXOP_EXISTS        u16 subquery (index among the statement's subqueries)   push
//   54   EXOP_ANY           u16 item count, u8 comparison opcode (17-22); 55 EXOP_ALL alike
//   56   EXOP_SUBQUERY      u16 subquery                             push (its value or list)
//   57   EXOP_PARAM         u16 parameter (0-based)                  push
//   58   EXOP_OUTERREF      u16 levels out (1: the enclosing statement), then a whole
//                           EXOP_FIELD or EXOP_ROWID naming a use of that statement
//   59   EXOP_SUBQUERYVALUE none: after EXOP_SUBQUERY, the subquery is the whole expression
//   60   EXOP_CURRENTOF     u16 name length, then the name's characters (no NUL)
//
// Invariant kept by every walker here: no instruction is read past the span it is given; code
// that ends inside an instruction, or has no EXOP_END, is treated as ending there (incomplete).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Type letters of compiled values (also in result columns, aggregates and parameters).
constexpr char kTypeChar = 'C';
constexpr char kTypeNumber = 'N';
constexpr char kTypeFloat = 'F';
constexpr char kTypeDate = 'D';
constexpr char kTypeLogical = 'L';
constexpr char kTypeMemo = 'M';
constexpr char kTypeAny = 'A';          // the NULL constant; in the tables: any type
constexpr char kTypeParam = '6';        // a parameter marker whose type is not inferred yet
constexpr char kTypeNone = '\xFF';      // no value: an empty argument

// Compile-time lengths with a meaning of their own.
constexpr uint16_t kLengthUnknown = 32768;  // a character length that cannot be known
constexpr uint16_t kLengthMemo = 512;       // a memo field compiles to C of this length
constexpr uint16_t kMaxString = 512;        // longest string value at run time

enum ExprOpcode : uint8_t {
  EXOP_END = 0,
  EXOP_DATE = 1,
  EXOP_NUMBER = 2,
  EXOP_STRING = 3,
  EXOP_LOGICAL = 4,
  EXOP_NULL = 5,
  EXOP_FIELD = 6,
  EXOP_NEG = 7,
  EXOP_NOT = 8,
  EXOP_MOD = 9,
  EXOP_POWER = 10,
  EXOP_ADD = 11,
  EXOP_SUB = 12,
  EXOP_MUL = 13,
  EXOP_DIV = 14,
  EXOP_CONCAT = 15,
  EXOP_CONCATTRIM = 16,
  EXOP_GT = 17,
  EXOP_GE = 18,
  EXOP_LT = 19,
  EXOP_LE = 20,
  EXOP_EQ = 21,
  EXOP_NE = 22,
  EXOP_OUTERLEFT = 23,
  EXOP_OUTERRIGHT = 24,
  EXOP_LIKE = 25,
  EXOP_CONTAINS = 26,
  EXOP_ISNULL = 27,
  EXOP_AND = 28,
  EXOP_OR = 29,
  EXOP_RTRIM = 30,
  EXOP_LTRIM = 31,
  EXOP_UPPER = 32,
  EXOP_LOWER = 33,
  EXOP_SUBSTR = 34,
  EXOP_SPACE = 35,
  EXOP_LEFT = 36,
  EXOP_RIGHT = 37,
  EXOP_LEN = 38,
  EXOP_MONTH = 39,
  EXOP_DAY = 40,
  EXOP_YEAR = 41,
  EXOP_DTOC = 42,
  EXOP_CTOD = 43,
  EXOP_KEYSEG = 44,
  EXOP_BETWEEN = 45,
  EXOP_STR = 46,
  EXOP_DTOS = 47,
  EXOP_VAL = 48,
  EXOP_IIF = 49,
  EXOP_ROWID = 50,
  EXOP_AGGREGATE = 51,
  EXOP_IN = 52,
  EXOP_EXISTS = 53,
  EXOP_ANY = 54,
  EXOP_ALL = 55,
  EXOP_SUBQUERY = 56,
  EXOP_PARAM = 57,
  EXOP_OUTERREF = 58,
  EXOP_SUBQUERYVALUE = 59,
  EXOP_CURRENTOF = 60,
  EXOP_ROUND15 = 61,  // the number on top rounded to 15 significant digits (a key that compares values)
};
constexpr uint8_t kExprOpcodeCount = 62;

// How an instruction's operands are laid out (what exprNextOp steps over).
enum class ExprOperands : uint8_t {
  kNone,
  kDouble,     // 8 bytes
  kString,     // characters and NUL
  kByte,       // 1 byte
  kWord,       // 16 bits
  kField,      // 16-bit use, 16-bit field
  kWordByte,   // 16-bit count, 8-bit comparison
  kOuterRef,   // 16-bit levels, then an EXOP_FIELD or EXOP_ROWID instruction
  kCounted,    // 16-bit length, then that many characters
};

// Arity of an instruction for the code walkers: how many value-stack entries it merges into one.
// The walkers see EXOP_SUBQUERY push the subquery (its value, or its list of values), which the
// next instruction takes: EXOP_SUBQUERYVALUE leaves it as the result, a comparison, or IN, ANY
// or ALL of count 0, merge it with the value before it. (The evaluator runs the two as one.)
constexpr int8_t kArityPush = -1;     // pushes one value, merges nothing
constexpr int8_t kArityCounted = 0x7F;  // merges (the count byte - 1) entries
constexpr int8_t kArityList = 0x7E;     // merges as many entries as the 16-bit count, 1 for 0

struct ExprOpInfo {
  uint8_t code;
  const char* name;
  ExprOperands operands;
  int8_t arity;
};

// One row per opcode 0 to 60, in opcode order: the table the evaluator, the compiler's checks and
// the walkers read.
extern const ExprOpInfo kExprOps[kExprOpcodeCount];
// The arity column of kExprOps, by opcode, for the walkers of other parts of the driver.
extern const std::array<int8_t, kExprOpcodeCount> ExprArityTable;
// The entries the instruction at `at` merges into the one on top, by the arity table (0 for a
// push, whose effect is the push itself).
size_t exprMergedBy(const uint8_t* at);

// The number of stack entries a value list or nested code may need at the most: the evaluator's
// value stack and the walkers' flag stacks hold this many.
constexpr uint16_t kExprStackDepth = 256;

// Little-endian operand access. The code is unaligned.
inline uint16_t exprWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The instruction after the one at `at` within code: its opcode byte plus its operand bytes (an
// EXOP_OUTERREF includes its EXOP_FIELD or EXOP_ROWID; an EXOP_SUBQUERY only its own operand; an
// unknown opcode one byte). Null when the instruction does not end inside code.
const uint8_t* exprNextOp(std::span<const uint8_t> code, const uint8_t* at);
// The length of a complete code (up to and including its EXOP_END) within the span, or 0 when the
// span ends first: a code cut anywhere is never taken for a whole one.
size_t exprCodeLength(std::span<const uint8_t> code);

// 1 when the code holds an outer-join comparison whose optional side refers to the table use at
// position tableUse (the operand after *=, the operand before =*), else 0.
int16_t exprRefsTable(std::span<const uint8_t> code, uint16_t tableUse);
// 1 when an EXOP_FIELD of the code names fieldIndex (whatever its table use), else 0.
int16_t exprRefsField(std::span<const uint8_t> code, uint16_t fieldIndex);
// 1 when the code holds only EXOP_FIELD and EXOP_CONCAT instructions (a key of fields joined by +).
int16_t exprIsFieldList(std::span<const uint8_t> code);

// Bits of DbfAggregate::kind.
constexpr uint16_t kAggCount = 0x10;
constexpr uint16_t kAggSum = 0x20;
constexpr uint16_t kAggAvg = 0x40;
constexpr uint16_t kAggMin = 0x80;
constexpr uint16_t kAggMax = 0x100;
constexpr uint16_t kAggDistinct = 0x01;

// One slot per distinct aggregate of a statement (an array in the statement's pool, grown one slot
// at a time). Creating a slot adds length + 4 to the statement's aggregate-area size.
struct DbfAggregate {
  const uint8_t* code;  // the compiled argument (COUNT(*): EXOP_STRING "A" EXOP_END)
  uint16_t codeLength;  // bytes of code, EXOP_END included
  uint8_t* value;       // accumulator: length zero-filled bytes in the statement's pool
  uint16_t kind;        // kAgg...
  uint32_t rowOffset;   // position of the slot in the grouped work row
  uint16_t length;      // the argument's compile-time length
  uint32_t count;       // values accumulated
  char type;            // the argument's type letter
};

// One per "?" marker of a statement, in order of appearance (an array owned by the statement,
// zero-filled, grown by 10 entries when the count reaches a multiple of 10). The compiler writes
// type and length; binding sets value (and valueLength, the bytes bound).
struct DbfParam {
  char type;             // type letter; kTypeParam until inferred
  uint16_t length;       // inferred compile-time length
  const uint8_t* value;  // the bound value, null until one is bound
  uint16_t valueLength;  // bytes at value (C and M: the characters)
};
constexpr uint16_t kParamGrowth = 10;
