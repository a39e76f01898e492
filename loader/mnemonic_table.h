// The instruction table as rows of opcode, operand kind and mnemonic.
#pragma once

#include <cstdint>

#include "base/ptr_list.h"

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
    const MnemonicRow* Find(int32_t opcode) const;
    const PtrList& rows() const { return *by_opcode; }

  private:
    PtrList* by_opcode; // MnemonicRow, in opcode order
    // Open-addressed index by name hash, so that assembling costs one probe per line.
    static constexpr uint32_t kSlots = 512;
    const MnemonicRow* slots[kSlots] = {};
};

} // namespace zor
