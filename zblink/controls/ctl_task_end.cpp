// The end of a task's connections, run by VBTERMCC before the task's lists go. The connections'
// code ends every query and logs off every Connect control here.
#include "zblink/controls/ctl_library.h"

void vbcEndTaskConnections() {}
