// Comparison operators per SQL dialect, and the data source's function names. An operator entry
// is a pool text: a kind byte, then the name. Kind 1 is offered in the operator combos and
// recognised by the parser; kind 2 is recognised only. Names compare without regard to case.
#pragma once

#include <cstdint>

#include "zbqry01/query/qry_model.h"

constexpr char kOperatorOffered = 1;
constexpr char kOperatorRecognised = 2;

class OperatorList : public BlockList {
 public:
  // Clears the list and fills it with the dialect's table.
  void LoadOperators(uint16_t dialect);
  // True when a name of the list (either kind) equals the token.
  bool Recognises(const char* token) const;
  int32_t OfferedCount() const;
  static const char* NameOf(const char* entry) { return entry + 1; }
};

// Clears the list and appends every function name the connection manager lists for the source
// ("NAME()").
void qryLoadFunctionNames(CmgConnection* connection, BlockList& names);
// An operator token for the parser: NOT, "*=" or "=*" where the outer-join style is 1, or a
// name of the operator list.
bool qryIsOperatorToken(const QueryEnv& env, const char* token);
// 1 with the code (1 AND, 2 OR, 4 NOT) for a connector word, else 0 with 255.
int bldConnectorCode(const char* token, uint8_t* code);
