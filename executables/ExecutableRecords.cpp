/*
 * Describes executable, COFF and CodeView structures as runtime type records, so that raw file
 * bytes can be read field by field. registerExecutableRecordTypes runs the Declarations steps
 * once; each record is opened with begin, given its fields at explicit byte offsets and closed
 * with end, which registers it. The constant tables become enumerations that fields and bitfields
 * refer to. Finished records stay in a shared array indexed by ExeRecord, from which exeRecord
 * lends pointers, so registration has to come before lookup. Names come from a parallel table that
 * needs no registration.
 */
#include "executables/ExecutableRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordTypes.h"

#include <array>
#include <mutex>
#include <utility>

namespace olv::executables {

namespace {

// Indexed by the numeric value of ExeRecord, so a new name goes at the same position here as in
// that enumeration. Too many names fail to compile, but too few leave null pointers at the end.
// The strings are type names as well: "Directory" and "BoundForwarderRef" are given by text as
// element types further down, so a changed spelling has to change there too.
constexpr std::array<const char*, kExeRecordCount> kNames = {
    "MSDOSHeader",
    "Segment",
    "OS2Header",
    "NEHeader",
    "COFFHeader",
    "ArhiveMemberHeader",
    "ImportHeader",
    "Relocation",
    "StandardHeader",
    "Directory",
    "Header32",
    "ExportDirectory",
    "SectionHeader",
    "ImportDescriptor",
    "LoadConfigDirectory",
    "DelayImport",
    "TLSDirectory32",
    "BoundForwarderRef",
    "BoundImportDescriptor",
    "BaseRelocation",
    "RelocationEntry",
    "RuntimeFunctionEntry32",
    "Symbol",
    "LineNumber",
    "LineNumber2",
    "AuxSymbolEntry",
    "SymbolAuxFunctionDef",
    "SymbolAuxFunction",
    "SymbolAuxSection",
    "StandardHeader64",
    "SeparateDebugHeader",
    "PEDebugDirectory",
    "PEDebugFPO",
    "PEDebugMisc",
    "PEDebugCodeView",
    "OMFDirHeader",
    "OMFDirEntry",
    "OMFModule",
    "OMFSegDesc",
    "OMFSymHash",
    "OMFGlobalTypes",
    "OMFLibrary",
    "OMFSourceModule",
    "CVSymbol32",
    "CVPublicSymbol32",
    "CVProcSymbol32",
};

using Constants = std::initializer_list<std::pair<const char*, std::int64_t>>;

// Constants is an initializer_list, which views its array without owning it. At namespace scope
// the arrays behind these tables live as long as the program; a table built inside a function and
// returned from it would dangle.
const Constants kMachine = {
    {"MACHINE_UNKNOWN", 0},   {"MACHINE_I386", 332},       {"MACHINE_R3000", 354},
    {"MACHINE_R4000", 358},   {"MACHINE_R10000", 360},     {"MACHINE_WCEMIPSV2", 361},
    {"MACHINE_ALPHA", 388},   {"MACHINE_POWERPC", 496},    {"MACHINE_SH3", 418},
    {"MACHINE_SH3E", 420},    {"MACHINE_SH4", 422},        {"MACHINE_ARM", 448},
    {"MACHINE_THUMB", 450},   {"MACHINE_IA64", 512},       {"MACHINE_MIPS16", 614},
    {"MACHINE_MIPSFPU", 870}, {"MACHINE_MIPSFPU16", 1126}, {"MACHINE_ALPHA64", 644},
};
// "AGGRESIVE" is the spelling users of this view know.
const Constants kFileCharacteristics = {
    {"RELOCS_STRIPPED", 1},
    {"EXECUTABLE_IMAGE", 2},
    {"LINE_NUMS_STRIPPED", 4},
    {"LOCAL_SYMS_STRIPPED", 8},
    {"AGGRESIVE_WS_TRIM", 16},
    {"LARGE_ADDRESS_AWARE", 32},
    {"BYTES_REVERSED_LO", 128},
    {"_32BIT_MACHINE", 256},
    {"DEBUG_STRIPPED", 512},
    {"REMOVABLE_RUN_FROM_SWAP", 1024},
    {"NET_RUN_FROM_SWAP", 2048},
    {"SYSTEM", 4096},
    {"DLL", 8192},
    {"UP_SYSTEM_ONLY", 16384},
    {"BYTES_REVERSED_HI", 32768},
};
// Goes into a 2-bit field of the import header, so a value above 3 would not fit.
const Constants kImportType = {{"IMPORT_CODE", 0}, {"IMPORT_DATA", 1}, {"IMPORT_CONST", 2}};
// Goes into the 3 bits beside the import type, which hold 0 to 7.
const Constants kImportNameType = {
    {"IMPORT_ORDINAL", 0}, {"IMPORT_NAME", 1}, {"IMPORT_NAME_NOPREFIX", 2}, {"IMPORT_NAME_UNDECORATE", 3}};
const Constants kRelocationType = {
    {"I386_ABSOLUTE", 0}, {"I386_DIR16", 1},    {"I386_REL16", 2},   {"I386_DIR32", 6},  {"I386_DIR32NB", 7},
    {"I386_SEG12", 9},    {"I386_SECTION", 10}, {"I386_SECREL", 11}, {"I386_REL32", 20},
};
// In the hexadecimal of the PE format: 0x10B for PE32, 0x20B for PE32+ and 0x107 for a ROM image.
const Constants kHeaderMagic = {{"HDR32_MAGIC", 267}, {"HDR64_MAGIC", 523}, {"HDR_MAGIC", 263}};
const Constants kSubsystem = {
    {"SUBSYSTEM_UNKNOWN", 0},        {"SUBSYSTEM_NATIVE", 1},         {"SUBSYSTEM_WINDOWS_GUI", 2},
    {"SUBSYSTEM_WINDOWS_CUI", 3},    {"SUBSYSTEM_OS2_CUI", 5},        {"SUBSYSTEM_POSIX_CUI", 7},
    {"SUBSYSTEM_NATIVE_WINDOWS", 8}, {"SUBSYSTEM_WINDOWS_CE_GUI", 9},
};
// Kept apart from the tail because the section alignments lie between the two: the head ends at
// 0x80000, the alignments run from 0x100000 to 0xE00000, and the tail begins at 0x1000000.
// declareHeaders joins the three in that order.
const Constants kSectionFlagsHead = {
    {"SCN_TYPE_DSECT", 0x1},
    {"SCN_TYPE_NOLOAD", 0x2},
    {"SCN_TYPE_GROUP", 0x4},
    {"SCN_TYPE_NO_PAD", 0x8},
    {"SCN_TYPE_COPY", 0x10},
    {"SCN_CNT_CODE", 0x20},
    {"SCN_CNT_INITIALIZED_DATA", 0x40},
    {"SCN_CNT_UNINITIALIZED_DATA", 0x80},
    {"SCN_LNK_OTHER", 0x100},
    {"SCN_LNK_INFO", 0x200},
    {"SCN_TYPE_OVER", 0x400},
    {"SCN_LNK_REMOVE", 0x800},
    {"SCN_LNK_COMDAT", 0x1000},
    {"SCN_NO_DEFER_SPEC_EXC", 0x4000},
    {"SCN_GPREL", 0x8000},
    {"SCN_MEM_SYSHEAP", 0x10000},
    {"SCN_MEM_16BIT", 0x20000},
    {"SCN_MEM_LOCKED", 0x40000},
    {"SCN_MEM_PRELOAD", 0x80000},
};
// The values are held in 64 bits, so 0x80000000 stays the positive 2147483648; a 32-bit signed
// integer would make it negative.
const Constants kSectionFlagsTail = {
    {"SCN_LNK_NRELOC_OVFL", 0x1000000}, {"SCN_MEM_DISCARDABLE", 0x2000000}, {"SCN_MEM_NOT_CACHED", 0x4000000},
    {"SCN_MEM_NOT_PAGED", 0x8000000},   {"SCN_MEM_SHARED", 0x10000000},     {"SCN_MEM_EXECUTE", 0x20000000},
    {"SCN_MEM_READ", 0x40000000},       {"SCN_MEM_WRITE", 0x80000000},
};
// Two names for 9, both kept, in this order.
const Constants kRelocationEntryType = {
    {"_ABSOLUTE", 0},      {"HIGH", 1},         {"LOW", 2},     {"HIGHLOW", 3},
    {"HIGHADJ", 4},        {"MIPS_JMPADDR", 5}, {"SECTION", 6}, {"REL32", 7},
    {"MIPS_JMPADDR16", 9}, {"IA64_IMM64", 9},   {"DIR64", 10},  {"HIGH3ADJ", 11},
};
const Constants kDebugDirectoryType = {
    {"TYPE_UNKNOWN", 0},       {"TYPE_COFF", 1},      {"TYPE_CODEVIEW", 2},    {"TYPE_FPO", 3},
    {"TYPE_MISC", 4},          {"TYPE_EXCEPTION", 5}, {"TYPE_FIXUP", 6},       {"TYPE_OMAP_TO_SRC", 7},
    {"TYPE_OMAP_FROM_SRC", 8}, {"TYPE_BORLAND", 9},   {"TYPE_RESERVED10", 10},
};
// 0x120 to 0x134 in hexadecimal, without gaps.
const Constants kSubSection = {
    {"sstModule", 288},     {"sstTypes", 289},       {"sstPublic", 290},      {"sstPublicSym", 291},
    {"sstSymbols", 292},    {"sstAlignSym", 293},    {"sstSrcLnSeg", 294},    {"sstSrcModule", 295},
    {"sstLibraries", 296},  {"sstGlobalSym", 297},   {"sstGlobalPub", 298},   {"sstGlobalTypes", 299},
    {"sstMPC", 300},        {"sstSegMap", 301},      {"sstSegName", 302},     {"sstPreComp", 303},
    {"sstPreCompMap", 304}, {"sstOffsetMap16", 305}, {"sstOffsetMap32", 306}, {"sstFileIndex", 307},
    {"sstStaticSym", 308},
};
// 0x1001 to 0x100F in hexadecimal, the numbers found in the rectyp field of the CodeView symbol
// records.
const Constants kCvRecordType = {
    {"S_REGISTER_32", 4097}, {"S_CONSTANT_32", 4098}, {"S_UDT_32", 4099},     {"S_COBOLUDT_32", 4100},
    {"S_MANYREG_32", 4101},  {"S_BPREL_32", 4102},    {"S_LDATA_32", 4103},   {"S_GDATA_32", 4104},
    {"S_PUB_32", 4105},      {"S_LPROC_32", 4106},    {"S_GPROC_32", 4107},   {"S_VFTTABLE_32", 4108},
    {"S_REGREL_32", 4109},   {"S_LTHREAD_32", 4110},  {"S_GTHREAD_32", 4111},
};
const Constants kProcFlags = {
    {"CV_PFLAG_FPO", 1}, {"CV_PFLAG_INT", 2}, {"CV_PFLAG_FAR", 4}, {"CV_PFLAG_NEVER", 8}};
const Constants kDataType = {
    {"TYPE_NULL", 0},   {"TYPE_VOID", 1},       {"TYPE_CHAR", 2},   {"TYPE_SHORT", 3},  {"TYPE_INT", 4},
    {"TYPE_LONG", 5},   {"TYPE_FLOAT", 6},      {"TYPE_DOUBLE", 7}, {"TYPE_STRUCT", 8}, {"TYPE_UNION", 9},
    {"TYPE_ENUM", 10},  {"TYPE_MOE", 11},       {"TYPE_BYTE", 12},  {"TYPE_WORD", 13},  {"TYPE_UINT", 14},
    {"TYPE_DWORD", 15}, {"TYPE_PCODE", 0x8000},
};
const Constants kDerivedType = {
    {"DTYPE_NULL", 0}, {"DTYPE_POINTER", 1}, {"DTYPE_FUNCTION", 2}, {"DTYPE_ARRAY", 3}};
// The class is stored in one byte. End of function is 0xFF there, listed as the unsigned 255; a
// signed reading would give -1 and miss this entry.
const Constants kStorageClass = {
    {"CLASS_END_OF_FUNCTION", 255},
    {"CLASS_NULL", 0},
    {"CLASS_AUTOMATIC", 1},
    {"CLASS_EXTERNAL", 2},
    {"CLASS_STATIC", 3},
    {"CLASS_REGISTER", 4},
    {"CLASS_EXTERNAL_DEF", 5},
    {"CLASS_LABEL", 6},
    {"CLASS_UNDEFINED_LABEL", 7},
    {"CLASS_MEMBER_OF_STRUCT", 8},
    {"CLASS_ARGUMENT", 9},
    {"CLASS_STRUCT_TAG", 10},
    {"CLASS_MEMBER_OF_UNION", 11},
    {"CLASS_UNION_TAG", 12},
    {"CLASS_TYPE_DEFINITION", 13},
    {"CLASS_UNDEFINED_STATIC", 14},
    {"CLASS_ENUM_TAG", 15},
    {"CLASS_MEMBER_OF_ENUM", 16},
    {"CLASS_REGISTER_PARAM", 17},
    {"CLASS_BIT_FIELD", 18},
    {"CLASS_FAR_EXTERNAL", 68},
    {"CLASS_BLOCK", 100},
    {"CLASS_FUNCTION", 101},
    {"CLASS_END_OF_STRUCT", 102},
    {"CLASS_FILE", 103},
    {"CLASS_SECTION", 104},
    {"CLASS_WEAK_EXTERNAL", 105},
};

// The process-wide holders: each filled once, never replaced, released at exit.
std::array<Ref<ObjectFields>, kExeRecordCount>& holders()
{
    // Built on the first call, so no other static object can meet it before it exists. A slot
    // stays empty until begin fills it.
    static std::array<Ref<ObjectFields>, kExeRecordCount> all;
    return all;
}

// Joins the parts into one enumeration in the order given and keeps entries that share a value:
// for the relocation entry types it adds MIPS_JMPADDR16 and then IA64_IMM64, both 9. The result is
// not published here; the caller adds it to a namespace.
Ref<Enum> makeEnum(const char* name, std::initializer_list<Constants> parts)
{
    auto e = make<Enum>(name);
    for (const Constants& part : parts)
        for (const auto& [constant, value] : part)
            e->addValue(constant, value);
    return e;
}

// Has no state of its own: its results go to the holders, the namespaces and the type registry, so
// a temporary object is enough to run it. It groups the steps with the helpers they share.
class Declarations {
public:
    // Runs the groups one after another. The CodeView records have no call here because
    // declareDebug ends by declaring them. Within the groups, a record used as an array element is
    // finished before the record that contains it, and an enumeration is added before the field
    // that names it.
    void declareAll()
    {
        declareMsDos();
        declareCoff();
        declareHeaders();
        declareTables();
        declareSymbols();
        declareDebug();
    }

private:
    using R = ExeRecord;

