// The manager's Yes/No question (cmg_ask.h).
#include "zmutl01/connmgr/cmg_ask.h"

#include "zmutl01/foundation/utl_system.h"

namespace {
CmgAskResponder gResponder = nullptr;
}  // namespace

bool cmgAskYesNo(uint16_t captionId, uint16_t textId) {
  char caption[kUtlStringBufferSize];
  char text[kUtlStringBufferSize];
  utlLoadString(caption, captionId);
  utlLoadString(text, textId);
  return gResponder != nullptr && gResponder(caption, text);
}

CmgAskResponder cmgSetAskResponderForTesting(CmgAskResponder responder) {
  CmgAskResponder old = gResponder;
  gResponder = responder;
  return old;
}
