// String handling. The in-place functions rewrite the top slot's text within
// its own buffer; only ReplaceStr and ReplaceText build a new one.
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "base/copy_units.h"
#include "base/name_hash.h"
#include "base/string_parts.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

bool IsBlank(char16_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r';
}

// One unsigned comparison per unit, without a branch.
char16_t Lower(char16_t unit) {
    return uint32_t(unit - u'A') < 26u ? char16_t(unit + 32) : unit;
}
char16_t Upper(char16_t unit) {
    return uint32_t(unit - u'a') < 26u ? char16_t(unit - 32) : unit;
}

// How units compare in a search: Fold maps a unit to its compared form,
// Twin gives the other unit with the same folded form (or the unit itself).
struct Exact {
    static char16_t Fold(char16_t unit) { return unit; }
    static char16_t Twin(char16_t unit) { return unit; }
};
struct IgnoringCase {
    static char16_t Fold(char16_t unit) { return Lower(unit); }
    static char16_t Twin(char16_t unit) { return Upper(unit); }
};

// The n units from `from` on become the whole text, in the same buffer.
void Keep(WString& s, int32_t from, int32_t n) {
    if (from > 0) std::memmove(s.buffer, s.buffer + from, size_t(n) * sizeof(char16_t));
    s.buffer[n] = 0;
    s.length = n;
}

// Index of the first unit from `from` up to `end` that is a or b; `end`
// when there is none. Eight units at a time with SSE2.
int32_t FindEither(const char16_t* text, int32_t from, int32_t end, char16_t a, char16_t b) {
    const __m128i wantA = _mm_set1_epi16(short(a)), wantB = _mm_set1_epi16(short(b));
    int32_t i = from;
    for (; i + 8 <= end; i += 8) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, wantA), _mm_cmpeq_epi16(units, wantB)));
        if (hits) return i + __builtin_ctz(unsigned(hits)) / 2;
    }
    for (; i < end; ++i)
        if (text[i] == a || text[i] == b) return i;
    return end;
}

// Position of the first occurrence of `part` (not empty) in s at or after
// `from`, or -1: candidates by their first unit, then the rest compared.
template <class Match> int32_t Find(const WString& s, int32_t from, const WString& part) {
    const char16_t* text = s.CStr();
    const char16_t* units = part.buffer;
    int32_t n = part.length, end = s.length - n + 1;
    char16_t first = Match::Fold(units[0]);
    for (int32_t i = from; (i = FindEither(text, i, end, first, Match::Twin(first))) < end; ++i) {
        int32_t k = 1;
        while (k < n && Match::Fold(text[i + k]) == Match::Fold(units[k]))
            ++k;
        if (k == n) return i;
    }
    return -1;
}

// Every function here that reads its top slot as text requires a string.
WString& TopText(EvalStack& stack) {
    return stack.TopSlot(kTagString).text;
}

void Length(StdArgs& call) {
    Value& v = call.stack.TopSlot(kTagString);
    v.payload.i32 = v.text.length;
    v.tag = kTagInt;
}

void LengthOfLocal(StdArgs& call) {
    LocalText local(call.stack);
    local.slot.payload.i32 = local.text.length;
    local.slot.tag = kTagInt;
    local.Done();
}

void Trim(StdArgs& call) {
    WString& s = TopText(call.stack);
    int32_t end = s.length;
    while (end > 0 && IsBlank(s.buffer[end - 1]))
        --end;
    if (end == 0) {
        s.Clear();
        return;
    }
    int32_t start = 0;
    while (IsBlank(s.buffer[start]))
        ++start;
    if (start > 0 || end < s.length) Keep(s, start, end - start);
}

