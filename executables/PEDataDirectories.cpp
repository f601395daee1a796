// The data directories of a PE32 image: exports, imports, resources, relocations, debug
// directory, TLS, load configuration, bound and delay imports. Every address is read through
// the section that holds it (or the headers), every walk ends where the bytes held or the
// directory's Size end, and an address that nothing holds leaves an "Error" item.
#include "executables/ExecutableBytes.h"
#include "executables/ParseDBG.h"
#include "executables/ParserPE.h"

#include "resources/ParseRES.h"

#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace olv::executables {

using native::ImportTable;
using native::MethodPEImport;

namespace {

// The first word of a PE32 optional header. PE32+ has 0x20B there and keeps its directories at
// another offset, so getOptionalHeader gives null for it and no directory is read.
constexpr std::uint16_t kMagicPe32 = 0x10B;
// Indexes 0 to 14 are walked; the sixteenth entry, "Reserved", has a name in the table below but
// is not visited.
constexpr std::uint32_t kDirectoryCount = 15;
// Five dwords, and also the step from one import descriptor to the next in readImports.
constexpr std::uint32_t kDescriptorSize = 20;
// Eight dwords, the step between delay-import descriptors.
constexpr std::uint32_t kDelayDescriptorSize = 32;

// Indexed by the position of the entry in the optional header's array, so the order is fixed by
// the PE format. The same text labels the node in the tree and the address range registered with
// the image.
constexpr const char* kDirectoryNames[16] = {
    "Exports", "Imports",      "Resources",      "Exceptions", "Security",    "Base Relocation",
    "Debug",   "Architecture", "Global Pointer", "TLS",        "Load Config", "Bound Import",
    "IAT",     "Delay Import", "Com Descriptor", "Reserved",
};

// The values are positions in the directory array. Indexes with no constant here (4, 7, 8 and 14)
// reach the default case of readDataDirectory, which shows the bare entry.
enum Directory : int {
    kExports = 0,
    kImports = 1,
    kResources = 2,
    kExceptions = 3,
    kBaseRelocation = 5,
    kDebug = 6,
    kTls = 9,
    kLoadConfig = 10,
    kBoundImport = 11,
    kIat = 12,
    kDelayImport = 13,
};

// The module name up to its first ".", the prefix of the names of imports by ordinal.
String modulePrefix(const String& module)
{
    const std::string_view text = module.view();
    // Cuts at the first dot, not the last: "WS2_32.dll" gives "WS2_32", and ordinal 115 of it is
    // then named "WS2_32_115". A name without a dot is used whole.
    const std::size_t dot = text.find('.');
    return dot == std::string_view::npos ? module : String(text.substr(0, dot));
}

} // namespace

// Gives the start of the data-directory array, not of the optional header itself. Null means no
// COFF header, no optional header, a header cut short by the end of the bytes, or one that is not
// PE32; callers must test for it.
const std::uint8_t* ParserPE::getOptionalHeader() const
{
    const std::uint32_t coff = m_coffHeaderPosition;
    // The 20 bytes of the COFF file header have to be held before the word at offset 16 of it, the
    // optional header's size, is read.
    if (!fits(coff, 20))
        return nullptr;
    const std::uint32_t optionalSize = getWordAt(static_cast<int>(coff + 16));
    const std::uint32_t optional = coff + 20;
    // The array's 16 entries of 8 bytes start 96 bytes into the optional header.
    if (optionalSize == 0 || !fits(optional, 96 + 16 * 8) ||
        getWordAt(static_cast<int>(optional)) != kMagicPe32)
        return nullptr;
    return m_data + optional + 96;
}

