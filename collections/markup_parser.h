// The markup scanner: elements with apostrophe-quoted attributes, reported
// as views into the source text, which it cuts in place by writing a zero
// unit after each token. Declarations, comments and entities get no special
// treatment; malformed text ends the scan without a report.
#pragma once

#include <cstdint>

namespace zor {

// A token of the source: `length` units at `units`, followed by a zero unit.
struct MarkupToken {
    char16_t* units;
    int32_t length;
};

class MarkupEvents {
  public:
    virtual void Text(MarkupToken text) = 0;
    virtual void StartElement(MarkupToken name) = 0;
    virtual void EndElement(MarkupToken name) = 0;
    virtual void Attribute(MarkupToken name, MarkupToken value) = 0;

  protected:
    ~MarkupEvents() = default;
};

// Scans the `length` units at `text`. With `xmlRules` text is reported only
// at end tags: the most recent text run, at each end tag until the next
// start tag collects a new one.
void ParseMarkup(char16_t* text, int32_t length, bool xmlRules, MarkupEvents& events);

} // namespace zor
