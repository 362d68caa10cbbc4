// Reading and sizing row-log items (the layout is in row_log_format.h).
#include "zmutl01/cursor/row_log_format.h"

#include <algorithm>
#include <cstring>

#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// The tags above the short values, from kLogTagContinue on.
constexpr LogTagForm kSpecialTags[] = {
    {LogItemKind::kContinue, 4},   // 0x7A
    {LogItemKind::kAggregate, 2},  // 0x7B
    {LogItemKind::kValue, 4},      // 0x7C
    {LogItemKind::kValue, 2},      // 0x7D
    {LogItemKind::kPointer, 4},    // 0x7E
    {LogItemKind::kNull, 0},       // 0x7F
};

// Copies between the log and memory one cache page at a time.
template <class Copy>
void walkLog(TmpFile* log, uint32_t* position, uint32_t n, uint16_t write, Copy copy) {
  if (log == nullptr) utlRaise(kUtlMsgIoError);
  for (uint32_t done = 0; done < n;) {
    uint8_t* page = nullptr;
    uint16_t room = 0;
    if (const uint16_t rc = tmpPagePointer(log, *position, &page, &room, write); rc != 0) utlRaise(rc);
    const uint32_t piece = std::min<uint32_t>(room, n - done);
    copy(page, done, piece);
    done += piece;
    *position += piece;
  }
}

LogItem nullItem(uint32_t at) { return LogItem{kLogTagNull, LogItemKind::kNull, at, 0, at, at}; }

}  // namespace

LogTagForm logTagForm(uint8_t tag) {
  tag &= kLogTagKind;
  if (tag <= kLogTagShortMax) return {LogItemKind::kValue, 0};
  return kSpecialTags[tag - kLogTagContinue];
}

void sqlLogPutBytes(TmpFile* log, uint32_t* position, const void* bytes, uint32_t n) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  walkLog(log, position, n, 1, [&](uint8_t* page, uint32_t done, uint32_t piece) {
    std::memcpy(page, from + done, piece);
  });
}

void sqlLogGetBytes(TmpFile* log, uint32_t* position, void* bytes, uint32_t n) {
  auto* to = static_cast<uint8_t*>(bytes);
  walkLog(log, position, n, 0, [&](uint8_t* page, uint32_t done, uint32_t piece) {
    std::memcpy(to + done, page, piece);
  });
}

LogItem logReadItem(TmpFile* log, uint32_t position) {
  uint32_t at = position;
  uint8_t head[5] = {};
  sqlLogGetBytes(log, &at, head, 1);
  const uint8_t tag = head[0] & kLogTagKind;
  const LogTagForm form = logTagForm(tag);
  sqlLogGetBytes(log, &at, head + 1, form.fieldBytes);
  LogItem item{tag, form.kind, position, 0, at, at};
  switch (form.fieldBytes) {
    case 0: item.field = tag <= kLogTagShortMax ? tag : 0; break;
    case 2: item.field = rowlog::readLe16(head + 1); break;
    default: item.field = rowlog::readLe32(head + 1); break;
  }
  if (form.kind == LogItemKind::kValue || form.kind == LogItemKind::kAggregate) {
    const uint64_t end = uint64_t{item.value} + item.field;
    if (end > 0xFFFFFFFFu) utlRaise(kUtlMsgIoError);
    item.end = static_cast<uint32_t>(end);
  }
  // Continuations and pointers lead back to what was written before.
  if ((form.kind == LogItemKind::kContinue || form.kind == LogItemKind::kPointer) && item.field >= position) {
    utlRaise(kUtlMsgIoError);
  }
  return item;
}

LogItem logResolve(TmpFile* log, LogItem item) {
  while (item.kind == LogItemKind::kPointer) item = logReadItem(log, item.field);
  return item;
}

LogRecordReader::LogRecordReader(TmpFile* log, uint32_t position) : log_(log), at_(position) {
  uint8_t header[kLogHeaderSize];
  sqlLogGetBytes(log_, &at_, header, kLogHeaderSize);
  const uint16_t h = rowlog::readLe16(header);
  left_ = h & kLogHeaderCount;
  locked_ = (h & kLogHeaderLocked) != 0;
  // Aggregate values belong to break-level group records; a cursor's rows have none, so they are
  // passed over here until the aggregates read them into their nodes.
  while (left_ > 0) {
    const LogItem item = logReadItem(log_, at_);
    if (item.kind == LogItemKind::kContinue) {
      at_ = item.field;
    } else if (item.kind == LogItemKind::kAggregate) {
      at_ = item.end;
      --left_;
    } else {
      break;
    }
  }
}

LogItem LogRecordReader::next() {
  if (left_ == 0) return nullItem(at_);
  LogItem item = logReadItem(log_, at_);
  while (item.kind == LogItemKind::kContinue) item = logReadItem(log_, item.field);
  at_ = item.end;
  --left_;
  return item;
}

uint32_t logBufferBytes(const SqlColumn& column) {
  if (column.length < 0 || column.data == nullptr) return 0;
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(column.length), kSqlShortValueMax);
  return std::min<uint32_t>(n, column.width);
}

LogColumnForm logColumnForm(const SqlColumn& column, uint16_t flag) {
  if (column.length < 0) return LogColumnForm::kNull;
  const bool longValue = column.length > kSqlShortValueMax;
  // A long value is written as a pointer to its own record; one that has none (the driver never
  // handed over its rest) keeps what the buffer holds rather than pointing nowhere.
  if ((longValue || flag != 0) && column.longPos != 0) return LogColumnForm::kPointer;
  return logBufferBytes(column) <= kLogTagShortMax ? LogColumnForm::kShort : LogColumnForm::kMedium;
}

uint32_t logColumnSize(const SqlColumn& column, uint16_t flag) {
  switch (logColumnForm(column, flag)) {
    case LogColumnForm::kNull: return 1;
    case LogColumnForm::kPointer: return 1 + 4;
    case LogColumnForm::kShort: return 1 + logBufferBytes(column);
    case LogColumnForm::kMedium: return 1 + 2 + logBufferBytes(column);
  }
  return 1;
}

uint32_t logReserveValue(TmpFile* log, uint32_t count) {
  if (log->endMark == 0) tmpReserve(log, 1);
  return tmpReserve(log, count);
}
