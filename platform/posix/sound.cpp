#include "platform/sound.h"

namespace zor::platform {

// No desktop here, so no message sound to play.
void PlayDefaultSound() {}

} // namespace zor::platform
