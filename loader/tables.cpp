#include "loader/tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/opcodes.h"
#include "loader/type_letters.h"
#include "platform/library.h"

namespace zor {

// The text must not be null. The copy is released with std::free, not with delete.
char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

int32_t LetterSize(char letter) {
    const TypeLetter* row = FindTypeLetter(letter);
    return row ? row->size : 0;
}

// The comparison is exact and minds case: "Pointer" gives 4, "pointer" gives 0.
int32_t BuiltinTypeSize(const char* name) {
    static const struct {
        const char* name;
        int32_t size;
    } kSizes[] = {{"Pointer", 4}, {"int", 4},    {"string", 4}, {"float", 4},
                  {"void", 4},    {"bool", 1},   {"byte", 1},   {"short", 2},
                  {"char", 2},    {"double", 8}, {"long", 8}};
    for (const auto& entry : kSizes)
        if (std::strcmp(entry.name, name) == 0) return entry.size;
    return 0;
}

namespace {

// Bytes that native arguments of these letters occupy.
int32_t ComputeArgBytes(const char* letters) {
    int32_t bytes = 0;
    for (; *letters; ++letters)
        if (const TypeLetter* row = FindTypeLetter(*letters)) bytes += row->ArgumentBytes();
    return bytes;
}

// The first record of the list whose name is exactly `name`, or null.
template <typename T> T* FindNamed(const PtrList* list, const char* name) {
    for (int32_t i = 0; i < list->count; ++i) {
        T* item = static_cast<T*>(list->Get(i));
        if (std::strcmp(item->name, name) == 0) return item;
    }
    return nullptr;
}

// Frees every record with its owned name, then the list.
template <typename T> void FreeNamed(PtrList* list) {
    // Fits only records made with new whose single owned part is a malloc'd name. Records that own
    // more, such as EnumDef, have their own loops.
    for (int32_t i = 0; i < list->count; ++i) {
        T* item = static_cast<T*>(list->Get(i));
        std::free(item->name);
        delete item;
    }
    PtrList::Free(list);
}

} // namespace

// --- units

UnitRegistry::~UnitRegistry() {
    FreeNamed<Entry>(entries);
}

// next_id starts at -1 and is raised before use, so the first name gets 0 and the second 1. A name
// seen before returns its old id and adds nothing.
int32_t UnitRegistry::LookupOrAdd(const char* name) {
    if (Entry* entry = FindNamed<Entry>(entries, name)) return entry->id;
    entries->Push(new Entry{++next_id, CopyText(name)});
    return next_id;
}

// Returns null for an id never given out. The text belongs to the registry, so callers must not
// free it.
const char* UnitRegistry::NameOf(int32_t id) const {
    for (int32_t i = 0; i < entries->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries->Get(i));
        if (entry->id == id) return entry->name;
    }
    return nullptr;
}

// --- types and enumerations

TypeTable::~TypeTable() {
    FreeNamed<TypeDef>(types);
}

TypeDef* TypeTable::Find(const char* name) const {
    return FindNamed<TypeDef>(types, name);
}

EnumTable::~EnumTable() {
    for (int32_t i = 0; i < enums->count; ++i) {
        EnumDef* e = static_cast<EnumDef*>(enums->Get(i));
        for (int32_t k = 0; k < e->members->count; ++k) {
            EnumMember* member = static_cast<EnumMember*>(e->members->Get(k));
            std::free(member->name);
            delete member;
        }
        PtrList::Free(e->members);
        std::free(e->name);
        delete e;
    }
    PtrList::Free(enums);
}

EnumDef* EnumTable::Find(const char* name) const {
    return FindNamed<EnumDef>(enums, name);
}

// --- classes

namespace {

// A member may lack a read or write accessor, hence the null test. The record's `ptr` is left
// alone, since the field or method it points to is owned elsewhere.
void FreeAccessor(PropAttrib* accessor) {
    if (!accessor) return;
    std::free(accessor->name);
    delete accessor;
}

// A class without properties has a null list. The class name, member name and accessor names must
// be separate heap copies, as each is freed here, and the default value must come from new.
void FreeMembers(PtrList* members) {
    if (!members) return;
    for (int32_t i = 0; i < members->count; ++i) {
        FieldDef* member = static_cast<FieldDef*>(members->Get(i));
        std::free(member->class_name);
        std::free(member->name);
        FreeAccessor(member->read);
        FreeAccessor(member->write);
        delete member->default_value;
        delete member;
    }
    PtrList::Free(members);
}

} // namespace

