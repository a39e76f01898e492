// zortool: packs, unpacks, assembles and checks image files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "loader/container.h"
#include "loader/error_report.h"
#include "tools/image_check.h"
#include "tools/image_dump.h"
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
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zortool: %s\n", message.c_str());
    return 1;
}

// Compresses image text into a container file.
int WritePacked(const uint8_t* text, size_t size, const char* out) {
    zor::ImageBuffer packed;
    int status = zor::CompressInto(packed, text, int32_t(size));
    if (status != 0) return Fail("compression failed with status " + std::to_string(status));
    if (!WriteFile(out, packed.data, size_t(packed.size)))
        return Fail(std::string("cannot write ") + out);
    return 0;
}

int Pack(const char* in, const char* out) {
    std::vector<uint8_t> text;
    if (!ReadFile(in, text)) return Fail(std::string("cannot read ") + in);
    return WritePacked(text.data(), text.size(), out);
}

int Unpack(const char* in, const char* out) {
    std::vector<uint8_t> packed;
    if (!ReadFile(in, packed)) return Fail(std::string("cannot read ") + in);
    zor::ImageBuffer text;
    int status = zor::InflateInto(text, packed.data(), int32_t(packed.size()));
    if (status != 0) return Fail("inflation failed with status " + std::to_string(status));
    if (!WriteFile(out, text.data, size_t(text.size)))
        return Fail(std::string("cannot write ") + out);
    return 0;
}

// Load errors and warnings of the written image at the source lines they
// concern; a load error fails the assembly and takes the image away again.
int CheckWritten(const std::string& text, const zor::zasm::LineMap& origins, const char* in,
                 const char* out) {
    bool failed = false;
    for (const zor::CheckFinding& finding : zor::CheckImage(text)) {
        std::fprintf(stderr, "%s\n", zor::FindingText(finding, origins, in).c_str());
        failed |= !finding.warning;
    }
    if (!failed) return 0;
    std::remove(out);
    return 1;
}

// Assembly errors go to stderr as "file:line: message"; so do the load
// check's, unless `check` is off.
int Assemble(const char* in, const char* out, bool check) {
    std::string text;
    zor::zasm::Error error;
    zor::zasm::LineMap origins;
    if (!zor::zasm::Assemble(in, zor::zasm::ReadFile, text, error, &origins)) {
        std::fprintf(stderr, "%s\n", error.Text().c_str());
        return 1;
    }
    if (int status = WritePacked(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out))
        return status;
    return check ? CheckWritten(text, origins, in, out) : 0;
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
int Dump(const char* in) {
    zor::SetReportSink(PrintReport);
    zor::Runtime runtime;
    zor::WString path;
    path.AssignNarrow(in);
    runtime.ReadAndParse(path);
    zor::DumpImage(runtime, stdout);
    return 0;
}

const char kUsage[] = "usage: zortool pack IN.txt OUT.zor\n"
                      "       zortool unpack IN.zor OUT.txt\n"
                      "       zortool asm IN.zasm OUT.zor [--no-check]\n"
                      "       zortool dump IN.zor\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "asm") == 0) return Assemble(argv[2], argv[3], true);
    if (argc == 5 && std::strcmp(argv[1], "asm") == 0 && std::strcmp(argv[4], "--no-check") == 0)
        return Assemble(argv[2], argv[3], false);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
