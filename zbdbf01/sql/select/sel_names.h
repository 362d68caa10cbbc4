// Names of a FROM list's tables and fields as a statement's text refers to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DbfTableUse;

// Whether a qualifier names the use: its alias (backquotes removed) or, when it has none, the base
// name of its table's file.
bool selUseAnswersTo(const DbfTableUse* use, std::string_view qualifier);
// A field's name as the statement's text writes it: converted from the IBM PC character set when
// the use is in it.
std::string selFieldName(const DbfTableUse* use, uint16_t field);
