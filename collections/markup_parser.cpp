/*
 * The scanner walks the text once, from one "<" to the next, and reports tags, attributes and text
 * as events on the way. Tokens are not copied: Cut puts a NUL over the delimiter and points into
 * the text, so the parse uses the text up. In plain mode a text run is reported when the next tag
 * opens; under xml_rules it waits in last_text for an end tag. A text that ends inside a tag stops
 * the parse.
 */
#include "collections/markup_parser.h"

#include <cstring>

namespace zor {

namespace {

// The text of an end tag that follows no text run.
char16_t kNoText[1] = {0};

class Scanner {
  public:
    Scanner(char16_t* text, int32_t length, bool xmlRules, MarkupEvents& events)
        : text(text), length(length), xml_rules(xmlRules), events(events) {}

    void Run() {
        while (pos < length) {
            int32_t open = Find(u'<', pos);
            if (open < 0) return; // trailing text is dropped
            // in_text starts false, so anything before the first tag is skipped.
            if (in_text) TakeText(open);
            if (!Tag(open)) return;
        }
    }

  private:
    int32_t Find(char16_t unit, int32_t from) const {
        for (int32_t i = from; i < length; ++i)
            if (text[i] == unit) return i;
        return -1;
    }

    MarkupToken Cut(int32_t start, int32_t end) {
        // Callers keep end below length, as the NUL is written at text[end].
        text[end] = 0;
        return {text + start, end - start};
    }

    void TakeText(int32_t open) {
        last_text = Cut(pos, open);
        in_text = false;
        if (!xml_rules && last_text.length > 0) events.Text(last_text);
    }

    // The tag whose "<" is at `open`; false when the text ends inside it.
    bool Tag(int32_t open) {
        int32_t end = open + 1;
        while (end < length && text[end] != u'>' && text[end] != u' ')
            ++end;
        if (end >= length) return false;
        // Read before Cut, which overwrites this unit with the NUL.
        bool ended = text[end] == u'>';
        MarkupToken name = Cut(open + 1, end);
        pos = end + 1;
        if (name.length > 0 && name.units[0] == u'/') {
            if (xml_rules) events.Text(last_text);
            events.EndElement({name.units + 1, name.length - 1});
            // Under xml_rules, what lies between an end tag and the next tag is skipped.
            in_text = !xml_rules;
            return true;
        }
        events.StartElement(name);
        if (!ended && !Attributes(name)) return false;
        in_text = true;
        return true;
    }

    // From `pos` to the end of the tag, which `pos` then follows; false when
    // the text ends first.
    bool Attributes(MarkupToken element) {
        MarkupToken name = {kNoText, 0};
        // While a name is expected, a space ends it; after that a space ends the value. In the tag
        // a b='x y', the name b is cut at "=" and the value x y at the closing quote.
        bool expectName = true;
        int32_t start = -1; // of the open token
        bool inQuote = false;
        for (int32_t i = pos; i < length; ++i) {
            char16_t unit = text[i];
            if (inQuote) {
                if (unit != u'\'') continue;
                // For 'it''s' the letters "it" move one unit up over the first apostrophe and
                // start follows them, so the token reads "it's". Moving the token's beginning
                // spares shifting the rest of the text.
                if (i + 1 < length && text[i + 1] == u'\'') {
                    // The pair becomes one apostrophe: the token moves up.
                    std::memmove(text + start + 1, text + start, sizeof(char16_t) * (i - start));
                    ++start;
                    ++i;
                    continue;
                }
                // The closing quote acts as a space and so ends the token. Until then ">", "/" and
                // "=" are plain content.
                inQuote = false;
                unit = u' ';
            }
            bool closed = false;
            if (start < 0) {
                if (unit == u'>') {
                    pos = i + 1;
                    return true;
                }
                // A slash closes the element only between tokens, so one inside an unquoted value
                // such as a/b stays. The + 2 steps over the slash and the ">" behind it.
                if (unit == u'/') {
                    events.EndElement(element);
                    pos = i + 2;
                    return true;
                }
                if (unit == u'=') expectName = false;
                if (unit == u'\'') {
                    start = i + 1;
                    inQuote = true;
                } else if (unit != u' ' && unit != u'=') {
                    start = i;
                }
                continue;
            }
            if (unit == u'=' || (unit == u' ' && expectName)) {
                name = Cut(start, i);
                start = -1;
                expectName = false;
                continue;
            }
            if (unit == u'>') {
                closed = true;
            } else if (unit != u' ') {
                continue;
            }
            events.Attribute(name, Cut(start, i));
            name = {kNoText, 0};
            start = -1;
            expectName = true;
            if (closed) {
                pos = i + 1;
                return true;
            }
        }
        // The start event is already out by now; an unfinished token is dropped.
        return false;
    }

    char16_t* text;
    int32_t length;
    bool xml_rules;
    MarkupEvents& events;
    int32_t pos = 0;
    bool in_text = false;
    MarkupToken last_text = {kNoText, 0};
};

} // namespace

// The text must be writable, and must outlive any token that a receiver of the events keeps.
void ParseMarkup(char16_t* text, int32_t length, bool xmlRules, MarkupEvents& events) {
    Scanner(text, length, xmlRules, events).Run();
}

} // namespace zor
