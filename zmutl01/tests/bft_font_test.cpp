// The shared font table: logical fonts from face, size and style, shared entries with use counts,
// reuse of released entries, and running out of memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/memory.h"
#include "zmutl01/include/zb_bft.h"

namespace {

// The tests add and release fonts in one FontTable and compare its entries with the number of live
// GDI fonts, which shows whether sharing and releasing really reach GDI. The fixture takes that
// number before a test. Afterwards it releases every use still held, expects the number to be back
// where it was, and only then ends the pool and deletes the device context. Tests can therefore
// leave fonts in the table.
class BftFont : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = win::CreateCompatibleDC(nullptr);
    fontsBefore_ = win::GdiFontCountForTesting();
  }
  void TearDown() override {
    // Turns simulated failures off first, since a test that stopped early on a failed ASSERT may
    // have left them on for the tests after it.
    win::SetGlobalFailureCountdownForTesting(-1);
    // count includes released entries; their use count is 0, so the inner loop passes over them. A
    // font requested twice needs two releases.
    for (uint16_t i = 0; i < table_.count; ++i) {
      while (table_.entries[i].useCount != 0) BFTDELFONT(&table_, i);
    }
    EXPECT_EQ(win::GdiFontCountForTesting(), fontsBefore_);
    MEMTERM(table_.pool);
    win::DeleteDC(dc_);
  }

  // Asks GDI for the font's description, so a test sees what was really created and not what the
  // table recorded.
  win::LOGFONT fontOf(uint16_t index) const {
    win::LOGFONT f{};
    EXPECT_EQ(win::GetObject(table_.entries[index].font, sizeof f, &f), static_cast<int>(sizeof f));
    return f;
  }

  // A zeroed table is a valid empty one; the first BFTADDFONT needs no set-up call before it.
  FontTable table_{};
  win::HDC dc_ = nullptr;
  size_t fontsBefore_ = 0;
};

TEST_F(BftFont, LogicalFontFromSizeAndStyle) {
  struct Case {
    uint16_t points;
    uint16_t flags;
    int16_t height;
    int16_t weight;
    uint8_t italic, underline, strikeOut, quality;
  };
  // The height is points x 96 / 72, cut toward zero and negated: 8 points give 768 / 72 = 10.67,
  // so -10. The wrapped 1664 gives -23. With both quality flags set, proof (2) wins over draft
  // (1).
  constexpr Case kCases[] = {
      {10, 0, -13, 400, 0, 0, 0, 0},       {10, kBftBold, -13, 700, 0, 0, 0, 0},
      {12, kBftItalic, -16, 400, 1, 0, 0, 0}, {8, kBftUnderline, -10, 400, 0, 1, 0, 0},
      {9, kBftStrikeOut, -12, 400, 0, 0, 1, 0}, {10, kBftProof | kBftDraft, -13, 400, 0, 0, 0, 2},
      {10, kBftDraft, -13, 400, 0, 0, 0, 1},  {0, 0, 0, 400, 0, 0, 0, 0},
      // The height is worked in 16 bits: 700 x 96 wraps to 1664.
      {700, 0, -23, 400, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.points);
    win::LOGFONT f;
    // Filling the structure with 0x55 first makes a field that BFTFFONT fails to set show up as
    // nonzero in the checks below.
    std::memset(&f, 0x55, sizeof f);
    BFTFFONT(dc_, "Arial", c.points, c.flags, &f);
    EXPECT_EQ(f.lfHeight, c.height);
    EXPECT_EQ(f.lfWeight, c.weight);
    EXPECT_EQ(f.lfItalic, c.italic);
    EXPECT_EQ(f.lfUnderline, c.underline);
    EXPECT_EQ(f.lfStrikeOut, c.strikeOut);
    EXPECT_EQ(f.lfQuality, c.quality);
    EXPECT_EQ(f.lfCharSet, win::DEFAULT_CHARSET);
    EXPECT_EQ(f.lfWidth, 0);
    EXPECT_EQ(f.lfOutPrecision, 0);
    EXPECT_EQ(f.lfPitchAndFamily, 0);
    EXPECT_STREQ(f.lfFaceName, "Arial");
  }
  win::LOGFONT f;
  // lfFaceName has room for 32 characters with the terminator, so a longer face name is cut to 31.
  const std::string longFace(40, 'F');
  BFTFFONT(dc_, longFace.c_str(), 10, 0, &f);
  EXPECT_EQ(std::string(f.lfFaceName), longFace.substr(0, 31));
}

TEST_F(BftFont, EqualRequestsShareAnEntry) {
  const uint16_t a = BFTADDFONT(&table_, dc_, "Arial", 10, kBftBold);
  const uint16_t b = BFTADDFONT(&table_, dc_, "Arial", 10, kBftBold);
  ASSERT_EQ(a, b);
  EXPECT_EQ(table_.entries[a].useCount, 2);
  // Two requests, but only one GDI font was created.
  EXPECT_EQ(win::GdiFontCountForTesting(), fontsBefore_ + 1);
  EXPECT_EQ(fontOf(a).lfHeight, -13);
  EXPECT_EQ(fontOf(a).lfWeight, 700);

  BFTDELFONT(&table_, a);
  EXPECT_EQ(table_.entries[a].useCount, 1);
  EXPECT_EQ(win::GdiFontCountForTesting(), fontsBefore_ + 1);
  BFTDELFONT(&table_, a);
  // The last release deletes the font and clears the name, but the entry keeps its place in the
  // table, so the indexes of other entries stay valid.
  EXPECT_EQ(table_.entries[a].useCount, 0);
  EXPECT_EQ(table_.entries[a].faceName, nullptr);
  EXPECT_EQ(win::GdiFontCountForTesting(), fontsBefore_);

  const uint16_t c = BFTADDFONT(&table_, dc_, "Courier", 12, 0);
  EXPECT_EQ(c, a);  // the released entry is reused
  EXPECT_STREQ(table_.entries[c].faceName, "Courier");
  EXPECT_EQ(table_.count, 1);
}

