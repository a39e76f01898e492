// markup_parse in rtti mode and class_serialize: the input's bytes, one per
// unit, are the command line of the program in markup_rtti.zasm, which
// parses it into objects of its classes, serialises them and parses the
// result back (see the program).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_session.h"
#include "tools/zasm/source_assembler.h"

namespace {

const std::string& ProgramText() {
    static const std::string text = [] {
        std::string assembled;
        zor::zasm::Error error;
        if (!zor::zasm::Assemble(ZOR_FUZZ_SOURCE "/markup_rtti.zasm", zor::zasm::ReadFile,
                                 assembled, error)) {
            std::fprintf(stderr, "%s\n", error.Text().c_str());
            std::abort();
        }
        return assembled;
    }();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& program = ProgramText();
    zor::fuzz::Session session(zor::fuzz::Reach::kCollections);
    if (!session.LoadText(reinterpret_cast<const uint8_t*>(program.data()), program.size()))
        std::abort(); // the program is the target's own
    std::u16string markup(data, data + size);
    session.runtime.system.CmdLine->Clear();
    session.runtime.system.CmdLine->AppendUnits(markup.data(), int32_t(markup.size()));
    session.RunWinMain();
    return 0;
}
