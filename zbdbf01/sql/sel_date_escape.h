// Date escapes in SQL texts: [d'yyyy-mm-dd hh:mm:ss.ffffff'] becomes the driver's date literal
// {mm/dd/yy} (years 19xx) or {mm/dd/yyyy}. Brackets inside quoted runs ('...', "...", `...`) and
// brackets not followed by the whole escape form stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The translated text, or nothing when the text holds no escape. Never reads past the text: an
// escape cut short is left untranslated.
std::optional<std::string> selTranslateDateEscapes(std::string_view text);
