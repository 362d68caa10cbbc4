// A form saves only what it loads back. Fixtures record the text each form saves right after a
// test built it, and at the end (before the host or its control library goes) load every recorded
// text again: the load must succeed, and the form it gives must save the same text as a form
// loaded from that text. Both loads happen in the same state of the test's data, so a value a
// control shows from a table cannot differ between them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vbhost/host.h"
#include "platform/vbhost/host_internal.h"

namespace vbtest {

// Saves `form`, loads the text as a second form and checks that it saves the same text; the
// second form is unloaded again.
inline ::testing::AssertionResult loadsBack(vbhost::Host& host, const vbhost::FormRec* form) {
  const std::string saved = host.saveForm(form);
  std::string error;
  vbhost::FormRec* again = host.loadForm(saved, &error);
  if (again == nullptr) return ::testing::AssertionFailure() << "the saved form does not load: " << error << "\n" << saved;
  const std::string resaved = host.saveForm(again);
  if (host.isLoaded(again)) host.unloadForm(again);
  if (resaved != saved) return ::testing::AssertionFailure() << "saved:\n" << saved << "saved after loading:\n" << resaved;
  return ::testing::AssertionSuccess();
}

// The forms a test built, as saved when built, checked when the test is done with its host.
class FormRoundTrips {
 public:
  void built(vbhost::Host& host, const vbhost::FormRec* form) {
    if (form != nullptr) saved_.push_back({host.saveForm(form), host.impl().design});
  }

  // Loads each recorded text in the mode it was saved in and checks the form it gives; forgets them.
  void check(vbhost::Host& host) {
    const bool design = host.impl().design;
    for (const Saved& s : saved_) {
      host.setDesignMode(s.design);
      std::string error;
      vbhost::FormRec* form = host.loadForm(s.text, &error);
      EXPECT_NE(form, nullptr) << "a saved form does not load: " << error << "\n" << s.text;
      if (form == nullptr) continue;
      EXPECT_TRUE(loadsBack(host, form));
      if (host.isLoaded(form)) host.unloadForm(form);
    }
    host.setDesignMode(design);
    saved_.clear();
  }

 private:
  struct Saved {
    std::string text;
    bool design;
  };
  std::vector<Saved> saved_;
};

}  // namespace vbtest
