// The system's sounds.
#pragma once

namespace zor::platform {

// Starts the default message sound and returns at once; silent where the
// system has no message sounds.
void PlayDefaultSound();

} // namespace zor::platform