// Turns an address relative to the image base into the bytes from there to the end of whatever
// holds them. The span may be far longer than the structure wanted, or shorter, or empty when
// nothing holds the address, so callers compare its size with what they need.
std::span<const std::uint8_t> ParserPE::rvaBytes(std::uint32_t address) const
{
    // In a laid-out module an address is already an offset into the data, so the sections are not
    // consulted.
    if (m_memoryImage)
        return address < m_size ? span(address, m_size - address) : std::span<const std::uint8_t>();
    for (const native::SectionRange& section : m_rvaSections) {
        if (!section.contains(address))
            continue;
        // A section's range can contain the address while the section has no pointer to give for
        // it. The search ends there with an empty span and does not go on to the headers.
        const std::uint8_t* p = section.pointer(address, 0);
        if (!p)
            return {};
        // What is left of the section from the address on: 0x180 bytes into a section with 0x200
        // bytes held, 0x80 remain.
        const auto held = static_cast<std::size_t>(section.bytes.data() + section.bytes.size() - p);
        // The range is given as an offset from m_data, which requires the section's bytes to lie
        // inside that same buffer.
        need(static_cast<std::uint64_t>(p - m_data), held);
        return {p, held};
    }
    // Below the first section the image holds its headers, at their file offsets.
    const std::uint32_t headers = std::min(m_headersSize, m_size);
    // Address 0 lands here and gives header bytes, not an empty span. That is why the readers
    // below test an address or a count for 0 before they follow it.
    return address < headers ? span(address, headers - address) : std::span<const std::uint8_t>();
}

String ParserPE::rvaText(std::uint32_t address) const
{
    return boundedText(rvaBytes(address));
}

// Adds a view of one record at the address, or an "Error" item when its bytes are not all held.
// The result tells the caller which happened; readExports stops on false, before it reads fields
// of the directory.
bool ParserPE::addRvaView(ObjectVector* parent, ExeRecord record, std::uint32_t address, const String& name)
{
    ObjectFields* type = exeRecord(record);
    const auto bytes = rvaBytes(address);
    // A negative size from the type is taken as 0; cast directly to size_t it would become a huge
    // number.
    std::size_t size = static_cast<std::size_t>(std::max(type->getSize(), 0));
    // A bound-import descriptor carries its forwarder references after its 8 bytes.
    if (record == ExeRecord::BoundImportDescriptor)
        size = bytes.size() >= 8 ? 8 + std::size_t(loadLE16(bytes.data() + 6)) * 8 : 8;
    if (bytes.size() < size) {
        // The first number is the size needed, the last the size found. With fewer than 8 bytes of
        // a bound-import descriptor its count of references cannot be read, so 8 is reported as
        // needed.
        addError(parent, String::format("%s: %zu bytes at 0x%x are not all held by the image (%zu there)",
                                        name.c_str(), size, address, bytes.size()));
        return false;
    }
    const auto offset = static_cast<std::uint64_t>(bytes.data() - m_data);
    auto view = make<ObjectProperties>(Ref<ObjectFields>(type), RecordData(bytes.first(size), false, offset,
                                                                           Ref<Interface>(m_source.get())));
    view->setName(name);
    parent->add(view);
    return true;
}

// Reads those directories whose address lies in the range from start up to start + length. It can
// be called for one range after another: m_directoriesRead keeps a bit per index, so a directory
// is read once even if ranges overlap.
void ParserPE::readDataDirectories(ObjectVector* parent, std::uint32_t start, std::uint32_t length)
{
    const std::uint8_t* directories = getOptionalHeader();
    if (!directories || !m_image)
        return;
    for (std::uint32_t index = 0; index < kDirectoryCount; ++index) {
        const std::uint8_t* entry = directories + index * 8;
        const std::uint32_t address = loadLE32(entry);
        const std::uint32_t size = loadLE32(entry + 4);
        // One unsigned comparison tests both ends of the range. With start 0x2000 and length
        // 0x1000, address 0x2800 gives 0x800 and is taken, while 0x1000 wraps to 0xFFFFF000 and is
        // skipped.
        if (size == 0 || address - start >= length || (m_directoriesRead & (1u << index)))
            continue;
        // Set before the directory is read, so one that leaves errors is not tried again by a
        // later call.
        m_directoriesRead |= 1u << index;
        readDataDirectory(parent, static_cast<int>(index), entry);
        m_image->addStaticObject(kDirectoryNames[index], address, size);
    }
}