ClassTable::~ClassTable() {
    for (int32_t i = 0; i < classes->count; ++i) {
        ClassDef* cls = at(i);
        FreeMembers(cls->fields);
        FreeMembers(cls->properties);
        // Only the list goes; its MethodInfo entries belong to the code store's arena.
        PtrList::Free(cls->methods);
        std::free(cls->name);
        delete cls;
    }
    PtrList::Free(classes);
}

ClassDef* ClassTable::Find(uint32_t hash) const {
    auto found = by_hash.find(hash);
    return found == by_hash.end() ? nullptr : found->second;
}

ClassDef* ClassTable::Create(const char* name, const char* baseName, bool internal) {
    ClassDef* cls = new ClassDef{};
    cls->fields = PtrList::Create();
    cls->methods = PtrList::Create();
    cls->name = CopyText(name);
    cls->hash = NameHash(name);
    if (std::strcmp(name, "object") != 0) {
        // A structure is no base: its fields start at 0, where an object
        // keeps its class pointer.
        ClassDef* base = Find(NameHash(baseName));
        cls->base_class = base && !base->is_struct ? base : nullptr;
        if (!cls->base_class)
            ReportErrorf(10, "Undefined base class <%s> for <%s>", baseName, name);
    }
    cls->class_type = 1;
    cls->internal_class = internal;
    classes->Push(cls);
    by_hash.emplace(cls->hash, cls);
    return cls;
}

// --- code

// What instructions own and the method index entries lie in the arena.
CodeStore::~CodeStore() {
    PtrList::Free(method_index);
    std::free(head);
    for (int32_t i = 0; i < resources->count; ++i) {
        ResourceEntry* resource = static_cast<ResourceEntry*>(resources->Get(i));
        std::free(resource->name);
        std::free(resource->source);
        delete resource;
    }
    PtrList::Free(resources);
}

namespace {

// The block of a store that was given no size.
constexpr int32_t kDefaultCapacity = 256;

// Zero filling matters: unused instructions have a null `next`, which Grow passes through
// unchanged. The result is null when the heap refuses.
Instruction* NewBlock(int32_t count) {
    return static_cast<Instruction*>(std::calloc(size_t(count), sizeof(Instruction)));
}

} // namespace

// Only notes the size; the block is allocated on the first append. Once a block exists the call
// has no effect.
void CodeStore::Reserve(int32_t count) {
    if (!head && count > 0) capacity = count;
}

void CodeStore::Allocate() {
    if (capacity > 0) head = NewBlock(capacity);
    // An estimate too large to allocate: start small, the block grows with the code.
    if (!head) {
        capacity = kDefaultCapacity;
        head = NewBlock(capacity);
    }
    if (!head) throw std::bad_alloc();
}

void CodeStore::Grow() {
    if (capacity > INT32_MAX / 2) throw std::bad_alloc();
    Instruction* block = NewBlock(capacity * 2);
    if (!block) throw std::bad_alloc();
    std::memcpy(static_cast<void*>(block), head, size_t(capacity) * sizeof(Instruction));
    auto rebase = [&](Instruction* ins) { return ins ? block + (ins - head) : nullptr; };
    for (int32_t i = 0; i < method_index->count; ++i) {
        MethodInfo* info = static_cast<MethodInfo*>(method_index->Get(i));
        info->line = rebase(info->line);
    }
    // The jumps of ended methods hold their targets.
    for (int32_t i = 0; i < method_header; ++i)
        if (IsJumpOpcode(block[i].opcode))
            block[i].operand.target = rebase(block[i].operand.target);
    current = rebase(current);
    std::free(head);
    head = block;
    capacity *= 2;
}

void CodeStore::AppendToFullBlock() {
    if (!head) {
        Allocate();
        current = head;
        return;
    }
    Grow();
    ++current;
}

