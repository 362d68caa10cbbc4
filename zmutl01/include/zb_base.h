/* What every public header stands on, in C (C99) and in C++ alike: fixed-width integers, the mark
 * of an exported function and the few Windows and DOS types that appear in exported signatures
 * and shared records. In C++ these are the platform layer's own types (declared here again,
 * identically, where its headers are not installed beside these); in C they are typedefs of the
 * same widths, so a record is laid out alike by both languages. ZB_WIN(HWND) names win::HWND in
 * C++ and zb_win_HWND in C. */
#pragma once

#ifdef __cplusplus

#include <cstddef>
#include <cstdint>

#if __has_include("platform/kernel/types.h")
#define ZB_HAVE_PLATFORM 1
#include "platform/kernel/types.h"
#else
#define ZB_EXPORT extern "C" __attribute__((visibility("default")))
namespace win {
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int16_t;
using UINT = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using HGLOBAL = uint16_t;
using HTASK = uint16_t;
struct ModuleRec;
using HINSTANCE = ModuleRec*;
using HMODULE = ModuleRec*;
struct WindowRec;
using HWND = WindowRec*;
using LRESULT = intptr_t;
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using HFONT = uint16_t;
using HBITMAP = uint16_t;
using HPALETTE = uint16_t;
using HMETAFILE = HGLOBAL;
struct DcRec;
using HDC = DcRec*;
struct LOGFONT;
}  // namespace win
namespace dos {
using Handle = int16_t;
}  // namespace dos
#endif

#define ZB_NOEXCEPT noexcept
#define ZB_MAY_RAISE noexcept(false) /* raises the library's exception: C++ callers only */
#define ZB_WIN(type) win::type
#define ZB_DOS(type) dos::type

#else /* C */

#include <stddef.h>
#include <stdint.h>

#define ZB_EXPORT extern __attribute__((visibility("default")))
#define ZB_NOEXCEPT
#define ZB_MAY_RAISE
#define ZB_WIN(type) zb_win_##type
#define ZB_DOS(type) zb_dos_##type

typedef uint8_t zb_win_BYTE;
typedef uint16_t zb_win_WORD;
typedef uint32_t zb_win_DWORD;
typedef int32_t zb_win_LONG;
typedef int16_t zb_win_BOOL;
typedef uint16_t zb_win_UINT;
typedef uintptr_t zb_win_WPARAM;
typedef intptr_t zb_win_LPARAM;
typedef uint16_t zb_win_HGLOBAL;
typedef uint16_t zb_win_HTASK;
typedef struct ModuleRec* zb_win_HINSTANCE;
typedef struct ModuleRec* zb_win_HMODULE;
typedef struct WindowRec* zb_win_HWND;
typedef intptr_t zb_win_LRESULT;
typedef zb_win_BOOL (*zb_win_DLGPROC)(zb_win_HWND, zb_win_UINT, zb_win_WPARAM, zb_win_LPARAM);
typedef uint16_t zb_win_HFONT;
typedef uint16_t zb_win_HBITMAP;
typedef uint16_t zb_win_HPALETTE;
typedef zb_win_HGLOBAL zb_win_HMETAFILE;
typedef struct DcRec* zb_win_HDC;
typedef struct LOGFONT zb_win_LOGFONT;
typedef int16_t zb_dos_Handle;

#endif

/* A named constant: constexpr in C++, a static const object in C. */
#ifdef __cplusplus
#define ZB_CONST constexpr
#else
#define ZB_CONST static const
#endif

/* The records of the public headers, named once for both languages (C99 allows no second
 * typedef of a name). */
typedef struct PackedLayout PackedLayout;
typedef struct BcvMask BcvMask;
typedef struct FontEntry FontEntry;
typedef struct FontTable FontTable;
typedef struct CmgConnection CmgConnection;
typedef struct SqlCursor SqlCursor;
typedef struct DrvHandle DrvHandle;
typedef struct CmgContext CmgContext;
typedef struct DrvStatement DrvStatement;
typedef struct DrvConnectBlock DrvConnectBlock;
typedef struct DrvFromClauseRecord DrvFromClauseRecord;
typedef struct DrvColumnValueRecord DrvColumnValueRecord;
typedef struct DrvColumnAnswerRecord DrvColumnAnswerRecord;
typedef struct DrvColumnNamesRecord DrvColumnNamesRecord;
typedef struct DrvDialogRecord DrvDialogRecord;
typedef struct DrvEntryTable DrvEntryTable;
typedef struct MemBlock MemBlock;
typedef struct TmpFile TmpFile;
typedef struct SqlColumn SqlColumn;
typedef struct SqlParam SqlParam;
typedef struct SqlSelectItem SqlSelectItem;
typedef struct SqlClauses SqlClauses;
typedef struct JoinTable JoinTable;
typedef struct JoinTableArray JoinTableArray;
typedef struct TmpSetEntry TmpSetEntry;
