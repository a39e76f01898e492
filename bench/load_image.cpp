// Load benchmark: a generated image of many methods, timed through the real
// loader against inflating the same container alone.
//   zor_load_bench [METHODS [RUNS]]   (10000 methods, the best of 5 runs)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/runtime.h"
#include "loader/container.h"
#include "loader/error_report.h"

namespace {

// Builds the text of an image with 50 classes and deals the methods out to them in turn: M0 to C0,
// M1 to C1, M50 to C0 again. Each method counts 102 instructions, namely its header line, ten
// rounds of ten and the return, so 10000 methods give 1020000.
std::string GenerateImage(int methods, int* instructions) {
    std::string text = "[MANIFEST]\r\nproject:name \"bench\"\r\n[/MANIFEST]\r\n[METADATA]\r\n"
                       "type i int int System\r\nclass object object 0 System\r\n"
                       "0 2 p CClass FClassInfo 0\r\n";
    for (int c = 0; c < 50; ++c) {
        std::string name = "C" + std::to_string(c);
        text += "class " + name + " object 0 App\r\n0 1 i int FA 0\r\n0 1 d double FB 0\r\n";
        text += "0 1 s string FC 0\r\n2 0 i int A FA FA n\r\n";
    }
    text += "[/METADATA]\r\n[SOURCE]\r\n";
    int count = 0;
    // With 0 methods the body is skipped, and with it the modulo by methods further down.
    for (int m = 0; m < methods; ++m) {
        std::string cls = "C" + std::to_string(m % 50);
        text += "method " + cls + "::M" + std::to_string(m) + ".[f:1][p:01][r:i][v:iisd]\r\n";
        ++count;
        for (int k = 0; k < 10; ++k) {
            text += "ldvint 0\r\nldint 12345\r\nadd\r\nstvint 1\r\nldvptr 0\r\nldpint " + cls +
                    ".FA\r\nldstr \"some text, with. punctuation\"\r\nlddbl 3.25\r\ncmp 3\r\n"
                    "call " +
                    cls + "::M" + std::to_string((m + 1) % methods) + "\r\n";
            count += 10;
        }
        text += "return\r\n";
        ++count;
    }
    text += "[/SOURCE]\r\n";
    // Added as a character, so size() counts the NUL and it is packed with the text.
    text += '\0';
    *instructions = count;
    return text;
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
    int methods = argc > 1 ? std::atoi(argv[1]) : 10000;
    // One run for instruction counts (callgrind), the best of five for time.
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    int instructions = 0;
    std::string text = GenerateImage(methods, &instructions);
    zor::ImageBuffer packed;
    // Packed and written once, outside the timing, since both measurements use the same file.
    zor::CompressInto(packed, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    const char16_t* path = u"load_bench.zor";
    std::FILE* file = std::fopen("load_bench.zor", "wb");
    std::fwrite(packed.data, 1, size_t(packed.size), file);
    std::fclose(file);

    // The empty sink drops what is reported, so the output holds only the figures.
    zor::SetReportSink([](const zor::WString&) {});
    double inflate = BestSeconds(runs, [&] {
        zor::ImageBuffer out;
        zor::ReadAndInflate(out, path);
    });
    // A fresh Runtime in each run puts building it and tearing it down inside the time.
    double load = BestSeconds(runs, [&] {
        zor::Runtime runtime;
        zor::WString source;
        source.AssignWide(path);
        runtime.Load(source);
    });
    std::remove("load_bench.zor");
    std::printf("image: %d instructions, %d bytes of text, %d bytes packed\n", instructions,
                int(text.size()), int(packed.size));
    std::printf("%-28s %8.1f ms\n", "read and inflate", inflate * 1000);
    // Seconds become milliseconds: a load of 0.3 s against 0.02 s for inflating prints 300.0 ms
    // and 15.0x.
    std::printf("%-28s %8.1f ms  (%.1fx inflating)\n", "load (parse, assemble, free)", load * 1000,
                load / inflate);
    return 0;
}
