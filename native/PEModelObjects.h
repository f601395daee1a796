// The objects on an image's pages and beside them: functions (with their export, import and
// virtual-table kinds), static data objects with the variables that describe them and their
// byte views, runs of import thunks, padding runs, import tables and a function's parsed
// assembly block. Each knows its image (not held) and gives the text the tree viewers show.
#pragma once

#include "codemodel/Classes.h"
#include "codemodel/Methods.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/IntegerSet.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace olv::native {

class ObjectFilePE;

// Appends blanks until the text is `width` characters long.
void padTo(StringBuffer& out, int width);

// A function of the image at m_offset. The six lists hold weak links (ObjectAggregateWeak) to
// what the function refers to, calls, is referred to by, is called by, is jumped into from and
// jumps into; unresolved call instructions stay in m_calls as they are.
class MethodPE : public Extends<MethodPE, codemodel::MethodC> {
public:
    static constexpr const char* s_className = "MethodPE";
    // Call types beyond the calling conventions 0 to 3 and "not yet known" (4).
    static constexpr int kCallUnknown = 4;
    static constexpr int kCallHandler = 5;
    static constexpr int kCallIrregular = 6;
    // Bits of m_flagsPE above the hidden-argument count in bits 0-7.
    static constexpr std::uint32_t kHiddenArgumentMask = 0xFF;
    static constexpr std::uint32_t kUndecorated = 0x100;
    static constexpr std::uint32_t kParametersFinal = 0x200;
    static constexpr std::uint32_t kReturnTypeFinal = 0x400;
    static constexpr std::uint32_t kExportFlags = 0x800;
    // The function never returns: each path of its scan ends in a call that never returns or UD2.
    static constexpr std::uint32_t kNoReturn = 0x1000;

    MethodPE();

    ObjectFilePE* getOwner() const { return m_owner.get(); }
    void setOwner(ObjectFilePE* owner);
    std::uint32_t getOffset() const { return m_offset; }
    void setOffset(std::uint32_t offset) { m_offset = offset; }
    std::uint32_t getSize() const { return m_size; }
    void setSize(std::uint32_t size) { m_size = size; }
    std::uint32_t getFlagsPE() const { return m_flagsPE; }
    void setFlagsPE(std::uint32_t flags) { m_flagsPE = flags; }

    IntegerSet* getLabels() const { return m_labels.get(); }
    IntegerSet& labels();
    // The lists, none until something was added.
    ObjectGroup* getExternals() const { return m_externals.get(); }
    ObjectGroup* getCalls() const { return m_calls.get(); }
    ObjectGroup* getReferences() const { return m_references.get(); }
    ObjectGroup* getCallers() const { return m_callers.get(); }
    ObjectGroup* getJumps() const { return m_jumps.get(); }
    ObjectGroup* getExternalGotos() const { return m_externalGotos.get(); }

    // A function joins m_calls (and this one its callers) once; anything else is appended.
    void addCall(Object* object);
    // The index in m_calls of the object, of a weak link to it, or of an instruction at the
    // same code address; -1 when absent.
    int findCall(const Object* object) const;
    // Takes the entry at the index out of m_calls (nothing outside the list).
    void removeCall(int index);
    void addReference(Object* referrer);
    void addExternal(Object* object);
    void addExternalGoto(MethodPE* method);
    // Each function once, also when it was there before: a scan may link thousands at a time.
    void addExternalGotos(const std::vector<MethodPE*>& methods);
    // An indirect or far jump out of the function, kept as its instruction.
    void addExternalJump(Object* instruction);
    // A weak link in m_jumps; a non-zero offset also becomes a label.
    void addJumpFrom(Object* referrer, std::uint32_t offset);
    // Rebuilds m_calls: call instructions resolve to functions (linked both ways) and thunk
    // tables (which record the caller); unresolved ones stay.
    void resolveCalls();

    // Builds the decompiled blocks: the instruction listing and the decoded statements
    // ("Parsed Asm"), and with withC for a call type up to 4 the block of C ("C++"). Blocks
    // already built while the image's pages stood as they stand now are reused.
    void decompile(bool withC);
    codemodel::ObjectBlock* getAsmBlock() const { return m_asmBlock.get(); }
    codemodel::ObjectBlock* getParsedBlock() const { return m_parsedBlock.get(); }
    codemodel::ObjectBlock* getCBlock() const { return m_cBlock.get(); }
    bool hasChildren() override { return true; }
    // The method's children, then the decompiled blocks.
    Ref<VectorObject> getChildren() override;

