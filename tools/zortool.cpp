// zortool: packs, unpacks, assembles and checks image files, and embeds
// them in copies of the runtime.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "loader/container.h"
#include "loader/error_report.h"
#include "loader/image_source.h"
#include "loader/tables.h"
#include "platform/module.h"
#include "platform/resource_update.h"
#include "tools/command_line.h"
#include "tools/image_check.h"
#include "tools/image_dump.h"
#include "tools/image_run.h"
#include "tools/instruction_text.h"
#include "tools/pe_resources.h"
#include "tools/profile.h"
#include "tools/reference.h"
#include "tools/report_location.h"
#include "tools/source_map.h"
#include "tools/zasm/line_map.h"
#include "tools/zasm/source_assembler.h"

#ifdef __SANITIZE_ADDRESS__
// A program's own blocks are the program's to free: the checking build's
// runs report no leaks unless ASAN_OPTIONS asks for them.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace {

using zor::cli::Command;
using zor::cli::Invocation;
using zor::cli::Takes;

// An exit code for a run that made error reports, under --strict.
constexpr int kStrictFailure = 70;

int Fail(const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    return 1;
}

int Fail(const std::string& path, const std::string& reason) {
    return Fail(path + ": " + reason);
}

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The whole file; false with the reason when it cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = ErrnoText("cannot read");
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !std::ferror(file);
    if (!ok) reason = ErrnoText("cannot read");
    std::fclose(file);
    return ok;
}

// False with the reason when the file cannot be written whole.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        reason = ErrnoText("cannot write");
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (!ok) reason = ErrnoText("cannot write");
    if (std::fclose(file) != 0 && ok) {
        reason = ErrnoText("cannot write");
        ok = false;
    }
    return ok;
}

int WriteOrFail(const std::string& path, const uint8_t* data, size_t size) {
    std::string reason;
    return WriteFile(path, data, size, reason) ? 0 : Fail(path, reason);
}

// The size test must come first, since the subtraction would wrap for a shorter text. For "a.zasm"
// and ".zasm" the comparison starts at 6 - 5 = 1. Case matters.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void IgnoreReport(const zor::WString&) {}

// Whether the runtime would find image text in the file; what the loader
// reports about it on the way is not shown.
bool HoldsImage(const std::string& path) {
    zor::SetReportSink(IgnoreReport);
    zor::WString source;
    source.AssignNarrow(path.c_str());
    zor::ImageBuffer text;
    bool whole = zor::ReadImageText(source, text);
    zor::SetReportSink(nullptr);
    return whole;
}

// Why a file is not of the kind a command takes, or "" when it is.
using KindCheck = std::string (*)(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads a file that the command takes; false when it cannot be read or is
// not of that kind, which is printed.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, KindCheck kind) {
    std::string reason;
    if (ReadFile(path, bytes, reason)) reason = kind(path, bytes);
    if (reason.empty()) return true;
    Fail(path, reason);
    return false;
}

std::string NotAnImage(const std::string& path, const std::vector<uint8_t>&) {
    if (HoldsImage(path)) return "";
    return EndsWith(path, ".zasm") ? "a .zasm source, not an image: assemble it first"
                                   : "not a Zor image: no image text inflates from it";
}

std::string NotASource(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (HoldsImage(path)) return "a Zor image, not a .zasm source";
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end())
        return "a binary file, not a .zasm source";
    return "";
}

std::string NotImageText(const std::string& path, const std::vector<uint8_t>&) {
    return HoldsImage(path) ? "already a Zor image" : "";
}

// Prints its own message on failure, so callers only pass the failure on as exit code 1.
bool Compress(const uint8_t* text, size_t size, zor::ImageBuffer& packed) {
    int status = zor::CompressInto(packed, text, int32_t(size));
    if (status == 0) return true;
    Fail("compression failed with status " + std::to_string(status));
    return false;
}

// The folders an include is looked for in after the including file's own:
// those named with -I, then the SDK's.
zor::zasm::SearchPath IncludeSearch(const Invocation& invocation) {
    zor::zasm::SearchPath search = invocation.Values("-I");
    search.push_back(ZOR_SDK_DIR);
    return search;
}

// How an assembled image is checked: not at all, for load errors, or for
// load errors and warnings alike (--werror).
enum class Checking { kOff, kErrors, kWarningsToo };

