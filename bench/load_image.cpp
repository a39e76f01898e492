// Load benchmark: a generated program of many methods with the system
// prelude, timed through the real loader (read, inflate, parse, assemble,
// bind, link, free) against the empty program and against inflating alone.
// A load that fails or reports anything ends the run with exit code 1.
//   zor_load_bench [METHODS [RUNS]]   (4000 methods, about 10 MB of text;
//                                      the best of 5 runs)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/runtime.h"
#include "loader/container.h"
#include "loader/error_report.h"
#include "tools/zasm/source_assembler.h"

namespace {

constexpr int kClasses = 50;
constexpr int kGroupsPerMethod = 9;

// One group of a method body: local, field, string and double arithmetic
// and a guarded direct call of the next method of the same class.
std::string Group(const std::string& cls, int group, int callee) {
    std::string skip = "@skip" + std::to_string(group);
    return "ldvint 0\nldint 12345\nadd\nstvint 1\n"
           "ldarg 0\nldpint " +
           cls + ".FA\nldvint 1\nadd\nldarg 0\nstpint " + cls +
           ".FA\n"
           "ldvstr 2\nldstr \"some text, with. punctuation\"\nadd\nstvstr 2\n"
           "lddbl 3.25\nldvdbl 3\nmul\nstvdbl 3\n"
           "ldvint 1\nldint 100\nblt\ncmp " +
           skip + "\nldvint 1\nldarg 0\ncall " + cls + "::M" + std::to_string(callee) +
           "\nstvint 1\n" + skip + ":\n";
}

// A program source with the system prelude: `metadata` lines of its own and
// `methods` after the system classes' methods, then an empty WinMain.
std::string ProgramSource(const std::string& sdk, const std::string& metadata,
                          const std::string& methods) {
    return "[METADATA]\ninclude \"" + sdk + "system.zasm\"\n" + metadata +
           "[/METADATA]\n[SOURCE]\ninclude \"" + sdk + "system_methods.zasm\"\n" + methods +
           "method WinMain.[f:1][p:04][r:i][v:pppi]\nldint 0\nreturn\n[/SOURCE]\n";
}

std::string GeneratedSource(const std::string& sdk, int methods) {
    std::string metadata;
    std::string code;
    for (int c = 0; c < kClasses; ++c) {
        std::string name = "C" + std::to_string(c);
        metadata += "class " + name + " object 0 App\n0 1 i int FA 0\n0 1 d double FB 0\n";
        metadata += "0 1 s string FC 0\n2 0 i int A FA FA n\n";
        code += "method " + name + "::" + name + ".[f:1][p:00][r:n][v:]\ncreate object\nret\n";
    }
    for (int m = 0; m < methods; ++m) {
        std::string cls = "C" + std::to_string(m % kClasses);
        code += "method " + cls + "::M" + std::to_string(m) + ".[f:1][p:01][r:i][v:iisd]\n";
        // The next method of the same class, so that self fits the callee.
        int callee = m + kClasses < methods ? m + kClasses : m % kClasses;
        for (int g = 0; g < kGroupsPerMethod; ++g)
            code += Group(cls, g, callee);
        code += "ldvint 1\nreturn\n";
    }
    return ProgramSource(sdk, metadata, code);
}

// The image text of a source that exists only in memory; its includes are
// read from the file system. Exits when the source does not assemble.
std::string Assemble(const std::string& source) {
    const std::string path = "load_bench.zasm";
    zor::zasm::Reader read = [&](const std::string& file, std::string& contents) {
        // The assembler hands the path back normalised.
        if (file.size() < path.size() ||
            file.compare(file.size() - path.size(), path.size(), path) != 0)
            return zor::zasm::ReadFile(file, contents);
        contents = source;
        return true;
    };
    std::string text;
    zor::zasm::Error error;
    if (!zor::zasm::Assemble(path, read, text, error)) {
        std::fprintf(stderr, "the generated program does not assemble: %s\n", error.Text().c_str());
        std::exit(1);
    }
    return text;
}

// The image text packed into a container file.
int WriteImage(const char* file, const std::string& text) {
    zor::ImageBuffer packed;
    zor::CompressInto(packed, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    std::FILE* out = std::fopen(file, "wb");
    if (!out || std::fwrite(packed.data, 1, size_t(packed.size), out) != size_t(packed.size)) {
        std::fprintf(stderr, "cannot write %s\n", file);
        std::exit(1);
    }
    std::fclose(out);
    return packed.size;
}

int gReports = 0;

void CountReport(const zor::WString& message) {
    if (++gReports > 3) return;
    std::string text;
    for (int32_t i = 0; i < message.length; ++i)
        text += char(message.buffer[i] < 0x80 ? message.buffer[i] : '?');
    std::fprintf(stderr, "load report: %s\n", text.c_str());
}

// One load of the image and its teardown; exits when the load fails or
// reports anything, so that no run times an image that does not load.
void LoadChecked(const char16_t* path) {
    zor::Runtime runtime;
    zor::WString source;
    source.AssignWide(path);
    bool loaded = runtime.Load(source);
    if (!loaded || gReports > 0) {
        std::fprintf(stderr, "%s (%d load reports)\n",
                     loaded ? "the image loads with reports" : "the image does not load", gReports);
        std::exit(1);
    }
}

// Takes the fastest run, as other load on the machine tends to add time. The clock is read after
// work returns, so destroying its locals counts too. With runs at 0 or below the result is 1e30.
template <typename F> double BestSeconds(int runs, F work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() < best) best = elapsed.count();
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    int methods = argc > 1 ? std::atoi(argv[1]) : 4000;
    // One run for instruction counts (callgrind), the best of five for time.
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (methods < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [METHODS [RUNS]]\n", argv[0]);
        return 2;
    }
    std::string here = __FILE__;
    std::string sdk = here.substr(0, here.find_last_of("/\\") + 1) + "../sdk/";
    std::string text = Assemble(GeneratedSource(sdk, methods));
    std::string empty = Assemble(ProgramSource(sdk, "", ""));
    int packed = WriteImage("load_bench.zor", text);
    WriteImage("load_empty.zor", empty);
    const char16_t* path = u"load_bench.zor";
    const char16_t* emptyPath = u"load_empty.zor";

    zor::SetReportSink(CountReport);
    double inflate = BestSeconds(runs, [&] {
        zor::ImageBuffer out;
        zor::ReadAndInflate(out, path);
    });
    double loadEmpty = BestSeconds(runs, [&] { LoadChecked(emptyPath); });
    double load = BestSeconds(runs, [&] { LoadChecked(path); });
    std::remove("load_bench.zor");
    std::remove("load_empty.zor");
    std::printf("image: %d methods, %d bytes of text, %d bytes packed\n", methods, int(text.size()),
                packed);
    std::printf("%-34s %8.1f ms\n", "read and inflate", inflate * 1000);
    std::printf("%-34s %8.1f ms\n", "load the empty program", loadEmpty * 1000);
    std::printf("%-34s %8.1f ms  (%.1f ms more than the empty program)\n",
                "load the image (parse .. link, free)", load * 1000, (load - loadEmpty) * 1000);
    return 0;
}
