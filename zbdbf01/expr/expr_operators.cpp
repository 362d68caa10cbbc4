// The operator and function tables of the two source dialects (see expr_compile.h). Entries that
// share a text are variants, tried in table order when the operand types do not fit. A text holds
// its words each NUL-terminated, ended by an empty word ("+\0", "IS\0NOT\0NULL\0").
#include "zbdbf01/expr/expr_compile.h"

#include "zmutl01/foundation/tok_token.h"

namespace {

// Supplies the compiler's vocabulary as constant data: an operator table for each dialect, one
// function table that both share, and the two dialect records that join the tables to token modes
// and sizes. An operator row is picked by its text and operand types, and yields an opcode and a
// result type. The sizes are written again in the dialect records, so a table and its record
// change together.
constexpr char N = kTypeNumber, C = kTypeChar, D = kTypeDate, L = kTypeLogical, A = kTypeAny;
// Prefix plus takes a number and adds no instruction: "+QTY" compiles to the field alone.
constexpr uint8_t kIgnore = kOpEmitNothing;

// A row holds the result type, the left and right operand types (right is 0 for one operand), the
// opcode, the precedence with its flags, and the text. Lower numbers bind tighter: 1 + 2 * 3 emits
// MUL (2) before ADD (3), and NOT (5) applies to a whole comparison (4) but not across AND (6). A
// negated row has the opcode of its plain form, with NOT emitted after it.
constexpr ExprOperatorTable kSqlOperators[] = {
    {N, N, 0, kIgnore, 1, "+\0"},                                 // 0 prefix
    {N, N, 0, EXOP_NEG, 1, "-\0"},                                // 1 prefix
    {L, L, 0, EXOP_NOT, 5, "NOT\0"},                              // 2 prefix
    {N, N, N, EXOP_POWER, 1, "**\0"},
    {N, N, N, EXOP_POWER, 1, "^\0"},
    {N, N, N, EXOP_MUL, 2, "*\0"},
    {N, N, N, EXOP_DIV, 2, "/\0"},
    {N, N, N, EXOP_ADD, 3, "+\0"},
    {D, D, N, EXOP_ADD, 3, "+\0"},
    {D, N, D, EXOP_ADD, 3, "+\0"},
    {N, N, N, EXOP_SUB, 3, "-\0"},
    {D, D, N, EXOP_SUB, 3, "-\0"},
    {N, D, D, EXOP_SUB, 3, "-\0"},
    {C, C, C, EXOP_CONCAT, 3, "+\0"},
    {C, C, C, EXOP_CONCATTRIM, 3, "-\0"},
    {L, A, A, EXOP_GT, 4, ">\0"},
    {L, A, A, EXOP_GE, 4, ">=\0"},
    {L, A, A, EXOP_GE, 4, "!<\0"},
    {L, A, A, EXOP_LT, 4, "<\0"},
    {L, A, A, EXOP_LE, 4, "<=\0"},
    {L, A, A, EXOP_LE, 4, "!>\0"},
    {L, A, A, EXOP_EQ, 4, "=\0"},
    {L, A, A, EXOP_NE, 4, "#\0"},
    {L, A, A, EXOP_NE, 4, "<>\0"},
    {L, A, A, EXOP_NE, 4, "!=\0"},
    {L, A, A, EXOP_EQ, 4 | kOpOuterLeft, "*=\0"},
    {L, A, A, EXOP_EQ, 4 | kOpOuterRight, "=*\0"},
    {L, C, C, EXOP_LIKE, 4, "LIKE\0"},
    {L, C, C, EXOP_LIKE, 4 | kOpNegate, "NOT\0LIKE\0"},
    {L, A, A, EXOP_BETWEEN, 4, "BETWEEN\0"},
    {L, A, A, EXOP_BETWEEN, 4 | kOpNegate, "NOT\0BETWEEN\0"},
    {L, A, 0, EXOP_ISNULL, 4 | kOpWordSequence, "IS\0NULL\0"},
    {L, A, 0, EXOP_ISNULL, 4 | kOpWordSequence | kOpNegate, "IS\0NOT\0NULL\0"},
    {L, L, L, EXOP_AND, 6, "AND\0"},
    {L, L, L, EXOP_OR, 7, "OR\0"},
    {L, A, A, EXOP_IN, 4, "IN\0"},
    {L, A, A, EXOP_IN, 4 | kOpNegate, "NOT\0IN\0"},
    {A, A, A, EXOP_ANY, 3, "ANY\0"},
    {A, A, A, EXOP_ANY, 3 | kOpNegate, "NOT\0ANY\0"},
    {A, A, A, EXOP_ALL, 3, "ALL\0"},
    {A, A, A, EXOP_ALL, 3 | kOpNegate, "NOT\0ALL\0"},
};
// Stops the build when a row is added or removed, as a reminder that kExprSqlDialect repeats the
// 41.
static_assert(std::size(kSqlOperators) == 41);

// Same row layout with other levels: power (2) is looser here than prefix minus (1), where SQL has
// both at 1. The word operators carry their dots in the text, so a plain AND matches no row.
constexpr ExprOperatorTable kKeyOperators[] = {
    {N, N, 0, kIgnore, 1, "+\0"},
    {N, N, 0, EXOP_NEG, 1, "-\0"},
    {L, L, 0, EXOP_NOT, 7, ".NOT.\0"},
    {N, N, N, EXOP_POWER, 2, "**\0"},
    {N, N, N, EXOP_POWER, 2, "^\0"},
    {N, N, N, EXOP_MUL, 3, "*\0"},
    {N, N, N, EXOP_DIV, 3, "/\0"},
    {N, N, N, EXOP_ADD, 4, "+\0"},
    {D, D, N, EXOP_ADD, 4, "+\0"},
    {D, N, D, EXOP_ADD, 4, "+\0"},
    {N, N, N, EXOP_SUB, 4, "-\0"},
    {D, D, N, EXOP_SUB, 4, "-\0"},
    {N, D, D, EXOP_SUB, 4, "-\0"},
    {C, C, C, EXOP_CONCAT, 4, "+\0"},
    {C, C, C, EXOP_CONCATTRIM, 4, "-\0"},
    {L, A, A, EXOP_GT, 6, ">\0"},
    {L, A, A, EXOP_GE, 6, ">=\0"},
    {L, A, A, EXOP_LT, 6, "<\0"},
    {L, A, A, EXOP_LE, 6, "<=\0"},
    {L, A, A, EXOP_EQ, 6, "=\0"},
    {L, A, A, EXOP_NE, 6, "<>\0"},
    {L, A, A, EXOP_NE, 6, "#\0"},
    {L, C, C, EXOP_CONTAINS, 6, "$\0"},
    {L, L, L, EXOP_AND, 8, ".AND.\0"},
    {L, L, L, EXOP_OR, 9, ".OR.\0"},
};
static_assert(std::size(kKeyOperators) == 25);

// Signatures: an optional "5" and a fixed result length byte; then per argument its type letter
// and an optional length rule (1 length, 2 start, 3 count); "O" before the first optional one.
constexpr ExprFunctionTable kFunctions[] = {
    {C, EXOP_RTRIM, 1, "RTRIM\0C1"},
    {C, EXOP_RTRIM, 1, "TRIM\0C1"},
    {C, EXOP_LTRIM, 1, "LTRIM\0C1"},
    {C, EXOP_UPPER, 1, "UPPER\0C1"},
    {C, EXOP_LOWER, 1, "LOWER\0C1"},
    {C, EXOP_LEFT, 2, "LEFT\0C1N3"},
    {C, EXOP_RIGHT, 2, "RIGHT\0C1N3"},
    {C, EXOP_SUBSTR, 3, "SUBSTR\0C1N2ON3"},
    {C, EXOP_SPACE, 1, "SPACE\0N3"},
    {N, EXOP_LEN, 1, "LEN\0C"},
    {N, EXOP_MOD, 2, "MOD\0NN"},
    {D, kFunctionFolded, 0, "DATE\0"},
    {D, EXOP_CTOD, 3, "CTOD\0CONC"},
    {C, EXOP_DTOC, 3, "DTOC\0" "5\x08" "DONC"},
    {C, EXOP_DTOS, 1, "DTOS\0" "5\x08" "D"},
    {C, EXOP_STR, 3, "STR\0" "5\x0A" "NON1N"},
    {N, EXOP_MONTH, 1, "MONTH\0D"},
    {N, EXOP_DAY, 1, "DAY\0D"},
    {N, EXOP_YEAR, 1, "YEAR\0D"},
    {N, EXOP_VAL, 1, "VAL\0C1"},
    {A, EXOP_IIF, 3, "IIF\0LAA"},
    {L, EXOP_EXISTS, 1, "EXISTS\0"},
};
// Both dialect records repeat this 22. Signatures beginning with "5" are separate literals because
// "\0" followed by 5 would read as one octal escape; the split after "\x08" likewise keeps the D
// out of the hex escape.
static_assert(std::size(kFunctions) == 22);

}  // namespace

// 22 and 41 are the asserted table sizes; 3 is the number of prefix rows, which therefore have to
// stay at the head of the operator table.
const ExprDialect kExprSqlDialect = {kTokModeSql, kTokModeDotted, 22, 3, 41, kFunctions,
                                     kSqlOperators};
const ExprDialect kExprKeyDialect = {kTokModeDotted, kTokModeDotted, 22, 3, 25, kFunctions,
                                     kKeyOperators};
