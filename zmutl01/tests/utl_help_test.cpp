// Help for a window: the mapping of context numbers onto the topics the help file has, and the
// call Windows Help receives (file from the library's string table, in its module's folder).
#include "zmutl01/foundation/utl_help.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/tests/support/window_script.h"

namespace {

struct MappingCase {
  const char* name;
  uint16_t command;
  uint32_t datum;
  UtlHelpRequest expected;
};

constexpr MappingCase kMappingCases[] = {
    {"first of the passing range", 1, 9999, {1, 9999}},
    {"an options dialog's context", 1, 10042, {1, 10042}},
    {"last of the passing range", 1, 14560, {1, 14560}},
    {"just past the passing range", 1, 14561, {3, 0}},
    {"just before the passing range", 1, 9998, {3, 0}},
    {"retired number", 1, 20617, {1, 20688}},
    {"retired number", 1, 20654, {1, 20688}},
    {"retired number", 1, 20691, {1, 20688}},
    {"retired number", 1, 20693, {1, 20688}},
    {"retired number", 1, 20695, {1, 20688}},
    {"retired number", 1, 20710, {1, 20688}},
    {"neighbour of a retired number stays", 1, 20692, {1, 20692}},
    {"old dialog numbers", 1, 1000, {1, 20601}},
    {"old dialog numbers", 1, 1049, {1, 20601}},
    {"past the old dialog numbers", 1, 1050, {3, 0}},
    {"bottom of the topic range", 1, 20600, {1, 20600}},
    {"top of the topic range", 1, 20720, {1, 20720}},
    {"above the topic range", 1, 20721, {3, 0}},
    {"zero", 1, 0, {3, 0}},
    {"a high word makes it no topic", 1, 0x10000 + 10040, {3, 0}},
    {"contents pass", 3, 0, {3, 0}},
    {"other commands keep their datum", 2, 20617, {2, 20617}},
};

TEST(UtlHelp, ContextNumbersMapOntoTopics) {
  for (const MappingCase& c : kMappingCases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.datum);
    const UtlHelpRequest r = utlHelpRequest(c.command, c.datum);
    EXPECT_EQ(r.command, c.expected.command);
    EXPECT_EQ(r.datum, c.expected.datum);
  }
}

// The file is the one named in this library's string table, in the folder of this library's
// module; the hourglass shows during the call and the pointer before it comes back.
TEST(UtlHelp, OpensTheLibrarysFileWithTheHourglass) {
  // The pointer before the calls; the script's recordings start after it.
  const win::HCURSOR arrow = win::LoadCursor(nullptr, win::IDC_ARROW);
  win::SetCursor(arrow);
  zbtest::WindowScript script;
  static constexpr win::StringResource kStrings[] = {{20990, "TEST.HLP"}};
  win::RegisterStrings(utlOwnInstance(), kStrings);
  char module[512] = {};
  ASSERT_GT(win::GetModuleFileName(utlOwnInstance(), module, sizeof module), 0);
  std::string expectedFile = module;
  expectedFile = expectedFile.substr(0, expectedFile.rfind('\\') + 1) + "TEST.HLP";
  const win::HWND window = win::CreateWindow(win::kStaticClass, "help", win::WS_OVERLAPPED | win::WS_VISIBLE,
                                             0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  utlShowHelp(window, 20990, 20991, kUtlHelpContext, 20617);
  utlShowHelp(window, 20990, 20991, kUtlHelpContext, 5);
  const auto& calls = win::RecordedWinHelp();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].window, window);
  EXPECT_EQ(calls[0].file, expectedFile);
  EXPECT_EQ(calls[0].command, kUtlHelpContext);
  EXPECT_EQ(calls[0].data, 20688u);
  EXPECT_EQ(calls[1].command, kUtlHelpContents);
  EXPECT_EQ(calls[1].data, 0u);
  const win::HCURSOR wait = win::LoadCursor(nullptr, win::IDC_WAIT);
  const std::vector<win::HCURSOR> expectedCursors{wait, arrow, wait, arrow};
  EXPECT_EQ(win::RecordedCursors(), expectedCursors);
  EXPECT_EQ(win::GetCursor(), arrow);
}

}  // namespace
