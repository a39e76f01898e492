// strings_set_text: the input's bytes, two per UTF-16 unit, split into a
// string list, which is then joined and looked up by name.
#include <cstring>
#include <vector>

#include "base/ptr_list.h"
#include "collections/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    zor::PtrList* record = zor::PtrList::Create();
    zor::StringList list{*record};
    list.SetText(units.data(), int32_t(units.size()));
    zor::WString text;
    list.GetText(text);
    list.SetText(text.buffer, text.length);
    if (list.Count() > 0) {
        zor::WString value;
        list.GetValue(list.At(0).text, value);
    }
    list.Clear();
    zor::PtrList::Free(record);
    return 0;
}