// Load errors and warnings of the image at the source lines they concern;
// true when there is nothing that `checking` fails on.
bool CheckLoads(const std::string& text, const zor::zasm::LineMap& origins, const char* in,
                Checking checking) {
    bool loads = true;
    for (const zor::CheckFinding& finding : zor::CheckImage(text)) {
        std::fprintf(stderr, "%s\n", zor::FindingText(finding, origins, in).c_str());
        loads &= finding.warning && checking != Checking::kWarningsToo;
    }
    return loads;
}

// Assembles and packs a source. Assembly errors go to stderr as
// "file:line:column: error: message", the load check's (unless `check` is
// off) as "file:line: error: message" or "file:line: warning: message".
bool AssembleImage(const std::string& in, const zor::zasm::SearchPath& search, Checking checking,
                   zor::ImageBuffer& packed) {
    std::vector<uint8_t> bytes;
    if (!ReadInput(in, bytes, NotASource)) return false;
    std::string text;
    zor::zasm::Error error;
    zor::zasm::LineMap origins;
    if (!zor::zasm::Assemble(in, zor::zasm::ReadFile, text, error, &origins, search)) {
        std::fprintf(stderr, "%s\n", error.Text().c_str());
        return false;
    }
    // The map of source lines goes at the end, in front of the final NUL.
    text.insert(text.size() - 1, zor::zasm::LineMapSection(origins));
    if (checking != Checking::kOff && !CheckLoads(text, origins, in.c_str(), checking))
        return false;
    return Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size(), packed);
}

int Reference(const Invocation& invocation) {
    std::string text = zor::ReferenceText();
    return WriteOrFail(invocation.arguments[0], reinterpret_cast<const uint8_t*>(text.data()),
                       text.size());
}

int Pack(const Invocation& invocation) {
    std::vector<uint8_t> text;
    if (!ReadInput(invocation.arguments[0], text, NotImageText)) return 1;
    zor::ImageBuffer packed;
    if (!Compress(text.data(), text.size(), packed)) return 1;
    return WriteOrFail(invocation.arguments[1], packed.data, size_t(packed.size));
}

// What is wrong with a container that does not inflate cleanly.
std::string Damage(zor::StreamEnd end, const std::vector<uint8_t>& packed) {
    if (!zor::HasContainerMagic(packed.data(), int32_t(packed.size())))
        return "not a container (it does not begin with \"zo\")";
    switch (end) {
    case zor::StreamEnd::kWrongChecksum: return "the checksum after the text is wrong or missing";
    case zor::StreamEnd::kCutShort: return "the data ends before the compressed text does";
    default: return "the compressed data is damaged";
    }
}

// A damaged container still gives the text that it could inflate.
int Unpack(const Invocation& invocation) {
    const std::string &in = invocation.arguments[0], &out = invocation.arguments[1];
    std::vector<uint8_t> packed;
    std::string reason;
    if (!ReadFile(in, packed, reason)) return Fail(in, reason);
    if (packed.size() > 0x7FFFFFFF) return Fail(in, "cannot read: larger than 2 GB");
    zor::ImageBuffer text;
    zor::StreamEnd end = zor::InflateImage(text, packed.data(), int32_t(packed.size()));
    if (end == zor::StreamEnd::kTooLarge)
        return Fail(in, "the text is larger than 1 GB; nothing written");
    if (int failed = WriteOrFail(out, text.data, size_t(text.size))) return failed;
    if (end == zor::StreamEnd::kClean) return 0;
    return Fail(in, Damage(end, packed) + "; " + out + " holds the " + std::to_string(text.size) +
                        " bytes of text inflated");
}

int Assemble(const Invocation& invocation) {
    zor::ImageBuffer packed;
    Checking checking = invocation.Has("--no-check") ? Checking::kOff
                        : invocation.Has("--werror") ? Checking::kWarningsToo
                                                     : Checking::kErrors;
    if (!AssembleImage(invocation.arguments[0], IncludeSearch(invocation), checking, packed))
        return 1;
    return WriteOrFail(invocation.arguments[1], packed.data, size_t(packed.size));
}

// Keeps ASCII and turns each other UTF-16 unit into '?', so a surrogate pair becomes two of them.
std::string Narrow(const std::u16string& wide) {
    std::string text;
    for (char16_t unit : wide)
        text += char(unit < 0x80 ? unit : '?');
    return text;
}

