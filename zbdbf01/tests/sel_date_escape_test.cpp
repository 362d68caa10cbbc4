// Date escapes in SQL text become the driver's date constants; anything that is not the whole
// escape form stays as written, and nothing past the end of the text is read.
#include <gtest/gtest.h>

#include <string>

#include "zbdbf01/sql/select/sel_date_escape.h"

namespace {

TEST(SelDateEscape, TranslatesWholeEscapesOutsideQuotesOnly) {
  struct Case {
    const char* text;
    const char* translated;
  };
  constexpr Case kCases[] = {
      {"SELECT * FROM T", "SELECT * FROM T"},
      {"D > [d '1992-03-05 00:00:00.000000']", "D > {03/05/92}"},
      {"D > [ d  '2001-03-05 10:11:12.000000']", "D > {03/05/2001}"},
      {"[d '1992-03-05 00:00:00.000000'] AND [d '1993-12-31 00:00:00.000000']",
       "{03/05/92} AND {12/31/93}"},
      {"N = '[d ''1992-03-05 00:00:00.000000'']'", "N = '[d ''1992-03-05 00:00:00.000000'']'"},
      {"N = `[d '1992-03-05 00:00:00.000000']`", "N = `[d '1992-03-05 00:00:00.000000']`"},
      {"D > [d '1992-03-05']", "D > [d '1992-03-05']"},                        // too short
      {"D > [d '1992-03-05 00:00:00.000000'", "D > [d '1992-03-05 00:00:00.000000'"},  // no ]
      {"D > [x '1992-03-05 00:00:00.000000']", "D > [x '1992-03-05 00:00:00.000000']"},
      {"D > [d 'YYYY-03-05 00:00:00.000000']", "D > [d 'YYYY-03-05 00:00:00.000000']"},
      {"[", "["},
      {"[d '", "[d '"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(selTranslateDateEscapes(c.text), c.translated);
  }
}

}  // namespace
