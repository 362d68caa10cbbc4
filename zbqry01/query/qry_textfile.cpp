// File table options: reading them from the FROM clause (grammar first, then values) and writing
// them back.
#include "zbqry01/query/qry_textfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/query/qry_messages.h"
#include "zbqry01/query/qry_text.h"

namespace {

// Turns the option text of a file table into settings and column definitions, and back. The
// constructor and SetHeaderLine pass the table name to completeAndTake, which lets the driver
// complete it and hands the options to Parse for a text table, or stores them unparsed in rawText
// for the other file dialects. ParseQuiet works in two passes: checkGrammar checks the token
// order, then the values are read and the columns appended. Generate writes the current state as
// text again. For a text table, rawText holds the PARSE string instead.
constexpr uint16_t kCharWidthMax = 9999;
constexpr uint16_t kNumberWidthMax = 254;

// The tokens store offsets into text, so Raw must be given this same string. At returns null past
// the end, which lets the parser look ahead without checking sizes.
struct OptTokens {
  std::string text;
  std::vector<QryToken> tokens;
  const QryToken* At(size_t i) const { return i < tokens.size() ? &tokens[i] : nullptr; }
};

// Every token of the text, upper-cased; 0 or the tokenizer's id.
uint16_t readOptionTokens(const char* text, OptTokens& out) {
  out.text = text;
  const char* pos = out.text.c_str();
  while (true) {
    QryToken t;
    if (const uint16_t rc = qryNextToken(out.text.c_str(), &pos, kQryTokUpper, t); rc != 0) return rc;
    if (t.Empty()) return 0;
    out.tokens.push_back(t);
  }
}

bool isTypeWord(const QryToken& t) { return t.Is("CHAR") || t.Is("NUM") || t.Is("NUMBER") || t.Is("DATE"); }

// The whole decimal number of a token; an overlong number counts as too large for any width.
uint32_t wholeNumber(const QryToken& t) {
  // Reading stops at the first character that is not a digit, so a token without digits gives 0,
  // which the width checks refuse.
  uint64_t value = 0;
  for (const char* c = t.text; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow: 4294967296 is returned as
    // 4294967295.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

// The contents of a quoted token as written (doubled quotes kept as written).
std::string quotedContents(const OptTokens& o, const QryToken& t) {
  // Uses the source text because the token's own text is upper-cased and may be cut.
  const std::string_view raw = t.Raw(o.text.c_str());
  return raw.size() >= 2 ? std::string(raw.substr(1, raw.size() - 2)) : std::string();
}

// After a keyword's value: the end of the text or a token other than "," and ")" is an error.
uint16_t checkAfterValue(const OptTokens& o, size_t i) {
  const QryToken* t = o.At(i);
  if (t == nullptr) return kMsgOptRightParen;
  return t->Is(",") || t->Is(")") ? 0 : kMsgOptParenOrComma;
}

// First pass: the grammar, and the header line. i is where the first type keyword stands.
uint16_t checkGrammar(const OptTokens& o, bool& headerLine, size_t& firstType) {
  // The token count stands for "no type keyword": valueOf may then search the whole list, and the
  // column loop in ParseQuiet does not run.
  firstType = o.tokens.size();
  if (o.tokens.empty() || !o.tokens[0].Is("(")) return 0;
  int depth = 0;
  for (size_t i = 0; i < o.tokens.size();) {
    const QryToken& t = o.tokens[i];
    if (t.Is("(") || t.Is(")") || t.Is(",")) {
      // Only the outer parentheses are counted here, since a type keyword consumes its own pair
      // below. In "(CHAR(5))" the depth goes from 1 to 0 at the last token, and whatever follows
      // that token is not checked.
      depth += t.Is("(") ? 1 : t.Is(")") ? -1 : 0;
      ++i;
      if (depth == 0) return 0;
      continue;
    }
    if (t.Is("CHARSET") || t.Is("DELIMITER") || t.Is("PARSE")) {
      if (o.At(i + 1) == nullptr || !o.At(i + 1)->Is("=")) return kMsgOptMissingEquals;
      if (o.At(i + 2) == nullptr || o.At(i + 2)->Is(",")) return kMsgOptMissingValue;
      i += 3;
    } else if (t.Is("HEADERLINE")) {
      if (o.At(i + 1) == nullptr || !o.At(i + 1)->Is("=")) return kMsgOptHeaderEquals;
      const QryToken* v = o.At(i + 2);
      const char c = v != nullptr ? v->text[0] : '\0';
      if (c != 'T' && c != 'F' && c != '1' && c != '0') return kMsgOptMissingValue;
      // Stored during this first pass, so the last HEADERLINE wins. The tokens are upper-cased, so
      // "true" also starts with T.
      headerLine = c == 'T' || c == '1';
      i += 3;
    } else if (isTypeWord(t)) {
      if (firstType == o.tokens.size()) firstType = i;
      const bool number = t.Is("NUM") || t.Is("NUMBER");
      if (o.At(i + 1) == nullptr || !o.At(i + 1)->Is("(") || o.At(i + 2) == nullptr) return kMsgOptTypeSyntax;
      i += 3;
      // The decimals are optional: for "NUMBER(8,2)" i stands on the comma here and moves on to
      // the closing parenthesis.
      if (number && o.At(i) != nullptr && o.At(i)->Is(",")) {
        if (o.At(i + 1) == nullptr) return kMsgOptTypeSyntax;
        i += 2;
      }
      if (o.At(i) == nullptr || !o.At(i)->Is(")")) return kMsgOptTypeSyntax;
      ++i;
    } else {
      return kMsgOptSyntax;
    }
    if (const uint16_t rc = checkAfterValue(o, i); rc != 0) return rc;
  }
  return 0;
}

// The value token after "KEYWORD =", or null.
const QryToken* valueOf(const OptTokens& o, const char* keyword, size_t end) {
  // The first match wins, and its value must stand before end. Adding 2 to i, rather than
  // subtracting it from end, avoids unsigned wraparound when end is below 2.
  for (size_t i = 0; i + 2 < end && i + 2 < o.tokens.size(); ++i)
    if (o.tokens[i].Is(keyword) && o.tokens[i + 1].Is("=")) return &o.tokens[i + 2];
  return nullptr;
}

}  // namespace

bool fileOptionsEnabled(uint16_t dialect) {
  return dialect == kDialectText || dialect == kDialectDbase || dialect == kDialectXls || dialect == kDialectBtrieve;
}

FileOptions::FileOptions(const QueryEnv* env, const char* tableName, const char* optionText) : env_(env) {
  // Set only when env is not null, so the other methods can use env_ once they have checked
  // enabled.
  enabled = env != nullptr && fileOptionsEnabled(env->Dialect());
  if (!enabled) return;
  const bool text = env->Dialect() == kDialectText;
  if (optionText != nullptr && !text) {
    SetRawText(optionText);
    return;
  }
  // Without a text the driver completes the name (a text table: with the default options).
  completeAndTake(tableName, optionText != nullptr ? optionText : "(HEADERLINE=1,DELIMITER=',')", text);
}

FileOptions::FileOptions(const FileOptions& source)
    : enabled(source.enabled),
      format(source.format),
      characterSet(source.characterSet),
      delimiter(source.delimiter),
      headerLine(source.headerLine),
      rawText(source.rawText),
      env_(source.env_) {
  // The copy gets its own column definitions, so changing a width in one object leaves the other
  // as it was.
  for (ListNode* n = source.columns.First(); n != nullptr; n = n->next) {
    auto* copy = new FileColumnDef(*static_cast<FileColumnDef*>(n->item));
    if (copy == nullptr) break;
    // Moving to the last item makes InsertAfter append and keeps the column order; an empty list
    // has no item to move to.
    if (columns.Count() > 0) columns.SeekIndex(columns.Count() - 1);
    if (columns.InsertAfter(copy) != 0) {
      delete copy;
      break;
    }
    if (n == source.columns.Last()) break;
  }
}

void FileOptions::SetRawText(const char* text) { rawText.AssignText(text != nullptr ? text : ""); }

void FileOptions::completeAndTake(const char* tableName, const char* optionText, bool parse) {
  CmgConnection* conn = env_->connection;
  const std::string name = tableName != nullptr ? tableName : "";
  std::string entry = name;
  // Without parse only the name goes to the driver, and optionText is not used.
  if (parse) entry += optionText;
  const MemPool pool = bldCurrentPool();
  const auto capacity = static_cast<uint32_t>(entry.size() + 512);
  char* buffer = static_cast<char*>(MEMALLOC(pool, capacity));
  if (buffer == nullptr) {
    bldShowError(env_->window, kMsgOutOfMemory);
    return;
  }
  std::memcpy(buffer, entry.c_str(), entry.size() + 1);
  // The buffer is passed by address, so the code below reads and frees whatever pointer the call
  // leaves. Without a connection the entry is taken as it was built.
  if (conn != nullptr) CMGFROMCLAUSE(conn, pool, &buffer, capacity);
  // The options begin after the name (a name of a database source may hold parentheses).
  const size_t nameEnd = std::strncmp(buffer, name.c_str(), name.size()) == 0 ? name.size() : 0;
  const char* open = std::strchr(buffer + nameEnd, '(');
  if (parse) {
    if (open != nullptr) Parse(open);
  } else {
    SetRawText(open != nullptr ? open : "");
  }
  // Freed only now because open points into this buffer.
  MEMFREE(pool, buffer);
  if (conn != nullptr && conn->manager != nullptr) {
    CMGSETDRIVERERROR(conn->manager, conn->driver, nullptr);
    CMGCLEARERROR(conn->manager);
  }
}

void FileOptions::SetHeaderLine(const char* tableName, const char* optionText, bool withFlag) {
  if (!enabled) return;
  const std::string text = optionText != nullptr ? optionText : "";
  if (env_->Dialect() != kDialectText) {
    SetRawText(text.c_str());
    return;
  }
  const std::string flag = std::string("HEADERLINE=") + (headerLine ? "1," : "0,");
  std::string options;
  // The flag goes in front of the other options: with headerLine set, "(CHAR(5))" becomes
  // "(HEADERLINE=1,CHAR(5))". Text without an opening parenthesis is wrapped in a pair first.
  if (text.empty() || text[0] != '(')
    options = "(" + (withFlag ? flag : std::string()) + text + ")";
  else
    options = withFlag ? "(" + flag + text.substr(1) : text;
  completeAndTake(tableName, options.c_str(), true);
}

int FileOptions::Parse(const char* text) {
  const uint16_t rc = ParseQuiet(text);
  if (rc != 0 && enabled) bldShowError(env_ != nullptr ? env_->window : nullptr, rc);
  // A null text also gives 1 when the options are enabled, since ParseQuiet then just clears the
  // columns.
  return enabled && rc == 0 ? 1 : 0;
}

uint16_t FileOptions::ParseQuiet(const char* text) {
  if (!enabled) return 0;
  // Cleared before anything is checked, so a refused text does not leave the previous columns in
  // place.
  columns.Clear();
  if (text == nullptr) return 0;
  OptTokens o;
  if (readOptionTokens(text, o) != 0) return kMsgUnmatchedQuote;
  size_t firstType = 0;
  if (const uint16_t rc = checkGrammar(o, headerLine, firstType); rc != 0) return rc;
  // Second pass: the values. The keywords' values stand before the first type keyword.
  if (const QryToken* v = valueOf(o, "DELIMITER", firstType); v != nullptr) {
    const std::string_view raw = v->Raw(o.text.c_str());
    if (raw == "''" || raw == "\"\"") return kMsgOptMissingValue;
    // The character comes from the source text because the token is upper-cased: 'x' must stay a
    // small x. A quoted value has its character at index 1, a single bare one at index 0.
    delimiter = v->Is("TAB") ? '\t' : raw.size() > 1 ? raw[1] : raw[0];
  }
  if (const QryToken* v = valueOf(o, "CHARSET", firstType); v != nullptr)
    characterSet = v->Is("WINDOWS") || v->Is("ANSI") ? 1 : 2;
  // Format 2 means delimited and 1 means a PARSE string. Both fields are reset so that an earlier
  // PARSE string does not survive, while the delimiter and character set keep their values when
  // the text does not name them.
  format = 2;
  rawText.AssignText("");
  if (const QryToken* v = valueOf(o, "PARSE", firstType); v != nullptr) {
    format = 1;
    if (v->text[0] != '"') return kMsgOptParseString;
    rawText.AssignText(quotedContents(o, *v).c_str());
  }
  for (size_t i = firstType; i < o.tokens.size();) {
    const QryToken& t = o.tokens[i];
    FileColumnDef def;
    if (t.Is("CHAR")) {
      def.type = 'C';
    } else if (t.Is("NUM") || t.Is("NUMBER")) {
      def.type = 'N';
    } else if (t.Is("DATE")) {
      def.type = 'D';
    } else {
      // Once the first type keyword is met, only types may follow. A CHARSET placed after a column
      // passes checkGrammar but ends here.
      return kMsgOptUnknownType;
    }
    if (o.At(i + 1) == nullptr || !o.At(i + 1)->Is("(") || o.At(i + 2) == nullptr) return kMsgOptTypeSyntax;
    const QryToken& value = o.tokens[i + 2];
    i += 3;
    if (def.type == 'D') {
      if (value.text[0] != '"') return kMsgOptTypeSyntax;
      const std::string f = quotedContents(o, value);
      // A format that exactly fills the array is refused too, as the terminator needs the last
      // byte.
      if (f.size() >= sizeof def.format) return kMsgOptDateFormat;
      std::memcpy(def.format, f.c_str(), f.size() + 1);
    } else {
      const uint32_t width = wholeNumber(value);
      if (def.type == 'N') {
        if (width < 1 || width > kNumberWidthMax) return kMsgOptNumberWidth;
        if (o.At(i) != nullptr && o.At(i)->Is(",") && o.At(i + 1) != nullptr) {
          const uint32_t decimals = wholeNumber(o.tokens[i + 1]);
          // Decimals may equal the width: "NUMBER(5,5)" passes and "NUMBER(5,6)" is refused.
          if (decimals > width) return kMsgOptDecimals;
          def.decimals = static_cast<uint16_t>(decimals);
          i += 2;
        }
      } else if (width < 1 || width > kCharWidthMax) {
        return kMsgOptCharWidth;
      }
      def.width = static_cast<uint16_t>(width);
    }
    if (o.At(i) == nullptr || !o.At(i)->Is(")")) return kMsgOptTypeSyntax;
    // Allocated only after all values of the column have passed, so the earlier returns have
    // nothing to free.
    auto* kept = new FileColumnDef(def);
    if (kept == nullptr) return kMsgOutOfMemory;
    if (columns.Count() > 0) columns.SeekIndex(columns.Count() - 1);
    if (columns.InsertAfter(kept) != 0) {
      delete kept;
      return kMsgOutOfMemory;
    }
    ++i;
    if (o.At(i) != nullptr && o.At(i)->Is(",")) {
      ++i;
    } else if (o.At(i) != nullptr && o.At(i)->Is(")")) {
      // This parenthesis closes the whole option list; tokens behind it are ignored.
      break;
    } else {
      return kMsgOptTypeSyntax;
    }
  }
  return 0;
}

void FileOptions::Generate(StrBuf& out, bool loading) const {
  if (!enabled) return;
  if (env_->Dialect() != kDialectText) {
    if (rawText.Length() > 0) {
      out.AppendText(" ");
      out.AppendString(rawText);
    }
    return;
  }
  std::string s = std::string("(HEADERLINE=") + (headerLine ? "1" : "0");
  if (characterSet != 0) s += characterSet == 1 ? ", CHARSET=ANSI" : ", CHARSET=IBMPC";
  if (format == 1) {
    // When loading, a PARSE table is written with "]" as its delimiter instead of its PARSE
    // string, and the loop below leaves out the columns.
    if (loading)
      s += ", DELIMITER=']'";
    else if (rawText.Length() > 0)
      s += std::string(", PARSE=\"") + rawText.Data() + "\"";
  } else {
    // A tab is written as the word TAB, which ParseQuiet turns back into the character.
    s += delimiter == '\t' ? std::string(", DELIMITER=TAB") : std::string(", DELIMITER='") + delimiter + "'";
  }
  // Columns must come after the keywords, because ParseQuiet looks for keyword values only before
  // the first type. A typical result is "(HEADERLINE=1, DELIMITER=',', NUMBER(8,2))".
  for (ListNode* n = loading ? nullptr : columns.First(); n != nullptr; n = n->next) {
    const auto* d = static_cast<const FileColumnDef*>(n->item);
    if (d->type == 'C') {
      s += ", CHAR(" + std::to_string(d->width) + ")";
    } else if (d->type == 'N') {
      s += ", NUMBER(" + std::to_string(d->width);
      if (d->decimals != 0) s += "," + std::to_string(d->decimals);
      s += ")";
    } else {
      s += std::string(", DATE(\"") + d->format + "\")";
    }
    if (n == columns.Last()) break;
  }
  s += ")";
  out.AppendText(s.c_str());
}

FileColumnDef* FileOptions::column(int32_t n) {
  if (n < 0 || n >= columns.Count()) return nullptr;
  // Moves the list's current position, so every accessor below changes it when the index is valid.
  columns.SeekIndex(n);
  return static_cast<FileColumnDef*>(columns.Get());
}

int FileOptions::SeekColumn(int32_t n) { return column(n) != nullptr ? 1 : 0; }

uint8_t FileOptions::ColumnType(int32_t n) {
  const FileColumnDef* d = column(n);
  // 255 marks an index without a column; width and decimals use -1 and the format a null pointer.
  return d != nullptr ? d->type : 255;
}

int16_t FileOptions::ColumnWidth(int32_t n) {
  const FileColumnDef* d = column(n);
  return d != nullptr ? static_cast<int16_t>(d->width) : -1;
}

int16_t FileOptions::ColumnDecimals(int32_t n) {
  const FileColumnDef* d = column(n);
  return d != nullptr ? static_cast<int16_t>(d->decimals) : -1;
}

const char* FileOptions::ColumnFormat(int32_t n) {
  const FileColumnDef* d = column(n);
  return d != nullptr ? d->format : nullptr;
}

void FileOptions::SetColumnType(int32_t n, uint8_t type) {
  if (FileColumnDef* d = column(n)) d->type = type;
}

void FileOptions::SetColumnWidth(int32_t n, uint16_t width) {
  // Stored without a range check, as the limits are applied only when parsing; the caller must
  // pass a width within them.
  if (FileColumnDef* d = column(n)) d->width = width;
}

void FileOptions::SetColumnDecimals(int32_t n, uint16_t decimals) {
  if (FileColumnDef* d = column(n)) d->decimals = decimals;
}

void FileOptions::SetColumnFormat(int32_t n, const char* format) {
  FileColumnDef* d = column(n);
  if (d == nullptr) return;
  // A format that is too long is cut here, whereas ParseQuiet refuses it. strncpy adds no
  // terminator when it cuts, so the next line sets one.
  std::strncpy(d->format, format != nullptr ? format : "", sizeof d->format - 1);
  d->format[sizeof d->format - 1] = '\0';
}
