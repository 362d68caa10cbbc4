// Connection-string items: found item by item, removed whole, and password items masked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zmutl01/connmgr/cmg_connstr.h"

namespace {

// The tests run tables of connection strings through the item functions: finding a key and reading
// its value, cutting an item out in place, and hiding passwords in a copy. This helper joins the
// first two steps, cmgFindItem and then cmgItemValue, and answers "(none)" for a missing key so
// that the tables can hold plain texts.
std::string find(const char* text, const char* key) {
  CmgItem item;
  if (!cmgFindItem(text, key, &item)) return "(none)";
  char value[64];
  cmgItemValue(item, value, sizeof value);
  return value;
}

TEST(CmgConnectString, KeysAreFoundOnlyWhereItemsBegin) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  };
  // A semicolon inside quotes or braces does not end an item, and a blank never starts one, so "b
  // DRV=EVIL" has no DRV key. White space around key and value is dropped, keys are
  // case-sensitive, a key without = does not count, and the first of two equal keys wins.
  const Case cases[] = {
      {"DRV=ZBDBF", "DRV", "ZBDBF"},
      {"UID=me;DRV=ZBDBF;PWD=x", "DRV", "ZBDBF"},
      {"PWD=DRV=EVIL;DRV=ZBDBF", "DRV", "ZBDBF"},
      {"PWD=a;b DRV=EVIL", "DRV", "(none)"},
      {"PWD='x;DRV=EVIL';DRV=ZBDBF", "DRV", "ZBDBF"},
      {"PWD={x;DRV=EVIL};UID=me", "DRV", "(none)"},
      {"  DRV = ZBDBF ;", "DRV", "ZBDBF"},
      {"\tDRV=\fZBDBF\v;", "DRV", "ZBDBF"},
      {"XDRV=1;DRV=2", "DRV", "2"},
      {"drv=ZBDBF", "DRV", "(none)"},
      {"DRV", "DRV", "(none)"},
      {"", "DRV", "(none)"},
      {";;;DRV=1;;", "DRV", "1"},
      {"SRVR=S1;SRVR=S2", "SRVR", "S1"},
      {"LOGN=a b c;X=1", "LOGN", "a b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find(c.text, c.key), c.value);
  }
  // With a null text the answer is false, even with no item to fill.
  EXPECT_FALSE(cmgFindItem(nullptr, "DRV", nullptr));
}

TEST(CmgConnectString, RemovingAnItemKeepsTheOthers) {
  struct Case {
    const char* text;
    const char* key;
    bool skipBlanks;
    const char* after;
  };
  // One separator goes with the item, so no empty item stays behind. With skipBlanks the blanks
  // after it go too: "B=2 ;  " is cut as a whole.
  const Case cases[] = {
      {"LOGN=X;DLG=1;UID=me", "DLG", false, "LOGN=X;UID=me"},
      {"LOGN=X", "LOGN", false, ""},
      {"A=1;B=2 ;  C=3", "B", true, "A=1;C=3"},
      {"PWD='a;b';LOGN=X;Y=1", "LOGN", false, "PWD='a;b';Y=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[64];
    // Removal edits the text in place, so each case needs a writable copy.
    std::strcpy(buffer, c.text);
    CmgItem item;
    ASSERT_TRUE(cmgFindItem(buffer, c.key, &item));
    cmgRemoveItem(buffer, item, c.skipBlanks);
    EXPECT_STREQ(buffer, c.after);
  }
}

TEST(CmgConnectString, PasswordsAreMasked) {
  struct Case {
    const char* text;
    const char* masked;
  };
  // The mask is four stars whatever the length, so even an empty password gets it. Unlike the
  // search above, password keys match in either case, and they are also found after a message's
  // colon or an unclosed quote.
  const Case cases[] = {
      {"UID=me;PWD=secret", "UID=me;PWD=****"},
      {"pwd=secret;PASSWORD=x", "pwd=****;PASSWORD=****"},
      {"PWD='se;cret';UID=me", "PWD=****;UID=me"},
      {"X='open;PWD=secret", "X='open;PWD=****"},
      {"PWD=", "PWD=****"},
      {"Data source not found: PWD=secret", "Data source not found: PWD=****"},
      {"Give DRV=<name> or LOGN=<name>: PWD=secret", "Give DRV=<name> or LOGN=<name>: PWD=****"},
      {"UID=me", "UID=me"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Made without a pool, so the copy must be freed with the same null pool.
    char* masked = cmgMaskSecrets(nullptr, c.text);
    ASSERT_NE(masked, nullptr);
    EXPECT_STREQ(masked, c.masked);
    MEMFREE(nullptr, masked);
  }
}

}  // namespace
