// Connection records, logon and logoff of Connect controls, the default dBASE connection, and
// the connection a Query, ZGrid or DB_Command control runs on.
#include "zblink/controls/ctl_connection.h"

#include <new>

#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_connect.h"
#include "zblink/controls/ctl_connection_text.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"

namespace {

// Keeps the task's connections: each one made here gets a VbcConnRecord in the slot's
// connectionList with its source, its owner's name and flags for mode and transaction. A Connect
// control points to its record; a query reaches it through the Connect control it names, or
// through the record of the default owner. vbcFindQueryConnection only looks, while
// vbcGetQueryConnection may connect on demand. A logoff can leave the connection open with its
// run-time flag cleared, so that a form loaded later can adopt it. Functions that return a message
// id use 0 for success.
constexpr uint8_t kOffGridConnectName = 67;
constexpr int16_t kSourceListKind = 3;
constexpr int16_t kSourceNameSize = 33;

uint8_t modeFlag() { return vbcIsDesignTime() ? kConnDesignTime : kConnRunTime; }

MemPool taskPool() {
  VbcTaskSlot* slot = vbcTaskSlot();
  return slot != nullptr ? slot->taskPool : nullptr;
}

// Disconnects the record's connection and drops the record from the task's list.
void dropConnection(VbcTaskSlot* slot, VbcConnRecord* record) {
  // The handle is taken from the record and the list entry removed before the memory goes. A
  // control's pointer to the record has to be cleared by the caller beforehand.
  ZBDISCONNECT(record->hdbc);
  slot->connectionList->remove(record);
  vbcFreeConnectionRecord(record);
  vbcPoolFree(record);
}

// Makes, marks and lists the record of a connection just made; without memory for it the
// connection is given up again, so that no connection is left without its record.
uint16_t listConnection(int16_t hdbc, const char* source, const char* owner, uint8_t flags,
                        VbcConnRecord** out) {
  VbcConnRecord* record = vbcNewConnectionRecord(hdbc, source, owner);
  if (record == nullptr) {
    ZBDISCONNECT(hdbc);
    return kMsgNoMemory;
  }
  record->flags |= flags;
  vbcTaskSlot()->connectionList->append(record);
  *out = record;
  return 0;
}

// The first logon attempt, and the retry with the logon dialog allowed when the first failed
// for another reason than a cancelled dialog.
int16_t connectWithRetry(const char* source, const char* info, uint8_t option, uint16_t* failure) {
  MemPool pool = taskPool();
  // At run time option 0 first tries without the dialog and allows it only in the retry, option 1
  // allows it at once, and option 2 makes a single attempt without it. At design time the dialog
  // is allowed whatever the option.
  const bool dialog = option == 1 || vbcIsDesignTime();
  char* text = vbcNewLogonText(pool, {source, info, dialog});
  if (text == nullptr) {
    *failure = kMsgNoMemory;
    return 0;
  }
  vbcSetWaitCursor(true);
  int16_t hdbc = ZBCONNECT(text);
  // A cancelled dialog ends the logon, so the user is not asked again. If the dialog was already
  // allowed, the retry uses the same text.
  if (hdbc == 0 && option == 0 && ZBERR() != ZB_CANCELLED) {
    if (!dialog) {
      MEMFREE(pool, text);
      text = vbcNewLogonText(pool, {source, info, true});
    }
    // text is null when the second text could not be built. The first is already freed by then, so
    // the wait cursor is reset and kMsgNoMemory reported below.
    if (text != nullptr) hdbc = ZBCONNECT(text);
  }
  vbcSetWaitCursor(false);
  if (text == nullptr) {
    *failure = kMsgNoMemory;
    return 0;
  }
  MEMFREE(pool, text);
  *failure = hdbc == 0 ? kMsgDbError : 0;
  return hdbc;
}

// The record of a default-case control (older form, no connection name): the task's default.
VbcConnRecord* defaultRecord() { return vbcConnectionOfOwner(kVbcDefaultOwner); }

const char* ownerNameOf(const void* record) { return static_cast<const VbcConnRecord*>(record)->ownerName; }

// Both conditions must hold. A control with bit 0x02 set and no connection name does not fall back
// to the default connection.
bool usesDefaultConnection(HCTL control) {
  return (vbcVersionWordOfControl(control) & 0x02) == 0 && vbcConnectNameOfControl(control) == nullptr;
}

// Ends every active query of the task that runs on the record.
void endQueriesOn(VbcTaskSlot* slot, const VbcConnRecord* record) {
  for (void* item : slot->queryList->items()) {
    const HCTL query = static_cast<VbcControlRecord*>(item)->control;
    if (!vbcQueryData(query).valid() || vbcQueryData(query).hstmt() == 0) continue;
    // vbcFindQueryConnection is used because it only looks; going through the queries must not
    // open a connection.
    VbcConnRecord* of = nullptr;
    if (vbcFindQueryConnection(query, &of) == 0 && of == record) vbcEndQueryControl(query);
  }
}

bool onDuplicateForm(HCTL control) {
  const VbcControlRecord* reg = vbcConnectRegistryRecord(control);
  // A control without a registry record or form counts as not being on a duplicate, so this test
  // alone does not close its connection.
  return reg != nullptr && reg->form != nullptr && reg->form->primary == 0;
}

}  // namespace

