// Parameters: the packed block byte for byte, names, counting uses from the text, and what a
// save hands back to the caller.
#include "zbqry01/query/qry_params.h"

#include <cstring>
#include <string>
#include <vector>

#include "zbqry01/query/qry_check.h"
#include "zbqry01/query/qry_model.h"
#include "zbqry01/query/tests/qry_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const char* text, size_t n) { return Bytes(text, text + n); }

class QueryParams : public qrytest::QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    logonTest(kDialectDbase);
    model_ = std::make_unique<QueryModel>(&env_);
  }
  void TearDown() override {
    model_.reset();
    QueryTest::TearDown();
  }
  Bytes block(const void* p) const {
    const auto* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + MEMSIZE(pool_, p));
  }
  std::unique_ptr<QueryModel> model_;
};

TEST_F(QueryParams, TheBlockByteForByte) {
  ParamList& list = model_->params;
  list.Append(new ParamItem("N", kParamNumber, "Count", "", ""));
  list.Append(new ParamItem("D", kParamDate, "", "1/2/94", "MM/DD/YY"));
  list.Append(new ParamItem("UNUSED", kParamCharacter, "x", "", ""));
  list.HasName("UNUSED")->useCount = 0;
  const char kWant[] = "\x02N\0Count\0\0\0\x03" "D\0\0001/2/94\0MM/DD/YY\0";
  const Bytes want = bytes(kWant, sizeof kWant);  // the final 0 ends the block
  ASSERT_EQ(list.PackedSize(), want.size());
  Bytes out(want.size());
  list.PackInto(out.data());
  EXPECT_EQ(out, want);

  // Read back: the same definitions, each used once.
  ParamList back;
  back.Unpack(want.data());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.At(1)->type, kParamDate);
  EXPECT_STREQ(back.At(1)->format.Data(), "MM/DD/YY");
  EXPECT_EQ(back.At(1)->useCount, 1);
  // A block cut short adds what it held whole.
  ParamList cut;
  cut.Unpack(want.data(), 12);
  EXPECT_EQ(cut.Count(), 1);
  ParamList none;
  none.Unpack(nullptr);
  none.Unpack(reinterpret_cast<const uint8_t*>(""));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(QueryParams, NamesAreCheckedOnEveryPath) {
  for (const char* good : {"P", "p1", "Gr\xF6\xDF" "e", "\xC0x"}) EXPECT_TRUE(bldIsValidParamName(good)) << good;
  for (const char* bad : {"", "1P", "my name", "a_b", "x\xD7", "\xF7"}) EXPECT_FALSE(bldIsValidParamName(bad)) << bad;
  EXPECT_EQ(model_->params.UseOrAdd(env_, "my name"), 0);
  EXPECT_EQ(model_->params.Count(), 0);
  // The dialog names a parameter that Add Parameter made; a bad name there removes it.
  env_.editParameter = [](ParamList&, ParamItem* item, bool) {
    item->name.AssignText("bad name");
    return 1;
  };
  char name[80] = "unchanged";
  EXPECT_EQ(model_->params.AddParameter(env_, name, sizeof name, kParamNumber), 0);
  EXPECT_EQ(model_->params.Count(), 0);
  EXPECT_STREQ(name, "unchanged");
  env_.editParameter = [](ParamList& list, ParamItem* item, bool newType) {
    EXPECT_TRUE(newType);
    EXPECT_EQ(list.newType, kParamNumber);
    item->name.AssignText("LIMIT");
    return 1;
  };
  EXPECT_EQ(model_->params.AddParameter(env_, name, sizeof name, kParamNumber), 1);
  EXPECT_STREQ(name, "LIMIT");
  EXPECT_EQ(model_->params.HasName("LIMIT")->type, kParamNumber);
}

