// The manager's Yes/No question (cmg_ask.h).
#include "zmutl01/connmgr/cmg_ask.h"

#include "platform/user/user.h"
#include "zmutl01/foundation/utl_system.h"

// Looks up both strings by id, shows them in a box with no owner window, and counts every answer
// but IDYES as No.
bool cmgAskYesNo(uint16_t captionId, uint16_t textId) {
  char caption[kUtlStringBufferSize];
  char text[kUtlStringBufferSize];
  utlLoadString(caption, captionId);
  utlLoadString(text, textId);
  const int answer = win::MessageBox(nullptr, text, caption, win::MB_TASKMODAL | win::MB_ICONSTOP | win::MB_YESNO);
  return answer == win::IDYES;
}
