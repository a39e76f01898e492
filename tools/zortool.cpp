// zortool: packs, unpacks, assembles and checks image files, and embeds
// them in copies of the runtime.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "loader/container.h"
#include "loader/error_report.h"
#include "platform/module.h"
#include "platform/resource_update.h"
#include "tools/image_check.h"
#include "tools/image_dump.h"
#include "tools/image_run.h"
#include "tools/pe_resources.h"
#include "tools/zasm/source_assembler.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return true;
}

bool WriteFile(const char* path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zortool: %s\n", message.c_str());
    return 1;
}

bool Compress(const uint8_t* text, size_t size, zor::ImageBuffer& packed) {
    int status = zor::CompressInto(packed, text, int32_t(size));
    if (status == 0) return true;
    Fail("compression failed with status " + std::to_string(status));
    return false;
}

int WriteImage(const zor::ImageBuffer& packed, const char* out) {
    if (!WriteFile(out, packed.data, size_t(packed.size)))
        return Fail(std::string("cannot write ") + out);
    return 0;
}

int Pack(const char* in, const char* out) {
    std::vector<uint8_t> text;
    if (!ReadFile(in, text)) return Fail(std::string("cannot read ") + in);
    zor::ImageBuffer packed;
    return Compress(text.data(), text.size(), packed) ? WriteImage(packed, out) : 1;
}

// What is wrong with a container that does not inflate cleanly.
const char* Damage(zor::StreamEnd end, const std::vector<uint8_t>& packed) {
    if (!zor::HasContainerMagic(packed.data(), int32_t(packed.size())))
        return "not a container (it does not begin with \"zo\")";
    switch (end) {
    case zor::StreamEnd::kWrongChecksum: return "the checksum after the text is wrong or missing";
    case zor::StreamEnd::kCutShort: return "the data ends before the compressed text does";
    default: return "the compressed data is damaged";
    }
}

// A damaged container still gives the text that it could inflate.
int Unpack(const char* in, const char* out) {
    std::vector<uint8_t> packed;
    if (!ReadFile(in, packed) || packed.size() > 0x7FFFFFFF)
        return Fail(std::string("cannot read ") + in);
    zor::ImageBuffer text;
    zor::StreamEnd end = zor::InflateImage(text, packed.data(), int32_t(packed.size()));
    if (end == zor::StreamEnd::kTooLarge)
        return Fail(std::string(in) + ": the text is larger than 1 GB; nothing written");
    if (!WriteFile(out, text.data, size_t(text.size)))
        return Fail(std::string("cannot write ") + out);
    if (end == zor::StreamEnd::kClean) return 0;
    return Fail(std::string(in) + ": " + Damage(end, packed) + "; " + out + " holds the " +
                std::to_string(text.size) + " bytes of text inflated");
}

// Load errors and warnings of the image at the source lines they concern;
// true when there is no error.
bool CheckLoads(const std::string& text, const zor::zasm::LineMap& origins, const char* in) {
    bool loads = true;
    for (const zor::CheckFinding& finding : zor::CheckImage(text)) {
        std::fprintf(stderr, "%s\n", zor::FindingText(finding, origins, in).c_str());
        loads &= finding.warning;
    }
    return loads;
}

// Assembles and packs a source. Assembly errors go to stderr as
// "file:line: message"; so do the load check's, unless `check` is off.
bool AssembleImage(const char* in, bool check, zor::ImageBuffer& packed) {
    std::string text;
    zor::zasm::Error error;
    zor::zasm::LineMap origins;
    if (!zor::zasm::Assemble(in, zor::zasm::ReadFile, text, error, &origins)) {
        std::fprintf(stderr, "%s\n", error.Text().c_str());
        return false;
    }
    if (check && !CheckLoads(text, origins, in)) return false;
    return Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size(), packed);
}

