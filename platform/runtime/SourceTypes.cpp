/*
 * Gives the source type descriptors their text form, equality, hash and field declarations.
 * Pointers, references and templates hold other types, so their toString and equals go on into the
 * held types, any of which may be none. Where equals and hashCode are both defined here, they read
 * the same members and must change together, or equal types could get different hashes. TypePIC
 * stands apart: it describes an item by its picture text and works out the storage size from it.
 */
#include "SourceTypes.h"

#include "ObjectFields.h"
#include "Throwable.h"

#include <algorithm>
#include <cctype>

namespace olv {

namespace {

// Equal descriptors of two optional types: both none, or equal.
// Hashes mix in unsigned arithmetic: a type's hash times 31 overflows an int.
std::uint32_t typeHash(const TypeBase* type)
{
    return type ? static_cast<std::uint32_t>(type->hashCode()) : 0u;
}

} // namespace

// The depth goes through setDepth, so a depth below 1 throws from the constructor too.
TypePointer::TypePointer(Ref<TypeBase> type, int depth) : TypePointer()
{
    m_type = std::move(type);
    setDepth(depth);
}

void TypePointer::setDepth(int depth)
{
    // Checked before the assignment: a refused depth leaves the old one in place.
    if (depth < 1)
        throw IllegalArgumentException(String::format("pointer depth %d", depth));
    m_depth = depth;
}

// Depth 2 on a type written "int" gives "int**". A depth outside 1 to 255 prints a single star, so
// the text does not identify a type; equals compares the depth itself.
String TypePointer::toString() const
{
    String text = m_type ? m_type->toString() : String();
    // A damaged archive may give any depth; the text stays as long as the depth is plausible.
    text += String(static_cast<std::size_t>(m_depth > 0 && m_depth <= 255 ? m_depth : 1), '*');
    return text;
}

bool TypePointer::equals(const Object* other) const
{
    const auto* t = dynamic_cast<const TypePointer*>(other);
    return TypeBase::equals(other) && t && t->m_depth == m_depth &&
           TypeBase::same(t->m_type.get(), m_type.get());
}

int TypePointer::hashCode() const
{
    return static_cast<int>(typeHash(m_type.get()) * 31u + static_cast<std::uint32_t>(m_depth));
}

// Values stored through these member pointers do not pass setDepth, which is why toString checks
// the range again.
void TypePointer::declareFields(ObjectFields& fields)
{
    fields.addObject("m_type", "TypeBase", &TypePointer::m_type);
    fields.addInteger("m_depth", &TypePointer::m_depth);
}

String TypeCppReference::toString() const
{
    return (m_type ? m_type->toString() : String()) + "&";
}

bool TypeCppReference::equals(const Object* other) const
{
    const auto* t = dynamic_cast<const TypeCppReference*>(other);
    return TypeBase::equals(other) && t && TypeBase::same(t->m_type.get(), m_type.get());
}

int TypeCppReference::hashCode() const
{
    // The same sum as for a TypePointer of depth 1 to that type. Sharing a hash is allowed, since
    // equals decides.
    return static_cast<int>(typeHash(m_type.get()) * 31u + 1u);
}

void TypeCppReference::declareFields(ObjectFields& fields)
{
    fields.addObject("m_type", "TypeBase", &TypeCppReference::m_type);
}

void TypeBinary::setClass(String className, int size)
{
    m_name = std::move(className);
    // Zero and negative sizes all become -1, so that equals treats every unknown size alike.
    m_size = size > 0 ? size : -1;
}

bool TypeBinary::equals(const Object* other) const
{
    // The unchecked cast relies on TypeBase::equals, tested first, to turn away objects of other
    // classes.
    return TypeBase::equals(other) && static_cast<const TypeBinary*>(other)->m_size == m_size;
}

void TypeTemplate::addArgument(Ref<TypeBase> type)
{
    // The vector is made with the first argument; until then getArgumentCount gives 0 without it.
    if (!m_arguments)
        m_arguments = make<VectorObject>();
    m_arguments->add(std::move(type));
}

int TypeTemplate::getArgumentCount() const
{
    return m_arguments ? m_arguments->size() : 0;
}

// Gives null for an index out of range and for an element that is not a TypeBase. The pointer is
// borrowed: the vector keeps the reference.
TypeBase* TypeTemplate::getArgument(int index) const
{
    return index >= 0 && index < getArgumentCount()
               ? dynamic_cast<TypeBase*>(m_arguments->items()[static_cast<std::size_t>(index)].get())
               : nullptr;
}

String TypeTemplate::toString() const
{
    String text = m_name + "<";
    for (int i = 0; i < getArgumentCount(); ++i) {
        if (i > 0)
            text += ", ";
        // An argument that is none leaves its place empty but keeps the comma, as in "Pair<int,
        // >".
        if (const TypeBase* argument = getArgument(i))
            text += argument->toString();
    }
    return text + ">";
}

bool TypeTemplate::equals(const Object* other) const
{
    const auto* t = dynamic_cast<const TypeTemplate*>(other);
    // With the counts known to be equal, one loop bound serves both lists.
    if (!TypeBase::equals(other) || !t || t->getArgumentCount() != getArgumentCount())
        return false;
    for (int i = 0; i < getArgumentCount(); ++i)
        if (!TypeBase::same(getArgument(i), t->getArgument(i)))
            return false;
    return true;
}

void TypeTemplate::declareFields(ObjectFields& fields)
{
    fields.addVector("m_arguments", "TypeBase", &TypeTemplate::m_arguments);
}

void TypePIC::init(String picture, int length, bool binary)
{
    m_picture = std::move(picture);
    m_length = length;
    m_binary = binary;
}

int TypePIC::getSize() const
{
    if (!m_binary)
        return m_length;
    // Counts only the 9s, so sign and decimal point take no room: "S9(7)V99" has 9 digits and
    // needs 4 bytes, while "9(10)" needs 8.
    const int digits = countPositions(m_picture.view(), true);
    // An alphanumeric picture of a binary item ("X(2) COMP-5") holds as many bytes as it has
    // positions, in the binary size that takes them.
    if (digits == 0)
        return m_length <= 1 ? 1 : m_length <= 2 ? 2 : m_length <= 4 ? 4 : 8;
    return digits <= 2 ? 1 : digits <= 4 ? 2 : digits <= 9 ? 4 : 8;
}

// Adds up the positions, with repeat counts spelled out. In "S9(4)V99" S adds 0, the 9 adds 1,
// "(4)" adds 3 more, V adds 0 and "99" adds 2: 6 in all. An unclosed parenthesis ends the count
// with what was found so far.
int TypePIC::countPositions(std::string_view picture, bool digitsOnly)
{
    long long total = 0;
    long long last = 0; // what the symbol before a repeat count added
    constexpr long long kMax = 0x7fffffff;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(picture[i])));
        if (c == '(') {
            const std::size_t close = picture.find(')', i + 1);
            if (close == std::string_view::npos)
                break;
            long long count = 0;
            for (std::size_t j = i + 1; j < close; ++j)
                if (picture[j] >= '0' && picture[j] <= '9')
                    count = std::min(kMax, count * 10 + (picture[j] - '0'));
            // The symbol itself was counted once already.
            if (count > 0)
                total = std::min(kMax, total + last * (count - 1));
            // The loop's own increment then steps past the parenthesis.
            i = close;
            continue;
        }
        // V, P and S never take a position. Other characters take one, or with digitsOnly only the
        // 9 does; a repeat count after a symbol that added 0 also adds 0.
        last = c == 'V' || c == 'P' || c == 'S' || (digitsOnly && c != '9') ? 0 : 1;
        total = std::min(kMax, total + last);
    }
    return static_cast<int>(total);
}

