/* The public header compiles alone as C99 (built with -pedantic-errors), and a C program links
   against the library through it. */
#include "zblink.h"

int zblinkHeaderCheckFromC(void) {
  int16_t (*err)(void) = zbErr;
  char hex[4];
  const unsigned char bytes[2] = {0x01, 0xAB};
  if (zbBinToHex(hex, bytes, 2) != 0) return -1;
  if (hex[0] != '0' || hex[1] != '1' || hex[2] != 'A' || hex[3] != 'B') return -2;
  return err == 0 ? -3 : 1;
}
