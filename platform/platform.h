// Everything the libraries use of Windows and MS-DOS, in one include.
#pragma once

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/task.h"
#include "platform/kernel/types.h"
#include "platform/user/user.h"