VbcConnRecord* vbcConnectionOfOwner(const char* name) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (slot == nullptr || slot->connectionList == nullptr) return nullptr;
  return static_cast<VbcConnRecord*>(vbcFindConnectionByName(name, slot->connectionList.get(), ownerNameOf));
}

VbcConnRecord* vbcNewConnectionRecord(int16_t hdbc, const char* source, const char* ownerName) {
  void* block = nullptr;
  if (vbcPoolAllocZero(&block, sizeof(VbcConnRecord)) != 0) return nullptr;
  auto* record = new (block) VbcConnRecord{};
  record->hdbc = hdbc;
  record->source = vbcPoolStrDup(source != nullptr ? source : "");
  record->ownerName = vbcPoolStrDup(ownerName != nullptr ? ownerName : "");
  // A record has both texts or is not handed out at all. vbcFreeConnectionRecord releases only the
  // texts, so the block is freed separately.
  if (record->source == nullptr || record->ownerName == nullptr) {
    vbcFreeConnectionRecord(record);
    vbcPoolFree(record);
    return nullptr;
  }
  return record;
}

void vbcFreeConnectionRecord(VbcConnRecord* record) {
  vbcPoolFree(record->source);
  vbcPoolFree(record->ownerName);
  record->source = nullptr;
  record->ownerName = nullptr;
}

// Replaces the record's owner name. The copy comes first, so on kMsgNoMemory the record keeps its
// old name and can still be found by it.
uint16_t vbcCopyStringProperty(const char* text, VbcConnRecord* record) {
  char* copy = vbcPoolStrDup(text != nullptr ? text : "");
  if (copy == nullptr) return kMsgNoMemory;
  vbcPoolFree(record->ownerName);
  record->ownerName = copy;
  return 0;
}

uint16_t vbcConnectDefaultDbase(VbcConnRecord** out) {
  *out = nullptr;
  const int16_t hdbc = ZBCONNECT(kVbcDefaultSource);
  if (hdbc == 0) return kMsgDbError;
  // Both mode flags are set at once, as no Connect control's logon will add the other one.
  // defaultRecord later finds the record by this owner name.
  return listConnection(hdbc, kVbcDefaultSource, kVbcDefaultOwner, kConnRunTime | kConnDesignTime, out);
}

uint16_t vbcLogonConnectControl(VbcTaskSlot* slot, HCTL control) {
  VbcConnectData data = vbcConnectData(control);
  if (control == 0 || !data.valid() || slot == nullptr) return kMsgNotConnectControl;
  // An existing record is reused: only the flag of the current mode is added, so a connection made
  // at design time serves the running program without a second logon.
  if (VbcConnRecord* record = data.record()) {
    record->flags |= modeFlag();
    return 0;
  }
  const char* source = data.source();
  if (source == nullptr || *source == '\0') return kMsgBadSource;
  char owner[kVbcNameBytes] = "";
  // The qualified name becomes the record's owner name, by which connectFormLoaded can find the
  // connection again.
  if (VbcControlRecord* reg = vbcConnectRegistryRecord(control)) vbcQualifiedControlName(owner, sizeof owner, reg);
  uint16_t failure = 0;
  const int16_t hdbc = connectWithRetry(source, data.logonInfo(), data.logonOption(), &failure);
  if (hdbc == 0) return failure;
  VbcConnRecord* record = nullptr;
  if (const uint16_t id = listConnection(hdbc, source, owner, modeFlag(), &record); id != 0) return id;
  vbcSetConnectionEsc(record, data.escEnabled());
  // The control is linked only after the record is made and listed, so any failure above leaves it
  // logged off.
  data.setRecord(record);
  return 0;
}

