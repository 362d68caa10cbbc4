// Message ids of the control layer (the library's string table, 31001-31222) and the other string
// ids the controls load: enumeration lists, captions. 0 is success; kVbcQuiet (-1 as a 16-bit word)
// is a failure that has been dealt with and is not to be reported again.
#pragma once

#include <cstdint>

enum : uint16_t {
  kVbcQuiet = 0xFFFF,
  kMsgAborted = 31001,
  kMsgRecordNotFound = 31002,
  kMsgSpecificDbError = 31003,
  kMsgValueChanged = 31005,
  kMsgLogonCancelled = 31008,
  kMsgNoMoreEntries = 31020,
  kMsgManyRecordsMatch = 31021,
  kMsgNoRecordMatches = 31022,
  kMsgListInsert = 31030,
  kMsgHostGetProperty = 31032,
  kMsgHostSetProperty = 31033,
  kMsgHostPicFromCf = 31034,
  kMsgHostAllocPic = 31035,
  kMsgDbError = 31040,
  kMsgTruncated = 31041,
  kMsgNullValue = 31042,
  kMsgOutOfMemory = 31043,
  kMsgNoMemory = 31051,
  kMsgDataTooBig = 31054,
  kMsgDataNull = 31055,
  kMsgNotQueryControl = 31060,
  kMsgQueryInvalid = 31061,
  kMsgBadQueryName = 31062,
  kMsgBadRecordNumber = 31066,
  kMsgBadTableList = 31068,
  kMsgBadRowIndex = 31073,
  kMsgListAdd = 31080,
  kMsgListRemove = 31081,
  kMsgUnassigned = 31082,
  kMsgHasGeneratedError = 31083,
  kMsgCannotLock = 31088,
  kMsgWrongQuery = 31095,
  kMsgBadButtons = 31096,
  kMsgFormDestroyed = 31178,
  kMsgTablesWhileActive = 31181,
  kMsgWhereWhileActive = 31182,
  kMsgDistinctWhileActive = 31183,
  kMsgBadConnectName = 31200,
  kMsgNoLocalMemory = 31219,
  kMsgFieldTruncated = 31221,
  kMsgSourceNotFound = 31222,
};

// Enumeration lists: each string holds its entries, each ended by the byte 0x01.
enum : uint16_t {
  kStrErrorOptions = 31476,
  kStrFunctions = 31477,  // with 31478
  kStrRadioStyles = 31479,
  kStrBorderStyles = 31480,
  kStrComboStyles = 31481,
  kStrCheckValues = 31482,
  kStrScrollBars = 31483,
  kStrMaxOptions = 31484,
  kStrPictureFormats = 31485,
  kStrLogonOptions = 31486,
  kStrQbeCases = 31488,
  kStrQueryTypes = 31491,
  kStrProductTitle = 31500,
  kStrVersion = 31501,
  kStrErrorCaption = 31502,
  kStrControlsHelpFile = 31514,
};
