// Query parameters: the list, its packed block, and the uses counted from the text.
#include "zbqry01/query/qry_params.h"

#include <cstring>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/query/qry_messages.h"

namespace {

const char* textOr(const StrBuf& s) { return s.Data() != nullptr ? s.Data() : ""; }

// Must count exactly what PackInto writes for one item: the type byte, then each of the four texts
// with its NUL. Type 2 with name "ID" and the other texts empty takes 1 + 3 + 1 + 1 + 1 = 7 bytes.
uint32_t packedLength(const ParamItem& p) {
  return static_cast<uint32_t>(1 + p.name.Length() + 1 + p.label.Length() + 1 + p.defaultValue.Length() + 1 +
                               p.format.Length() + 1);
}

// Returns the position just past the NUL, where the next text goes. There is no bounds check, so
// out must have been sized by packedLength.
uint8_t* putText(uint8_t* out, const StrBuf& s) {
  const auto n = static_cast<size_t>(s.Length());
  if (n > 0) std::memcpy(out, s.Data(), n);
  out[n] = 0;
  return out + n + 1;
}

}  // namespace

ParamItem::ParamItem(const char* paramName, uint8_t paramType, const char* labelText, const char* defaultText,
                     const char* formatText)
    : name(paramName), type(paramType), label(labelText), defaultValue(defaultText), format(formatText) {}

ParamItem* ParamItem::Clone() const {
  auto* copy = new ParamItem(textOr(name), type, textOr(label), textOr(defaultValue), textOr(format));
  // The constructor leaves lexical false and useCount 1, so both are carried over separately.
  if (copy != nullptr) {
    copy->lexical = lexical;
    copy->useCount = useCount;
  }
  return copy;
}

// Codes 215 and 247 are the Latin-1 multiplication and division signs, which sit among the
// letters. The parameter is unsigned because a signed char above 127 would be negative and fail
// every range.
bool bldIsParamLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c <= 222 && c != 215) ||
         (c >= 223 && c != 247);
}

bool bldIsValidParamName(std::string_view name) {
  if (name.empty() || !bldIsParamLetter(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!bldIsParamLetter(u) && !(u >= '0' && u <= '9')) return false;
  }
  return true;
}

// InsertAfter works from the current position, so the last item is made current first. On a
// nonzero result the callers here still own the item and delete it.
int ParamList::Append(ParamItem* item) {
  if (Count() > 0) SeekIndex(Count() - 1);
  return InsertAfter(item);
}

void ParamList::RemoveAt(int32_t n) {
  if (n < 0 || n >= Count()) return;
  SeekIndex(n);
  DeleteItem(LinkOut());
}

ParamItem* ParamList::At(int32_t n) const {
  int32_t i = 0;
  for (ListNode* node = First(); node != nullptr; node = node->next, ++i) {
    if (i == n) return static_cast<ParamItem*>(node->item);
    if (node == Last()) break;
  }
  return nullptr;
}

void ParamList::Unpack(const uint8_t* block, uint32_t limit) {
  if (block == nullptr) return;
  uint32_t at = 0;
  // With a limit of 0 nothing bounds the read, and only the block's own NULs and end byte stop it.
  const auto inside = [&](uint32_t i) { return limit == 0 || i < limit; };
  // A text of the block: its characters up to the NUL, which must lie inside the limit.
  const auto text = [&](const char*& out) {
    const uint32_t start = at;
    while (inside(at) && block[at] != 0) ++at;
    if (!inside(at)) return false;
    out = reinterpret_cast<const char*>(block + start);
    ++at;
    return true;
  };
  // A zero where a type is expected ends the block, so an item of type 0 could not be read back.
  // The bytes 1, 'A', 0, 0, 0, 0, 0 give one parameter "A" with three empty texts, then the end.
  while (inside(at) && block[at] != 0) {
    const uint8_t type = block[at++];
    const char *name = nullptr, *label = nullptr, *value = nullptr, *format = nullptr;
    // An entry cut off by the limit is dropped whole, while those appended before it stay.
    if (!text(name) || !text(label) || !text(value) || !text(format)) return;
    auto* item = new ParamItem(name, type, label, value, format);
    if (item == nullptr) return;
    if (Append(item) != 0) {
      delete item;
      return;
    }
  }
}

