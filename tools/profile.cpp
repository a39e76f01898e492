#include "tools/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tools/source_map.h"

#ifdef ZOR_TRACE
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "loader/instruction.h"
#include "loader/opcodes.h"
#include "vm/frame.h"
#include "vm/trace.h"
#endif

namespace zor {

namespace {

constexpr const char* kMethodsFile = "methods.txt";
constexpr const char* kLinesFile = "lines.txt";
constexpr const char* kStacksFile = "stacks.folded";
constexpr const char* kFlameFile = "flame.svg";

std::string InFolder(const std::string& folder, const char* name) {
    return folder + "/" + name;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string MethodsText(const std::vector<ProfileReport::MethodRow>& methods) {
    std::string text = "     calls  instructions  with_calls      own_ms    total_ms  method\n";
    for (const ProfileReport::MethodRow& row : methods)
        text +=
            Format("%10llu %13llu %11llu %11.3f %11.3f  ", (unsigned long long)row.calls,
                   (unsigned long long)row.instructions, (unsigned long long)row.total_instructions,
                   row.seconds * 1e3, row.total_seconds * 1e3) +
            row.name + "\n";
    return text;
}

std::string LinesText(const std::vector<ProfileReport::LineRow>& lines) {
    std::string text = "instructions      own_ms  place  text\n";
    for (const ProfileReport::LineRow& row : lines)
        text += Format("%12llu %11.3f  ", (unsigned long long)row.instructions, row.seconds * 1e3) +
                row.place + "  " + row.text + "\n";
    return text;
}

// The text as XML character data or an attribute's value; bytes outside
// printable ASCII become '?', so that the file is well-formed whatever the
// names hold.
std::string XmlText(const std::string& text) {
    std::string xml;
    for (char c : text) {
        switch (c) {
        case '&': xml += "&amp;"; break;
        case '<': xml += "&lt;"; break;
        case '>': xml += "&gt;"; break;
        case '"': xml += "&quot;"; break;
        case '\'': xml += "&apos;"; break;
        default: xml += c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    return xml;
}

// One frame of the flame graph: a method below which the stacks share
// their callers.
struct FlameFrame {
    std::string name;
    uint64_t weight = 0;
    int32_t depth = 0;
    std::vector<int32_t> children; // by name
};

// The frames of the stacks, roots first; frame 0 holds the roots.
std::vector<FlameFrame> FlameFrames(const std::map<std::string, uint64_t>& stacks, int32_t& depth) {
    std::vector<FlameFrame> frames(1);
    std::map<std::pair<int32_t, std::string>, int32_t> byName;
    depth = 0;
    for (const auto& [stack, weight] : stacks) {
        int32_t at = 0;
        frames[0].weight += weight;
        for (size_t start = 0; start <= stack.size();) {
            size_t end = std::min(stack.find(';', start), stack.size());
            std::string name = stack.substr(start, end - start);
            auto [it, added] = byName.try_emplace({at, name}, int32_t(frames.size()));
            if (added) {
                FlameFrame frame;
                frame.name = name;
                frame.depth = frames[size_t(at)].depth + 1;
                frames[size_t(at)].children.push_back(it->second);
                frames.push_back(frame);
            }
            at = it->second;
            frames[size_t(at)].weight += weight;
            depth = std::max(depth, frames[size_t(at)].depth);
            start = end + 1;
        }
    }
    // The map gave the stacks in order, so the children are in order too.
    return frames;
}

// Warm colours, the same for the same name in every graph.
std::string FrameColour(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return Format("rgb(%u,%u,%u)", 205 + hash % 50, 80 + (hash >> 8) % 150, (hash >> 16) % 60);
}

struct FlameLayout {
    static constexpr double kWidth = 1200, kMargin = 10, kRow = 17, kTop = 34, kCharWidth = 6.6;

    const std::vector<FlameFrame>& frames;
    uint64_t total;
    double height;
    std::string svg;

    void Place(int32_t index, double x) {
        const FlameFrame& frame = frames[size_t(index)];
        double width = double(frame.weight) / double(total) * (kWidth - 2 * kMargin);
        double y = height - kMargin - frame.depth * kRow;
        std::string name = XmlText(frame.name);
        svg += "<g><title>" + name +
               Format(" (%llu instructions, %.2f%%)", (unsigned long long)frame.weight,
                      100.0 * double(frame.weight) / double(total)) +
               "</title>" +
               Format("<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>", x,
                      y, width, kRow - 1, FrameColour(frame.name).c_str());
        size_t fits = width > 3 * kCharWidth ? size_t((width - 6) / kCharWidth) : 0;
        if (fits > 0) {
            std::string shown =
                frame.name.size() <= fits ? frame.name : frame.name.substr(0, fits - 2) + "..";
            svg += Format("<text x=\"%.2f\" y=\"%.1f\">", x + 3, y + kRow - 5) + XmlText(shown) +
                   "</text>";
        }
        svg += "</g>\n";
        for (int32_t child : frame.children) {
            Place(child, x);
            x += double(frames[size_t(child)].weight) / double(total) * (kWidth - 2 * kMargin);
        }
    }
};

bool WriteText(const std::string& path, const std::string& text, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) reason = path + ": cannot write: " + std::strerror(errno);
    return ok;
}

} // namespace

std::string CollapsedStacks(const std::map<std::string, uint64_t>& stacks) {
    std::string text;
    for (const auto& [stack, weight] : stacks)
        text += stack + " " + std::to_string(weight) + "\n";
    return text;
}

std::string FlameGraph(const std::map<std::string, uint64_t>& stacks, const std::string& title) {
    int32_t depth;
    std::vector<FlameFrame> frames = FlameFrames(stacks, depth);
    FlameLayout layout{frames, frames[0].weight,
                       FlameLayout::kTop + depth * FlameLayout::kRow + FlameLayout::kMargin, ""};
    std::string svg =
        Format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
               "viewBox=\"0 0 %.0f %.0f\" font-family=\"monospace\" font-size=\"11\">\n",
               FlameLayout::kWidth, layout.height, FlameLayout::kWidth, layout.height) +
        "<style>rect{stroke:#fff;stroke-width:0.5}g:hover rect{stroke:#000}</style>\n" +
        Format("<text x=\"%.0f\" y=\"20\" text-anchor=\"middle\" font-size=\"14\">",
               FlameLayout::kWidth / 2) +
        XmlText(title) +
        (layout.total ? Format(" (%llu instructions)", (unsigned long long)layout.total)
                      : std::string(": no instruction ran")) +
        "</text>\n";
    double x = FlameLayout::kMargin;
    for (int32_t root : frames[0].children) {
        layout.Place(root, x);
        x += double(frames[size_t(root)].weight) / double(layout.total) *
             (FlameLayout::kWidth - 2 * FlameLayout::kMargin);
    }
    return svg + layout.svg + "</svg>\n";
}

std::vector<std::string> ProfileFiles(const std::string& folder) {
    return {InFolder(folder, kMethodsFile), InFolder(folder, kLinesFile),
            InFolder(folder, kStacksFile), InFolder(folder, kFlameFile)};
}

bool PrepareProfileFolder(const std::string& folder, std::string& reason) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        if (!std::filesystem::create_directory(folder, error)) {
            reason = folder + ": cannot create the folder: " + error.message();
            return false;
        }
    } else if (!std::filesystem::is_directory(status)) {
        reason = folder + ": not a folder";
        return false;
    }
    for (const std::string& path : ProfileFiles(folder))
        if (!WriteText(path, "", reason)) return false;
    return true;
}

