// Binding a Query's field controls into its row table (see ctl_binding.h), the per-column metadata
// taken from the statement, and the key columns.
#include "zblink/controls/ctl_binding.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

constexpr uint8_t kOffPictureNativeType = 60;  // DB_Picture keeps the column's native type
// Stored-procedure columns are numbers the C API takes as 16-bit signed columns.
constexpr unsigned long kMaxProcedureColumn = 32767;

// One distinct expression. Its position plus one is the column number, and controls counts the
// fields that share it, which is the number of rows that column needs.
struct BindEntry {
  std::string expression;
  uint16_t controls = 0;
};

struct BoundControl {
  HCTL control;
  uint16_t column;
  int16_t index;
  uint16_t kind;
};

bool namesQuery(HCTL field, HSZ name, HCTL query) {
  HCTL found = 0;
  return vbcHszText(name) != nullptr && vbcResolveQueryNameHsz(field, name, &found) == 0 && found == query;
}

bool isListKind(uint16_t kind) { return kind == kKindCombo || kind == kKindList; }

// 2 when the field names the Query through pQueryName, 1 through pListQName, 3 both, 0 neither.
uint16_t bindingKindOf(HCTL query, HCTL field) {
  const uint8_t* data = vbcInstanceData(field);
  if (!data) return 0;
  const uint16_t kind = vbcGet16(data, kOffKind);
  uint16_t result = namesQuery(field, vbcGet32(data, kOffQueryName), query) ? kRoleRecord : 0;
  if (isListKind(kind) && namesQuery(field, vbcGet32(data, kOffListQName), query)) result |= kRoleList;
  return result;
}

// Without an answer from the host the index stays -1, and two such controls on one column are then
// refused as a repeated index.
int16_t controlIndex(HCTL control) {
  int16_t index = -1;
  vbcHost().s5_getControlProperty(control, 1, &index);
  return index;
}

// A stored procedure's expression is its column number: 1 to 32767, digits only.
uint16_t procedureColumn(const char* text) {
  // strtoul alone would take signs, leading blanks and trailing text, so anything but digits is
  // refused first. A number too large for it comes back as its maximum and fails the range test.
  if (!text || !*text || std::string(text).find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long n = std::strtoul(text, nullptr, 10);
  return n >= 1 && n <= kMaxProcedureColumn ? static_cast<uint16_t>(n) : 0;
}

uint16_t columnOfExpression(std::vector<BindEntry>& entries, const char* text) {
  // Expressions that compare equal share a column: fields with the expressions a, b and a get
  // columns 1, 2 and 1. A new entry starts at 0 because the caller counts the control.
  for (size_t i = 0; i < entries.size(); ++i)
    if (utlStrCmpI(entries[i].expression.c_str(), text) == 0) return static_cast<uint16_t>(i + 1);
  entries.push_back({text, 0});
  return static_cast<uint16_t>(entries.size());
}

// Orders by (column, array index) and refuses mixed kinds or repeated indexes within a column.
uint16_t orderBoundControls(std::vector<BoundControl>& bound) {
  std::stable_sort(bound.begin(), bound.end(), [](const BoundControl& a, const BoundControl& b) {
    return a.column != b.column ? a.column < b.column : a.index < b.index;
  });
  // Sorting has put equal columns and equal indexes side by side, so comparing neighbours finds
  // each clash.
  for (size_t i = 1; i < bound.size(); ++i) {
    if (bound[i].column != bound[i - 1].column) continue;
    if (bound[i].kind != bound[i - 1].kind) return kMsgColumnKindsDiffer;
    if (bound[i].index == bound[i - 1].index) return kMsgColumnIndexTwice;
  }
  return 0;
}

uint16_t allocateRows(VbcQueryData query, uint16_t rows, uint16_t columns) {
  void* table = nullptr;
  if (vbcPoolAllocZero(&table, static_cast<uint32_t>(sizeof(VbcRow)) * rows) != 0) return kMsgNoMemory;
  auto* rowTable = static_cast<VbcRow*>(table);
  for (uint16_t r = 0; r < rows; ++r) new (&rowTable[r]) VbcRow();
  // The table and its shape are stored before the cells are allocated, so that after a failure
  // vbcUnbindQueryFields can find and free what exists.
  query.setRows(rowTable);
  query.setShape(0, rows, columns);
  for (uint16_t r = 0; r < rows; ++r) {
    void* cells = nullptr;
    // The cells must start at zero: a column with fewer controls than rows leaves 0 in the rest,
    // which the loops over the table skip.
    if (vbcPoolAllocZero(&cells, static_cast<uint32_t>(sizeof(HCTL)) * columns) != 0) return kMsgNoMemory;
    rowTable[r].cells = static_cast<HCTL*>(cells);
  }
  return 0;
}

}  // namespace

