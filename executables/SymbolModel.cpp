/*
 * Describes the debug-symbol objects to the runtime and fills a module with its symbols.
 * Registration declares two debug-help records by byte offset, then the model's classes, whose
 * field declarations tie coded values to the enumerations made here. Loading finds the module an
 * engine, by image name or else by base, reads files, types and symbols from it and sorts the
 * symbols into functions, exports and data. A source file asks for its lines separately, through
 * its module, which must already have an engine.
 */
#include "executables/SymbolModel.h"

#include "executables/DebugHelp.h"
#include "executables/SymbolEngine.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <mutex>

namespace olv::executables {

// Each value is a bit of its own. Those the header also defines, such as 0x200 for SYMFLAG_EXPORT,
// must agree with it, since ModulePE::load tests the constants while the field shows these names.
Enum* symFlagEnum()
{
    // The static Ref keeps the enumeration alive, so the bare pointer handed out stays valid for
    // field descriptions.
    static const Ref<Enum> e = newEnum("SymFlag", {{"SYMFLAG_VALUEPRESENT", 0x1},
                                                   {"SYMFLAG_REGISTER", 0x8},
                                                   {"SYMFLAG_REGREL", 0x10},
                                                   {"SYMFLAG_FRAMEREL", 0x20},
                                                   {"SYMFLAG_PARAMETER", 0x40},
                                                   {"SYMFLAG_LOCAL", 0x80},
                                                   {"SYMFLAG_CONSTANT", 0x100},
                                                   {"SYMFLAG_EXPORT", 0x200},
                                                   {"SYMFLAG_FORWARDER", 0x400},
                                                   {"SYMFLAG_FUNCTION", 0x800},
                                                   {"SYMFLAG_VIRTUAL", 0x1000},
                                                   {"SYMFLAG_THUNK", 0x2000},
                                                   {"SYMFLAG_TLSREL", 0x4000}});
    return e.get();
}

Enum* symTagEnum()
{
    static const Ref<Enum> e = [] {
        // A name's index is its value, so the order must match enum SymTag in the header:
        // TAG_Function at 5, TAG_PublicSymbol at 10, TAG_Dimension at 30. A name put in the middle
        // would shift those after it.
        static const char* const names[] = {"TAG_Null",
                                            "TAG_Exe",
                                            "TAG_Compiland",
                                            "TAG_CompilandDetails",
                                            "TAG_CompilandEnv",
                                            "TAG_Function",
                                            "TAG_Block",
                                            "TAG_Data",
                                            "TAG_Annotation",
                                            "TAG_Label",
                                            "TAG_PublicSymbol",
                                            "TAG_UDT",
                                            "TAG_Enum",
                                            "TAG_FunctionType",
                                            "TAG_PointerType",
                                            "TAG_ArrayType",
                                            "TAG_BaseType",
                                            "TAG_Typedef",
                                            "TAG_BaseClass",
                                            "TAG_Friend",
                                            "TAG_FunctionArgType",
                                            "TAG_FuncDebugStart",
                                            "TAG_FuncDebugEnd",
                                            "TAG_UsingNamespace",
                                            "TAG_VTableShape",
                                            "TAG_VTable",
                                            "TAG_Custom",
                                            "TAG_Thunk",
                                            "TAG_CustomType",
                                            "TAG_ManagedType",
                                            "TAG_Dimension"};
        auto tags = make<Enum>("SymTag");
        for (std::size_t i = 0; i < std::size(names); ++i)
            tags->addValue(names[i], static_cast<std::int64_t>(i));
        return tags;
    }();
    return e.get();
}

Enum* callingConventionEnum()
{
    static const Ref<Enum> e = [] {
        // Numbered by position too, with CV_CALL_THISCALL at 11 and CV_CALL_M32RCALL at 21.
        // CV_CALL_SKIPPED has to stay, as it holds 6 and so keeps CV_CALL_NEAR_STD at 7.
        static const char* const names[] = {
            "CV_CALL_NEAR_C",    "CV_CALL_FAR_C",    "CV_CALL_NEAR_PASCAL", "CV_CALL_FAR_PASCAL",
            "CV_CALL_NEAR_FAST", "CV_CALL_FAR_FAST", "CV_CALL_SKIPPED",     "CV_CALL_NEAR_STD",
            "CV_CALL_FAR_STD",   "CV_CALL_NEAR_SYS", "CV_CALL_FAR_SYS",     "CV_CALL_THISCALL",
            "CV_CALL_MIPSCALL",  "CV_CALL_GENERIC",  "CV_CALL_ALPHACALL",   "CV_CALL_PPCCALL",
            "CV_CALL_SHCALL",    "CV_CALL_ARMCALL",  "CV_CALL_AM33CALL",    "CV_CALL_TRICALL",
            "CV_CALL_SH5CALL",   "CV_CALL_M32RCALL"};
        auto conventions = make<Enum>("CallingConvention");
        for (std::size_t i = 0; i < std::size(names); ++i)
            conventions->addValue(names[i], static_cast<std::int64_t>(i));
        return conventions;
    }();
    return e.get();
}

void ObjectPE::declareFields(ObjectFields& fields)
{
    fields.addDword("m_moduleBase", &ObjectPE::m_moduleBase);
    fields.addDword("m_address", &ObjectPE::m_address);
    fields.addDword("m_size", &ObjectPE::m_size);
    fields.addString("m_strFileName", &ObjectPE::m_strFileName);
    fields.addDword("m_line", &ObjectPE::m_line);
    fields.addDword("m_disp", &ObjectPE::m_disp);
}

void SymbolPE::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &SymbolPE::m_name);
    // setEnum acts on the field just added, so it has to follow its own addDword.
    fields.addDword("m_flags", &SymbolPE::m_flags).last().setEnum("SymFlag", symFlagEnum());
    fields.addDword("m_tag", &SymbolPE::m_tag).last().setEnum("SymTag", symTagEnum());
    fields.addDword("m_scope", &SymbolPE::m_scope).last().setEnum("SymTag", symTagEnum());
    fields.addDword("m_typeIndex", &SymbolPE::m_typeIndex);
    fields.addWord("m_pointer", &SymbolPE::m_pointer);
    fields.addWord("m_fnIndex", &SymbolPE::m_fnIndex);
    fields.addDword("m_typeTag", &SymbolPE::m_typeTag).last().setEnum("SymTag", symTagEnum());
    fields.addDword("m_typeBase", &SymbolPE::m_typeBase);
    fields.addDword("m_typeBaseSize", &SymbolPE::m_typeBaseSize);
    fields.addString("m_typeName", &SymbolPE::m_typeName);
    fields.compact();
}

