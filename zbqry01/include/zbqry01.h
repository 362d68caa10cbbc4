/* The query builder library ZBQRY01 as its callers see it. The connection manager loads it by name
 * and calls ZBSQLBLD under the entry name "ZBSQLBld"; a program may also link it and call
 * ZBSQLBLD itself. The other exports are the window, hook and dialog procedures that the
 * library's windows name. */
#pragma once

#include "zmutl01/include/zb_base.h"
#include "zmutl01/include/zb_mem.h"

/* The options word (argument 9): read at the start of a run, rewritten by a save. */
ZB_CONST uint16_t kSqlBldOptViewMenu = 0x1;     /* keep the View menu (always 0 after a save) */
ZB_CONST uint16_t kSqlBldOptLargeIcons = 0x2;
ZB_CONST uint16_t kSqlBldOptValidate = 0x4;     /* validate expressions against the database */
ZB_CONST uint16_t kSqlBldOptSampleValues = 0x8;

/* The flags (argument 8). */
ZB_CONST uint16_t kSqlBldFlagNoFieldAliases = 0x0001;
ZB_CONST uint16_t kSqlBldFlagDialogOnly = 0x0002;
ZB_CONST uint16_t kSqlBldFlagSourceCombo = 0x0004;
ZB_CONST uint16_t kSqlBldFlagNoParameters = 0x0020;
ZB_CONST uint16_t kSqlBldFlagFixedSelect = 0x0040;

/* Runs the builder on an open connection. sql may be null or "" for a new query; params is the
 * caller's packed parameter block or null. On a save (result 1) *sqlOut receives the SQL text and
 * *paramsOut the parameter block, both in the caller's pool (a block already there is reused when
 * it is large enough, else resized), and *options the preferences. Result 0: the user left without
 * saving, another run is active (message 9079), or the builder could not start; the outputs are
 * then untouched. The caller's connection record is never changed. */
ZB_EXPORT int16_t ZBSQLBLD(CmgConnection* connection, MemPool pool, ZB_WIN(HWND) owner,
                           const char* sql, const void* params, char** sqlOut, void** paramsOut,
                           uint16_t flags, uint16_t* options, uint16_t startView) ZB_NOEXCEPT;

/* The procedures the library's windows and hooks name. */
ZB_EXPORT ZB_WIN(LRESULT) ZBSQLBLDWNDPROC(ZB_WIN(HWND) window, ZB_WIN(UINT) message,
                                          ZB_WIN(WPARAM) wParam, ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
ZB_EXPORT ZB_WIN(LRESULT) HELPHOOK1(int code, ZB_WIN(WPARAM) wParam, ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
ZB_EXPORT ZB_WIN(LRESULT) HELPHOOK(int code, ZB_WIN(WPARAM) wParam, ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
ZB_EXPORT ZB_WIN(BOOL) PARMDLGPROC(ZB_WIN(HWND) dialog, ZB_WIN(UINT) message, ZB_WIN(WPARAM) wParam,
                                   ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
ZB_EXPORT ZB_WIN(BOOL) SELECTDLGPROC(ZB_WIN(HWND) dialog, ZB_WIN(UINT) message, ZB_WIN(WPARAM) wParam,
                                     ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
ZB_EXPORT ZB_WIN(BOOL) GROUPBYDLGPROC(ZB_WIN(HWND) dialog, ZB_WIN(UINT) message, ZB_WIN(WPARAM) wParam,
                                      ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
ZB_EXPORT ZB_WIN(BOOL) ORDERBYDLGPROC(ZB_WIN(HWND) dialog, ZB_WIN(UINT) message, ZB_WIN(WPARAM) wParam,
                                      ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;
