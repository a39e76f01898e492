/*
 * Plays the system's default sound through the lazily bound MessageBeep.
 */
#include "platform/sound.h"

#include "platform/win32/lazy_imports.h"
#include "platform/win32/wide.h"

namespace zor::platform {

void PlayDefaultSound() {
    lazy::MessageBeep(0);
}

} // namespace zor::platform
