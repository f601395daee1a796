#include "native/IntelVMConverter.h"
#include "native/NameUndecorator.h"
#include "native/ObjectFilePE.h"
#include "native/ParserIntelVM.h"
#include "native/X86Instructions.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/SourceTypes.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

namespace olv::native {

namespace {

// The index of the object, or of a weak link to it, in the list; -1.
int indexOfLink(const ObjectGroup* list, const Object* object)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->size(); ++i) {
        Object* item = list->get(i);
        if (item == object)
            return i;
        if (auto* link = dynamic_cast<ObjectAggregateWeak*>(item); link && link->getAggregate() == object)
            return i;
    }
    return -1;
}

bool isEmptyList(const ObjectGroup* list)
{
    return !list || list->isEmpty();
}

// The frame a part placed apart starts from as its own unwind entry gives it: the frame's base
// at ESP + n, n other than the 4 of a call's return address, puts ESP n - 4 bytes below the
// entry ESP of the function the part belongs to.
std::optional<FrameState> entryFrameFromUnwind(const MethodPE& method)
{
    constexpr int kEsp = 4;
    ObjectFilePE* owner = method.getOwner();
    const UnwindRange* range = owner ? owner->findUnwindRange(method.getOffset()) : nullptr;
    if (!range || range->cfaRegister != kEsp || range->cfaOffset <= 4 || range->cfaOffset % 4 != 0 ||
        range->cfaOffset > (std::int64_t(1) << 20))
        return std::nullopt;
    FrameState frame;
    frame.espAdjust = (range->cfaOffset - 4) / 4;
    frame.espLost = false;
    frame.ebpLost = true;
    return frame;
}

// Where a function starts: at the depth its unwind entry gives, else at the one a jump from
// another function leaves, else at a call's entry (none).
std::optional<FrameState> entryFrame(const MethodPE& method, int chain, int& decodes);

// How many functions back the frame a jump leaves is looked for (a part placed apart may be
// entered from another such part), and how many functions are decoded for it at most.
constexpr int kMaxEntryChain = 4;
constexpr int kMaxEntryDecodes = 8;

// The frame a function no call enters (a ".cold" part, a block of another function's code)
// starts from: what the first jump to its first byte from another function left, where that
// function's machine knew ESP. None for a function that calls, pointers or exports reach, or
// that the jumps leave at the entry depth (a tail call: the entry of a call).
std::optional<FrameState> entryFrameFromJumps(const MethodPE& method, int chain, int& decodes)
{
    ObjectFilePE* owner = method.getOwner();
    const int callType = method.getCallType();
    if (!owner || chain >= kMaxEntryChain || asKindOf<MethodPEExport>(&method) ||
        callType == MethodPE::kCallHandler || !isEmptyList(method.getCallers()) ||
        !isEmptyList(method.getReferences()) || isEmptyList(method.getJumps()) ||
        owner->isRelocationTarget(method.getOffset()) || owner->getEntryPoint() == method.getOffset())
        return std::nullopt;
    for (const Ref<Object>& item : *method.getJumps()) {
        auto* link = dynamic_cast<ObjectAggregateWeak*>(item.get());
        auto* source = asKindOf<MethodPE>(link ? link->getAggregate() : item.get());
        if (!source || source == &method || source->getSize() == 0)
            continue;
        if (++decodes > kMaxEntryDecodes)
            break;
        Parser_IntelVM parser(source);
        if (const std::optional<FrameState> seed = entryFrame(*source, chain + 1, decodes))
            parser.enterAt(*seed);
        parser.beginBody();
        const auto& exits = parser.state().m_exitFrames;
        const auto found = exits.find(method.getOffset());
        if (found == exits.end() || found->second.espLost)
            continue;
        if (found->second.espDepth() == 0 && callType != MethodPE::kCallIrregular)
            return std::nullopt;
        return found->second;
    }
    return std::nullopt;
}

std::optional<FrameState> entryFrame(const MethodPE& method, int chain, int& decodes)
{
    if (std::optional<FrameState> frame = entryFrameFromUnwind(method))
        return frame;
    return entryFrameFromJumps(method, chain, decodes);
}

} // namespace

