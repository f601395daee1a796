// The image model of an executable: a code file of the code model that knows where the
// image's sections lie, translates relative addresses to the bytes held, cuts the image into
// 4096-byte pages holding the functions, thunk tables, static objects and padding runs found
// there, and keeps the relocations, exports, imports, classes and interfaces of the image.
//
// Every address is relative to the image base and unsigned. Bytes are reached only through
// getPointer(address, length), which answers when all `length` bytes lie in the bytes a
// section holds; each section keeps its own bytes, so sections at different file offsets
// translate correctly.
#pragma once

#include "native/PEModelObjects.h"
#include "native/PagePE.h"
#include "native/UnwindFrames.h"

#include "codemodel/ObjectPool.h"

#include "platform/runtime/IntArray.h"
#include "platform/runtime/IntegerSet.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace olv::native {

// A section's place in the image: [address, address + size) with its bytes as held (maybe
// fewer than size). The displacement (file offset minus address) tells sections that share
// one block of data.
struct SectionRange {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::span<const std::uint8_t> bytes;
    std::int64_t displacement = 0;
    // A section that would run past the last address ends there: nothing wraps to 0.
    bool contains(std::uint32_t va) const { return va >= address && va - address < size; }
    // The `length` bytes at va when all of them are held, else none.
    const std::uint8_t* pointer(std::uint32_t va, std::uint32_t length) const
    {
        const std::uint64_t offset = std::uint64_t(va) - address;
        if (va < address || offset + length > bytes.size() || std::uint64_t(va) + length > 0x100000000ull)
            return nullptr;
        return bytes.data() + offset;
    }
};

class ObjectFilePE : public Extends<ObjectFilePE, codemodel::ObjectFileC> {
public:
    static constexpr const char* s_className = "ObjectFilePE";
    static constexpr std::uint32_t kPageSize = PagePE::kPageSize;
    static constexpr int kAnalysisPending = -1;

    ObjectFilePE();
    ~ObjectFilePE() override;

    // The runtime's 32-bit word type, which the image's methods give the parameters they add.
    static Ref<TypeBase> getDwordType();
    // The image's unique type descriptors.
    static Ref<TypeBase> getCharArrayType(bool ascii);
    static Ref<TypeBase> getDwordArrayType();
    static Ref<TypeBase> getFunctionPointerType();
    static Ref<TypeBase> getExceptionFrameType();
    static Ref<TypeBase> getExceptionBlocksType();
    static Ref<TypeBase> getSwitchTableType();

    bool isMemoryImage() const { return m_memoryImage; }
    void setMemoryImage(bool on) { m_memoryImage = on; }
    // The image base is the header's ImageBase, which PE32+ images give in 64 bits; absolute
    // addresses of the 32-bit image become relative by subtracting its low 32 bits.
    std::uint64_t getImageBase() const { return m_imageBase; }
    void setImageBase(std::uint64_t base) { m_imageBase = base; }
    std::uint32_t getImageBase32() const { return static_cast<std::uint32_t>(m_imageBase); }
    std::uint32_t getImageSize() const { return m_imageSize; }
    void setImageSize(std::uint32_t size) { m_imageSize = size; }
    int getAnalysisState() const { return m_analysisState; }
    // Runs code discovery once, on the first request for analysed content; images of other
    // machines than the i386 keep the reader's model.
    void ensureAnalyzed();
    void setAnalysisStarted() { m_analysisState = 0; }
    std::uint16_t getMachine() const { return m_machine; }
    void setMachine(std::uint16_t machine) { m_machine = machine; }

    // The reader's section calls. ".text" becomes the code range; a further code section
    // extends it when it shares its block and starts less than a page after its end, else it
    // is an extra code range.
    void setTextSection(const SectionRange& section);
    void setRDataSection(const SectionRange& section);
    void setDataSection(const SectionRange& section);
    void setRelocSection(const SectionRange& section);
    // The ".eh_frame" section, whose function ranges discovery follows; also a section range.
    void setUnwindSection(const SectionRange& section);
    // The ranges the unwind section gives, read on first use, sorted by start.
    const std::vector<UnwindRange>& getUnwindRanges();
    // The range starting at the address, or none.
    const UnwindRange* findUnwindRange(std::uint32_t start);
    // The range the address lies in past its start (a landing pad's, a ".cold" part's), or none:
    // no function starts there.
    const UnwindRange* findUnwindRangeInside(std::uint32_t address);
    void addCodeSection(const SectionRange& section);
    void addSectionRange(const SectionRange& section);
    // The entries of one base-relocation block for the page at pageAddress; a type-0 entry at
    // the block's end is padding and dropped.
    void addRelocationBlock(std::uint32_t pageAddress, std::span<const std::uint16_t> entries);

