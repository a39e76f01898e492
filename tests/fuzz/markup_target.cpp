// The markup scanner, without and with xml rules, over the input's bytes
// taken one per unit: every token it reports lies inside the text and ends
// with a zero unit, and the text keeps its length.
#include <cstdlib>
#include <vector>

#include "collections/markup_parser.h"

namespace {

class Checker final : public zor::MarkupEvents {
  public:
    Checker(const char16_t* text, int32_t length) : first(text), end(text + length) {}

    void Text(zor::MarkupToken text) override { Check(text); }
    void StartElement(zor::MarkupToken name) override { Check(name); }
    void EndElement(zor::MarkupToken name) override { Check(name); }
    void Attribute(zor::MarkupToken name, zor::MarkupToken value) override {
        Check(name);
        Check(value);
    }

  private:
    // A name that no attribute has is the empty token outside the text.
    void Check(zor::MarkupToken token) const {
        if (token.length < 0) std::abort();
        if (token.length == 0 && token.units[0] == 0) return;
        if (token.units < first || token.units + token.length >= end) std::abort();
        if (token.units[token.length] != 0) std::abort();
    }

    const char16_t* first;
    const char16_t* end;
};

void Scan(const uint8_t* data, size_t size, bool xmlRules) {
    // One unit more than the text: a token that ends at its last unit is
    // cut at that unit, never beyond.
    std::vector<char16_t> text(data, data + size);
    text.push_back(u'\xFFFF');
    int32_t length = int32_t(size);
    Checker checker(text.data(), length + 1);
    zor::ParseMarkup(text.data(), length, xmlRules, checker);
    if (text[size] != u'\xFFFF') std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scan(data, size, false);
    Scan(data, size, true);
    return 0;
}
