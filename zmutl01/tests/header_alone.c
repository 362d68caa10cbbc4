/* One public header alone in a C translation unit (its path comes as ZB_HEADER). */
#include ZB_HEADER

int zbHeaderAloneCompiled(void) { return 1; }