// zor.exe beside zortool, or in the host folder of zortool's build tree.
std::string DefaultRuntime() {
    std::string self = Narrow(zor::platform::ExecutablePath());
    // The + 1 keeps the separator: "C:\bin\zortool.exe" has its last one at index 6, which gives
    // the 7 characters "C:\bin\". Without a separator, npos + 1 wraps to 0 and the folder is
    // empty.
    std::string folder = self.substr(0, self.find_last_of("/\\") + 1);
    // The order matters: a runtime beside the tool wins over one in the build tree. Opening the
    // file serves only to learn whether it is there.
    for (const char* candidate : {"zor.exe", "../host/zor.exe"}) {
        if (std::FILE* file = std::fopen((folder + candidate).c_str(), "rb")) {
            std::fclose(file);
            return folder + candidate;
        }
    }
    // Embed takes the empty path as "none found" and asks for --runtime.
    return "";
}

// The runtime's bytes with `image` as its "BIN" resource, written to `part`,
// through the system's resource service where there is one.
bool WithImage(const std::vector<uint8_t>& runtime, std::vector<zor::pe::Resource> resources,
               const std::vector<uint8_t>& image, const std::string& part, std::string& reason) {
#ifdef _WIN32
    (void)resources;
    if (!WriteFile(part, runtime.data(), runtime.size(), reason)) return false;
    zor::WString widePart;
    widePart.AssignNarrow(part.c_str());
    if (zor::platform::UpdateDataResource(widePart.CStr(), u"BIN", zor::pe::kEnglishUs,
                                          image.data(), uint32_t(image.size())))
        return true;
    reason = "cannot write: the resource update failed";
    return false;
#else
    zor::pe::SetResource(resources,
                         {{zor::pe::kRcData, {}}, {0, u"BIN"}, zor::pe::kEnglishUs, 0, image});
    std::vector<uint8_t> out;
    std::string error;
    if (!zor::pe::WriteResources(runtime, resources, out, error)) {
        reason = "cannot write: " + error;
        return false;
    }
    return WriteFile(part, out.data(), out.size(), reason);
#endif
}

// The image of a program to embed: a source assembled and checked, or an
// image file as it is.
bool ProgramImage(const Invocation& invocation, std::vector<uint8_t>& image) {
    const std::string& program = invocation.arguments[0];
    if (EndsWith(program, ".zasm")) {
        zor::ImageBuffer packed;
        if (!AssembleImage(program, IncludeSearch(invocation), Checking::kErrors, packed))
            return false;
        image.assign(packed.data, packed.data + packed.size);
        return true;
    }
    return ReadInput(program, image, NotAnImage);
}

// A copy of the runtime that runs the program (an image or a source) from
// its own "BIN" resource. OUT appears whole or not at all.
int Embed(const Invocation& invocation) {
    const std::string& out = invocation.arguments[1];
    std::vector<uint8_t> image;
    if (!ProgramImage(invocation, image)) return 1;
    std::string runtimePath = invocation.Value("--runtime", DefaultRuntime());
    if (runtimePath.empty()) return Fail("no zor.exe beside zortool: name one with --runtime");
    std::vector<uint8_t> runtime;
    std::string reason;
    if (!ReadFile(runtimePath, runtime, reason)) return Fail(runtimePath, reason);
    std::vector<zor::pe::Resource> resources;
    if (!zor::pe::ReadResources(runtime, resources, reason)) return Fail(runtimePath, reason);
    std::string part = out + ".part";
    if (!WithImage(runtime, std::move(resources), image, part, reason)) {
        std::remove(part.c_str());
        return Fail(out, reason);
    }
    std::remove(out.c_str());
    if (std::rename(part.c_str(), out.c_str()) != 0) {
        reason = ErrnoText("cannot write");
        std::remove(part.c_str());
        return Fail(out, reason);
    }
    return 0;
}

// The image that dump lists, for the places of its load reports.
const zor::SourceMap* gDumpSource = nullptr;

// Loading problems go to standard error instead of a box and a file, and
// their place in the source after them.
void PrintReport(const zor::WString& message) {
    std::string text = zor::Utf8Text(message), plain;
    for (char c : text)
        if (c != '\r') plain += c;
    std::fprintf(stderr, "warning: load report:%s\n", plain.c_str());
    std::fprintf(stderr, "%s\n", zor::ReportLocationText(*gDumpSource, text, "warning").c_str());
}