void ParserPE::readDataDirectory(ObjectVector* parent, int index, const std::uint8_t* entry)
{
    const std::uint32_t address = loadLE32(entry);
    const std::uint32_t size = loadLE32(entry + 4);
    const String name = kDirectoryNames[index];
    // The read position is shared by the parser's methods and is put back after the switch. A new
    // case must therefore leave with break, not return.
    const int position = getPosition();
    switch (index) {
    case kExports: {
        auto node = make<ObjectVectorPE>(name);
        readExports(node.get(), entry);
        parent->add(node);
        break;
    }
    case kImports: {
        auto node = make<ObjectVectorPE>(name);
        readImports(node.get(), address);
        parent->add(node);
        break;
    }
    case kResources:
        readResources(parent, address);
        break;
    case kExceptions:
        addRvaView(parent, ExeRecord::RuntimeFunctionEntry32, address, name);
        break;
    case kBaseRelocation:
        readBaseRelocations(parent, address, size);
        break;
    case kDebug:
        readDebugDirectory(parent, address, size);
        break;
    case kTls:
        addRvaView(parent, ExeRecord::TLSDirectory32, address, name);
        break;
    case kLoadConfig:
        readLoadConfig(parent, address, name);
        break;
    case kBoundImport:
        addRvaView(parent, ExeRecord::BoundImportDescriptor, address, name);
        break;
    case kIat:
        readThunks(parent, address, size);
        break;
    case kDelayImport:
        readDelayImports(parent, name, address);
        break;
    default: {
        // Security gives a file offset, the others are not read: the entry itself is shown.
        const auto offset = static_cast<std::uint64_t>(entry - m_data);
        auto view =
            make<ObjectProperties>(Ref<ObjectFields>(exeRecord(ExeRecord::Directory)),
                                   RecordData({entry, 8}, false, offset, Ref<Interface>(m_source.get())));
        view->setName(name);
        parent->add(view);
        break;
    }
    }
    setPosition(position);
}

// The structure's first dword is its own size, which the directory entry's size need not be:
// the view shows the declared fields that size covers, so an older, shorter structure does not
// show the bytes after it as its fields.
void ParserPE::readLoadConfig(ObjectVector* parent, std::uint32_t address, const String& name)
{
    // The first four bytes have to be held, because they decide how many of the fields are shown.
    const auto bytes = rvaBytes(address);
    if (bytes.size() < 4) {
        addError(parent, String::format("%s: 4 bytes at 0x%x are not all held by the image (%zu there)",
                                        name.c_str(), address, bytes.size()));
        return;
    }
    // A structure larger than the declared record is capped here, so newer fields past
    // kLoadConfigSize are not shown and the full record view is used.
    const std::size_t size = std::min<std::size_t>(loadLE32(bytes.data()), kLoadConfigSize);
    if (size >= std::size_t(kLoadConfigSize)) {
        addRvaView(parent, ExeRecord::LoadConfigDirectory, address, name);
        return;
    }
    // The fields the shorter structure holds, read now: a view would refuse it whole.
    const auto offset = static_cast<std::uint64_t>(bytes.data() - m_data);
    // At least the size field itself is kept: a structure that claims 2 bytes still gives 4. The
    // check above has made sure that those 4 are held.
    const std::size_t held = std::max<std::size_t>(std::min(size, bytes.size()), 4);
    auto node = make<ObjectVectorPE>(name);
    // Added before its fields are read, so the ones appended before an EFormat stay visible.
    parent->add(node);
    RecordData data(bytes.first(held), false, offset, Ref<Interface>(m_source.get()));
    data.setPartial(true);
    try {
        ObjectProperties::appendObjectFields(node.get(), exeRecord(ExeRecord::LoadConfigDirectory), data);
    } catch (const EFormat&) {
        // The fields past the structure's size are not the image's.
    }
}

