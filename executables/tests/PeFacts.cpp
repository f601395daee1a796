/*
 * Reduces two descriptions of the same PE or COFF file to plain text facts, such as "section 1
 * VirtualSize=16", so that tests can compare them as lists. One side parses the printed output of
 * readobj, ar and objdump; the other walks the parsed object tree. The key maps join the sides:
 * the left string is readobj's key, the right one the name of the field in the tree and in the
 * fact. Numbers are brought to decimal on both sides, and fact lists are sorted so that the order
 * of discovery doesn't matter. Archive member lines are not sorted and keep the order of their
 * source.
 */
#include "executables/tests/PeFacts.h"

#include "executables/ExecutableNodes.h"

#include "binformats/ObjectMem.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordTypes.h"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace olv::executables::testing {

namespace {

// Strips blanks and tabs only. A string of nothing else gives an empty one, where both searches
// return npos.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "(0x1A)" or "(-2)" at the end, a leading "0x", or decimal digits: the number in decimal;
// anything else unchanged.
std::string normalize(const std::string& value)
{
    // The greedy prefix makes the last parenthesis count, and it must end the string:
    // "IMAGE_FILE_MACHINE_AMD64 (0x8664)" becomes "34404".
    static const std::regex inParens(R"(.*\((-?(0x[0-9A-Fa-f]+|[0-9]+))\)$)");
    std::smatch m;
    std::string number = value;
    if (std::regex_match(value, m, inParens))
        number = m[1];
    // Searching backwards from position 0 is a prefix test. Hex comes before the digit check
    // below, which would reject the "x" and leave the text unchanged.
    if (number.rfind("0x", 0) == 0)
        return std::to_string(std::stoll(number.substr(2), nullptr, 16));
    if (number.rfind("-0x", 0) == 0)
        return std::to_string(-std::stoll(number.substr(3), nullptr, 16));
    // The iterator skips a leading minus so that the sign isn't tested as a digit. The round trip
    // through a number also drops leading zeros.
    if (!number.empty() && std::all_of(number.begin() + (number[0] == '-'), number.end(), ::isdigit))
        return std::to_string(std::stoll(number));
    return value;
}

// readobj's key in a block, and the name both sides use for it.
const std::map<std::string, std::string> kDosKeys = {
    {"UsedBytesInTheLastPage", "cb_last_page"},
    {"FileSizeInPages", "page_count"},
    {"NumberOfRelocationItems", "relocation_count"},
    {"HeaderSizeInParagraphs", "header_size_prgh"},
    {"MinimumExtraParagraphs", "min_extra_prgh"},
    {"MaximumExtraParagraphs", "max_extra_prgh"},
    {"InitialRelativeSS", "initial_ss"},
    {"InitialSP", "initial_sp"},
    {"Checksum", "checksum"},
    {"InitialIP", "initial_ip"},
    {"InitialRelativeCS", "initial_cs"},
    {"AddressOfRelocationTable", "offset_reloc_table"},
    {"OverlayNumber", "overlay_number"},
    {"OEMid", "oem_id"},
    {"OEMinfo", "oem_info"},
    {"AddressOfNewExeHeader", "offset_new_header"},
};
const std::map<std::string, std::string> kHeaderKeys = {
    {"Machine", "Machine"},
    {"SectionCount", "NumberOfSections"},
    {"TimeDateStamp", "TimeDateStamp"},
    {"PointerToSymbolTable", "PointerToSymbolTable"},
    {"SymbolCount", "NumberOfSymbols"},
    {"OptionalHeaderSize", "SizeOfOptionalHeader"},
    {"Characteristics", "Characteristics"},
};
// "Characteristics" is also a key of the file header and the section header; the enclosing block
// decides which map is used, and here it becomes DllCharacteristics.
const std::map<std::string, std::string> kOptionalKeys = {
    {"Magic", "Magic"},
    {"MajorLinkerVersion", "MajorLinkerVersion"},
    {"MinorLinkerVersion", "MinorLinkerVersion"},
    {"SizeOfCode", "SizeOfCode"},
    {"SizeOfInitializedData", "SizeOfInitializedData"},
    {"SizeOfUninitializedData", "SizeOfUninitializedData"},
    {"AddressOfEntryPoint", "AddressOfEntryPoint"},
    {"BaseOfCode", "BaseOfCode"},
    {"BaseOfData", "BaseOfData"},
    {"ImageBase", "ImageBase"},
    {"SectionAlignment", "SectionAlignment"},
    {"FileAlignment", "FileAlignment"},
    {"MajorOperatingSystemVersion", "MajorOperatingSystemVersion"},
    {"MinorOperatingSystemVersion", "MinorOperatingSystemVersion"},
    {"MajorImageVersion", "MajorImageVersion"},
    {"MinorImageVersion", "MinorImageVersion"},
    {"MajorSubsystemVersion", "MajorSubsystemVersion"},
    {"MinorSubsystemVersion", "MinorSubsystemVersion"},
    {"SizeOfImage", "SizeOfImage"},
    {"SizeOfHeaders", "SizeOfHeaders"},
    {"Subsystem", "Subsystem"},
    {"Characteristics", "DllCharacteristics"},
    {"SizeOfStackReserve", "SizeOfStackReserve"},
    {"SizeOfStackCommit", "SizeOfStackCommit"},
    {"SizeOfHeapReserve", "SizeOfHeapReserve"},
    {"SizeOfHeapCommit", "SizeOfHeapCommit"},
    {"NumberOfRvaAndSize", "NumberOfRvaAndSizes"},
};
const std::map<std::string, std::string> kSectionKeys = {
    {"VirtualSize", "VirtualSize"},
    {"VirtualAddress", "VirtualAddress"},
    {"RawDataSize", "SizeOfRawData"},
    {"PointerToRawData", "PointerToRawData"},
    {"PointerToRelocations", "PointerToRelocations"},
    {"PointerToLineNumbers", "PointerToLinenumbers"},
    {"RelocationCount", "NumberOfRelocations"},
    {"LineNumberCount", "NumberOfLinenumbers"},
    {"Characteristics", "Characteristics"},
};
const std::map<std::string, std::string> kSymbolKeys = {
    {"Value", "Value"},
    {"Section", "SectionNumber"},
    {"StorageClass", "StorageClass"},
    {"AuxSymbolCount", "NumberOfAuxSymbols"},
};
const std::map<std::string, std::string> kAuxSectionKeys = {
    {"Length", "Length"},
    {"RelocationCount", "NumberOfRelocations"},
    {"LineNumberCount", "NumberOfLinenumbers"},
    {"Checksum", "CheckSum"},
};
// Unlike the maps above, this one and the next translate values: readobj's word on the left, the
// text the tree shows on the right. They are read with at(), so an unknown word throws instead of
// dropping the fact.
const std::map<std::string, std::string> kImportTypes = {
    {"code", "IMPORT_CODE"}, {"data", "IMPORT_DATA"}, {"const", "IMPORT_CONST"}};
const std::map<std::string, std::string> kImportNameTypes = {{"ordinal", "IMPORT_ORDINAL"},
                                                             {"name", "IMPORT_NAME"},
                                                             {"noprefix", "IMPORT_NAME_NOPREFIX"},
                                                             {"undecorate", "IMPORT_NAME_UNDECORATE"}};

// The 16 data directory entries in readobj's words, in order.
const char* const kDirectoryNames[] = {"ExportTable",
                                       "ImportTable",
                                       "ResourceTable",
                                       "ExceptionTable",
                                       "CertificateTable",
                                       "BaseRelocationTable",
                                       "Debug",
                                       "Architecture",
                                       "GlobalPtr",
                                       "TLSTable",
                                       "LoadConfigTable",
                                       "BoundImport",
                                       "IAT",
                                       "DelayImportDescriptor",
                                       "CLRRuntimeHeader",
                                       "Reserved"};

// What must be remembered between the lines of one file's output. It is replaced by a fresh one
// after each file, so counters and open blocks never carry over.
struct ReadobjState {
    // Names of the open blocks, outermost first. The last one decides what a "key: value" line
    // means.
    std::vector<std::string> blocks;
    // Both counters are raised when a block opens, so the first section and the first symbol have
    // number 1.
    int section = 0;
    int symbol = 0;
    // Number of the section whose relocations are being listed, in decimal. It is separate from
    // the counter above because relocations come in a list of their own.
    std::string relocationSection;
    Facts facts;
    // Collected rather than turned into facts at once, because the name to report depends on how
    // many there are.
    std::vector<std::string> importSymbols;
};

std::string innermost(const ReadobjState& s)
{
    return s.blocks.empty() ? std::string() : s.blocks.back();
}

// Handles one line: a closing bracket pops a block, an opening line pushes one, and any other line
// is read as a value in the innermost block. Lines that fit no known block or key add nothing.
void readobjLine(ReadobjState& s, const std::string& raw)
{
    const std::string line = trim(raw);
    if (line == "}" || line == "]") {
        // Either bracket closes the innermost block whatever opened it, and a stray one at the top
        // level is ignored.
        if (!s.blocks.empty())
            s.blocks.pop_back();
        return;
    }
    const bool opens =
        !line.empty() && (line.back() == '{' || line.find(" [ (") != std::string::npos || line.back() == '[');
    if (opens) {
        // The name ends at the first blank or bracket, so "Section (1) .text {" opens a block
        // called "Section".
        const std::string name = line.substr(0, line.find_first_of(" {["));
        // A flag block carries its value in its first line.
        if (const auto at = line.find(" [ ("); at != std::string::npos) {
            const std::string key = line.substr(0, at);
            const std::string value = normalize(line.substr(at + 3));
            // The value is fed back as an ordinary line before the flag block is pushed, so it is
            // still seen in the enclosing block. "Characteristics [ (0x22)" becomes
            // "Characteristics: 34".
            readobjLine(s, key + ": " + value);
        }
        // "Section" opens both a section table entry and a group of relocations; only the parent
        // block tells them apart, so this test must come before the push below.
        if (name == "Section" && innermost(s) == "Sections")
            ++s.section;
        if (name == "Symbol" && innermost(s) == "Symbols")
            ++s.symbol;
        // Position 8 is just after "Section ". For "Section (1) .text {" the closing parenthesis
        // is at 10, so the length is 3 and "(1)" normalizes to "1".
        if (name == "Section" && innermost(s) == "Relocations")
            s.relocationSection = normalize(line.substr(8, line.find(')') - 7));
        s.blocks.push_back(name);
        return;
    }
    const std::string block = innermost(s);
    // A relocation line has no colon and is split at blanks: "0x4 IMAGE_REL_AMD64_REL32 foo (7)"
    // in section 1 gives "reloc 1 4 AMD64_REL32 foo 7".
    if (block == "Section" && s.blocks.size() >= 2 && s.blocks[s.blocks.size() - 2] == "Relocations") {
        std::istringstream in(line);
        std::string offset, type, name, index;
        in >> offset >> type >> name >> index;
        s.facts.push_back("reloc " + s.relocationSection + " " + normalize(offset) + " " +
                          type.substr(std::string("IMAGE_REL_").size()) + " " + name + " " +
                          normalize(index));
        return;
    }
    // An empty value leaves the line without the blank after its colon.
    const auto colon = !line.empty() && line.back() == ':' ? line.size() - 1 : line.find(": ");
    // This drops blank lines and the single flags listed inside a flag block, whose combined value
    // was already taken from the opening line.
    if (colon == std::string::npos)
        return;
    const std::string key = line.substr(0, colon);
    // The bound keeps substr from throwing when the line ends at its colon: for "Name:" the colon
    // is at 4 and the size is 5, so the value is empty.
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    // Looks up the current key and records the value under the common name. A key missing from the
    // map is skipped, so the maps also define which fields are compared.
    auto add = [&](const std::string& entity, const std::map<std::string, std::string>& keys) {
        if (auto found = keys.find(key); found != keys.end())
            s.facts.push_back(entity + " " + found->second + "=" + normalize(value));
    };
    if (block == "DOSHeader") {
        add("dos", kDosKeys);
    } else if (block == "ImageFileHeader") {
        add("header", kHeaderKeys);
    } else if (block == "ImageOptionalHeader") {
        add("optional", kOptionalKeys);
    } else if (block == "DataDirectory") {
        // The index of the name becomes the directory's number: "IATRVA: 0x2000" gives "directory
        // 12 VirtualAddress=8192".
        for (int i = 0; i < 16; ++i) {
            const std::string name = kDirectoryNames[i];
            if (key == name + "RVA")
                s.facts.push_back("directory " + std::to_string(i) + " VirtualAddress=" + normalize(value));
            else if (key == name + "Size")
                s.facts.push_back("directory " + std::to_string(i) + " Size=" + normalize(value));
        }
    } else if (block == "Section") {
        const std::string entity = "section " + std::to_string(s.section);
        // The name is followed by its raw bytes in parentheses; the cut at the last " (" removes
        // them. Without such a suffix rfind gives npos and the whole value stays.
        if (key == "Name")
            s.facts.push_back(entity + " Name=" + value.substr(0, value.rfind(" (")));
        add(entity, kSectionKeys);
    } else if (block == "Symbol") {
        // This number counts symbols as they are printed and is not the index in the symbol table,
        // which auxiliary records also take part in. symbolFacts counts the same way.
        const std::string entity = "symbol " + std::to_string(s.symbol);
        if (key == "Name")
            s.facts.push_back(entity + " Name=" + value);
        add(entity, kSymbolKeys);
    } else if (block == "AuxFileRecord" && key == "FileName") {
        // readobj prints all the record's bytes; the name ends at the first zero.
        s.facts.push_back("symbol " + std::to_string(s.symbol) +
                          " FileName=" + value.substr(0, value.find('\0')));
    } else if (block == "AuxSectionDef") {
        // The extra word in the entity keeps the auxiliary fields apart from the symbol's own.
        add("symbol " + std::to_string(s.symbol) + " aux", kAuxSectionKeys);
    } else if (block.empty() && key == "Type") {
        s.facts.push_back("import Type=" + kImportTypes.at(value));
    } else if (block.empty() && key == "Name type") {
        s.facts.push_back("import NameType=" + kImportNameTypes.at(value));
    } else if (block.empty() && key == "Symbol") {
        s.importSymbols.push_back(value);
    }
}

// Closes one file: settles the import name, sorts and hands over the facts, then resets the state.
void finish(ReadobjState& s, std::vector<Facts>& out)
{
    // An import object lists its "__imp_" symbol, then (for code) the symbol its header names.
    if (!s.importSymbols.empty()) {
        // With two symbols the second is the name itself. With one, the six characters of "__imp_"
        // are cut off, so "__imp_foo" gives "foo".
        const std::string& name = s.importSymbols.size() > 1 ? s.importSymbols[1] : s.importSymbols[0];
        s.facts.push_back("import Name=" + (s.importSymbols.size() > 1 ? name : name.substr(6)));
    }
    std::sort(s.facts.begin(), s.facts.end());
    out.push_back(std::move(s.facts));
    // The facts have been moved out, and section and symbol numbers must start again for the next
    // file.
    s = ReadobjState();
}

// Our side.

std::string number(const Object* view, const std::string& name)
{
    // A view comes in two shapes: a property object that builds its field list on request, or a
    // vector that holds the fields itself. A null view matches neither and ends in the "(no ...)"
    // text.
    auto* props = dynamic_cast<const ObjectProperties*>(view);
    Ref<VectorObject> fields =
        props ? const_cast<ObjectProperties*>(props)->getProperties()
              : Ref<VectorObject>(dynamic_cast<VectorObject*>(const_cast<Object*>(view)));
    if (fields)
        for (const auto& f : *fields)
            if (auto* v = dynamic_cast<ObjectPropValue*>(f.get()); v && v->getName().str() == name)
                return std::to_string(v->getValue());
    // The text names the missing field, so it shows up in a failed comparison. treeFacts also
    // tests for its "(no" prefix to detect absence.
    return "(no " + name + ")";
}

// Returns the first child with exactly this text, or null. The pointer is borrowed from the node
// and must not outlive it.
const Object* childNamed(const VectorObject& node, const std::string& text)
{
    for (const auto& c : node)
        if (c->toString().str() == text)
            return c.get();
    return nullptr;
}

void addFields(Facts& facts, const std::string& entity, const Object* view,
               const std::map<std::string, std::string>& keys)
{
    // Each key of the map gives a fact, even if the tree lacks the field. The readobj side instead
    // records only the keys it meets, so a field missing from the tree appears as a difference.
    for (const auto& [readobj, ours] : keys)
        facts.push_back(entity + " " + ours + "=" + number(view, ours));
}

void symbolFacts(Facts& facts, const VectorObject& symbols)
{
    int ordinal = 0;
    for (const auto& c : symbols) {
        auto* symbol = dynamic_cast<SymbolVectorPE*>(c.get());
        if (!symbol)
            continue;
        // Only symbol nodes raise the ordinal; other children are skipped first, which keeps the
        // numbers in step with readobjLine.
        const std::string entity = "symbol " + std::to_string(++ordinal);
        facts.push_back(entity + " Name=" + symbol->getSymbolName().str());
        const Object* view = childNamed(*symbol, "Symbol");
        addFields(facts, entity, view, kSymbolKeys);
        // number() returns text, hence the comparison with a string. For this storage class the
        // third child holds the file name, and the size check protects get(2).
        if (number(view, "StorageClass") == "103" && symbol->size() > 2)
            facts.push_back(entity + " FileName=" + symbol->get(2)->toString().str());
        // Few symbols need have this record, so its absence adds no facts, whereas a missing
        // "Symbol" view above yields "(no ...)" values.
        if (const Object* aux = childNamed(*symbol, "SymbolAuxSection"))
            addFields(facts, entity + " aux", aux, kAuxSectionKeys);
    }
}

void sectionFacts(Facts& facts, const VectorObject& sections)
{
    for (const auto& c : sections) {
        auto* section = dynamic_cast<IndexedVectorPE*>(c.get());
        if (!section)
            continue;
        // The number comes from the node, not from a counter here; it has to agree with readobj's,
        // which starts at 1.
        const std::string index = std::to_string(section->getIndex());
        facts.push_back("section " + index + " Name=" + section->getLabel().str());
        addFields(facts, "section " + index, childNamed(*section, "SectionHeader"), kSectionKeys);
        auto* relocations = dynamic_cast<const VectorObject*>(childNamed(*section, "Relocations"));
        if (!relocations)
            continue;
        for (const auto& r : *relocations) {
            auto* relocation = dynamic_cast<VectorObject*>(r.get());
            // Type and symbol are taken by position, children 2 and 3, so shorter entries are
            // passed over.
            if (!relocation || relocation->size() < 4)
                continue;
            auto* type = dynamic_cast<ObjectPropValue*>(relocation->get(2));
            auto* symbol = dynamic_cast<SymbolVectorPE*>(relocation->get(3));
            // The fact takes what follows the first blank of this text. If there is no blank, npos
            // + 1 wraps to 0 and the whole text is used.
            const std::string typeText = type->getValueText().str();
            facts.push_back("reloc " + index + " " + number(relocation, "VirtualAddress") + " " +
                            typeText.substr(typeText.find(' ') + 1) + " " + symbol->getSymbolName().str() +
                            " " + std::to_string(symbol->getIndex()));
        }
    }
}

} // namespace