// The letters First to First + 25 change case (the 0x20 bit), eight units
// at a time with SSE2: a unit is one of them when unit - First, saturated
// down by 25, is zero.
template <char16_t First, char16_t (*Map)(char16_t)> void MapCase(StdArgs& call) {
    WString& s = TopText(call.stack);
    char16_t* units = s.buffer;
    const __m128i first = _mm_set1_epi16(short(First)), last = _mm_set1_epi16(25),
                  flip = _mm_set1_epi16(0x20);
    int32_t i = 0;
    for (const int32_t n = s.length; i + 8 <= n; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(units + i);
        __m128i v = _mm_loadu_si128(at);
        __m128i offset = _mm_subs_epu16(_mm_sub_epi16(v, first), last);
        __m128i letters = _mm_cmpeq_epi16(offset, _mm_setzero_si128());
        _mm_storeu_si128(at, _mm_xor_si128(v, _mm_and_si128(letters, flip)));
    }
    for (; i < s.length; ++i)
        units[i] = Map(units[i]);
}

// The part of s becomes s, in its own buffer.
void KeepPart(WString& s, Part part) {
    if (part.whole) return;
    if (part.n > 0)
        Keep(s, part.first, part.n);
    else
        s.Clear();
}

// The part of a local's text becomes `out` (s itself: in place).
void CopyPart(WString& out, const WString& s, Part part) {
    if (&out == &s) {
        KeepPart(out, part);
        return;
    }
    if (part.whole) part = {0, s.length, false};
    if (part.n <= 0) {
        out.Clear();
        return;
    }
    if (!out.buffer || out.capacity < part.n) {
        out.Reserve(part.n);
        if (!out.buffer || out.capacity < part.n) return;
    }
    CopyUnits(out.buffer, s.buffer + part.first, part.n);
    out.buffer[part.n] = 0;
    out.length = part.n;
}

// A substring function in place, and of a string local: `Of` gives the
// part of s that the arguments after s keep.
template <Part (*Of)(const WString&, int32_t)> void PartOne(StdArgs& call) {
    int32_t n = call.Int(1);
    WString& s = TopText(call.stack);
    KeepPart(s, Of(s, n));
}

template <Part (*Of)(const WString&, int32_t)> void PartOneOfLocal(StdArgs& call) {
    int32_t n = call.Int(1);
    LocalText local(call.stack);
    CopyPart(local.slot.text, local.text, Of(local.text, n));
    local.Done();
}

void MidStr(StdArgs& call) {
    int32_t start = call.Int(1);
    int32_t count = call.Int(2);
    WString& s = TopText(call.stack);
    KeepPart(s, MidPart(s, start, count));
}

void MidStrOfLocal(StdArgs& call) {
    int32_t start = call.Int(1);
    int32_t count = call.Int(2);
    LocalText local(call.stack);
    CopyPart(local.slot.text, local.text, MidPart(local.text, start, count));
    local.Done();
}

void DeleteStr(StdArgs& call) {
    int32_t start = call.Int(1);
    int32_t count = call.Int(2);
    WString& s = TopText(call.stack);
    if (s.length == 0 || start < 1 || start > s.length || count <= 0) return;
    int32_t rest = s.length - start + 1;
    if (count > rest) count = rest;
    std::memmove(s.buffer + start - 1, s.buffer + start - 1 + count,
                 size_t(rest - count) * sizeof(char16_t));
    s.length -= count;
    s.buffer[s.length] = 0;
}

int32_t Position(const WString& s, const WString& part) {
    return part.length == 0 ? 1 : Find<Exact>(s, 0, part) + 1;
}

void PosStr(StdArgs& call) {
    const WString& part = call.String(1);
    Value& v = call.stack.TopSlot(kTagString);
    v.payload.i32 = Position(v.text, part);
    v.tag = kTagInt;
}

void PosStrOfLocal(StdArgs& call) {
    const WString& part = call.String(1);
    LocalText local(call.stack);
    local.slot.payload.i32 = Position(local.text, part);
    local.slot.tag = kTagInt;
    local.Done();
}

// A result of 2^30 units or more cannot be held by a string.
constexpr int64_t kMaxUnits = (int64_t(1) << 30) - 1;

