/* Opens the query builder through the connection manager of an installed tree, as a program that
 * only has the installed libraries and headers would. Headless, with no input scripted, the
 * builder's window ends at once (a result of 0 with the manager's error clear); a builder library
 * that cannot be loaded leaves the manager's error set instead. */
#include <stdio.h>

#include "zbqry01.h"
#include "zmutl01/include/zb_cmg.h"

int main(void) {
  CmgContext* ctx = CMGINIT(0);
  if (ctx == NULL) return 2;
  CmgConnection* conn = CMGLOGON(ctx, NULL, "LOGN=dBASEFile", 0);
  if (conn == NULL) {
    printf("logon failed: %d\n", ctx->errorId);
    return 1;
  }
  MemPool pool = MEMINIT(0);
  char* sql = NULL;
  uint16_t options = 0;
  const int16_t result =
      CMGSQLBUILDER(conn, pool, NULL, "SELECT NAME FROM CUSTOMER", NULL, &sql, NULL, 0, &options, 0);
  const int16_t error = ctx->errorId;
  MEMTERM(pool);
  CMGLOGOFF(conn);
  CMGTERM(ctx);
  if (error != 0) {
    printf("builder not opened: manager error %d\n", error);
    return 1;
  }
  printf("builder opened: %d\n", result);
  return 0;
}
