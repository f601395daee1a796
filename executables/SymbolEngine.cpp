/*
 * Fills the module browser's objects from a debug-help backend: modules, symbols, source files,
 * types and lines. A session opens on the first load, and the loaded modules are listed by base
 * address with weak references, so the engine does not keep them alive. The enumerating calls
 * answer with an empty group while no session is open. Symbols and types go through fillSymbol,
 * which copies the raw record and then has resolveType follow its type chain. Modules point back
 * to the engine, so unloading and cleanup clear that pointer before the entry disappears.
 */
#include "executables/SymbolEngine.h"

#include "executables/ImageDebugHelp.h"

#include "platform/runtime/Path.h"

#include <algorithm>

namespace olv::executables {

namespace {

// Above 60, getLines uses the backend's direct line enumeration, otherwise the walk by name. The
// value is shared by all engines, and getLines itself lowers it after a failure.
int s_lineLevel = 61;

} // namespace

// Without a backend from the caller, ImageDebugHelp is used. No session is opened yet; the first
// load does that.
SymbolEngine::SymbolEngine(std::unique_ptr<IDebugHelp> help)
    : m_help(help ? std::move(help) : std::make_unique<ImageDebugHelp>())
{}

// Modules may outlive the engine, and cleanup() makes them drop their pointer to it.
SymbolEngine::~SymbolEngine()
{
    cleanup();
}

int SymbolEngine::lineLevel()
{
    return s_lineLevel;
}

void SymbolEngine::setLineLevel(int level)
{
    s_lineLevel = level;
}

// Opens the session once. After a failed start m_session stays false, so the next load tries
// again.
bool SymbolEngine::ensureSession()
{
    if (m_session)
        return true;
    if (!m_help->initialize())
        return false;
    m_help->setOptions(kSymbolOptions);
    m_session = true;
    return true;
}

// Loads the image named by the module's m_strName. The result tells only whether a session was
// there: a load that failed still returns true, with m_base left at 0.
bool SymbolEngine::loadImage(ModulePE* module)
{
    if (!module || !ensureSession())
        return false;
    const std::uint64_t base = m_help->loadModule(module->m_strName, String(), 0);
    module->m_base = static_cast<std::uint32_t>(base);
    module->setEngine(this);
    // Cut down to the file name only now, because the load above needed the name as it was given.
    module->m_strName = Path::getFileName(module->m_strName);
    module->setError(base ? m_help->getModuleError(base) : String());
    // Base 0 means nothing was loaded, so there is no entry to find or unload later.
    if (module->m_base)
        m_modules.push_back({module->m_base, module->m_strName, Weak<ModulePE>(module)});
    return true;
}

Ref<ModulePE> SymbolEngine::loadModuleAt(int base)
{
    if (!ensureSession())
        return nullptr;
    // Gives a name only if this base is already listed; otherwise the backend gets an empty name
    // and has just the address to go by.
    const String name = getModuleBaseName(base);
    const std::uint64_t loaded = m_help->loadModule(String(), name, static_cast<std::uint32_t>(base));
    if (!loaded)
        return nullptr;
    auto module = make<ModulePE>();
    module->m_base = static_cast<std::uint32_t>(loaded);
    module->setEngine(this);
    String infoName;
    // The backend's own name wins if it has one, and the name looked up above is the fallback.
    module->m_strName = m_help->getModuleInfo(loaded, infoName) && !infoName.isEmpty() ? infoName : name;
    // The list holds the module weakly, so the returned reference is what keeps it alive.
    m_modules.push_back({module->m_base, module->m_strName, Weak<ModulePE>(module.get())});
    return module;
}

// Does nothing for a base that is not listed, so a second unload of the same module is harmless.
void SymbolEngine::unloadModule(int base)
{
    const int index = indexOfModule(base);
    if (!m_session || index < 0)
        return;
    m_help->unloadModule(static_cast<std::uint32_t>(base));
    // The object may already be gone while its entry remains. The backend's module is unloaded
    // either way.
    if (ModulePE* module = m_modules[static_cast<std::size_t>(index)].module.get())
        module->setEngine(nullptr);
    m_modules.erase(m_modules.begin() + index);
}

int SymbolEngine::indexOfModule(int base) const
{
    // Bases above 0x7fffffff arrive as negative numbers: 0xC0000000 comes in as -1073741824. The
    // cast restores the unsigned value the entries hold.
    for (std::size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i].base == static_cast<std::uint32_t>(base))
            return static_cast<int>(i);
    return -1;
}