uint32_t ParamList::PackedSize() const {
  uint32_t size = 1;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    const auto* p = static_cast<const ParamItem*>(n->item);
    // PackInto skips the same unused items; the two tests must stay alike or the block would
    // overrun its size.
    if (p->useCount != 0) size += packedLength(*p);
    if (n == Last()) break;
  }
  return size;
}

void ParamList::PackInto(uint8_t* out) const {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    const auto* p = static_cast<const ParamItem*>(n->item);
    if (p->useCount != 0) {
      *out++ = p->type;
      out = putText(out, p->name);
      out = putText(out, p->label);
      out = putText(out, p->defaultValue);
      out = putText(out, p->format);
    }
    if (n == Last()) break;
  }
  *out = 0;
}

// A list whose items are all unused still writes a block, the lone end byte, whereas an empty list
// leaves the caller's block as it was.
int ParamList::Pack(void** block) const {
  if (Count() == 0) return 1;
  const uint32_t size = PackedSize();
  const MemPool pool = bldCurrentPool();
  if (*block == nullptr) {
    *block = MEMALLOC(pool, size);
    if (*block == nullptr) return 0;
  } else if (MEMSIZE(pool, *block) < size && MEMRESIZE(pool, block, size) == 0) {
    return 0;
  }
  PackInto(static_cast<uint8_t*>(*block));
  return 1;
}

int ParamList::UseOrAdd(const QueryEnv& env, const char* paramName, uint8_t type) {
  if (paramName == nullptr || !bldIsValidParamName(paramName)) return 0;
  if (ParamItem* p = HasName(paramName)) {
    ++p->useCount;
    return 1;
  }
  // The new item starts with useCount 1, which already counts this use.
  auto* item = new ParamItem(paramName, type != 0 ? type : kParamCharacter, "", "", "");
  if (item == nullptr) return 0;
  if (Append(item) != 0) {
    delete item;
    return 0;
  }
  if (env.editParameter) env.editParameter(*this, item, type != 0);
  return 1;
}

int ParamList::AddParameter(const QueryEnv& env, char* nameOut, int32_t nameSize, uint8_t type) {
  auto* item = new ParamItem("", type != 0 ? type : kParamCharacter, "", "", "");
  if (item == nullptr) return 0;
  if (Append(item) != 0) {
    delete item;
    return 0;
  }
  // Set only while the dialog runs, so that parameters created in it can take this type.
  newType = type;
  const int ok = env.editParameter ? env.editParameter(*this, item, true) : 0;
  newType = 0;
  // The dialog may have made other parameters: find the new one again by its address.
  const bool named = ok != 0 && Find(item) != 0 && bldIsValidParamName(textOr(item->name));
  if (!named) {
    // Find comes right before LinkOut so that the item taken out is this one, and nothing is
    // deleted if the dialog already removed it.
    if (Find(item) != 0) DeleteItem(LinkOut());
    return 0;
  }
  if (nameOut != nullptr && nameSize > 0) {
    std::strncpy(nameOut, textOr(item->name), static_cast<size_t>(nameSize - 1));
    nameOut[nameSize - 1] = '\0';
  }
  return 1;
}

void ParamList::ClearUses() {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    static_cast<ParamItem*>(n->item)->useCount = 0;
    if (n == Last()) break;
  }
}

bool ParamList::AnyUsed() const {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    if (static_cast<const ParamItem*>(n->item)->useCount != 0) return true;
    if (n == Last()) break;
  }
  return false;
}

// Case matters here: "Id" and "ID" are two parameters.
ParamItem* ParamList::HasName(const char* paramName) {
  return findListItem<ParamItem>(*this,
                                 [&](const ParamItem& p) { return std::strcmp(textOr(p.name), paramName) == 0; });
}

// The source must be another list, since this one is emptied first.
bool ParamList::CopyFrom(const ParamList& source) {
  Clear();
  return appendClones(*this, source);
}

void ParamList::MoveInto(ParamList& target) {
  SetPosition(nullptr);
  while (Count() > 0) {
    void* item = LinkOut();
    // The item is already unlinked, so one that target refuses has no owner left and is deleted.
    if (target.Append(static_cast<ParamItem*>(item)) != 0) DeleteItem(item);
  }
}