int Assemble(const char* in, const char* out, bool check) {
    zor::ImageBuffer packed;
    return AssembleImage(in, check, packed) ? WriteImage(packed, out) : 1;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Narrow(const std::u16string& wide) {
    std::string text;
    for (char16_t unit : wide)
        text += char(unit < 0x80 ? unit : '?');
    return text;
}

// zor.exe beside zortool, or in the host folder of zortool's build tree.
std::string DefaultRuntime() {
    std::string self = Narrow(zor::platform::ExecutablePath());
    std::string folder = self.substr(0, self.find_last_of("/\\") + 1);
    for (const char* candidate : {"zor.exe", "../host/zor.exe"}) {
        if (std::FILE* file = std::fopen((folder + candidate).c_str(), "rb")) {
            std::fclose(file);
            return folder + candidate;
        }
    }
    return "";
}

// The runtime's bytes with `image` as its "BIN" resource, through the
// system's resource service where there is one.
bool WithImage(const std::vector<uint8_t>& runtime, std::vector<zor::pe::Resource> resources,
               const std::vector<uint8_t>& image, const std::string& part, std::string& error) {
#ifdef _WIN32
    (void)resources;
    zor::WString widePart;
    widePart.AssignNarrow(part.c_str());
    if (!WriteFile(part.c_str(), runtime.data(), runtime.size())) {
        error = "cannot write " + part;
        return false;
    }
    if (zor::platform::UpdateDataResource(widePart.CStr(), u"BIN", zor::pe::kEnglishUs,
                                          image.data(), uint32_t(image.size())))
        return true;
    error = "the resource update of " + part + " failed";
    return false;
#else
    zor::pe::SetResource(resources,
                         {{zor::pe::kRcData, {}}, {0, u"BIN"}, zor::pe::kEnglishUs, 0, image});
    std::vector<uint8_t> out;
    if (!zor::pe::WriteResources(runtime, resources, out, error)) return false;
    if (WriteFile(part.c_str(), out.data(), out.size())) return true;
    error = "cannot write " + part;
    return false;
#endif
}

// A copy of the runtime that runs `program` (an image or a source) from its
// own "BIN" resource. OUT appears whole or not at all.
int Embed(const char* program, const char* out, std::string runtimePath) {
    std::vector<uint8_t> image;
    if (EndsWith(program, ".zasm")) {
        zor::ImageBuffer packed;
        if (!AssembleImage(program, true, packed)) return 1;
        image.assign(packed.data, packed.data + packed.size);
    } else if (!ReadFile(program, image)) {
        return Fail(std::string("cannot read ") + program);
    }
    if (runtimePath.empty()) runtimePath = DefaultRuntime();
    if (runtimePath.empty()) return Fail("no zor.exe beside zortool: name one with --runtime");
    std::vector<uint8_t> runtime;
    if (!ReadFile(runtimePath.c_str(), runtime)) return Fail("cannot read " + runtimePath);
    std::vector<zor::pe::Resource> resources;
    std::string error;
    if (!zor::pe::ReadResources(runtime, resources, error)) return Fail(runtimePath + ": " + error);
    std::string part = std::string(out) + ".part";
    if (!WithImage(runtime, std::move(resources), image, part, error)) {
        std::remove(part.c_str());
        return Fail(error);
    }
    std::remove(out);
    if (std::rename(part.c_str(), out) != 0) {
        std::remove(part.c_str());
        return Fail(std::string("cannot write ") + out);
    }
    return 0;
}

// Loading problems go to standard error instead of a box and a file.
void PrintReport(const zor::WString& message) {
    std::string text;
    for (int32_t i = 0; i < message.length; ++i)
        if (message.buffer[i] != u'\r')
            text += char(message.buffer[i] < 0x80 ? message.buffer[i] : '?');
    std::fprintf(stderr, "zortool: load report:%s\n", text.c_str());
}

// Reads and parses the image with the runtime's own loader; no program code runs.
int Dump(const char* in, const char* part, const char* name) {
    zor::SetReportSink(PrintReport);
    zor::Runtime runtime;
    zor::WString path;
    path.AssignNarrow(in);
    runtime.ReadAndParse(path);
    if (!part) {
        zor::DumpImage(runtime, stdout);
        return 0;
    }
    bool method = std::strcmp(part, "--method") == 0;
    if (method ? zor::DumpMethod(runtime, name, stdout) : zor::DumpClass(runtime, name, stdout))
        return 0;
    return Fail(std::string(method ? "no method " : "no class ") + name + " in " + in);
}

// Runs an image as zor.exe would; `--trace` or `--trace=METHOD` traces it
// where the build has the interpreter's trace hook.
int Run(int argc, char** argv) {
    if (argc == 3) return zor::RunImage(argv[2]);
#ifdef ZOR_TRACE
    std::string option = argv[3];
    if (argc == 4 && (option == "--trace" || option.compare(0, 8, "--trace=") == 0)) {
        zor::StartTrace(stderr, option.size() > 8 ? option.substr(8) : "");
        int32_t exitCode = zor::RunImage(argv[2]);
        zor::StopTrace();
        return exitCode;
    }
#endif
    std::fprintf(stderr,
                 "zortool: run takes an image and, in the checking build, --trace[=METHOD]\n");
    return 2;
}

const char kUsage[] = "usage: zortool pack IN.txt OUT.zor\n"
                      "       zortool unpack IN.zor OUT.txt\n"
                      "       zortool asm IN.zasm OUT.zor [--no-check]\n"
                      "       zortool dump IN.zor [--method NAME | --class NAME]\n"
                      "       zortool embed PROGRAM.zor|PROGRAM.zasm OUT.exe [--runtime zor.exe]\n"
                      "       zortool run IMAGE.zor [--trace[=METHOD]]\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "asm") == 0) return Assemble(argv[2], argv[3], true);
    if (argc == 5 && std::strcmp(argv[1], "asm") == 0 && std::strcmp(argv[4], "--no-check") == 0)
        return Assemble(argv[2], argv[3], false);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], nullptr, nullptr);
    if (argc == 5 && std::strcmp(argv[1], "dump") == 0 &&
        (std::strcmp(argv[3], "--method") == 0 || std::strcmp(argv[3], "--class") == 0))
        return Dump(argv[2], argv[3], argv[4]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "embed") == 0) return Embed(argv[2], argv[3], "");
    if (argc == 6 && std::strcmp(argv[1], "embed") == 0 && std::strcmp(argv[4], "--runtime") == 0)
        return Embed(argv[2], argv[3], argv[5]);
    std::fputs(kUsage, stderr);
    return 2;
}
