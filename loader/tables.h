// The tables that loading fills, all owned by the Program.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/ptr_list.h"
#include "loader/instruction.h"
#include "loader/records.h"

namespace zor {

// Unit names in order of first mention; ids 0, 1, 2, ...
struct UnitRegistry {
    struct Entry {
        int32_t id;
        char* name; // owned
    };
    int32_t next_id = -1;
    PtrList* entries = PtrList::Create();

    UnitRegistry() = default;
    ~UnitRegistry();
    UnitRegistry(const UnitRegistry&) = delete;
    UnitRegistry& operator=(const UnitRegistry&) = delete;

    int32_t LookupOrAdd(const char* name);
    const char* NameOf(int32_t id) const;
};

struct TypeTable {
    PtrList* types = PtrList::Create(); // TypeDef, owned
    TypeTable() = default;
    ~TypeTable();
    TypeTable(const TypeTable&) = delete;
    TypeTable& operator=(const TypeTable&) = delete;
    TypeDef* Find(const char* name) const;
};

struct EnumTable {
    PtrList* enums = PtrList::Create(); // EnumDef, owned
    EnumTable() = default;
    ~EnumTable();
    EnumTable(const EnumTable&) = delete;
    EnumTable& operator=(const EnumTable&) = delete;
    EnumDef* Find(const char* name) const;
};

struct ClassTable {
    PtrList* classes = PtrList::Create(); // ClassDef, owned, in declaration order
    // hash -> first class declared with it
    std::unordered_map<uint32_t, ClassDef*> by_hash;

    ClassTable() = default;
    ~ClassTable();
    ClassTable(const ClassTable&) = delete;
    ClassTable& operator=(const ClassTable&) = delete;

    ClassDef* Find(uint32_t hash) const;
    // Reports an undefined base class (code 10) and still creates the class.
    ClassDef* Create(const char* name, const char* baseName, bool internal);
    ClassDef* at(int32_t i) const { return static_cast<ClassDef*>(classes->Get(i)); }
};

// What instructions hold that only the runtime reads (their names, the
// strings of ldstr, the wide member names of comget and comset, the
// signatures of headers) and the method index entries, in large chunks
// freed all at once.
struct CodeArena {
    CodeArena() = default;
    ~CodeArena();
    CodeArena(const CodeArena&) = delete;
    CodeArena& operator=(const CodeArena&) = delete;

    // 8-byte aligned; throws std::bad_alloc when the heap refuses.
    void* Allocate(size_t bytes);
    char* CopyText(const char* text);
    // `first`, its NUL, `second` and its NUL, one after the other.
    char* CopyPair(const char* first, const char* second);

  private:
    struct alignas(8) Chunk {
        Chunk* previous;
    };
    static constexpr size_t kLargestChunk = 4 * 1024 * 1024;
    size_t chunk_bytes = 16 * 1024; // of the next chunk
    Chunk* last = nullptr;
    char* free_at = nullptr;
    char* end = nullptr;
};

// Method index entries by the hash of their full name, the first entry with
// each hash: open addressing over a power-of-two table at most half full.
struct MethodHashIndex {
    MethodHashIndex() = default;
    ~MethodHashIndex();
    MethodHashIndex(const MethodHashIndex&) = delete;
    MethodHashIndex& operator=(const MethodHashIndex&) = delete;

    void Add(MethodInfo* info);
    MethodInfo* Find(uint32_t hash) const;
    // Brings the slot where a search for `hash` starts into the cache.
    void Prefetch(uint32_t hash) const {
        if (slots) __builtin_prefetch(slots + SlotOf(hash));
    }