bool ProfileReport::Write(const std::string& folder, std::string& reason) const {
    std::vector<std::string> paths = ProfileFiles(folder);
    return WriteText(paths[0], MethodsText(methods), reason) &&
           WriteText(paths[1], LinesText(lines), reason) &&
           WriteText(paths[2], CollapsedStacks(stacks), reason) &&
           WriteText(paths[3], FlameGraph(stacks, "Instructions by call stack"), reason);
}

#ifdef ZOR_TRACE

namespace {

using Clock = std::chrono::steady_clock;

// Orders places "file:line" by file, then by line as a number.
bool PlaceBefore(const std::string& a, const std::string& b) {
    size_t ca = a.rfind(':'), cb = b.rfind(':');
    int ra = a.compare(0, ca, b, 0, cb);
    if (ra != 0) return ra < 0;
    long la = std::atol(a.c_str() + ca + 1), lb = std::atol(b.c_str() + cb + 1);
    return la != lb ? la < lb : a < b;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// One distinct call stack: a method called from its parent's stack.
struct CallNode {
    const MethodHeader* method; // null for the root, below every first frame
    int32_t parent;
    std::vector<int32_t> children;
    uint64_t instructions = 0;
    double seconds = 0;
};

struct InstructionCount;

// A method run that the profile has seen start and not yet end.
struct Activation {
    const Frame* frame;
    const MethodHeader* method;
    int32_t node;
    InstructionCount* last; // the instruction of this run that ran last
};

struct InstructionCount {
    int32_t line; // of the image
    uint64_t count = 0;
    double seconds = 0;
};

struct MethodCount {
    std::string name; // copied: the program is gone when the report is made
    uint64_t calls = 0;
};

// What one thread ran. The interpreter reports each instruction with the
// frame that runs it, and the frames chain to their callers; the profile
// keeps the activations it has seen as its own stack and follows the frame
// it is given: a frame below the top means that those above it ended (they
// returned, or an exception unwound them to a handler in that frame); a new
// frame is a call of its caller, or, without a caller that runs, a method
// that native code or the runtime called (a callback, a constructor), which
// runs inside the top.
struct ThreadProfile {
    std::vector<CallNode> nodes{CallNode{nullptr, -1, {}}};
    std::vector<Activation> stack;
    std::unordered_map<const Instruction*, InstructionCount> instructions;
    std::unordered_map<const MethodHeader*, MethodCount> methods;
    Clock::time_point since; // when the last instruction started
    // The last instruction ended its frame: a frame at the same place is a
    // new run.
    bool ended = false;

    void Step(const Program& program, const Frame& frame, const Instruction& ins,
              const SourceMap& source) {
        Clock::time_point now = Clock::now();
        // The time after a run's end (its return, an exception's unwinding)
        // is the rest of the instruction that called it.
        if (!stack.empty()) Charge(stack[stack.size() - (ended && stack.size() > 1 ? 2 : 1)], now);
        Track(frame);
        Activation& run = stack.back();
        ++nodes[size_t(run.node)].instructions;
        auto found = instructions.find(&ins);
        run.last = found != instructions.end() ? &found->second : &Add(program, ins, source);
        ++run.last->count;
        ended = ins.opcode >= 0 && ins.opcode <= kOpRefused && Info(ins.opcode).Has(kFlagEnds) &&
                &ins != frame.method;
        since = now;
    }

    // The first run of an instruction; out of line, so that the step's own
    // frame stays small.
    [[gnu::noinline]] InstructionCount& Add(const Program& program, const Instruction& ins,
                                            const SourceMap& source) {
        return instructions.emplace(&ins, InstructionCount{source.LineOf(program, ins)})
            .first->second;
    }

    void Charge(const Activation& run, Clock::time_point now) {
        if (!run.last) return;
        double seconds = Seconds(now - since);
        run.last->seconds += seconds;
        nodes[size_t(run.node)].seconds += seconds;
    }

    // Makes the run of the frame the top of `stack`.
    void Track(const Frame& frame) {
        if (stack.empty() || stack.back().frame != &frame || ended ||
            stack.back().method != frame.method)
            Follow(frame);
    }

    // The same for a frame that is not the one that ran last.
    [[gnu::noinline]] void Follow(const Frame& frame) {
        if (!stack.empty() && stack.back().frame == &frame) stack.pop_back();
        for (size_t k = stack.size(); k-- > 0;) {
            if (stack[k].frame == &frame && stack[k].method == frame.method) {
                stack.resize(k + 1);
                return;
            }
        }
        for (size_t k = stack.size(); frame.caller && k-- > 0;) {
            if (stack[k].frame == frame.caller) {
                stack.resize(k + 1);
                break;
            }
        }
        Enter(frame);
    }

    void Enter(const Frame& frame) {
        int32_t parent = stack.empty() ? 0 : stack.back().node;
        int32_t node = -1;
        for (int32_t child : nodes[size_t(parent)].children)
            if (nodes[size_t(child)].method == frame.method) node = child;
        if (node < 0) {
            node = int32_t(nodes.size());
            nodes.push_back(CallNode{frame.method, parent, {}});
            nodes[size_t(parent)].children.push_back(node);
        }
        MethodCount& method = methods[frame.method];
        if (method.calls++ == 0)
            method.name = frame.method && frame.method->name() ? frame.method->name() : "?";
        stack.push_back(Activation{&frame, frame.method, node, nullptr});
    }

    // Adds what this thread ran to the report; the stacks by name.
    void Report(ProfileReport& report, const SourceMap& source,
                std::map<std::string, ProfileReport::MethodRow>& methodRows,
                std::map<std::string, ProfileReport::LineRow>& lineRows) const {
        for (const auto& [header, method] : methods) {
            methodRows[method.name].name = method.name;
            methodRows[method.name].calls += method.calls;
        }
        std::vector<std::string> paths(nodes.size());
        std::vector<uint64_t> totalInstructions(nodes.size());
        std::vector<double> totalSeconds(nodes.size());
        for (size_t i = nodes.size(); i-- > 1;) {
            totalInstructions[i] += nodes[i].instructions;
            totalSeconds[i] += nodes[i].seconds;
            totalInstructions[size_t(nodes[i].parent)] += totalInstructions[i];
            totalSeconds[size_t(nodes[i].parent)] += totalSeconds[i];
        }
        for (size_t i = 1; i < nodes.size(); ++i) {
            const CallNode& node = nodes[i];
            const std::string& name = methods.at(node.method).name;
            paths[i] = node.parent == 0 ? name : paths[size_t(node.parent)] + ";" + name;
            report.stacks[paths[i]] += node.instructions;
            ProfileReport::MethodRow& row = methodRows[name];
            row.instructions += node.instructions;
            row.seconds += node.seconds;
            // A recursive method's calls within its own are in its outermost run's total.
            if (!CalledWithin(i)) {
                row.total_instructions += totalInstructions[i];
                row.total_seconds += totalSeconds[i];
            }
        }
        for (const auto& [ins, count] : instructions) {
            std::string place = source.Place(count.line);
            ProfileReport::LineRow& row = lineRows[place];
            row.place = place;
            if (const std::string* text = source.At(count.line)) row.text = *text;
            row.instructions += count.count;
            row.seconds += count.seconds;
        }
    }

    // Whether a caller of the node's stack runs the same method.
    bool CalledWithin(size_t index) const {
        for (int32_t at = nodes[index].parent; at > 0; at = nodes[size_t(at)].parent)
            if (nodes[size_t(at)].method == nodes[index].method) return true;
        return false;
    }
};

struct ProfileRun {
    const SourceMap* source = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<ThreadProfile>> threads;
    // Counts the runs, so that a thread notices that its profile is of an
    // earlier one.
    std::atomic<uint32_t> run{0};
};

ProfileRun gProfile;
thread_local ThreadProfile* tProfile = nullptr;
thread_local uint32_t tRun = 0;

ThreadProfile& ThisThread() {
    uint32_t run = gProfile.run.load(std::memory_order_acquire);
    if (tProfile && tRun == run) return *tProfile;
    std::lock_guard<std::mutex> lock(gProfile.mutex);
    gProfile.threads.push_back(std::make_unique<ThreadProfile>());
    tProfile = gProfile.threads.back().get();
    tRun = run;
    return *tProfile;
}

void CountStep(const Program& program, const Frame& frame, const Instruction& ins, const Value*) {
    ThisThread().Step(program, frame, ins, *gProfile.source);
}

} // namespace

void StartProfile(const SourceMap& source) {
    {
        std::lock_guard<std::mutex> lock(gProfile.mutex);
        gProfile.threads.clear();
        gProfile.source = &source;
    }
    gProfile.run.fetch_add(1, std::memory_order_release);
    SetTraceHook(CountStep);
}

ProfileReport StopProfile() {
    SetTraceHook(nullptr);
    std::lock_guard<std::mutex> lock(gProfile.mutex);
    ProfileReport report;
    std::map<std::string, ProfileReport::MethodRow> methodRows;
    std::map<std::string, ProfileReport::LineRow> lineRows;
    for (const std::unique_ptr<ThreadProfile>& thread : gProfile.threads)
        thread->Report(report, *gProfile.source, methodRows, lineRows);
    gProfile.threads.clear();
    gProfile.source = nullptr;
    for (auto& [name, row] : methodRows)
        report.methods.push_back(std::move(row));
    std::stable_sort(report.methods.begin(), report.methods.end(),
                     [](const ProfileReport::MethodRow& a, const ProfileReport::MethodRow& b) {
                         return a.instructions > b.instructions;
                     });
    for (auto& [place, row] : lineRows)
        report.lines.push_back(std::move(row));
    std::sort(report.lines.begin(), report.lines.end(),
              [](const ProfileReport::LineRow& a, const ProfileReport::LineRow& b) {
                  return PlaceBefore(a.place, b.place);
              });
    return report;
}

#endif

} // namespace zor