    // "0x401000 - 0x2a Global::fn_1()".
    String toString() const override;
    static void declareFields(ObjectFields& fields);

protected:
    // "0x" start, padded to 7, " - 0x" size.
    void appendRange(StringBuffer& out) const;
    // The namespace's name and "::", the name and the parameter list.
    void appendQualifiedSignature(StringBuffer& out) const;
    Ref<TypeBase> getDwordType() const override;
    // Undecorates the name into the function and files it with the class the name qualifies,
    // or in the "Global" namespace; true when the name was understood.
    bool undecorateInto(const String& name);

    Weak<ObjectFilePE> m_owner;
    std::uint32_t m_offset = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_flagsPE = 0;

private:
    static ObjectGroup& group(Ref<ObjectGroup>& list);

    std::unique_ptr<IntegerSet> m_labels;
    Ref<codemodel::ObjectBlock> m_asmBlock;
    Ref<codemodel::ObjectBlock> m_parsedBlock;
    Ref<codemodel::ObjectBlock> m_cBlock;
    std::uint64_t m_decompiledGeneration = 0;
    std::uint32_t m_decompiledSize = 0;
    Ref<ObjectGroup> m_externals;
    Ref<ObjectGroup> m_calls;
    Ref<ObjectGroup> m_references;
    Ref<ObjectGroup> m_callers;
    Ref<ObjectGroup> m_jumps;
    Ref<ObjectGroup> m_externalGotos;
};

class MethodPEExport : public Extends<MethodPEExport, MethodPE> {
public:
    static constexpr const char* s_className = "MethodPEExport";
    MethodPEExport();

    int getOrdinal() const { return m_ordinal; }
    const String& getExportName() const { return m_exportName; }
    // Undecorates the name into the method, files it with its class or the "Global" namespace
    // and takes the export's name, ordinal and address (size not yet known).
    void initExport(String name, int ordinal, std::uint32_t address);
    // The range when the size is known, else the ordinal and the six-digit start.
    String toString() const override;

private:
    int m_ordinal = 0;
    String m_exportName;
};

// An imported function, one per import-address-table slot. The slot and the hint/name entry
// are kept as the bytes the reader found them in, so no read leaves them.
class MethodPEImport : public Extends<MethodPEImport, MethodPE> {
public:
    static constexpr const char* s_className = "MethodPEImport";
    MethodPEImport();

    // `hintName` runs from the entry (2-byte hint, then the zero-terminated name) to the end of
    // the bytes that hold it; a name without its zero ends there. `boundSlot` is the slot's
    // four bytes when it holds a bound address, else empty.
    void initByName(std::span<const std::uint8_t> hintName, std::span<const std::uint8_t> boundSlot);
    // `name` is the module name up to its first "." and "_" and the ordinal.
    void initByOrdinal(const String& name, std::span<const std::uint8_t> boundSlot);
    bool isByName() const { return !m_hintName.empty(); }
    int getHint() const;
    String toString() const override;

private:
    std::span<const std::uint8_t> m_hintName;
    std::span<const std::uint8_t> m_boundSlot;
};

// An entry of an interface made from a virtual table; it prints as a code-model method.
class MethodPEInterface : public Extends<MethodPEInterface, codemodel::MethodC> {
public:
    static constexpr const char* s_className = "MethodPEInterface";
};

// A variable describing a static data object.
class VariablePE : public Extends<VariablePE, codemodel::VariableC> {
public:
    static constexpr const char* s_className = "VariablePE";
    VariablePE() { setScope(codemodel::kScopePrivate); }
    // The namespace's name and "::", then the variable's text.
    String toString() const override;
    // The same text, appended.
    void appendQualified(StringBuffer& out) const;
};

class VariablePEFunction : public Extends<VariablePEFunction, VariablePE> {
public:
    static constexpr const char* s_className = "VariablePEFunction";
    MethodPE* getTarget() const { return m_target.get(); }
    void setTarget(Ref<MethodPE> target) { m_target = std::move(target); }

private:
    Ref<MethodPE> m_target;
};