    // Opens a record: names it from kNames, sets its namespace and byte size, and files it under
    // its ExeRecord value. The size is given, not summed from the fields, so bytes without a field
    // still count. Records whose length depends on their data pass -1 and then call
    // setVariableSize.
    static ObjectFields& begin(R r, const char* space, int size)
    {
        auto fields = make<ObjectFields>(kNames[static_cast<std::size_t>(r)]);
        fields->setNamespace(space);
        fields->setSize(size);
        // The slot keeps the record alive after the local Ref is gone, and with it the reference
        // returned here.
        holders()[static_cast<std::size_t>(r)] = fields;
        return *fields;
    }
    // Closes a record by registering it, once its fields are in place. It finds the record through
    // its slot, so begin must have run with the same value; another value would register a
    // different record or reach into an empty slot.
    static void end(R r) { holders()[static_cast<std::size_t>(r)]->registerTypeRecord(); }
    // Builds an enumeration and publishes it in the namespace. The Ref from makeEnum ends with
    // this statement, so the pointer returned relies on the namespace holding the enumeration.
    // Bitfields are given that pointer; plain fields refer to the enumeration by name and ignore
    // it.
    static Enum* addEnum(const char* space, const char* name, std::initializer_list<Constants> parts)
    {
        return Namespace::getNamespace(space, true)->addEnum(makeEnum(name, parts));
    }
    // A flag word of "word" or "dword" storage shown through the masks of an enumeration.
    static void addFlags(ObjectFields& f, const char* name, const char* storage, int offset,
                         const char* enumName)
    {
        // The storage type sets how many bytes are read at the offset; the procedure symbol passes
        // "byte" here.
        auto flags = make<TypeFlags>();
        flags->setType(storage);
        f.addField(name, flags, offset);
        // setEnum comes directly after the field it belongs to, here and in the chains below. Keep
        // the two together when fields are moved or inserted.
        f.setEnum("", enumName);
    }

