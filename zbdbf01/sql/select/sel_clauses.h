// The clauses after a FROM list, cut into their texts by the clause keywords at parenthesis depth
// 0: WHERE, GROUP BY, HAVING, ORDER BY, FOR UPDATE OF, each at most once and in any order, and a
// UNION member, after which only ORDER BY may follow. A clause's text runs from the first token
// after its keyword to the end of its last token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SelText;

struct SelClauses {
  std::optional<std::string> where, group, having, order, forUpdate;
  // A UNION member: where it begins (its SELECT, or the parenthesis around it) and its part flags
  // (kPartUnion or kPartUnionAll). The scan has gone on after it.
  const char* unionAt = nullptr;
  uint16_t unionFlags = 0;
};

// Cuts the clauses from the text position on. In a UNION member (partFlags) ORDER ends the member
// and the position is left on it. Raises 3900, 3902, 3804, 3905 and 3981.
SelClauses selCutClauses(SelText& text, uint16_t partFlags);
