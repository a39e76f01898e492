// Modal message boxes with an OK button, owned by the active window.
#pragma once

namespace zor::platform {

// title may be null: the box then takes the title of the active window.
void ShowMessageBox(const char16_t* text, const char16_t* title);

// Tests watch the boxes through this; null switches it off.
using MessageBoxObserver = void (*)(const char16_t* text, const char16_t* title);
void SetMessageBoxObserver(MessageBoxObserver observer);
void NotifyMessageBoxObserver(const char16_t* text, const char16_t* title);

} // namespace zor::platform
