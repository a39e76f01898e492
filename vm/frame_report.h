// The text that describes a failing method: its header line, the failing
// instruction, the locals with their values, the thread's stack and the
// chain of callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/copy_units.h"
#include "base/wstring.h"
#include "loader/instruction.h"

namespace zor {

struct Program;
struct Frame;

// A report's text while it is built. Every exception records one, so it is
// written in place: into a buffer on the native stack that moves to the
// heap, doubling, only for long reports, and handed to a WString in one
// copy of the right size; or straight into the buffer of the string that
// will hold it, when that string has one of some size.
struct ReportText {
    ReportText() = default;
    // Writes into `target`'s buffer, which it takes over (the string is left
    // empty until MoveTo), when that buffer is large; else as above.
    explicit ReportText(WString& target);
    ~ReportText();
    ReportText(const ReportText&) = delete;
    ReportText& operator=(const ReportText&) = delete;

    void Put(const char16_t* text, int32_t n) {
        if (char16_t* to = Room(n)) {
            CopyUnits(to, text, n);
            length_ += n;
        }
    }
    // A literal's copy, of a size known here, is a few moves in line.
    template <size_t N> void Put(const char16_t (&literal)[N]) {
        if (char16_t* to = Room(N - 1)) {
            std::memcpy(to, literal, (N - 1) * sizeof(char16_t));
            length_ += int32_t(N - 1);
        }
    }
    void Put(const WString& text) { Put(text.buffer, text.length); }
    // Each byte widened, as WString::AppendNarrow does.
    void PutNarrow(const char* text);
    void PutDecimal(int32_t value) {
        // Most numbers of a dump are one digit: indexes, counts, small values.
        if (uint32_t(value) < 10) {
            if (char16_t* to = Room(1)) {
                *to = char16_t(u'0' + value);
                ++length_;
            }
            return;
        }
        PutLongDecimal(value);
    }
    void PutDecimal(int64_t value);
    // "%f": six decimals.
    void PutFixed(double value);

    // Room for `n` units that the caller writes itself, then ends with
    // Commit(the end of what it wrote); null when the heap refuses.
    char16_t* Reserve(int32_t n) { return Room(n); }
    void Commit(const char16_t* end) { length_ = int32_t(end - units_); }

    int32_t Length() const { return length_; }
    const char16_t* Units() const { return units_; }
    // The text so far, NUL-terminated.
    const char16_t* CStr();
    // out = the text, in its own buffer when that has room, else in one of
    // exactly the text's length.
    void CopyTo(WString& out) const;
    // out = the text, its buffer handed over when it is on the heap; the
    // text here is then empty.
    void MoveTo(WString& out);

  private:
    static constexpr int32_t kInlineUnits = 1024;
    // A string's buffer that ReportText(WString&) takes over.
    static constexpr int32_t kAdoptedUnits = 256;
    char16_t inline_[kInlineUnits];
    char16_t* units_ = inline_;
    int32_t length_ = 0;
    int32_t capacity_ = kInlineUnits;

    // Room for `more` units and a NUL after the text; null when the heap
    // refuses, and the report keeps what it has so far.
    // The text stays below 2^29 units and a string below 2^30: their sum
    // does not overflow.
    char16_t* Room(int32_t more) {
        if (length_ + more < capacity_ || Grow(length_ + more + 1)) return units_ + length_;
        return nullptr;
    }
    bool Grow(int32_t needed);
    void PutLongDecimal(int32_t value);
};

// What the reports that one thread built last hold in common with the next:
// for each of a few instructions, the first lines up to the locals and the
// text before each local's value (the same in every report of that
// instruction in one method), and the call chain's section of the last
// report. Most of a usual frame's report.
struct ReportHeadings {
    static constexpr int32_t kEntries = 4;
    struct Entry {
        const Program* program = nullptr;
        const MethodHeader* method = nullptr;
        const Instruction* instruction = nullptr;
        int32_t local_count = 0;
        std::u16string text;
        // Each local's "{a:0} : (int) ", one after the other, and where each ends.
        std::u16string lines;
        std::vector<int32_t> line_ends;
    };
    struct Chain {
        std::vector<const MethodHeader*> methods;
        std::u16string text;

        // Whether `frame` and its callers run the methods of the kept chain.
        bool Holds(const Frame& frame) const;
        void Keep(const Frame& frame, const char16_t* section, int32_t length);
    };
    Entry entries[kEntries];
    int32_t next = 0;
    Chain chain;

    // The entry of a report of `frame` at `instruction`, or null.
    const Entry* Find(const Program& program, const Frame& frame,
                      const Instruction* instruction) const;
    void Add(const Program& program, const Frame& frame, const Instruction* instruction,
             const char16_t* text, int32_t length);
};

// The report block of a method failing at `instruction`, ending with the
// frame's dump. What the headings of the frame's stack hold comes from
// there.
void BuildFrameReport(const Program& program, const Frame& frame, const Instruction* instruction,
                      ReportText& out);
// The locals, optionally the stack, and the call chain of a frame.
void DumpFrame(const Frame& frame, bool withStack, ReportText& out);

} // namespace zor
