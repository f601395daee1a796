/*
 * Turns stretches of an image into the text, values and child lists that viewers show, and follows
 * pointers and thunks to the objects they lead to. A StaticObjectPE keeps only a start, a size and
 * a descriptor; it asks its weakly held image for the bytes on each call and formats them by the
 * descriptor's type. Its VariableDataPE splits the same bytes into dwords and goes back through
 * the object to resolve pointers. JumpTable and ImportTable map a thunk address or slot index to
 * an element, both skipping a leading element that is no entry. Without an image, lookups give
 * null or -1 and values are empty.
 */
#include "native/PEModelObjects.h"

#include "native/ObjectFilePE.h"
#include "native/X86Instructions.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace olv::native {

namespace {

// The little-endian value of up to four bytes.
std::uint32_t loadUpTo4(std::span<const std::uint8_t> bytes)
{
    std::uint32_t value = 0;
    // Bytes that are not there count as zero and those past the fourth are ignored: 34 12 gives
    // 0x1234. VariableDataPE::addEntry relies on this for a tail shorter than a dword.
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * i);
    return value;
}

// The text of a value of a basic or binary type in the bytes; empty when they are too few.
String valueText(const TypeBase& type, std::span<const std::uint8_t> bytes)
{
    // Each case asks for its full width before it reads, so a Word over a single byte gives an
    // empty string and does not read past the span.
    auto need = [&](std::size_t n) {
        return bytes.size() >= n;
    };
    switch (type.getBasicKind()) {
    case BasicType::Boolean:
        return need(1) ? String(bytes[0] ? "true" : "false") : String();
    case BasicType::Byte:
        // The cast to a signed byte comes before the widening, so 0xFF shows as -1, not 255.
        return need(1) ? String::valueOf(static_cast<int>(static_cast<std::int8_t>(bytes[0]))) : String();
    case BasicType::AsciiChar:
        return need(1) ? String(1, static_cast<char>(bytes[0])) : String();
    case BasicType::Short:
        return need(2) ? String::valueOf(static_cast<int>(static_cast<std::int16_t>(loadLE16(bytes.data()))))
                       : String();
    case BasicType::Word:
        return need(2) ? hexText(loadLE16(bytes.data())) : String();
    case BasicType::Integer:
        return need(4) ? String::valueOf(static_cast<int>(loadLE32(bytes.data()))) : String();
    case BasicType::Dword:
        return need(4) ? hexText(loadLE32(bytes.data())) : String();
    case BasicType::Long:
        return need(8) ? String::valueOf(static_cast<long long>(loadLE64(bytes.data()))) : String();
    case BasicType::Float: {
        if (!need(4))
            return String();
        const std::uint32_t bits = loadLE32(bytes.data());
        float f = 0;
        // Copying the bits keeps their pattern without breaking the aliasing rules: 0x3F800000
        // becomes 1.0.
        std::memcpy(&f, &bits, 4);
        return String::valueOf(static_cast<double>(f));
    }
    case BasicType::Double: {
        if (!need(8))
            return String();
        const std::uint64_t bits = loadLE64(bytes.data());
        double d = 0;
        std::memcpy(&d, &bits, 8);
        return String::valueOf(d);
    }
    default:
        break;
    }
    // A binary kind of four bytes (a pointer, a table entry) shows as a dword.
    if (asKindOf<TypeBinary>(&type) && type.getSize() == 4 && need(4))
        return hexText(loadLE32(bytes.data()));
    return String();
}

} // namespace

// --- Variables ----------------------------------------------------------------------------------

String VariablePE::toString() const
{
    StringBuffer out(128);
    appendQualified(out);
    return std::move(out).toString();
}

// Three shapes come out. Without a namespace it is type and name, as in "int x". With a namespace
// that is more than a declaration it is the qualifier and the bare name, as in "N::x". With a
// declaration-only namespace the qualifier is followed by the type and the name qualified once
// more.
void VariablePE::appendQualified(StringBuffer& out) const
{
    codemodel::NamespaceC* ns = getNamespace();
    if (ns)
        out.append(ns->getName()).append("::");
    // VariableC::toString, written in place: relocation entries show this text by the thousand.
    if (ns && !ns->isDeclarationOnly()) {
        out.append(getName());
        return;
    }
    out.append(getTypeString()).append(' ');
    if (ns)
        out.append(ns->getName()).append(parsing::getOperatorText(parsing::kOpScope));
    out.append(getName());
}

String VariablePEExport::toString() const
{
    StringBuffer out(128);
    appendText(out);
    return std::move(out).toString();
}