// Ends the session and may be called repeatedly, since later calls find no session. Loading again
// afterwards opens a new one.
void SymbolEngine::cleanup()
{
    if (!m_session)
        return;
    for (Loaded& loaded : m_modules) {
        if (ModulePE* module = loaded.module.get())
            module->setEngine(nullptr);
        m_help->unloadModule(loaded.base);
    }
    m_modules.clear();
    m_help->cleanup();
    m_session = false;
}

// Lists a module's symbols, giving each function its locals as child symbols.
Ref<ObjectGroup> SymbolEngine::enumSymbols(int base)
{
    auto result = make<ObjectGroup>();
    if (!m_session)
        return result;
    // Gathered completely first, because the loop below calls the backend again, changing its
    // context and starting further enumerations.
    std::vector<SymbolInfo> symbols;
    m_help->enumSymbols(static_cast<std::uint32_t>(base),
                        [&](const SymbolInfo& info) { symbols.push_back(info); });
    for (const SymbolInfo& info : symbols) {
        if (info.tag != TAG_Function) {
            auto symbol = make<SymbolPE>();
            fillSymbol(symbol.get(), info);
            result->add(symbol);
            continue;
        }
        auto function = make<FunctionPE>();
        fillSymbol(function.get(), info);
        // Locals are reached in two steps: the function's address becomes the backend's context,
        // then enumerating with base 0 lists what is in scope there. If either step fails, the
        // function is still listed, without child symbols.
        if (m_help->setContext(info.address)) {
            auto locals = make<ObjectGroup>();
            std::vector<SymbolInfo> scope;
            if (m_help->enumSymbols(0, [&](const SymbolInfo& local) { scope.push_back(local); })) {
                for (const SymbolInfo& local : scope) {
                    auto symbol = make<SymbolPE>();
                    fillSymbol(symbol.get(), local);
                    locals->add(symbol);
                }
                function->setChildSymbols(locals);
            }
        }
        result->add(function);
    }
    return result;
}

// Copies a raw record into a symbol, then adds its source line and resolved type. The module base
// must be set before the type is resolved, as the type queries use it.
void SymbolEngine::fillSymbol(SymbolPE* symbol, const SymbolInfo& info)
{
    symbol->m_name = info.name;
    symbol->m_moduleBase = static_cast<std::uint32_t>(info.modBase);
    symbol->m_address = static_cast<std::uint32_t>(info.address);
    symbol->m_size = info.size;
    symbol->m_flags = info.flags;
    symbol->m_tag = info.tag;
    symbol->m_scope = info.scope;
    symbol->m_typeIndex = info.typeIndex;
    symbol->m_disp = 0;
    // Cleared because resolveType() adds one per pointer level and would otherwise count on from
    // an older value.
    symbol->m_pointer = 0;
    symbol->m_fnIndex = 0;
    symbol->m_typeBase = 0;
    symbol->m_typeBaseSize = 0;
    std::uint32_t displacement = 0;
    LineInfo line;
    // Many symbols have no line, and then the file name and line are left as they were.
    if (m_help->getLineFromAddr(info.address, displacement, line)) {
        symbol->m_strFileName = line.fileName;
        symbol->m_line = line.lineNumber;
    }
    resolveType(symbol, static_cast<int>(info.typeIndex));
}

// Clears the answer first. Callers reuse one value for several queries, and nothing of an earlier
// answer should show through.
bool SymbolEngine::query(std::uint32_t base, std::uint32_t typeId, TypeQuery what, TypeValue& value)
{
    value = TypeValue();
    return m_help->getTypeInfo(base, typeId, what, value);
}

void SymbolEngine::resolveType(SymbolPE* symbol, int typeId)
{
    resolveType(symbol, static_cast<std::uint32_t>(typeId), 0);
}

