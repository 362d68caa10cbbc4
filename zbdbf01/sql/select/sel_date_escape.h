// Date escapes in SQL text: "[d 'yyyy-mm-dd hh:mm:ss.ffffff']" (blanks allowed after "[" and after
// the d) becomes the driver's date constant "{mm/dd/yy}" (the year in four digits unless it begins
// with 19). Escapes inside runs quoted by ', " or ` are left alone, and so is a bracket that does
// not begin the whole form: nothing is read past the end of the text.
#pragma once

#include <string>
#include <string_view>

std::string selTranslateDateEscapes(std::string_view text);
