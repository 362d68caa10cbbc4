// The shell's parts that need no database: the code page edge, the statement splitter, the
// texts of packed decimals and the CSV writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "examples/zbsql/ansi_text.h"
#include "examples/zbsql/bound_row.h"
#include "examples/zbsql/result_writer.h"
#include "examples/zbsql/statement_splitter.h"

namespace zbsql {
namespace {

// Feeds fixed bytes to each part and compares what comes out, mostly byte for byte. The code page
// and decimal functions are called directly, while the splitter test keeps one object throughout,
// so each of its steps depends on the text and quote state left by the one before. Writers print
// to a temporary file that is rewound and read back, and the flag given to their factories plays
// the terminal, so none is needed. Case tables set SCOPED_TRACE so that a failure names its case.
TEST(AnsiText, TravelsBothWaysAndRefusesWhatCp1252Lacks) {
  const std::string ansi = "caf\xe9 \x80 \x9f \x81";  // é, €, Ÿ and a hole of the code page
  const std::string utf8 = ansiToUtf8(ansi);
  EXPECT_EQ(utf8, "caf\xc3\xa9 \xe2\x82\xac \xc5\xb8 \xc2\x81");
  EXPECT_EQ(utf8ToAnsi(utf8, nullptr), ansi);
  // Width counts characters, not bytes: the text has 10 characters in 15 bytes of UTF-8.
  EXPECT_EQ(utf8Width(utf8), 10u);
  struct Case {
    const char* name;
    const char* utf8;
    const char* bad;
  };
  // The snowman is valid UTF-8 without a place in the code page; the other three are malformed
  // UTF-8. Both kinds must be refused.
  const Case kRefused[] = {{"snowman", "a\xe2\x98\x83", "\xe2\x98\x83"},
                           {"stray continuation", "a\x80", "\x80"},
                           {"cut sequence", "a\xc3", "\xc3"},
                           {"overlong end", "\xf5\x80\x80\x80", "\xf5"}};
  for (const Case& c : kRefused) {
    SCOPED_TRACE(c.name);
    std::string bad;
    EXPECT_FALSE(utf8ToAnsi(c.utf8, &bad));
    // Only the first byte is compared, which leaves open how much of a malformed sequence is
    // handed back.
    EXPECT_EQ(bad.substr(0, 1), std::string(c.bad).substr(0, 1));
  }
}

TEST(StatementSplitter, CutsAtSemicolonsOutsideQuotes) {
  StatementSplitter s;
  EXPECT_TRUE(s.feedLine("SELECT 'a;b', \"c;d\", [e;f] FROM T").empty());
  EXPECT_TRUE(s.open());
  // The doubled quote closes and reopens, so the ";" after it is still quoted. The next two
  // semicolons each complete a statement, and SELECT 2 stays open. The part that starts with "."
  // is SQL because a command is recognised only at the start of a line.
  const auto done = s.feedLine("WHERE X = 'it''s;'; .not a command; SELECT 2");
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].text, "SELECT 'a;b', \"c;d\", [e;f] FROM T\nWHERE X = 'it''s;'");
  EXPECT_EQ(done[1].kind, ShellInput::kSql);
  EXPECT_EQ(done[1].text, ".not a command");
  const auto command = s.feedLine(".tables");  // a statement is open: this is SQL text
  EXPECT_TRUE(command.empty());
  const auto last = s.finish();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].text, "SELECT 2\n.tables");
  // finish() emptied the text and the quote state, so a leading "." makes a command again, even
  // after blanks.
  const auto dot = s.feedLine("  .schema T  ");
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_EQ(dot[0].kind, ShellInput::kCommand);
  EXPECT_EQ(dot[0].text, ".schema T");
  EXPECT_TRUE(s.feedLine(" ; ;").empty());  // empty statements are dropped
}

