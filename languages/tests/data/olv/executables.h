// The C twin of executables.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

// Lays out the headers and tables of MS-DOS, NE, COFF and PE executables, together with the
// CodeView and other debug records they can carry. A reader starts at the MS-DOS header, follows
// its offset to the newer header, and goes on through the section headers and data directories to
// the individual tables. Those links are stored numbers of several kinds, such as file offsets,
// image-relative addresses and table indexes, and each must be resolved in its own way. Several
// records have sizes that are not a multiple of four, so tables of them can be stepped through
// only because the structs are packed.
struct __attribute__((packed)) MSDOS_MSDOSHeader {
    uint16_t magic;
    // Bytes used in the final 512-byte page, with zero meaning a full page. A page_count of 3 and
    // 80 here give 2 * 512 + 80 = 1104 bytes.
    uint16_t cb_last_page;
    uint16_t page_count;
    uint16_t relocation_count;
    // Counted in paragraphs of 16 bytes, so 4 means a 64-byte header.
    uint16_t header_size_prgh;
    uint16_t min_extra_prgh;
    uint16_t max_extra_prgh;
    uint16_t initial_ss;
    uint16_t initial_sp;
    uint16_t checksum;
    uint16_t initial_ip;
    uint16_t initial_cs;
    uint16_t offset_reloc_table;
    uint16_t overlay_number;
    uint16_t reserved[4];
    uint16_t oem_id;
    uint16_t oem_info;
    uint16_t reserved2[10];
    // At byte 60, the last member of the 64-byte header: the file offset of the newer header.
    uint32_t offset_new_header;
};

struct __attribute__((packed)) MSDOS_Segment {
    uint16_t offset;
    uint16_t segment;
    uint16_t size;
    uint16_t type;
    uint16_t start;
    uint16_t misc;
};

struct __attribute__((packed)) NE_OS2Header {
};

struct __attribute__((packed)) NE_NEHeader {
    uint8_t data[256];
};

struct __attribute__((packed)) COFF_COFFHeader {
    uint16_t Machine;
    int16_t NumberOfSections;
    uint32_t TimeDateStamp;
    uint32_t PointerToSymbolTable;
    int32_t NumberOfSymbols;
    // Says how far the section headers lie beyond this 20-byte header. Use it rather than the
    // sizeof of an optional header struct, since the stored size can differ.
    int16_t SizeOfOptionalHeader;
    union {
        uint16_t value;
        struct {
        } bits;
    } Characteristics;
};

// Each member is text padded with spaces, and the sizes add up to 60 bytes. The numbers have to be
// parsed with their field width as the bound, because no terminator is stored.
struct __attribute__((packed)) COFF_ArhiveMemberHeader {
    char Name[16];
    char Date[12];
    char UserID[6];
    char GroupID[6];
    char Mode[8];
    // Decimal length of the contents without this header. Members start on even offsets, so an odd
    // length is followed by one filler byte.
    char Size[10];
    char EndHeader[2];
};

struct __attribute__((packed)) COFF_ImportHeader {
    uint16_t Sig1;
    uint16_t Sig2;
    uint16_t Version;
    uint16_t Machine;
    uint32_t TimeDateStamp;
    uint32_t SizeOfData;
    uint16_t OrdinalHint;
    // With the lowest bit first, Type is value & 3 and NameType is (value >> 2) & 7. A value of 5
    // gives Type 1 and NameType 1.
    union {
        uint16_t value;
        struct {
            uint16_t Type : 2;
            uint16_t NameType : 3;
            uint16_t Reserved : 11;
        } bits;
    } wType;
};

// Takes 10 bytes. Natural alignment would round that up to 12 and misread each entry after the
// first.
struct __attribute__((packed)) COFF_Relocation {
    uint32_t VirtualAddress;
    uint32_t SymbolTableIndex;
    uint16_t Type;
};

struct __attribute__((packed)) PE_StandardHeader {
    uint16_t Magic;
    uint8_t MajorLinkerVersion;
    uint8_t MinorLinkerVersion;
    uint32_t SizeOfCode;
    uint32_t SizeOfInitializedData;
    uint32_t SizeOfUninitializedData;
    uint32_t AddressOfEntryPoint;
    uint32_t BaseOfCode;
    uint32_t BaseOfData;
};

