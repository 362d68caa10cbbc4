// The manager's one question to the user: a task-modal Yes/No box with a stop icon. Tests and
// headless programs answer it through the window system's message-box responder.
#pragma once

#include <cstdint>

// True when the user answers Yes to the text of textId under the caption of captionId.
bool cmgAskYesNo(uint16_t captionId, uint16_t textId);