class VariablePEExport : public Extends<VariablePEExport, VariablePE> {
public:
    static constexpr const char* s_className = "VariablePEExport";
    VariablePEExport() { setScope(codemodel::kScopePublic); }
    int getOrdinal() const { return m_ordinal; }
    const String& getExportName() const { return m_exportName; }
    void setExport(int ordinal, String name)
    {
        m_ordinal = ordinal;
        m_exportName = std::move(name);
    }
    // The ordinal padded to 5, then the variable's text.
    String toString() const override;
    // The same text, appended.
    void appendText(StringBuffer& out) const;

private:
    int m_ordinal = 0;
    String m_exportName;
};

class VariablePEVftable : public Extends<VariablePEVftable, VariablePE> {
public:
    static constexpr const char* s_className = "VariablePEVftable";
    codemodel::InterfaceC* getInterface() const { return m_interface.get(); }
    void setInterface(Ref<codemodel::InterfaceC> i) { m_interface = std::move(i); }
    // The interface's child at the index when it is a MethodPE, else none.
    MethodPE* getMethod(int index) const;
    // An unnamed table is called "vftable".
    void ensureName();

private:
    Ref<codemodel::InterfaceC> m_interface;
};

class VariablePEVftableExport : public Extends<VariablePEVftableExport, VariablePEVftable> {
public:
    static constexpr const char* s_className = "VariablePEVftableExport";
    VariablePEVftableExport() { setScope(codemodel::kScopePublic); }
    int getOrdinal() const { return m_ordinal; }
    const String& getExportName() const { return m_exportName; }
    void setExport(int ordinal, String name)
    {
        m_ordinal = ordinal;
        m_exportName = std::move(name);
    }

private:
    int m_ordinal = 0;
    String m_exportName;
};

// An integer that prints in hexadecimal: addresses and dwords shown in the model.
using HexInteger = codemodel::IntegerHex;

class VariableDataPE;

// A stretch of static data at m_start, described by an ObjectString label or a VariablePE.
class StaticObjectPE : public Extends<StaticObjectPE, ObjectAggregate> {
public:
    static constexpr const char* s_className = "StaticObjectPE";
    StaticObjectPE() = default;
    StaticObjectPE(ObjectFilePE* owner, std::uint32_t start, std::uint32_t size, Ref<Object> descriptor);

    ObjectFilePE* getOwner() const { return m_owner.get(); }
    std::uint32_t getStart() const { return m_start; }
    std::uint32_t getSize() const { return m_size; }
    void setSize(std::uint32_t size) { m_size = size; }
    Object* getDescriptor() const { return m_descriptor.get(); }
    void setDescriptor(Ref<Object> descriptor) { m_descriptor = std::move(descriptor); }
    // The descriptor as a variable, or none.
    VariablePE* getVariable() const;
    Object* getAggregate() const override { return m_descriptor.get(); }
    ObjectGroup* getReferrers() const { return m_referrers.get(); }

    // The dword at start + 4 * index, or -1 when those four bytes are not in the image.
    int getDword(int index) const;
    // For a relocated dword, the code object or static object its value leads to; else none.
    Object* getPointerTarget(int index) const;
    // The relocated dword's function, split off a larger one or made with `create`.
    Object* getTableMethod(int index, bool create) const;
    void addReferrer(Object* referrer);
    Object* getReference(int index) const;
    // A byte view of the object, none while its size is not known.
    Ref<VariableDataPE> createDataView();
    bool hasChildren() override { return true; }
    // The referrers (when there are any) and a data view.
    Ref<VectorObject> getChildren() override;
    // The value as text: a string for character arrays, the value for other typed variables.
    String getValueText() const;
    String toString() const override;
    // The same text, appended.
    void appendText(StringBuffer& out) const;

private:
    Weak<ObjectFilePE> m_owner;
    std::uint32_t m_start = 0;
    std::uint32_t m_size = 0;
    Ref<Object> m_descriptor;
    Ref<ObjectGroup> m_referrers;
};

// The bytes of a static object, as dwords (pointers resolved) or, up to 3 bytes, as a blob.
class VariableDataPE : public Extends<VariableDataPE, ObjectBinaryVector> {
public:
    static constexpr const char* s_className = "VariableDataPE";
    VariableDataPE() = default;
    VariableDataPE(StaticObjectPE* object, std::span<const std::uint8_t> bytes, std::uint32_t start);

    StaticObjectPE* getObject() const { return m_object.get(); }
    bool hasChildren() const { return getLength() > 0; }
    Ref<VectorObject> getChildren() const;

private:
    void addEntry(VectorObject& out, int index, std::uint32_t mask) const;
    Weak<StaticObjectPE> m_object;
};

