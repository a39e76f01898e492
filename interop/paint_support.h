// The optional theme painting functions, loaded once, before the first
// paint: loading the theme library brings up the window system, which a
// program without windows never needs. The window procedure paints through
// the system's paint buffers when the desktop composes windows and these
// functions exist, and through a GDI double buffer otherwise.
#pragma once

#include <mutex>

namespace zor {

struct PaintSupport {
    // "uxtheme.dll" and its entries; null where missing. The module stays
    // loaded for the life of the process.
    void* theme_module = nullptr;
    void* begin_buffered_paint = nullptr;
    void* end_buffered_paint = nullptr;
    // Looked up with the others, never called.
    void* buffered_paint_set_alpha = nullptr;
    void* is_composition_active = nullptr;
    // Sampled once with the loading: a later change of the setting switches
    // nothing.
    bool composition = false;

    PaintSupport() = default;
    PaintSupport(const PaintSupport&) = delete;
    PaintSupport& operator=(const PaintSupport&) = delete;

    // Fills the fields on the first call from any thread (Windows).
    void Load();

    // The buffered path: composition on and both buffer entries present.
    bool Buffered() const { return composition && begin_buffered_paint && end_buffered_paint; }

  private:
    std::once_flag loaded;
};

} // namespace zor