    // Address translation.
    bool isCodeAddress(std::uint32_t address) const;
    bool isCode(std::uint32_t address) const { return isCodeAddress(address); }
    // The section whose bytes hold the address: code, read-only data, data, extra code.
    const SectionRange* getSectionData(std::uint32_t address) const;
    const std::uint8_t* getPointer(std::uint32_t address, std::uint32_t length = 1) const;
    // The bytes from the address to the end of its section's bytes (none when untranslated).
    std::span<const std::uint8_t> getBytes(std::uint32_t address) const;
    // The dword at the address; false when its four bytes are not all held.
    bool readDword(std::uint32_t address, std::uint32_t& value) const;
    // The address of a byte held by a translated section; false for any other pointer.
    bool findAddress(const std::uint8_t* p, std::uint32_t& address) const;
    // The same, 0 when the pointer is in no translated section.
    std::uint32_t toAddress(const std::uint8_t* p) const;

    // Pages and look-ups.
    PagePE* getPage(std::uint32_t address, bool create);
    const std::map<std::uint32_t, Ref<PagePE>>& getPages() const { return m_pages; }
    Object* findObjectAt(std::uint32_t address) const;
    Object* getCodeObjectAt(std::uint32_t address) const;
    Object* getMethodAt(std::uint32_t address) const;
    Object* resolveAddress(std::uint32_t address) const;
    StaticObjectPE* findStaticObject(std::uint32_t absoluteAddress) const;
    Object* getStaticVariable(std::uint32_t absoluteAddress) const;
    Object* resolveIndirectTarget(std::uint32_t address) const;
    MethodPE* getVirtualMethod(std::uint32_t absoluteObject, int index) const;
    MethodPEImport* getImportAt(std::uint32_t address) const;
    // The import an import thunk at the address (a jump through the import's slot) leads to.
    MethodPEImport* getThunkImport(std::uint32_t address) const;
    // The start and extent an object of the pages keeps; 0 and 0 for any other object.
    static void getAddressRange(const Object* object, std::uint32_t& start, std::uint32_t& size);
    // The function at the address, a thunk table's target or the import there; with
    // `create`, one split off the function or static object that contains the address.
    Object* findOrSplitMethod(std::uint32_t address, bool create);
    // The target of a direct call, or of a call or jump through an absolute address.
    Object* resolveBranchTarget(const Object* instruction, bool create);

    // Relocations.
    bool hasRelocationAt(std::uint32_t address) const;
    bool isRelocationTarget(std::uint32_t address) const;
    std::int64_t nextRelocationTarget(std::uint32_t address) const;
    std::int64_t nextRelocation(std::uint32_t address) const;

    // Address tables and references.
    void addAddressTable(std::uint32_t start, std::uint32_t size, bool flagged);
    bool isInAddressTable(std::uint32_t address) const;
    const IntArray& getTableTargets() const { return m_tableTargets; }
    void addCallReference(Object* referrer, std::uint32_t address);
    // One referrer, or a vector of several; none.
    Object* getReferrers(std::uint32_t address) const;
    // A reference that also reaches the target of a 32-bit jump at the address.
    void addCodeReference(Object* referrer, std::uint32_t address);
    void addJumpReference(std::uint32_t address, Object* referrer);
    const IntArray& getPendingTargets() const { return m_pendingTargets; }
    Object* getPendingJumps(std::uint32_t address) const;

