// Names of tables and fields (see sel_names.h).
#include "zbdbf01/sql/select/sel_names.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"

// Matches qualifiers to table uses and reads field names. An alias hides the file name, and its
// letter case counts.
bool selUseAnswersTo(const DbfTableUse* use, std::string_view qualifier) {
  if (use->alias != nullptr) {
    std::string_view alias = use->alias;
    if (alias.size() >= 2 && alias.front() == '`') alias = alias.substr(1, alias.size() - 2);
    return alias == qualifier;
  }
  std::string_view base = use->table->fileName;
  // A name with no path gives npos, and npos + 1 wraps to 0, so all of it is kept.
  base = base.substr(base.find_last_of("\\:") + 1);
  base = base.substr(0, base.find('.'));
  // File names are case-blind, as DOS compares them.
  return base.size() == qualifier.size() &&
         win::lstrcmpi(std::string(base).c_str(), std::string(qualifier).c_str()) == 0;
}

std::string selFieldName(const DbfTableUse* use, uint16_t field) {
  // The extra byte keeps the name zero-terminated when it fills its field.
  char name[sizeof use->table->fields[field].name + 1] = {};
  std::strncpy(name, use->table->fields[field].name, sizeof name - 1);
  if (use->selectFlags & kUseOem) win::OemToAnsi(name, name);
  return name;
}