uint16_t vbcFieldWord(HCTL control, uint8_t offset) {
  const uint8_t* data = vbcInstanceData(control);
  return data ? vbcGet16(data, offset) : 0;
}

void vbcSetFieldWord(HCTL control, uint8_t offset, uint16_t value) {
  if (uint8_t* data = vbcInstanceData(control)) vbcPut16(data, offset, value);
}

const char* vbcFieldQueryExpr(HCTL query, HCTL field) {
  const uint8_t* data = vbcInstanceData(field);
  if (!data) return nullptr;
  const bool record = vbcQueryData(query).role() == kRoleRecord;
  return vbcHszText(vbcGet32(data, record ? kOffQueryExpr : kOffListQExpr));
}

// A combo or list can hold two column numbers, one for its record Query and one for its list
// Query; the role of the Query asked about picks the one meant.
uint16_t vbcFieldColumnFor(HCTL query, HCTL field) {
  return vbcFieldWord(field, vbcQueryData(query).role() == kRoleRecord ? kOffFieldColumn : kOffListColumn);
}

uint16_t vbcUnbindQueryFields(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return 0;
  query.setRole(kRoleUnbound);
  // The table lives in the task pool: once the task has ended, it went with the pool.
  VbcRow* rows = vbcTaskSlot() ? query.rows() : nullptr;
  if (rows) {
    for (uint16_t r = 0; r < query.rowCount(); ++r) vbcPoolFree(rows[r].cells);
    vbcPoolFree(rows);
  }
  query.setRows(nullptr);
  query.setRowIndex(-1);
  query.setShape(0, 0, 0);
  return 0;
}

uint16_t vbcBindQueryFields(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!query.valid() || !slot) return 0;
  vbcUnbindQueryFields(control);
  const bool procedure = query.storedProcedure();
  const bool lenient = query.has(kQuerySetUp);

  uint16_t decided = kRoleUnbound;
  std::vector<BindEntry> entries;
  std::vector<uint16_t> procedureCounts;
  std::vector<BoundControl> bound;
  uint16_t rowCount = 0;
  for (void* item : slot->fieldList->items()) {
    const HCTL field = static_cast<VbcControlRecord*>(item)->control;
    const uint16_t kind = bindingKindOf(control, field);
    if (kind == 0) continue;
    if (kind == (kRoleRecord | kRoleList) || (decided != kRoleUnbound && kind != decided)) return kMsgQueryReferencedTwice;
    decided = kind;
    // Set inside the loop because vbcFieldQueryExpr chooses the property to read by the Query's
    // role.
    query.setRole(decided);
    const char* expression = vbcFieldQueryExpr(control, field);
    const uint16_t missing = decided == kRoleRecord ? kMsgNoQueryExpr : kMsgNoListQExpr;
    if (!expression) {
      if (lenient) continue;
      return missing;
    }
    uint16_t column = 0;
    uint16_t* count = nullptr;
    if (procedure) {
      // A number that names no column would index before the first cell or past the count.
      if ((column = procedureColumn(expression)) == 0) return missing;
      if (procedureCounts.size() < column) procedureCounts.resize(column);
      // The pointer is taken after the vector has grown, since growth can move the counts.
      count = &procedureCounts[column - 1];
    } else {
      column = columnOfExpression(entries, expression);
      count = &entries[column - 1].controls;
    }
    vbcSetFieldWord(field, decided == kRoleRecord ? kOffFieldColumn : kOffListColumn, column);
    // The fullest column sets the number of rows: columns with 3, 3 and 1 controls give 3.
    rowCount = std::max<uint16_t>(rowCount, ++*count);
    bound.push_back({field, column, controlIndex(field), vbcControlKind(field)});
  }
  query.setRole(decided);
  if (bound.empty()) return 0;
  if (const uint16_t id = orderBoundControls(bound)) return id;

  // Procedure columns may have gaps, so the width follows the highest number and not just the
  // number of fields: fields on columns 2 and 5 give max(5 + 1, 2) = 6, which leaves room for cell
  // index 4.
  const uint16_t columns = procedure ? static_cast<uint16_t>(std::max(procedureCounts.size() + 1, bound.size()))
                                     : static_cast<uint16_t>(entries.size());
  if (const uint16_t id = allocateRows(query, rowCount, columns)) {
    vbcUnbindQueryFields(control);
    // Unbinding has reset the role, so the one found from the fields is put back.
    query.setRole(decided);
    return id;
  }
  VbcRow* rows = query.rows();
  uint16_t row = 0;
  for (size_t i = 0; i < bound.size(); ++i) {
    // Rows are dealt by order, not by array index: indexes 0, 2 and 5 on one column land in rows
    // 0, 1 and 2, and the next column starts at row 0 again.
    row = i > 0 && bound[i].column == bound[i - 1].column ? static_cast<uint16_t>(row + 1) : 0;
    if (decided == kRoleRecord) vbcSetFieldWord(bound[i].control, kOffFieldRow, row);
    rows[row].cells[bound[i].column - 1] = bound[i].control;
  }
  query.setShape(static_cast<uint16_t>(bound.size()), rowCount, columns);
  // A single row is current from the start; with more, the index stays at the -1 set by unbinding.
  if (rowCount == 1) query.setRowIndex(0);
  return 0;
}

