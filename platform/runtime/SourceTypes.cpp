#include "SourceTypes.h"

#include "ObjectFields.h"
#include "Throwable.h"

namespace olv {

namespace {

// Equal descriptors of two optional types: both none, or equal.
bool sameType(const TypeBase* a, const TypeBase* b)
{
    return a == b || (a && b && a->equals(b));
}

// Hashes mix in unsigned arithmetic: a type's hash times 31 overflows an int.
std::uint32_t typeHash(const TypeBase* type)
{
    return type ? static_cast<std::uint32_t>(type->hashCode()) : 0u;
}

} // namespace

TypePointer::TypePointer(Ref<TypeBase> type, int depth) : TypePointer()
{
    m_type = std::move(type);
    setDepth(depth);
}

void TypePointer::setDepth(int depth)
{
    if (depth < 1)
        throw IllegalArgumentException(String::format("pointer depth %d", depth));
    m_depth = depth;
}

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
    return TypeBase::equals(other) && t && t->m_depth == m_depth && sameType(t->m_type.get(), m_type.get());
}

int TypePointer::hashCode() const
{
    return static_cast<int>(typeHash(m_type.get()) * 31u + static_cast<std::uint32_t>(m_depth));
}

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
    return TypeBase::equals(other) && t && sameType(t->m_type.get(), m_type.get());
}

int TypeCppReference::hashCode() const
{
    return static_cast<int>(typeHash(m_type.get()) * 31u + 1u);
}

void TypeCppReference::declareFields(ObjectFields& fields)
{
    fields.addObject("m_type", "TypeBase", &TypeCppReference::m_type);
}

void TypeBinary::setClass(String className, int size)
{
    m_name = std::move(className);
    m_size = size > 0 ? size : -1;
}

bool TypeBinary::equals(const Object* other) const
{
    return TypeBase::equals(other) && static_cast<const TypeBinary*>(other)->m_size == m_size;
}

void TypeTemplate::addArgument(Ref<TypeBase> type)
{
    if (!m_arguments)
        m_arguments = make<VectorObject>();
    m_arguments->add(std::move(type));
}

int TypeTemplate::getArgumentCount() const
{
    return m_arguments ? m_arguments->size() : 0;
}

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
        if (const TypeBase* argument = getArgument(i))
            text += argument->toString();
    }
    return text + ">";
}

bool TypeTemplate::equals(const Object* other) const
{
    const auto* t = dynamic_cast<const TypeTemplate*>(other);
    if (!TypeBase::equals(other) || !t || t->getArgumentCount() != getArgumentCount())
        return false;
    for (int i = 0; i < getArgumentCount(); ++i)
        if (!sameType(getArgument(i), t->getArgument(i)))
            return false;
    return true;
}

void TypeTemplate::declareFields(ObjectFields& fields)
{
    fields.addVector("m_arguments", "TypeBase", &TypeTemplate::m_arguments);
}

void registerSourceTypeClasses()
{
    registerClass<TypePointer>();
    registerClass<TypeReference>();
    registerClass<TypeCppReference>();
    registerClass<TypeBinary>();
    registerClass<TypeTemplate>();
    registerClass<TypeInterface>();
}

} // namespace olv

template class olv::ClassRecord<olv::TypePointer>;
template class olv::ClassRecord<olv::TypeReference>;
template class olv::ClassRecord<olv::TypeInterface>;
template class olv::ClassRecord<olv::TypeCppReference>;
template class olv::ClassRecord<olv::TypeBinary>;
template class olv::ClassRecord<olv::TypeTemplate>;