// Outside design time the queries on the connection are ended first, since their statements run on
// the handle that may be closed. Then an open transaction is rolled back, and last the connection
// is closed or kept. If it is closed the record is freed, so the caller must not use it
// afterwards.
uint16_t vbcLogoffConnection(VbcTaskSlot* slot, HCTL control, bool force, VbcConnRecord* record) {
  if (record == nullptr) return kMsgNoConnection;
  if (!vbcIsDesignTime()) endQueriesOn(slot, record);
  record->flags &= static_cast<uint8_t>(~kConnRunTime);
  if ((record->flags & kConnTranBits) != 0) {
    ZBROLLBACK(record->hdbc);
    // The user is told only when the transaction had kConnTranWritten set; the flag is read before
    // vbcClearTransaction resets the state.
    if ((record->flags & kConnTranWritten) != 0) vbcReportControlError(control, kMsgRolledBack);
    vbcClearTransaction(record);
  }
  // Without force the connection is closed only if slot->runTime is set or the control sits on a
  // duplicate form. Otherwise the record stays listed, without its run-time flag, for
  // connectFormLoaded to adopt.
  if (record->hdbc != 0 && (force || slot->runTime != 0 || onDuplicateForm(control))) {
    VbcConnectData data = vbcConnectData(control);
    // The control's pointer is cleared before the record is freed, and only if it points to this
    // very record.
    if (data.valid() && data.record() == record) data.setRecord(nullptr);
    dropConnection(slot, record);
  }
  return 0;
}

int16_t vbcFillSourceList(win::HWND listBox) {
  const int16_t list = ZBSOURCES(kSourceListKind);
  if (list == 0 || ZBERR() != 0) {
    // A list handle can exist even though an error is set, and it still has to be ended.
    if (list != 0) ZBENDSQL(list);
    return 0;
  }
  void* buffer = nullptr;
  if (vbcPoolAllocZero(&buffer, kSourceNameSize) != 0) {
    ZBENDSQL(list);
    return 0;
  }
  auto* name = static_cast<char*>(buffer);
  int16_t count = 0;
  while (ZBFETCHNEXT(list) == 0) {
    // The length passed leaves one byte of the zero-filled buffer for the terminating null: 32
    // characters in 33 bytes.
    ZBVALCHARBUF(list, name, 1, "", kSourceNameSize - 1);
    win::SendMessage(listBox, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name));
    ++count;
  }
  vbcPoolFree(buffer);
  ZBENDSQL(list);
  // The answer is one more than the number of names added, which leaves 0 for failure: three
  // sources give 4, an empty list gives 1.
  return static_cast<int16_t>(count + 1);
}

const char* vbcConnectNameOfControl(HCTL control) {
  switch (vbcControlKind(control)) {
    case kKindQuery: return vbcInstanceText(control, kOffQueryConnectName);
    case kKindGrid: return vbcInstanceText(control, kOffGridConnectName);
    case kKindCommand: return vbcInstanceText(control, kOffCommandConnectName);
    default: return nullptr;
  }
}

HCTL vbcFindConnectControlOfQuery(HCTL control) {
  VbcTaskSlot* slot = vbcTaskSlot();
  const char* name = vbcConnectNameOfControl(control);
  if (slot == nullptr || name == nullptr) return 0;
  VbcList* own = vbcListForControlKind(control);
  // The search by name starts from the asking control's own record, so an unregistered control
  // finds nothing.
  VbcControlRecord* referrer = own != nullptr ? vbcFindItemByHandle(control, own) : nullptr;
  return referrer != nullptr ? vbcFindQueryByName(referrer, name, slot->connectList.get()) : 0;
}

uint16_t vbcFindQueryConnection(HCTL control, VbcConnRecord** out) {
  *out = nullptr;
  if (usesDefaultConnection(control)) {
    *out = defaultRecord();
    return *out != nullptr ? 0 : kMsgNoDefaultConnection;
  }
  // A Connect control that is not found comes back as 0, which vbcConnectData turns into invalid
  // data. It therefore gives the same id as one that is not logged on.
  VbcConnectData connect = vbcConnectData(vbcFindConnectControlOfQuery(control));
  if (!connect.valid() || connect.record() == nullptr) return kMsgNoConnection;
  *out = connect.record();
  return 0;
}

