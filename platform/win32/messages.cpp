#include "platform/messages.h"

#include "platform/win32/wide.h"

namespace zor::platform {

std::optional<int32_t> RunMessageLoop(void (*afterEach)()) {
    MSG message;
    for (;;) {
        BOOL retrieved = GetMessageW(&message, nullptr, 0, 0);
        afterEach();
        if (retrieved == 0) return int32_t(message.wParam);
        if (retrieved == -1) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        afterEach();
    }
}

} // namespace zor::platform
