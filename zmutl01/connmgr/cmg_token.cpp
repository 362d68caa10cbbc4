// The connection manager's call of the SQL tokenizer.
#include "zmutl01/connmgr/cmg_token.h"

#include "zmutl01/foundation/tok_token.h"

uint16_t cmgNextToken(char* token, const char** position, uint16_t flags) {
  return tokNextToken(token, position, flags);
}
