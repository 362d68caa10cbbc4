// Checking a query with the driver, counting parameters and handing back the results of a save.
#include "zbqry01/query/qry_check.h"

#include <cstring>
#include <string>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_messages.h"
#include "zbqry01/query/qry_parse.h"
#include "zbqry01/query/qry_text.h"

namespace {

// A block of at least size bytes for an output: the caller's own when big enough, else a new
// one of the pool (null without memory).
void* outputBlock(void* current, uint32_t size, bool& fresh) {
  // The size check keeps a reused block from being overrun. MEMSIZE is asked only for a block that
  // exists, since the null test comes first. fresh tells qrySaveOutputs which blocks are its own
  // to free after a failure.
  const MemPool pool = bldCurrentPool();
  fresh = current == nullptr || MEMSIZE(pool, current) < size;
  return fresh ? MEMALLOC(pool, size) : current;
}

}  // namespace

int qryValidateWithDatabase(const QueryEnv& env, const char* text, bool rejectAliases) {
  StatusScope status(env, kStrValidating);
  if (text == nullptr || text[0] == '\0' || env.connection == nullptr) return 0;
  std::string copy = text;
  SqlClauses* clauses = nullptr;
  const uint16_t rc = SQLPARSE(env.connection, bldCurrentPool(), &clauses, copy.data());
  int result = 0;
  if (clauses == nullptr || rc != 0) {
    // A nonzero rc from the parse is itself the message id. A parse that reports 0 but leaves no
    // clauses is shown as memory running out.
    bldShowError(env.window, rc != 0 ? rc : kMsgOutOfMemory);
  } else if ((clauses->clauseFlags & kSqlClauseNotSelect) != 0) {
    // Anything but a SELECT could change data: it is never handed to the driver.
    bldShowError(env.window, kMsgOnlySelectChecked);
  } else if (clauses->aliasTexts != nullptr && rejectAliases) {
    bldShowError(env.window, kMsgNoFieldAliases);
  } else if (DrvHandle* driver = env.connection->driver;
             driver == nullptr || driver->entries.prepare == nullptr) {
    // A driver without a prepare step runs the statement it is given.
    bldShowError(env.window, kMsgCannotCheck);
  } else {
    DrvStatement* statement = nullptr;
    const int16_t prepared = DBPREPARE(driver, copy.c_str(), -1, &statement);
    // Both 0 and 1 count as a successful prepare, the same pair that ExprProbe::Accepted tests in
    // the expression checks.
    if (prepared == 0 || prepared == 1) {
      result = 1;
    } else {
      CmgContext* ctx = env.connection->manager;
      // The old error is cleared first, so that the message shown belongs to this refusal. The
      // driver's error is read through the statement, so DBENDSTMT has to wait until after the
      // message.
      CMGCLEARERROR(ctx);
      CMGSETDRIVERERROR(ctx, driver, statement);
      bldShowDatabaseError(env.window, static_cast<uint16_t>(ctx->errorId), ctx->nativeError,
                           ctx->errorText != nullptr ? ctx->errorText : "");
    }
    if (statement != nullptr) DBENDSTMT(statement, kEndStmtDrop);
  }
  qryFreeClauses(clauses);
  return result;
}

int qryCheckQuery(const QueryModel& model, bool understood, const char* sqlText) {
  const QueryEnv& env = *model.env;
  if (model.params.AnyUsed()) {
    bldShowError(env.window, kMsgParamsNeedExecution);
    return 0;
  }
  std::string text = sqlText != nullptr ? sqlText : "";
  if (understood) {
    if (model.select.Count() == 0) {
      bldShowError(env.window, kMsgNoFieldsChosen);
      return 0;
    }
    qryGenerateSql(model, SqlLayout::kFormatted, text);
  }
  if (qryValidateWithDatabase(env, text.c_str(), (env.flags & kBldFlagNoFieldAliases) != 0) != 1) return 0;
  bldShowInfo(env.window, kStrCheckedOk);
  return 1;
}

