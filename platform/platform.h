// Everything the libraries use of Windows and MS-DOS, in one include.
#pragma once

#include "platform/dos_file.h"
#include "platform/win_keyboard.h"
#include "platform/win_memory.h"
#include "platform/win_module.h"
#include "platform/win_profile.h"
#include "platform/win_resource.h"
#include "platform/win_task.h"
#include "platform/win_types.h"
