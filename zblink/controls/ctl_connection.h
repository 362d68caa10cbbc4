// Connections of the controls. A Connect control stands for one connection of the C API; each
// task keeps its open connections as VbcConnRecord entries in its connection list, owned by the
// Connect control that logged on (owner name: its qualified name) or, for Query and ZGrid controls
// of older forms without a connection name, the task's default dBASE connection
// ("DEF_DBASE_CON"). A record outlives its control in the design environment, so that the next
// run of the form adopts the open connection by the control's qualified name.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

struct VbcTaskSlot;

// The connection list matches records by the hdbc they begin with (vbcMatchConnection).
struct VbcConnRecord {
  int16_t hdbc = 0;           // connection handle of the C API; first
  char* source = nullptr;     // task-pool copy of the source it was made with
  char* ownerName = nullptr;  // task-pool copy of the owner's qualified name
  uint8_t flags = 0;          // kConn... below
  HCTL lockControl = 0;       // the control that opened the implicit lock transaction
};

// Flags of a connection record.
enum : uint8_t {
  kConnTranBegun = 0x01,    // a transaction begun by fTranBegin
  kConnTranWritten = 0x02,  // a change was written inside it
  kConnLockTran = 0x04,     // an implicit transaction opened for a record lock
  kConnTranBits = 0x07,
  kConnRunTime = 0x08,      // logged on at run time
  kConnDesignTime = 0x10,   // logged on at design time
};

inline constexpr const char* kVbcDefaultSource = "LOGN=dBASEFile";
inline constexpr const char* kVbcDefaultOwner = "DEF_DBASE_CON";

// The task's record whose owner name is name (letter case aside), or null.
VbcConnRecord* vbcConnectionOfOwner(const char* name);

// A new record in the task pool with copies of both texts and no flags; null when out of memory.
VbcConnRecord* vbcNewConnectionRecord(int16_t hdbc, const char* source, const char* ownerName);
// Frees both texts (the record itself is the caller's).
void vbcFreeConnectionRecord(VbcConnRecord* record);
// Replaces the owner name by a copy of text: 0 or 31051.
uint16_t vbcCopyStringProperty(const char* text, VbcConnRecord* record);

// The task's default dBASE connection, made and listed: 0, or 31040 (31051 without memory).
uint16_t vbcConnectDefaultDbase(VbcConnRecord** out);
// Logs the Connect control on (or marks its record logged on for the current mode): 0 or an id.
uint16_t vbcLogonConnectControl(VbcTaskSlot* slot, HCTL control);
// Logs the record off; the connection stays open in the design environment unless forced.
uint16_t vbcLogoffConnection(VbcTaskSlot* slot, HCTL control, bool force, VbcConnRecord* record);

// Adds the names of the data sources to the list box; the count plus one, or 0.
int16_t vbcFillSourceList(win::HWND listBox);

// The pConnectName text of a Query, ZGrid or DB_Command (null: none).
const char* vbcConnectNameOfControl(HCTL control);
// The Connect control that the control's pConnectName names, or 0.
HCTL vbcFindConnectControlOfQuery(HCTL control);
// The record the control's queries run on: 0, 31197 or 31218.
uint16_t vbcFindQueryConnection(HCTL control, VbcConnRecord** out);
// The hdbc of that record, connecting where the rules allow: 0 or an id.
uint16_t vbcGetQueryConnection(HCTL control, int16_t* hdbc);
int16_t vbcGetQueryHdbc(HCTL control);
// The record of a Query, ZGrid or Connect control: 0 or an id.
uint16_t vbcConnectionOfControl(HCTL control, VbcConnRecord** out);
// Ends the control's statement: 0 or 31040.
uint16_t vbcEndControlStatement(HCTL control);
// Sets a Connect control's pSource (null or empty: none): 0 or an id (reported).
uint16_t vbcSetConnectSource(HCTL control, const char* text);
// The connection manager's connection behind an hdbc of the current task's program, or null.
struct CmgConnection;
CmgConnection* vbcManagerConnection(int16_t hdbc);
// The connection manager's cursor behind an hstmt of the current task's program, or null.
struct SqlCursor;
SqlCursor* vbcManagerCursor(int16_t hstmt);
// The manager's last error: its text made the pending error detail; its id, 0 when none.
struct CmgContext;
uint16_t vbcCmgErrorToDetail(const CmgContext* manager);
// The connection manager's Esc polling for the record's connection.
void vbcSetConnectionEsc(const VbcConnRecord* record, bool on);
