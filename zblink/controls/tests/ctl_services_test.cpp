// The controls' side of the host: strings a control saves in the form file itself (one length
// byte up to 254, then 255 and a 16-bit length), string handles, and the per-kind fields.
#include <string>

#include "platform/vbhost/host_internal.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/tests/ctl_fixture.h"

namespace ctltest {
namespace {

class ControlServices : public ControlTest {};

TEST_F(ControlServices, FormFileStringsKeepEveryLength) {
  const struct {
    size_t length;
    // Heads that contain a zero byte are built with an explicit length, since a plain literal
    // would end at that byte. The 16-bit length has its low byte first: 256 is FF 00 01.
    std::string head;  // the length as written
    size_t saved;
  } cases[] = {
      {0, std::string("\x00", 1), 0},
      {1, "\x01", 1},
      {254, "\xFE", 254},
      {255, std::string("\xFF\xFF\x00", 3), 255},
      {256, std::string("\xFF\x00\x01", 3), 256},
      {65535, "\xFF\xFF\xFF", 65535},
      {70000, "\xFF\xFF\xFF", 65535} /* longer texts are saved cut to what the length can say */,
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'a');
    // A repeating alphabet shows a text that was shifted by a byte, which a run of one letter
    // would hide.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    VbFormFile file;
    ASSERT_EQ(vbcSaveStringProperty(&file, text.c_str()), 0);
    ASSERT_EQ(file.bytes.size(), c.head.size() + c.saved);
    EXPECT_EQ(file.bytes.substr(0, c.head.size()), c.head);
    // The extra bytes stand for the next property, so a load that read too far or too little would
    // be noticed.
    file.bytes += "next";
    // Starting from a pointer that is not null shows that the load itself sets it, also when the
    // result is null.
    char* loaded = reinterpret_cast<char*>(1);
    ASSERT_EQ(vbcLoadStringProperty(&file, &loaded), 0);
    if (c.length == 0) {
      EXPECT_EQ(loaded, nullptr) << "an empty text loads as none";
    } else {
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(std::string(loaded), text.substr(0, c.saved));
    }
    EXPECT_EQ(file.bytes.substr(file.pos), "next") << "the next property starts where this one ends";
    // The loaded text belongs to the caller and goes back to the pool. For length 0 this call gets
    // a null pointer.
    vbcPoolFree(loaded);
  }
  VbFormFile none;
  ASSERT_EQ(vbcSaveStringProperty(&none, nullptr), 0);
  // No text is saved just like an empty one, as a single zero length byte.
  EXPECT_EQ(none.bytes, std::string("\x00", 1));
}

TEST_F(ControlServices, AShortStreamFailsTheLoad) {
  // The streams end at three different places: before the length, after 3 of 5 characters, and
  // after one of the two bytes of a long length. "\x05" is a literal of its own because a, b and c
  // would otherwise be read as more hex digits.
  for (const std::string& bytes : {std::string(), std::string("\x05" "abc"), std::string("\xFF\x10", 2)}) {
    VbFormFile file;
    file.bytes = bytes;
    char* loaded = reinterpret_cast<char*>(1);
    EXPECT_NE(vbcLoadStringProperty(&file, &loaded), 0);
    EXPECT_EQ(loaded, nullptr);
  }
}

// A handle to an empty text, no handle and a destroyed handle all give null, so callers have one
// case to test for.
TEST_F(ControlServices, StringHandlesWithoutTextGiveNull) {
  HSZ empty = S().s6_createHsz(0, ""), full = S().s6_createHsz(0, "abc");
  EXPECT_EQ(vbcHszText(empty), nullptr);
  EXPECT_EQ(vbcHszText(0), nullptr);
  EXPECT_STREQ(vbcHszText(full), "abc");
  EXPECT_STREQ(vbcHszLock(full), "abc");
  vbcHszUnlock(full);
  S().s7_destroyHsz(full);
  EXPECT_EQ(vbcHszText(full), nullptr) << "a destroyed handle";
  S().s7_destroyHsz(empty);
}

TEST_F(ControlServices, PerKindFields) {
  vbhost::FormRec* f = load(
      "Begin Form F\n"
      "   Begin Query Q\n      pTables = \"T\"\n   End\n"
      "   Begin DB_Text T\n      pQBECase = 1\n   End\n"
      "   Begin DB_Check C\n      pQBECase = 1\n   End\n"
      "   Begin ZGrid G\n      pTables = \"T\"\n   End\n"
      "End\n");
  HCTL q = host().control(f, "Q"), t = host().control(f, "T"), c = host().control(f, "C"), g = host().control(f, "G");
  EXPECT_EQ(vbcControlKind(q), kKindQuery);
  EXPECT_EQ(vbcControlKind(c), kKindCheck) << "a model without the initialise message gets its kind on creation";
  EXPECT_EQ(vbcQbeCaseOfControl(t), 1);
  EXPECT_EQ(vbcQbeCaseOfControl(c), 1);
  // A Query has no such setting and answers 0 instead of failing.
  EXPECT_EQ(vbcQbeCaseOfControl(q), 0);
  EXPECT_EQ(vbcVersionWordOfControl(q), 1) << "pVersion's default, kept by a Query loaded from a form";
  EXPECT_EQ(vbcVersionWordOfControl(g), 1);
  EXPECT_EQ(vbcVersionWordOfControl(0), 0);
  EXPECT_EQ(vbcIsDataVisibleControl(t), 1);
  // These values of property 28 each hide the control's data, while 2 shows it again.
  for (int16_t state : {1, 8, 9, 11}) {
    ASSERT_EQ(S().s4_setControlProperty(t, 28, state), 0);
    EXPECT_EQ(vbcIsDataVisibleControl(t), 0) << state;
  }
  // Back to a visible state first, so that the last check can fail only through the field state.
  ASSERT_EQ(S().s4_setControlProperty(t, 28, 2), 0);
  EXPECT_EQ(vbcIsDataVisibleControl(t), 1);
  // This replaces the whole 16-bit field state in the instance data. The one bit is enough to hide
  // the data although property 28 still says visible.
  vbcPut16(vbcInstanceData(t), kOffFieldState, 0x0800);
  EXPECT_EQ(vbcIsDataVisibleControl(t), 0);
}

}  // namespace
}  // namespace ctltest
