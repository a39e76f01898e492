// strings_set_text, name=value and sorting: the input's bytes, two per
// UTF-16 unit, split into a string list, which is then joined and split
// again, looked up and changed by the name of each item, and sorted both
// ways. A result that breaks its rule ends the process.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ptr_list.h"
#include "collections/string_list.h"

namespace {

std::u16string Units(const zor::WString& text) {
    return std::u16string(text.CStr(), size_t(text.length));
}

std::vector<std::u16string> Items(const zor::StringList& list) {
    std::vector<std::u16string> items;
    for (int32_t i = 0; i < list.Count(); ++i)
        items.push_back(Units(list.At(i).text));
    return items;
}

void Require(bool holds) {
    if (!holds) std::abort();
}

// The sort's order, written apart from it: ordinal over unsigned units,
// "A" to "Z" folded to lower case when not case-sensitive.
bool Less(const std::u16string& a, const std::u16string& b, bool caseSensitive) {
    auto fold = [&](char16_t unit) {
        return !caseSensitive && unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return fold(x) < fold(y); });
}

// Sorted, and the same items as before.
void CheckSort(zor::StringList& list, bool caseSensitive) {
    std::vector<std::u16string> before = Items(list);
    list.Sort(caseSensitive);
    std::vector<std::u16string> after = Items(list);
    auto less = [&](const std::u16string& a, const std::u16string& b) {
        return Less(a, b, caseSensitive);
    };
    Require(std::is_sorted(after.begin(), after.end(), less));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Require(before == after);
}

// The part before the first "=" of the item, when it has one.
bool NameOf(const std::u16string& item, std::u16string& name) {
    size_t sign = item.find(u'=');
    if (sign == std::u16string::npos) return false;
    name = item.substr(0, sign);
    return true;
}

struct Text : zor::WString {
    explicit Text(const std::u16string& units) { AppendUnits(units.data(), int32_t(units.size())); }
};

// Each item's name finds the first item of that name; setting its value
// changes only that item, and the value reads back.
void CheckValues(zor::StringList& list) {
    for (int32_t i = 0; i < list.Count() && i < 8; ++i) {
        std::u16string name;
        if (!NameOf(Units(list.At(i).text), name)) continue;
        Text key(name);
        int32_t found = list.IndexOfName(key);
        if (name.empty()) {
            Require(found == -1);
            continue;
        }
        Require(found >= 0 && found <= i);
        std::u16string other;
        for (int32_t k = 0; k < found; ++k)
            Require(!NameOf(Units(list.At(k).text), other) || other != name);
        zor::WString value;
        list.GetValue(key, value);
        Require(Units(list.At(found).text) == name + u"=" + Units(value));
        int32_t count = list.Count();
        Text changed(Units(value) + u"+");
        list.SetValue(key, changed);
        Require(list.Count() == count);
        list.GetValue(key, value);
        Require(Units(value) == Units(changed));
    }
    // A name that no item has is appended with its value.
    Text absent(u"\x1F\x1F");
    int32_t count = list.Count();
    list.SetValue(absent, absent);
    Require(list.Count() == count + 1 && Units(list.At(count).text) == u"\x1F\x1F=\x1F\x1F");
    zor::WString value;
    list.GetValue(zor::WString{}, value);
    Require(value.length == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    zor::PtrList* record = zor::PtrList::Create();
    zor::StringList list{*record};
    list.SetText(units.data(), int32_t(units.size()));
    std::vector<std::u16string> items = Items(list);
    zor::WString text;
    list.GetText(text);
    list.SetText(text.buffer, text.length);
    // Joined and split again: the same items, but for an empty last item,
    // whose line break ends the text and so makes no item.
    if (!items.empty() && items.back().empty()) items.pop_back();
    Require(Items(list) == items);
    CheckValues(list);
    CheckSort(list, true);
    CheckSort(list, false);
    list.Clear();
    zor::PtrList::Free(record);
    return 0;
}
