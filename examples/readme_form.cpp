// The README's data-bound form: a program hosts the form of ORDERS.FRM (a Connect control on the
// dBASE data source, a Query control on ORDERS and two rows of DB_Text controls bound to it), logs
// on, runs the query, moves its record window, changes an item and prints what the controls show.
// Run it in a folder holding a copy of the tables (it changes a record), with ZB_WINDIR naming a
// folder whose ZBX.INI lists the source under [ZBMCONNECT].
#include <cstdio>
#include <string>

#include "platform/vbhost/host.h"
#include "zblink/controls/ctl_action.h"   // FLOGON, FDOQUERY, FNEXT, FUPDATE, FENDQUERY, FLOGOFF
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
  const HCTL connect = host.control(form, "Connect1"), query = host.control(form, "Query1");
  for (HCTL c : {connect, query})
    host.onEvent(c, "eError", [&host, c](HCTL, void*) { std::printf("error: %s\n", host.property(c, "pErrorText").c_str()); });
  // The record window: one line per row of the DB_Text arrays.
  auto show = [&](const char* when) {
    std::printf("%s (record %s of %s):\n", when, host.property(query, "pRecNumber").c_str(),
                host.property(query, "pRecCount").c_str());
    for (const char* row : {"0", "1"}) {
      const std::string item = host.property(host.control(form, std::string("ITEM(") + row + ")"), "Text");
      const std::string qty = host.property(host.control(form, std::string("QTY(") + row + ")"), "Text");
      std::printf("  %-12s %s\n", item.c_str(), qty.c_str());
    }
  };
  if (FLOGON(connect) == 0 && FDOQUERY(query) == 0) {
    std::printf("%s\n", host.property(query, "pSelect").c_str());
    show("first rows");
    if (FNEXT(query) == 0) show("after fNext");
    // Typing into a row locks its record; fUpdate writes the row's changed values to it.
    host.setProperty(host.control(form, "ITEM(1)"), "Text", "Gizmo XL");
    if (FUPDATE(query, 1) == 0) show("after fUpdate");
    FENDQUERY(query);
  }
  FLOGOFF(connect);
  host.unloadForm(form);
  VBTERMCC();
  return 0;
}