    // Creation.
    // A new function of the image named `name`, else by the image's own symbol for the address,
    // else "fn_" N; not yet on a page.
    Ref<MethodPE> newMethod(const String& name, std::uint32_t address);
    // The name the image's symbol table gives the code at the address; a symbol of a function's
    // type starts a function there. A function's symbol wins over a label's, else the first one
    // given stays. Discovery names the functions it finds there by it.
    void setSymbolName(std::uint32_t address, const String& name, bool startsFunction);
    // The names a reader gives code by its symbol table, made the first time a name is looked
    // up rather than while the image is read: viewing the image's headers needs none.
    // An import's slot carries the bytes its decorated symbol pops instead of a name.
    struct SymbolNaming {
        std::uint32_t address;
        String name;
        bool startsFunction;
        std::optional<std::uint32_t> importArgumentBytes = std::nullopt;
    };
    using SymbolNamesReader = std::function<std::vector<SymbolNaming>(const ObjectFilePE&)>;
    // The reader runs once, whichever thread looks first, before any name set or looked up.
    void setSymbolNamesReader(SymbolNamesReader read);
    void addSymbolNaming(const SymbolNaming& naming);
    const String* findSymbolName(std::uint32_t address) const;
    // The addresses function symbols give, ascending.
    std::vector<std::uint32_t> getFunctionSymbolStarts() const;
    // The bytes of arguments the import whose slot lies at the address pops, as the image's
    // symbol for the slot gives them ("__imp__Sleep@4"): the import is stdcall with a dword
    // parameter per four bytes. Analysis settles the imports by them.
    void setImportArgumentBytes(std::uint32_t slotAddress, std::uint32_t bytes);
    void settleDecoratedImports();
    // The first address after the given one that the symbols name, or none.
    std::optional<std::uint32_t> nextSymbolAfter(std::uint32_t address) const;
    // A function the image names, by an export or a symbol: never an instruction block.
    bool isNamedFunction(const MethodPE* method) const;
    // Puts the function on the page of its start; false unless that is a code page.
    bool addMethod(MethodPE* method);
    void addStaticObject(const String& label, std::uint32_t address, std::uint32_t size);
    Ref<StaticObjectPE> createStaticObject(std::uint32_t address, std::uint32_t size);
    // A variable typed by the object's size (dword, word or byte; else untyped), named by
    // nameStaticVariable, as the object's descriptor.
    Ref<VariablePE> createStaticVariable(StaticObjectPE* object);
    // "const_" N (final) below the data section, else "static_" N.
    void nameStaticVariable(VariablePE* variable, std::uint32_t address);
    // Puts a made object on the page of its address (made when needed); false without one.
    bool insertObject(Ref<Object> object, std::uint32_t address);
    void addToGlobalNamespace(Object* object);
    codemodel::NamespaceC* getGlobalNamespace() const { return m_globalNamespace.get(); }
    void addImportTable(ImportTable* table);
    VectorObject* getImportTables() const { return m_importTables.get(); }
    void setEntryPoint(std::uint32_t address);
    std::uint32_t getEntryPoint() const { return m_entryPoint; }
    // The export's function in the code, its static object for data below the image size,
    // else the function alone, off every page.
    Ref<Object> addExport(String name, int ordinal, std::uint32_t address);
    // Makes room for that many exports about to be added: their references and names.
    void expectExports(std::size_t count);
    void addJumpTable(Ref<JumpTable> table);
    // The class of that name, or a new one ("ClassAuto_" N for an empty token, which is set).
    Ref<codemodel::ClassC> findOrCreateClass(Token& name);
    Ref<codemodel::InterfaceC> createInterfaceFromVtable(const VectorObject& entries);
    bool compareInterfaces(codemodel::InterfaceC* a, codemodel::InterfaceC* b);
    const ObjectGroup* getNamedClasses() const { return m_namedClasses.get(); }
    const ObjectGroup* getAutoClasses() const { return m_autoClasses.get(); }
    const ObjectGroup* getAutoInterfaces() const { return m_autoInterfaces.get(); }
    const ObjectGroup* getEmptyInterfaces() const { return m_emptyInterfaces.get(); }

    // The name counters, each increased before use.
    int nextFunctionNumber() { return ++m_functionCount; }
    // Gives a function number back when its address proved not to be code.
    void giveBackFunctionNumber() { --m_functionCount; }
    int getFunctionCount() const { return m_functionCount; }
    int nextStringNumber() { return ++m_stringCount; }
    int nextStaticNumber() { return ++m_staticCount; }
    int nextFunctionPointerNumber() { return ++m_functionPointerCount; }
    int nextExceptionNumber() { return ++m_exceptionCount; }
    int getAutoInterfaceCount() const { return m_autoInterfaceCount; }

    // The code range and the sections as recorded.
    const SectionRange* getCodeRange() const { return m_hasCode ? &m_code : nullptr; }
    const std::vector<SectionRange>& getExtraCodeRanges() const { return m_extraCode; }
    const IntegerSet& getSectionRanges() const { return m_sectionRanges; }
    const SectionRange* getTextSection() const { return m_text.size ? &m_text : nullptr; }
    const SectionRange* getRDataSection() const { return m_rdata.size ? &m_rdata : nullptr; }
    const SectionRange* getDataSection() const { return m_data.size ? &m_data : nullptr; }
    const SectionRange* getRelocSection() const { return m_reloc.size ? &m_reloc : nullptr; }

