/* The README's example: the three cities with the most customers in the sample tables.
 *   cc -std=c99 readme_example.c $(pkg-config --cflags --libs zblink) -o readme_example
 *   cd examples/data && ../../readme_example
 * The tables are the DBF files of the current folder; ZB_WINDIR names the folder of a ZBX.INI
 * that holds "[SQLCONNECT]" and "dBASEFile=ZBDBF". */
#include <stdio.h>
#include <string.h>

#include "zblink.h"

int main(void) {
  int16_t hdbc = zbConnect("LOGN=dBASEFile");
  if (hdbc == 0) {
    printf("connect failed: %d %s\n", zbErr(), zbErrMsg());
    return 1;
  }
  int16_t hstmt = zbExecSQL(hdbc, "SELECT CITY, COUNT(*) FROM CUSTOMER GROUP BY CITY ORDER BY 2 DESC, 1");
  if (hstmt == 0) {
    printf("query failed: %d %s\n", zbErr(), zbErrMsg());
    return 1;
  }
  for (int row = 0; row < 3 && zbFetchNext(hstmt) == 0; ++row) {
    char city[13];
    zbValCharBuf(hstmt, city, 1, "", sizeof city - 1); /* columns are read in order: 1, then 2 */
    long customers = (long)zbValLong(hstmt, 2);
    size_t n = strlen(city);
    while (n > 0 && city[n - 1] == ' ') city[--n] = '\0'; /* dBASE pads text with blanks */
    printf("%s %ld\n", city, customers);
  }
  zbEndSQL(hstmt);
  zbDisconnect(hdbc);
  return 0;
}
