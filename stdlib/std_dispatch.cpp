#include "stdlib/std_dispatch.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "base/name_hash.h"
#include "stdlib/std_families.h"
#include "vm/frame.h"

namespace zor {

namespace {

// Open addressing over the keys, built once; lookups allocate nothing.
class StdTable {
  public:
    StdTable(const StdFamily* families, int32_t count) {
        for (const StdFamily* family = families; family < families + count; ++family)
            for (int32_t i = 0; i < family->count; ++i)
                Insert(family->entries[i], family->pure);
    }

    int32_t count() const { return name_count; }
    // The first entry left out because an earlier one holds its key, or null.
    const char* duplicate() const { return first_duplicate; }

    StdHandler Find(uint32_t key) const {
        // Probing ends at a slot without a handler, so at least one slot must stay empty or a
        // search for an absent key would never end. Key 2050 starts at slot 2 and tries 3 next;
        // after 1023 comes 0.
        for (uint32_t slot = key % kSlots; slots[slot].handler; slot = (slot + 1) % kSlots)
            if (slots[slot].key == key) return slots[slot].handler;
        return nullptr;
    }

    const StdEntry* FindEntry(uint32_t key) const {
        const Slot* slot = FindSlot(key);
        return slot ? slot->entry : nullptr;
    }

    // Whether the function of the key belongs to a pure family.
    bool InPureFamily(uint32_t key) const {
        const Slot* slot = FindSlot(key);
        return slot && slot->pure;
    }

  private:
    struct Slot {
        uint32_t key;
        StdHandler handler;
        const StdEntry* entry;
        bool pure;
    };
    static constexpr uint32_t kSlots = 1024;

    const Slot* FindSlot(uint32_t key) const {
        for (uint32_t slot = key % kSlots; slots[slot].handler; slot = (slot + 1) % kSlots)
            if (slots[slot].key == key) return &slots[slot];
        return nullptr;
    }

    void Insert(const StdEntry& entry, bool pure) {
        uint32_t key = NameHash(entry.name);
        uint32_t slot = key % kSlots;
        while (slots[slot].handler && slots[slot].key != key)
            slot = (slot + 1) % kSlots;
        if (slots[slot].handler) {
            if (!first_duplicate) first_duplicate = entry.name;
            return;
        }
        slots[slot] = {key, entry.handler, &entry, pure};
        ++name_count;
    }

    // Cleared before the constructor body runs, which Insert relies on to see free slots.
    Slot slots[kSlots] = {};
    int32_t name_count = 0;
    const char* first_duplicate = nullptr;
};

// Built on first use. The building stays out of line and the check inline,
// so that a call pays for no more than the check.
[[gnu::noinline]] StdTable BuildTable() {
    const std::vector<StdFamily>& families = StandardFamilies();
    return StdTable(families.data(), int32_t(families.size()));
}

[[gnu::always_inline]] inline const StdTable& Table() {
    // The language runs this initialisation once, even when several threads arrive together.
    static const StdTable table = BuildTable();
    return table;
}

} // namespace

int32_t StdEntry::ArgumentCount() const {
    return int32_t(std::strlen(args));
}

bool StdEntry::EffectKnown() const {
    return result != '?' && !std::strpbrk(args, "m*");
}

void CallStandardFunction(Program& program, uint32_t key, Frame& frame) {
    // An unknown key does nothing, so any arguments stay on the stack.
    if (StdHandler handler = Table().Find(key)) {
        StdCall call{frame, *frame.stack, program};
        handler(call);
    }
}

StdHandler BindStandardFunction(uint32_t key) {
    return Table().Find(key);
}

StdTraits StandardTraits(uint32_t key) {
    StdTraits traits;
    const StdEntry* entry = Table().FindEntry(key);
    if (!entry) return traits;
    if (entry->EffectKnown()) {
        traits.pops = entry->Pops();
        traits.pushes = entry->Pushes();
    }
    traits.pure = Table().InPureFamily(key) && !std::strchr(entry->args, 'r');
    traits.inPlace = entry->args[0] && std::strchr("ISV", entry->args[0]);
    traits.ofLocal = entry->ofLocal;
    return traits;
}

StdHandler FindStandardFunction(const char* name) {
    return Table().Find(NameHash(name));
}

const StdEntry* FindStandardEntry(uint32_t key) {
    return Table().FindEntry(key);
}

int32_t StandardFunctionCount() {
    return Table().count();
}

const std::vector<StdFamily>& StandardFamilies() {
    static const std::vector<StdFamily> families = {
        NumericFunctions(), MemoryFunctions(),   GlobalFunctions(),       ConversionFunctions(),
        StringFunctions(),  DateFunctions(),     NumberFormatFunctions(), ReflectionFunctions(),
        SystemFunctions(),  FileFunctions(),     ListFunctions(),         StringListFunctions(),
        MapFunctions(),     HashListFunctions(), NativeFunctions(),       CallbackFunctions(),
        ComFunctions(),     MarkupFunctions(),   ZlibFunctions()};
    return families;
}

const char* FindDuplicateName() {
    return Table().duplicate();
}

// Checks the given families in a temporary table, leaving the shared one alone. The returned name
// belongs to the family's entry, so it outlives that table.
const char* FindDuplicateName(const StdFamily* families, int32_t count) {
    return StdTable(families, count).duplicate();
}

} // namespace zor
