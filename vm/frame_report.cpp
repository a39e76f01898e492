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

// Units of the decimal form of n.
int32_t DecimalWidth(uint32_t n) {
    int32_t width = 1;
    for (uint32_t bound = 10; width < 10 && n >= bound; bound *= 10)
        ++width;
    return width;
}

// The digits of n, the last one just before `end`, two per division.
void PutDigitsBefore(char16_t* end, uint32_t n) {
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
}

} // namespace

void ReportText::PutLongDecimal(int32_t value) {
    char16_t* to = Room(11);
    if (!to) return;
    uint32_t magnitude = value < 0 ? 0 - uint32_t(value) : uint32_t(value);
    int32_t width = value < 0 ? 1 : 0;
    if (value < 0) *to = u'-';
    width += DecimalWidth(magnitude);
    PutDigitsBefore(to + width, magnitude);
    length_ += width;
}

void ReportText::PutDecimal(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) {
        PutLongDecimal(int32_t(value));
        return;
    }
    char16_t* to = Room(20);
    if (!to) return;
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    int32_t width = value < 0 ? 1 : 0;
    if (value < 0) *to = u'-';
    for (uint64_t rest = magnitude; rest > 0; rest /= 10)
        ++width;
    char16_t* end = to + width;
    for (uint64_t rest = magnitude; rest > 0; rest /= 10)
        *--end = char16_t(u'0' + rest % 10);
    length_ += width;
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

// "(letter name) value" of a local slot.
void PutLocal(ReportText& out, char letter, const uint8_t* slot) {
    Put(out, Prefixes().OfLetter(letter));
    if (letter == 's') {
        if (const WString* s = Load<WString*>(slot)) PutQuoted(out, *s);
        return;
    }
    WithNumberLetter(letter, [&](auto type) {
        using Type = decltype(type);
        auto v = Load<typename Type::Memory>(slot);
        if constexpr (Type::kTag == kTagBool)
            v ? out.Put(u"true") : out.Put(u"false");
        else if constexpr (Type::kTag == kTagDouble)
            out.PutFixed(v);
        // Signed, as a pointer on the stack prints.
        else if constexpr (Type::kTag == kTagPointer)
            out.PutDecimal(int32_t(v));
        else
            out.PutDecimal(v);
    });
}

// "(tag name) value" of a stack slot.
void PutSlot(ReportText& out, const Value& v) {
    Put(out, Prefixes().OfTag(v.tag));
    switch (v.tag) {
    case kTagBool: v.payload.i32 ? out.Put(u"true") : out.Put(u"false"); break;
    case kTagInt:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: out.PutDecimal(v.payload.i32); break;
    case kTagLong: out.PutDecimal(v.payload.i64); break;
    case kTagDouble: out.PutFixed(v.payload.f64); break;
    case kTagString: PutQuoted(out, v.text); break;
    default: break;
    }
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

// The rest of the dump: the locals, the stack and the call chain.
void PutDumpBody(const Frame& frame, bool withStack, ReportText& out) {
    int32_t parameters = frame.method ? frame.method->parameterCount() : 0;
    for (int32_t i = 0; i < frame.local_count; ++i) {
        bool parameter = i < parameters;
        parameter ? out.Put(u"{a:") : out.Put(u"{v:");
        out.PutDecimal(parameter ? i : i - parameters);
        out.Put(u"} : ");
        PutLocal(out, frame.local_types[i], frame.Local(i));
        out.Put(u"\r\n");
    }
    out.Put(kRuler);
    out.Put(u"\r\n\r\nStack Values - Stack Entry Index {");
    out.PutDecimal(frame.stack_base);
    out.Put(u"} - {");
    out.PutDecimal(frame.stack ? frame.stack->count : 0);
    out.Put(u"} item(s);\r\n");
    for (int32_t j = 0; withStack && frame.stack && j < frame.stack->count; ++j) {
        out.Put(u"{");
        out.PutDecimal(j);
        out.Put(u"} : ");
        PutSlot(out, frame.stack->slots[j]);
        out.Put(u"\r\n");
    }
    out.Put(kRuler);
    out.Put(u"\r\n\r\nCall Stack;\r\n");
    for (const Frame* f = &frame; f; f = f->caller) {
        if (!f->method) continue;
        out.Put(u"{");
        out.PutNarrow(MethodName(*f));
        out.Put(u"}\r\n");
    }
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

const std::u16string* ReportHeadings::Find(const Program& program, const Frame& frame,
                                           const Instruction* instruction) const {
    for (const Entry& entry : entries)
        if (entry.instruction == instruction && entry.method == frame.method &&
            entry.program == &program && entry.local_count == frame.local_count)
            return &entry.text;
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
}

void DumpFrame(const Frame& frame, bool withStack, ReportText& out) {
    PutDumpHeading(frame, out);
    PutDumpBody(frame, withStack, out);
}

void BuildFrameReport(const Program& program, const Frame& frame, const Instruction* instruction,
                      ReportText& out) {
    ReportHeadings* headings = frame.stack ? &frame.stack->report_headings : nullptr;
    if (const std::u16string* heading =
            headings ? headings->Find(program, frame, instruction) : nullptr) {
        Put(out, *heading);
    } else {
        int32_t start = out.Length();
        PutReportHeading(program, frame, instruction, out);
        if (headings) headings->Add(program, frame, instruction, out.Units() + start, out.Length() - start);
    }
    PutDumpBody(frame, true, out);
}

} // namespace zor
