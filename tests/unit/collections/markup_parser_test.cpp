// The markup scanner: the events of each text in order, the cuts it makes
// in the source, and texts that end inside a tag or a quote.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "collections/markup_parser.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// Each event as one line; a token must end in the zero unit that cut it.
class Recorder final : public MarkupEvents {
  public:
    std::string log;

    void Text(MarkupToken text) override { Line("text " + Token(text)); }
    void StartElement(MarkupToken name) override { Line("start " + Token(name)); }
    void EndElement(MarkupToken name) override { Line("end " + Token(name)); }
    void Attribute(MarkupToken name, MarkupToken value) override {
        Line("attribute " + Token(name) + "=" + Token(value));
    }

  private:
    static std::string Token(MarkupToken token) {
        EXPECT_EQ(token.units[token.length], 0);
        return Narrow(std::u16string(token.units, size_t(token.length)));
    }
    void Line(const std::string& line) { log += (log.empty() ? "" : "; ") + line; }
};

// Parses a copy of exactly `text.size()` units with no terminator after
// them, so a read past the end is a fault the sanitizer reports.
std::string Parse(const std::u16string& text, bool xmlRules, std::u16string* cut = nullptr) {
    std::unique_ptr<char16_t[]> units(new char16_t[text.size() ? text.size() : 1]);
    std::copy(text.begin(), text.end(), units.get());
    Recorder recorder;
    ParseMarkup(units.get(), int32_t(text.size()), xmlRules, recorder);
    if (cut) *cut = std::u16string(units.get(), text.size());
    return recorder.log;
}

struct Case {
    std::u16string text;
    bool xml_rules;
    const char* events;
};

TEST(MarkupParser, ReportsEachTokenInOrder) {
    const Case cases[] = {
        {u"<a x='1' y='it''s'>hi</a>", false,
         "start a; attribute x=1; attribute y=it's; text hi; end a"},
        {u"<a x='1' y='it''s'>hi</a>", true,
         "start a; attribute x=1; attribute y=it's; text hi; end a"},
        // At the parent's end tag the last text run comes again.
        {u"<a><b>t</b></a>", true, "start a; start b; text t; end b; text t; end a"},
        {u"<a><b>t</b></a>", false, "start a; start b; text t; end b; end a"},
        // The name ends only at ">" or a blank.
        {u"<a/>", false, "start a/"},
        {u"<a />x</a>", false, "start a; end a; text x; end a"},
        {u"<a/>x</a/>", false, "start a/; text x; end a/"},
        // Unquoted values end at a blank or ">"; "/" inside a value stays.
        {u"<a x=1 y=b/c>", false, "start a; attribute x=1; attribute y=b/c"},
        {u"<a x = '1'>", false, "start a; attribute x=1"},
        {u"<a x='' y='''' z='a b'>", false,
         "start a; attribute x=; attribute y='; attribute z=a b"},
        {u"<a x='<b>' />", false, "start a; attribute x=<b>; end a"},
        // A quote ended by ">" directly.
        {u"<a x='1'>t</a>", false, "start a; attribute x=1; text t; end a"},
        // Declarations, comments and entities are elements and text as
        // written; a value without a name has an empty one.
        {u"<?xml version='1.0'?><!-- note --><a>&lt;&amp;</a>", false,
         "start ?xml; attribute version=1.0; attribute =?; start !--; attribute note=--; start a; "
         "text "
         "&lt;&amp;; end a"},
        // Text before the first tag and after the last is dropped; so is
        // the text after an end tag under xml rules.
        {u"lead<a>in</a>tail", false, "start a; text in; end a"},
        {u"<a>in</a>between<b/>", true, "start a; text in; end a; start b/"},
        // An end tag under xml rules before any text.
        {u"</a>", true, "text ; end a"},
        {u"<a></a>", false, "start a; end a"},
        {u"<a>\r\n<b/>\r\n</a>", false,
         "start a; text \\u13\\u10; start b/; text \\u13\\u10; end a"},
        // Unterminated: a name, a quote, a value, a tag; nothing past them.
        {u"<a", false, ""},
        {u"<a x='1", false, "start a"},
        {u"<a x=1", false, "start a"},
        {u"<a x", false, "start a"},
        {u"<a x='1' ", false, "start a; attribute x=1"},
        {u"<a x='it''", false, "start a"},
        {u"<a>text", false, "start a"},
        {u"<a /", false, "start a; end a"},
        {u"", false, ""},
        {u"no tags", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text, c.xml_rules), c.events)
            << Narrow(c.text) << (c.xml_rules ? " with xml rules" : "");
}

TEST(MarkupParser, CutsTheSourceInPlace) {
    const struct {
        std::u16string text;
        std::u16string cut;
    } cases[] = {
        {u"<a x='1' y='it''s'>hi</a>", std::u16string(u"<a\0x\0'1\0 y\0'iit's\0>hi\0/a\0", 25)},
        {u"<a />", std::u16string(u"<a\0/>", 5)},
        {u"<a>t</b>", std::u16string(u"<a\0t\0/b\0", 8)},
    };
    for (const auto& c : cases) {
        std::u16string cut;
        Parse(c.text, false, &cut);
        EXPECT_EQ(cut.size(), c.text.size());
        EXPECT_EQ(Narrow(cut), Narrow(c.cut)) << Narrow(c.text);
    }
}

} // namespace
} // namespace zor::test
