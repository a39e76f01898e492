#include "vm/frame_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/typed_memory.h"

namespace zor {

ReportText::ReportText(WString& target) {
    if (!target.buffer || target.capacity < kAdoptedUnits) return;
    units_ = target.buffer;
    capacity_ = target.capacity + 1;
    target.Init();
}

ReportText::~ReportText() {
    if (units_ != inline_) std::free(units_);
}

bool ReportText::Grow(int32_t needed) {
    // Refused from 2^29 units on: no sum of counts overflows, and the
    // doubled capacity stays below 2^30.
    if (needed >= 0x20000000) return false;
    int32_t capacity = capacity_ * 2;
    while (capacity < needed)
        capacity *= 2;
    void* block = std::malloc(size_t(capacity) * sizeof(char16_t));
    if (!block) return false;
    std::memcpy(block, units_, size_t(length_) * sizeof(char16_t));
    if (units_ != inline_) std::free(units_);
    units_ = static_cast<char16_t*>(block);
    capacity_ = capacity;
    return true;
}

// Names are short: widened as they are read, with room made for a few
// units at a time rather than counted first.
void ReportText::PutNarrow(const char* text) {
    constexpr int32_t kStep = 16;
    for (;; text += kStep) {
        char16_t* to = Room(kStep);
        if (!to) return;
        for (int32_t i = 0; i < kStep; ++i) {
            if (!text[i]) {
                length_ += i;
                return;
            }
            to[i] = char16_t(static_cast<unsigned char>(text[i]));
        }
        length_ += kStep;
    }
}

namespace {

// The most units that a number's text takes, or that its writing at a
// cursor may store: a long's.
constexpr int32_t kNumberUnits = 20;

// The digits of n, the last one just before `end`, two per division;
// returns the first.
char16_t* PutDigitsBefore(char16_t* end, uint32_t n) {
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233"
        "34353637383940414243444546474849505152535455565758596061626364656667"
        "6869707172737475767778798081828384858687888990919293949596979899";
    for (; n >= 100; n /= 100) {
        const char* pair = kPairs + n % 100 * 2;
        *--end = char16_t(pair[1]);
        *--end = char16_t(pair[0]);
    }
    if (n >= 10) {
        *--end = char16_t(kPairs[n * 2 + 1]);
        *--end = char16_t(kPairs[n * 2]);
    } else {
        *--end = char16_t(u'0' + n);
    }
    return end;
}

// The decimal form of value at `to` (at most 11 units, though 16 are
// written); returns its end. The digits go to a buffer first, which then
// moves in two stores.
[[gnu::noinline]] char16_t* LongDecimalAt(char16_t* to, int32_t value) {
    uint32_t magnitude = value < 0 ? 0 - uint32_t(value) : uint32_t(value);
    if (value < 0) *to++ = u'-';
    char16_t digits[32];
    char16_t* end = digits + 16;
    char16_t* first = PutDigitsBefore(end, magnitude);
    detail::MoveEight(to, first);
    detail::MoveEight(to + 8, first + 8);
    return to + (end - first);
}

// Most numbers of a dump are one digit: indexes, counts, small values.
inline char16_t* DecimalAt(char16_t* to, int32_t value) {
    if (uint32_t(value) < 10) {
        *to = char16_t(u'0' + value);
        return to + 1;
    }
    return LongDecimalAt(to, value);
}

// At most 20 units.
char16_t* DecimalAt(char16_t* to, int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return DecimalAt(to, int32_t(value));
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    if (value < 0) *to++ = u'-';
    for (uint64_t rest = magnitude; rest > 0; rest /= 10)
        ++to;
    char16_t* end = to;
    for (uint64_t rest = magnitude; rest > 0; rest /= 10)
        *--to = char16_t(u'0' + rest % 10);
    return end;
}

} // namespace

void ReportText::PutLongDecimal(int32_t value) {
    if (char16_t* to = Room(kNumberUnits)) Commit(LongDecimalAt(to, value));
}

void ReportText::PutDecimal(int64_t value) {
    if (char16_t* to = Room(kNumberUnits)) Commit(DecimalAt(to, value));
}

void ReportText::PutFixed(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    PutNarrow(text);
}

const char16_t* ReportText::CStr() {
    units_[length_] = 0;
    return units_;
}

void ReportText::CopyTo(WString& out) const {
    // A recycled exception's string has room already.
    if (out.buffer && out.capacity >= length_) {
        CopyUnits(out.buffer, units_, length_);
        out.buffer[length_] = 0;
        out.length = length_;
        return;
    }
    out.Clear();
    out.AppendUnits(units_, length_);
}

void ReportText::MoveTo(WString& out) {
    if (units_ == inline_) {
        CopyTo(out);
        return;
    }
    out.Clear();
    units_[length_] = 0;
    out.buffer = units_;
    out.length = length_;
    out.capacity = capacity_ - 1;
    units_ = inline_;
    length_ = 0;
    capacity_ = kInlineUnits;
}

namespace {

const char16_t kRuler[] = u"________________________________________________________";

// "(type name) " of every type letter and tag, widened once: every value
// of a dump starts with one.
struct TypePrefixes {
    static constexpr int32_t kTags = kTagUnknown + 1;
    std::u16string letters[256];
    std::u16string tags[kTags + 1]; // the last for any other tag