// Gives one list for each "File: " line, in the order of the output; empty output gives no lists.
std::vector<Facts> readobjFacts(const std::string& output)
{
    std::vector<Facts> out;
    ReadobjState state;
    bool open = false;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("File: ", 0) == 0) {
            // A new heading ends the file before it. The flag keeps the first heading from adding
            // an empty list.
            if (open)
                finish(state, out);
            open = true;
            continue;
        }
        readobjLine(state, line);
    }
    // No heading follows the last file, so it is closed here.
    if (open)
        finish(state, out);
    return out;
}

// Each part is looked up by its text and skipped when absent, so the same function serves images,
// object files and import objects.
Facts treeFacts(const VectorObject& root)
{
    Facts facts;
    if (const Object* dos = childNamed(root, "MSDOSHeader"))
        addFields(facts, "dos", dos, kDosKeys);
    if (const Object* header = childNamed(root, "COFFHeader"))
        addFields(facts, "header", header, kHeaderKeys);
    if (const Object* standard = childNamed(root, "StandardHeader")) {
        const Object* h32 = childNamed(root, "Header32");
        for (const auto& [readobj, ours] : kOptionalKeys) {
            // The fields of the optional header are spread over two nodes. One that StandardHeader
            // lacks comes back as "(no ...)" and is then asked of Header32.
            const std::string value = number(standard, ours);
            facts.push_back("optional " + ours + "=" +
                            (value.rfind("(no", 0) == 0 ? number(h32, ours) : value));
        }
        if (auto* view = dynamic_cast<const ObjectProperties*>(h32)) {
            Ref<VectorObject> fields = const_cast<ObjectProperties*>(view)->getProperties();
            for (const auto& f : *fields)
                if (auto* directories = dynamic_cast<ObjectVector*>(f.get());
                    directories && directories->getName().str() == "DataDirectory")
                    for (int i = 0; i < directories->size(); ++i) {
                        // The position in the vector is the directory's number, matching the order
                        // of kDirectoryNames.
                        auto* entry = directories->getAs<VectorObject>(i);
                        facts.push_back("directory " + std::to_string(i) +
                                        " VirtualAddress=" + number(entry, "VirtualAddress"));
                        facts.push_back("directory " + std::to_string(i) + " Size=" + number(entry, "Size"));
                    }
        }
    }
    // PE32+: the standard fields up to BaseOfCode, and nothing of the 64-bit header after them.
    if (const Object* standard = childNamed(root, "StandardHeader64"))
        for (const auto& [readobj, ours] : kOptionalKeys)
            if (const std::string value = number(standard, ours); value.rfind("(no", 0) != 0)
                facts.push_back("optional " + ours + "=" + value);
    if (auto* sections = dynamic_cast<const VectorObject*>(childNamed(root, "Sections")))
        sectionFacts(facts, *sections);
    if (auto* symbols = dynamic_cast<const VectorObject*>(childNamed(root, "Symbols")))
        symbolFacts(facts, *symbols);
    // An image's table is read when it is opened.
    if (auto* table = dynamic_cast<const SymbolTablePE*>(childNamed(root, "Symbols")))
        if (Ref<VectorObject> symbols = const_cast<SymbolTablePE*>(table)->getChildren())
            symbolFacts(facts, *symbols);
    // An import object's fields lie directly under the root. The bit field wType is split into its
    // parts, and "Reserved" is left out because readobjLine makes no fact for it.
    for (const auto& c : root) {
        if (auto* name = dynamic_cast<ObjectPropString*>(c.get()); name && name->getName().str() == "Name")
            facts.push_back("import Name=" + name->getValue().str());
        if (auto* v = dynamic_cast<ObjectPropValue*>(c.get()); v && v->getName().str() == "wType")
            for (const auto& part : *v->getParts())
                if (auto* p = dynamic_cast<ObjectPropValue*>(part.get()); p->getName().str() != "Reserved")
                    facts.push_back("import " + p->getName().str() + "=" + p->getValueText().str());
    }
    // The same ordering as in finish(), so the two lists can be compared directly.
    std::sort(facts.begin(), facts.end());
    return facts;
}

