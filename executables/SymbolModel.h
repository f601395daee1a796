// The debug-symbol model the module browser shows: a module with its source files (and their
// lines), types (with their members), exports, functions (with parameters and locals) and data
// symbols, as a symbol engine reports them.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/DataObject.h"
#include "platform/runtime/Enum.h"

#include <cstdint>

namespace olv::executables {

class SymbolEngine;
class ModulePE;

// Symbol flags and tags as the debug-help interface reports them.
inline constexpr std::uint32_t SYMFLAG_EXPORT = 0x200;
inline constexpr std::uint32_t SYMFLAG_FORWARDER = 0x400;
inline constexpr std::uint32_t SYMFLAG_FUNCTION = 0x800;
inline constexpr std::uint32_t SYMFLAG_PARAMETER = 0x40;
inline constexpr std::uint32_t SYMFLAG_LOCAL = 0x80;

enum SymTag : std::uint32_t {
    TAG_Null,
    TAG_Exe,
    TAG_Compiland,
    TAG_CompilandDetails,
    TAG_CompilandEnv,
    TAG_Function,
    TAG_Block,
    TAG_Data,
    TAG_Annotation,
    TAG_Label,
    TAG_PublicSymbol,
    TAG_UDT,
    TAG_Enum,
    TAG_FunctionType,
    TAG_PointerType,
    TAG_ArrayType,
    TAG_BaseType,
    TAG_Typedef,
    TAG_BaseClass,
    TAG_Friend,
    TAG_FunctionArgType,
    TAG_FuncDebugStart,
    TAG_FuncDebugEnd,
    TAG_UsingNamespace,
    TAG_VTableShape,
    TAG_VTable,
    TAG_Custom,
    TAG_Thunk,
    TAG_CustomType,
    TAG_ManagedType,
    TAG_Dimension,
};

// The enumerations the fields are coded by.
Enum* symFlagEnum();
Enum* symTagEnum();
Enum* callingConventionEnum();

// A symbol or a source line: where it lies and where it was written.
class ObjectPE : public Extends<ObjectPE, DataObject> {
public:
    static constexpr const char* s_className = "ObjectPE";
    static void declareFields(ObjectFields& fields);

    std::uint32_t m_moduleBase = 0;
    std::uint32_t m_address = 0;
    std::uint32_t m_size = 0;
    String m_strFileName;
    std::uint32_t m_line = 0;
    std::uint32_t m_disp = 0;
};

class FileLinePE : public Extends<FileLinePE, ObjectPE> {
public:
    static constexpr const char* s_className = "FileLinePE";
    String toString() const override { return String::valueOf(static_cast<long long>(m_line)); }
};

class SymbolPE : public Extends<SymbolPE, ObjectPE> {
public:
    static constexpr const char* s_className = "SymbolPE";
    static void declareFields(ObjectFields& fields);
    String toString() const override { return m_name; }

    // A function's parameters and locals, or a type's members.
    ObjectGroup* getChildSymbols() const { return m_children.get(); }
    void setChildSymbols(Ref<ObjectGroup> children) { m_children = std::move(children); }

    String m_name;
    std::uint32_t m_flags = 0;
    std::uint32_t m_tag = 0;
    std::uint32_t m_scope = 0;
    std::uint32_t m_typeIndex = 0;
    std::uint16_t m_pointer = 0;
    std::uint16_t m_fnIndex = 0;
    std::uint32_t m_typeTag = 0;
    std::uint32_t m_typeBase = 0;
    std::uint32_t m_typeBaseSize = 0;
    String m_typeName;

private:
    Ref<ObjectGroup> m_children;
};

class FunctionPE : public Extends<FunctionPE, SymbolPE> {
public:
    static constexpr const char* s_className = "FunctionPE";
    static void declareFields(ObjectFields& fields);

    String m_module;
    std::uint32_t m_callingConvention = 0;
};

class TypePE : public Extends<TypePE, SymbolPE> {
public:
    static constexpr const char* s_className = "TypePE";
};

class SourceFilePE : public Extends<SourceFilePE, DataObject> {
public:
    static constexpr const char* s_className = "SourceFilePE";
    static void declareFields(ObjectFields& fields);
    String toString() const override { return m_strFileName; }

    // Fills the line list from the module's engine.
    void loadLines();
    ObjectGroup* getLines() const { return m_lines.get(); }
    ModulePE* getModule() const { return m_module.get(); }
    void setModule(ModulePE* module) { m_module = module; }

    String m_strFileName;
    String m_strPath;

private:
    Ref<ObjectGroup> m_lines = make<ObjectGroup>();
    Weak<ModulePE> m_module;
};

class ModulePE : public Extends<ModulePE, DataObject> {
public:
    static constexpr const char* s_className = "ModulePE";
    static void declareFields(ObjectFields& fields);

    ModulePE() = default;
    explicit ModulePE(String name) : m_strName(std::move(name)) {}
    ~ModulePE() override;
    String toString() const override { return m_strName; }

    // Loads the module into the process's engine on first use, then fills every list anew.
    void load();
    SymbolEngine* getEngine() const { return m_engine; }
    void setEngine(SymbolEngine* engine) { m_engine = engine; }
    // Why the symbols could not all be read (a refused program database), empty when they were.
    const String& getError() const { return m_error; }
    void setError(String error) { m_error = std::move(error); }

    String m_strName;
    std::uint32_t m_base = 0;
    Ref<ObjectGroup> m_exports = make<ObjectGroup>();
    Ref<ObjectGroup> m_functions = make<ObjectGroup>();
    Ref<ObjectGroup> m_data = make<ObjectGroup>();
    Ref<ObjectGroup> m_files = make<ObjectGroup>();
    Ref<ObjectGroup> m_types = make<ObjectGroup>();

private:
    SymbolEngine* m_engine = nullptr;
    String m_error;
};

// Registers the records "ImageHlp_Symbol" and "ImageHlp_Line" and the model's classes, once.
void registerSymbolClasses();

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ObjectPE>;
extern template class olv::ClassRecord<olv::executables::FileLinePE>;
extern template class olv::ClassRecord<olv::executables::SymbolPE>;
extern template class olv::ClassRecord<olv::executables::FunctionPE>;
extern template class olv::ClassRecord<olv::executables::TypePE>;
extern template class olv::ClassRecord<olv::executables::SourceFilePE>;
extern template class olv::ClassRecord<olv::executables::ModulePE>;