TEST(PackedDecimal, ShowsDigitsPointAndSign) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    int16_t precision, scale;
    const char* text;
  };
  // Each byte holds two digits, except that the last half byte is the sign: C for plus, D for
  // minus. 00 24 0C is +00240, and scale 2 makes it 2.40. Four digits leave a half byte over,
  // hence the leading 0 in 01 23 4D. With precision 4 and scale -2 the value takes four bytes,
  // enough for 4 + 2 digits.
  const Case kCases[] = {
      {"odd digits, scale 2", {0x00, 0x24, 0x0C}, 5, 2, "2.40"},
      {"even digits pad", {0x01, 0x23, 0x4D}, 4, 0, "-1234"},
      {"zero keeps a digit before the point", {0x00, 0x0C}, 3, 2, "0.00"},
      {"negative zero shows no sign", {0x00, 0x0D}, 3, 2, "0.00"},
      {"fraction only", {0x00, 0x5D}, 3, 3, "-0.005"},
      {"scale above precision", {0x00, 0x7C}, 2, 3, "0.007"},
      {"negative scale: the stored digits are the integer", {0x00, 0x12, 0x00, 0x0C}, 4, -2, "12000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(packedDecimalText(c.packed.data(), c.precision, c.scale), c.text);
  }
}

TEST(CsvWriter, QuotesOnlyWhatMustBeQuoted) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  auto w = makeCsvWriter(f, false);
  w->begin({{"a", false}, {"b,c", false}});
  w->row({std::string("plain"), std::nullopt});
  w->row({std::string("say \"hi\""), std::string("two\nlines")});
  w->end(true);
  std::rewind(f);
  char text[256] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // A null is an empty field without quotes. Records end in CR LF, while the line feed inside a
  // value stays as it is.
  EXPECT_EQ(std::string(text, n), "a,\"b,c\"\r\nplain,\r\n\"say \"\"hi\"\"\",\"two\nlines\"\r\n");
}

// What one writer wrote into a file.
template <class Write>
std::string written(Write write) {
  std::FILE* f = std::tmpfile();
  write(f);
  std::rewind(f);
  // At most 4096 bytes are read back, so longer output would be cut here; the resize then trims
  // the text to what was read.
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

// On a terminal a value cannot command it: no escape sequence (clear the screen, set the title,
// write the clipboard through OSC 52), no C1 control, no bell reaches it; elsewhere the bytes stay.
TEST(ResultWriter, EscapesControlsOnATerminal) {
  const std::string clear = "\x1b[2J", title = "\x1b]0;owned\x07", clipboard = "\x1b]52;c;ZWNobyBoaQ==\x07";
  // The literals are split because a hex escape takes every hex digit that follows: "\x9db" would
  // be read as one escape.
  const std::string c1 = "a\xc2\x9d" "b\xc2\x9b" "c", tab = "x\ty";
  auto table = [&](bool terminal) {
    return written([&](std::FILE* f) {
      auto w = makeTableWriter(f, terminal);
      w->begin({{"n\x1b[1m", false}});
      for (const std::string& v : {clear, title, clipboard, c1, tab}) w->row({v});
      w->end(true);
    });
  };
  const std::string shown = table(true);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  EXPECT_EQ(shown.find("\xc2\x9d"), std::string::npos);
  EXPECT_EQ(shown.find('\t'), std::string::npos);
  for (const char* part : {" n\\x1B[1m", "\\x1B[2J", "\\x1B]0;owned\\x07", "\\x1B]52;c;ZWNobyBoaQ==\\x07",
                           "a\\u009Db\\u009Bc", "x\\x09y", "(5 rows)"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part;
  }
  EXPECT_NE(table(false).find(clipboard), std::string::npos);
  const std::string csv = written([&](std::FILE* f) {
    auto w = makeCsvWriter(f, true);
    w->begin({{"a", false}});
    w->row({std::string("two\nlines \x1b[2J")});
    w->end(true);
  });
  // On a terminal, CSV still keeps the line feed inside the quotes; only the escape character is
  // rewritten.
  EXPECT_EQ(csv, "a\r\n\"two\nlines \\x1B[2J\"\r\n");
}

}  // namespace
}  // namespace zbsql