String TypePIC::toString() const
{
    return "PIC " + m_picture + (m_binary ? " BINARY" : "");
}

bool TypePIC::equals(const Object* other) const
{
    const auto* t = dynamic_cast<const TypePIC*>(other);
    // Compares the picture as written: "99" and "9(2)" are different types though they have the
    // same size.
    return t && t->m_picture == m_picture && t->m_length == m_length && t->m_binary == m_binary;
}

int TypePIC::hashCode() const
{
    // Doubling the length leaves the lowest bit for the binary flag, so two items that differ only
    // in that flag get different hashes.
    return static_cast<int>(static_cast<std::uint32_t>(m_picture.hashCode()) * 31u +
                            static_cast<std::uint32_t>(m_length) * 2u + (m_binary ? 1u : 0u));
}

void TypePIC::declareFields(ObjectFields& fields)
{
    fields.addString("m_picture", &TypePIC::m_picture);
    fields.addInteger("m_length", &TypePIC::m_length);
    fields.addBoolean("m_binary", &TypePIC::m_binary);
}

void registerSourceTypeClasses()
{
    registerClass<TypePIC>();
    registerClass<TypePointer>();
    registerClass<TypeReference>();
    registerClass<TypeCppReference>();
    registerClass<TypeBinary>();
    registerClass<TypeTemplate>();
    registerClass<TypeInterface>();
}

} // namespace olv

// The same classes as in registerSourceTypeClasses; keep the two lists in step.
template class olv::ClassRecord<olv::TypePointer>;
template class olv::ClassRecord<olv::TypePIC>;
template class olv::ClassRecord<olv::TypeReference>;
template class olv::ClassRecord<olv::TypeInterface>;
template class olv::ClassRecord<olv::TypeCppReference>;
template class olv::ClassRecord<olv::TypeBinary>;
template class olv::ClassRecord<olv::TypeTemplate>;