uint16_t vbcLoadColumnTypes(HCTL control, int16_t hstmt) {
  VbcQueryData query = vbcQueryData(control);
  VbcRow* rows = query.rows();
  for (uint16_t r = 0; rows && r < query.rowCount(); ++r) {
    for (uint16_t c = 0; c < query.columnCount(); ++c) {
      const HCTL field = rows[r].cells[c];
      if (!field) continue;
      const auto column = static_cast<int16_t>(vbcFieldColumnFor(control, field));
      int16_t type = ZBCOLTYPE(hstmt, column);
      if (ZBERR() != 0) return kMsgDbError;
      const int16_t native = ZBCOLDBTYPE(hstmt, column);
      if (vbcControlKind(field) == kKindPicture) vbcSetFieldWord(field, kOffPictureNativeType, static_cast<uint16_t>(native));
      if (native == 111 || native == 112) type = native;
      vbcSetFieldWord(field, kOffValueType, static_cast<uint16_t>(type));
      if (type == 1 || type == 2) {
        // The cap keeps the width within the 16-bit word and the floor keeps a width of 0 from
        // going negative: 21 gives a limit of 20, 100000 gives 65534 and 0 gives 0.
        const int32_t width = std::min<int32_t>(ZBCOLWIDTH(hstmt, column), 65535);
        vbcSetFieldWord(field, kOffTextLimit, static_cast<uint16_t>(std::max(width - 1, 0)));
      }
    }
  }
  return 0;
}

uint16_t vbcSetKeyColumns(HCTL control) {
  // pKey's slot by kind; kinds without one are skipped.
  static constexpr uint16_t kKeySlot[] = {0, 0, 38, 42, 38, 35, 37, 0};
  VbcQueryData query = vbcQueryData(control);
  VbcRow* rows = query.rows();
  if (!rows || query.rowCount() == 0) return 0;
  // Row 0 is enough: binding places each column's first control there, and lower rows repeat the
  // same columns.
  for (uint16_t c = 0; c < query.columnCount(); ++c) {
    const HCTL field = rows[0].cells[c];
    const uint16_t kind = field ? vbcControlKind(field) : 0;
    // An empty cell has kind 0, whose slot is 0, so it is skipped here; the size test must come
    // before the table is indexed.
    if (kind >= std::size(kKeySlot) || kKeySlot[kind] == 0) continue;
    int16_t key = 0;
    if (vbcHost().s5_getControlProperty(field, kKeySlot[kind], &key) != 0) return kMsgHostGetProperty;
    if (key != 0 && ZBSETKEY(query.hstmt(), static_cast<int16_t>(vbcFieldColumnFor(control, field))) != 0)
      return kMsgDbError;
  }
  return 0;
}

// Takes the field out of the row table of the Query that its pQueryName names: 0 when its cell was
// found, 1 otherwise. The table keeps its shape, and the emptied cell is one that
// vbcLoadColumnTypes and vbcSetKeyColumns skip.
uint16_t vbcUnbindFieldControl(HCTL field) {
  const uint8_t* data = vbcInstanceData(field);
  HCTL control = 0;
  if (!data || vbcResolveQueryNameHsz(field, vbcGet32(data, kOffQueryName), &control) != 0) return 1;
  VbcQueryData query = vbcQueryData(control);
  for (uint16_t r = 0; query.rows() && r < query.rowCount(); ++r)
    for (uint16_t c = 0; c < query.columnCount(); ++c)
      if (query.rows()[r].cells[c] == field) {
        query.rows()[r].cells[c] = 0;
        return 0;
      }
  return 1;
}
