// The whole window system in one include.
#pragma once

#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/display.h"
#include "platform/user/hook.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/queue.h"
#include "platform/user/script.h"
#include "platform/user/window.h"