// Ends after BaseOfCode at 24 bytes, where the 32-bit form has BaseOfData and takes 28. Magic is
// at the same place in both, so it can be read before choosing between them.
struct __attribute__((packed)) PE_StandardHeader64 {
    uint16_t Magic;
    uint8_t MajorLinkerVersion;
    uint8_t MinorLinkerVersion;
    uint32_t SizeOfCode;
    uint32_t SizeOfInitializedData;
    uint32_t SizeOfUninitializedData;
    uint32_t AddressOfEntryPoint;
    uint32_t BaseOfCode;
};

struct __attribute__((packed)) PE_Directory {
    uint32_t VirtualAddress;
    uint32_t Size;
};

struct __attribute__((packed)) PE_Header32 {
    uint32_t ImageBase;
    uint32_t SectionAlignment;
    uint32_t FileAlignment;
    uint16_t MajorOperatingSystemVersion;
    uint16_t MinorOperatingSystemVersion;
    uint16_t MajorImageVersion;
    uint16_t MinorImageVersion;
    uint16_t MajorSubsystemVersion;
    uint16_t MinorSubsystemVersion;
    uint32_t Win32VersionValue;
    uint32_t SizeOfImage;
    uint32_t SizeOfHeaders;
    uint32_t CheckSum;
    uint16_t Subsystem;
    uint16_t DllCharacteristics;
    uint32_t SizeOfStackReserve;
    uint32_t SizeOfStackCommit;
    uint32_t SizeOfHeapReserve;
    uint32_t SizeOfHeapCommit;
    uint32_t LoaderFlags;
    // Tells how many directories are really present. The array has 16 slots regardless, so check
    // an index against this count before using the slot.
    uint32_t NumberOfRvaAndSizes;
    struct PE_Directory DataDirectory[16];
};

struct __attribute__((packed)) PE_ExportDirectory {
    uint32_t Characteristics;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t Name;
    uint32_t Base;
    uint32_t NumberOfFunctions;
    uint32_t NumberOfNames;
    uint32_t AddressOfFunctions;
    uint32_t AddressOfNames;
    // Runs parallel to the name table: the ordinal entry at a name's position is an index into the
    // function table. With a Base of 5, an entry of 2 selects function slot 2, which is exported
    // as ordinal 7.
    uint32_t AddressOfNameOrdinals;
};

struct __attribute__((packed)) PE_SectionHeader {
    uint32_t VirtualSize;
    uint32_t VirtualAddress;
    uint32_t SizeOfRawData;
    // File position of the section's data. An image address maps to it by subtracting
    // VirtualAddress and adding this: address 0x1010 in a section at 0x1000 with data at 0x400 is
    // at 0x410. This holds only within SizeOfRawData, because the rest of the section has no bytes
    // in the file.
    uint32_t PointerToRawData;
    uint32_t PointerToRelocations;
    uint32_t PointerToLinenumbers;
    uint16_t NumberOfRelocations;
    uint16_t NumberOfLinenumbers;
    union {
        uint32_t value;
        struct {
        } bits;
    } Characteristics;
};

// The table has no count; it ends at an entry filled with zeros.
struct __attribute__((packed)) PE_ImportDescriptor {
    uint32_t OriginalFirstThunk;
    uint32_t TimeDateStamp;
    uint32_t ForwarderChain;
    uint32_t Name;
    // The loader overwrites this table with the resolved addresses, while the one at
    // OriginalFirstThunk keeps the names and ordinals.
    uint32_t FirstThunk;
};

struct __attribute__((packed)) PE_LoadConfigDirectory {
    // Check this before reading a later member, since a shorter stored structure may end before
    // it.
    uint32_t Size;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t GlobalFlagsClear;
    uint32_t GlobalFlagsSet;
    uint32_t CriticalSectionDefaultTimeout;
    uint32_t DeCommitFreeBlockThreshold;
    uint32_t DeCommitTotalFreeThreshold;
    uint32_t LockPrefixTable;
    uint32_t MaximumAllocationSize;
    uint32_t VirtualMemoryThreshold;
    uint32_t ProcessHeapFlags;
    uint32_t ProcessAffinityMask;
    uint16_t CSDVersion;
    uint16_t Reserved1;
    uint32_t EditList;
    uint32_t SecurityCookie;
    uint32_t SEHandlerTable;
    uint32_t SEHandlerCount;
};

