/*
 * Builds the addressed text of string and vector nodes and declares their address as a field.
 */
#include "binformats/ObjectMem.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Values.h"

namespace olv::binformats {

String formatAddressedText(const String& text, int address)
{
    static const String zeros = "00000000";
    const String hex = Integer::toHexString(address);
    // Address 26 gives "1a", so two zeros are added for "0x001a"; four or more digits get no
    // padding.
    const String padding = hex.length() < 4 ? zeros.substring(0, 4 - hex.length()) : String();
    return "0x" + padding + hex + " " + text;
}

void ObjectStringMem::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_address", &ObjectStringMem::m_address);
}

void ObjectVectorMem::serialize(Archive& ar)
{
    // The base part goes first; swapping the two calls would change the archive's layout.
    ObjectVector::serialize(ar);
    serializeClass(ar, getClass());
}

void ObjectVectorMem::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_address", &ObjectVectorMem::m_address);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectStringMem>;
template class olv::ClassRecord<olv::binformats::ObjectVectorMem>;
