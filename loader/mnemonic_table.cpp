#include "loader/mnemonic_table.h"

#include <cstring>

#include "loader/opcodes.h"

namespace zor {

namespace {
constexpr MnemonicRow kRows[] = {
#define ZOR_MNEMONIC_ROW(code, mnemonic, kind, ...) {code, kOperand##kind, #mnemonic},
    ZOR_INSTRUCTIONS(ZOR_MNEMONIC_ROW)
#undef ZOR_MNEMONIC_ROW
};

// Find(opcode) and the interpreter's dispatch index the rows by opcode.
constexpr bool InOpcodeOrder() {
    for (int32_t i = 0; i < kOpCount - 1; ++i)
        if (kRows[i].opcode != i + 1) return false;
    return true;
}
static_assert(InOpcodeOrder(), "rows in opcode order from 1, without gaps");

constexpr int32_t kKeyBytes = 8;

} // namespace

// Packs the first character into the lowest byte on any host: "add" gives low 0x00646461 and high
// 0.
constexpr MnemonicTable::Key MnemonicTable::KeyOf(const char* name) {
    uint32_t half[2] = {0, 0};
    for (int32_t i = 0; i < kKeyBytes && name[i]; ++i)
        half[i / 4] |= uint32_t(static_cast<uint8_t>(name[i])) << (8 * (i % 4));
    return {half[0], half[1]};
}

// A new mnemonic that lands in a taken slot stops the build; the hash constants must then change.
constexpr bool MnemonicTable::SlotsAreDistinct() {
    bool taken[1u << kSlotBits] = {};
    for (const MnemonicRow& row : kRows) {
        uint32_t slot = SlotOf(KeyOf(row.mnemonic));
        if (taken[slot]) return false;
        taken[slot] = true;
    }
    return true;
}

MnemonicTable::MnemonicTable() : by_opcode(PtrList::Create()) {
    static_assert(SlotsAreDistinct(), "a perfect hash of the mnemonics");
    for (const MnemonicRow& row : kRows) {
        by_opcode->Push(const_cast<MnemonicRow*>(&row));
        Key key = KeyOf(row.mnemonic);
        slots[SlotOf(key)] = row.opcode;
        keys[row.opcode] = key;
    }
}

MnemonicTable::~MnemonicTable() {
    PtrList::Free(by_opcode);
}

namespace {

// A key without a zero byte holds only the start of a longer name.
[[gnu::noinline]] bool RestMatches(const MnemonicRow& row, const char* name) {
    return std::strcmp(row.mnemonic + kKeyBytes, name + kKeyBytes) == 0;
}

} // namespace

inline const MnemonicRow* MnemonicTable::FindKey(Key key, const char* mnemonic) const {
    uint8_t opcode = slots[SlotOf(key)];
    const Key& found = keys[opcode];
    // An empty slot yields opcode 0, which has no row. The keys are compared because an unknown
    // name can share a mnemonic's slot.
    if (!opcode || found.low != key.low || found.high != key.high) return nullptr;
    const MnemonicRow& row = kRows[opcode - 1];
    // A nonzero top byte means both names have at least eight characters, so comparing from the
    // ninth stays in bounds; for "newstruct" that leaves "t". Such a name must end in a NUL, even
    // when its length was given.
    if ((key.high >> 24) != 0 && !RestMatches(row, mnemonic)) return nullptr;
    return &row;
}

const MnemonicRow* MnemonicTable::Find(const char* mnemonic) const {
    return FindKey(KeyOf(mnemonic), mnemonic);
}

const MnemonicRow* MnemonicTable::Find(const char* mnemonic, int32_t length) const {
    Key key{0, 0};
    if (length >= kKeyBytes) {
        // Copying bytes straight into the halves matches KeyOf only on a little-endian machine.
        std::memcpy(&key.low, mnemonic, 4);
        std::memcpy(&key.high, mnemonic + 4, 4);
    } else if (length >= 4) {
        // The last four bytes, shifted down to those behind the first four.
        uint32_t tail;
        std::memcpy(&key.low, mnemonic, 4);
        std::memcpy(&tail, mnemonic + length - 4, 4);
        // For "ldpint" the tail is "pint", and shifting by 16 bits leaves "nt". Length 4 is
        // handled apart because a 32-bit shift would be undefined.
        key.high = length > 4 ? tail >> (8 * (kKeyBytes - length)) : 0;
    } else if (length >= 2) {
        uint16_t head;
        std::memcpy(&head, mnemonic, 2);
        key.low = head | (length == 3 ? uint32_t(static_cast<uint8_t>(mnemonic[2])) << 16 : 0);
    } else if (length == 1) {
        key.low = static_cast<uint8_t>(mnemonic[0]);
    }
    return FindKey(key, mnemonic);
}

const MnemonicRow* MnemonicTable::Find(int32_t opcode) const {
    // Rejects both the empty instruction's 0 and kOpUnresolvedField, which lies one past the last
    // row.
    if (opcode < 1 || opcode > by_opcode->count) return nullptr;
    return static_cast<const MnemonicRow*>(by_opcode->Get(opcode - 1));
}

} // namespace zor