void VariablePEExport::appendText(StringBuffer& out) const
{
    // The column is counted from where this text begins, because StaticObjectPE::appendText calls
    // this in the middle of a line: started at length 20, the padding runs to 25.
    const int start = out.length();
    out.append(m_ordinal);
    padTo(out, start + 5);
    appendQualified(out);
}

MethodPE* VariablePEVftable::getMethod(int index) const
{
    return m_interface ? asKindOf<MethodPE>(m_interface->getChild(index)) : nullptr;
}

void VariablePEVftable::ensureName()
{
    if (getName().isEmpty())
        setName("vftable");
}

// --- Static objects -----------------------------------------------------------------------------

StaticObjectPE::StaticObjectPE(ObjectFilePE* owner, std::uint32_t start, std::uint32_t size,
                               Ref<Object> descriptor)
    : m_owner(owner), m_start(start), m_size(size), m_descriptor(std::move(descriptor))
{}

VariablePE* StaticObjectPE::getVariable() const
{
    return asKindOf<VariablePE>(m_descriptor.get());
}

// A stored 0xFFFFFFFF also comes back as -1, so the result alone does not tell it from a failed
// read.
int StaticObjectPE::getDword(int index) const
{
    const ObjectFilePE* owner = getOwner();
    // The sum is made in 64 bits so that it cannot wrap to a low address: start 0xFFFFFFFC with
    // index 1 gives 0x100000000, which the test below rejects.
    const std::uint64_t address = std::uint64_t(m_start) + 4 * std::int64_t(index);
    std::uint32_t value = 0;
    if (!owner || index < 0 || address > UINT32_MAX ||
        !owner->readDword(static_cast<std::uint32_t>(address), value))
        return -1;
    return static_cast<int>(value);
}

Object* StaticObjectPE::getPointerTarget(int index) const
{
    const ObjectFilePE* owner = getOwner();
    const std::uint64_t address = std::uint64_t(m_start) + 4 * std::int64_t(index);
    std::uint32_t value = 0;
    // The relocation is what marks the dword as a pointer. Without this test, an integer that
    // happens to equal an address would be shown as a link.
    if (!owner || index < 0 || address > UINT32_MAX ||
        !owner->hasRelocationAt(static_cast<std::uint32_t>(address)) ||
        !owner->readDword(static_cast<std::uint32_t>(address), value))
        return nullptr;
    // The code lookup takes an offset from the image base, the static object lookup the full
    // address. With base 0x400000, the value 0x401000 is sought as 0x1000 here and unchanged
    // below.
    if (Object* code = owner->getCodeObjectAt(value - owner->getImageBase32()))
        return code;
    return owner->findStaticObject(value);
}

Object* StaticObjectPE::getTableMethod(int index, bool create) const
{
    ObjectFilePE* owner = getOwner();
    const int value = getDword(index);
    const std::uint32_t address = m_start + 4 * static_cast<std::uint32_t>(index);
    // The -1 from getDword also covers a negative index and an address beyond 32 bits, so the
    // plain 32-bit sum above has not wrapped by the time it is used.
    if (!owner || value == -1 || !owner->hasRelocationAt(address))
        return nullptr;
    return owner->findOrSplitMethod(static_cast<std::uint32_t>(value) - owner->getImageBase32(), create);
}

void StaticObjectPE::addReferrer(Object* referrer)
{
    if (!referrer)
        return;
    if (!m_referrers)
        m_referrers = make<ObjectGroup>();
    // Keeps each referrer once. The search is linear, so the cost of an addition grows with the
    // number of referrers already linked.
    for (const Ref<Object>& link : *m_referrers)
        if (auto* weak = dynamic_cast<ObjectAggregateWeak*>(link.get());
            weak && weak->getAggregate() == referrer)
            return;
    // The link is weak, so being listed here does not keep the referrer alive; two objects that
    // refer to each other would otherwise never be freed.
    m_referrers->add(make<ObjectAggregateWeak>(referrer));
}

Object* StaticObjectPE::getReference(int index) const
{
    if (!m_referrers || index < 0 || index >= m_referrers->size())
        return nullptr;
    auto* link = dynamic_cast<ObjectAggregateWeak*>(m_referrers->get(index));
    return link ? link->getAggregate() : nullptr;
}

Ref<VariableDataPE> StaticObjectPE::createDataView()
{
    const ObjectFilePE* owner = getOwner();
    if (m_size == 0 || !owner)
        return nullptr;
    std::span<const std::uint8_t> bytes = owner->getBytes(m_start);
    // The view ends at the object's size or at the last byte the image has, whichever comes first:
    // size 16 with 10 bytes held gives a view of 10. Its length can thus be less than getSize().
    return make<VariableDataPE>(this, bytes.first(std::min<std::size_t>(bytes.size(), m_size)), m_start);
}

