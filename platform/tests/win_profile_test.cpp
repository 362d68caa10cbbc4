/*
 * Runs the profile functions, which read and write INI files, against real files on disk. Each
 * test gets its own new directory, which ZB_WINDIR names as the Windows directory, so a bare file
 * name such as WIN.INI resolves there. Tests put raw bytes in place with write, go through the
 * API, and compare either the answers or the bytes that read returns. This checks line ends,
 * spelling and blank lines as well as values.
 */
#include "platform/kernel/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/file.h"
#include "platform/tests/test_environment.h"

namespace win {
namespace {

// A fresh Windows directory for each test.
class Profile : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in dir_ itself, so dir_ holds the real name only after that call and
  // ZB_WINDIR must be set after it. An unset or empty TMPDIR falls back to /tmp.
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/winini.XXXXXX";
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    env_.set("ZB_WINDIR", dir_);
  }
  void TearDown() override {
    env_.restore();
    std::filesystem::remove_all(dir_);
  }
  // The temporary stream closes at the end of the statement, so the whole text is in the file
  // before the next API call.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The default "(none)" tells a missing key from one that is present but empty, and building the
  // string from the returned length checks that length too.
  std::string get(const char* section, const char* key, const char* file = "WIN.INI") {
    char buffer[256];
    int n = GetPrivateProfileString(section, key, "(none)", buffer, sizeof buffer, file);
    return std::string(buffer, static_cast<size_t>(n));
  }
  std::string dir_;
  TestEnvironment env_;
};

constexpr const char* kWinIni =
    "; WIN.INI as another program left it\r\n"
    "[windows]\r\n"
    "load=\r\n"
    "[Intl]\r\n"
    "  sLanguage = deu  \r\n"
    ";sCountry=ignored\r\n"
    "iDate=1\r\n"
    "sDecimal=,\r\n"
    "sLanguage=second\r\n"
    "\r\n"
    "[intl]\r\n"
    "iTime=7\r\n"
    "[Quotes]\r\n"
    "a=\" padded \"\r\n"
    "b='x'\r\n"
    "c=\"open\r\n";

TEST_F(Profile, ReadsWithTheWindowsRules) {
  write("win.ini", kWinIni);  // any case of the file name
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  constexpr Case kCases[] = {
      {"intl", "SLANGUAGE", "deu"},     // case-blind, blanks trimmed, first key wins
      {"Intl", "sCountry", "(none)"},   // comment line
      {"INTL", "sDecimal", ","},        {"Intl", "iTime", "(none)"},  // first section wins
      {"windows", "load", ""},          // present but empty is not the default
      {"nosuch", "load", "(none)"},
      {"quotes", "a", " padded "},     {"quotes", "b", "x"},  {"quotes", "c", "\"open"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(get(c.section, c.key), c.value);
  }
  EXPECT_EQ(GetProfileInt("Intl", "iDate", 5), 1);
  EXPECT_EQ(GetProfileInt("Intl", "iMissing", 5), 5);
  EXPECT_EQ(GetProfileInt("windows", "load", 5), 0);  // present, not a number
  // iTime stands only in the second [intl], which is not searched, so the negative default comes
  // back as its unsigned equivalent.
  EXPECT_EQ(GetProfileInt("Intl", "iTime", -3), static_cast<UINT>(-3));
  char buffer[16];
  // A size of 3 leaves room for two characters and the NUL, so "deu" is cut to "de" and 2 is
  // returned.
  EXPECT_EQ(GetProfileString("Intl", "sLanguage", "", buffer, 3), 2);
  EXPECT_STREQ(buffer, "de");
}

TEST_F(Profile, EnumeratesSectionsAndKeys) {
  write("WIN.INI", kWinIni);
  char buffer[256];
  // A null key lists the section's key names, each ended by a NUL, with one more NUL after the
  // last. Here 10 + 6 + 9 + 10 gives n = 35, and comparing n + 1 bytes takes in the final NUL. The
  // repeated sLanguage is listed twice.
  int n = GetProfileString("intl", nullptr, "", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n) + 1),
            std::string("sLanguage\0iDate\0sDecimal\0sLanguage\0", 36));
  EXPECT_EQ(buffer[n], '\0');
  n = GetProfileString(nullptr, nullptr, "", buffer, sizeof buffer);
  // Sections that differ only in case are both listed, each in its own spelling: 8 + 5 + 5 + 7 =
  // 25 bytes.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), std::string("windows\0Intl\0intl\0Quotes\0", 25));
  // Too small: the last name is cut, two NULs end it, the result is size - 2.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetProfileString(nullptr, nullptr, "", buffer, 11), 9);
  EXPECT_EQ(std::string(buffer, 11), std::string("windows\0I\0\0", 11));
  // The buffer still starts with "wi" from the call before, so both NULs checked below must come
  // from this call.
  n = GetProfileString("empty", nullptr, "", buffer, sizeof buffer);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\0');
}

TEST_F(Profile, WritesReplacesAndDeletesWithCrLf) {
  write("ZBX.INI", "[Main]\nA=1\n\n[Other]\nB=2\n");
  // A replaced key keeps its place but takes the caller's spelling, while the section header keeps
  // the file's.
  EXPECT_TRUE(WritePrivateProfileString("main", "a", "10", "zbx.ini"));
  // A new key goes after the section's last key, before the blank line, and the blanks around its
  // value are dropped.
  EXPECT_TRUE(WritePrivateProfileString("MAIN", "C", " 3 ", "ZBX.INI"));
  EXPECT_TRUE(WritePrivateProfileString("New", "D", "4", "ZBX.INI"));
  EXPECT_EQ(read("ZBX.INI"), "[Main]\r\na=10\r\nC=3\r\n\r\n[Other]\r\nB=2\r\n\r\n[New]\r\nD=4\r\n");
  EXPECT_EQ(GetPrivateProfileInt("main", "A", 0, "ZBX.INI"), 10);

  EXPECT_TRUE(WritePrivateProfileString("Main", "A", nullptr, "ZBX.INI"));  // delete a key
  EXPECT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, "ZBX.INI"));  // a section
  // Deleting from a section that does not exist succeeds and must not create the section.
  EXPECT_TRUE(WritePrivateProfileString("Missing", "X", nullptr, "ZBX.INI"));
  EXPECT_EQ(read("ZBX.INI"), "[Main]\r\nC=3\r\n\r\n[New]\r\nD=4\r\n");

  // A new file in the Windows directory; a file given with a folder is a DOS path.
  EXPECT_TRUE(WriteProfileString("Intl", "sLanguage", "fra"));
  EXPECT_EQ(read("WIN.INI"), "[Intl]\r\nsLanguage=fra\r\n");
  char dos[4096];
  ASSERT_TRUE(dos::UnmapPath((dir_ + "/sub.ini").c_str(), dos, sizeof dos));
  EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", dos));
  EXPECT_EQ(get("s", "k", dos), "V");
  EXPECT_EQ(read("sub.ini"), "[S]\r\nK=V\r\n");
}

TEST_F(Profile, WindowsDirectoryIsTheSetFolder) {
  char buffer[4096];
  UINT n = GetWindowsDirectory(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), dir_);
  // When the buffer is too small the result is the size needed, the length plus one for the NUL.
  EXPECT_EQ(GetWindowsDirectory(buffer, 3), n + 1);
}

}  // namespace
}  // namespace win
