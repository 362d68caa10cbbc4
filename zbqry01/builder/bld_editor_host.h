// The builder's side of the tool bars, the status bar and the query text editor.
#pragma once

#include "platform/user/user.h"

// Registers the bars' and the editor's window classes and makes the editor the builder's
// command 9 unless another dialog already is; called when the library is loaded.
void bldRegisterBarsAndEditor(win::HINSTANCE instance);
