// zortool run --profile: what a run spent where, counted through the
// interpreter's trace hook of the checking build (vm/trace.h), and the files
// it is written to: per method, per source line, the call stacks in the
// collapsed-stack format of flame-graph tools, and a flame graph in SVG.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zor {

struct SourceMap;

// What a profiled run counted, merged over its threads. Instruction counts
// are exact; times are wall time, from an instruction's start to the next
// one of its method's run (a native call's time is its instruction's, and
// what follows a run's end, its return or an exception's unwinding, is the
// calling instruction's).
struct ProfileReport {
    struct MethodRow {
        std::string name;
        uint64_t calls = 0;
        uint64_t instructions = 0;       // its own
        uint64_t total_instructions = 0; // with those of the calls it made
        double seconds = 0;
        double total_seconds = 0;
    };
    struct LineRow {
        std::string place; // file:line
        std::string text;  // the image line
        uint64_t instructions = 0;
        double seconds = 0;
    };

    std::vector<MethodRow> methods; // most own instructions first
    std::vector<LineRow> lines;     // by file, then line
    // "WinMain;Foo;Bar" to the instructions run with exactly that stack.
    std::map<std::string, uint64_t> stacks;

    // methods.txt, lines.txt, stacks.folded and flame.svg in `folder`;
    // false with the reason when one cannot be written.
    bool Write(const std::string& folder, std::string& reason) const;
};

// The collapsed stacks, one "name;name;name weight" line each.
std::string CollapsedStacks(const std::map<std::string, uint64_t>& stacks);
// A self-contained SVG flame graph of the stacks: a rectangle per frame of
// each distinct stack, its width by weight, callers below their calls.
std::string FlameGraph(const std::map<std::string, uint64_t>& stacks, const std::string& title);

// The names of the files Write makes, in `folder`.
std::vector<std::string> ProfileFiles(const std::string& folder);

// Makes `folder` when it does not exist and checks that the profile's files
// can be written there, before a run; false with the reason.
bool PrepareProfileFolder(const std::string& folder, std::string& reason);

#ifdef ZOR_TRACE
// Counts every instruction that runs, on any thread, until StopProfile;
// `source` names the lines and lives until then.
void StartProfile(const SourceMap& source);
ProfileReport StopProfile();
#endif

} // namespace zor
