// Reads MS-DOS, NE and PE images, COFF object files and "!<arch>" libraries into trees of
// record views, and fills the image model from PE images and plain MS-DOS executables.
//
// Nothing is read outside the bytes held, whatever the file says: an offset or count that
// points outside them leaves an "Error" item where its node would be, and headers that are
// themselves cut raise EFormat. Counts never allocate more than the bytes left could hold.
#pragma once

#include "executables/ExecutableNodes.h"
#include "executables/ExecutableRecords.h"
#include "executables/ImageFileBytes.h"

#include "binformats/ParserByteArray.h"
#include "native/ObjectExe.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace olv::executables {

class ParserPE : public Extends<ParserPE, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserPE";

    ParserPE();
    // A file (memoryImage false) or a module laid out at its virtual addresses (true).
    ParserPE(IByteArray* source, bool memoryImage);
    // A block inside other bytes that the caller keeps alive (a library member).
    ParserPE(const std::uint8_t* data, int size);
    ~ParserPE() override;

    // Bytes of an ImageFileBytes are read as the parse reaches them; any other source is
    // taken whole, as by the base.
    void setSource(IByteArray* source) override;

    // Each answers none when the bytes do not start as the format does.
    Ref<native::ObjectExe> parseImage(const String& name);
    // An i386 COFF object file (first word 0x014C).
    Ref<native::ObjectExe> parseObjectFile(const String& name);
    Ref<native::ObjectExe> parseLibrary(const String& name);
    // A separate debug file ('D', 'I'); its contents come with the debug-file reader.
    Ref<native::ObjectExe> parseDbgFile(const String& name);

    // The COFF header at the COFF header position, then the string and symbol tables; answers
    // the header's offset. The position ends just past the header.
    std::uint32_t readCoffHeader(ObjectVector* parent);
    // A whole object file whose COFF header stands at headerPosition.
    bool readCoffObject(ObjectVector* node, int headerPosition);
    // The symbol node of that index, or none (an auxiliary record's index has none).
    SymbolVectorPE* findSymbol(std::int64_t index) const;
    void attachSymbolsToSections();

    native::ObjectFilePE* getImage() const { return m_image.get(); }
    std::uint32_t getImageBase() const { return m_imageBase; }

