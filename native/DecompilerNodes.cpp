#include "native/DecompilerNodes.h"

#include "native/X86Registers.h"

#include "platform/runtime/HexText.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Values.h"

namespace olv::native {

namespace {} // namespace

const DecompilerVocabulary& decompilerVocabulary()
{
    // Built on the first call, not at load time, so the strings do not depend on the order in
    // which other files' statics are initialised.
    static const DecompilerVocabulary vocabulary;
    return vocabulary;
}

// --- Identifiers --------------------------------------------------------------------------------

void RegisterIdentifierC::setRegisterId(int id)
{
    // The id is stored in every case, but m_name keeps its former value when there is no
    // dictionary or the id has no register name.
    m_regId = id;
    const String& name = getRegisterName(id);
    if (TokenDictionary* dictionary = getDictionary(); dictionary && !name.isEmpty())
        m_name = dictionary->getToken(name.view());
}

void RegisterIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_regId", &RegisterIdentifierC::m_regId);
}

String IndirectIdentifierC::toString() const
{
    StringBuffer out(32);
    out.append(getRegisterName(m_regId)).append('[').append(m_index).append(']');
    return out.toString();
}

void IndirectIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_regId", &IndirectIdentifierC::m_regId);
    fields.addInteger("m_index", &IndirectIdentifierC::m_index);
}

String AddressIdentifierC::toString() const
{
    return "0x" + hexText(m_address);
}

void AddressIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addDword("m_address", &AddressIdentifierC::m_address);
}

String IndirectAddressIdentifierC::toString() const
{
    return "[0x" + hexText(m_address) + "]";
}

void IndirectAddressIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addDword("m_address", &IndirectAddressIdentifierC::m_address);
}

String TaskIdentifierC::toString() const
{
    return "FS:[0x" + hexText(m_offset) + "]";
}

void TaskIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addDword("m_offset", &TaskIdentifierC::m_offset);
}

// --- Calls --------------------------------------------------------------------------------------

void AddressCallC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_address", "IndirectIdentifierC", &AddressCallC::m_address);
}

void RegisterCallC::setAddress(Ref<RegisterIdentifierC> address)
{
    m_address = std::move(address);
    // The call keeps the token the register has now: a later setRegisterId on that register does
    // not rename it. A null address leaves the name alone.
    if (m_address)
        m_name = m_address->getNameToken();
}

void RegisterCallC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_address", "RegisterIdentifierC", &RegisterCallC::m_address);
}

// --- Statements ---------------------------------------------------------------------------------

String UnaryOpAsm::withOperand(const char* name) const
{
    // Without an operand only the name is written, so an empty PushAsm gives "PUSH " with its
    // blank.
    return String(name) + (m_object ? m_object->toString() : String());
}

void UnaryOpAsm::declareFields(ObjectFields& fields)
{
    fields.addObject("m_object", "IdentifierExpressionC", &UnaryOpAsm::m_object);
}

void GotoMethodPE::setMethod(MethodPE* method)
{
    m_method = method;
    // A null method leaves the earlier label in place.
    if (method)
        m_label = method->getNameToken();
}

String GotoMethodPE::toString() const
{
    String text = GotoStatementC::toString();
    MethodPE* method = m_method.get();
    // Compared and subtracted as unsigned, so addresses from 0x80000000 up work although the field
    // is an int. A target of 0x1010 in a method at 0x1000 adds the distance 0x10; with no method
    // only the label is written.
    if (method && static_cast<std::uint32_t>(m_targetAddress) != method->getOffset())
        text = text + ":0x" + hexText(static_cast<std::uint32_t>(m_targetAddress) - method->getOffset());
    return text;
}

void GotoMethodPE::declareFields(ObjectFields& fields)
{
    fields.addObject("m_method", "MethodC", &GotoMethodPE::m_method);
}

String IntelIfConditionalC::getKeyword() const
{
    // The condition is tested first because the branch stays set after the condition is rebuilt.
    if (m_condition)
        return IfConditionalC::getKeyword();
    if (m_branch)
        return m_branch->toString();
    return decompilerVocabulary().null;
}

void IntelIfConditionalC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_branch", "IntelVM::If", &IntelIfConditionalC::m_branch);
}

bool FlagConditionC::isUnsignedComparison() const
{
    // Codes 4 and 5 (E, NE) are in neither this set nor the signed one, since equality does not
    // depend on the sign; the unset code -1 and JCXZ's 16 are in neither as well.
    return m_conditionCode == 2 || m_conditionCode == 3 || m_conditionCode == 6 || m_conditionCode == 7;
}

bool FlagConditionC::isSignedComparison() const
{
    return m_conditionCode == 8 || m_conditionCode == 9 || (m_conditionCode >= 12 && m_conditionCode <= 15);
}

bool FlagConditionC::isOrdering() const
{
    // Codes 8 and 9 (S, NS) are signed but order nothing, so they are left out: code 12 (L) gives
    // true here, code 8 false.
    return isUnsignedComparison() || (m_conditionCode >= 12 && m_conditionCode <= 15);
}

void FlagConditionC::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_conditionCode", &FlagConditionC::m_conditionCode);
}

// --- Registration -------------------------------------------------------------------------------

void registerDecompilerNodeClasses()
{
    // The initialiser of a local static runs once, even with several threads, so repeated calls
    // register nothing twice. In the list a base such as UnaryOpAsm comes before PushAsm and
    // PopAsm, which extend it.
    static const bool once = [] {
        decompilerVocabulary();
        registerClass<StackObject>();
        registerClass<RegisterIdentifierC>();
        registerClass<IndirectIdentifierC>();
        registerClass<StackIdentifierC>();
        registerClass<AddressIdentifierC>();
        registerClass<IndirectAddressIdentifierC>();
        registerClass<TaskIdentifierC>();
        registerClass<AddressCallC>();
        registerClass<RegisterCallC>();
        registerClass<UnaryOpAsm>();
        registerClass<PushAsm>();
        registerClass<PopAsm>();
        registerClass<GotoMethodPE>();
        registerClass<IntelIfConditionalC>();
        registerClass<AsmCodeVector>();
        registerClass<FlagConditionC>();
        return true;
    }();
    (void)once;
}

} // namespace olv::native

// The header declares these instantiations extern, so their one definition has to be here or the
// program does not link. A node class added to the header's list needs its line here too.
template class olv::ClassRecord<olv::native::RegisterIdentifierC>;
template class olv::ClassRecord<olv::native::IndirectIdentifierC>;
template class olv::ClassRecord<olv::native::StackIdentifierC>;
template class olv::ClassRecord<olv::native::AddressIdentifierC>;
template class olv::ClassRecord<olv::native::IndirectAddressIdentifierC>;
template class olv::ClassRecord<olv::native::TaskIdentifierC>;
template class olv::ClassRecord<olv::native::AddressCallC>;
template class olv::ClassRecord<olv::native::RegisterCallC>;
template class olv::ClassRecord<olv::native::UnaryOpAsm>;
template class olv::ClassRecord<olv::native::PushAsm>;
template class olv::ClassRecord<olv::native::PopAsm>;
template class olv::ClassRecord<olv::native::GotoMethodPE>;
template class olv::ClassRecord<olv::native::IntelIfConditionalC>;
template class olv::ClassRecord<olv::native::FlagConditionC>;
template class olv::ClassRecord<olv::native::AsmCodeVector>;