  private:
    // The hash beside its entry, so that a probe reads no entry it passes.
    struct Slot {
        uint32_t hash;
        MethodInfo* info; // null: empty
    };
    Slot* slots = nullptr;
    uint32_t bits = 0;
    int32_t count = 0;
    uint32_t SlotOf(uint32_t hash) const { return bits ? (hash * 0x9E3779B1u) >> (32 - bits) : 0; }
    void Insert(uint32_t hash, MethodInfo* info);
    void Grow();
};

// The instruction list of all methods, the method index and the resources.
// The instructions lie in one zero-filled block in list order, so that each
// one's `next` is the one behind it.
struct CodeStore {
    Instruction* head = nullptr;               // the block, owned
    Instruction* current = nullptr;            // the empty instruction that the next line fills
    int32_t capacity = 0;                      // instructions the block holds (or will hold)
    PtrList* method_index = PtrList::Create(); // MethodInfo, in the arena
    PtrList* resources = PtrList::Create();    // ResourceEntry, owned
    MethodHashIndex by_hash;
    // What instructions hold, and the method index entries.
    CodeArena arena;

    // Noted while the text is assembled, as indices into the block: the
    // header of the method being assembled and its jumps, which are resolved
    // when the method ends (those of ended methods hold their targets); the
    // jumps out of range, which go to the list's end; the direct calls,
    // resolved after the last section; and the reports of bad locals and
    // jumps, made then too, in list order.
    struct Report {
        int32_t index;
        const char* format; // a value; the report adds the line
        int32_t value;
        int32_t line;
    };
    int32_t method_header = -1;
    std::vector<int32_t> open_jumps;
    std::vector<int32_t> far_jumps;
    std::vector<int32_t> calls;
    std::vector<Report> reports;
    // The instructions that linking binds to procedures and classes.
    std::vector<int32_t> bindings;

    CodeStore() = default;
    ~CodeStore();
    CodeStore(const CodeStore&) = delete;
    CodeStore& operator=(const CodeStore&) = delete;

    // Sizes the block before the first instruction is appended.
    void Reserve(int32_t count);
    // Appends a new empty instruction behind `current` and makes it current.
    // A full block moves: while a text is assembled, only the store and the
    // jumps of ended methods hold instruction pointers, which Grow rebases.
    void AppendEmpty() {
        if (!head || current + 1 == head + capacity) return AppendToFullBlock();
        ++current;
    }
    MethodInfo* AddMethod(MethodHeader* header);
    MethodHeader* FindMethod(const char* fullName) const;
    ResourceEntry* FindResource(const char* name) const;

  private:
    void AppendToFullBlock();
    void Allocate();
    // Moves the instructions into a block twice as large and rebases every
    // pointer into the old one.
    void Grow();
};

// A loaded native library; one entry per distinct name, kept also when
// loading failed.
struct LibraryDef {
    uint32_t name_hash;
    char* name; // owned
    void* module;
};

// A native procedure declaration, bound to its entry point when declared.
struct ProcDef {
    void* address;
    uint8_t has_result;
    char return_letter;
    uint8_t cdecl;
    int32_t arg_bytes;
    uint32_t name_hash;
    char* name; // owned
    int32_t last_param;
    char* param_letters; // owned
    LibraryDef* library; // not owned
};

struct ProcTable {
    PtrList* proc_list = PtrList::Create(); // ProcDef, owned
    PtrList* libraries = PtrList::Create(); // LibraryDef, owned
    // Off for a check of an image: declarations are recorded, but no library
    // is loaded (none of its code runs) and no entry point is bound.
    bool load_libraries = true;

    ProcTable() = default;
    ~ProcTable();
    ProcTable(const ProcTable&) = delete;
    ProcTable& operator=(const ProcTable&) = delete;

    // Creates, binds and appends a procedure; params "n" means none. The
    // wide ("W") entry point is preferred. Failures are reported (code 10).
    ProcDef* Declare(const char* library, const char* name, const char* result, const char* params,
                     bool cdecl);
    ProcDef* Find(uint32_t hash) const;

  private:
    // The library of that name, loaded on first use.
    LibraryDef* LibraryFor(const char* name);
};

} // namespace zor
