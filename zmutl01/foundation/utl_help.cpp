// Help for the calling library (utl_help.h). Context numbers come from several generations of
// dialogs; the help file keeps topics only for some ranges, and retired numbers point at one
// topic, so each number is mapped before Windows Help sees it.
#include "zmutl01/foundation/utl_help.h"

#include <algorithm>
#include <string>

#include "platform/user/user.h"
#include "zmutl01/foundation/utl_module.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

struct ContextRange {
  uint32_t first;
  uint32_t last;
  uint32_t target;  // 0: the number passes unchanged
};

// Searched in order; a number in none of them shows the contents.
constexpr ContextRange kContextRanges[] = {
    {9999, 14560, 0},
    {20617, 20617, 20688},
    {20654, 20654, 20688},
    {20691, 20691, 20688},
    {20693, 20693, 20688},
    {20695, 20695, 20688},
    {20710, 20710, 20688},
    {1000, 1049, 20601},
    {20600, 20720, 0},
};

}  // namespace

UtlHelpRequest utlHelpRequest(uint16_t command, uint32_t datum) {
  if (command != kUtlHelpContext) return {command, datum};
  const auto* range = std::find_if(std::begin(kContextRanges), std::end(kContextRanges),
                                   [&](const ContextRange& r) { return datum >= r.first && datum <= r.last; });
  if (range == std::end(kContextRanges)) return {kUtlHelpContents, 0};
  return {command, range->target != 0 ? range->target : datum};
}

void utlShowHelp(win::HWND window, uint16_t fileId, uint16_t, uint16_t command, uint32_t datum) {
  char name[kUtlStringBufferSize];
  utlLoadString(name, fileId);
  const std::string path = utlOwnFolder() + name;
  const UtlHelpRequest request = utlHelpRequest(command, datum);
  const win::HCURSOR previous = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  win::WinHelp(window, path.c_str(), request.command, request.datum);
  win::SetCursor(previous);
}