// In an ar archive "/" names the symbol index and "//" the table of long names, so neither is a
// real member. The order of the archive is kept, and the pointers are valid only while the library
// lives.
std::vector<const VectorObject*> libraryMembers(const VectorObject& library)
{
    std::vector<const VectorObject*> members;
    for (const auto& c : library)
        if (auto* member = dynamic_cast<binformats::ObjectVectorMem*>(c.get()))
            if (member->getName().str() != "/" && member->getName().str() != "//")
                members.push_back(member);
    return members;
}

std::vector<std::string> memberLines(const VectorObject& library)
{
    std::vector<std::string> lines;
    for (const VectorObject* m : libraryMembers(library)) {
        // The static_cast holds because libraryMembers adds only nodes that passed a dynamic_cast
        // to this type.
        auto* member = static_cast<const binformats::ObjectVectorMem*>(m);
        const std::string name = member->getName().str();
        // The member's first child is its archive header, from which only the size is taken. The
        // text is trimmed because ar pads its fields with blanks.
        auto* header = dynamic_cast<const ObjectProperties*>(member->get(0));
        std::string size;
        Ref<VectorObject> fields = const_cast<ObjectProperties*>(header)->getProperties();
        for (const auto& f : *fields)
            if (auto* p = dynamic_cast<ObjectProp*>(f.get()); p->getName().str() == "Size")
                size = trim(p->getValueText().str());
        lines.push_back(name + " " + size);
    }
    return lines;
}