uint16_t qryCountParameters(QueryModel& model, const char* sqlText) {
  const QueryEnv& env = *model.env;
  if (sqlText == nullptr || sqlText[0] == '\0' || env.NoParameters()) return 0;
  // Uses from an earlier text are dropped before the scan, so a parameter whose marker was deleted
  // no longer counts as used. An error return keeps the uses counted up to that marker.
  model.params.ClearUses();
  const char* pos = sqlText;
  while (true) {
    QryToken t;
    if (qryNextToken(sqlText, &pos, kQryTokSql, t) != 0) return kMsgUnmatchedQuote;
    if (t.Empty()) return 0;
    if (t.text[0] != '?') continue;
    if (!bldIsValidParamName(t.text + 1)) return kMsgBadParamName;
    if (model.params.UseOrAdd(env, t.text + 1) == 0) return kMsgOutOfMemory;
  }
}

SaveOutcome qrySaveOutputs(QueryModel& model, const char* sqlText, char** sqlOut, void** paramsOut, bool report) {
  SaveOutcome outcome;
  const QueryEnv& env = *model.env;
  // The lambda both records and returns the outcome. The out-of-memory paths leave with it, while
  // the last call in the function only adds the marker error to an outcome that may already have
  // sqlWritten set.
  const auto refuse = [&](uint16_t id) {
    outcome.error = id;
    if (report) bldShowError(env.window, id);
    return outcome;
  };
  // A marker that cannot be read stops the parameter block only: the SQL is the user's work.
  const uint16_t markers = qryCountParameters(model, sqlText);
  if (markers == kMsgOutOfMemory) return refuse(markers);
  // A null text with an existing caller block still writes: the block then holds the empty string.
  // With neither text nor block there is nothing to hand back.
  const bool writeSql = sqlOut != nullptr && (sqlText != nullptr || *sqlOut != nullptr);
  const bool writeParams = markers == 0 && paramsOut != nullptr && !env.NoParameters() && model.params.Count() > 0;
  const std::string sql = sqlText != nullptr ? sqlText : "";
  const MemPool pool = bldCurrentPool();
  // Every block first: a failure leaves both outputs as they were.
  bool freshSql = false, freshParams = false;
  char* sqlBlock = writeSql ? static_cast<char*>(outputBlock(*sqlOut, static_cast<uint32_t>(sql.size() + 1), freshSql))
                            : nullptr;
  const uint32_t paramSize = writeParams ? model.params.PackedSize() : 0;
  // The parameter block is not requested once the SQL block has failed, since nothing will be
  // written in that case.
  void* paramBlock = writeParams && (!writeSql || sqlBlock != nullptr)
                         ? outputBlock(*paramsOut, paramSize, freshParams)
                         : nullptr;
  if ((writeSql && sqlBlock == nullptr) || (writeParams && paramBlock == nullptr)) {
    // A block that was going to be reused still belongs to the caller and holds the old result, so
    // just the fresh ones are given back.
    if (freshSql) MEMFREE(pool, sqlBlock);
    if (freshParams) MEMFREE(pool, paramBlock);
    return refuse(kMsgOutOfMemory);
  }
  if (writeSql) {
    std::memcpy(sqlBlock, sql.c_str(), sql.size() + 1);
    // The caller's old block is released only when a new one takes its place, and only after the
    // new one is filled. Freeing a reused block here would leave the caller with a dead pointer.
    if (freshSql && *sqlOut != nullptr) MEMFREE(pool, *sqlOut);
    *sqlOut = sqlBlock;
    outcome.sqlWritten = true;
  }
  if (writeParams) {
    model.params.PackInto(static_cast<uint8_t*>(paramBlock));
    if (freshParams && *paramsOut != nullptr) MEMFREE(pool, *paramsOut);
    *paramsOut = paramBlock;
    outcome.paramsWritten = true;
  }
  if (markers != 0) refuse(markers);
  return outcome;
}