// Lists exports by function index, not by name index. The name table and the ordinal table run in
// parallel: entry i of one gives a name, entry i of the other the function it belongs to. Counts
// in the directory are claims, so they are first cut down to the entries the image holds.
void ParserPE::readExports(ObjectVector* node, const std::uint8_t* entry)
{
    const std::uint32_t address = loadLE32(entry);
    const std::uint32_t size = loadLE32(entry + 4);
    if (!addRvaView(node, ExeRecord::ExportDirectory, address, "ExportDirectory"))
        return;
    const auto directory = rvaBytes(address);
    // Offset 16 holds the base that turns a function index into an ordinal; 20 and 24 hold the two
    // counts, and 28, 32 and 36 the addresses of the function, name and ordinal tables.
    const std::uint32_t base = dword(directory, 16);
    const std::uint32_t functionCount = dword(directory, 20);
    const std::uint32_t nameCount = dword(directory, 24);
    // With a count of 0 the table's address is not followed; it may be 0 as well, which rvaBytes
    // would resolve to the headers.
    const auto functions = functionCount ? rvaBytes(dword(directory, 28)) : std::span<const std::uint8_t>();
    const auto names = nameCount ? rvaBytes(dword(directory, 32)) : std::span<const std::uint8_t>();
    const auto ordinals = nameCount ? rvaBytes(dword(directory, 36)) : std::span<const std::uint8_t>();
    // Entries are 4 bytes for functions and names and 2 for ordinals. A name needs both its
    // tables: 100 names claimed, with 200 bytes of names and 120 of ordinals held, leave min(100,
    // 50, 60) = 50.
    const std::uint32_t functionsHeld = std::min<std::uint64_t>(functionCount, functions.size() / 4);
    const std::uint32_t namesHeld =
        std::min<std::uint64_t>({std::uint64_t(nameCount), names.size() / 4, ordinals.size() / 2});
    if (functionsHeld < functionCount)
        addError(node, String::format("%u exported functions claimed, %u of them held by the image",
                                      functionCount, functionsHeld));
    if (namesHeld < nameCount)
        addError(node, String::format("%u export names claimed, %u of them held by the image", nameCount,
                                      namesHeld));
    // Each function under every name the ordinal table gives it; unnamed ones once.
    // (function, name index) in the order of the functions, names of one function in their order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> named;
    named.reserve(namesHeld);
    for (std::uint32_t i = 0; i < namesHeld; ++i) {
        // Despite the table's name, this is an index into the function table without the base
        // added. An index past the functions held is reported and left out, so the loops below can
        // index the table without another check.
        const std::uint32_t function = loadLE16(ordinals.data() + i * 2);
        if (function < functionsHeld)
            named.emplace_back(function, i);
        else
            addError(node,
                     String::format("export name %u names function %u of %u", i, function, functionsHeld));
    }
    // Adds one export under one name. The ordinal is the index plus the base: index 2 with base 1
    // is ordinal 3.
    auto addOne = [&](String name, std::uint32_t function) {
        const std::uint32_t target = dword(functions, function * 4);
        const auto ordinal = static_cast<int>(function + base);
        // An address inside the export directory itself marks a forwarder, and the bytes there are
        // its "DLL.Name" text. The unsigned difference also rejects addresses below the directory.
        // A target of 0 is a gap in the ordinals and adds nothing.
        if (target - address < size) {
            const String label = name.isEmpty() ? String::format("export_%d", ordinal) : name;
            node->add(make<ObjectPropString>(label, String::format("%d ", ordinal) + rvaText(target)));
        } else if (target != 0) {
            if (Ref<Object> exported = m_image->addExport(std::move(name), ordinal, target))
                node->add(exported);
        }
    };
    // Sorted by function so that one pass below can match names to functions. Being stable, it
    // keeps the names of one function in table order: (2,0), (0,1), (2,2) becomes (0,1), (2,0),
    // (2,2).
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_image->expectExports(std::max<std::size_t>(functionsHeld, named.size()));
    auto next = named.begin();
    // Walks functions and sorted names together. A function with no name waiting gets one call
    // with an empty name; one with several aliases gets a call for each of them.
    for (std::uint32_t k = 0; k < functionsHeld; ++k) {
        if (next == named.end() || next->first != k)
            addOne(String(), k);
        for (; next != named.end() && next->first == k; ++next)
            addOne(rvaText(dword(names, next->second * 4)), k);
    }
}

// Shared by the normal and the delay imports. The table is registered with the image while still
// empty; the caller fills it and adds it to the tree.
Ref<ImportTable> ParserPE::newImportTable(const String& module, std::uint32_t iatAddress)
{
    auto table = make<ImportTable>();
    table->setDictionary(m_image->getDictionary());
    table->setName(module.view());
    table->setSlotStart(iatAddress);
    m_image->addImportTable(table.get());
    return table;
}