private:
    // Reads the headers of a file read where the parse looks: those the parse reads by offset.
    void needHeaders() const;
    void readMsDos(native::ObjectExe* exe);
    void readOptionalHeader(ObjectVector* parent);
    void readSections(ObjectVector* exe, int count);
    void classifySection(std::uint32_t header);
    void readSection(ObjectVector* sections, int index);
    void readRelocations(ObjectVector* node, std::uint32_t pointer, std::uint32_t count);
    void readLineNumbers(ObjectVector* node, std::uint32_t pointer, std::uint32_t count);
    // A ".debug$S" or ".debug$T" section: its bytes, then its first symbol record.
    void readDebugSection(ObjectVector* node, const String& name, std::uint32_t pointer, std::uint32_t size);
    // ---- data directories (PEDataDirectories.cpp)
    // The data-directory array of a PE32 optional header, or none (no optional header, PE32+).
    const std::uint8_t* getOptionalHeader() const;
    // Reads each directory 0-14 whose address lies in [start, start + length), once per image.
    void readDataDirectories(ObjectVector* parent, std::uint32_t start, std::uint32_t length);
    void readDataDirectory(ObjectVector* parent, int index, const std::uint8_t* entry);
    void readExports(ObjectVector* node, const std::uint8_t* entry);
    void readImports(ObjectVector* node, std::uint32_t address);
    void readImportThunks(native::ImportTable* table, std::uint32_t lookupAddress, std::uint32_t iatAddress);
    void readDelayImports(ObjectVector* parent, const String& name, std::uint32_t address);
    void readBaseRelocations(ObjectVector* parent, std::uint32_t address, std::uint32_t size);
    void readResources(ObjectVector* parent, std::uint32_t address);
    void readDebugDirectory(ObjectVector* parent, std::uint32_t address, std::uint32_t size);
    void readThunks(ObjectVector* parent, std::uint32_t address, std::uint32_t size);
    // Fills the relocation-block nodes once every directory is in the model.
    void finishRelocationBlocks();
    // The bytes from a relative virtual address to the end of what holds it: the section whose
    // range holds it, or the headers. None when no held byte stands there.
    std::span<const std::uint8_t> rvaBytes(std::uint32_t address) const;
    // The zero-terminated text at the address, cut where its bytes end.
    String rvaText(std::uint32_t address) const;
    // A view of the record at the address named `name`; an "Error" item when it is not held.
    bool addRvaView(ObjectVector* parent, ExeRecord record, std::uint32_t address, const String& name);
    void readLoadConfig(ObjectVector* parent, std::uint32_t address, const String& name);
    Ref<native::ImportTable> newImportTable(const String& module, std::uint32_t iatAddress);

    // The "Symbols" node of the table at `table`: the string table, then the symbols.
    void readSymbolTable(ObjectVector* symbols, std::uint32_t table, std::uint32_t count);
    // An image's table as a node that reads it when it is opened; the image model gets the
    // names of functions now.
    Ref<Object> newSymbolTableOnDemand(std::uint32_t table, std::uint32_t count);
    // Whether a section header of the image asks for symbol nodes while the tree is read
    // (its relocations and line numbers point at them).
    bool sectionsNeedSymbols() const;
    // The end of the string table at the position, as readStringTable sets it.
    void measureStringTable(std::uint32_t position);
    // The name a symbol record gives, from the string table or its own eight bytes.
    String symbolName(std::span<const std::uint8_t> record) const;
    // Keeps the symbol for nameFunctionsBySymbols when it names code; `name` is the record's
    // name when known, else it is read when needed.
    void noteFunctionSymbol(std::span<const std::uint8_t> record, std::uint32_t aux, const String* name);
    void readStringTable(ObjectVector* node, std::uint32_t position);
    void readSymbols(ObjectVector* node, std::uint32_t position, std::uint32_t count);
    void readAuxiliary(ObjectVector* symbol, int storageClass, std::uint32_t position, std::uint32_t count);
    // Keeps the functions of the symbol records [table, table + count), as readSymbols does.
    void noteFunctionSymbols(std::uint32_t table, std::uint32_t count);
    // The names the kept function symbols give the code of the image.
    std::vector<native::ObjectFilePE::SymbolNaming>
    functionSymbolNames(const native::ObjectFilePE& image) const;
    // Gives the image model the names its symbol table gives functions in code: now, or when
    // the model is first asked for one if the table is read when opened.
    void nameFunctionsBySymbols();
    // The string at `offset` of the string table, or a text saying it lies outside.
    String stringTableText(std::uint64_t offset) const;
    // A section's name: the 8 name bytes, or the long name that "/n" points to.
    String sectionName(std::uint32_t header) const;

    bool readLibraryMember(ObjectVector* exe, bool first);
    void readFirstLinkerMember(ObjectVector* node, std::span<const std::uint8_t> data);
    void readSecondLinkerMember(ObjectVector* node, std::span<const std::uint8_t> data);
    void readLongNames(ObjectVector* node, std::span<const std::uint8_t> data);
    void readImportObject(ObjectVector* node, std::span<const std::uint8_t> data);
    // The shown name of a member: a GNU short name without its "/", a long name looked up.
    // Throws EFormat naming the machine of an object file that is not read.
    [[noreturn]] void refuseOtherMachine(std::uint16_t machine) const;
    String memberName(const String& name) const;
    String longMemberName(const String& name) const;

    // The bytes [offset, offset + length) when they all lie in the data, else an empty span
    // and false.
    bool fits(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    std::span<const std::uint8_t> span(std::uint64_t offset, std::uint64_t length) const;
    // Reads [offset, offset + length) of a file read where the parse looks; every read of the
    // data outside the headers goes through here (span, addView and rvaBytes do).
    void need(std::uint64_t offset, std::uint64_t length) const
    {
        if (m_partial)
            m_partial->load(offset, length);
    }
    // Reads the whole file, for readers that may look anywhere.
    void needAll() const
    {
        if (m_partial)
            m_partial->getData();
    }
    Ref<native::ObjectExe> newExe(const String& name) const;
    // A view of the fixed-size record at the position, added to the parent; with `moveOn` the
    // position moves past it. EFormat when the record is cut by the end of the data.
    void addView(ObjectVector* parent, ExeRecord record, bool moveOn);

    bool m_memoryImage = false;
    // The source when it is read where the parse looks (held by m_source).
    ImageFileBytes* m_partial = nullptr;
    // An image's symbol table is read when its node is opened.
    bool m_symbolsOnDemand = false;
    std::uint32_t m_imageBase = 0;
    std::uint32_t m_coffHeaderPosition = 0;
    std::int64_t m_sectionTablePosition = 0;
    std::uint64_t m_stringTablePosition = 0;
    Ref<ObjectVectorPE> m_symbols;
    Ref<ObjectVectorPE> m_sections;
    Ref<native::ObjectFilePE> m_image;
    Ref<ObjectVectorPE> m_resources;

    // The string table's end, limited to the data; 0 without one.
    std::uint64_t m_stringTableEnd = 0;
    // The symbol nodes in ascending index order, for findSymbol.
    std::vector<SymbolVectorPE*> m_symbolIndex;
    // The symbols of the table that name code: section number (from 1), value, name, and
    // whether the symbol's type is a function's.
    struct FunctionSymbol {
        int section;
        std::uint32_t value;
        String name;
        bool function;
    };
    std::vector<FunctionSymbol> m_functionSymbols;
    // The symbol records of an image whose function names are read when first asked for.
    struct DeferredSymbols {
        std::uint32_t table;
        std::uint32_t count;
    };
    std::optional<DeferredSymbols> m_deferredSymbols;
    // The long-names member of a library, once read.
    std::span<const std::uint8_t> m_longNames;
    // Every section of an image with the bytes it holds, for reading at relative addresses.
    std::vector<native::SectionRange> m_rvaSections;
    std::uint32_t m_headersSize = 0;
    // The data directories read so far: a directory below BaseOfCode that lies in a section
    // too is read once.
    std::uint32_t m_directoriesRead = 0;
    std::vector<Ref<ObjectPERelocationBlock>> m_relocationBlocks;
};

// Registers the classes of this reader and the record types once per process.
void registerExecutableClasses();

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ParserPE>;