// A run of import thunks (indirect jumps through the import-address table) in the code.
// Element 0 is the block of decoded jumps, then one element per thunk once resolved, then the
// functions that call into the table.
class JumpTable : public Extends<JumpTable, ObjectVector> {
public:
    static constexpr const char* s_className = "JumpTable";
    static constexpr std::uint32_t kThunkSize = 6;
    JumpTable() = default;
    JumpTable(ObjectFilePE* owner, std::uint32_t start, std::uint32_t length, Ref<codemodel::AsmBlockC> block,
              std::uint32_t entrySize = kThunkSize);

    ObjectFilePE* getOwner() const { return m_owner.get(); }
    std::uint32_t getStart() const { return m_start; }
    std::uint32_t getLength() const { return m_length; }
    void setLength(std::uint32_t length) { m_length = length; }
    std::uint32_t getEntrySize() const { return m_entrySize; }
    codemodel::AsmBlockC* getBlock() const { return m_block.get(); }
    // The function the thunk at the address leads to; a jump resolved now replaces its element.
    MethodPE* getTarget(std::uint32_t address);
    // Appends per jump of the block the function or import it leads to, or the jump itself.
    void resolveEntries();
    // Replaces an address or a jump left among the elements by what it leads to now.
    void resolveElements();
    String toString() const override;

private:
    Weak<ObjectFilePE> m_owner;
    std::uint32_t m_start = 0;
    std::uint32_t m_length = 0;
    std::uint32_t m_entrySize = kThunkSize;
    Ref<codemodel::AsmBlockC> m_block;
};

// The imports from one module: child 0 the reader's record of the descriptor, then one
// MethodPEImport per slot of its import-address table.
class ImportTable : public Extends<ImportTable, codemodel::ObjectNamedBlock> {
public:
    static constexpr const char* s_className = "ImportTable";
    std::uint32_t getSlotStart() const { return m_slotStart; }
    void setSlotStart(std::uint32_t address) { m_slotStart = address; }
    // The import of the slot at the index, or none.
    MethodPEImport* getImport(std::uint32_t index) const;

private:
    std::uint32_t m_slotStart = 0;
};

// A run of one fill byte (0xCC, 0x90 or 0x00) between functions.
class ObjectMemoryPadding : public Extends<ObjectMemoryPadding, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectMemoryPadding";
    ObjectMemoryPadding() = default;
    ObjectMemoryPadding(std::uint32_t start, std::uint32_t length, std::uint8_t fill)
        : m_start(start), m_length(length), m_fill(fill)
    {}
    std::uint32_t getStart() const { return m_start; }
    std::uint32_t getLength() const { return m_length; }
    std::uint8_t getFill() const { return m_fill; }
    String toString() const override;

private:
    std::uint32_t m_start = 0;
    std::uint32_t m_length = 0;
    std::uint8_t m_fill = 0;
};

// The statements the machine-code decompiler made of a function.
class ParsedAsmBlockC : public Extends<ParsedAsmBlockC, codemodel::AsmBlockC> {
public:
    static constexpr const char* s_className = "ParsedAsmBlockC";
    String toString() const override { return "Parsed Asm"; }
};

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::MethodPE>;
extern template class olv::ClassRecord<olv::native::MethodPEExport>;
extern template class olv::ClassRecord<olv::native::MethodPEImport>;
extern template class olv::ClassRecord<olv::native::MethodPEInterface>;
extern template class olv::ClassRecord<olv::native::VariablePE>;
extern template class olv::ClassRecord<olv::native::VariablePEFunction>;
extern template class olv::ClassRecord<olv::native::VariablePEExport>;
extern template class olv::ClassRecord<olv::native::VariablePEVftable>;
extern template class olv::ClassRecord<olv::native::VariablePEVftableExport>;
extern template class olv::ClassRecord<olv::native::StaticObjectPE>;
extern template class olv::ClassRecord<olv::native::VariableDataPE>;
extern template class olv::ClassRecord<olv::native::JumpTable>;
extern template class olv::ClassRecord<olv::native::ImportTable>;
extern template class olv::ClassRecord<olv::native::ObjectMemoryPadding>;
extern template class olv::ClassRecord<olv::native::ParsedAsmBlockC>;
