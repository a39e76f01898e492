/*
 * Maps numeric tags by table lookup and type letters by switch to static strings, which callers
 * must not free.
 */
#include "vm/value.h"

namespace zor {

const char* TagName(int32_t tag) {
    // Indexed by Tag value, so order must follow the enum: kTagPointer is 4, hence "pointer"
    // fifth.
    static const char* const kNames[] = {"bool",    "byte", "char",      "short",
                                         "pointer", "int",  "float",     "double",
                                         "string",  "long", "IDispatch", "IUnknown"};
    return tag >= 0 && tag <= kTagUnknown ? kNames[tag] : "undefined type";
}

const char* LetterName(char letter) {
    switch (letter) {
    case 'b': return "bool";
    case 'e': return "byte";
    case 'c': return "char";
    case 'm': return "short";
    case 'i': return "int";
    // Letters only: no Tag maps to this name, so TagName never returns it.
    case 'v': return "vlong";
    case 'l': return "long";
    case 'f': return "float";
    case 'd': return "double";
    case 'p': return "pointer";
    case 's': return "string";
    default: return "undefined type";
    }
}

} // namespace zor
