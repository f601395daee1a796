// What the reader and code discovery make in an image model: functions, static objects,
// exports with their classes, the "Global" namespace, import tables, thunk tables, classes and
// interfaces from virtual tables, the unique type descriptors and the class registration.
#include "native/CallGraphBuilder.h"
#include "native/DecompilerNodes.h"
#include "native/MethodScan.h"
#include "native/NativeClasses.h"
#include "native/ObjectExe.h"
#include "native/ObjectFilePE.h"
#include "native/PEStatistics.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <mutex>

namespace olv::native {

namespace {

// Builds model objects and files them by address: addMethod and insertObject sort them into the
// page that getPage returns and advance m_pageGeneration when they succeed. Names come from the
// caller, from symbols or from running counters. Symbol names and import argument sizes sit in two
// maps filled by a reader that runs at the first lookup, so the reader has to be set before
// anything asks for a name. Exports are parsed first and then become a function or a variable
// depending on where their address lies. Virtual tables turn into interfaces, and matching ones
// are merged into one that may be refined on the way.
Ref<TypeBase> unique(Ref<TypeBase> type)
{
    Ref<Object> shared = DataObject::getUnique(type.get());
    // The cast gives an empty Ref when the shared object is not a TypeBase.
    return Ref<TypeBase>(dynamic_cast<TypeBase*>(shared.get()));
}

Ref<TypeBase> binaryType(const char* name)
{
    // The new TypeBinary serves as a lookup key; callers get whatever object getUnique hands back
    // for it, which need not be this one.
    return unique(make<TypeBinary>(name, 4));
}

} // namespace

// --- Types --------------------------------------------------------------------------------------

Ref<TypeBase> ObjectFilePE::getDwordType()
{
    return TypeBase::getBasicType("dword");
}

Ref<TypeBase> ObjectFilePE::getCharArrayType(bool ascii)
{
    return unique(make<TypeArray>(TypeBase::getBasicType(ascii ? "AsciiChar" : "jchar"), 0));
}

Ref<TypeBase> ObjectFilePE::getDwordArrayType()
{
    return unique(make<TypeArray>(getDwordType(), 0));
}

Ref<TypeBase> ObjectFilePE::getFunctionPointerType()
{
    return binaryType("FunctionPointer");
}

Ref<TypeBase> ObjectFilePE::getExceptionFrameType()
{
    return binaryType("ExceptionFrame");
}

Ref<TypeBase> ObjectFilePE::getExceptionBlocksType()
{
    return binaryType("ExceptionBlocks");
}

Ref<TypeBase> ObjectFilePE::getSwitchTableType()
{
    return binaryType("SwitchTable");
}

// --- Functions and static objects ---------------------------------------------------------------

Ref<MethodPE> ObjectFilePE::newMethod(const String& name, std::uint32_t address)
{
    // The method is built but not put on a page; that takes a separate addMethod call, which needs
    // the offset set here.
    auto method = make<MethodPE>();
    method->setOwner(this);
    if (!name.isEmpty()) {
        method->setName(name.view());
    } else {
        // The number is taken either way, so that a function given back returns its own.
        const String numbered = "fn_" + String::valueOf(nextFunctionNumber());
        // A symbol at this address beats the generated name. If the counter gives 7 and a symbol
        // exists, the symbol name is used and fn_7 stays unused.
        const String* symbol = findSymbolName(address);
        method->setName(symbol ? symbol->view() : numbered.view());
    }
    method->setOffset(address);
    return method;
}

void ObjectFilePE::setSymbolNamesReader(SymbolNamesReader read)
{
    m_symbolNamesReader = std::move(read);
    // The flag is published after the reader is stored, so a thread that sees it set also sees the
    // reader. An empty reader leaves the flag false and lookups go straight to the maps. The
    // reader runs once per object: one set after that run is not read.
    m_symbolNamesPending.store(static_cast<bool>(m_symbolNamesReader), std::memory_order_release);
}

void ObjectFilePE::ensureSymbolNames() const
{
    // This acquire load pairs with the release store at the end of the read: a thread that finds
    // the flag cleared there also sees the filled maps, without taking the once flag.
    if (!m_symbolNamesPending.load(std::memory_order_acquire)) [[likely]]
        return;
    // Concurrent first callers wait here until the maps are filled. The names go in through
    // addSymbolName, because setSymbolName would call back into this function while the flag is
    // still set and enter the same call_once again. For the same reason the reader itself must not
    // look up symbol names on this object.
    std::call_once(m_symbolNamesOnce, [this] {
        auto* self = const_cast<ObjectFilePE*>(this);
        const SymbolNamesReader read = std::move(self->m_symbolNamesReader);
        self->m_symbolNamesReader = nullptr;
        for (const SymbolNaming& naming : read(*this)) {
            if (naming.importArgumentBytes)
                self->m_importArgumentBytes[naming.address] = *naming.importArgumentBytes;
            else
                self->addSymbolName(naming.address, naming.name, naming.startsFunction);
        }
        // Cleared last, since other threads skip the wait as soon as they see false.
        m_symbolNamesPending.store(false, std::memory_order_release);
    });
}

void ObjectFilePE::setSymbolName(std::uint32_t address, const String& name, bool startsFunction)
{
    // Pending names are filed first, so on an equal claim to an address the reader's name wins
    // over this one.
    ensureSymbolNames();
    addSymbolName(address, name, startsFunction);
}

void ObjectFilePE::addSymbolName(std::uint32_t address, const String& name, bool startsFunction)
{
    if (name.isEmpty())
        return;
    // The first name of an address stays, with one exception: a name that starts a function
    // replaces one that does not. With "a" (no start), then "b" (start), then "c" (start) at one
    // address, "b" remains.
    auto [entry, added] = m_symbolNames.try_emplace(address, SymbolName{name, startsFunction});
    if (!added && startsFunction && !entry->second.startsFunction)
        entry->second = SymbolName{name, true};
}

const String* ObjectFilePE::findSymbolName(std::uint32_t address) const
{
    ensureSymbolNames();
    const auto found = m_symbolNames.find(address);
    // The pointer leads into the map entry, so a later addSymbolName that replaces the entry
    // changes the text behind it. Null means that no symbol has this address.
    return found == m_symbolNames.end() ? nullptr : &found->second.name;
}

void ObjectFilePE::addSymbolNaming(const SymbolNaming& naming)
{
    if (naming.importArgumentBytes)
        setImportArgumentBytes(naming.address, *naming.importArgumentBytes);
    else
        setSymbolName(naming.address, naming.name, naming.startsFunction);
}

void ObjectFilePE::setImportArgumentBytes(std::uint32_t slotAddress, std::uint32_t bytes)
{
    // Reading first matters here because the last write wins: a reader that ran afterwards would
    // overwrite the count given by the caller.
    ensureSymbolNames();
    m_importArgumentBytes[slotAddress] = bytes;
}

void ObjectFilePE::settleDecoratedImports()
{
    ensureSymbolNames();
    if (!m_importTables || m_importArgumentBytes.empty())
        return;
    for (const Ref<Object>& entry : *m_importTables) {
        auto* table = asKindOf<ImportTable>(entry.get());
        if (!table)
            continue;
        // The table ends at the first null import. Slots are four bytes apart, so import 3 of a
        // table starting at 0x2000 is looked up at 0x200C.
        for (std::uint32_t i = 0; MethodPEImport* import = table->getImport(i); ++i) {
            const auto found = m_importArgumentBytes.find(table->getSlotStart() + 4 * i);
            // Imports whose parameters are already final keep their call type and count; this also
            // makes a second run leave settled imports alone.
            if (found == m_importArgumentBytes.end() ||
                (import->getFlagsPE() & MethodPE::kParametersFinal) != 0)
                continue;
            import->setCallType(MethodPE::kCallStdcall);
            import->ensureParameterCount(static_cast<int>(found->second / 4));
            import->setFlagsPE(import->getFlagsPE() | MethodPE::kParametersFinal);
        }
    }
}

std::vector<std::uint32_t> ObjectFilePE::getFunctionSymbolStarts() const
{
    ensureSymbolNames();
    std::vector<std::uint32_t> starts;
    for (const auto& [address, symbol] : m_symbolNames)
        if (symbol.startsFunction)
            starts.push_back(address);
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::optional<std::uint32_t> ObjectFilePE::nextSymbolAfter(std::uint32_t address) const
{
    ensureSymbolNames();
    // The search is strictly after the address: with symbols at 0x1000 and 0x1040, asking for
    // 0x1000 gives 0x1040, and asking for 0x1040 gives nothing.
    const auto next = m_symbolNames.upper_bound(address);
    return next == m_symbolNames.end() ? std::nullopt : std::optional<std::uint32_t>(next->first);
}

bool ObjectFilePE::isNamedFunction(const MethodPE* method) const
{
    // Generated fn_ names do not count: a method qualifies by being an export or by having a
    // symbol at its offset.
    return method && (asKindOf<MethodPEExport>(method) || findSymbolName(method->getOffset()));
}

bool ObjectFilePE::addMethod(MethodPE* method)
{
    if (!method)
        return false;
    // Functions go on code pages only; if the address has no page or another kind of page, nothing
    // is inserted and the result is false.
    auto* page = asKindOf<CodePagePE>(getPage(method->getOffset(), true));
    if (!page)
        return false;
    page->insertSorted(Ref<Object>(method), method->getOffset());
    ++m_pageGeneration;
    return true;
}

bool ObjectFilePE::insertObject(Ref<Object> object, std::uint32_t address)
{
    PagePE* page = getPage(address, true);
    if (!page)
        return false;
    page->insertSorted(std::move(object), address);
    ++m_pageGeneration;
    return true;
}

void ObjectFilePE::addStaticObject(const String& label, std::uint32_t address, std::uint32_t size)
{
    // An address for which getPointer gives null gets no object, and the caller is not told.
    if (!getPointer(address))
        return;
    insertObject(
        make<StaticObjectPE>(this, address, size, make<ObjectString>(label.isEmpty() ? "Binary" : label)),
        address);
}

Ref<StaticObjectPE> ObjectFilePE::createStaticObject(std::uint32_t address, std::uint32_t size)
{
    auto object = make<StaticObjectPE>(this, address, size, nullptr);
    // An address without a page yields null instead of an object that no page holds.
    return insertObject(object, address) ? object : nullptr;
}

Ref<VariablePE> ObjectFilePE::createStaticVariable(StaticObjectPE* object)
{
    if (!object)
        return nullptr;
    auto variable = make<VariablePE>();
    const std::uint32_t size = object->getSize();
    // Sizes other than 4, 2 and 1 set no type here; the variable is still named and attached.
    if (size == 4)
        variable->setType(getDwordType());
    else if (size == 2)
        variable->setType(TypeBase::getBasicType("word"));
    else if (size == 1)
        variable->setType(TypeBase::getBasicType("byte"));
    nameStaticVariable(variable.get(), object->getStart());
    object->setDescriptor(variable);
    return variable;
}

void ObjectFilePE::nameStaticVariable(VariablePE* variable, std::uint32_t address)
{
    if (!variable)
        return;
    // Anything below the data section counts as constant. With data at 0x5000, a variable at
    // 0x4010 becomes const_ and final, one at 0x5000 becomes static_. Without a data section all
    // get static_. Both prefixes draw on the same number sequence.
    const bool constant = m_data.size && address < m_data.address;
    variable->setName(String(constant ? "const_" : "static_") + String::valueOf(nextStaticNumber()));
    if (constant)
        variable->setFinal(true);
}

void ObjectFilePE::addToGlobalNamespace(Object* object)
{
    if (!object)
        return;
    if (!m_globalNamespace) {
        m_globalNamespace = make<codemodel::NamespaceC>();
        m_globalNamespace->setDictionary(getDictionary());
        m_globalNamespace->setName("Global");
        m_globalNamespace->setDeclarationOnly(false);
        addChild(m_globalNamespace.get());
    }
    m_globalNamespace->addChild(object);
}

void ObjectFilePE::addImportTable(ImportTable* table)
{
    if (!table)
        return;
    if (!m_importTables)
        m_importTables = make<VectorObject>();
    m_importTables->add(Ref<Object>(table));
}

void ObjectFilePE::addJumpTable(Ref<JumpTable> table)
{
    if (!table)
        return;
    // The table is reachable two ways: by address through its page, and through the "Jump Tables"
    // child, which is created with the first table.
    insertObject(table, table->getStart());
    if (!m_jumpTables) {
        m_jumpTables = make<ObjectVector>("Jump Tables");
        addChild(m_jumpTables.get());
    }
    m_jumpTables->add(table);
}

// --- Entry point and exports --------------------------------------------------------------------

void ObjectFilePE::setEntryPoint(std::uint32_t address)
{
    m_entryPoint = address;
    // Zero means there is no entry point, so no PEMain export is made. The ordinal -1 sets it
    // apart from the ordinals of a directory.
    if (address != 0)
        addExport("PEMain", -1, address);
}

void ObjectFilePE::expectExports(std::size_t count)
{
    // A hostile directory may claim millions: room is made for an ordinary library's at most.
    count = std::min<std::size_t>(count, 1 << 16);
    // Reserved on top of the references already there. For 1000 exports that is 1000 more entries
    // and 64000 bytes of expected text; the cap of 65536 limits the text to 4 MiB.
    m_references.reserve(m_references.size() + count);
    // A name is about every sixty-four bytes of text to the dictionary.
    if (TokenDictionary* dictionary = getDictionary())
        dictionary->expectText(count * 64);
}

Ref<Object> ObjectFilePE::addExport(String name, int ordinal, std::uint32_t address)
{
    auto method = make<MethodPEExport>();
    method->setOwner(this);
    // The name moves into the export, not copied; an unnamed one is named by its ordinal.
    if (name.isEmpty())
        name = "export_" + String::valueOf(ordinal);
    // This comes before the code or data decision because the data branch reads the name token,
    // operator flag, return type and namespace from the method.
    method->initExport(std::move(name), ordinal, address);
    if (isCodeAddress(address)) {
        if (address < m_imageSize)
            addCodeReference(method.get(), address);
        // The first export of an address takes the page slot; an alias stays off the page.
        if (address != 0 && getReferrers(address) == method.get())
            addMethod(method.get());
        return method;
    }
    // An export that points outside the image is returned as a method, with no page slot and no
    // reference.
    if (address >= m_imageSize)
        return method;
    Ref<VariablePE> variable;
    String text = method->tokenToString(method->getNameToken());
    if (method->isOperator() && text == "vftable") {
        auto table = make<VariablePEVftableExport>();
        table->setName(text);
        table->ensureName();
        table->setType(getDwordArrayType());
        table->setNamespace(method->getNamespace());
        table->setExport(ordinal, method->getExportName());
        variable = table;
    } else {
        auto data = make<VariablePEExport>();
        data->setName(std::move(text));
        data->setType(Ref<TypeBase>(method->getReturnType()));
        data->setExport(ordinal, method->getExportName());
        variable = data;
    }
    variable->setStatic(true);
    // The export was entered in its namespace as a method; since it turned out to be data, the
    // variable takes its place there.
    if (auto* ns = dynamic_cast<codemodel::NamespaceC*>(method->getParent())) {
        const Ref<MethodPEExport> keep = method;
        ns->removeAddedChild(method.get());
        ns->addChild(variable.get());
    }
    // The size of exported data is unknown at this point and is given as 0. From here on the
    // caller receives the static object, not the method.
    auto object = make<StaticObjectPE>(this, address, 0, variable);
    addCodeReference(object.get(), address);
    insertObject(object, address);
    return object;
}

// --- Classes and interfaces ---------------------------------------------------------------------

Ref<codemodel::ClassC> ObjectFilePE::findOrCreateClass(Token& name)
{
    // The name is both input and output: an empty token is replaced by a generated one such as
    // ClassAuto_1, and passing that token again finds the same class. Generated and given names
    // share one lookup map but are listed separately.
    TokenDictionary* dictionary = getDictionary();
    if (!name.isEmpty() && dictionary) {
        auto found = m_classesByName.find(dictionary->toString(name).str());
        if (found != m_classesByName.end())
            return found->second;
    }
    auto cls = make<codemodel::ClassC>();
    cls->setDictionary(dictionary);
    const bool generated = name.isEmpty();
    if (generated && dictionary)
        name = dictionary->getToken(("ClassAuto_" + String::valueOf(++m_autoClassCount)).view());
    cls->setNameToken(name);
    cls->setDeclarationOnly(false);
    m_classesByName[cls->getName().str()] = cls;
    (generated ? m_autoClasses : m_namedClasses)->add(cls);
    return cls;
}

Ref<codemodel::InterfaceC> ObjectFilePE::createInterfaceFromVtable(const VectorObject& entries)
{
    TokenDictionary* dictionary = getDictionary();
    if (m_purecall.isEmpty() && dictionary)
        m_purecall = dictionary->getToken("_purecall");
    auto result = make<codemodel::InterfaceC>();
    result->setDictionary(dictionary);
    result->setDeclarationOnly(false);
    result->setName(("InterfaceAuto_" + String::valueOf(++m_autoInterfaceCount)).view());
    // Stays false when the table holds nothing but imports and non-methods. Such an interface has
    // no entries of its own to compare, so it goes to the empty list and is not merged.
    bool ownEntries = false;
    for (int i = 0; i < entries.size(); ++i) {
        auto* method = asKindOf<codemodel::MethodC>(entries.get(i));
        if (!method)
            continue;
        if (asKindOf<MethodPEImport>(method)) {
            // Taken as it is: the interface's bookkeeping would make it abstract and a member.
            result->NamespaceC::addChild(method);
            continue;
        }
        Ref<codemodel::MethodC> entry;
        if (asKindOf<MethodPEExport>(method)) {
            entry = make<codemodel::MethodC>();
            entry->setDictionary(dictionary);
            entry->setNameToken(method->getNameToken());
        } else {
            // An unexported function is named after its slot, and the function itself takes the
            // same name: slot 0 gives virtual_1 to both. Skipped slots still count, so the number
            // follows the table position.
            entry = make<MethodPEInterface>();
            entry->setDictionary(dictionary);
            entry->setName(("virtual_" + String::valueOf(i + 1)).view());
            method->setNameToken(entry->getNameToken());
        }
        entry->setReturnType(method->getReturnType());
        entry->setParams(method->getParams());
        entry->setStatic(false);
        entry->setVirtual(true);
        entry->setCallType(method->getCallType());
        entry->setConst(method->isConst());
        entry->setOperator(method->isOperator());
        result->addChild(entry.get());
        ownEntries = true;
    }
    if (!ownEntries) {
        m_emptyInterfaces->add(result);
        return result;
    }
    for (const Ref<Object>& existing : *m_autoInterfaces) {
        auto* known = static_cast<codemodel::InterfaceC*>(existing.get());
        // The known interface comes first because a match may rewrite its entries. The new one is
        // then dropped and its number given back, so the next interface can reuse it.
        if (compareInterfaces(known, result.get())) {
            --m_autoInterfaceCount;
            return Ref<codemodel::InterfaceC>(known);
        }
    }
    m_autoInterfaces->add(result);
    return result;
}

bool ObjectFilePE::compareInterfaces(codemodel::InterfaceC* a, codemodel::InterfaceC* b)
{
    if (!a || !b)
        return false;
    const int count = a->getChildCount();
    if (count == 0 || count != b->getChildCount())
        return false;
    // At least one pair without imports has to agree; imports match anything, so otherwise two
    // tables could be merged with nothing in common.
    bool compared = false;
    for (int i = 0; i < count; ++i) {
        Object* x = a->getChild(i);
        Object* y = b->getChild(i);
        if (asKindOf<MethodPEImport>(x) || asKindOf<MethodPEImport>(y))
            continue;
        auto* mx = asKindOf<codemodel::MethodC>(x);
        auto* my = asKindOf<codemodel::MethodC>(y);
        if (!mx || !my)
            return false;
        const codemodel::ParametersC* px = mx->getParams();
        const codemodel::ParametersC* py = my->getParams();
        if (!px != !py)
            return false;
        // A slot-named entry carries no real name, so parameter counts decide, and two entries
        // without parameter lists also pass. When neither side is slot-named, name, return type
        // and parameters must all be equal.
        if (asKindOf<MethodPEInterface>(mx) || asKindOf<MethodPEInterface>(my)) {
            if (px && px->getCount() != py->getCount())
                return false;
        } else if (mx->getNameToken() != my->getNameToken() ||
                   !TypeBase::same(mx->getReturnType(), my->getReturnType()) || (px && !px->equals(py))) {
            return false;
        }
        compared = true;
    }
    if (!compared)
        return false;
    // A second pass, so that a changes only once the whole comparison has succeeded. Entries of b
    // that say more replace those of a: if slot 2 is virtual_3 in a and an exported method in b, a
    // takes over the exported one.
    for (int i = 0; i < count; ++i) {
        Object* x = a->getChild(i);
        Object* y = b->getChild(i);
        if (asKindOf<MethodPEImport>(y))
            continue;
        if (asKindOf<MethodPEImport>(x) ||
            (asKindOf<MethodPEInterface>(x) && !asKindOf<MethodPEInterface>(y))) {
            // Holds the old entry while it is taken out; the new one goes in at the same index,
            // which keeps slot order and count.
            const Ref<Object> keep(x);
            a->removeChild(x);
            a->insertChild(i, y);
        }
    }
    return true;
}

// --- Registration -------------------------------------------------------------------------------

void registerPEModelClasses()
{
    // Repeated calls do nothing, and threads calling at the same time wait until the registration
    // is complete.
    static std::once_flag once;
    std::call_once(once, [] {
        registerNativeClasses();
        parsing::registerParsingClasses();
        codemodel::registerCodeModel();
        registerClass<ParsedAsmBlockC>();
        registerClass<VariablePE>();
        registerClass<VariablePEFunction>();
        registerClass<VariablePEExport>();
        registerClass<VariablePEVftable>();
        registerClass<VariablePEVftableExport>();
        registerClass<StaticObjectPE>();
        registerClass<MethodPE>();
        registerClass<MethodPEExport>();
        registerClass<JumpTable>();
        registerClass<MethodPEImport>();
        registerClass<MethodPEInterface>();
        registerClass<ImportTable>();
        registerClass<ObjectMemoryPadding>();
        registerClass<PagePE>();
        registerClass<CodePagePE>();
        registerClass<DataPagePE>();
        registerClass<ObjectFilePE>();
        registerClass<ObjectExe>();
        registerClass<MethodCallData>();
        registerDecompilerNodeClasses();
        registerPEStatisticsClasses();
        registerCallGraphClasses();
    });
}

} // namespace olv::native
