// Preparing a statement (see sel_prepare.h).
#include "zbdbf01/sql/select/sel_prepare.h"

#include <string>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_date_escape.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zmutl01/foundation/utl_error.h"

// Compiles a private copy of the SQL text and hands the finished statement to the connection. The
// copy must live until compilation ends, because the read position points into it; null text is
// treated as empty.
DbfStatement* selPrepare(DbfConnection* connection, const char* sql) {
  const std::string text = selTranslateDateEscapes(sql != nullptr ? sql : "");
  const char* position = text.c_str();
  SelText reader(&position);
  // Statements that change data or structure have a compiler of their own.
  DbfStatement* statement = reader.peek() == "SELECT"
                                ? selCompileSelect(connection, &position, kPartWhole, nullptr)
                                : selCompileStatement(connection, text.c_str());
  // Until the append succeeds only this function holds the statement, so a raise there ends it.
  // Disarming afterwards leaves it to the connection.
  dbf::OnRaise free([&] { dbfEndStatement(statement); });
  dbfAppendStatement(connection, statement);
  free.disarm();
  return statement;
}
