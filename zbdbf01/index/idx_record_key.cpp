// The key of a record for a tag: the key expression evaluated for the use's current record and
// turned into the tag's stored form.
#include <algorithm>
#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

void idxBuildKey(DbfTableUse* use, uint8_t* key, uint16_t valueLength, char keyType, uint16_t keyLength) {
  switch (keyType) {
    case 'C': {
      const uint16_t n = std::min(valueLength, keyLength);
      if (use->selectFlags & kUseOem) {
        auto* text = reinterpret_cast<char*>(key);
        win::AnsiToOemBuff(text, text, n);
      }
      std::fill(key + n, key + keyLength, uint8_t{' '});
      break;
    }
    case 'N':
      idx::doubleToMdxNumber(idx::getDouble({key, 8}), {key, idx::kMdxNumberLength});
      break;
    default:
      break;
  }
}

void idxRecordKey(DbfTableUse* use, uint8_t* key) {
  IdxTag& tag = idxControllingTag(use);
  if (tag.keyCode == nullptr) utlRaise(kMsgIdxTypeMismatch);
  uint8_t value[kIdxKeyValueSize];
  const uint16_t length = idxKeyEngine().evaluate(use, tag.keyCode, value);
  // Numbers and dates evaluate to 8 bytes; the MDX number form needs 12 in the key.
  const uint16_t room = std::max<uint16_t>(tag.keyLength, 8);
  std::memcpy(key, value, std::min<size_t>(std::min(length, room), sizeof value));
  idxBuildKey(use, key, length, tag.keyType, tag.keyLength);
}