// Tries the plain lookup first and connects only when that fails. The default connection is opened
// in either mode, a named Connect control is logged on at design time only, and at run time its
// logon must already have happened.
uint16_t vbcGetQueryConnection(HCTL control, int16_t* hdbc) {
  *hdbc = 0;
  VbcConnRecord* record = nullptr;
  if (vbcFindQueryConnection(control, &record) != 0) {
    if (usesDefaultConnection(control)) {
      record = defaultRecord();
      if (record == nullptr)
        if (const uint16_t id = vbcConnectDefaultDbase(&record); id != 0) return id;
    } else if (vbcIsDesignTime()) {
      const HCTL connect = vbcFindConnectControlOfQuery(control);
      if (connect == 0) return kMsgNoConnectControl;
      if (const uint16_t id = vbcLogonConnectControl(vbcTaskSlot(), connect); id != 0) return id;
      // The logon left its record in the Connect control's data, so it is fetched from there.
      record = vbcConnectData(connect).record();
    } else {
      return kMsgNoConnection;
    }
  }
  *hdbc = record->hdbc;
  return 0;
}

// Asking for the handle can open a connection, just as vbcGetQueryConnection can. The message id
// is dropped and any failure reads as 0.
int16_t vbcGetQueryHdbc(HCTL control) {
  int16_t hdbc = 0;
  return vbcGetQueryConnection(control, &hdbc) == 0 ? hdbc : 0;
}

uint16_t vbcConnectionOfControl(HCTL control, VbcConnRecord** out) {
  *out = nullptr;
  switch (vbcControlKind(control)) {
    case kKindQuery:
    case kKindGrid: {
      const uint16_t id = vbcFindQueryConnection(control, out);
      // Only the default connection is opened on demand here. A named Connect control that is not
      // logged on stays so, and the lookup's id is returned.
      if (id != 0 && usesDefaultConnection(control)) return vbcConnectDefaultDbase(out);
      return id;
    }
    case kKindConnect:
      *out = vbcConnectData(control).record();
      return *out != nullptr ? 0 : kMsgNoConnection;
    default: return kMsgNotConnectControl;
  }
}

uint16_t vbcEndControlStatement(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid() || query.hstmt() == 0 || vbcGetQueryHdbc(control) == 0) return 0;
  // On failure the handle is kept, so the query still has its statement and ending it can be tried
  // again.
  if (ZBENDSQL(query.hstmt()) != 0) return kMsgDbError;
  query.setHstmt(0);
  return 0;
}

void vbcEndTaskConnections() {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (slot == nullptr) return;
  if (slot->queryList != nullptr)
    for (void* item : slot->queryList->items()) {
      VbcQueryData query = vbcQueryData(static_cast<VbcControlRecord*>(item)->control);
      if (!query.valid() || query.hstmt() == 0) continue;
      // Statements end before the connections they run on. Clearing the handle makes endQueriesOn
      // pass over these queries during the logoffs below.
      ZBENDSQL(query.hstmt());
      query.setHstmt(0);
    }
  if (slot->connectList != nullptr)
    for (void* item : slot->connectList->items()) {
      const HCTL control = static_cast<VbcControlRecord*>(item)->control;
      // Forced, so an open connection is closed whatever the mode. A control without a record only
      // yields kMsgNoConnection, which is ignored. The logoff removes records from connectionList,
      // not from the connectList being walked.
      vbcLogoffConnection(slot, control, true, vbcConnectData(control).record());
    }
}

uint16_t vbcSetConnectSource(HCTL control, const char* text) {
  VbcConnectData data = vbcConnectData(control);
  if (!data.valid()) return kMsgNotConnectControl;
  if (VbcConnRecord* record = data.record()) {
    // A running program that is logged on may not change the source, and its connection is left
    // alone. Otherwise an open connection still belongs to the old source and is closed by force
    // below, which also frees the record.
    if (!vbcIsDesignTime() && (record->flags & kConnRunTime) != 0)
      return vbcReportControlError(control, kMsgSourceWhileLoggedOn);
    if (record->hdbc != 0)
      if (const uint16_t id = vbcLogoffConnection(vbcTaskSlot(), control, true, record); id != 0)
        return vbcReportControlError(control, id);
  }
  // Copying before freeing keeps the old text when memory runs out, although a logoff done above
  // is not undone.
  char* copy = nullptr;
  if (text != nullptr && *text != '\0') {
    copy = vbcPoolStrDup(text);
    if (copy == nullptr) return vbcReportControlError(control, kMsgNoMemory);
  }
  vbcPoolFree(data.source());
  data.setSource(copy);
  return 0;
}