// Follows a type through pointers, typedefs and function results, collecting what it passes on the
// symbol. A pointer to a pointer to a structure ends with m_pointer at 2, and with the structure's
// tag, id, name and size.
void SymbolEngine::resolveType(SymbolPE* symbol, std::uint32_t typeId, int depth)
{
    // The depth limit ends chains that refer back to themselves, which damaged symbols can
    // contain.
    if (!symbol || depth > kMaxTypeDepth)
        return;
    const std::uint32_t base = symbol->m_moduleBase;
    TypeValue value;
    if (!query(base, typeId, TypeQuery::SymTag, value))
        return;
    const auto tag = static_cast<std::uint32_t>(value.number);
    // Overwritten at each level, so the innermost type reached decides the final tag.
    symbol->m_typeTag = tag;
    switch (tag) {
    case TAG_UDT:
        symbol->m_typeBase = typeId;
        // The size of the type, not the id the length query is mistaken for.
        if (query(base, typeId, TypeQuery::Length, value))
            symbol->m_typeBaseSize = static_cast<std::uint32_t>(value.number);
        if (query(base, typeId, TypeQuery::SymName, value))
            symbol->m_typeName = value.text;
        break;
    case TAG_FunctionType:
        symbol->m_fnIndex = static_cast<std::uint16_t>(typeId);
        // The same symbol goes on to the return type, so afterwards its base type and pointer
        // count describe what the function returns.
        if (query(base, typeId, TypeQuery::TypeId, value))
            resolveType(symbol, static_cast<std::uint32_t>(value.number), depth + 1);
        // Only a FunctionPE has a place for the calling convention; other symbols of a function
        // type skip the query.
        if (auto* function = dynamic_cast<FunctionPE*>(symbol);
            function && query(base, typeId, TypeQuery::CallingConvention, value))
            function->m_callingConvention = static_cast<std::uint32_t>(value.number);
        break;
    case TAG_PointerType:
        symbol->m_pointer = static_cast<std::uint16_t>(symbol->m_pointer + 1);
        if (query(base, typeId, TypeQuery::TypeId, value))
            resolveType(symbol, static_cast<std::uint32_t>(value.number), depth + 1);
        break;
    case TAG_BaseType:
        // All bits set marks a base type the backend could not name, which keeps it apart from a
        // real code.
        symbol->m_typeBase = query(base, typeId, TypeQuery::BaseType, value)
                                 ? static_cast<std::uint32_t>(value.number)
                                 : 0xffffffffu;
        break;
    case TAG_Typedef:
        // A typedef leaves no trace of its own except the tag, which the next level replaces.
        if (query(base, typeId, TypeQuery::TypeId, value))
            resolveType(symbol, static_cast<std::uint32_t>(value.number), depth + 1);
        break;
    default:
        break;
    }
}

Ref<ObjectGroup> SymbolEngine::enumSourceFiles(int base)
{
    auto result = make<ObjectGroup>();
    if (!m_session)
        return result;
    m_help->enumSourceFiles(static_cast<std::uint32_t>(base), [&](const SourceFileInfo& info) {
        if (info.fileName.isEmpty())
            return;
        auto file = make<SourceFilePE>();
        file->m_strFileName = Path::getFileName(info.fileName);
        file->m_strPath = Path::getPath(info.fileName);
        // The module is attached only if its base is still listed.
        const int index = indexOfModule(static_cast<int>(info.modBase));
        if (index >= 0)
            file->setModule(m_modules[static_cast<std::size_t>(index)].module.get());
        result->add(file);
    });
    return result;
}

Ref<ObjectGroup> SymbolEngine::enumTypes(int base)
{
    auto result = make<ObjectGroup>();
    if (!m_session)
        return result;
    std::vector<SymbolInfo> types;
    m_help->enumTypes(static_cast<std::uint32_t>(base),
                      [&](const SymbolInfo& info) { types.push_back(info); });
    for (const SymbolInfo& info : types) {
        auto type = make<TypePE>();
        fillSymbol(type.get(), info);
        // Members are read for structures, enumerations and types that resolve to a function. For
        // the last, m_fnIndex was set while fillSymbol() followed the type chain.
        if (type->m_tag == TAG_UDT || type->m_tag == TAG_Enum || type->m_fnIndex != 0)
            type->setChildSymbols(getTypeMembers(type.get()));
        result->add(type);
    }
    return result;
}

