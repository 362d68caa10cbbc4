// Choosing, naming and detaching a use's indexes; DESCEND( ) in NTX key expressions; the same
// IdxFile shared by two uses of a table.
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/index/tests/index_test_support.h"

namespace {

using idxtest::IndexTest;
using idxtest::raisedId;

// Checks how one use of a table picks, lists and detaches its index files, and how DESCEND( ) is
// taken off a key expression. SetUp builds an NDX file and an MDX file with two tags on one table
// and opens both for u_, so each fixture test starts with two files and three orders. The tests
// then read u_->index for the controlling index and useMask for the uses that share an IdxFile.
class IdxNames : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    c_ = connect("CHARSET=ANSI");
    createPeople(c_);
    const IdxConnectionInfo info{&c_->tables, false, false, false, false};
    const char* table = "T:\\PEOPLE.DBF";
    ASSERT_EQ(raisedId([&] { idxCreate(info, nullptr, table, "T:\\NAME.NDX", nullptr, "NAME", 0); }), 0);
    ASSERT_EQ(raisedId([&] { idxCreate(info, nullptr, table, "T:\\PEOPLE.MDX", "BYID", "ID", 0); }), 0);
    // The same MDX path as above: this call adds a second tag to the file instead of replacing it.
    ASSERT_EQ(raisedId([&] { idxCreate(info, nullptr, table, "T:\\PEOPLE.MDX", "BYSAL", "SALARY", 0); }), 0);
    u_ = use(c_, "PEOPLE.DBF");
    ASSERT_EQ(raisedId([&] {
                // The opening order matters: the name lists below expect NAME.NDX at position 0.
                idxOpen(nullptr, u_, "T:\\NAME.NDX", 0);
                idxOpen(nullptr, u_, "T:\\PEOPLE.MDX", 0);
              }), 0);
  }

  DbfConnection* c_ = nullptr;
  DbfTableUse* u_ = nullptr;
};

TEST_F(IdxNames, OrderIsChosenByTagOrBaseNameWhateverTheCase) {
  EXPECT_EQ(raisedId([&] { idxSetOrder(u_, "  bysal"); }), 0);
  EXPECT_STREQ(idxControllingTag(u_).tagName, "BYSAL");
  EXPECT_EQ(raisedId([&] { idxSetOrder(u_, "Name"); }), 0);
  EXPECT_EQ(idxKind(u_->index), idx::Kind::kNdx3);
  // An unknown name also drops the order chosen before, so u_ ends with no controlling index.
  EXPECT_EQ(raisedId([&] { idxSetOrder(u_, "NOSUCH"); }), kMsgIdxNotOpen);
  EXPECT_EQ(u_->index, nullptr);
  EXPECT_EQ(raisedId([&] { idxSetOrder(u_, ""); }), 0);
}

TEST_F(IdxNames, NamesListFilesInOpeningOrderAndTagsWithin) {
  const std::vector<std::string> files = {idxNameAt(u_, 0, false), idxNameAt(u_, 1, false), idxNameAt(u_, 2, false)};
  EXPECT_EQ(files, (std::vector<std::string>{"NAME.NDX", "PEOPLE.MDX", ""}));
  // Tag positions run on across the files: 0 is the NDX under its base name, 1 and 2 are the MDX
  // tags.
  const std::vector<std::string> tags = {idxNameAt(u_, 0, true), idxNameAt(u_, 1, true), idxNameAt(u_, 2, true),
                                         idxNameAt(u_, 3, true)};
  EXPECT_EQ(tags, (std::vector<std::string>{"NAME", "BYID", "BYSAL", ""}));
}

TEST_F(IdxNames, DetachingLeavesTheFileOpenForTheTable) {
  DbfTableUse* other = use(c_, "PEOPLE.DBF");
  IdxFile* shared = nullptr;
  ASSERT_EQ(raisedId([&] { shared = idxOpen(nullptr, other, "T:\\NAME.NDX", 0); }), 0);
  EXPECT_EQ(shared->useMask, u_->useBit | other->useBit);
  // NAME is made controlling first, so that the detach also has to clear u_->index.
  idxSetOrder(u_, "NAME");
  // Only the file name counts: another folder and lower case still match NAME.NDX.
  EXPECT_EQ(raisedId([&] { idxCloseByName(u_, "c:\\elsewhere\\name.ndx"); }), 0);
  EXPECT_EQ(u_->index, nullptr);
  EXPECT_EQ(shared->useMask, other->useBit);
  // The file is still open for the other use, but u_ no longer holds it, so its name is refused.
  EXPECT_EQ(raisedId([&] { idxCloseByName(u_, "NAME.NDX"); }), kMsgIdxBadName);
  EXPECT_EQ(raisedId([&] { idxCloseByName(u_, nullptr); }), 0);
  EXPECT_EQ(idxNameAt(u_, 0, false), "");
  EXPECT_NE(u_->table->indexes, nullptr);
}

TEST(IdxDescend, TheInnerExpressionIsKept) {
  struct Case {
    const char* text;
    int16_t answer;
    const char* after;
  } cases[] = {{"DESCEND(NAME)", 1, "NAME"},
               {"  descend ( upper(NAME)+STR(ID, 8) )  ", 1, " upper(NAME)+STR(ID, 8) "},
               {"DESCENDING", 0, "DESCENDING"},
               {"DESCEND(NAME", 0, "DESCEND(NAME"},
               {"NAME", 0, "NAME"}};
  for (const Case& c : cases) {
    // The parser rewrites its argument in place, so each literal is copied to a writable buffer.
    char text[64];
    std::strcpy(text, c.text);
    EXPECT_EQ(idxParseDescend(text), c.answer) << c.text;
    EXPECT_STREQ(text, c.after) << c.text;
  }
}

}  // namespace