    // Code discovery's access to what it links and names.
    ObjectVector* getJumpTables() const { return m_jumpTables.get(); }
    // The address ranges of the switch tables found, none before the first.
    const IntegerSet* getSwitchTableSet() const { return m_switchTables.get(); }
    bool isInSwitchTable(std::uint32_t address) const
    {
        return m_switchTables && m_switchTables->contains(address);
    }
    // The tables instructions of the code index by a relocated address (a switch's jump, a load
    // from a table of pointers): where one starts, the table before it ends.
    void findIndexedTables();
    bool isIndexedTableStart(std::uint32_t address) const
    {
        return std::binary_search(m_indexedTables.begin(), m_indexedTables.end(), address);
    }
    void clearPendingJumps();
    // Grows whenever an object is put on a page: a cursor over the pages knows when to look again.
    std::uint64_t getPageGeneration() const { return m_pageGeneration; }
    // A variable named by the token, or "string_" N for an empty one (the token is set to it),
    // typed as a character array.
    Ref<VariablePE> createStringVariable(Token& name, bool ascii);
    // "exception_handler_" N: scope 3, static, call type 5, no parameters; the function it is
    // jumped into from adopts it.
    void nameExceptionHandler(MethodPE* method, int number);
    // "exception_block_" N (-1: the next exception number) as the object's descriptor; the
    // parent adopts the object, and the table's entries are named after it.
    void addExceptionBlockTable(StaticObjectPE* object, Object* parent, int number);
    // Names the function each relocated entry from index 1 on leads to prefix "_" index.
    void nameTableEntries(StaticObjectPE* object, Object* parent, const String& prefix, bool create);

    bool hasChildren() override { return true; }
    // The file's children ("Global", "Jump Tables"), then "Imports", the class and interface
    // groups that have members, and the pages.
    Ref<VectorObject> getChildren() override;
    String toString() const override { return "Code"; }

private:
    // The part of the code range (text and the sections that extend it) holding the address.
    const SectionRange* codePartAt(std::uint32_t address) const;
    const SectionRange* extraCodeAt(std::uint32_t address) const;
    static void addReferrer(std::unordered_map<std::uint32_t, Ref<Object>>& map, std::uint32_t address,
                            Object* referrer);

    bool m_memoryImage = false;
    std::uint64_t m_imageBase = 0;
    std::uint32_t m_imageSize = 0;
    SectionRange m_code;
    bool m_hasCode = false;
    std::vector<SectionRange> m_codeParts;
    SectionRange m_text, m_data, m_rdata, m_reloc;
    IntegerSet m_sectionRanges;
    IntegerSet m_extraCodeRanges;
    std::vector<SectionRange> m_extraCode;
    std::uint32_t m_entryPoint = 0;
    // Pages exist only once made: a hostile SizeOfImage allocates nothing.
    std::map<std::uint32_t, Ref<PagePE>> m_pages;
    int m_analysisState = kAnalysisPending;
    Ref<VectorObject> m_importTables;
    std::unordered_map<std::uint32_t, Ref<Object>> m_references;
    Ref<ObjectVector> m_jumpTables;
    Ref<ObjectGroup> m_namedClasses, m_autoClasses, m_autoInterfaces, m_emptyInterfaces;
    std::unordered_map<std::string, Ref<codemodel::ClassC>> m_classesByName;
    Ref<codemodel::NamespaceC> m_globalNamespace;
    IntArray m_pendingTargets;
    std::unordered_map<std::uint32_t, Ref<Object>> m_pendingJumps;
    struct SymbolName {
        String name;
        bool startsFunction = false;
    };
    std::map<std::uint32_t, SymbolName> m_symbolNames;
    // Names the symbol table's entries that setSymbolNamesReader left to be read.
    void ensureSymbolNames() const;
    void addSymbolName(std::uint32_t address, const String& name, bool startsFunction);
    SymbolNamesReader m_symbolNamesReader;
    mutable std::atomic<bool> m_symbolNamesPending{false};
    mutable std::once_flag m_symbolNamesOnce;
    std::map<std::uint32_t, std::uint32_t> m_importArgumentBytes;
    SectionRange m_unwind;
    std::optional<std::vector<UnwindRange>> m_unwindRanges;
    std::unique_ptr<IntegerSet> m_switchTables, m_flaggedTables;
    IntArray m_tableTargets;
    std::vector<std::uint32_t> m_indexedTables;
    int m_autoClassCount = 0;
    int m_autoInterfaceCount = 0;
    int m_staticCount = 0;
    int m_functionPointerCount = 0;
    int m_functionCount = 0;
    int m_stringCount = 0;
    int m_exceptionCount = 0;
    Token m_purecall;
    std::uint16_t m_machine = 0x14C;
    std::uint64_t m_pageGeneration = 0;
};

// Registers the image model's classes once per process, after the x86 instruction classes.
void registerPEModelClasses();

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::ObjectFilePE>;
