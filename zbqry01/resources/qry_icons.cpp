// The sort-direction icons of the list control, registered under the library's instance.
#include "platform/kernel/module.h"
#include "platform/user/window.h"

namespace {

const int kIconsOwnMarker = 0;

}  // namespace
