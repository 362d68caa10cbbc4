// A whole form on the real dBASE driver, read from its text form file: logon, query, browse,
// update, insert, delete, a rolled-back transaction, the end of the query and of the task, with
// every change checked in the file with python3-dbfread.
#include <filesystem>
#include <string>
#include <vector>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"

namespace ctltest {
namespace ctl_e2e_form_test {

using Rows = std::vector<std::string>;

class CtlEndToEnd : public FormTest {
 protected:
  void writeEmployees() const {
    dbftest::TestTable t{{{"ID", 'N', 5}, {"NAME", 'C', 20}, {"CITY", 'C', 20}, {"DEPT", 'C', 10}},
                         {{"1", "Miller", "Oslo", "Sales"},
                          {"2", "Adams", "Rome", "Admin"},
                          {"3", "Jones", "Paris", "Sales"},
                          {"4", "Baker", "Lima", "Dev"},
                          {"5", "Clark", "Kyiv", "Dev"}}};
    dbftest::writeDbf(folder_ / "EMP.DBF", t);
  }
  // "NAME/CITY" of the file's records in file order (deleted records left out).
  Rows file() const {
    return dbfreadRows("EMP.DBF", "(r['NAME'] or '') + '/' + (r['CITY'] or '')");
  }
  std::string shown(vbhost::FormRec* form, const std::string& name) { return host_->property(control(form, name.c_str()), "Text"); }
  Rows window(vbhost::FormRec* form) {
    Rows rows;
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      rows.push_back(shown(form, "NAME(" + n + ")") + "/" + shown(form, "CITY(" + n + ")"));
    }
    return rows;
  }
};

TEST_F(CtlEndToEnd, EmployeesForm) {
  writeEmployees();
  start(false, 1);
  const std::filesystem::path formFile = std::filesystem::path(__FILE__).parent_path() / "data" / "EMPFORM.FRM";
  std::string error;
  vbhost::FormRec* form = host_->loadFormFile(formFile.c_str(), &error);
  ASSERT_NE(form, nullptr) << error;
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  std::vector<int> fetched;
  host_->onEvent(query, "eFetch", [&fetched](HCTL, void* params) { fetched.push_back(*static_cast<int16_t**>(params)[0]); });

  // Logon and query: the statement as composed, rows 0 to 2 fetched and shown.
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  EXPECT_EQ(host_->property(query, "pSelect"), "SELECT NAME,CITY  FROM EMP ORDER BY NAME");
  EXPECT_EQ(fetched, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(window(form), (Rows{"Adams/Rome", "Baker/Lima", "Clark/Kyiv"}));
  // The combo's list holds every department once.
  const HCTL depts = control(form, "Depts"), combo = control(form, "DEPT");
  ASSERT_EQ(FDOQUERY(depts), 0);
  EXPECT_EQ(host_->property(depts, "pSelect"), "SELECT DISTINCT DEPT  FROM EMP ORDER BY DEPT");
  EXPECT_EQ(host_->property(combo, "ListCount"), "3");
  EXPECT_EQ(host_->property(combo, "List", 2), "Sales");
  fetched.clear();
  ASSERT_EQ(FDOQUERY(query), 0);
  EXPECT_EQ(fetched, (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(host_->savePng(form, ScreenshotPath("ctl_e2e_after_query").c_str()));

  ASSERT_EQ(FNEXT(query), 0);
  EXPECT_EQ(window(form), (Rows{"Baker/Lima", "Clark/Kyiv", "Jones/Paris"}));

  // Typing into NAME(1) and updating changes that record only.
  host_->setProperty(control(form, "NAME(1)"), "Text", "Clarke");
  ASSERT_EQ(FUPDATE(query, 1), 0);
  EXPECT_EQ(file(), (Rows{"Miller/Oslo", "Adams/Rome", "Jones/Paris", "Baker/Lima", "Clarke/Kyiv"}));
  ASSERT_TRUE(host_->savePng(form, ScreenshotPath("ctl_e2e_after_update").c_str()));

  // A new record is appended to the file and counted.
  const std::string count = host_->property(query, "pRecCount");
  ASSERT_EQ(FNEW(query, 2, -1), 0);
  host_->setProperty(control(form, "NAME(2)"), "Text", "Dolan");
  host_->setProperty(control(form, "CITY(2)"), "Text", "Cork");
  ASSERT_EQ(FINSERT(query, 2), 0);
  EXPECT_EQ(std::stoi(host_->property(query, "pRecCount")), std::stoi(count) + 1);
  Rows rows = file();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.back(), "Dolan/Cork");

  // Deleting row 0 (Baker) removes that record.
  ASSERT_EQ(shown(form, "NAME(0)"), "Baker");
  ASSERT_EQ(FDELETE(query, 0), 0);
  const Rows afterDelete = {"Miller/Oslo", "Adams/Rome", "Jones/Paris", "Clarke/Kyiv", "Dolan/Cork"};
  EXPECT_EQ(file(), afterDelete);

  // A change inside a transaction that is rolled back leaves the file as it was.
  ASSERT_EQ(FTRANBEGIN(query), 0);
  host_->setProperty(control(form, "CITY(0)"), "Text", "Nowhere");
  ASSERT_EQ(FUPDATE(query, 0), 0);
  ASSERT_EQ(FTRANROLLBACK(query), 0);
  EXPECT_EQ(file(), afterDelete);
  EXPECT_EQ(window(form)[0], "Adams/Rome");

  ASSERT_EQ(FENDQUERY(query), 0);
  ASSERT_EQ(FENDQUERY(depts), 0);
  EXPECT_EQ(host_->property(query, "pRecCount"), "-1");
  ASSERT_EQ(FLOGOFF(connect), 0);
  host_->unloadForm(form);
  EXPECT_EQ(VBTERMCC(), 0);
  EXPECT_EQ(vbcStartedTasks(), 0);
  host_.reset();
}

}  // namespace ctl_e2e_form_test
}  // namespace ctltest
