// The twelve control models the library offers its host, with their property and event tables.
// Slot numbers (positions in the tables) are how the control procedures, the host and the help
// name properties, so the tables never change order. The static records are never patched: each
// registration hands the host a prepared copy with the enumeration lists filled in (design time
// only) and, for a 1.0 host, the tables cut at the entry of standard property 31.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/vbhost/vbhost.h"

using VbcModelRecord = VbModel;
using VbcPropertyRecord = VbProperty;
using VbcEventRecord = VbEvent;

// The models in registration order.
std::span<const VbcModelRecord* const> vbcModels();
// A model by its default name (exact), null when none.
const VbcModelRecord* vbcModelByName(const char* name);

// A model as handed to one host: its own record and table pointing at copies of the properties.
struct VbcPreparedModel {
  VbcModelRecord model{};
  std::vector<VbcPropertyRecord> props;
  std::vector<const void*> propTable;
};
VbcPreparedModel vbcPrepareModel(const VbcModelRecord& model, uint16_t hostVersion, bool withLists);

// The enumeration list of count strings from first on, entries zero-terminated and an empty entry
// at the end; kept for the life of the library. Null when a string is missing.
const char* vbcLoadEnumList(uint16_t first, uint16_t count);

// Registers every model with the current task's host (service 0); false when the host refuses one.
bool vbcRegisterModels(uint16_t hostVersion);
