// Fuzz target: text forms loaded, saved and loaded again, on the control host with the data-bound
// controls' library started in it and the host tests' small library beside it. An input is
//
//   byte   bit 0: the host in design mode (else run mode)
//   bytes  the text form
//
// Checked besides crashes and leaks: a form saves only what it loads back. When the text loads,
// the text the form saves loads too, and the form that gives saves the same text.
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/tests/vbhost_test_library.h"
#include "platform/user/script.h"
#include "platform/user/window.h"
#include "platform/vbhost/host.h"
#include "platform/vbhost/host_internal.h"
#include "zblink/controls/ctl_library.h"

namespace {

// The host and the libraries, started once for the run: the controls' library keeps its task slot
// and string tables for the life of the task.
vbhost::Host& host() {
  static vbhost::Host* h = [] {
    zbfuzz::writeFile(zbfuzz::windowsDirectory() + "/ZBX.INI", std::string_view("[ZBMCONNECT]\r\n"));
    // The host shows the errors it hands to Basic in a message box: answered at once.
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
    auto* made = new vbhost::Host(0x0200, false);
    if (VBINITCC(0x0200, 1) != 1) zbfuzz::fail("the controls' library does not start");
    if (!vbtest::registerModels()) zbfuzz::fail("the test models are not registered");
    return made;
  }();
  return *h;
}

void unloadAll(vbhost::Host& h) {
  while (!h.impl().forms.empty()) h.unloadForm(h.impl().forms.back().get());
  h.clearRecords();
  vbtest::library().log.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vbhost::Host& h = host();
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  h.setDesignMode((in.byte() & 0x01) != 0);
  const std::span<const uint8_t> rest = in.rest();
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

  std::string error;
  vbhost::FormRec* first = h.loadForm(text, &error);
  if (first != nullptr) {
    const std::string saved = h.saveForm(first);
    vbhost::FormRec* second = h.loadForm(saved, &error);
    if (second == nullptr) zbfuzz::fail("the saved form does not load", error + "\n" + saved);
    const std::string again = h.saveForm(second);
    if (again != saved) zbfuzz::fail("the form loaded from a saved form saves another text", saved + "----\n" + again);
  }
  unloadAll(h);
  win::PumpMessages();
  win::DestroyTaskWindows();
  return 0;
}