struct __attribute__((packed)) PE_DelayImport {
    uint32_t Attributes;
    uint32_t Name;
    uint32_t ModuleHandle;
    uint32_t DelayImportAddressTable;
    uint32_t DelayImportNameTable;
    uint32_t BoundDelayImportTable;
    uint32_t UnloadDelayImportTable;
    uint32_t TimeStamp;
};

// The four address members are absolute rather than image-relative, so subtract the image base
// before looking them up in the sections.
struct __attribute__((packed)) PE_TLSDirectory32 {
    uint32_t StartAddressOfRawData;
    uint32_t EndAddressOfRawData;
    uint32_t AddressOfIndex;
    uint32_t AddressOfCallBacks;
    uint32_t SizeOfZeroFill;
    uint32_t Characteristics;
};

struct __attribute__((packed)) PE_BoundForwarderRef {
    uint32_t TimeDateStamp;
    uint16_t OffsetModuleName;
    uint16_t Reserved;
};

struct __attribute__((packed)) PE_BoundImportDescriptor {
    uint32_t TimeDateStamp;
    uint16_t OffsetModuleName;
    // That many 8-byte references sit between this descriptor and the next. With 2 of them, the
    // next descriptor is 8 + 2 * 8 = 24 bytes on.
    uint16_t NumberOfModuleForwarderRefs;
    struct PE_BoundForwarderRef BoundForwarder[];
};

struct __attribute__((packed)) PE_BaseRelocation {
    uint32_t VirtualAddress;
    // Includes these 8 bytes, so the block holds (SizeOfBlock - 8) / 2 entries; a size of 12 means
    // two.
    uint32_t SizeOfBlock;
};

struct __attribute__((packed)) PE_RelocationEntry {
    // Offset is relative to the VirtualAddress of the enclosing block. A value of 0x3004 splits
    // into Type 3 and Offset 4.
    union {
        uint16_t value;
        struct {
            uint16_t Offset : 12;
            uint16_t Type : 4;
        } bits;
    } wType;
};

struct __attribute__((packed)) PE_RuntimeFunctionEntry32 {
    uint32_t BeginAddress;
    uint32_t EndAddress;
    uint32_t ExceptionHandler;
    uint32_t HandlerData;
    uint32_t PrologEndAddress;
};

struct __attribute__((packed)) PE_Symbol {
    // When zero, Long is an offset into the string table. Otherwise Short and Long together are
    // the eight characters of the name, with no terminator if all are used.
    uint32_t Short;
    uint32_t Long;
    uint32_t Value;
    int16_t SectionNumber;
    uint8_t BaseType;
    uint8_t DerivedType;
    uint8_t StorageClass;
    // Auxiliary records fill this many 18-byte slots after the symbol, and symbol indexes count
    // them too. A symbol at index 4 with 2 of them is followed by the one at index 7.
    uint8_t NumberOfAuxSymbols;
};

// Used when Linenumber is not zero. A zero marks the PE_LineNumber2 form, in which the first four
// bytes are a symbol index, so test Linenumber first.
struct __attribute__((packed)) PE_LineNumber {
    uint32_t VirtualAddress;
    uint16_t Linenumber;
};

struct __attribute__((packed)) PE_LineNumber2 {
    uint32_t SymbolTableIndex;
    uint16_t Linenumber;
};

struct __attribute__((packed)) PE_AuxSymbolEntry {
};

struct __attribute__((packed)) PE_SymbolAuxFunctionDef {
    uint32_t TagIndex;
    uint32_t TotalSize;
    uint32_t PointerToLinenumber;
    uint32_t PointerToNextFunction;
    uint16_t Unused;
};

struct __attribute__((packed)) PE_SymbolAuxFunction {
    uint32_t Unused;
    uint16_t Linenumber;
    uint32_t PointerToNextFunction;
    uint16_t Unused3;
};

// Declares 15 bytes, but the record occupies an 18-byte symbol slot, so do not step by sizeof.
struct __attribute__((packed)) PE_SymbolAuxSection {
    uint32_t Length;
    uint16_t NumberOfRelocations;
    uint16_t NumberOfLinenumbers;
    uint32_t CheckSum;
    int16_t Number;
    uint8_t Selection;
};