// Walks the descriptors until one is all zero. The directory's Size is not consulted, so the bytes
// held are the other limit.
void ParserPE::readImports(ObjectVector* node, std::uint32_t address)
{
    // 64 bits wide so that a step past the 32-bit address space is noticed: 0xFFFFFFF0 + 20 is
    // 0x100000004, which gives an empty span and ends the walk. In 32 bits it would wrap to
    // address 4, in the headers.
    for (std::uint64_t at = address;; at += kDescriptorSize) {
        const auto descriptor =
            at <= UINT32_MAX ? rvaBytes(static_cast<std::uint32_t>(at)) : std::span<const std::uint8_t>();
        if (descriptor.size() < kDescriptorSize) {
            addError(node,
                     String::format("import descriptor at 0x%llx is not held by the image; the list has "
                                    "no all-zero end",
                                    static_cast<unsigned long long>(at)));
            return;
        }
        // The offsets are those of the import descriptor: the lookup table at 0, the module's name
        // at 12 and the import-address table at 16.
        const std::uint32_t lookup = dword(descriptor, 0);
        const std::uint32_t name = dword(descriptor, 12);
        const std::uint32_t iat = dword(descriptor, 16);
        // All 20 bytes must be zero to end the list; a descriptor with just its name or lookup
        // address missing is still shown.
        if (std::all_of(descriptor.begin(), descriptor.begin() + kDescriptorSize,
                        [](auto b) { return b == 0; }))
            return;
        Ref<ImportTable> table = newImportTable(rvaText(name), iat);
        auto record =
            make<ObjectProperties>(Ref<ObjectFields>(exeRecord(ExeRecord::ImportDescriptor)),
                                   RecordData(descriptor.first(kDescriptorSize), false,
                                              static_cast<std::uint64_t>(descriptor.data() - m_data),
                                              Ref<Interface>(m_source.get())));
        table->addChild(record.get());
        // Without a lookup table the import-address table still names the imports; with
        // neither there is nothing to walk (address 0 would be the headers).
        if (lookup != 0 || iat != 0)
            readImportThunks(table.get(), lookup ? lookup : iat, iat);
        node->add(table);
    }
}

// Walks the lookup table to its zero entry, with the import-address table beside it slot by slot.
// The lookup table says what is imported; the slots serve to find bound addresses. When the caller
// passes the same address for both, the two values are equal and no import counts as bound.
void ParserPE::readImportThunks(ImportTable* table, std::uint32_t lookupAddress, std::uint32_t iatAddress)
{
    const auto lookup = rvaBytes(lookupAddress);
    const auto slots = rvaBytes(iatAddress);
    const String prefix = modulePrefix(table->getName());
    const std::uint32_t imageSize = m_image->getImageSize();
    std::uint32_t count = 0;
    for (;; ++count) {
        const std::size_t at = std::size_t(count) * 4;
        if (at + 4 > lookup.size()) {
            table->addChild(
                make<ObjectPropString>(
                    "Error", String::format("the lookup table at 0x%x has no 0 at its end within the "
                                            "bytes held",
                                            lookupAddress))
                    .get());
            break;
        }
        const std::uint32_t entry = dword(lookup, at);
        if (entry == 0)
            break;
        // The slots may end before the lookup table does; an import without a held slot is taken
        // as not bound.
        const bool slotHeld = at + 4 <= slots.size();
        auto import = make<MethodPEImport>();
        import->setOwner(m_image.get());
        import->setDictionary(m_image->getDictionary());
        // A slot that differs from its lookup entry holds a bound address.
        const auto bound =
            slotHeld && dword(slots, at) != entry ? slots.subspan(at, 4) : std::span<const std::uint8_t>();
        // A set top bit means an import by ordinal, so no bytes are looked up. Otherwise the entry
        // is the address of a 2-byte hint followed by the name, and has to lie inside the image.
        const auto hintName = (entry & 0x80000000u) == 0 && entry < imageSize
                                  ? rvaBytes(entry)
                                  : std::span<const std::uint8_t>();
        // With module prefix "ABC", entry 0x80000010 becomes "ABC_16". Entry 0x3120 is read as a
        // hint and name if at least the 2 hint bytes are held, and is otherwise named
        // "ABC_0x3120".
        if (entry & 0x80000000u)
            import->initByOrdinal(prefix + String::format("_%u", entry & 0x7FFFFFFFu), bound);
        else if (hintName.size() >= 2)
            import->initByName(hintName, bound);
        else
            // Not the address of a hint/name entry held by the image: named by the value.
            import->initByOrdinal(prefix + String::format("_0x%x", entry), bound);
        import->addChild(make<ObjectPropDword>("OriginalThunk32", lookupAddress + count * 4).get());
        import->addChild(make<ObjectPropDword>("Thunk32", iatAddress + count * 4).get());
        table->addChild(import.get());
    }
    // The added entry is the closing zero: 3 imports make a range of 16 bytes.
    m_image->addStaticObject("ImportHintNameTable", lookupAddress, (count + 1) * 4);
}

