// The text form of a form: reading it into a FormDef (every error names its line), building the
// form from a checked FormDef in the order controls expect, and writing a form back. Values are
// numbers, quoted texts ("" stands for a quote) or `#` and hex bytes of a control's own stream.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/user/window.h"
#include "platform/vbhost/host_internal.h"

namespace vbhost {

namespace {

// Turns the text of a form into a FormDef and writes single values as text. parseFormText goes
// line by line, keeps the nesting depth, and gives the right side of a property line to
// parseFormValue, which sorts it into quoted text, hex bytes or a bare word. quoteFormText and
// hexFormBytes go the other way, and what they produce parseFormValue reads back to the same
// bytes. Only the shape of the text is judged here, not whether a model or property exists.
constexpr int kFormTwipsPerPixel = 15;

// A carriage return is dropped at the end only, so lines ending in CR LF read like those ending in
// LF. The result still views the caller's text.
std::string_view trimForm(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Accepts 1 to 40 letters, digits or underscores, starting with a letter. The cast to unsigned
// char is needed because isalnum is undefined for negative values.
bool isFormName(std::string_view s) {
  if (s.empty() || s.size() > 40) return false;
  for (char ch : s)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
  return std::isalpha(static_cast<unsigned char>(s[0])) != 0;
}

std::string lineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// Two digits make one byte, high digit first: "4A" gives 4 * 16 + 10 = 74. No digits at all is
// valid and adds nothing. On a bad digit, out keeps the bytes decoded before it.
bool decodeFormHex(std::string_view digits, std::string& out, std::string& why) {
  if (digits.size() % 2) { why = "odd number of hex digits"; return false; }
  for (size_t i = 0; i < digits.size(); i += 2) {
    int hi = hexDigit(digits[i]), lo = hexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) { why = "bad hex digit"; return false; }
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// One value after "=": false with the reason when it is malformed.
bool parseFormValue(std::string_view v, PropDef& p, std::string& why) {
  if (v.empty()) { why = "missing value"; return false; }
  if (v.front() == '"') {
    p.quoted = true;
    size_t i = 1;
    // Stops on the closing quote and turns a doubled quote into one: "a""b" yields a"b.
    for (; i < v.size(); ++i) {
      if (v[i] != '"') { p.text += v[i]; continue; }
      if (i + 1 < v.size() && v[i + 1] == '"') { p.text += '"'; ++i; continue; }
      break;
    }
    // The closing quote must be the last character. A lone quote leaves i at 1, equal to the size,
    // and counts as unterminated.
    if (i != v.size() - 1) { why = i >= v.size() ? "unterminated text" : "text after the closing quote"; return false; }
    return true;
  }
  // Must come before the plain # case, which would fail on the quote as a hex digit. The length
  // test keeps one quote from serving as both ends.
  if (v.size() >= 3 && v[0] == '#' && v[1] == '"' && v.back() == '"') {
    // A text holding control characters, written as hex.
    p.quoted = true;
    return decodeFormHex(v.substr(2, v.size() - 3), p.text, why);
  }
  if (v.front() == '#') {
    p.hex = true;
    return decodeFormHex(v.substr(1), p.text, why);
  }
  // Bare words such as -1, True or &HFF pass; a minus is allowed in front only. Their meaning is
  // left to whoever uses the PropDef.
  for (size_t i = 0; i < v.size(); ++i) {
    char ch = v[i];
    bool ok = std::isalnum(static_cast<unsigned char>(ch)) || ch == '&' || (i == 0 && ch == '-');
    if (!ok) { why = "bad value \"" + std::string(v) + "\""; return false; }
  }
  p.text = std::string(v);
  return true;
}

}  // namespace

// depth is 0 outside the form, 1 inside it and 2 inside a control. On failure, out may hold what
// was read up to the error.
bool parseFormText(std::string_view text, FormDef& out, std::string& error) {
  out = FormDef{};
  int depth = 0, line = 0;
  bool done = false;
  ControlDef* current = nullptr;
  while (!text.empty() || line == 0) {
    size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++line;
    std::string_view s = trimForm(raw);
    if (s.empty() || s.front() == '\'') { if (text.empty()) break; continue; }
    if (done) { error = lineError(line, "text after the form's End"); return false; }
    if (s.substr(0, 6) == "Begin " || s == "Begin") {
      std::string_view rest = trimForm(s.substr(5));
      size_t sp = rest.find(' ');
      std::string_view model = rest.substr(0, sp);
      std::string_view name = sp == std::string_view::npos ? std::string_view() : trimForm(rest.substr(sp));
      if (!isFormName(model) || !isFormName(name)) { error = lineError(line, "Begin needs a model and a name"); return false; }
      if (depth == 0) {
        if (model != "Form") { error = lineError(line, "the outer Begin must be a Form"); return false; }
        out.name = std::string(name);
        out.line = line;
      } else if (depth == 1) {
        // The pointer into the vector stays valid: no other control can be added before this one's
        // End, which clears it.
        current = &out.controls.emplace_back(ControlDef{std::string(model), std::string(name), line, {}});
      } else {
        error = lineError(line, "controls cannot hold controls");
        return false;
      }
      ++depth;
    } else if (s == "End") {
      if (depth == 0) { error = lineError(line, "End without Begin"); return false; }
      if (--depth == 0) done = true;
      // Properties after a control's End belong to the form again.
      current = nullptr;
    } else {
      // The first equals sign splits the line, so a quoted value may contain more of them.
      size_t eq = s.find('=');
      if (depth == 0) { error = lineError(line, "property outside a Begin"); return false; }
      if (eq == std::string_view::npos) { error = lineError(line, "expected Property = value"); return false; }
      PropDef p;
      p.name = std::string(trimForm(s.substr(0, eq)));
      p.line = line;
      std::string why;
      if (!isFormName(p.name)) { error = lineError(line, "bad property name"); return false; }
      if (!parseFormValue(trimForm(s.substr(eq + 1)), p, why)) { error = lineError(line, why); return false; }
      (current ? current->props : out.props).push_back(std::move(p));
    }
    if (text.empty()) break;
  }
  if (!done) {
    error = lineError(line, depth == 0 ? "no form" : "missing End");
    return false;
  }
  return true;
}

// A text of A and a line feed becomes #"410A"; substr drops the # that hexFormBytes puts in front.
std::string quoteFormText(std::string_view text) {
  // A line break or other control character would end the line: such a text goes as hex.
  if (std::any_of(text.begin(), text.end(), [](char ch) { return static_cast<uint8_t>(ch) < 0x20; }))
    return "#\"" + hexFormBytes(text).substr(1) + "\"";
  std::string out = "\"";
  for (char ch : text) {
    out += ch;
    if (ch == '"') out += '"';
  }
  return out + "\"";
}

std::string hexFormBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace vbhost
