// The manager's one question to the user (a task-modal Yes/No box with a stop icon). The platform
// has no message boxes yet: a responder set by tests answers; without one the answer is No, so the
// configuration file is never changed without consent.
#pragma once

#include <cstdint>

using CmgAskResponder = bool (*)(const char* caption, const char* text);

// True when the user answers Yes to the text of textId under the caption of captionId.
bool cmgAskYesNo(uint16_t captionId, uint16_t textId);
// Sets the responder (null: every question is answered No). Returns the previous one.
CmgAskResponder cmgSetAskResponderForTesting(CmgAskResponder responder);
