// Modal message boxes with an OK button, owned by the active window.
#pragma once

#include <cstdint>

namespace zor::platform {

// title may be null: the box then takes the title of the active window.
void ShowMessageBox(const char16_t* text, const char16_t* title);

// Where no box can be shown (no window system, or no display), its text goes
// to standard error as one line, "[title] text" in UTF-8; this gives that
// line with its line end, a new heap block (free()), and its length.
char* MessageBoxLine(const char16_t* text, const char16_t* title, int32_t* bytes);

// Tests watch the boxes through this; null switches it off.
using MessageBoxObserver = void (*)(const char16_t* text, const char16_t* title);
void SetMessageBoxObserver(MessageBoxObserver observer);
void NotifyMessageBoxObserver(const char16_t* text, const char16_t* title);

} // namespace zor::platform