MethodInfo* CodeStore::AddMethod(MethodHeader* header) {
    MethodInfo* info = new (arena.Allocate(sizeof(MethodInfo)))
        MethodInfo{header->name(), NameHash(header->name()), 0, header};
    method_index->Push(info);
    by_hash.Add(info);
    return info;
}

// While code is still being appended, the returned pointer holds only until the block next grows.
MethodHeader* CodeStore::FindMethod(const char* fullName) const {
    MethodInfo* found = by_hash.Find(NameHash(fullName));
    return found ? found->line : nullptr;
}

// --- the code arena

CodeArena::~CodeArena() {
    // Chunks are linked from newest to oldest; the link is read before its chunk is freed.
    while (last) {
        Chunk* previous = last->previous;
        std::free(last);
        last = previous;
    }
}

void* CodeArena::Allocate(size_t bytes) {
    // Rounds up to a multiple of 8, so that the next block starts aligned too: 13 becomes 16, and
    // 16 stays 16.
    bytes = (bytes + 7) & ~size_t(7);
    // Before the first chunk both pointers are null and the room is 0, so the first request opens
    // one. Space left in the previous chunk is not used again.
    if (size_t(end - free_at) < bytes) {
        // Chunks double up to the largest, so that small programs stay small
        // and large ones take few blocks.
        size_t room = std::max(bytes, chunk_bytes);
        // Eight doublings lead from 16 KiB to 4 MiB. A request above chunk_bytes gets a chunk of
        // its own size and still advances the doubling.
        if (chunk_bytes < kLargestChunk) chunk_bytes *= 2;
        if (room > SIZE_MAX - sizeof(Chunk)) throw std::bad_alloc();
        Chunk* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + room));
        if (!chunk) throw std::bad_alloc();
        chunk->previous = last;
        last = chunk;
        free_at = reinterpret_cast<char*>(chunk + 1);
        end = free_at + room;
    }
    void* block = free_at;
    free_at += bytes;
    return block;
}

// The copy lives as long as the arena and must not be passed to std::free.
char* CodeArena::CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Allocate(n));
    std::memcpy(copy, text, n);
    return copy;
}

char* CodeArena::CopyPair(const char* first, const char* second) {
    size_t n = std::strlen(first) + 1, m = std::strlen(second) + 1;
    char* copy = static_cast<char*>(Allocate(n + m));
    std::memcpy(copy, first, n);
    std::memcpy(copy + n, second, m);
    return copy;
}

// --- the method hash index

MethodHashIndex::~MethodHashIndex() {
    std::free(slots);
}

// Probes onward from the hash's slot, wrapping by the mask: in a table of 64, slot 63 is followed
// by 0. The loop ends because the table keeps empty slots. A hash already present leaves the table
// and the count unchanged.
void MethodHashIndex::Insert(uint32_t hash, MethodInfo* info) {
    uint32_t mask = (1u << bits) - 1;
    uint32_t slot = SlotOf(hash);
    for (; slots[slot].info; slot = (slot + 1) & mask)
        if (slots[slot].hash == hash) return;
    slots[slot] = {hash, info};
    ++count;
}

// Starts with 64 slots, then doubles. SlotOf depends on `bits`, so every entry must be inserted
// anew, after `slots` and `bits` are set; Insert counts them again from 0.
void MethodHashIndex::Grow() {
    Slot* old = slots;
    uint32_t oldSize = old ? 1u << bits : 0;
    uint32_t newBits = bits ? bits + 1 : 6;
    Slot* grown = static_cast<Slot*>(std::calloc(size_t(1) << newBits, sizeof(Slot)));
    if (!grown) throw std::bad_alloc();
    slots = grown;
    bits = newBits;
    count = 0;
    for (uint32_t i = 0; i < oldSize; ++i)
        if (old[i].info) Insert(old[i].hash, old[i].info);
    std::free(old);
}

// Makes room before inserting: with 64 slots the 32nd entry still fits, but the 33rd gives 66 > 64
// and doubles the table.
void MethodHashIndex::Add(MethodInfo* info) {
    if (!slots || uint32_t(count + 1) * 2 > (1u << bits)) Grow();
    Insert(info->hash, info);
}

