// Every message id the controls and the grid raise or report has its text under the library's
// instance once the library has started: a report of an id without one names the control and then
// says nothing. A new id goes into the table below with its text into the string table.
#include <string>

#include "platform/kernel/resource.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/tests/ctl_fixture.h"

namespace ctltest {
namespace ctl_messages_test {

constexpr uint16_t kReportedIds[] = {
    // The reporter's own: database errors, host services, the message's parts.
    kMsgAborted, kMsgRecordNotFound, kMsgSpecificDbError, kMsgValueChanged, kMsgLogonCancelled, kMsgDbError,
    kMsgTruncated, kMsgNullValue, kMsgOutOfMemory, kMsgUnassigned, kMsgHasGeneratedError, kMsgSourceNotFound,
    kMsgHostGetProperty, kMsgHostSetProperty, kMsgHostPicFromCf, kMsgHostAllocPic, kMsgNoMemory, kMsgNoLocalMemory,
    kStrErrorCaption,
    // Queries, names, the record window and record changes.
    kMsgNoMoreEntries, kMsgManyRecordsMatch, kMsgNoRecordMatches, kMsgListInsert, kMsgDataTooBig, kMsgDataNull,
    kMsgNotQueryControl, kMsgQueryInvalid, kMsgBadQueryName, kMsgBadRecordNumber, kMsgNoSelectList, kMsgBadTableList,
    kMsgBadRowIndex, kMsgRecordCountInactive, kMsgListAdd, kMsgListRemove, kMsgCannotLock, kMsgWrongQuery,
    kMsgBadButtons, kMsgFormDestroyed, kMsgTablesWhileActive, kMsgWhereWhileActive, kMsgDistinctWhileActive,
    kMsgBadConnectName, kMsgNoProcedureText, kMsgFieldTruncated, kMsgPopupQueryName,
    // Connections and the Connect control.
    kMsgLogoffNoConnection, kMsgAlreadyConnected, kMsgAutoLogoff, kMsgNoConnection, kMsgNoConnectControl,
    kMsgNotConnectControl, kMsgSourceWhileLoggedOn, kMsgBadSource, kMsgRolledBack, kMsgNoDefaultConnection,
    // The action functions.
    kMsgInsertWithoutNew, kMsgQbeWithoutQuery, kMsgRecordChangedShown, kMsgTranAlreadyBegun, kMsgNoTranInProgress,
    kMsgNotForGrid, kMsgClearQbeWhileActive, kMsgInsertSeveralTables, kMsgDeleteSeveralTables, kMsgEndInactive,
    kMsgNextInactive, kMsgPreviousInactive, kMsgRandomInactive, kMsgUpdateInactive, kMsgDeleteInactive,
    kMsgLockInactive, kMsgCommitNoConnection, kMsgRollbackNoConnection, kMsgExecSqlWhileActive, kMsgLockNewRecord,
    // Composing the statement and binding the field controls.
    kMsgNoColumnType, kMsgReferenceNotFound, kMsgReferenceWithoutQuery, kMsgReferenceNotExecuted, kMsgNoQueryExpr,
    kMsgNoListQExpr, kMsgColumnKindsDiffer, kMsgColumnIndexTwice, kMsgQueryReferencedTwice, kMsgReferencePicture,
    kMsgConfirmNoTables,
    // The field controls' own.
    kMsgQueryNamesList, kMsgFormatList, kMsgQueryNameWhileActive, kMsgQueryExprWhileActive, kMsgListQNameWhileActive,
    kMsgListQExprWhileActive, kMsgTextReadOnly, kMsgFieldWhileActive,
    // Check boxes, radio groups, query by example, scroll bars, command buttons and pictures.
    kMsgNoFieldQuery, kMsgScrollMinBelowOne, kMsgScrollMaxBelowOne, kMsgScrollMinAboveMax, kMsgScrollSmallBelowOne,
    kMsgScrollLargeBelowOne, kMsgNoSqlText, kMsgPictureFormatUnsupported, kMsgNoBitmapInClipboard, kMsgBitmapFromData,
    kMsgDibFromPicture, kMsgOpenBitmapFile, kMsgBitmapFileName, kMsgLoadBitmapFile, kMsgCloseBitmapFile,
    kMsgPictureNoQbe, kMsgBitmapTooLarge, kMsgBadBitmapHex, kMsgNoMetafileInClipboard, kMsgMetafileFileName,
    kMsgOpenMetafile, kMsgReadMetafile, kMsgInvalidMetafile, kMsgBadMetafileHex, kMsgMetafileFromData,
    kMsgPictureTypeMismatch, kMsgMetafileBits, kMsgMetafileTooLarge, kMsgInvalidQbeValue, kMsgNoStatement,
    kMsgNoQueryConnection, kMsgCheckValuesWhileActive, kMsgUnCheckValueWhileActive, kMsgButtonsWhileActive,
    kMsgQueryAndConnectName, kMsgQbeBetween,
};

std::string textOf(uint16_t id) {
  char buffer[kVbcMessageBytes] = {};
  const int n = win::LoadString(vbcModuleInstance(), id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

using ControlMessages = ControlTest;

TEST_F(ControlMessages, EveryReportedIdHasItsText) {
  for (const uint16_t id : kReportedIds) {
    SCOPED_TRACE(id);
    EXPECT_NE(textOf(id), "");
  }
}

}  // namespace ctl_messages_test
}  // namespace ctltest
