// The nodes of executable trees: named vectors, section nodes ("1 = .text"), symbol nodes
// ("4 = _main") and the base-relocation nodes.
#pragma once

#include "platform/runtime/ObjectProps.h"

#include <cstdint>

namespace olv::executables {

class ObjectVectorPE : public Extends<ObjectVectorPE, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectVectorPE";
    using Extends::Extends;
};

// A section node: its 1-based index and its name. It reports the ObjectVectorPE class.
class IndexedVectorPE : public ObjectVectorPE {
public:
    IndexedVectorPE(String name, int index) : ObjectVectorPE(name), m_label(std::move(name)), m_index(index)
    {}
    int getIndex() const { return m_index; }
    const String& getLabel() const { return m_label; }
    String toString() const override { return String::valueOf(m_index) + " = " + m_label; }

private:
    String m_label;
    int m_index;
};

// One COFF symbol: its index in the symbol table (auxiliary records counted), its name and
// its section number. It reports the ObjectVectorPE class.
class SymbolVectorPE : public ObjectVectorPE {
public:
    SymbolVectorPE(int index, String name, int sectionNumber);
    int getIndex() const { return m_index; }
    const String& getSymbolName() const { return m_symbolName; }
    int getSectionNumber() const { return m_sectionNumber; }
    // "12 = " and the readable declaration of a decorated C++ name, else the name as stored.
    String toString() const override;

private:
    int m_index;
    String m_symbolName;
    int m_sectionNumber;
    // The readable text, made once when the node is made.
    String m_shownName;
};

// One entry of a base-relocation block: its 16-bit word (type and page offset) and the
// block's page address.
class ObjectPERelocationEntry : public Extends<ObjectPERelocationEntry, ObjectAggregateWeak> {
public:
    static constexpr const char* s_className = "ObjectPERelocationEntry";
    ObjectPERelocationEntry() = default;
    ObjectPERelocationEntry(std::uint32_t page, std::uint16_t word) : m_page(page), m_word(word) {}
    std::uint32_t getAddress() const { return m_page + (m_word & 0xFFFu); }
    int getType() const { return m_word >> 12; }
    String toString() const override;

private:
    std::uint32_t m_page = 0;
    std::uint16_t m_word = 0;
};

class ObjectPERelocationBlock : public Extends<ObjectPERelocationBlock, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectPERelocationBlock";
    using Extends::Extends;
};

} // namespace olv::executables