// An empty slot ends the search, which is valid because entries are never removed one by one.
MethodInfo* MethodHashIndex::Find(uint32_t hash) const {
    if (!slots) return nullptr;
    uint32_t mask = (1u << bits) - 1;
    for (uint32_t slot = SlotOf(hash); slots[slot].info; slot = (slot + 1) & mask)
        if (slots[slot].hash == hash) return slots[slot].info;
    return nullptr;
}

ResourceEntry* CodeStore::FindResource(const char* name) const {
    return FindNamed<ResourceEntry>(resources, name);
}

// --- procedures

ProcTable::~ProcTable() {
    for (int32_t i = 0; i < proc_list->count; ++i) {
        ProcDef* proc = static_cast<ProcDef*>(proc_list->Get(i));
        std::free(proc->name);
        std::free(proc->param_letters);
        // Declare gets the record from calloc, so it is released with free, while libraries come
        // from new.
        std::free(proc);
    }
    PtrList::Free(proc_list);
    for (int32_t i = 0; i < libraries->count; ++i) {
        LibraryDef* library = static_cast<LibraryDef*>(libraries->Get(i));
        // Also called for libraries that failed to load or were only recorded, whose module is
        // null.
        platform::FreeNativeLibrary(library->module);
        std::free(library->name);
        delete library;
    }
    PtrList::Free(libraries);
}

// A failed load is recorded as well, so later declarations from that library neither try nor
// report it again.
LibraryDef* ProcTable::LibraryFor(const char* name) {
    uint32_t hash = NameHash(name);
    for (int32_t i = 0; i < libraries->count; ++i) {
        LibraryDef* library = static_cast<LibraryDef*>(libraries->Get(i));
        if (library->name_hash == hash) return library;
    }
    void* module = load_libraries ? platform::LoadNativeLibrary(name) : nullptr;
    LibraryDef* library = new LibraryDef{hash, CopyText(name), module};
    if (!module && load_libraries) ReportErrorf(10, "Library <%s> loading error!", name);
    libraries->Push(library);
    return library;
}

// Returns null only when the record cannot be allocated. A procedure whose entry point is not
// found is still listed and returned, with a null address.
ProcDef* ProcTable::Declare(const char* library, const char* name, const char* result,
                            const char* params, bool cdecl) {
    ProcDef* proc = static_cast<ProcDef*>(std::calloc(1, sizeof(ProcDef)));
    if (!proc) {
        ReportErrorf(10, "Undefined lib function <%s> in <%s>", name, library);
        return nullptr;
    }
    // With no parameters the letters become empty, giving last_param -1 and arg_bytes 0; "iis"
    // gives 2 and 12.
    const char* letters = std::strcmp(params, "n") == 0 ? "" : params;
    proc->library = LibraryFor(library);
    proc->name = CopyText(name);
    proc->param_letters = CopyText(letters);
    proc->name_hash = NameHash(name);
    proc->last_param = int32_t(std::strlen(letters)) - 1;
    proc->has_result = std::strcmp(result, "n") != 0;
    proc->return_letter = result[0];
    proc->cdecl = cdecl;
    proc->arg_bytes = ComputeArgBytes(letters);
    proc_list->Push(proc);
    if (!load_libraries) return proc;
    // For "MessageBox" this tries "MessageBoxW" first, then the name as declared.
    std::string wide = std::string(name) + "W";
    proc->address = platform::FindEntryPoint(proc->library->module, wide.c_str());
    if (!proc->address) proc->address = platform::FindEntryPoint(proc->library->module, name);
    if (!proc->address) ReportErrorf(10, "Undefined lib function <%s> in <%s>", name, library);
    return proc;
}

// Scans in order of declaration, so the first of several procedures with one hash is returned;
// null when there is none.
ProcDef* ProcTable::Find(uint32_t hash) const {
    for (int32_t i = 0; i < proc_list->count; ++i) {
        ProcDef* proc = static_cast<ProcDef*>(proc_list->Get(i));
        if (proc->name_hash == hash) return proc;
    }
    return nullptr;
}

} // namespace zor