// Produces the same "name size" form as memberLines. The line shown below gives "foo.dll 358";
// lines of another shape are ignored.
std::vector<std::string> arMemberLines(const std::string& arOutput)
{
    // "rw-r--r-- 0/0    358 Jan  1 00:00 1970 foo.dll"
    static const std::regex line(R"(^\S+\s+\S+\s+(\d+)\s+\S+\s+\d+\s+\S+\s+\d+\s+(.+)$)");
    std::vector<std::string> lines;
    std::istringstream in(arOutput);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            lines.push_back(m[2].str() + " " + m[1].str());
    }
    return lines;
}

Facts objdumpHeaderFacts(const std::string& output)
{
    static const std::map<std::string, std::string> keys = {
        {"CheckSum", "CheckSum"}, {"Win32Version", "Win32VersionValue"}, {"LoaderFlags", "LoaderFlags"}};
    Facts facts;
    std::istringstream in(output);
    for (std::string l; std::getline(in, l);) {
        const auto tab = l.find('\t');
        if (tab == std::string::npos)
            continue;
        // The text before the tab must match a key exactly. The value is hex without a prefix, so
        // "0x" is put in front; otherwise "00000010" would be read as decimal 10 and not as 16.
        if (auto found = keys.find(l.substr(0, tab)); found != keys.end())
            facts.push_back(found->second + "=" + normalize("0x" + trim(l.substr(tab))));
    }
    std::sort(facts.begin(), facts.end());
    return facts;
}

Facts treeHeaderFacts(const VectorObject& root)
{
    Facts facts;
    // Without a Header32 node this is null, and all three facts still appear, each with a "(no
    // ...)" value. The names below must match the right-hand side of the map in
    // objdumpHeaderFacts.
    const Object* h32 = childNamed(root, "Header32");
    for (const char* name : {"CheckSum", "Win32VersionValue", "LoaderFlags"})
        facts.push_back(std::string(name) + "=" + number(h32, name));
    std::sort(facts.begin(), facts.end());
    return facts;
}

} // namespace olv::executables::testing
