// Query parameters: markers "?name" in the WHERE, HAVING, GROUP BY and ORDER BY text, each with a
// definition (type, label, default value, format) that travels between the builder and its caller
// as a packed block:
//
//   offset  size        content (per parameter, in list order; no header, no alignment)
//   0       1           type: 1 Character, 2 Number, 3 Date, 4 Time, 5 Date-Time, 6 Logical
//   1       n + 1       name and NUL
//   ...     n + 1       label and NUL
//   ...     n + 1       default value and NUL
//   ...     n + 1       format and NUL
//   then a single 0 byte ends the block (a block without parameters is that byte alone).
//
// A parameter name begins with a letter (A-Z, a-z or a Latin-1 letter) and holds only letters
// and digits; every path that makes a parameter checks it.
#pragma once

#include <cstdint>
#include <string_view>

#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/classes/linked_list.h"
#include "zbqry01/classes/str_buf.h"
#include "zbqry01/query/qry_env.h"

constexpr uint8_t kParamCharacter = 1;
constexpr uint8_t kParamNumber = 2;
constexpr uint8_t kParamDate = 3;
constexpr uint8_t kParamTime = 4;
constexpr uint8_t kParamDateTime = 5;
constexpr uint8_t kParamLogical = 6;

struct ParamItem : BldPoolObject {
  ParamItem() = default;
  ParamItem(const char* paramName, uint8_t paramType, const char* labelText, const char* defaultText,
            const char* formatText);
  ParamItem* Clone() const;

  StrBuf name;
  uint8_t type = kParamCharacter;
  bool lexical = false;
  StrBuf label;
  StrBuf defaultValue;
  StrBuf format;
  uint16_t useCount = 1;
};

// True for a valid parameter name (letters of A-Z, a-z and Latin-1, digits; a letter first).
bool bldIsValidParamName(std::string_view name);
bool bldIsParamLetter(unsigned char c);

class ParamList : public LinkedList {
 public:
  ParamList() { SetOwnsItems(true); }
  ~ParamList() override { Clear(); }
  void DeleteItem(void* item) override { delete static_cast<ParamItem*>(item); }
  int Append(ParamItem* item);
  void RemoveAt(int32_t n);
  ParamItem* Item() const { return static_cast<ParamItem*>(Get()); }
  ParamItem* At(int32_t n) const;

  // Appends the block's parameters (use count 1); null or an empty block adds nothing. The block
  // is read up to limit bytes when limit is not 0 (a block that runs past it adds what it held).
  void Unpack(const uint8_t* block, uint32_t limit = 0);
  // Bytes of the block of the used parameters, its end byte included.
  uint32_t PackedSize() const;
  // Writes the block of the used parameters into out (PackedSize bytes).
  void PackInto(uint8_t* out) const;
  // Into the caller's block (allocated in the current pool when null, grown when too small): 0
  // only when the block could not be made or grown (nothing written). An empty list writes
  // nothing and answers 1.
  int Pack(void** block) const;

  // Counts a use of the named parameter; an unknown name gets a new parameter (type 1, or the
  // given type) and the dialog. 0 when the name is not valid or memory ran out, else 1.
  int UseOrAdd(const QueryEnv& env, const char* paramName, uint8_t type = 0);
  // The "Add Parameter" command: a new unnamed parameter edited in the dialog; 1 with its name
  // copied into nameOut (nameSize bytes), 0 when cancelled (the parameter goes).
  int AddParameter(const QueryEnv& env, char* nameOut, int32_t nameSize, uint8_t type);
  void ClearUses();
  bool AnyUsed() const;
  ParamItem* HasName(const char* paramName);
  bool CopyFrom(const ParamList& source);
  // Gives this list's items to target (appended), leaving this list empty.
  void MoveInto(ParamList& target);

  // Type for parameters created in the dialog (0: the default).
  uint8_t newType = 0;
};