// Like readImports, but over 32-byte descriptors, and ended by a module address of 0 where
// readImports wants the whole descriptor to be zero.
void ParserPE::readDelayImports(ObjectVector* parent, const String& name, std::uint32_t address)
{
    auto node = make<ObjectVectorPE>(name);
    const std::uint32_t imageBase = m_image->getImageBase32();
    const std::uint32_t imageSize = m_image->getImageSize();
    for (std::uint64_t at = address;; at += kDelayDescriptorSize) {
        const auto descriptor =
            at <= UINT32_MAX ? rvaBytes(static_cast<std::uint32_t>(at)) : std::span<const std::uint8_t>();
        if (descriptor.size() < kDelayDescriptorSize) {
            addError(node.get(), String::format("delay-import descriptor at 0x%llx is not held by the image",
                                                static_cast<unsigned long long>(at)));
            // The node joins the parent after the loop, so leaving by return here would lose both
            // this error and the tables already read.
            break;
        }
        std::uint32_t module = dword(descriptor, 4);
        if (module == 0)
            break;
        std::uint32_t slots = dword(descriptor, 12);
        std::uint32_t names = dword(descriptor, 16);
        // Old linkers wrote virtual addresses rather than relative ones.
        if (module >= imageSize) {
            module -= imageBase;
            slots -= imageBase;
            names -= imageBase;
        }
        Ref<ImportTable> table = newImportTable(rvaText(module), slots);
        auto record =
            make<ObjectProperties>(Ref<ObjectFields>(exeRecord(ExeRecord::DelayImport)),
                                   RecordData(descriptor.first(kDelayDescriptorSize), false,
                                              static_cast<std::uint64_t>(descriptor.data() - m_data),
                                              Ref<Interface>(m_source.get())));
        table->addChild(record.get());
        if (names != 0)
            readImportThunks(table.get(), names, slots);
        node->add(table);
    }
    parent->add(node);
}

// Reads the chain of blocks, each an 8-byte header (page address and SizeOfBlock) and then 16-bit
// entries. The entries go to the image at once, while the blocks are also kept in
// m_relocationBlocks, for finishRelocationBlocks to add their children later.
void ParserPE::readBaseRelocations(ObjectVector* parent, std::uint32_t address, std::uint32_t size)
{
    auto node = make<ObjectVectorPE>("Base Relocation");
    parent->add(node);
    std::vector<std::uint16_t> entries;
    for (std::uint64_t offset = 0; offset < size;) {
        const std::uint64_t at = std::uint64_t(address) + offset;
        const auto header =
            at <= UINT32_MAX ? rvaBytes(static_cast<std::uint32_t>(at)) : std::span<const std::uint8_t>();
        if (header.size() < 8 || size - offset < 8) {
            addError(node.get(), String::format("relocation block at 0x%llx is not held within the directory",
                                                static_cast<unsigned long long>(at)));
            return;
        }
        const std::uint32_t page = dword(header, 0);
        const std::uint32_t sizeOfBlock = dword(header, 4);
        // Ends the list without an error; a step of 0 would otherwise read the same block for
        // ever.
        if (sizeOfBlock == 0)
            return;
        // Must come before the subtraction of 8 below, which would wrap for a smaller size.
        if (sizeOfBlock < 8) {
            addError(node.get(),
                     String::format("relocation block at 0x%llx has SizeOfBlock %u, below its 8-byte "
                                    "header",
                                    static_cast<unsigned long long>(at), sizeOfBlock));
            return;
        }
        // Limited by the claim, by the bytes held and by the rest of the directory. A block that
        // is cut short is still read as far as it goes.
        const std::uint64_t held = std::min<std::uint64_t>({sizeOfBlock, header.size(), size - offset});
        if (held < sizeOfBlock)
            addError(node.get(), String::format("relocation block at 0x%llx: %u bytes claimed, %llu held",
                                                static_cast<unsigned long long>(at), sizeOfBlock,
                                                static_cast<unsigned long long>(held)));
        // An odd last byte is dropped: 13 bytes held leave 5 after the header, of which 4 are used
        // as 2 entries.
        const auto block = header.subspan(8, static_cast<std::size_t>((held - 8) & ~std::uint64_t(1)));
        entries.resize(block.size() / 2);
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = loadLE16(block.data() + i * 2);
        m_image->addRelocationBlock(page, entries);
        auto relocations = make<ObjectPERelocationBlock>(page, sizeOfBlock, header.first(8 + block.size()));
        m_relocationBlocks.push_back(relocations);
        node->add(relocations);
        // Blocks start on 4-byte boundaries, so a size of 10 moves on by 12. The sum is made in 64
        // bits because 0xFFFFFFFF + 3 would wrap in 32 and round down to no step at all.
        offset += (std::uint64_t(sizeOfBlock) + 3) & ~std::uint64_t(3);
    }
}