struct __attribute__((packed)) Dbg_SeparateDebugHeader {
    uint16_t Signature;
    uint16_t Flags;
    uint16_t Machine;
    uint16_t Characteristics;
    uint32_t TimeDateStamp;
    uint32_t CheckSum;
    uint32_t ImageBase;
    uint32_t SizeOfImage;
    uint32_t NumberOfSections;
    uint32_t ExportedNamesSize;
    uint32_t DebugDirectorySize;
    uint32_t SectionAlignment;
};

struct __attribute__((packed)) Dbg_PEDebugDirectory {
    uint32_t Characteristics;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t Type;
    uint32_t SizeOfData;
    // Address once loaded, while PointerToRawData is the position in the file. Debug data that is
    // not mapped has zero here and is reached only through the file position.
    uint32_t AddressOfRawData;
    uint32_t PointerToRawData;
};

struct __attribute__((packed)) Dbg_PEDebugFPO {
    uint32_t ulOffStart;
    uint32_t cbProcSize;
    // Locals and parameters are counted in four-byte units: 3 means 12 bytes. The procedure and
    // prolog sizes are in bytes.
    uint32_t cdwLocals;
    uint16_t cdwParams;
    uint8_t cbProlog;
    uint8_t flags;
};

struct __attribute__((packed)) Dbg_PEDebugMisc {
    uint32_t DataType;
    uint32_t Length;
    uint8_t Unicode;
};

struct __attribute__((packed)) Dbg_PEDebugCodeView {
    uint32_t signature;
    uint32_t filepos;
};

struct __attribute__((packed)) Dbg_OMFDirHeader {
    uint16_t cbDirHeader;
    // Stored size of one directory entry; stepping by it rather than by sizeof follows what the
    // file says.
    uint16_t cbDirEntry;
    uint32_t cDir;
    uint32_t lfoNextDir;
    uint32_t flags;
};

struct __attribute__((packed)) Dbg_OMFDirEntry {
    uint16_t SubSection;
    uint16_t iMod;
    uint32_t lfo;
    uint32_t cb;
};

struct __attribute__((packed)) Dbg_OMFModule {
    uint16_t ovlNumber;
    uint16_t iLib;
    // Number of segment descriptors belonging to the module, each laid out as Dbg_OMFSegDesc with
    // 12 bytes.
    uint16_t cSeg;
};

struct __attribute__((packed)) Dbg_OMFSegDesc {
    uint16_t Seg;
    uint16_t pad;
    uint32_t Off;
    uint32_t cbSeg;
};

struct __attribute__((packed)) Dbg_OMFSymHash {
    uint16_t symhash;
    uint16_t addrhash;
    uint32_t cbSymbol;
    uint32_t cbHSym;
    uint32_t cbHAddr;
};

struct __attribute__((packed)) Dbg_OMFGlobalTypes {
    uint32_t flags;
    uint32_t cTypes;
};

struct __attribute__((packed)) Dbg_OMFLibrary {
    uint8_t cbLibs;
};

struct __attribute__((packed)) Dbg_OMFSourceModule {
    uint16_t cFile;
    uint16_t cSeg;
};

struct __attribute__((packed)) Dbg_CVSymbol32 {
    // Does not count its own two bytes, so the next symbol is reclen + 2 bytes on: a reclen of 10
    // moves 12. Read rectyp from this common start before choosing a fuller struct.
    uint16_t reclen;
    uint16_t rectyp;
};

struct __attribute__((packed)) Dbg_CVPublicSymbol32 {
    uint16_t reclen;
    uint16_t rectyp;
    uint32_t off;
    uint32_t seg;
    uint16_t typind;
    // The only bound on the name, which starts at byte 15 and has no terminator to rely on.
    uint8_t name_length;
    char name[];
};

struct __attribute__((packed)) Dbg_CVProcSymbol32 {
    uint16_t reclen;
    uint16_t rectyp;
    uint32_t pParent;
    uint32_t pEnd;
    uint32_t pNext;
    uint32_t len;
    // Debug start and end are offsets from the start of the procedure, not from its segment, so
    // add off before comparing them with a segment offset.
    uint32_t DbgStart;
    uint32_t DbgEnd;
    uint32_t off;
    uint32_t seg;
    uint16_t typind;
    // Takes one byte, which keeps name_length at 39 and the name at 40; widening value would shift
    // both.
    union {
        uint8_t value;
        struct {
        } bits;
    } flags;
    uint8_t name_length;
    char name[];
};