    TypePrefixes() {
        for (int32_t i = 0; i < 256; ++i)
            letters[i] = Prefix(LetterName(char(i)));
        for (int32_t tag = 0; tag <= kTags; ++tag)
            tags[tag] = Prefix(TagName(tag));
    }
    static std::u16string Prefix(const char* name) {
        std::u16string prefix = u"(";
        for (; *name; ++name)
            prefix += char16_t(static_cast<unsigned char>(*name));
        return prefix + u") ";
    }

    const std::u16string& OfLetter(char letter) const {
        return letters[static_cast<unsigned char>(letter)];
    }
    const std::u16string& OfTag(int32_t tag) const {
        return tags[tag >= 0 && tag < kTags ? tag : kTags];
    }
};

const TypePrefixes& Prefixes() {
    static const TypePrefixes prefixes;
    return prefixes;
}

void Put(ReportText& out, const std::u16string& text) {
    out.Put(text.data(), int32_t(text.size()));
}

void PutQuoted(ReportText& out, const WString& text) {
    out.Put(u"\"");
    out.Put(text);
    out.Put(u"\"");
}

// Bounded writes at a cursor that ReportText::Reserve made room for; each
// returns the end of what it wrote.
template <size_t N> char16_t* PutAt(char16_t* to, const char16_t (&literal)[N]) {
    std::memcpy(to, literal, (N - 1) * sizeof(char16_t));
    return to + (N - 1);
}

char16_t* PutAt(char16_t* to, const std::u16string& text) {
    CopyUnits(to, text.data(), int32_t(text.size()));
    return to + text.size();
}

// The value text of a local at `to`, when it is a number of at most
// kNumberUnits units (every letter but a string's and a double's); else null,
// and PutLocalValue writes it.
char16_t* LocalNumberAt(char16_t* to, char letter, const uint8_t* slot) {
    if (letter == 's') return nullptr;
    WithNumberLetter(letter, [&](auto type) {
        using Type = decltype(type);
        auto v = Load<typename Type::Memory>(slot);
        if constexpr (Type::kTag == kTagBool)
            to = v ? PutAt(to, u"true") : PutAt(to, u"false");
        else if constexpr (Type::kTag == kTagDouble)
            to = nullptr;
        // Signed, as a pointer on the stack prints.
        else if constexpr (Type::kTag == kTagPointer)
            to = DecimalAt(to, int32_t(v));
        else
            to = DecimalAt(to, v);
    });
    return to;
}

// A string's or a double's local value text.
void PutLocalValue(ReportText& out, char letter, const uint8_t* slot) {
    if (letter == 's') {
        if (const WString* s = Load<WString*>(slot)) PutQuoted(out, *s);
        return;
    }
    WithNumberLetter(letter, [&](auto type) {
        using Type = decltype(type);
        if constexpr (Type::kTag == kTagDouble) out.PutFixed(Load<typename Type::Memory>(slot));
    });
}

// The value text of a stack slot at `to`, as LocalNumberAt writes a local's:
// null for a string or a double, which PutSlotValue writes.
char16_t* SlotNumberAt(char16_t* to, const Value& v) {
    switch (v.tag) {
    case kTagBool: return v.payload.i32 ? PutAt(to, u"true") : PutAt(to, u"false");
    case kTagInt:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: return DecimalAt(to, v.payload.i32);
    case kTagLong: return DecimalAt(to, v.payload.i64);
    case kTagDouble:
    case kTagString: return nullptr;
    default: return to;
    }
}

void PutSlotValue(ReportText& out, const Value& v) {
    if (v.tag == kTagDouble)
        out.PutFixed(v.payload.f64);
    else
        PutQuoted(out, v.text);
}

const char* MethodName(const Frame& frame) {
    return frame.method && frame.method->name() ? frame.method->name() : "";
}

} // namespace

namespace {

// The dump's first lines, up to its locals.
void PutDumpHeading(const Frame& frame, ReportText& out) {
    out.Put(kRuler);
    out.Put(u"\r\n\r\n{");
    out.PutNarrow(MethodName(frame));
    out.Put(u"} Local - {");
    out.PutDecimal(frame.local_count);
    out.Put(u"} item(s);\r\n");
}

// The most units of a value line's text before its value, as LocalPrefix
// and SlotPrefix write it: "{", a label, an index, "} : " and a type prefix.
constexpr int32_t kPrefixUnits = 64;

// "{a:0} : (int) " of local i, at `to`; returns its length.
int32_t LocalPrefix(const Frame& frame, int32_t i, char16_t* to) {
    int32_t parameters = frame.method ? frame.method->parameterCount() : 0;
    char16_t* end = i < parameters ? DecimalAt(PutAt(to, u"{a:"), i)
                                   : DecimalAt(PutAt(to, u"{v:"), i - parameters);
    end = PutAt(PutAt(end, u"} : "), Prefixes().OfLetter(frame.local_types[i]));
    return int32_t(end - to);
}

// "{0} : (int) " of stack slot j.
int32_t SlotPrefix(const Value& v, int32_t j, char16_t* to) {
    char16_t* end = PutAt(DecimalAt(PutAt(to, u"{"), j), u"} : ");
    return int32_t(PutAt(end, Prefixes().OfTag(v.tag)) - to);
}

// A line: the prefix, the value text and "\r\n". `number` writes the value
// text at a cursor (null: it is not bounded, and `unbounded` writes it).
// Out of line: the prefix may lie in a caller's buffer of kPrefixUnits.
template <typename Number, typename Unbounded>
[[gnu::noinline]] void PutValueLine(ReportText& out, const char16_t* prefix, int32_t n,
                                    Number number, Unbounded unbounded) {
    char16_t* to = out.Reserve(n + kNumberUnits + 2);
    if (!to) return;
    CopyUnits(to, prefix, n);
    if (char16_t* end = number(to + n)) {
        out.Commit(PutAt(end, u"\r\n"));
        return;
    }
    out.Commit(to + n);
    unbounded();
    out.Put(u"\r\n");
}

// The local lines, their prefixes from `heading` when it holds them.
void PutLocals(const Frame& frame, const ReportHeadings::Entry* heading, ReportText& out) {
    char16_t made[kPrefixUnits];
    for (int32_t i = 0; i < frame.local_count; ++i) {
        char letter = frame.local_types[i];
        const uint8_t* slot = frame.Local(i);
        const char16_t* prefix = made;
        int32_t n;
        if (heading) {
            int32_t start = i > 0 ? heading->line_ends[i - 1] : 0;
            prefix = heading->lines.data() + start;
            n = heading->line_ends[i] - start;
        } else {
            n = LocalPrefix(frame, i, made);
        }
        PutValueLine(
            out, prefix, n, [&](char16_t* to) { return LocalNumberAt(to, letter, slot); },
            [&] { PutLocalValue(out, letter, slot); });
    }
}

// The call chain's section, from `chain` when it holds the same chain.
void PutCallChain(const Frame& frame, ReportHeadings::Chain* chain, ReportText& out) {
    if (chain && chain->Holds(frame)) {
        Put(out, chain->text);
        return;
    }
    int32_t start = out.Length();
    out.Put(kRuler);
    out.Put(u"\r\n\r\nCall Stack;\r\n");
    for (const Frame* f = &frame; f; f = f->caller) {
        if (!f->method) continue;
        out.Put(u"{");
        out.PutNarrow(MethodName(*f));
        out.Put(u"}\r\n");
    }
    if (chain) chain->Keep(frame, out.Units() + start, out.Length() - start);
}

// The rest of the dump: the locals, the stack and the call chain.
void PutDumpBody(const Frame& frame, bool withStack, const ReportHeadings::Entry* heading,
                 ReportHeadings::Chain* chain, ReportText& out) {
    PutLocals(frame, heading, out);
    int32_t count = frame.stack ? frame.stack->count : 0;
    if (char16_t* to = out.Reserve(2 * 11 + 128)) {
        to = PutAt(to, kRuler);
        to = PutAt(to, u"\r\n\r\nStack Values - Stack Entry Index {");
        to = DecimalAt(to, int32_t(frame.stack_base));
        to = PutAt(to, u"} - {");
        to = DecimalAt(to, count);
        out.Commit(PutAt(to, u"} item(s);\r\n"));
    }
    char16_t made[kPrefixUnits];
    for (int32_t j = 0; withStack && j < count; ++j) {
        const Value& v = frame.stack->slots[j];
        PutValueLine(
            out, made, SlotPrefix(v, j, made), [&](char16_t* to) { return SlotNumberAt(to, v); },
            [&] { PutSlotValue(out, v); });
    }
    PutCallChain(frame, chain, out);
}

// The report block's lines before the dump's locals.
void PutReportHeading(const Program& program, const Frame& frame, const Instruction* instruction,
                      ReportText& out) {
    int32_t headerLine = frame.method ? frame.method->line : 0;
    int32_t opcode = !instruction                        ? kOpNone
                     : instruction->opcode == kOpRefused ? instruction->operand.i32
                                                         : instruction->opcode;
    const MnemonicRow* row = instruction ? program.mnemonics->Find(opcode) : nullptr;
    out.Put(kRuler);
    out.Put(u"\r\nLine Number       (");
    out.PutDecimal(headerLine);
    out.Put(u")\r\nMethod Name       (");
    out.PutNarrow(MethodName(frame));
    out.Put(u")\r\nMethod Line       (");
    out.PutDecimal(instruction ? instruction->line - headerLine : 0);
    out.Put(u")\r\nOp Codes          (");
    out.PutNarrow(row ? row->mnemonic : "");
    out.Put(u")\r\n");
    PutDumpHeading(frame, out);
}

} // namespace

const ReportHeadings::Entry* ReportHeadings::Find(const Program& program, const Frame& frame,
                                                  const Instruction* instruction) const {
    for (const Entry& entry : entries)
        if (entry.instruction == instruction && entry.method == frame.method &&
            entry.program == &program && entry.local_count == frame.local_count)
            return &entry;
    return nullptr;
}

void ReportHeadings::Add(const Program& program, const Frame& frame, const Instruction* instruction,
                         const char16_t* text, int32_t length) {
    Entry& entry = entries[next];
    next = (next + 1) % kEntries;
    entry.program = &program;
    entry.method = frame.method;
    entry.instruction = instruction;
    entry.local_count = frame.local_count;
    entry.text.assign(text, size_t(length));
    entry.lines.clear();
    entry.line_ends.clear();
    char16_t prefix[kPrefixUnits];
    for (int32_t i = 0; i < frame.local_count; ++i) {
        entry.lines.append(prefix, size_t(LocalPrefix(frame, i, prefix)));
        entry.line_ends.push_back(int32_t(entry.lines.size()));
    }
}

bool ReportHeadings::Chain::Holds(const Frame& frame) const {
    size_t n = 0;
    for (const Frame* f = &frame; f; f = f->caller) {
        if (!f->method) continue;
        if (n == methods.size() || methods[n] != f->method) return false;
        ++n;
    }
    return n == methods.size() && !text.empty();
}

void ReportHeadings::Chain::Keep(const Frame& frame, const char16_t* section, int32_t length) {
    methods.clear();
    for (const Frame* f = &frame; f; f = f->caller)
        if (f->method) methods.push_back(f->method);
    text.assign(section, size_t(length));
}

void DumpFrame(const Frame& frame, bool withStack, ReportText& out) {
    PutDumpHeading(frame, out);
    PutDumpBody(frame, withStack, nullptr, nullptr, out);
}

void BuildFrameReport(const Program& program, const Frame& frame, const Instruction* instruction,
                      ReportText& out) {
    ReportHeadings* headings = frame.stack ? &frame.stack->report_headings : nullptr;
    const ReportHeadings::Entry* heading =
        headings ? headings->Find(program, frame, instruction) : nullptr;
    if (heading) {
        Put(out, heading->text);
    } else {
        int32_t start = out.Length();
        PutReportHeading(program, frame, instruction, out);
        if (headings) {
            headings->Add(program, frame, instruction, out.Units() + start, out.Length() - start);
            heading = headings->Find(program, frame, instruction);
        }
    }
    PutDumpBody(frame, true, heading, headings ? &headings->chain : nullptr, out);
}

} // namespace zor