// Gives the stored blocks their children: the header record, the objects their page's relocations
// lead to, and the entries. Targets are resolved through m_image as it stands at the time of the
// call, so whatever functions it is to find must be there already.
void ParserPE::finishRelocationBlocks()
{
    const std::uint32_t imageBase = m_image ? m_image->getImageBase32() : 0;
    // Many relocations lead to the same function or object: each address is looked up once.
    std::unordered_map<std::uint32_t, Object*> methods;
    auto methodAt = [&](std::uint32_t address) -> Object* {
        // An address without a method is remembered too, as null, and is not looked up again.
        auto [entry, added] = methods.try_emplace(address, nullptr);
        if (added)
            entry->second = m_image->getMethodAt(address);
        return entry->second;
    };
    for (const Ref<ObjectPERelocationBlock>& block : m_relocationBlocks) {
        const auto bytes = block->getBlock();
        const std::uint32_t page = block->getPage();
        // Two places for the header record and the list of objects, the rest for the entries. The
        // subtraction cannot wrap, since readBaseRelocations stores blocks of at least 8 bytes.
        block->reserveChildren(2 + (bytes.size() - 8) / 2);
        block->add(make<ObjectProperties>(Ref<ObjectFields>(exeRecord(ExeRecord::BaseRelocation)),
                                          RecordData(bytes.first(8), false,
                                                     static_cast<std::uint64_t>(bytes.data() - m_data),
                                                     Ref<Interface>(m_source.get()))));
        if (native::PagePE* modelPage = m_image ? m_image->getPage(page, false) : nullptr) {
            auto objects = make<ObjectVector>("Relocation Objects");
            for (std::uint32_t offset : modelPage->getRelocTargets()) {
                const std::uint32_t target = page + offset;
                // Where no method is found, the bare address is listed as a number, so the target
                // still shows.
                Object* object = methodAt(target);
                objects->add(object ? Ref<Object>(object)
                                    : Ref<Object>(make<Integer>(static_cast<int>(target))));
            }
            block->add(objects);
        }
        for (std::size_t i = 8; i + 2 <= bytes.size(); i += 2) {
            const std::uint16_t word = loadLE16(bytes.data() + i);
            // The top 4 bits are the type, the low 12 the offset in the page: 0x3045 on page
            // 0x1000 is type 3 at 0x1045. Type 0 is padding that aligns the block and has no
            // target.
            const int type = word >> 12;
            if (type == 0)
                continue;
            Object* target = nullptr;
            std::uint32_t targetAddress = 0;
            std::uint32_t value = 0;
            // Type 3 relocates a whole 32-bit address. The word holds it with the image base
            // included, so 0x401234 with base 0x400000 leads to 0x1234. Entries of other types are
            // added without a target.
            if (type == 3 && m_image && m_image->readDword(page + (word & 0xFFFu), value)) {
                targetAddress = value - imageBase;
                target = methodAt(targetAddress);
            } else if (type == 3) {
                // The relocated word is not held: look it up in the file's own bytes.
                const auto held = rvaBytes(page + (word & 0xFFFu));
                if (held.size() >= 4)
                    targetAddress = loadLE32(held.data()) - imageBase;
                target = m_image ? methodAt(targetAddress) : nullptr;
            }
            block->add(make<ObjectPERelocationEntry>(page, word, target, targetAddress));
        }
    }
    // Empties the list, so a second call does not add the same children again.
    m_relocationBlocks.clear();
}

