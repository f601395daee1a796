/*
 * Makes the text of the tree nodes for a PE file's relocations and symbols, and reads a symbol
 * table only when its node is opened. Labels are built each time they are asked for, and since a
 * file can hold very many entries, the relocation text is put together by hand in small buffers.
 * Two things are shared and guarded by locks: the enum of relocation type names and a symbol
 * table's children.
 */
#include "executables/ExecutableNodes.h"

#include "native/NameUndecorator.h"
#include "native/PEModelObjects.h"

#include "platform/runtime/Namespace.h"

#include <atomic>
#include <charconv>
#include <iterator>
#include <mutex>

namespace olv::executables {

// Index 5 and "main" give "5 = main". Sixteen characters hold any 32-bit int, whose longest form,
// -2147483648, takes 11; the 3 in the reserved length is for " = ".
String numberedLabel(int index, const String& text)
{
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::string label;
    label.reserve(static_cast<std::size_t>(end - digits) + 3 + text.view().size());
    label.append(digits, end).append(" = ").append(text.view());
    return String(std::move(label));
}

namespace {

// The names of the relocation types, looked up once they are declared: every entry of every
// relocation block shows one.
const Enum* relocationTypes()
{
    static std::atomic<const Enum*> found{nullptr};
    static std::mutex mutex;
    static Ref<Enum> held;
    // The usual path takes no lock. The acquire pairs with the release store below, so a thread
    // that sees the pointer also sees the enum behind it.
    if (const Enum* types = found.load(std::memory_order_acquire))
        return types;
    std::lock_guard lock(mutex);
    // Looked at again under the lock, as another thread may have stored it while this one waited.
    if (const Enum* types = found.load(std::memory_order_relaxed))
        return types;
    Namespace* pe = Namespace::getNamespace("PE");
    Enum* types = pe ? pe->getEnum("RelocationEntryType") : nullptr;
    // A failed lookup is not remembered, so the next call tries again once the types are declared.
    // `held` keeps the enum alive for as long as the bare pointer is in use.
    if (types) {
        held = types;
        found.store(types, std::memory_order_release);
    }
    return types;
}

} // namespace

String ObjectPERelocationEntry::toString() const
{
    // "0x%3x " of the offset in the page, then the type's name.
    static constexpr char kDigits[] = "0123456789abcdef";
    char head[] = {'0', 'x', ' ', ' ', ' ', ' '};
    unsigned offset = m_word & 0xFFFu;
    // Digits are written from the right over the blanks. Twelve bits make at most three, so `at`
    // stops short of the "0x": 0xA04 gives "0xa04 ", 0x1C gives "0x 1c ", and 0 still writes one
    // digit.
    int at = 4;
    do {
        head[at--] = kDigits[offset & 0xF];
        offset >>= 4;
    } while (offset != 0);
    StringBuffer text(96);
    text.append(head, sizeof head);
    const Enum* types = relocationTypes();
    if (const String* name = types ? types->findName(getType()) : nullptr)
        text.append(*name);
    // Only type 3 shows a target: the object found for it, or else the bare address in hex.
    if (getType() == 3) {
        text.append(" - ");
        if (const Object* target = getAggregate()) {
            // A static object, the most common target, writes its text in place.
            if (target->getClass() == &native::StaticObjectPE::staticClass())
                static_cast<const native::StaticObjectPE*>(target)->appendText(text);
            else
                text.append(target->toString());
        } else {
            char digits[10];
            const auto end = std::to_chars(std::begin(digits), std::end(digits), m_targetAddress, 16).ptr;
            text.append("0x").append(digits, static_cast<std::size_t>(end - digits));
        }
    }
    return std::move(text).toString();
}

String ObjectPERelocationBlock::toString() const
{
    // The block's size counts its 8-byte header, and each entry takes 2 bytes: size 28 gives (28 -
    // 8) / 2 = 10. A size below 8 gives 0 instead of wrapping round.
    const std::uint32_t count = m_sizeOfBlock >= 8 ? (m_sizeOfBlock - 8) / 2 : 0;
    return String::format("%x - %u", m_page, count);
}

SymbolVectorPE::SymbolVectorPE(int index, String name, int sectionNumber)
    : m_index(index), m_symbolName(std::move(name)), m_sectionNumber(sectionNumber)
{}

String SymbolVectorPE::toString() const
{
    // The name is undecorated only for display; m_symbolName keeps the decorated form.
    return numberedLabel(m_index, native::NameUndecorator::undecorate(m_symbolName));
}

Ref<VectorObject> SymbolTablePE::getChildren()
{
    // Held while the reader runs, so that threads asking together get one reading and the same
    // list.
    std::lock_guard lock(m_mutex);
    if (!m_children) {
        m_children = m_read ? m_read() : make<VectorObject>();
        // The reader is dropped after use, which frees whatever it captured. If it throws, this
        // line is not reached and the next call tries again.
        m_read = nullptr;
    }
    return m_children;
}

} // namespace olv::executables

template class olv::ClassRecord<olv::executables::ObjectVectorPE>;
template class olv::ClassRecord<olv::executables::SymbolTablePE>;
template class olv::ClassRecord<olv::executables::ObjectPERelocationEntry>;
template class olv::ClassRecord<olv::executables::ObjectPERelocationBlock>;
