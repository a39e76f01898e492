#include "vm/frame_report.h"

#include <cinttypes>
#include <cstdio>

#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/typed_memory.h"

namespace zor {

namespace {

const char kRuler[] = "________________________________________________________";

void Append(WString& out, const char* text) {
    out.AppendNarrow(text);
}

void AppendNumber(WString& out, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    out.AppendNarrow(text);
}

void AppendDouble(WString& out, double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    out.AppendNarrow(text);
}

void AppendQuoted(WString& out, const WString& text) {
    Append(out, "\"");
    out.Append(text);
    Append(out, "\"");
}

// "(letter name) value" of a local slot.
void AppendLocal(WString& out, char letter, const uint8_t* slot) {
    Append(out, "(");
    Append(out, LetterName(letter));
    Append(out, ") ");
    if (letter == 's') {
        if (const WString* s = Load<WString*>(slot)) AppendQuoted(out, *s);
        return;
    }
    WithNumberLetter(letter, [&](auto type) {
        using Type = decltype(type);
        auto v = Load<typename Type::Memory>(slot);
        if constexpr (Type::kTag == kTagBool)
            Append(out, v ? "true" : "false");
        else if constexpr (Type::kTag == kTagDouble)
            AppendDouble(out, v);
        // Signed, as a pointer on the stack prints.
        else if constexpr (Type::kTag == kTagPointer)
            AppendNumber(out, int32_t(v));
        else
            AppendNumber(out, v);
    });
}

// "(tag name) value" of a stack slot.
void AppendSlot(WString& out, const Value& v) {
    Append(out, "(");
    Append(out, TagName(v.tag));
    Append(out, ") ");
    switch (v.tag) {
    case kTagBool: Append(out, v.payload.i32 ? "true" : "false"); break;
    case kTagInt:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: AppendNumber(out, v.payload.i32); break;
    case kTagLong: AppendNumber(out, v.payload.i64); break;
    case kTagDouble: AppendDouble(out, v.payload.f64); break;
    case kTagString: AppendQuoted(out, v.text); break;
    default: break;
    }
}

const char* MethodName(const Frame& frame) {
    return frame.method && frame.method->name ? frame.method->name : "";
}

} // namespace

void DumpFrame(const Frame& frame, bool withStack, WString& out) {
    out.Clear();
    Append(out, kRuler);
    Append(out, "\r\n\r\n{");
    Append(out, MethodName(frame));
    Append(out, "} Local - {");
    AppendNumber(out, frame.local_count);
    Append(out, "} item(s);\r\n");
    int32_t parameters = frame.method ? frame.method->parameterCount() : 0;
    for (int32_t i = 0; i < frame.local_count; ++i) {
        bool parameter = i < parameters;
        Append(out, parameter ? "{a:" : "{v:");
        AppendNumber(out, parameter ? i : i - parameters);
        Append(out, "} : ");
        AppendLocal(out, frame.local_types[i], frame.Local(i));
        Append(out, "\r\n");
    }
    Append(out, kRuler);
    Append(out, "\r\n\r\nStack Values - Stack Entry Index {");
    AppendNumber(out, frame.stack_base);
    Append(out, "} - {");
    AppendNumber(out, frame.stack ? frame.stack->count : 0);
    Append(out, "} item(s);\r\n");
    for (int32_t j = 0; withStack && frame.stack && j < frame.stack->count; ++j) {
        Append(out, "{");
        AppendNumber(out, j);
        Append(out, "} : ");
        AppendSlot(out, frame.stack->slots[j]);
        Append(out, "\r\n");
    }
    Append(out, kRuler);
    Append(out, "\r\n\r\nCall Stack;\r\n");
    for (const Frame* f = &frame; f; f = f->caller) {
        if (!f->method) continue;
        Append(out, "{");
        Append(out, MethodName(*f));
        Append(out, "}\r\n");
    }
}

void BuildFrameReport(const Program& program, const Frame& frame, const Instruction* instruction,
                      WString& out) {
    int32_t headerLine = frame.method ? frame.method->line : 0;
    int32_t opcode = !instruction                        ? kOpNone
                     : instruction->opcode == kOpRefused ? instruction->operand.i32
                                                         : instruction->opcode;
    const MnemonicRow* row = instruction ? program.mnemonics->Find(opcode) : nullptr;
    out.Clear();
    Append(out, kRuler);
    Append(out, "\r\nLine Number       (");
    AppendNumber(out, headerLine);
    Append(out, ")\r\nMethod Name       (");
    Append(out, MethodName(frame));
    Append(out, ")\r\nMethod Line       (");
    AppendNumber(out, instruction ? instruction->line - headerLine : 0);
    Append(out, ")\r\nOp Codes          (");
    Append(out, row ? row->mnemonic : "");
    Append(out, ")\r\n");
    WString dump;
    DumpFrame(frame, true, dump);
    out.Append(dump);
}

} // namespace zor
