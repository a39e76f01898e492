// The instruction table as rows of opcode, operand kind and mnemonic.
#pragma once

#include <cstdint>

#include "base/ptr_list.h"
#include "loader/opcodes.h"

namespace zor {

struct MnemonicRow {
    uint8_t opcode;
    uint8_t kind;
    const char* mnemonic;
};

class MnemonicTable {
  public:
    MnemonicTable();
    ~MnemonicTable();
    MnemonicTable(const MnemonicTable&) = delete;
    MnemonicTable& operator=(const MnemonicTable&) = delete;

    // Exact, case-sensitive; null when unknown.
    const MnemonicRow* Find(const char* mnemonic) const;
    // The same for a name of a known length, read without a loop over it
    // and without touching its terminating NUL, which the tokenizer has
    // just written: a wider read over it would wait for that write.
    const MnemonicRow* Find(const char* mnemonic, int32_t length) const;
    const MnemonicRow* Find(int32_t opcode) const;
    const PtrList& rows() const { return *by_opcode; }

  private:
    // A name's first eight bytes, zero-padded: the whole of every mnemonic
    // but the three longest.
    struct Key {
        uint32_t low, high;
    };
    static constexpr Key KeyOf(const char* name);
    // Collision-free for the 120 mnemonics (checked when compiled), so that
    // a lookup costs one slot and no string comparison.
    static constexpr uint32_t kSlotBits = 10;
    static constexpr uint32_t SlotOf(Key key) {
        return ((key.low ^ (key.high * 0x7284022Bu)) * 0x2A3016D7u) >> (32 - kSlotBits);
    }
    static constexpr bool SlotsAreDistinct();
    const MnemonicRow* FindKey(Key key, const char* mnemonic) const;

    PtrList* by_opcode; // MnemonicRow, in opcode order
    // Small enough to stay in the cache while a text streams past: a slot
    // holds the opcode of its row (0 for none), the keys are by opcode.
    uint8_t slots[1u << kSlotBits] = {};
    Key keys[kOpCount] = {};
};

} // namespace zor
