// Reading one column value of the current record: what the value functions and the joined
// values share.
#pragma once

#include <cstdint>

struct ApiValueRequest {
  uint16_t wantedType;       // ValueType of the result
  uint32_t wantedPrecision;  // precision | scale << 16 for a decimal
  int16_t column;            // from 1
  const char* format;        // mask text of the value
  const char* dateFormat;    // mask text when the value is date-time text
  uint16_t maxlen;           // text: at most this many bytes (0: 1000); only for text columns
};

// The value in the buffer, or in the program's scratch buffer when the buffer is null; null on
// failure (the reason in the program's slot). *length receives zbDataLen's value.
void* apiGetColumnValue(int16_t handle, void* buffer, const ApiValueRequest& request,
                        int32_t* length = nullptr);