void padTo(StringBuffer& out, int width)
{
    while (out.length() < width)
        out.append(' ');
}

// --- MethodPE -----------------------------------------------------------------------------------

MethodPE::MethodPE()
{
    setScope(codemodel::kScopePrivate);
    setCallType(kCallUnknown);
}

void MethodPE::setOwner(ObjectFilePE* owner)
{
    m_owner = owner;
    if (owner)
        setDictionary(owner->getDictionary());
}

IntegerSet& MethodPE::labels()
{
    if (!m_labels)
        m_labels = std::make_unique<IntegerSet>();
    return *m_labels;
}

ObjectGroup& MethodPE::group(Ref<ObjectGroup>& list)
{
    if (!list)
        list = make<ObjectGroup>();
    return *list;
}

bool MethodPE::undecorateInto(const String& name)
{
    // Most names (all of C code's) cannot undecorate: they need no reader to be refused.
    bool understood = false;
    String qualifier;
    if (NameUndecorator::mayBeDecorated(name.view())) {
        NameUndecorator undecorator;
        understood = undecorator.parseInto(this, name);
        qualifier = undecorator.getQualifierText();
    } else {
        NameUndecorator::keepWhole(this, name);
    }
    ObjectFilePE* owner = getOwner();
    if (!owner)
        return understood;
    if (!qualifier.isEmpty() && getDictionary()) {
        Token token = getDictionary()->getToken(qualifier.view());
        owner->findOrCreateClass(token)->addChild(this);
    } else {
        owner->addToGlobalNamespace(this);
    }
    return understood;
}

void MethodPE::addCall(Object* object)
{
    if (!object)
        return;
    auto* callee = asKindOf<MethodPE>(object);
    if (!callee) {
        group(m_calls).add(Ref<Object>(object));
        return;
    }
    if (findCall(callee) >= 0)
        return;
    if (indexOfLink(callee->m_callers.get(), this) < 0)
        group(callee->m_callers).add(make<ObjectAggregateWeak>(this));
    group(m_calls).add(make<ObjectAggregateWeak>(callee));
}

int MethodPE::findCall(const Object* object) const
{
    if (!m_calls || m_calls->isEmpty() || !object)
        return -1;
    if (const int index = indexOfLink(m_calls.get(), object); index >= 0)
        return index;
    auto* instruction = asKindOf<x86::Instruction>(object);
    if (!instruction)
        return -1;
    const std::uint8_t* code = instruction->getBytes().data();
    for (int i = 0; i < m_calls->size(); ++i)
        if (auto* other = asKindOf<x86::Instruction>(m_calls->get(i));
            other && code && other->getBytes().data() == code)
            return i;
    return -1;
}

void MethodPE::removeCall(int index)
{
    if (m_calls && index >= 0 && index < m_calls->size())
        m_calls->remove(index);
}

void MethodPE::addReference(Object* referrer)
{
    if (referrer && indexOfLink(m_references.get(), referrer) < 0)
        group(m_references).add(make<ObjectAggregateWeak>(referrer));
}

void MethodPE::addExternal(Object* object)
{
    // An address nothing is known at is a value only this list holds.
    if (auto* address = asKindOf<HexInteger>(object)) {
        group(m_externals).add(Ref<Object>(address));
        return;
    }
    if (object && indexOfLink(m_externals.get(), object) < 0)
        group(m_externals).add(make<ObjectAggregateWeak>(object));
}

void MethodPE::addExternalGoto(MethodPE* method)
{
    if (method && indexOfLink(m_externalGotos.get(), method) < 0)
        group(m_externalGotos).add(make<ObjectAggregateWeak>(method));
}

void MethodPE::addExternalGotos(const std::vector<MethodPE*>& methods)
{
    if (methods.empty())
        return;
    std::unordered_set<const Object*> known;
    if (m_externalGotos)
        for (int i = 0; i < m_externalGotos->size(); ++i) {
            Object* item = m_externalGotos->get(i);
            auto* link = dynamic_cast<ObjectAggregateWeak*>(item);
            known.insert(link ? link->getAggregate() : item);
        }
    for (MethodPE* method : methods)
        if (method && known.insert(method).second)
            group(m_externalGotos).add(make<ObjectAggregateWeak>(method));
}

