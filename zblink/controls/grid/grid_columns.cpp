// The grid's comma-separated column lists (formats, widths, headers), the stored procedure's column
// numbers, and pFormatString between the local form the user sees and the US form the grid keeps.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zblink/api/utl_client.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_scan.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/grid/grid.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

// One item of a list: its text without the quotes it stood in, and that quote (0: none).
struct ListItem {
  std::string text;
  char quote = 0;
};

// Splits a list at the commas outside quotes. Items are never cut: the buffer holds the whole text.
std::vector<ListItem> splitList(const char* list) {
  std::vector<ListItem> items;
  if (list == nullptr || *list == '\0') return items;
  const size_t length = std::min<size_t>(std::strlen(list), 0xFFF0);
  std::string buffer(length + 1, '\0');
  uint16_t position = 0;
  for (uint16_t status = 0; status != kScanEnd;) {
    const uint16_t n = vbcScanToken(&position, list, buffer.data(), ',', static_cast<uint16_t>(length), &status);
    ListItem item{std::string(buffer.data(), n)};
    if (n >= 2 && (item.text.front() == '"' || item.text.front() == '\'') && item.text.back() == item.text.front()) {
      item.quote = item.text.front();
      item.text = item.text.substr(1, n - 2);
    }
    items.push_back(std::move(item));
    if (position >= length) break;
  }
  return items;
}

void applyItem(VbcGridData data, GridColumn& column, int16_t index, const std::string& item, uint16_t kind) {
  switch (kind) {
    case kGridListFormats: {
      char* copy = MEMALLOCSTR(data.pool(), item.c_str());
      if (copy == nullptr) return;
      MEMFREE(data.pool(), column.format);
      column.format = copy;
      return;
    }
    case kGridListWidths:
      column.width = static_cast<int16_t>(vbcHost().s29_xTwipsToPixels(ZBCHARTOINT(item.c_str(), "")));
      column.flags = static_cast<uint16_t>(column.flags & ~kColFontWidth);
      return;
    case kGridListHeaders: vbcGridSetCellText(data, nullptr, 0, index, item.c_str()); return;
    default: return;
  }
}

// An item as the list writes it: quoted when it holds a separator or a quote, or stood in quotes;
// the quote it is written with is doubled inside unless a backslash escapes it.
std::string quotedItem(const std::string& text, char was) {
  if (was == 0 && text.find_first_of(",\"'") == std::string::npos) return text;
  const char quote = was == '"' ? '"' : '\'';
  std::string out(1, quote);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == quote && (i == 0 || text[i - 1] != '\\')) out += quote;
  }
  return out + quote;
}

using MaskTranslation = int16_t (*)(char*, const char*, uint16_t, uint16_t, uint16_t) noexcept;

char* translateList(const char* list, MaskTranslation translate) {
  std::string joined;
  bool first = true;
  for (const ListItem& item : splitList(list)) {
    // Translation replaces a symbol by at most a 7-character national one.
    std::string out(item.text.size() * 8 + 64, '\0');
    translate(out.data(), item.text.c_str(), 0, 0, 0);
    out.resize(std::strlen(out.c_str()));
    if (!first) joined += ',';
    joined += quotedItem(out, item.quote);
    first = false;
  }
  if (joined.size() > kGridFormatMax) return nullptr;
  return vbcPoolStrDup(joined.c_str());
}

}  // namespace

void vbcGridParseColumnList(VbcGridData data, const char* list, uint16_t kind) {
  if (kind == kGridListHeaders && data.rows() == nullptr) return;
  const std::vector<ListItem> items = splitList(list);
  for (size_t i = 0; i < items.size() && i < static_cast<size_t>(data.colCount()); ++i)
    if (!items[i].text.empty()) applyItem(data, data.columns()[i], static_cast<int16_t>(i), items[i].text, kind);
}

int32_t vbcGridListItemInt(uint16_t n, const char* text) {
  const std::vector<ListItem> items = splitList(text);
  const int32_t value = n < items.size() ? utlParseLongQuiet(items[n].text.substr(0, 32).c_str()) : 0;
  return value == 32767 ? 1 : value;
}

uint16_t vbcCountCommaItems(const char* text) {
  uint16_t count = 1;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) count = static_cast<uint16_t>(count + (*p == ','));
  return count;
}

char* vbcGridFormatToLocal(const char* usList) { return translateList(usList, BCVUSTOLOCAL); }
char* vbcGridFormatToUs(const char* localList) { return translateList(localList, BCVLOCALTOUS); }
