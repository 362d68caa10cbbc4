// Fuzz target: format masks and reading. An input is
//
//   byte    value type (modulo 10: 1-8 and two that are none)
//   word    precision, then a byte of scale, then a byte of options:
//             0x01 the packed-decimal sign flag, 0x02 a WIN.INI comes first,
//             0x04 the value is NULL, 0x08 the value is partial
//   [text NUL]  WIN.INI, when option 0x02: its [Intl] section sets the national symbols
//   text NUL    the mask
//   text NUL    the text to read through the mask
//   bytes       the value to format (padded with zeros to its type's size)
//
// The mask is compiled (BCVMSKCP); when it compiles, the value is formatted into a buffer of
// exactly BCVSIZE + 1 bytes (BCVTOCHR), the text is read into a buffer of the type's size
// (BCVCHRTO), and the mask text comes back (BCVMSKUNCP). The mask text is also translated to
// national notation and back into buffers of the sizes their callers give.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr uint8_t kOptSignFlag = 0x01;
constexpr uint8_t kOptWinIni = 0x02;
constexpr uint8_t kOptNull = 0x04;
constexpr uint8_t kOptPartial = 0x08;

std::string winIniPath() { return zbfuzz::windowsDirectory() + "/WIN.INI"; }

// National settings of one input, put back to the defaults when it ends.
class NationalSettings {
 public:
  explicit NationalSettings(std::string_view winIni) {
    zbfuzz::writeFile(winIniPath(), winIni);
    BCVPFILE();
  }
  ~NationalSettings() {
    std::remove(winIniPath().c_str());
    BCVPFILE();
  }
};

size_t count(std::string_view text, std::string_view what) {
  size_t n = 0;
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (size_t at = upper.find(what); at != std::string::npos; at = upper.find(what, at + 1)) ++n;
  return n;
}

void formatValue(const BcvMask& mask, uint8_t options, std::span<const uint8_t> bytes) {
  uint16_t widest = 0;
  BCVSIZE(nullptr, &mask, &widest, nullptr, nullptr);
  const uint32_t precision = uint32_t{mask.precision} | (uint32_t{mask.scale} << 16);
  std::vector<uint8_t> value(bytes.begin(), bytes.end());
  value.resize(std::max<size_t>(value.size(), BCVMAXLEN(mask.valueType, precision, 1)));
  int32_t length = static_cast<int32_t>(bytes.size());
  if ((options & kOptNull) != 0) length = kValueLengthNull;
  if ((options & kOptPartial) != 0) length = kValueLengthPartial;
  std::vector<char> output(widest + 1u);
  int32_t written = -7;
  if (BCVTOCHR(output.data(), &written, value.data(), length, &mask) != 0) return;
  if (written < 0 || written > widest) {
    zbfuzz::fail("BCVTOCHR wrote more than BCVSIZE", std::to_string(written) + " > " + std::to_string(widest));
  }
  if (std::strlen(output.data()) != static_cast<size_t>(written)) zbfuzz::fail("BCVTOCHR length disagrees");
}

void readText(const BcvMask& mask, std::string_view text) {
  const uint32_t precision = uint32_t{mask.precision} | (uint32_t{mask.scale} << 16);
  std::vector<uint8_t> output(BCVMAXLEN(mask.valueType, precision, 1) + 0u);
  const std::vector<char> input = zbfuzz::terminated(text);
  int32_t length = 0;
  BCVCHRTO(output.data(), &length, input.data(), static_cast<int32_t>(text.size()), &mask);
  if (length < 0 || static_cast<size_t>(length) > output.size()) zbfuzz::fail("BCVCHRTO length beyond its type");
}

// A US mask text to national notation ("$" may become 7 characters, am/pm 15) and back.
void translate(std::string_view text, uint16_t type, uint16_t word) {
  const std::vector<char> mask = zbfuzz::terminated(text);
  const size_t grown = std::strlen(mask.data()) + 6 * count(text, "$") + 10 * count(text, "AM/PM") + 1;
  std::vector<char> local(grown);
  BCVUSTOLOCAL(local.data(), mask.data(), type, word, 0);
  std::vector<char> us(std::strlen(local.data()) * 5 + 1);
  BCVLOCALTOUS(us.data(), local.data(), type, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const auto type = static_cast<uint16_t>(in.byte() % 10);
  const uint16_t precisionWord = in.word();
  const uint8_t scale = in.byte();
  const uint8_t options = in.byte();
  const uint32_t precision = precisionWord | (uint32_t{scale} << 16) | ((options & kOptSignFlag) != 0 ? 1u << 31 : 0);
  std::optional<NationalSettings> national;
  if ((options & kOptWinIni) != 0) national.emplace(in.part());
  const std::string_view maskText = in.part();
  const std::string_view readable = in.part();
  const std::span<const uint8_t> value = in.rest();

  const std::vector<char> maskCopy = zbfuzz::terminated(maskText);
  translate(maskText, type, precisionWord);
  BcvMask mask;
  if (BCVMSKCP(&mask, maskCopy.data(), type, precision, 0, 0, 0) != 0) return 0;
  char source[80];
  BCVMSKUNCP(&mask, source);
  formatValue(mask, options, value);
  readText(mask, readable);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zbfuzz::windowsDirectory();
  BCVINIT();
  // The task's error slot is made by the first error; make it before the leak check counts.
  BcvMask mask;
  BCVMSKCP(&mask, "\"", kValueDouble, 0, 0, 0, 0);
  return 0;
}
