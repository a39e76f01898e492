// zortool: packs, unpacks and assembles image files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loader/container.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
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

int Pack(const char* in, const char* out) {
    std::vector<uint8_t> text;
    if (!ReadFile(in, text)) return Fail(std::string("cannot read ") + in);
    zor::ImageBuffer packed;
    int status = zor::CompressInto(packed, text.data(), int32_t(text.size()));
    if (status != 0) return Fail("compression failed with status " + std::to_string(status));
    if (!WriteFile(out, packed.data, size_t(packed.size))) return Fail(std::string("cannot write ") + out);
    return 0;
}

int Unpack(const char* in, const char* out) {
    std::vector<uint8_t> packed;
    if (!ReadFile(in, packed)) return Fail(std::string("cannot read ") + in);
    zor::ImageBuffer text;
    int status = zor::InflateInto(text, packed.data(), int32_t(packed.size()));
    if (status != 0) return Fail("inflation failed with status " + std::to_string(status));
    if (!WriteFile(out, text.data, size_t(text.size))) return Fail(std::string("cannot write ") + out);
    return 0;
}

const char kUsage[] = "usage: zortool pack IN.txt OUT.zor\n"
                      "       zortool unpack IN.zor OUT.txt\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
    std::fputs(kUsage, stderr);
    return 2;
}