void FunctionPE::declareFields(ObjectFields& fields)
{
    fields.addString("m_module", &FunctionPE::m_module);
    fields.addDword("m_callingConvention", &FunctionPE::m_callingConvention)
        .last()
        .setEnum("CallingConvention", callingConventionEnum());
}

void SourceFilePE::declareFields(ObjectFields& fields)
{
    fields.addString("m_strFileName", &SourceFilePE::m_strFileName);
    fields.addString("m_strPath", &SourceFilePE::m_strPath);
}

void SourceFilePE::loadLines()
{
    // Without a module, or with one that has no engine yet, the list stays as it was.
    ModulePE* module = getModule();
    if (!module || !module->getEngine())
        return;
    // The path C:\src and the name a.cpp give C:\src\a.cpp; with an empty path the name goes
    // alone, without a leading backslash.
    const String full = m_strPath.isEmpty() ? m_strFileName : m_strPath + "\\" + m_strFileName;
    m_lines = module->getEngine()->getLines(module, full);
}

void ModulePE::declareFields(ObjectFields& fields)
{
    fields.addString("m_strName", &ModulePE::m_strName);
    fields.addDword("m_base", &ModulePE::m_base);
    fields.addList("m_exports", "SymbolPE", &ModulePE::m_exports);
    fields.addList("m_functions", "FunctionPE", &ModulePE::m_functions);
    fields.addList("m_data", "SymbolPE", &ModulePE::m_data);
    fields.addList("m_files", "SourceFilePE", &ModulePE::m_files);
    fields.addList("m_types", "TypePE", &ModulePE::m_types);
}

// A module that lacks a base or an engine has nothing to unload. m_engine is a bare pointer, so
// the engine must outlive its modules.
ModulePE::~ModulePE()
{
    if (m_base && m_engine)
        m_engine->unloadModule(m_base);
}

