/*
 * Asks Windows for its default beep, which plays asynchronously.
 */
#include "platform/sound.h"

#include "platform/win32/wide.h"

namespace zor::platform {

void PlayDefaultSound() {
    MessageBeep(0);
}

} // namespace zor::platform
