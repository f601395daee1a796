// The nodes of executable trees: named vectors, section nodes ("1 = .text"), symbol nodes
// ("4 = _main") and the base-relocation nodes.
#pragma once

#include "platform/runtime/ObjectProps.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

namespace olv::executables {

// "index = text", the label of numbered nodes.
String numberedLabel(int index, const String& text);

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
    String toString() const override { return numberedLabel(m_index, m_label); }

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
    // "12 = " and the readable declaration of a decorated C++ name, else the name as stored;
    // made when asked, so reading a tree undecorates nothing.
    String toString() const override;

private:
    int m_index;
    String m_symbolName;
    int m_sectionNumber;
};

// An image's COFF symbol table, "Symbols", whose children (the string table and the symbol
// nodes) are read the first time they are asked for: nothing else of an image needs them, and
// they are most of its objects. Once read they are kept; readers on several threads wait for
// the first.
class SymbolTablePE : public Extends<SymbolTablePE, ObjectCollection> {
public:
    static constexpr const char* s_className = "SymbolTablePE";
    static constexpr bool s_persistable = false;
    using Reader = std::function<Ref<VectorObject>()>;

    SymbolTablePE() = default;
    explicit SymbolTablePE(Reader read) : m_read(std::move(read)) {}
    String toString() const override { return "Symbols"; }
    // The string table at least.
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;

private:
    std::mutex m_mutex;
    Reader m_read;
    Ref<VectorObject> m_children;
};

// One entry of a base-relocation block: its 16-bit word (type and page offset) and the
// block's page address. A HIGHLOW entry knows the relocated word less the image base and the
// model object found there, which is its aggregate.
class ObjectPERelocationEntry : public Extends<ObjectPERelocationEntry, ObjectAggregateWeak> {
public:
    static constexpr const char* s_className = "ObjectPERelocationEntry";
    ObjectPERelocationEntry() = default;
    ObjectPERelocationEntry(std::uint32_t page, std::uint16_t word, Object* target = nullptr,
                            std::uint32_t targetAddress = 0)
        : Extends(target), m_page(page), m_word(word), m_targetAddress(targetAddress)
    {}
    std::uint32_t getAddress() const { return m_page + (m_word & 0xFFFu); }
    int getType() const { return m_word >> 12; }
    // "0x123 HIGHLOW - " and the target's text, or "0x" and the target address.
    String toString() const override;

private:
    std::uint32_t m_page = 0;
    std::uint16_t m_word = 0;
    std::uint32_t m_targetAddress = 0;
};

// A block of base relocations: "3000 - 4", its page address and its entry count as the
// header gives it. The reader fills its children once the image's model is complete.
class ObjectPERelocationBlock : public Extends<ObjectPERelocationBlock, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectPERelocationBlock";
    ObjectPERelocationBlock() = default;
    ObjectPERelocationBlock(std::uint32_t page, std::uint32_t sizeOfBlock,
                            std::span<const std::uint8_t> block)
        : m_page(page), m_sizeOfBlock(sizeOfBlock), m_block(block)
    {}
    std::uint32_t getPage() const { return m_page; }
    // The entries' bytes held, after the 8-byte header.
    std::span<const std::uint8_t> getBlock() const { return m_block; }
    // Room for the children the reader adds: the header's record, the page's objects and an
    // entry per word.
    void reserveChildren(std::size_t count) { m_items.reserve(count); }
    String toString() const override;

private:
    std::uint32_t m_page = 0;
    std::uint32_t m_sizeOfBlock = 0;
    std::span<const std::uint8_t> m_block;
};

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ObjectVectorPE>;
extern template class olv::ClassRecord<olv::executables::SymbolTablePE>;
extern template class olv::ClassRecord<olv::executables::ObjectPERelocationEntry>;
extern template class olv::ClassRecord<olv::executables::ObjectPERelocationBlock>;
