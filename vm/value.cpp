#include "vm/value.h"

#include "loader/type_letters.h"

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
    const TypeLetter* row = FindTypeLetter(letter);
    return row && row->name ? row->name : "undefined type";
}

} // namespace zor