// Reads and parses the image with the runtime's own loader; no program code runs.
int Dump(const Invocation& invocation) {
    const std::string& in = invocation.arguments[0];
    bool method = invocation.Has("--method"), cls = invocation.Has("--class");
    if (method && cls) {
        std::fprintf(stderr, "error: dump: --method and --class exclude each other\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadInput(in, bytes, NotAnImage)) return 1;
    zor::SourceMap source = zor::SourceMap::OfImageFile(in);
    gDumpSource = &source;
    zor::SetReportSink(PrintReport);
    zor::Runtime runtime;
    zor::WString path;
    path.AssignNarrow(in.c_str());
    runtime.ReadAndParse(path);
    if (!method && !cls) {
        zor::DumpImage(runtime, source, stdout);
        return 0;
    }
    std::string name = invocation.Value(method ? "--method" : "--class");
    if (method ? zor::DumpMethod(runtime, source, name.c_str(), stdout)
               : zor::DumpClass(runtime, source, name.c_str(), stdout))
        return 0;
    return Fail(in, std::string(method ? "no method '" : "no class '") + name + "'");
}

// Whether the image defines a method of that full name; read with the
// runtime's loader, no library loaded, nothing reported.
bool DefinesMethod(const std::string& image, const std::string& name) {
    zor::SetReportSink(IgnoreReport);
    bool found = false;
    {
        zor::Runtime runtime;
        runtime.procs->load_libraries = false;
        zor::WString path;
        path.AssignNarrow(image.c_str());
        runtime.ReadAndParse(path);
        found = runtime.code->FindMethod(name.c_str()) != nullptr;
    }
    zor::SetReportSink(nullptr);
    return found;
}

#ifdef ZOR_TRACE
// The run, traced to standard error or profiled into a folder as asked;
// the profile's files are written after it, even when the program failed.
int32_t ObservedRun(const std::string& image, const Invocation& invocation,
                    const zor::SourceMap& source, std::string& reason) {
    const std::string folder = invocation.Value("--profile");
    if (invocation.Has("--trace")) zor::StartTrace(stderr, invocation.Value("--trace"), source);
    if (invocation.Has("--profile")) zor::StartProfile(source);
    int32_t exitCode = zor::RunImage(image, source);
    if (invocation.Has("--trace")) zor::StopTrace();
    if (!invocation.Has("--profile")) return exitCode;
    if (!zor::StopProfile().Write(folder, reason)) return exitCode;
    std::string written;
    for (const std::string& path : zor::ProfileFiles(folder))
        written += " " + path;
    std::fprintf(stderr, "profile:%s\n", written.c_str());
    return exitCode;
}
#endif

// Runs an image as zor.exe would, traced or profiled where the build has
// the interpreter's trace hook; under --strict a run that made error reports
// ends with kStrictFailure.
int Run(const Invocation& invocation) {
    const std::string& image = invocation.arguments[0];
    bool trace = invocation.Has("--trace"), profile = invocation.Has("--profile");
#ifndef ZOR_TRACE
    if (trace || profile) {
        std::fprintf(stderr, "error: run: %s exists in the checking (linux-i386) build only\n",
                     trace ? "--trace" : "--profile");
        return 2;
    }
#endif
    if (trace && profile) {
        std::fprintf(stderr, "error: run: --trace and --profile exclude each other\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadInput(image, bytes, NotAnImage)) return 1;
    std::string method = invocation.Value("--trace");
    if (!method.empty() && !DefinesMethod(image, method))
        return Fail(image, "no method '" + method + "' to trace");
    std::string reason;
    if (profile && !zor::PrepareProfileFolder(invocation.Value("--profile"), reason))
        return Fail(reason);
    zor::SourceMap source = zor::SourceMap::OfImageFile(image);
    int32_t reportsBefore = zor::ReportCount();
#ifdef ZOR_TRACE
    int32_t exitCode = ObservedRun(image, invocation, source, reason);
    if (!reason.empty()) return Fail(reason);
#else
    int32_t exitCode = zor::RunImage(image, source);
#endif
    int32_t reports = zor::ReportCount() - reportsBefore;
    if (!invocation.Has("--strict") || reports == 0) return exitCode;
    std::fprintf(stderr, "error: %s: the run made %d error report%s (exit code %d)\n",
                 image.c_str(), int(reports), reports == 1 ? "" : "s", int(exitCode));
    return kStrictFailure;
}

// Where an error report that a run of the image wrote points in its source.
int Locate(const Invocation& invocation) {
    const std::string &image = invocation.arguments[0], &file = invocation.arguments[1];
    std::vector<uint8_t> bytes, report;
    if (!ReadInput(image, bytes, NotAnImage)) return 1;
    std::string reason;
    if (!ReadFile(file, report, reason)) return Fail(file, reason);
    std::string text(report.begin(), report.end());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3); // the byte order mark
    zor::SourceMap source = zor::SourceMap::OfImageFile(image);
    std::printf("%s\n", zor::ReportLocationText(source, text).c_str());
    return 0;
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"asm",
         2,
         {{"--no-check", Takes::Nothing}, {"--werror", Takes::Nothing}, {"-I", Takes::Value}},
         "asm IN.zasm OUT.zor [--no-check | --werror] [-I DIR]...",
         "assemble a source into an image, checked by the runtime's loader",
         "Assembles the source, its includes followed, and packs it into an image.\n"
         "Mistakes are printed as file:line:column: message at the line written;\n"
         "then the runtime's loader reads the image (no library loaded, no code\n"
         "run) and prints its load errors and warnings as file:line: message. An\n"
         "error writes no image.\n"
         "An include that is not beside the file that includes it is looked for\n"
         "in the -I folders, in order, and then in the SDK folder (" ZOR_SDK_DIR ").\n"
         "\n"
         "  --no-check  write the image without the loader's check\n"
         "  --werror    fail on warnings as on errors\n"
         "  -I DIR      look for includes in DIR as well (may be repeated)\n",
         Assemble},
        {"dump",
         1,
         {{"--method", Takes::Value}, {"--class", Takes::Value}},
         "dump IN.zor [--method NAME | --class NAME]",
         "list what the loader made of an image",
         "Lists the image as the runtime's loader read it; no code runs.\n"
         "\n"
         "  --method NAME  one method's decoded body, jump targets as labels\n"
         "  --class NAME   one class's laid-out fields and its virtual methods\n",
         Dump},
        {"embed",
         2,
         {{"--runtime", Takes::Value}, {"-I", Takes::Value}},
         "embed PROGRAM.zor|PROGRAM.zasm OUT.exe [--runtime zor.exe] [-I DIR]...",
         "write a copy of zor.exe that runs the program",
         "Writes a copy of zor.exe whose \"BIN\" resource is the program (a source is\n"
         "assembled and checked first, as asm does).\n"
         "\n"
         "  --runtime EXE  the zor.exe to copy (default: the one beside zortool)\n"
         "  -I DIR         look for includes in DIR as well (may be repeated)\n",
         Embed},
        {"locate",
         2,
         {},
         "locate IMAGE.zor REPORT.txt",
         "name the source line of an error report of a run",
         "Prints where an error report file that a run of the image wrote points in\n"
         "the source, as file:line: error: message (the image text's own line when\n"
         "the image was not made by zortool asm).\n",
         Locate},
        {"pack",
         2,
         {},
         "pack IN.txt OUT.zor",
         "compress image text into an image",
         "Compresses image text (as unpack writes it) into an image.\n",
         Pack},
        {"reference",
         1,
         {},
         "reference OUT.md",
         "write the language reference from the runtime's tables",
         "Writes the reference of every instruction (its operand, what it pops and\n"
         "pushes, what it does) as Markdown, made from the runtime's own tables:\n"
         "docs/reference.md is this command's output.\n",
         Reference},
        {"run",
         1,
         {{"--trace", Takes::OptionalValue},
          {"--profile", Takes::Value},
          {"--strict", Takes::Nothing}},
         "run IMAGE.zor [--trace[=METHOD] | --profile OUT] [--strict]",
         "run an image as zor.exe does",
         "Runs the image the way zor.exe does, on this platform; the exit code is\n"
         "the program's. Message boxes go to standard error in the linux build,\n"
         "report files lie beside the image.\n"
         "\n"
         "  --trace         print every instruction run to standard error\n"
         "                  (the checking build only)\n"
         "  --trace=METHOD  only those of the method of that full name\n"
         "  --profile OUT   count what the run spent where (the checking build\n"
         "                  only) and write it to the folder OUT, made if missing:\n"
         "    methods.txt    per method: calls, its own instructions, those with\n"
         "                   the calls it made, own and total milliseconds\n"
         "    lines.txt      per source line (file:line): instructions, milliseconds\n"
         "    stacks.folded  the call stacks, one 'WinMain;Caller;Callee N' line\n"
         "                   per distinct stack, N the instructions run with it\n"
         "                   (the collapsed format that flame-graph tools read)\n"
         "    flame.svg      a flame graph of those stacks\n"
         "                  Instruction counts are exact; times are wall time, each\n"
         "                  instruction's up to the next one of its method's run\n"
         "                  (a call's with what follows the callee's end).\n"
         "  --strict        exit with 70 when the run made any error report\n",
         Run},
        {"unpack",
         2,
         {},
         "unpack IN.zor OUT.txt",
         "inflate an image into its text",
         "Inflates an image into its image text.\n",
         Unpack},
    };
    return commands;
}

} // namespace

int main(int argc, char** argv) {
    return zor::cli::Run("zortool", ZOR_VERSION, Commands(), argc, argv);
}
