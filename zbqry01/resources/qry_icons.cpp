// The sort-direction icons of the list control, registered under the library's instance. They
// are 32 x 32 icons whose arrow sits in the top-left corner, the part a row of text shows.
#include "platform/kernel/module.h"
#include "platform/user/window.h"

namespace {

const char* const kAscendingRows[32] = {
    "",
    "",
    "......X",
    ".....XXX",
    "....XXXXX",
    "...XXXXXXX",
    "..XXXXXXXXX",
    "......X",
    "......X",
    "......X",
    "......X",
    "......X",
    "......X",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

const char* const kDescendingRows[32] = {
    "",
    "",
    "......X",
    "......X",
    "......X",
    "......X",
    "......X",
    "......X",
    "..XXXXXXXXX",
    "...XXXXXXX",
    "....XXXXX",
    ".....XXX",
    "......X",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

const win::IconResource kQryIcons[] = {
    {"SQLBLD_ORD_ASC", 32, 32, kAscendingRows},
    {"SQLBLD_ORD_DESC", 32, 32, kDescendingRows},
};

const int kIconsOwnMarker = 0;

struct RegisterQryIcons {
  RegisterQryIcons() { win::RegisterIcons(win::ModuleOfAddress(&kIconsOwnMarker), kQryIcons); }
} gRegisterQryIcons;

}  // namespace