void MethodPE::addExternalJump(Object* instruction)
{
    if (instruction)
        group(m_externalGotos).add(Ref<Object>(instruction));
}

void MethodPE::addJumpFrom(Object* referrer, std::uint32_t offset)
{
    if (referrer && indexOfLink(m_jumps.get(), referrer) < 0)
        group(m_jumps).add(make<ObjectAggregateWeak>(referrer));
    if (offset != 0)
        labels().add(offset);
}

void MethodPE::decompile(bool withC)
{
    ObjectFilePE* owner = getOwner();
    if (m_size == 0 || !owner || !owner->isCodeAddress(m_offset))
        return;
    // Blocks made while the pages stood as they stand now are kept: a function opened again is
    // not decompiled again.
    const std::uint64_t generation = owner->getPageGeneration();
    if (m_parsedBlock && m_decompiledGeneration == generation && m_decompiledSize == m_size &&
        (!withC || m_cBlock || getCallType() > 4))
        return;
    m_decompiledGeneration = generation;
    m_decompiledSize = m_size;
    int decodes = 0;
    const std::optional<FrameState> entry = entryFrame(*this, 0, decodes);
    auto decoding = std::make_unique<Parser_IntelVM>(this);
    if (entry)
        decoding->enterAt(*entry);
    decoding->beginBody();
    // Code past an end that only jumps from further down reach is decoded again with the
    // depths those jumps left.
    if (auto earlier = IntelVMMachine::labelDepths(decoding->state(), 0, true); !earlier.empty()) {
        decoding = std::make_unique<Parser_IntelVM>(this);
        if (entry)
            decoding->enterAt(*entry);
        decoding->state().m_earlierFrames = std::move(earlier);
        decoding->beginBody();
    }
    Parser_IntelVM& parser = *decoding;
    m_asmBlock = parser.getAsmBlock();
    auto parsed = make<ParsedAsmBlockC>();
    parsed->setDictionary(getDictionary());
    for (const Ref<Object>& statement : parser.getStatements()->items())
        parsed->addChild(statement.get());
    m_parsedBlock = parsed;
    m_cBlock = nullptr;
    if (!withC || getCallType() > 4)
        return;
    auto c = make<codemodel::BlockC>();
    c->setDictionary(getDictionary());
    c->setName("C++");
    IntelVMConverter converter(this);
    if (entry)
        converter.enterAt(*entry);
    converter.convertMethod(*parser.getStatements(), *c, &parser.state());
    m_cBlock = c;
}

Ref<VectorObject> MethodPE::getChildren()
{
    decompile(true);
    Ref<VectorObject> children = MethodC::getChildren();
    for (const Ref<codemodel::ObjectBlock>* block : {&m_asmBlock, &m_parsedBlock, &m_cBlock})
        if (*block)
            children->add(*block);
    return children;
}

void MethodPE::appendRange(StringBuffer& out) const
{
    out.append("0x").append(hexText(m_offset));
    padTo(out, 7);
    out.append(" - 0x").append(hexText(m_size));
}

void MethodPE::appendQualifiedSignature(StringBuffer& out) const
{
    if (codemodel::NamespaceC* ns = getNamespace())
        out.append(ns->getName()).append("::");
    appendName(out);
    out.append(getParams() ? getParams()->toString() : String("()"));
}

String MethodPE::toString() const
{
    StringBuffer out(128);
    appendRange(out);
    out.append(' ');
    appendQualifiedSignature(out);
    return std::move(out).toString();
}

Ref<TypeBase> MethodPE::getDwordType() const
{
    return ObjectFilePE::getDwordType();
}

void MethodPE::declareFields(ObjectFields& fields)
{
    fields.addDword("m_offset", &MethodPE::m_offset);
    fields.addDword("m_size", &MethodPE::m_size);
    fields.addDword("m_flagsPE", &MethodPE::m_flagsPE);
}

