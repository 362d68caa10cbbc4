// The checks of the dialogs' conditions and expressions on a dBASE table: parameter markers,
// NULL, quotes and conversions offered per field type, and the driver's judgement with
// validation on. Each case gives the condition, the answer to any question, and expects the
// result, the text left and the message shown.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/module.h"

#include "zbqry01/query/qry_expr_check.h"
#include "zbqry01/query/tests/qry_fixture.h"

namespace {

// Runs the condition and expression checks, the classification and conversion helpers and the
// sample value reader against a small dBASE table. SetUp writes PERS.DBF with one field each of
// character, number, date and logical type, logs on and makes PERS the model's first table. A test
// calls answer before a check, which installs the reply to questions and empties boxes_; the check
// then runs, and shown reduces the first recorded box to an id or a question. The model is shared
// by all steps of a test, so parameters, tables and conditions added early are still there later
// unless cleared.
class ExprCheck : public qrytest::QueryTest {
 protected:
  void SetUp() override {
    qrytest::QueryTest::SetUp();
    // Dates are stored as eight digits, year first. O'BRIEN carries a quote so that reading and
    // quoting meet one in real data, and the two salaries, 800 and 950, lie on either side of the
    // 900 used to narrow sample values.
    dbftest::writeDbf(folder_ / "PERS.DBF", {{{"NAME", 'C', 10}, {"SAL", 'N', 7, 2}, {"HIRED", 'D', 8}, {"MARRIED", 'L', 1}},
                                             {{"SMITH", "800.00", "19801217", "T"}, {"O'BRIEN", "950.00", "19810220", "F"}}});
    logonDbase();
    model_ = std::make_unique<QueryModel>(&env_);
    ASSERT_EQ(model_->tables.AddTable("PERS", nullptr, false, 0), 1);
  }
  void TearDown() override {
    model_.reset();
    qrytest::QueryTest::TearDown();
  }
  // Answers the questions with answer (IDYES, IDNO) and records every box's text.
  void answer(int reply) {
    // Boxes of an earlier case are dropped here, so shown speaks only of the checks made after
    // this call.
    boxes_.clear();
    win::SetMessageBoxResponder([this, reply](const win::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      // The chosen reply goes to yes/no questions; a plain message gets IDOK, so the reply given
      // in a case has no influence where just a message id is expected.
      return call.type & win::MB_YESNO ? reply : win::IDOK;
    });
  }
  // The id at the end of the one box shown ("...#9034"), the first words of a question, or "".
  std::string shown() const {
    if (boxes_.empty()) return "";
    const std::string& b = boxes_.front();
    // The last # is taken, so one occurring earlier in the message does no harm. A box without any
    // # is treated as a question and cut at its first period, or kept whole if it has none.
    const size_t hash = b.rfind('#');
    return hash != std::string::npos ? b.substr(hash + 1) : b.substr(0, b.find('.'));
  }
  int condition(std::string& text, bool validate = false) {
    // The field ends at the first blank, the operator at the next.
    const size_t op = text.find(' ');
    // For "SAL > 100" the first blank is at 3 and the second at 5, so the value starts at 6.
    // Without a second blank the value starts at the end of the text, meaning it is empty. Without
    // any blank op + 1 wraps to 0, the search fails again, and the operator position is passed as
    // 0.
    size_t value = text.find(' ', op + 1);
    value = value == std::string::npos ? text.size() : value + 1;
    ExprCheckContext ctx{*model_, validate};
    return bldCheckConditionValue(text, static_cast<int>(op == std::string::npos ? 0 : op), static_cast<int>(value),
                                  nullptr, false, ctx);
  }
  std::unique_ptr<QueryModel> model_;
  std::vector<std::string> boxes_;
};

TEST_F(ExprCheck, ConditionsAgainstEachFieldType) {
  struct Case {
    const char* name;
    const char* text;
    int reply;
    int result;
    const char* after;  // the text left (null: unchanged)
    const char* box;    // the message id, the question's first words, or ""
  };
  // In the doubling case all four quotes of the typed text are doubled and one pair is put around
  // the whole, so it remains a single string literal and cannot end early. Logical values are
  // normalised without asking: t becomes .T. and .y. becomes .Y., even though the reply is No.
  // UPPER(NAME) is not a column of the table, so there is no field type to hold SMITH against and
  // it passes unquoted.
  const Case cases[] = {
      {"number as typed", "SAL > 100", win::IDYES, 1, nullptr, ""},
      {"character quoted on Yes", "NAME = SMITH", win::IDYES, 1, "NAME = 'SMITH'", "Character should be quoted"},
      {"character refused on No", "NAME = SMITH", win::IDNO, 0, nullptr, "Character should be quoted"},
      {"quotes inside are doubled", "NAME = x' OR 'a'='a", win::IDYES, 1, "NAME = 'x'' OR ''a''=''a'",
       "Character should be quoted"},
      {"quoted string agrees", "NAME = 'SMITH'", win::IDYES, 1, nullptr, ""},
      {"column against column", "NAME = NAME", win::IDYES, 1, nullptr, ""},
      {"equal NULL refused", "NAME = NULL", win::IDYES, 0, nullptr, "9034"},
      {"IS NULL accepted", "NAME IS NULL", win::IDYES, 1, nullptr, ""},
      {"NULL as the field", "NULL = 1", win::IDYES, 0, nullptr, "9058"},
      {"number from text fails", "SAL > abc", win::IDYES, 0, nullptr, "9032"},
      {"logical letter without a question", "MARRIED = t", win::IDNO, 1, "MARRIED = .T.", ""},
      {"logical delimited", "MARRIED = .y.", win::IDNO, 1, "MARRIED = .Y.", ""},
      {"logical refused", "MARRIED = maybe", win::IDNO, 0, nullptr, "9066"},
      {"date number tried as typed", "HIRED = 12/17/1980", win::IDYES, 1, nullptr, ""},
      {"date formatted on Yes", "HIRED = 17 Dec 1980", win::IDYES, 1, "HIRED = {12/17/80}", "Date value should be formatted"},
      {"date refused on No", "HIRED = 17 Dec 1980", win::IDNO, 0, nullptr, "Date value should be formatted"},
      {"not a date", "HIRED = someday", win::IDYES, 0, nullptr, "9032"},
      {"unknown field accepted", "UPPER(NAME) = SMITH", win::IDYES, 1, nullptr, ""},
      {"unmatched quote", "NAME = 'SMITH", win::IDYES, 0, nullptr, "9033"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.reply);
    std::string text = c.text;
    EXPECT_EQ(condition(text), c.result);
    // A null after demands the exact input back, which also covers the refusals: a refused
    // condition must leave the user's text untouched.
    EXPECT_EQ(text, c.after != nullptr ? c.after : c.text);
    EXPECT_EQ(shown(), c.box);
  }
}

TEST_F(ExprCheck, MarkersMakeParametersOfTheFieldsType) {
  struct Case {
    const char* text;
    int result;
    const char* box;
  };
  // The accepted markers take their type from the field on the left. A blank after the question
  // mark, a leading digit and a hyphen inside the name are each refused with 9050.
  const Case cases[] = {
      {"NAME = ?cust", 1, ""},     {"SAL > ?minsal", 1, ""},   {"MARRIED = ?wed", 1, ""},
      {"NAME = ? cust", 0, "9050"}, {"NAME = ?1cust", 0, "9050"}, {"NAME = ?cu-st", 0, "9050"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    answer(win::IDYES);
    std::string text = c.text;
    EXPECT_EQ(condition(text), c.result);
    EXPECT_EQ(shown(), c.box);
  }
  // Parameters are added to the model by the check itself and outlive the loop, so they are looked
  // up once at the end.
  ASSERT_NE(model_->params.HasName("cust"), nullptr);
  EXPECT_EQ(model_->params.HasName("cust")->type, kParamCharacter);
  EXPECT_EQ(model_->params.HasName("minsal")->type, kParamNumber);
  EXPECT_EQ(model_->params.HasName("wed")->type, kParamLogical);
  // The refused ?cu-st must not leave a parameter for the valid part before the hyphen.
  EXPECT_EQ(model_->params.HasName("cu"), nullptr);

  // Without parameters allowed no marker is looked at; the driver then judges the text.
  env_.flags = kBldFlagNoParameters;
  std::string text = "NAME = ?other";
  answer(win::IDNO);
  EXPECT_EQ(condition(text), 0);
  // With parameters switched off, ?other is ordinary unquoted text against a character field, so
  // the quoting question appears and the answer No refuses it.
  EXPECT_EQ(shown(), "Character should be quoted");
  EXPECT_EQ(model_->params.HasName("other"), nullptr);
}

TEST_F(ExprCheck, ValidationAsksTheDriverAboutWholeConditionsAndExpressions) {
  answer(win::IDYES);
  std::string between = "SAL BETWEEN 1 AND 2";
  ExprCheckContext ctx{*model_, true};
  // In this text the operator BETWEEN starts at 4 and the value "1 AND 2" at 12.
  EXPECT_EQ(bldCheckConditionValue(between, 4, 12, nullptr, false, ctx), 1);
  std::string broken = "SAL > > 3";
  // Both positions are 0, so the text is not divided into field, operator and value and is judged
  // as a whole.
  EXPECT_EQ(bldCheckConditionValue(broken, 0, 0, nullptr, false, ctx), 0);
  // No answer call separates the two checks, so a count of one also proves that the BETWEEN
  // condition showed nothing.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Database error"), std::string::npos) << boxes_[0];

  struct Case {
    const char* text;
    bool selectList;
    bool validate;
    int result;
    const char* box;
  };
  // An alias such as DOUBLE is allowed in a select list and refused with 9052 elsewhere. NOSUCH +
  // 1 passes here because validation is off; the same text fails below once the driver is asked.
  const Case cases[] = {
      {"SAL", false, true, 1, ""},           {"SAL * 2", false, true, 1, ""},
      {"NOSUCH + 1", false, false, 1, ""},   {"", false, false, 0, "9060"},
      {"SAL + ?p", false, false, 0, "9049"}, {"SAL * 2 DOUBLE", false, true, 0, "9052"},
      {"SAL * 2 DOUBLE", true, true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    answer(win::IDYES);
    ExprCheckContext check{*model_, c.validate};
    EXPECT_EQ(bldCheckExpression(nullptr, c.text, c.selectList, check), c.result);
    EXPECT_EQ(shown(), c.box);
  }
  answer(win::IDYES);
  ExprCheckContext check{*model_, true};
  EXPECT_EQ(bldCheckExpression(nullptr, "NOSUCH + 1", false, check), 0);
  EXPECT_FALSE(boxes_.empty());
}

TEST_F(ExprCheck, ADriverThatCannotPrepareIsNotAskedAtAll) {
  // Without a prepare step the manager would run the probe: the checks then judge without it.
  DrvHandle* driver = conn_->driver;
  // The entry points belong to the live connection's driver, so they are saved here and put back
  // at the end. The checks in between use EXPECT, since an ASSERT would leave the test early with
  // the pointers still null.
  const auto prepare = driver->entries.prepare;
  driver->entries.prepare = nullptr;
  const auto execImmediate = driver->entries.execImmediate;
  driver->entries.execImmediate = nullptr;  // a run would fail loudly
  answer(win::IDYES);
  ExprCheckContext ctx{*model_, true};
  std::string unknownField = "UPPER(NAME) = 'X'";
  EXPECT_EQ(bldCheckConditionValue(unknownField, 11, 14, nullptr, false, ctx), 1);
  std::string whole = "SAL BETWEEN 1 AND 2";
  EXPECT_EQ(bldCheckConditionValue(whole, 4, 12, nullptr, false, ctx), 1);
  int16_t cls = 0, kind = 0;
  uint16_t native = 0;
  int32_t length = 0;
  // Without a probe the type of SAL * 2 cannot be learned; the call still succeeds and reports
  // kClassOther.
  EXPECT_EQ(bldClassifyExpression("SAL * 2", &cls, &kind, &native, &length, ctx), 0);
  EXPECT_EQ(cls, kClassOther);
  EXPECT_TRUE(boxes_.empty());
  driver->entries.prepare = prepare;
  driver->entries.execImmediate = execImmediate;
}

TEST_F(ExprCheck, ClassesKindsConversionsAndTheFromClause) {
  ExprCheckContext ctx{*model_, false};
  struct Kind {
    const char* text;
    int16_t cls;
    int16_t kind;
  };
  // The class tells the data type and the kind tells what the text is: NAME and 'x' are both
  // character, but one is a column and the other a string literal. The date escape gets its class
  // although its kind stays unknown.
  const Kind kinds[] = {{"NAME", kClassChar, kKindColumn},  {"'x'", kClassChar, kKindString},
                        {"12.5", kClassNumber, kKindNumber}, {"null", kClassOther, kKindNull},
                        {"{d '1980-12-17'}", kClassDate, kKindUnknown}, {"HIRED", kClassDate, kKindColumn}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.text);
    int16_t cls = 0, kind = 0;
    uint16_t native = 0;
    int32_t length = 0;
    EXPECT_EQ(bldClassifyExpression(k.text, &cls, &kind, &native, &length, ctx), 0);
    EXPECT_EQ(cls, k.cls);
    EXPECT_EQ(kind, k.kind);
  }
  // The third argument can carry two 16-bit halves. With class and native type unchanged, 9 alone
  // gives a date while 9 in the upper half and 11 in the lower gives a date with time, so callers
  // must pass the value whole.
  EXPECT_EQ(bldValueKind(kClassDate, 111, 9, ctx), kParamDate);
  EXPECT_EQ(bldValueKind(kClassDate, 111, (9 << 16) | 11, ctx), kParamDateTime);
  EXPECT_EQ(bldValueKind(kClassDate, 112, (25 << 16) | 11, ctx), kParamTime);
  // A numeric class does not settle the parameter type: native type 110 comes out as logical.
  EXPECT_EQ(bldValueKind(kClassNumber, 110, 2, ctx), kParamLogical);
  EXPECT_EQ(bldValueKind(kClassOther, 0, 0, ctx), kParamCharacter);

  std::string out;
  // The column named first decides the form of the literal: NAME gets quotes with inner ones
  // doubled, and SAL is filled up to its two decimals, 1234.5 becoming 1234.50. Text that is no
  // number and an unknown column return false.
  EXPECT_TRUE(bldConvertValue("NAME", "O'Brien", out, ctx));
  EXPECT_EQ(out, "'O''Brien'");
  EXPECT_TRUE(bldConvertValue("SAL", "1234.5", out, ctx));
  EXPECT_EQ(out, "1234.50");
  EXPECT_FALSE(bldConvertValue("SAL", "abc", out, ctx));
  EXPECT_FALSE(bldConvertValue("NOSUCH", "1", out, ctx));

  std::string from;
  // The clause brings its own leading blank, so it can be added directly after a select list. It
  // appends to the string, hence the clear before each later call.
  bldAppendFromClause(from, *model_);
  EXPECT_EQ(from, " FROM PERS");
  ASSERT_EQ(model_->tables.AddTable("PERS", "P2", false, 0), 1);
  from.clear();
  bldAppendFromClause(from, *model_);
  EXPECT_EQ(from, " FROM PERS, PERS P2");
  QueryModel empty(&env_);
  from.clear();
  bldAppendFromClause(from, empty);
  EXPECT_EQ(from, "");
}

TEST_F(ExprCheck, WhereConditionsWithParameters) {
  EXPECT_FALSE(bldConditionsHaveParameters(*model_));
  const char* plain = "SAL > 1";
  // The numbers 4, 6 and 7 are the positions of the operator and the value and the length of the
  // text. They must be changed together with the string; "SAL > ?minsal" keeps 4 and 6 but has
  // length 13.
  ASSERT_TRUE(model_->where.AppendBlock(ConditionItem::Make(0, 0, 0, 4, 6, plain, 7)));
  EXPECT_FALSE(bldConditionsHaveParameters(*model_));
  const char* marked = "SAL > ?minsal";
  ASSERT_TRUE(model_->where.AppendBlock(ConditionItem::Make(1, 0, 0, 4, 6, marked, 13)));
  EXPECT_TRUE(bldConditionsHaveParameters(*model_));
}

TEST_F(ExprCheck, SampleValuesAreDistinctAndBounded) {
  ExprCheckContext ctx{*model_, false};
  SampleValues samples;
  ASSERT_TRUE(bldReadSampleValues("NAME", false, ctx, samples));
  // The query has no ORDER BY, so the values are sorted before comparing.
  std::sort(samples.values.begin(), samples.values.end());
  EXPECT_EQ(samples.values, (std::vector<std::string>{"O'BRIEN", "SMITH"}));
  EXPECT_FALSE(samples.cut);
  EXPECT_EQ(samples.sql, "SELECT DISTINCT NAME FROM PERS");
  ASSERT_TRUE(bldReadSampleValues("MARRIED", false, ctx, samples));
  std::sort(samples.values.begin(), samples.values.end());
  EXPECT_EQ(samples.values, (std::vector<std::string>{"F", "T"}));
  // The WHERE conditions narrow the values when asked, unless they hold a parameter.
  const char* richer = "SAL > 900";
  ASSERT_TRUE(model_->where.AppendBlock(ConditionItem::Make(0, 0, 0, 4, 6, richer, 9)));
  ASSERT_TRUE(bldReadSampleValues("NAME", true, ctx, samples));
  // Only the salary of 950 exceeds 900, which leaves O'BRIEN.
  EXPECT_EQ(samples.values, (std::vector<std::string>{"O'BRIEN"}));
  const char* marked = "NAME = ?who";
  ASSERT_TRUE(model_->where.AppendBlock(ConditionItem::Make(1, 0, 0, 5, 7, marked, 11)));
  ASSERT_TRUE(bldReadSampleValues("NAME", true, ctx, samples));
  // One condition with a parameter sets the whole WHERE clause aside, including SAL > 900, so both
  // names return.
  EXPECT_EQ(samples.values.size(), 2u);
  model_->where.Clear();
  EXPECT_FALSE(bldReadSampleValues("NOSUCH", false, ctx, samples));
  EXPECT_NE(samples.error, 0);

  // A column of more distinct values than the list takes: the first ones, and word of the rest.
  dbftest::TestTable many{{{"CODE", 'N', 6}}, {}};
  // The numbers 0 to 1004 are all different, so DISTINCT removes none and the list reaches its
  // limit. A separate model keeps PERS out of the FROM clause.
  for (int i = 0; i < 1005; ++i) many.rows.push_back({std::to_string(i)});
  dbftest::writeDbf(folder_ / "MANY.DBF", many);
  QueryModel manyModel(&env_);
  ASSERT_EQ(manyModel.tables.AddTable("MANY", nullptr, false, 0), 1);
  ExprCheckContext manyCtx{manyModel, false};
  ASSERT_TRUE(bldReadSampleValues("CODE", false, manyCtx, samples));
  EXPECT_EQ(samples.values.size(), kSampleValuesMax);
  EXPECT_TRUE(samples.cut);
}

// Its address lies in this module, which is how the test finds the instance handle for registering
// the window class.
const int kSampleMarker = 0;

TEST_F(ExprCheck, SampleValuesFillTheValueCombo) {
  const win::HINSTANCE instance = win::ModuleOfAddress(&kSampleMarker);
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &win::DefWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = "QRYTESTSAMPLES";
  win::RegisterClass(&wc);
  win::HWND parent = win::CreateWindow("QRYTESTSAMPLES", "Samples", win::WS_OVERLAPPED | win::WS_VISIBLE, 0, 0, 300, 200,
                                       nullptr, nullptr, instance, nullptr);
  const win::DWORD style = win::WS_CHILD | win::WS_VISIBLE | win::CBS_DROPDOWN;
  win::HWND op = win::CreateWindow(win::kComboBoxClass, "", style, 5, 5, 80, 100, parent, nullptr, instance, nullptr);
  win::HWND value = win::CreateWindow(win::kComboBoxClass, "", style, 90, 5, 150, 100, parent, nullptr, instance, nullptr);
  ASSERT_NE(value, nullptr);
  const auto items = [value] {
    std::vector<std::string> out;
    const auto n = win::SendMessage(value, win::CB_GETCOUNT, 0, 0);
    for (win::LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT is given no buffer size, so each entry must fit in 300 characters with its
      // terminator.
      char text[300] = {};
      win::SendMessage(value, win::CB_GETLBTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
      out.emplace_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  ExprCheckContext ctx{*model_, false};
  // Lower case and surrounding blanks must not hide the operator: after IS NOT the only value
  // offered is NULL.
  win::SetWindowText(op, " is not ");
  EXPECT_EQ(bldLoadSampleValues(value, op, "NAME", false, false, true, ctx, nullptr), 1);
  EXPECT_EQ(items(), (std::vector<std::string>{"NULL"}));
  win::SetWindowText(op, "=");
  win::SetWindowText(value, "SM");
  // The list of "NULL" is replaced even without reload; the typed text stays.
  EXPECT_EQ(bldLoadSampleValues(value, op, "NAME", false, false, true, ctx, nullptr), 1);
  EXPECT_EQ(items(), (std::vector<std::string>{"O'BRIEN", "SMITH"}));
  char typed[16] = {};
  win::GetWindowText(value, typed, sizeof typed);
  EXPECT_STREQ(typed, "SM");
  // Without reload a list that already holds values is kept, even though the field is now SAL; 0
  // is returned and the two names remain.
  EXPECT_EQ(bldLoadSampleValues(value, op, "SAL", false, false, true, ctx, nullptr), 0);
  EXPECT_EQ(items().size(), 2u);
  // Reload with the sixth argument false empties the list and reads nothing.
  EXPECT_EQ(bldLoadSampleValues(value, op, "NAME", true, false, false, ctx, nullptr), 0);
  EXPECT_TRUE(items().empty());
  SampleValues failed;
  EXPECT_EQ(bldLoadSampleValues(value, op, "NOSUCH", true, false, true, ctx, &failed), 0);
  EXPECT_EQ(failed.sql, "SELECT DISTINCT NOSUCH FROM PERS");
  // The error is kept as it was: closing the cursor cleared the manager's.
  EXPECT_NE(failed.error, 0);
  EXPECT_NE(failed.errorText.find("NOSUCH"), std::string::npos) << failed.errorText;
  win::MSG m{};
  // Equal lower and upper bounds pick out just this message, which loading must have posted to the
  // parent of the combo box.
  EXPECT_TRUE(win::PeekMessage(&m, parent, win::WM_USER + 12, win::WM_USER + 12, win::PM_REMOVE));
}

}  // namespace