// Builds a symbol for each child of a type, working out its position and type.
Ref<ObjectGroup> SymbolEngine::getTypeMembers(SymbolPE* symbol)
{
    auto result = make<ObjectGroup>();
    if (!m_session || !symbol)
        return result;
    const std::uint32_t base = symbol->m_moduleBase;
    // If resolving met a function type, its children are wanted, and not those of the type that
    // led to it.
    const std::uint32_t typeId = symbol->m_fnIndex ? symbol->m_fnIndex : symbol->m_typeIndex;
    TypeValue value;
    if (!query(base, typeId, TypeQuery::ChildrenCount, value))
        return result;
    const std::uint64_t count = value.number;
    if (!query(base, typeId, TypeQuery::FindChildren, value))
        return result;
    // A count beyond what the backend holds gives the children it holds.
    std::vector<std::uint32_t> children = std::move(value.children);
    if (children.size() > count)
        children.resize(static_cast<std::size_t>(count));
    const bool isEnum = symbol->m_tag == TAG_Enum;
    // Running position, used for members whose place the backend does not report.
    std::uint32_t offset = 0;
    for (std::uint32_t child : children) {
        auto member = make<SymbolPE>();
        member->m_moduleBase = base;
        member->m_address = offset;
        if (query(base, child, TypeQuery::SymName, value))
            member->m_name = value.text;
        if (query(base, child, TypeQuery::SymTag, value))
            member->m_tag = static_cast<std::uint32_t>(value.number);
        // Enumerators and functions count as 4. Other members take the length of their type, or 0
        // if that is unknown.
        std::uint32_t size = 4;
        if (!isEnum && member->m_tag != TAG_Null) {
            if (query(base, child, TypeQuery::TypeId, value))
                member->m_typeIndex = static_cast<std::uint32_t>(value.number);
            if (member->m_tag != TAG_Function)
                size = query(base, member->m_typeIndex, TypeQuery::Length, value)
                           ? static_cast<std::uint32_t>(value.number)
                           : 0;
        }
        offset += size;
        if (query(base, child, TypeQuery::Address, value))
            member->m_address = static_cast<std::uint32_t>(value.number);
        if (query(base, child, TypeQuery::AddressOffset, value))
            member->m_address = static_cast<std::uint32_t>(value.number);
        // The last successful query wins, so a reported offset beats the running position. For an
        // int followed by a double aligned to 8, the running position is 4 but the reported offset
        // 8 is kept.
        if (query(base, child, TypeQuery::Offset, value))
            member->m_address = static_cast<std::uint32_t>(value.number);
        if (member->m_typeIndex)
            resolveType(member.get(), static_cast<int>(member->m_typeIndex));
        result->add(member);
    }
    return result;
}

// Lists a module's lines for one file, by direct enumeration where the backend manages it and
// otherwise by name.
Ref<ObjectGroup> SymbolEngine::getLines(ModulePE* module, const String& file)
{
    auto result = make<ObjectGroup>();
    if (!m_session || !module)
        return result;
    if (s_lineLevel > 60) {
        try {
            m_help->enumLines(module->m_base, file, [&](const LineInfo& info) {
                auto line = make<FileLinePE>();
                line->m_moduleBase = module->m_base;
                line->m_line = info.lineNumber;
                line->m_address = static_cast<std::uint32_t>(info.address);
                result->add(line);
            });
            return result;
        } catch (...) {
            // One failure switches every later call to the walk by name. The group is replaced
            // because the enumeration may have added some lines before it threw, and they would
            // appear twice.
            s_lineLevel = 60;
            result = make<ObjectGroup>();
        }
    }
    return getLinesByName(getModuleName(module), file);
}

Ref<ObjectGroup> SymbolEngine::getLinesByName(const String& module, const String& file)
{
    auto result = make<ObjectGroup>();
    if (!m_session)
        return result;
    LineInfo info;
    std::int32_t displacement = 0;
    bool found = m_help->getLineFromName(module, file, 1, displacement, info);
    // A backend that cycles its lines must not hold the browser: one entry per step, bounded.
    for (int steps = 0; found && steps < 1000000; ++steps) {
        auto line = make<FileLinePE>();
        line->m_strFileName = file;
        line->m_line = info.lineNumber;
        line->m_address = static_cast<std::uint32_t>(info.address);
        line->m_disp = static_cast<std::uint32_t>(displacement);
        result->add(line);
        found = m_help->getLineNext(info);
    }
    return result;
}

// An empty name means the base is not listed.
String SymbolEngine::getModuleBaseName(int base) const
{
    const int index = indexOfModule(base);
    return index < 0 ? String() : m_modules[static_cast<std::size_t>(index)].name;
}

String SymbolEngine::getModuleName(ModulePE* module)
{
    if (!module)
        return String();
    // A module without a name takes the one from its list entry and keeps it for the next call.
    if (module->m_strName.isEmpty())
        module->m_strName = getModuleBaseName(static_cast<int>(module->m_base));
    return Path::getName(module->m_strName);
}

// The shared engine is created at the first call. Its destructor runs at program exit and closes a
// session that is still open.
SymbolEngine& globalSymbolEngine()
{
    static SymbolEngine engine;
    return engine;
}

} // namespace olv::executables