TEST_F(BftFont, FaceSizeAndStyleAllTell) {
  const uint16_t base = BFTADDFONT(&table_, dc_, "Arial", 10, kBftBold);
  EXPECT_NE(BFTADDFONT(&table_, dc_, "arial", 10, kBftBold), base);  // case-sensitive names
  EXPECT_NE(BFTADDFONT(&table_, dc_, "Arial", 11, kBftBold), base);
  EXPECT_NE(BFTADDFONT(&table_, dc_, "Arial", 10, 0), base);
  EXPECT_EQ(table_.count, 4);
  // Entries are numbered in the order they were added: the base is 0 and the plain 10-point Arial
  // was the fourth, so asking for it again finds 3.
  EXPECT_EQ(BFTADDFONT(&table_, dc_, "Arial", 10, 0), 3);
}

TEST_F(BftFont, TheLastFreeEntryIsTaken) {
  // Sizes 8 to 12 fill entries 0 to 4.
  for (int i = 0; i < 5; ++i) BFTADDFONT(&table_, dc_, "Face", static_cast<uint16_t>(8 + i), 0);
  BFTDELFONT(&table_, 1);
  BFTDELFONT(&table_, 3);
  // With 1 and 3 free, the add takes 3 and the next one takes 1. When none is free the table
  // grows, which gives 5.
  EXPECT_EQ(BFTADDFONT(&table_, dc_, "Other", 10, 0), 3);
  EXPECT_EQ(BFTADDFONT(&table_, dc_, "Other", 11, 0), 1);
  EXPECT_EQ(BFTADDFONT(&table_, dc_, "Other", 12, 0), 5);
}

TEST_F(BftFont, BadIndexesAreIgnoredAndTheSecondFontGoesWithTheEntry) {
  const uint16_t a = BFTADDFONT(&table_, dc_, "Arial", 10, 0);
  // An index past the end and a null table must both return without touching anything.
  BFTDELFONT(&table_, 7);
  BFTDELFONT(nullptr, 0);
  win::LOGFONT f{};
  f.lfHeight = -20;
  // The entry owns whatever font is stored here: its last release deletes both fonts, which takes
  // the count from two extra back to none.
  table_.entries[a].secondFont = win::CreateFontIndirect(&f);
  EXPECT_EQ(win::GdiFontCountForTesting(), fontsBefore_ + 2);
  BFTDELFONT(&table_, a);
  EXPECT_EQ(win::GdiFontCountForTesting(), fontsBefore_);
  BFTDELFONT(&table_, a);  // a free entry: ignored
  EXPECT_EQ(table_.entries[a].useCount, 0);
}

TEST_F(BftFont, RunningOutOfMemoryGivesNoEntry) {
  // A countdown of 0 makes the next global allocation fail; -1 ends the simulated failures.
  win::SetGlobalFailureCountdownForTesting(0);
  EXPECT_EQ(BFTADDFONT(&table_, dc_, "Arial", 10, 0), kBftNoEntry);
  win::SetGlobalFailureCountdownForTesting(-1);
  const uint16_t a = BFTADDFONT(&table_, dc_, "Arial", 10, 0);
  // a is used as an index from here on, so the test must stop if no entry was given.
  ASSERT_NE(a, kBftNoEntry);
  // A name too big for the pool, with no memory to grow it: no entry is used, nothing else changes.
  const uint16_t count = table_.count;
  win::SetGlobalFailureCountdownForTesting(0);
  const std::string longFace(70000, 'x');
  EXPECT_EQ(BFTADDFONT(&table_, dc_, longFace.c_str(), 10, 0), kBftNoEntry);
  win::SetGlobalFailureCountdownForTesting(-1);
  // The table may or may not have grown by one entry before the name failed to fit; both outcomes
  // are accepted.
  ASSERT_LE(table_.count, count + 1);
  for (uint16_t i = 0; i < table_.count; ++i) {
    if (i == a) continue;
    EXPECT_EQ(table_.entries[i].useCount, 0);  // an entry taken for the name stays free
    EXPECT_EQ(table_.entries[i].faceName, nullptr);
  }
  EXPECT_EQ(table_.entries[a].useCount, 1);
  EXPECT_STREQ(table_.entries[a].faceName, "Arial");
  // The surviving entry can still be found and shared after the failure.
  EXPECT_EQ(BFTADDFONT(&table_, dc_, "Arial", 10, 0), a);
  // The next font takes a left-over free entry instead of growing the table further.
  const uint16_t before = table_.count;
  const uint16_t b = BFTADDFONT(&table_, dc_, "Courier", 10, 0);
  // If the failed add left an entry behind, it sits at the old end of the table, so its index is
  // the earlier count.
  EXPECT_EQ(b, before > count ? count : before);
  EXPECT_EQ(table_.count, before > count ? before : before + 1);
}

}  // namespace
