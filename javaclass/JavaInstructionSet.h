// The opcode table: one shared InstructionType per opcode of the Java virtual machine, 0 to
// 201, built on first use (safely from several threads) and never changed afterwards.
#pragma once

#include "javaclass/InstructionTypes.h"

#include <array>

namespace olv::javaclass {

class JavaInstructionSet {
public:
    // The table, built on the first call.
    static const JavaInstructionSet& instance();
    // The description of an opcode (masked to 8 bits), or none for 202 to 255.
    InstructionType* get(int opcode) const { return m_types[static_cast<std::size_t>(opcode & 0xff)].get(); }

private:
    JavaInstructionSet();
    void build();
    template <class T>
    T& add(int opcode, const char* name, const char* comment);

    std::array<Ref<InstructionType>, 256> m_types;
};

// The description of an opcode, or none for 202 to 255. The opcode is masked to 8 bits.
InstructionType* getInstructionType(int opcode);
// The runtime type of a newarray type code (4 boolean, 5 char, 6 float, 7 double, 8 byte,
// 9 short, 10 int, 11 long), or none for any other code.
Ref<TypeBase> getNewArrayType(int atype);

} // namespace olv::javaclass
