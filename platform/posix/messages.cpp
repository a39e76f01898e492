#include "platform/messages.h"

namespace zor::platform {

// There are no windows here, so no messages either.
std::optional<int32_t> RunMessageLoop(void (*)()) {
    return std::nullopt;
}

} // namespace zor::platform