    void declareMsDos();
    void declareCoff();
    void declareHeaders();
    void declareTables();
    void declareSymbols();
    void declareDebug();
    void declareCodeView();
};

void Declarations::declareMsDos()
{
    // The fields fill the 64 bytes exactly: 14 words to 28, 4 reserved words to 36, two words to
    // 40, 10 reserved words to 60, and the 4-byte offset of the new header.
    ObjectFields& dos = begin(R::MSDOSHeader, "MSDOS", 64);
    // The position in this list decides the offset, two bytes a name: "initial_ss" is the eighth
    // and lands at 14, "overlay_number" the last at 26. A name added or dropped shifts those after
    // it and breaks the join with "reserved" at 28.
    const char* words[] = {
        "magic",          "cb_last_page",   "page_count",         "relocation_count", "header_size_prgh",
        "min_extra_prgh", "max_extra_prgh", "initial_ss",         "initial_sp",       "checksum",
        "initial_ip",     "initial_cs",     "offset_reloc_table", "overlay_number"};
    int offset = 0;
    for (const char* name : words) {
        dos.addWord(name, offset);
        offset += 2;
    }
    dos.addArray("reserved", "word", 4, 28).addWord("oem_id", 36).addWord("oem_info", 38);
    dos.addArray("reserved2", "word", 10, 40).addDword("offset_new_header", 60);
    end(R::MSDOSHeader);

    ObjectFields& segment = begin(R::Segment, "MSDOS", 12);
    segment.addWord("offset", 0).addWord("segment", 2).addWord("size", 4).addWord("type", 6);
    segment.addWord("start", 8).addWord("misc", 10);
    end(R::Segment);

    // Gives a size but no fields, so the record covers 64 bytes without naming their content.
    begin(R::OS2Header, "NE", 64);
    end(R::OS2Header);
    begin(R::NEHeader, "NE", 256).addArray("data", "byte", 256, 0);
    end(R::NEHeader);
}

void Declarations::declareCoff()
{
    ObjectFields& header = begin(R::COFFHeader, "COFF", 20);
    addEnum("COFF", "Machine", {kMachine});
    // The PE namespace gets an enumeration of the same name with the section flags. The namespace
    // keeps them apart, so this one has to stay in COFF with the header that uses it.
    addEnum("COFF", "Characteristics", {kFileCharacteristics});
    header.addWord("Machine", 0).setEnum("", "Machine");
    header.addShort("NumberOfSections", 2).addDword("TimeDateStamp", 4).addDword("PointerToSymbolTable", 8);
    header.addInteger("NumberOfSymbols", 12).addShort("SizeOfOptionalHeader", 16);
    // For example 8450 is 8192 + 256 + 2: DLL, _32BIT_MACHINE and EXECUTABLE_IMAGE.
    addFlags(header, "Characteristics", "word", 18, "Characteristics");
    end(R::COFFHeader);

    // An archive stores these values as text, numbers included, which is why the fields are char
    // arrays. A reader has to convert Size from its decimal digits before using it.
    ObjectFields& member = begin(R::ArhiveMemberHeader, "COFF", 60);
    member.addArray("Name", "char", 16, 0).addArray("Date", "char", 12, 16).addArray("UserID", "char", 6, 28);
    member.addArray("GroupID", "char", 6, 34)
        .addArray("Mode", "char", 8, 40)
        .addArray("Size", "char", 10, 48);
    member.addArray("EndHeader", "char", 2, 58);
    end(R::ArhiveMemberHeader);

    // 21 bytes, not 20: readers take the symbol name at offset 20 themselves.
    ObjectFields& import = begin(R::ImportHeader, "COFF", 21);
    // Both pointers are kept because addBitfieldEnum takes the enumeration itself, not its name.
    Enum* type = addEnum("COFF", "COFFImportType", {kImportType});
    Enum* nameType = addEnum("COFF", "COFFImportNameType", {kImportNameType});
    import.addWord("Sig1", 0).addWord("Sig2", 2).addWord("Version", 4).addWord("Machine", 6);
    import.addDword("TimeDateStamp", 8).addDword("SizeOfData", 12).addWord("OrdinalHint", 16);
    // The bitfields are added from the lowest bit up and fill the word: 2 + 3 + 11 = 16. A word of
    // 5, binary 101, has Type 1 (IMPORT_DATA) and NameType 1 (IMPORT_NAME).
    auto wType = make<TypeFlags>();
    wType->setType("word");
    wType->addBitfieldEnum("Type", 2, type);
    wType->addBitfieldEnum("NameType", 3, nameType);
    wType->addBitfield("Reserved", 11);
    import.addField("wType", wType, 18);
    end(R::ImportHeader);

    // 4 + 4 + 2 bytes with no padding. A C++ struct with the same members would normally be
    // rounded up to 12, and a table walked in such steps would drift from the second entry on.
    ObjectFields& relocation = begin(R::Relocation, "COFF", 10);
    addEnum("COFF", "RelocationType", {kRelocationType});
    relocation.addDword("VirtualAddress", 0).addDword("SymbolTableIndex", 4);
    relocation.addWord("Type", 8).setEnum("", "RelocationType");
    end(R::Relocation);
}

void Declarations::declareHeaders()
{
    // The first part of the 32-bit optional header. Header32 describes the rest, and together they
    // make the 28 + 196 = 224 bytes of a PE32 optional header with 16 directories.
    ObjectFields& standard = begin(R::StandardHeader, "PE", 28);
    addEnum("PE", "HeaderMagic", {kHeaderMagic});
    standard.addWord("Magic", 0).addByte("MajorLinkerVersion", 2).addByte("MinorLinkerVersion", 3);
    standard.addDword("SizeOfCode", 4).addDword("SizeOfInitializedData", 8);
    standard.addDword("SizeOfUninitializedData", 12).addDword("AddressOfEntryPoint", 16);
    standard.addDword("BaseOfCode", 20).addDword("BaseOfData", 24);
    end(R::StandardHeader);
    // PE32+: the same fields up to BaseOfCode; ImageBase (64 bits) follows at once.
    ObjectFields& standard64 = begin(R::StandardHeader64, "PE", 24);
    standard64.addWord("Magic", 0);
    standard64.addByte("MajorLinkerVersion", 2).addByte("MinorLinkerVersion", 3);
    standard64.addDword("SizeOfCode", 4).addDword("SizeOfInitializedData", 8);
    standard64.addDword("SizeOfUninitializedData", 12).addDword("AddressOfEntryPoint", 16);
    standard64.addDword("BaseOfCode", 20);
    end(R::StandardHeader64);

    // Declared ahead of Header32, whose DataDirectory array names this type as its element.
    begin(R::Directory, "PE", 8).addDword("VirtualAddress", 0).addDword("Size", 4);
    end(R::Directory);

    // Offsets count from ImageBase, not from the start of the optional header: Subsystem at 40
    // here is at 28 + 40 = 68 there. The size is 68 bytes of fields and 16 directories of 8 bytes,
    // 196 in all.
    ObjectFields& h = begin(R::Header32, "PE", 196);
    addEnum("PE", "Subsystem", {kSubsystem});
    h.addDword("ImageBase", 0).addDword("SectionAlignment", 4).addDword("FileAlignment", 8);
    h.addWord("MajorOperatingSystemVersion", 12).addWord("MinorOperatingSystemVersion", 14);
    h.addWord("MajorImageVersion", 16).addWord("MinorImageVersion", 18);
    h.addWord("MajorSubsystemVersion", 20).addWord("MinorSubsystemVersion", 22);
    h.addDword("Win32VersionValue", 24).addDword("SizeOfImage", 28).addDword("SizeOfHeaders", 32);
    h.addDword("CheckSum", 36).addWord("Subsystem", 40).setEnum("", "Subsystem");
    h.addWord("DllCharacteristics", 42).addDword("SizeOfStackReserve", 44).addDword("SizeOfStackCommit", 48);
    h.addDword("SizeOfHeapReserve", 52).addDword("SizeOfHeapCommit", 56).addDword("LoaderFlags", 60);
    h.addDword("NumberOfRvaAndSizes", 64).addArray("DataDirectory", "Directory", 16, 68);
    end(R::Header32);

    ObjectFields& exports = begin(R::ExportDirectory, "PE", 40);
    exports.addDword("Characteristics", 0).addDword("TimeDateStamp", 4).addWord("MajorVersion", 8);
    exports.addWord("MinorVersion", 10).addDword("Name", 12).addDword("Base", 16);
    exports.addDword("NumberOfFunctions", 20)
        .addDword("NumberOfNames", 24)
        .addDword("AddressOfFunctions", 28);
    exports.addDword("AddressOfNames", 32).addDword("AddressOfNameOrdinals", 36);
    end(R::ExportDirectory);

    // The name bytes 0-7 stay undeclared: the section node's text carries the name.
    ObjectFields& section = begin(R::SectionHeader, "PE", 40);
    // Built by hand instead of through addEnum, because the alignment names and values are
    // computed. With k = 5 the loop adds SCN_ALIGN_16BYTES as 0x500000, and with k = 14
    // SCN_ALIGN_8192BYTES as 0xE00000.
    auto flags = makeEnum("Characteristics", {kSectionFlagsHead});
    // The alignment 2^(k-1) bytes is the value k x 0x100000, for k from 1 to 14.
    for (int k = 1; k <= 14; ++k)
        flags->addValue(String::format("SCN_ALIGN_%dBYTES", 1 << (k - 1)), k * 0x100000LL);
    for (const auto& [constant, value] : kSectionFlagsTail)
        flags->addValue(constant, value);
    // Added after the last value, so the namespace receives the enumeration complete.
    Namespace::getNamespace("PE", true)->addEnum(flags);
    section.addDword("VirtualSize", 8).addDword("VirtualAddress", 12).addDword("SizeOfRawData", 16);
    section.addDword("PointerToRawData", 20).addDword("PointerToRelocations", 24);
    section.addDword("PointerToLinenumbers", 28).addWord("NumberOfRelocations", 32);
    section.addWord("NumberOfLinenumbers", 34);
    // A usual code section has 0x60000020: SCN_MEM_READ, SCN_MEM_EXECUTE and SCN_CNT_CODE.
    addFlags(section, "Characteristics", "dword", 36, "Characteristics");
    end(R::SectionHeader);
}

void Declarations::declareTables()
{
    ObjectFields& import = begin(R::ImportDescriptor, "PE", 20);
    import.addDword("OriginalFirstThunk", 0).addDword("TimeDateStamp", 4).addDword("ForwarderChain", 8);
    import.addDword("Name", 12).addDword("FirstThunk", 16);
    end(R::ImportDescriptor);

    // Offset 0 holds the structure's own size, which later versions grow; the fields up to the
    // safe-exception-handler table are those every 32-bit image of this form carries.
    ObjectFields& config = begin(R::LoadConfigDirectory, "PE", kLoadConfigSize);
    config.addDword("Size", 0).addDword("TimeDateStamp", 4).addWord("MajorVersion", 8);
    config.addWord("MinorVersion", 10).addDword("GlobalFlagsClear", 12).addDword("GlobalFlagsSet", 16);
    config.addDword("CriticalSectionDefaultTimeout", 20).addDword("DeCommitFreeBlockThreshold", 24);
    config.addDword("DeCommitTotalFreeThreshold", 28).addDword("LockPrefixTable", 32);
    config.addDword("MaximumAllocationSize", 36).addDword("VirtualMemoryThreshold", 40);
    config.addDword("ProcessHeapFlags", 44).addDword("ProcessAffinityMask", 48).addWord("CSDVersion", 52);
    config.addWord("Reserved1", 54).addDword("EditList", 56).addDword("SecurityCookie", 60);
    config.addDword("SEHandlerTable", 64).addDword("SEHandlerCount", 68);
    end(R::LoadConfigDirectory);

    ObjectFields& delay = begin(R::DelayImport, "PE", 32);
    delay.addDword("Attributes", 0).addDword("Name", 4).addDword("ModuleHandle", 8);
    delay.addDword("DelayImportAddressTable", 12).addDword("DelayImportNameTable", 16);
    delay.addDword("BoundDelayImportTable", 20)
        .addDword("UnloadDelayImportTable", 24)
        .addDword("TimeStamp", 28);
    end(R::DelayImport);

    // The address fields are 4 bytes wide, so this record fits 32-bit images; the PE32+ directory
    // has 8-byte addresses and other offsets.
    ObjectFields& tls = begin(R::TLSDirectory32, "PE", 24);
    tls.addDword("StartAddressOfRawData", 0).addDword("EndAddressOfRawData", 4).addDword("AddressOfIndex", 8);
    tls.addDword("AddressOfCallBacks", 12).addDword("SizeOfZeroFill", 16).addDword("Characteristics", 20);
    end(R::TLSDirectory32);

    // Comes before BoundImportDescriptor, which names it as the element type of its trailing
    // array.
    ObjectFields& forwarder = begin(R::BoundForwarderRef, "PE", 8);
    forwarder.addDword("TimeDateStamp", 0).addWord("OffsetModuleName", 4).addWord("Reserved", 6);
    end(R::BoundForwarderRef);

    // Its forwarder references follow its own 8 bytes, so the record is measured over its data.
    ObjectFields& bound = begin(R::BoundImportDescriptor, "PE", -1);
    bound.setVariableSize(true);
    bound.addDword("TimeDateStamp", 0)
        .addWord("OffsetModuleName", 4)
        .addWord("NumberOfModuleForwarderRefs", 6);
    // The array takes its length from the count field by name, so the text must match the field
    // added above. A descriptor with 2 references measures 8 + 2 x 8 = 24 bytes, and one with none
    // 8.
    bound.addField("BoundForwarder",
                   TypeVarArray::create(bound, "BoundForwarderRef", "NumberOfModuleForwarderRefs"), 8);
    end(R::BoundImportDescriptor);

    // SizeOfBlock includes these 8 bytes, and 2-byte entries follow them: a block of 16 has (16 -
    // 8) / 2 = 4 entries.
    begin(R::BaseRelocation, "PE", 8).addDword("VirtualAddress", 0).addDword("SizeOfBlock", 4);
    end(R::BaseRelocation);

    ObjectFields& entry = begin(R::RelocationEntry, "PE", 2);
    Enum* entryType = addEnum("PE", "RelocationEntryType", {kRelocationEntryType});
    // The low 12 bits are the offset in the page and the high 4 the type, as
    // ObjectPERelocationEntry splits them: 0x3123 is offset 0x123 with type 3, HIGHLOW.
    auto wType = make<TypeFlags>();
    wType->setType("word");
    wType->addBitfield("Offset", 12);
    wType->addBitfieldEnum("Type", 4, entryType);
    entry.addField("wType", wType, 0);
    end(R::RelocationEntry);

    // Five dwords, handler fields included. The x64 function table has entries of 12 bytes, which
    // this layout does not fit.
    ObjectFields& runtime = begin(R::RuntimeFunctionEntry32, "PE", 20);
    runtime.addDword("BeginAddress", 0).addDword("EndAddress", 4).addDword("ExceptionHandler", 8);
    runtime.addDword("HandlerData", 12).addDword("PrologEndAddress", 16);
    end(R::RuntimeFunctionEntry32);
}

void Declarations::declareSymbols()
{
    // Symbol table records are 18 bytes, and auxiliary records of the same length follow their
    // symbol: with NumberOfAuxSymbols at 1, the next symbol starts 36 bytes on. Short and Long
    // cover the 8 name bytes; when Short is 0, Long is an offset into the string table.
    // SectionNumber is a short because COFF gives -1 and -2 meanings of their own.
    ObjectFields& symbol = begin(R::Symbol, "PE", 18);
    addEnum("PE", "DataType", {kDataType});
    addEnum("PE", "DerivedTypeEnum", {kDerivedType});
    addEnum("PE", "StorageClass", {kStorageClass});
    symbol.addDword("Short", 0).addDword("Long", 4).addDword("Value", 8).addShort("SectionNumber", 12);
    symbol.addByte("BaseType", 14).setEnum("", "DataType");
    symbol.addByte("DerivedType", 15).setEnum("", "DerivedTypeEnum");
    symbol.addByte("StorageClass", 16).setEnum("", "StorageClass");
    symbol.addByte("NumberOfAuxSymbols", 17);
    end(R::Symbol);

    begin(R::LineNumber, "PE", 6).addDword("VirtualAddress", 0).addWord("Linenumber", 4);
    end(R::LineNumber);
    // The same 6 bytes as LineNumber with the first dword read differently: where Linenumber is 0,
    // COFF stores a symbol index there instead of an address.
    begin(R::LineNumber2, "PE", 6).addDword("SymbolTableIndex", 0).addWord("Linenumber", 4);
    end(R::LineNumber2);
    // The bare 18 bytes of an auxiliary record, without fields; the records below give particular
    // layouts to the same space.
    begin(R::AuxSymbolEntry, "PE", 18);
    end(R::AuxSymbolEntry);

    ObjectFields& def = begin(R::SymbolAuxFunctionDef, "PE", 18);
    def.addDword("TagIndex", 0).addDword("TotalSize", 4).addDword("PointerToLinenumber", 8);
    def.addDword("PointerToNextFunction", 12).addWord("Unused", 16);
    end(R::SymbolAuxFunctionDef);
    // Bytes 6 to 11 have no field; the explicit offset 12 skips them.
    ObjectFields& function = begin(R::SymbolAuxFunction, "PE", 18);
    function.addDword("Unused", 0).addWord("Linenumber", 4).addDword("PointerToNextFunction", 12);
    function.addWord("Unused3", 16);
    end(R::SymbolAuxFunction);
    // The fields end at 15, yet the record occupies 18 bytes in the symbol table. A walk over the
    // table must step by 18, not by this size.
    ObjectFields& section = begin(R::SymbolAuxSection, "PE", 15);
    section.addDword("Length", 0).addWord("NumberOfRelocations", 4).addWord("NumberOfLinenumbers", 6);
    section.addDword("CheckSum", 8).addShort("Number", 12).addByte("Selection", 14);
    end(R::SymbolAuxSection);
}

void Declarations::declareDebug()
{
    // The fields end at 40; the 8 bytes after them are reserved in the format and count in the
    // size alone.
    ObjectFields& header = begin(R::SeparateDebugHeader, "Dbg", 48);
    header.addWord("Signature", 0).addWord("Flags", 2).addWord("Machine", 4).addWord("Characteristics", 6);
    header.addDword("TimeDateStamp", 8).addDword("CheckSum", 12).addDword("ImageBase", 16);
    header.addDword("SizeOfImage", 20).addDword("NumberOfSections", 24).addDword("ExportedNamesSize", 28);
    header.addDword("DebugDirectorySize", 32).addDword("SectionAlignment", 36);
    end(R::SeparateDebugHeader);

    // The data is located twice: AddressOfRawData is its address in the loaded image,
    // PointerToRawData its offset in the file.
    ObjectFields& directory = begin(R::PEDebugDirectory, "Dbg", 28);
    addEnum("Dbg", "DebugDirectoryType", {kDebugDirectoryType});
    directory.addDword("Characteristics", 0).addDword("TimeDateStamp", 4).addWord("MajorVersion", 8);
    directory.addWord("MinorVersion", 10).addDword("Type", 12).setEnum("", "DebugDirectoryType");
    directory.addDword("SizeOfData", 16).addDword("AddressOfRawData", 20).addDword("PointerToRawData", 24);
    end(R::PEDebugDirectory);

    ObjectFields& fpo = begin(R::PEDebugFPO, "Dbg", 16);
    fpo.addDword("ulOffStart", 0).addDword("cbProcSize", 4).addDword("cdwLocals", 8).addWord("cdwParams", 12);
    fpo.addByte("cbProlog", 14).addByte("flags", 15);
    end(R::PEDebugFPO);

    // The fields end at 9. The size of 13 also takes in three reserved bytes and the first byte of
    // the data, which starts at 12.
    ObjectFields& misc = begin(R::PEDebugMisc, "Dbg", 13);
    misc.addDword("DataType", 0).addDword("Length", 4).addByte("Unicode", 8);
    end(R::PEDebugMisc);

    begin(R::PEDebugCodeView, "Dbg", 8).addDword("signature", 0).addDword("filepos", 4);
    end(R::PEDebugCodeView);
    declareCodeView();
}

void Declarations::declareCodeView()
{
    ObjectFields& dirHeader = begin(R::OMFDirHeader, "Dbg", 16);
    dirHeader.addWord("cbDirHeader", 0).addWord("cbDirEntry", 2).addDword("cDir", 4);
    dirHeader.addDword("lfoNextDir", 8).addDword("flags", 12);
    end(R::OMFDirHeader);

    ObjectFields& dirEntry = begin(R::OMFDirEntry, "Dbg", 12);
    addEnum("Dbg", "SubSectionEnum", {kSubSection});
    dirEntry.addWord("SubSection", 0).setEnum("", "SubSectionEnum");
    dirEntry.addWord("iMod", 2).addDword("lfo", 4).addDword("cb", 8);
    end(R::OMFDirEntry);

    // The three words end at 6; the last two of the 8 bytes are left without a field.
    // OMFSourceModule below likewise names just its first 4 bytes.
    begin(R::OMFModule, "Dbg", 8).addWord("ovlNumber", 0).addWord("iLib", 2).addWord("cSeg", 4);
    end(R::OMFModule);
    ObjectFields& segment = begin(R::OMFSegDesc, "Dbg", 12);
    segment.addWord("Seg", 0).addWord("pad", 2).addDword("Off", 4).addDword("cbSeg", 8);
    end(R::OMFSegDesc);
    ObjectFields& hash = begin(R::OMFSymHash, "Dbg", 16);
    hash.addWord("symhash", 0).addWord("addrhash", 2).addDword("cbSymbol", 4).addDword("cbHSym", 8);
    hash.addDword("cbHAddr", 12);
    end(R::OMFSymHash);
    begin(R::OMFGlobalTypes, "Dbg", 8).addDword("flags", 0).addDword("cTypes", 4);
    end(R::OMFGlobalTypes);
    begin(R::OMFLibrary, "Dbg", 1).addByte("cbLibs", 0);
    end(R::OMFLibrary);
    begin(R::OMFSourceModule, "Dbg", 8).addWord("cFile", 0).addWord("cSeg", 2);
    end(R::OMFSourceModule);

    // The start shared by the CodeView symbol records: the two records below repeat these fields
    // at the same offsets, so rectyp can be read before the full layout is known. The RecordType
    // enumeration added here serves them too.
    ObjectFields& symbol = begin(R::CVSymbol32, "Dbg", 4);
    addEnum("Dbg", "RecordType", {kCvRecordType});
    symbol.addWord("reclen", 0).addWord("rectyp", 2).setEnum("", "RecordType");
    end(R::CVSymbol32);

    // Both end in a counted name, so they are measured over their data.
    ObjectFields& pub = begin(R::CVPublicSymbol32, "Dbg", -1);
    pub.setVariableSize(true);
    pub.addWord("reclen", 0).addWord("rectyp", 2).setEnum("", "RecordType");
    pub.addDword("off", 4).addDword("seg", 8).addWord("typind", 12).addByte("name_length", 14);
    // The name is counted, not ended by a zero. With name_length 5 the record measures 15 + 5 = 20
    // bytes; the count is a byte, so a name has at most 255 characters.
    pub.addField("name", TypeVarArray::create(pub, "char", "name_length"), 15);
    end(R::CVPublicSymbol32);

    ObjectFields& proc = begin(R::CVProcSymbol32, "Dbg", -1);
    addEnum("Dbg", "ProcFlags", {kProcFlags});
    proc.setVariableSize(true);
    proc.addWord("reclen", 0).addWord("rectyp", 2).setEnum("", "RecordType");
    proc.addDword("pParent", 4).addDword("pEnd", 8).addDword("pNext", 12).addDword("len", 16);
    proc.addDword("DbgStart", 20).addDword("DbgEnd", 24).addDword("off", 28).addDword("seg", 32);
    proc.addWord("typind", 36);
    // The masks combine: 5 is 1 + 4, CV_PFLAG_FPO and CV_PFLAG_FAR.
    addFlags(proc, "flags", "byte", 38, "ProcFlags");
    proc.addByte("name_length", 39);
    // Works like the public symbol's name, from offset 40: a 4-character name makes 44 bytes.
    proc.addField("name", TypeVarArray::create(proc, "char", "name_length"), 40);
    end(R::CVProcSymbol32);
}

} // namespace

// Threads that call during the first run wait until it has finished, and later calls return at
// once. If a declaration throws, the flag stays unset and the next call starts again from the
// first record.
void registerExecutableRecordTypes()
{
    static std::once_flag once;
    std::call_once(once, [] { Declarations().declareAll(); });
}

// Lends a pointer that the holders own until exit; callers must not delete it. Before registration
// the slot is empty and the result is null. The index is unchecked, so the value must be below
// kExeRecordCount, and no lock is taken, so registration must have finished.
ObjectFields* exeRecord(ExeRecord record)
{
    return holders()[static_cast<std::size_t>(record)].get();
}

// Reads the constant table, so it works before registration too. The same range applies as for
// exeRecord.
const char* exeRecordName(ExeRecord record)
{
    return kNames[static_cast<std::size_t>(record)];
}

} // namespace olv::executables
