// The optional theme painting functions, loaded once with the Runtime. The
// window procedure paints through the system's paint buffers when the
// desktop composes windows and these functions exist, and through a GDI
// double buffer otherwise.
#pragma once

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
    // Sampled once here: a later change of the setting switches nothing.
    bool composition = false;

    PaintSupport();
    PaintSupport(const PaintSupport&) = delete;
    PaintSupport& operator=(const PaintSupport&) = delete;

    // The buffered path: composition on and both buffer entries present.
    bool Buffered() const { return composition && begin_buffered_paint && end_buffered_paint; }
};

} // namespace zor
