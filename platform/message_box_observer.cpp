/*
 * Holds one observer pointer for the whole process and calls it directly on the notifying thread.
 */
#include "platform/message_box.h"

namespace zor::platform {

namespace {
MessageBoxObserver gObserver = nullptr;
}

void SetMessageBoxObserver(MessageBoxObserver observer) {
    gObserver = observer;
}

void NotifyMessageBoxObserver(const char16_t* text, const char16_t* title) {
    if (gObserver) gObserver(text, title);
}

} // namespace zor::platform