// --- Exports ------------------------------------------------------------------------------------

MethodPEExport::MethodPEExport()
{
    setScope(codemodel::kScopePublic);
}

void MethodPEExport::initExport(String name, int ordinal, std::uint32_t address)
{
    const bool understood = undecorateInto(name);
    const std::uint32_t bits = kUndecorated | kParametersFinal | kReturnTypeFinal | kExportFlags;
    m_flagsPE = understood ? (m_flagsPE | bits) : (m_flagsPE & ~bits);
    // A string or structure returned through a buffer the caller passes.
    if (TypeBase* type = getReturnType();
        type && (type->getBasicKind() == BasicType::String || asKindOf<TypeBinary>(type)))
        m_flagsPE = (m_flagsPE & ~kHiddenArgumentMask) | 1;
    m_exportName = std::move(name);
    m_offset = address;
    m_ordinal = ordinal;
    m_size = 0;
}

String MethodPEExport::toString() const
{
    StringBuffer out(128);
    if (m_size != 0) {
        appendRange(out);
        out.append(' ');
    } else {
        out.append(m_ordinal);
        padTo(out, 4);
        const String digits = hexText(m_offset);
        out.append(" 0x");
        for (int i = digits.length(); i < 6; ++i)
            out.append('0');
        out.append(digits).append("  ");
    }
    appendQualifiedSignature(out);
    return std::move(out).toString();
}

// --- Imports ------------------------------------------------------------------------------------

MethodPEImport::MethodPEImport()
{
    setScope(codemodel::kScopePublic);
}

void MethodPEImport::initByName(std::span<const std::uint8_t> hintName,
                                std::span<const std::uint8_t> boundSlot)
{
    m_hintName = hintName;
    m_boundSlot = boundSlot.size() >= 4 ? boundSlot.first(4) : std::span<const std::uint8_t>();
    // The name ends at its zero or at the end of the bytes that hold it.
    std::size_t length = 0;
    while (2 + length < hintName.size() && hintName[2 + length] != 0)
        ++length;
    const String name =
        hintName.size() > 2
            ? String(std::string_view(reinterpret_cast<const char*>(hintName.data() + 2), length))
            : String();
    ObjectFilePE* owner = getOwner();
    std::uint32_t address = 0;
    if (owner && !hintName.empty() && owner->findAddress(hintName.data(), address))
        owner->addStaticObject(
            "ImportByName", address,
            static_cast<std::uint32_t>(std::min<std::size_t>(length + 3, hintName.size())));
    const bool understood = undecorateInto(name);
    m_flagsPE = understood ? (m_flagsPE | kUndecorated) : (m_flagsPE & ~kUndecorated);
    addChild(make<ObjectString>(name).get());
}

void MethodPEImport::initByOrdinal(const String& name, std::span<const std::uint8_t> boundSlot)
{
    setName(name.view());
    m_hintName = {};
    m_boundSlot = boundSlot.size() >= 4 ? boundSlot.first(4) : std::span<const std::uint8_t>();
    if (ObjectFilePE* owner = getOwner())
        owner->addToGlobalNamespace(this);
}

int MethodPEImport::getHint() const
{
    return m_hintName.size() >= 2 ? loadLE16(m_hintName.data()) : 0;
}

String MethodPEImport::toString() const
{
    StringBuffer out(128);
    if (!m_boundSlot.empty()) {
        const ObjectFilePE* owner = getOwner();
        const std::uint32_t slot = owner ? owner->toAddress(m_boundSlot.data()) : 0;
        out.append("0x")
            .append(hexText(slot))
            .append("    0x")
            .append(hexText(loadLE32(m_boundSlot.data())))
            .append("    ");
    }
    if (codemodel::NamespaceC* ns = getNamespace())
        out.append(ns->getName()).append("::");
    out.append(MethodC::toString());
    if (isByName())
        out.append("    ").append(getHint());
    return out.toString();
}

} // namespace olv::native
