// The shell's edge between the terminal and the library: the library speaks ANSI (code page
// 1252), people and files speak UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zbsql {

// Every byte has a character (the five holes of code page 1252 keep their C1 control codes).
std::string ansiToUtf8(std::string_view ansi);
void appendAnsiAsUtf8(std::string& out, std::string_view ansi);
// Null when the text is not UTF-8 or holds a character code page 1252 lacks; *bad then names it.
std::optional<std::string> utf8ToAnsi(std::string_view utf8, std::string* bad);
// Characters (code points) of a UTF-8 text: its width in a terminal for this code page's letters.
size_t utf8Width(std::string_view utf8);
// A UTF-8 text made safe to show on a terminal: every control character (C0, DEL and C1, which
// could clear the screen, set the title or write the clipboard) is written as \xHH or \u00HH.
// keepLineBreaks keeps tab, CR and LF (CSV fields hold them).
std::string escapeControls(std::string_view utf8, bool keepLineBreaks = false);

}  // namespace zbsql
