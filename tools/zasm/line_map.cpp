#include "tools/zasm/line_map.h"

#include <cstdio>
#include <sstream>

namespace zor::zasm {

namespace {

// The resource's name line; no program is expected to ask for it.
constexpr char kSectionStart[] = "[RESOURCE]\r\nzasm.lines\r\n";

// The data, before its hexadecimal form: "lines N", then "file NAME" lines
// (numbered from 0 in order) and "run IMAGE FILE SOURCE" lines: from image
// line IMAGE on, each line is one source line further in file FILE, starting
// at SOURCE, until the next run.
std::string Encode(const LineMap& origins) {
    std::string data = "lines " + std::to_string(origins.size()) + "\n";
    std::vector<std::string> files;
    const SourceLocation* previous = nullptr;
    for (size_t i = 0; i < origins.size(); ++i) {
        const SourceLocation& origin = origins[i];
        if (previous && previous->file == origin.file && previous->line + 1 == origin.line) {
            previous = &origin;
            continue;
        }
        size_t file = 0;
        while (file < files.size() && files[file] != origin.file)
            ++file;
        if (file == files.size()) {
            files.push_back(origin.file);
            data += "file " + origin.file + "\n";
        }
        data += "run " + std::to_string(i + 1) + " " + std::to_string(file) + " " +
                std::to_string(origin.line) + "\n";
        previous = &origin;
    }
    return data;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool FromHex(const std::string& hex, std::string& data) {
    if (hex.size() % 2) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        data += char(high * 16 + low);
    }
    return true;
}

// Fills `origins` from the decoded data; false when it is not what Encode
// writes for a text of at most `lines` lines.
bool Decode(const std::string& data, size_t lines, LineMap& origins) {
    std::istringstream in(data);
    std::string word;
    size_t count = 0;
    if (!(in >> word >> count) || word != "lines" || count > lines) return false;
    std::vector<std::string> files;
    struct Run {
        size_t image, file;
        int32_t source;
    };
    std::vector<Run> runs;
    while (in >> word) {
        if (word == "file") {
            in.get();
            std::string name;
            std::getline(in, name);
            files.push_back(name);
            continue;
        }
        Run run{};
        if (word != "run" || !(in >> run.image >> run.file >> run.source) ||
            run.file >= files.size() || run.image < 1 || run.image > count ||
            (!runs.empty() && run.image <= runs.back().image))
            return false;
        runs.push_back(run);
    }
    if (count > 0 && (runs.empty() || runs.front().image != 1)) return false;
    origins.resize(count);
    for (size_t r = 0; r < runs.size(); ++r) {
        size_t end = r + 1 < runs.size() ? runs[r + 1].image : count + 1;
        for (size_t line = runs[r].image; line < end; ++line)
            origins[line - 1] = {files[runs[r].file],
                                 runs[r].source + int32_t(line - runs[r].image)};
    }
    return true;
}

} // namespace

std::string LineMapSection(const LineMap& origins) {
    std::string hex;
    char pair[3];
    for (unsigned char c : Encode(origins)) {
        std::snprintf(pair, sizeof pair, "%02X", c);
        hex += pair;
    }
    return kSectionStart + hex + "\r\n[/RESOURCE]\r\n";
}

LineMap ReadLineMap(const std::string& text) {
    LineMap origins;
    size_t section = text.rfind(kSectionStart);
    if (section == std::string::npos || (section > 0 && text.compare(section - 2, 2, "\r\n") != 0))
        return origins;
    size_t lines = 0; // before the section: all that it can map
    for (size_t at = text.find("\r\n"); at < section; at = text.find("\r\n", at + 2))
        ++lines;
    size_t start = section + sizeof kSectionStart - 1;
    size_t end = text.find("\r\n", start);
    std::string data;
    if (end == std::string::npos || !FromHex(text.substr(start, end - start), data) ||
        !Decode(data, lines, origins))
        origins.clear();
    return origins;
}

} // namespace zor::zasm