// An engine already set is kept, so a second call just reads the lists again. The name goes before
// the base, and a module with neither is left untouched.
void ModulePE::load()
{
    if (!m_engine) {
        SymbolEngine& engine = globalSymbolEngine();
        if (!m_strName.isEmpty()) {
            engine.loadImage(this);
        } else if (m_base) {
            Ref<ModulePE> loaded = engine.loadModuleAt(static_cast<int>(m_base));
            if (!loaded)
                return;
            m_engine = &engine;
        } else {
            return;
        }
    }
    // The named branch does not set m_engine itself, so loadImage must have set it on this object;
    // otherwise the lists keep their contents.
    if (!m_engine)
        return;
    // Separate try blocks let a failure cost one list, which keeps its former contents, while the
    // symbols are still read.
    try {
        m_files = m_engine->enumSourceFiles(static_cast<int>(m_base));
    } catch (...) {
    }
    try {
        m_types = m_engine->enumTypes(static_cast<int>(m_base));
    } catch (...) {
    }
    // Each load replaces the lists, so a module opened again lists its symbols once.
    auto exports = make<ObjectGroup>();
    // The new lists stay local until sorting is done. An exception from enumSymbols goes to the
    // caller with the three former lists still in place.
    auto functions = make<ObjectGroup>();
    auto data = make<ObjectGroup>();
    Ref<ObjectGroup> symbols = m_engine->enumSymbols(static_cast<int>(m_base));
    for (const Ref<Object>& item : *symbols) {
        auto* symbol = dynamic_cast<SymbolPE*>(item.get());
        if (!symbol)
            continue;
        // The tag is tested before the flags, so an exported symbol tagged TAG_Function is listed
        // as a function. A public symbol is an export when either bit of 0x600 is set; with flags
        // 0x800 alone it goes to data, as do the remaining tags.
        if (symbol->m_tag == TAG_Function)
            functions->add(item);
        else if (symbol->m_tag == TAG_PublicSymbol &&
                 (symbol->m_flags & (SYMFLAG_EXPORT | SYMFLAG_FORWARDER)))
            exports->add(item);
        else
            data->add(item);
    }
    m_exports = exports;
    m_functions = functions;
    m_data = data;
}

void registerSymbolClasses()
{
    static std::once_flag once;
    // Later calls do nothing and concurrent ones wait. Should the registration throw, the next
    // call runs it again from the start.
    std::call_once(once, [] {
        auto symbol = make<ObjectFields>("ImageHlp_Symbol");
        // Five dwords fill bytes 0 to 19 and the name starts at 20 as text in place, so the size
        // of 24 takes in just its first four bytes.
        symbol->setSize(24);
        symbol->addDword("SizeOfStruct", 0).addDword("Address", 4).addDword("Size", 8).addDword("Flags", 12);
        symbol->addDword("MaxNameLength", 16);
        symbol->addField("Name", make<TypeCString>(), 20);
        symbol->registerTypeRecord();

        auto line = make<ObjectFields>("ImageHlp_Line");
        // Five fields of four bytes, 5 * 4 = 20; the pointers Key and FileName take four bytes
        // each, as in a 32-bit process.
        line->setSize(20);
        line->addDword("SizeOfStruct", 0);
        line->addField("Key", make<TypePointer>(Ref<TypeBase>(line->findType("void"))), 4);
        line->addDword("LineNumber", 8);
        line->addField("FileName", make<TypePointer>(Ref<TypeBase>(line->findType("char"))), 12);
        line->addDword("Address", 16);
        line->registerTypeRecord();

        registerClass<ObjectPE>();
        registerClass<FileLinePE>();
        registerClass<SymbolPE>();
        registerClass<FunctionPE>();
        registerClass<TypePE>();
        registerClass<SourceFilePE>();
        registerClass<ModulePE>();
    });
}

} // namespace olv::executables

// The header declares these instantiations extern, so its users count on finding them here. A
// class added to the model needs a line in both places.
template class olv::ClassRecord<olv::executables::ObjectPE>;
template class olv::ClassRecord<olv::executables::FileLinePE>;
template class olv::ClassRecord<olv::executables::SymbolPE>;
template class olv::ClassRecord<olv::executables::FunctionPE>;
template class olv::ClassRecord<olv::executables::TypePE>;
template class olv::ClassRecord<olv::executables::SourceFilePE>;
template class olv::ClassRecord<olv::executables::ModulePE>;
