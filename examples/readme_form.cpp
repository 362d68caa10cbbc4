// The README's data-bound form: a program hosts the form of ORDERS.FRM (a Connect control on the
// dBASE data source and a Query control on it), logs on and off through the action functions, and
// prints what the controls report. Run it in the folder of the tables, with ZB_WINDIR naming a
// folder whose ZBX.INI lists the source under [ZBMCONNECT].
#include <cstdio>
#include <string>

#include "platform/vbhost/host.h"
#include "zblink/controls/ctl_action.h"   // FLOGON, FLOGOFF
#include "zblink/controls/ctl_library.h"  // VBINITCC, VBTERMCC

int main() {
  vbhost::Host host(0x0200, /*designMode=*/false);
  if (VBINITCC(0x0200, /*runTime=*/1) != 1) return 1;
  std::string error;
  vbhost::FormRec* form = host.loadFormFile("ORDERS.FRM", &error);  // null: error names the line
  if (form == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const HCTL connect = host.control(form, "Connect1");
  host.onEvent(connect, "eError", [&](HCTL, void*) {
    std::printf("error: %s\n", host.property(connect, "pErrorText").c_str());
  });
  if (FLOGON(connect) == 0) std::printf("logged on: pMode = %s\n", host.property(connect, "pMode").c_str());
  FLOGOFF(connect);
  std::printf("logged off: pMode = %s\n", host.property(connect, "pMode").c_str());
  host.unloadForm(form);
  VBTERMCC();
  return 0;
}