// Hands the directory to a ParseRES reader and keeps the resulting node in m_resources. A laid-out
// module is passed whole, since its addresses are offsets; from a file the reader gets the section
// with the directory, along with the address its first byte has.
void ParserPE::readResources(ObjectVector* parent, std::uint32_t address)
{
    m_resources = make<ObjectVectorPE>("Resources");
    resources::ParseRES reader;
    reader.setName(getName());
    if (m_memoryImage) {
        reader.setData(m_data, static_cast<int>(m_size));
    } else {
        // The section that holds the directory, with its first address; its data entries'
        // addresses are relative to the image.
        const auto bytes = rvaBytes(address);
        const native::SectionRange* holder = nullptr;
        for (const native::SectionRange& section : m_rvaSections)
            if (section.contains(address))
                holder = &section;
        if (!holder || bytes.empty()) {
            addError(m_resources.get(),
                     String::format("the resource directory at 0x%x is not held by the image", address));
            parent->add(m_resources);
            return;
        }
        // rvaBytes covered the section just from the directory on, while the reader is given it
        // from its start.
        need(static_cast<std::uint64_t>(holder->bytes.data() - m_data), holder->bytes.size());
        reader.setData(holder->bytes.data(), static_cast<int>(holder->bytes.size()));
        reader.setFirstAddress(holder->address);
    }
    reader.parseResourceSection(m_resources.get(), static_cast<int>(address));
    parent->add(m_resources);
}

// Converts the directory's address to an offset in the data, which is what the ParseDBG reader is
// given to start from.
void ParserPE::readDebugDirectory(ObjectVector* parent, std::uint32_t address, std::uint32_t size)
{
    auto node = make<ObjectVectorPE>("Debug");
    const auto bytes = rvaBytes(address);
    if (bytes.empty()) {
        addError(node.get(), String::format("the debug directory at 0x%x is not held by the image", address));
    } else {
        // The entries' data lies at file offsets (or, in a laid-out module, at their
        // addresses), so the reader sees all the bytes.
        needAll();
        ParseDBG reader;
        reader.setData(m_data, static_cast<int>(m_size));
        reader.setDataByAddress(m_memoryImage);
        const auto offset = static_cast<std::uint32_t>(bytes.data() - m_data);
        // The smaller of the claimed size and the bytes held; when it is less than the claim, the
        // entries within it are still read and an error follows them.
        const auto held = static_cast<std::uint32_t>(std::min<std::size_t>(size, bytes.size()));
        reader.readDebugDirectory(node.get(), static_cast<int>(offset), static_cast<int>(held));
        if (held < size)
            addError(node.get(), String::format("the debug directory's %u bytes at 0x%x are held up to %u",
                                                size, address, held));
    }
    parent->add(node);
}

// Shows the raw values of the import-address table up to the first zero, without resolving them to
// imports; readImportThunks does that.
void ParserPE::readThunks(ObjectVector* parent, std::uint32_t address, std::uint32_t size)
{
    auto node = make<ObjectVectorPE>("IAT");
    const auto bytes = rvaBytes(address);
    // Rounded down to whole dwords, so a size of 10 gives 8 and the loop reads two slots.
    const std::size_t end = std::min<std::size_t>(size, bytes.size()) & ~std::size_t(3);
    for (std::size_t at = 0; at < end; at += 4) {
        const std::uint32_t thunk = dword(bytes, at);
        if (thunk == 0)
            break;
        node->add(make<ObjectPropDword>("Thunk32", thunk));
    }
    if (bytes.empty())
        addError(node.get(),
                 String::format("the import-address table at 0x%x is not held by the image", address));
    parent->add(node);
}

} // namespace olv::executables
