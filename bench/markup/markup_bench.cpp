// Markup benchmark: markup_parse in plain mode over a UTF-8 markup file,
// with a program method as start handler that counts the elements. Each of
// five runs parses a fresh copy of the text (the parse cuts it); the best
// wall time of the parse alone is printed.
//
//   zor_markup_bench COUNTER.zor MARKUP.xml
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/locale_tables.h"
#include "stdlib/std_dispatch.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/invoke.h"

namespace {

// CMarkupParser with only the start handler set.
struct ParserRecord {
    zor::WString** source;
    zor::MethodAddress* handlers[4]; // character, start element, end element, attribute
    bool rtti;
    bool xml_rules;
    void* classes;
    void* class_info;
    void* obj;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNTER.zor MARKUP.xml\n", argv[0]);
        return 2;
    }
    zor::FillLocaleTables();
    zor::Runtime runtime;
    zor::WString image;
    image.AssignNarrow(argv[1]);
    if (!runtime.Load(image)) return 1;
    std::ifstream file(argv[2], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    zor::WString text;
    text.AssignNarrow(""); // the file is ASCII: each byte is one unit
    text.Reserve(int32_t(bytes.size()));
    for (char byte : bytes) {
        char16_t unit = char16_t(uint8_t(byte));
        text.AppendUnits(&unit, 1);
    }

    zor::Frame frame;
    zor::Frame::InitBare(frame, runtime.main_stack.get());
    zor::NewObject(runtime, runtime.classes->Find(zor::NameHash("Counter")), frame);
    void* counter = reinterpret_cast<void*>(uintptr_t(runtime.main_stack->PopPointer()));
    zor::MethodAddress onStart{counter, runtime.code->FindMethod("Counter::OnStart")};
    zor::StdHandler parse = zor::FindStandardFunction("markup_parse");

    double best = 1e30;
    int32_t elements = 0;
    for (int run = 0; run < 5; ++run) {
        zor::WString source;
        source.Copy(text);
        zor::WString* cell = &source;
        ParserRecord record{
            &cell, {nullptr, &onStart, nullptr, nullptr}, false, false, nullptr, nullptr, nullptr};
        *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(counter) + 4) = 0;
        runtime.main_stack->PushPointer(&record);
        zor::StdCall call{frame, *runtime.main_stack, runtime};
        auto start = std::chrono::steady_clock::now();
        parse(call);
        std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        runtime.main_stack->PopInt();
        if (elapsed.count() < best) best = elapsed.count();
        elements = *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(counter) + 4);
    }
    std::printf("%-28s %9.1f ms  (%d elements)\n", "zor markup_parse", best, int(elements));
    return 0;
}