TEST_F(QueryParams, SaveWritesTheSqlAndItsBlockTogether) {
  ParamList& list = model_->params;
  list.Append(new ParamItem("P", kParamNumber, "Count", "", ""));
  list.Append(new ParamItem("OLD", kParamCharacter, "", "", ""));
  int dialogs = 0;
  env_.editParameter = [&](ParamList&, ParamItem*, bool) { return ++dialogs, 1; };

  // New blocks for null outputs; a parameter no longer used is dropped; a new one gets the dialog.
  char* sql = nullptr;
  void* params = nullptr;
  const char* text = "SELECT A FROM EMP WHERE A = ?P AND B = ?NEW AND C = '?X'";
  SaveOutcome o = qrySaveOutputs(*model_, text, &sql, &params, true);
  EXPECT_EQ(o.error, 0);
  EXPECT_TRUE(o.sqlWritten && o.paramsWritten);
  EXPECT_STREQ(sql, text);
  EXPECT_EQ(dialogs, 1);
  const char kWant[] = "\x02P\0Count\0\0\0\x01NEW\0\0\0";
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(params), static_cast<uint8_t*>(params) + sizeof kWant),
            bytes(kWant, sizeof kWant));

  // Blocks big enough are reused in place; a text without markers writes the end byte alone.
  char* keptSql = sql;
  void* keptParams = params;
  o = qrySaveOutputs(*model_, "SELECT A FROM EMP", &sql, &params, true);
  EXPECT_TRUE(o.sqlWritten && o.paramsWritten);
  EXPECT_EQ(sql, keptSql);
  EXPECT_EQ(params, keptParams);
  EXPECT_EQ(static_cast<uint8_t*>(params)[0], 0);

  // A marker without a name, or an unmatched quote, stops the parameter block only: the SQL is
  // written, the block stays as it was.
  static_cast<uint8_t*>(params)[0] = 0x77;
  o = qrySaveOutputs(*model_, "SELECT A FROM EMP WHERE A = ? ", &sql, &params, true);
  EXPECT_EQ(o.error, 9050);
  EXPECT_TRUE(o.sqlWritten);
  EXPECT_FALSE(o.paramsWritten);
  EXPECT_STREQ(sql, "SELECT A FROM EMP WHERE A = ? ");
  o = qrySaveOutputs(*model_, "SELECT A FROM EMP WHERE A = 'open", &sql, &params, true);
  EXPECT_EQ(o.error, 9033);
  EXPECT_TRUE(o.sqlWritten);
  EXPECT_FALSE(o.paramsWritten);
  EXPECT_STREQ(sql, "SELECT A FROM EMP WHERE A = 'open");
  EXPECT_EQ(params, keptParams);
  EXPECT_EQ(static_cast<uint8_t*>(params)[0], 0x77);
  EXPECT_EQ(shownIds(), (std::vector<int>{9050, 9033}));

  // A longer text than the caller's block: a new block, the old one freed.
  const std::string longer = std::string("SELECT A FROM EMP WHERE ") + std::string(200, 'X') + " = ?P";
  o = qrySaveOutputs(*model_, longer.c_str(), &sql, &params, true);
  EXPECT_TRUE(o.sqlWritten && o.paramsWritten);
  EXPECT_EQ(sql, longer);
  MEMFREE(pool_, sql);
  MEMFREE(pool_, params);
}

TEST_F(QueryParams, WithoutParametersTheBlockIsNeverTouched) {
  model_->params.Append(new ParamItem("P", kParamNumber, "", "", ""));
  env_.flags = kBldFlagNoParameters;
  char* sql = nullptr;
  void* params = reinterpret_cast<void*>(0x1);  // never read nor written
  const SaveOutcome o = qrySaveOutputs(*model_, "SELECT A FROM EMP WHERE A = ? ", &sql, &params, true);
  EXPECT_TRUE(o.sqlWritten);
  EXPECT_FALSE(o.paramsWritten);
  EXPECT_EQ(params, reinterpret_cast<void*>(0x1));
  MEMFREE(pool_, sql);
  // An empty list writes no block either.
  env_.flags = 0;
  model_->params.Clear();
  void* none = nullptr;
  EXPECT_FALSE(qrySaveOutputs(*model_, "SELECT A FROM EMP", nullptr, &none, true).paramsWritten);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
