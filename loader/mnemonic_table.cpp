#include "loader/mnemonic_table.h"

#include <cstring>

#include "base/name_hash.h"
#include "loader/opcodes.h"

namespace zor {

namespace {
constexpr MnemonicRow kRows[] = {
#define ZOR_MNEMONIC_ROW(code, mnemonic, kind) {code, kind, #mnemonic},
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
} // namespace

MnemonicTable::MnemonicTable() : rows_(PtrList::Create()) {
    for (const MnemonicRow& row : kRows) {
        rows_->Push(const_cast<MnemonicRow*>(&row));
        uint32_t slot = NameHash(row.mnemonic) % kSlots;
        while (slots_[slot])
            slot = (slot + 1) % kSlots;
        slots_[slot] = &row;
    }
}

MnemonicTable::~MnemonicTable() {
    PtrList::Free(rows_);
}

const MnemonicRow* MnemonicTable::Find(const char* mnemonic) const {
    for (uint32_t slot = NameHash(mnemonic) % kSlots; slots_[slot]; slot = (slot + 1) % kSlots)
        if (std::strcmp(slots_[slot]->mnemonic, mnemonic) == 0) return slots_[slot];
    return nullptr;
}

const MnemonicRow* MnemonicTable::Find(int32_t opcode) const {
    if (opcode < 1 || opcode > rows_->count) return nullptr;
    return static_cast<const MnemonicRow*>(rows_->Get(opcode - 1));
}

} // namespace zor
