// Binding and the texts of raw values. Raw forms: text with a terminator; a packed decimal
// (digits two to a byte, most significant first, then a sign nibble, 0xD negative); 16-bit and
// 32-bit integers, floats and doubles in the machine's order; date-times as the 26 characters
// "YYYY-MM-DD HH:MM:SS.ffffff".
#include "examples/zbsql/bound_row.h"

#include <charconv>
#include <cstring>

#include "examples/zbsql/ansi_text.h"
#include "zblink.h"

namespace zbsql {
namespace {

constexpr size_t kDateLength = 10;      // YYYY-MM-DD
constexpr size_t kDateTimeLength = 19;  // YYYY-MM-DD HH:MM:SS

template <class T>
T rawNumber(const std::vector<char>& buffer) {
  T value{};
  std::memcpy(&value, buffer.data(), sizeof value);
  return value;
}

template <class T>
void numberText(std::string& out, T value, int digits) {
  char text[40];
  std::to_chars_result r{};
  if constexpr (std::is_floating_point_v<T>) {
    r = digits > 0 ? std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits)
                   : std::to_chars(text, text + sizeof text, value);
  } else {
    r = std::to_chars(text, text + sizeof text, value);
  }
  out.assign(text, r.ptr);
}

}  // namespace

std::string packedDecimalText(const uint8_t* packed, int16_t precision, int16_t scale) {
  const int digits = scale < 0 ? precision - scale : scale > precision ? scale : precision;
  const int fraction = scale > 0 ? scale : 0;
  const int pad = digits % 2 == 0 ? 1 : 0;  // an even count begins with a pad nibble
  const auto digit = [&](int k) {
    const int nibble = k + pad;
    const uint8_t b = packed[nibble / 2];
    return static_cast<char>('0' + (nibble % 2 == 0 ? b >> 4 : b & 0x0F));
  };
  std::string text;
  bool nonZero = false;
  for (int k = 0; k < digits - fraction; ++k) {
    const char d = digit(k);
    if (d != '0' || !text.empty()) text += d;
  }
  nonZero = !text.empty();
  if (text.empty()) text = "0";
  if (fraction > 0) {
    text += '.';
    for (int k = digits - fraction; k < digits; ++k) {
      text += digit(k);
      nonZero = nonZero || text.back() != '0';
    }
  }
  if (nonZero && (packed[digits / 2] & 0x0F) == 0x0D) text.insert(text.begin(), '-');
  return text;
}

bool BoundRow::bind(int16_t statement, int16_t columns) {
  columns_.assign(static_cast<size_t>(columns), Column{});
  for (int16_t c = 1; c <= columns; ++c) {
    Column& col = columns_[c - 1];
    const char* name = zbColName(statement, c);
    col.name = ansiToUtf8(name != nullptr ? name : "");
    col.type = zbColType(statement, c);
    if (col.type == ZB_TYPE_DECIMAL) {
      col.precision = zbColPrecision(statement, c);
      col.scale = zbColScale(statement, c);
    } else if (col.type == ZB_TYPE_DATETIME) {
      col.dateOnly = zbColDateStart(statement, c) == 0 && zbColDateEnd(statement, c) <= 9;
    }
    const int32_t width = zbColWidth(statement, c);
    if (width <= 0) return false;
    col.buffer.assign(static_cast<size_t>(width) + 1, '\0');
    col.length = width;
  }
  for (int16_t c = 1; c <= columns; ++c) {
    Column& col = columns_[c - 1];
    if (zbBindCol(statement, c, col.buffer.data(), &col.length) != 0) return false;
  }
  return true;
}

std::vector<ResultColumn> BoundRow::header() const {
  std::vector<ResultColumn> header;
  for (const Column& c : columns_) header.push_back({c.name, c.type >= ZB_TYPE_DECIMAL && c.type <= ZB_TYPE_DOUBLE});
  return header;
}

void BoundRow::read(ResultRow& row) const {
  row.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    std::optional<std::string>& value = row[i];
    if (c.length == ZB_NULL_VALUE) {
      value.reset();
      continue;
    }
    if (!value) value.emplace();
    std::string& text = *value;
    // A cut value (-1) fills the buffer, short of its terminator.
    const size_t length = c.length >= 0 ? static_cast<size_t>(c.length) : std::strlen(c.buffer.data());
    switch (c.type) {
      case ZB_TYPE_DECIMAL:
        text = packedDecimalText(reinterpret_cast<const uint8_t*>(c.buffer.data()), c.precision, c.scale);
        break;
      case ZB_TYPE_LONG: numberText(text, rawNumber<int32_t>(c.buffer), 0); break;
      case ZB_TYPE_INT: numberText(text, rawNumber<int16_t>(c.buffer), 0); break;
      case ZB_TYPE_FLOAT: numberText(text, rawNumber<float>(c.buffer), 0); break;
      // 15 significant digits, the most a double keeps exactly: a sum shows as 24669.8, not as
      // the nearest double's 17 digits.
      case ZB_TYPE_DOUBLE: numberText(text, rawNumber<double>(c.buffer), 15); break;
      case ZB_TYPE_DATETIME:
        text.assign(c.buffer.data(), std::min(length, c.dateOnly ? kDateLength : kDateTimeLength));
        break;
      default: {
        size_t end = length;
        while (end > 0 && c.buffer[end - 1] == ' ') --end;  // dBASE pads text with blanks
        text.clear();
        appendAnsiAsUtf8(text, std::string_view(c.buffer.data(), end));
        break;
      }
    }
  }
}

}  // namespace zbsql
