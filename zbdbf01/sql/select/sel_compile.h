// The SELECT compiler: turns the text of a SELECT (from its word SELECT on) into a statement
// record with its table uses, result columns, compiled conditions and clause texts. It reads
// only table and index headers; the query runs on the first fetch. It works on the caller's copy
// of the text, which it may change (a parenthesised UNION member's closing parenthesis becomes a
// blank; a subquery's is cut), never on the text a client passed.
#pragma once

#include <cstdint>

struct DbfConnection;
struct DbfStatement;

// Part flags: what the statement being compiled is part of.
constexpr uint16_t kPartWhole = 0x00;          // a whole statement, a subquery, DELETE's scan
constexpr uint16_t kPartUnion = 0x01;          // a member after UNION
constexpr uint16_t kPartUnionAll = 0x02;       // a member after UNION ALL
constexpr uint16_t kPartUnionMember = kPartUnion | kPartUnionAll;
constexpr uint16_t kPartPack = 0x04;           // the scan of a table to be packed
constexpr uint16_t kPartParenthesised = 0x10;  // a UNION member written in parentheses
constexpr uint16_t kPartUpdate = 0x20;         // the select list holds UPDATE's new values
constexpr uint16_t kPartInsert = 0x40;         // the select list holds INSERT's values

// Compiles the SELECT at *position (on its word SELECT). A UNION member moves *position to where
// the member ends. outer is the statement whose compilation makes this one (the enclosing
// statement of a subquery, the preceding member of a UNION), or none. A failure frees whatever
// was made and raises.
DbfStatement* selCompileSelect(DbfConnection* connection, const char** position,
                               uint16_t partFlags, DbfStatement* outer);