// The referrers appear as one child, the group itself, while the data view is made anew on each
// call.
Ref<VectorObject> StaticObjectPE::getChildren()
{
    auto children = make<VectorObject>();
    if (m_referrers && !m_referrers->isEmpty())
        children->add(m_referrers);
    if (Ref<VariableDataPE> view = createDataView())
        children->add(view);
    return children;
}

String StaticObjectPE::getValueText() const
{
    const ObjectFilePE* owner = getOwner();
    const VariablePE* variable = getVariable();
    const TypeBase* type = variable ? variable->getType() : nullptr;
    if (!owner || !type)
        return String();
    const std::span<const std::uint8_t> held = owner->getBytes(m_start);
    if (held.empty())
        return String();
    const std::span<const std::uint8_t> bytes = held.first(std::min<std::size_t>(held.size(), m_size));
    if (auto* array = asKindOf<TypeArray>(type)) {
        const TypeBase* element = array->getElementType();
        if (!element)
            return String();
        if (element->getBasicKind() == BasicType::AsciiChar) {
            // The text up to its zero, cut to size - 1 characters.
            std::size_t length = 0;
            while (length < bytes.size() && bytes[length] != 0)
                ++length;
            // The last place is kept for the terminator. With size 6, "hello" and its zero show in
            // full; with size 5 and no zero, only "hell" is shown.
            length = std::min<std::size_t>(length, m_size > 0 ? m_size - 1 : 0);
            return String(std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
        }
        if (element->getBasicKind() == BasicType::Char && element->getSize() == 2) {
            // The same rule in two-byte units: size 8 leaves room for 3 characters, and a size
            // below 4 for none. The test before the subtraction keeps the unsigned limit from
            // wrapping.
            const std::size_t limit = m_size / 2 > 0 ? m_size / 2 - 1 : 0;
            StringBuffer out(64);
            // Both bytes of a unit must be held, so an odd byte at the end is never read as half a
            // character.
            for (std::size_t i = 0; 2 * i + 1 < bytes.size() && i < limit; ++i) {
                const std::uint16_t c = loadLE16(bytes.data() + 2 * i);
                if (c == 0)
                    break;
                out.appendCodePoint(c);
            }
            return out.toString();
        }
        // Arrays of other element types have no value text; their contents show only through the
        // data view.
        return String();
    }
    return valueText(*type, bytes);
}

String StaticObjectPE::toString() const
{
    StringBuffer out(128);
    appendText(out);
    return std::move(out).toString();
}

// Columns count from the length on entry, so the text can be appended to a line already begun. The
// export shortcut compares the exact class, which makes the static cast valid; a derived class
// would go through toString and keep its own text.
void StaticObjectPE::appendText(StringBuffer& out) const
{
    const int start = out.length();
    out.append("0x").append(hexText(m_start));
    padTo(out, start + 7);
    out.append(" - ").append(m_size);
    if (m_descriptor) {
        padTo(out, start + 15);
        out.append(" : ");
        // An exported variable, the most common descriptor, writes its text in place.
        if (m_descriptor->getClass() == &VariablePEExport::staticClass())
            static_cast<const VariablePEExport*>(m_descriptor.get())->appendText(out);
        else
            out.append(m_descriptor->toString());
        // A descriptor that is not a variable, such as a label, yields an empty value and so no "
        // = ".
        if (const String value = getValueText(); !value.isEmpty())
            out.append(" = ").append(value);
    }
}

// --- Data views ---------------------------------------------------------------------------------

VariableDataPE::VariableDataPE(StaticObjectPE* object, std::span<const std::uint8_t> bytes,
                               std::uint32_t start)
    : Extends(String(), bytes.data(), start, static_cast<std::uint32_t>(bytes.size())), m_object(object)
{}

void VariableDataPE::addEntry(VectorObject& out, int index, std::uint32_t mask) const
{
    // The index counts dwords from the object's start, which fits because createDataView begins
    // the view there. If the object is gone or the dword leads nowhere, the number is shown
    // instead.
    if (StaticObjectPE* object = m_object.get())
        if (Object* target = object->getPointerTarget(index)) {
            out.add(Ref<Object>(target));
            return;
        }
    // subspan requires 4 * index to lie within the view; getChildren passes only indexes that meet
    // this.
    const std::span<const std::uint8_t> bytes = getBytes().subspan(4 * static_cast<std::size_t>(index));
    out.add(make<HexInteger>(static_cast<int>(loadUpTo4(bytes) & mask)));
}

Ref<VectorObject> VariableDataPE::getChildren() const
{
    auto children = make<VectorObject>();
    const std::uint32_t length = getLength();
    // Too short for one dword, so the bytes stay together as a blob; a length of 0 gives one empty
    // blob.
    if (length <= 3) {
        const auto bytes = getBytes();
        children->add(make<ObjectBinary>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        return children;
    }
    for (std::uint32_t i = 0; i < length / 4; ++i)
        addEntry(*children, static_cast<int>(i), 0xFFFFFFFFu);
    // A view of 10 bytes gives dwords at indexes 0 and 1, then a tail of 2 at index 2 with mask
    // 0xFFFF. The tail is at most 3, so the shift stays at 24 or below.
    if (const std::uint32_t tail = length % 4)
        addEntry(*children, static_cast<int>(length / 4), (1u << (8 * tail)) - 1);
    return children;
}

// --- Thunk tables, import tables, padding -------------------------------------------------------

JumpTable::JumpTable(ObjectFilePE* owner, std::uint32_t start, std::uint32_t length,
                     Ref<codemodel::AsmBlockC> block, std::uint32_t entrySize)
    : m_owner(owner), m_start(start), m_length(length), m_entrySize(entrySize ? entrySize : kThunkSize),
      m_block(std::move(block))
{
    // The block becomes element 0, which is why the thunks are numbered from 1 in getTarget. A
    // zero entry size was replaced in the initializers because getTarget divides by it.
    add(m_block);
}

MethodPE* JumpTable::getTarget(std::uint32_t address)
{
    // Must come before the subtraction, which is unsigned and would turn a lower address into a
    // huge index.
    if (address < m_start)
        return nullptr;
    // An address inside a thunk rounds down to that thunk: with start 0x1000 and 6-byte entries,
    // 0x100D gives 13 / 6 = 2, hence element 3.
    const std::uint64_t index = (address - m_start) / m_entrySize;
    // Until the entries have been appended only the block is present, so each lookup made before
    // then gives null.
    if (index + 1 >= static_cast<std::uint64_t>(size()))
        return nullptr;
    const int at = static_cast<int>(index + 1);
    Object* element = get(at);
    if (auto* method = asKindOf<MethodPE>(element))
        return method;
    ObjectFilePE* owner = getOwner();
    if (!owner || !asKindOf<x86::Instruction>(element))
        return nullptr;
    auto* method = asKindOf<MethodPE>(owner->resolveBranchTarget(element, false));
    // Stores the function in place of the jump, so the next call returns at the first cast. On
    // failure the instruction stays and a later call can try again.
    if (method)
        set(at, Ref<Object>(method));
    return method;
}

String JumpTable::toString() const
{
    StringBuffer out(128);
    out.append("0x").append(hexText(m_start));
    padTo(out, 7);
    out.append(" - 0x").append(hexText(m_length)).append(" Jump Table");
    return out.toString();
}

MethodPEImport* ImportTable::getImport(std::uint32_t index) const
{
    const int count = getChildCount();
    // Child 0 is not an import, so 3 children allow indexes 0 and 1. The count is tested first
    // because -1 cast to unsigned would let nearly every index through.
    if (count < 1 || index >= static_cast<std::uint32_t>(count - 1))
        return nullptr;
    return asKindOf<MethodPEImport>(getChild(static_cast<int>(index) + 1));
}

String ObjectMemoryPadding::toString() const
{
    return "0x" + hexText(m_start) + " - 0x" + hexText(m_length) + " 0x" + hexText(m_fill);
}

} // namespace olv::native

// The header declares these instantiations extern, so files that include it rely on the
// definitions here. A class added to that list needs its line here too, or its uses may fail to
// link.
template class olv::ClassRecord<olv::native::MethodPE>;
template class olv::ClassRecord<olv::native::MethodPEExport>;
template class olv::ClassRecord<olv::native::MethodPEImport>;
template class olv::ClassRecord<olv::native::MethodPEInterface>;
template class olv::ClassRecord<olv::native::VariablePE>;
template class olv::ClassRecord<olv::native::VariablePEFunction>;
template class olv::ClassRecord<olv::native::VariablePEExport>;
template class olv::ClassRecord<olv::native::VariablePEVftable>;
template class olv::ClassRecord<olv::native::VariablePEVftableExport>;
template class olv::ClassRecord<olv::native::StaticObjectPE>;
template class olv::ClassRecord<olv::native::VariableDataPE>;
template class olv::ClassRecord<olv::native::JumpTable>;
template class olv::ClassRecord<olv::native::ImportTable>;
template class olv::ClassRecord<olv::native::ObjectMemoryPadding>;
template class olv::ClassRecord<olv::native::ParsedAsmBlockC>;
