#include "interop/paint_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zor {

#ifdef _WIN32

namespace {

void* Entry(HMODULE module, const char* name) {
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace

void PaintSupport::Load() {
    std::call_once(loaded, [this] {
        HMODULE module = LoadLibraryW(L"uxtheme.dll");
        theme_module = module;
        begin_buffered_paint = Entry(module, "BeginBufferedPaint");
        end_buffered_paint = Entry(module, "EndBufferedPaint");
        buffered_paint_set_alpha = Entry(module, "BufferedPaintSetAlpha");
        is_composition_active = Entry(module, "IsCompositionActive");
        if (is_composition_active)
            composition = reinterpret_cast<BOOL(WINAPI*)()>(is_composition_active)() != 0;
    });
}

#endif

} // namespace zor