// The occurrences are counted first, so the result is allocated once at its
// exact size and the old buffer of `out` released once. `out` is s itself
// (in place) or the slot of a local's text, which gets s as it is when
// nothing is replaced.
template <class Match>
void ReplaceInto(WString& out, const WString& s, const WString& old, const WString& with) {
    int64_t matches = 0;
    if (s.length > 0 && old.length > 0)
        for (int32_t at = Find<Match>(s, 0, old); at >= 0;
             at = Find<Match>(s, at + old.length, old))
            ++matches;
    if (matches == 0) {
        CopyPart(out, s, Part{0, s.length, true});
        return;
    }
    int64_t total = s.length + matches * (int64_t(with.length) - old.length);
    char16_t* result =
        total <= kMaxUnits
            ? static_cast<char16_t*>(std::malloc(size_t(total + 1) * sizeof(char16_t)))
            : nullptr;
    if (!result) RaiseRuntimeError("Out of memory");
    char16_t* to = result;
    int32_t done = 0;
    for (int32_t at = Find<Match>(s, 0, old); at >= 0; at = Find<Match>(s, done, old)) {
        CopyUnits(to, s.buffer + done, at - done);
        to += at - done;
        CopyUnits(to, with.CStr(), with.length);
        to += with.length;
        done = at + old.length;
    }
    CopyUnits(to, s.buffer + done, s.length - done);
    result[total] = 0;
    std::free(out.buffer);
    out.buffer = result;
    out.length = out.capacity = int32_t(total);
}

template <class Match> void Replace(StdArgs& call) {
    WString& s = TopText(call.stack);
    ReplaceInto<Match>(s, s, call.String(1), call.String(2));
}

template <class Match> void ReplaceOfLocal(StdArgs& call) {
    LocalText local(call.stack);
    ReplaceInto<Match>(local.slot.text, local.text, call.String(1), call.String(2));
    local.Done();
}

// The reference is a local slot holding the address of the variable's
// WString, taken whatever its tag and read only when not null; units below
// 14 (control characters) read as an empty string.
void GetChar(StdCall& call) {
    int32_t index = call.stack.PopInt();
    uint32_t local = call.stack.PopSlot().payload.u32;
    const WString* s = nullptr;
    if (local) std::memcpy(&s, reinterpret_cast<const void*>(uintptr_t(local)), sizeof s);
    char16_t unit = s && index >= 1 && index <= s->length ? s->buffer[index - 1] : 0;
    WString& text = call.stack.PushScalar(kTagString).text;
    if (unit < 14)
        text.Clear();
    else
        text.SetChar(unit);
}

void Hash(StdArgs& call) {
    const WString& s = call.String(0);
    uint32_t hash = NameHashWide(s.CStr(), s.length);
    call.stack.PushInt(int32_t(hash));
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW_OF_LOCAL("Length", "S", 'i', Length, LengthOfLocal),
    ZOR_STD_ROW("Trim", "S", 's', Trim),
    ZOR_STD_ROW("LowerCase", "S", 's', MapCase<u'A', Lower>),
    ZOR_STD_ROW("UpperCase", "S", 's', MapCase<u'a', Upper>),
    ZOR_STD_ROW_OF_LOCAL("LeftStr", "Si", 's', PartOne<LeftPart>, PartOneOfLocal<LeftPart>),
    ZOR_STD_ROW_OF_LOCAL("RightStr", "Si", 's', PartOne<RightPart>, PartOneOfLocal<RightPart>),
    ZOR_STD_ROW_OF_LOCAL("MidStr", "Sii", 's', MidStr, MidStrOfLocal),
    ZOR_STD_ROW("DeleteStr", "Sii", 's', DeleteStr),
    ZOR_STD_ROW_OF_LOCAL("PosStr", "Ss", 'i', PosStr, PosStrOfLocal),
    ZOR_STD_ROW_OF_LOCAL("ReplaceStr", "Sss", 's', Replace<Exact>, ReplaceOfLocal<Exact>),
    ZOR_STD_ROW_OF_LOCAL("ReplaceText", "Sss", 's', Replace<IgnoringCase>,
                         ReplaceOfLocal<IgnoringCase>),
    OwnPops("GetChar", "ri", 's', GetChar),
    ZOR_STD_ROW("Hash", "s", 'i', Hash),
};

} // namespace

StdFamily StringFunctions() {
    return PureFamily(kEntries);
}

} // namespace zor
