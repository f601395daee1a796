/*
 * Reads PE, NE and MS-DOS images, COFF object files, library archives and separate debug files
 * into object trees, and builds an image model where the format gives one. An image goes through
 * its headers in file order: the COFF header brings the symbols, the optional header creates
 * m_image, and the section table fills the model before the data directories are looked up through
 * it. The positions of the COFF header, section table and string table are shared state that early
 * steps set and later ones rely on, so the steps cannot be swapped. Symbols are read at once when
 * sections refer to them, otherwise by a second parser when they are first wanted. Object files
 * inside an archive get a parser of their own over the member's bytes.
 */
#include "executables/ParserPE.h"

#include "executables/ExecutableBytes.h"

#include "executables/ExecutableRecords.h"
#include "executables/ParseDBG.h"
#include "executables/SymbolModel.h"

#include "binformats/ObjectMem.h"

#include "platform/runtime/Object.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace olv::executables {

using native::ObjectExe;
using native::ObjectFilePE;
using native::SectionRange;

namespace {

constexpr std::uint16_t kMz = 0x5A4D;
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::uint16_t kNeSignature = 0x454E;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kElfMagic = 0x464C457F;
// Sizes of the records as stored in the file, used as strides; a symbol's 18 bytes, for one, is
// not a size an aligned struct would have.
constexpr std::uint32_t kSymbolSize = 18;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kCoffHeaderSize = 20;
constexpr std::uint32_t kMemberHeaderSize = 60;
// The Machine values the PE/COFF format defines other than i386 and "unknown": an object
// file of one of them is named in a refusal, anything else is not taken for an object.
constexpr std::uint16_t kOtherMachines[] = {
    0x0162, 0x0166, 0x0168, 0x0169, 0x0184, 0x01A2, 0x01A3, 0x01A4, 0x01A6, 0x01A8, 0x01C0,
    0x01C2, 0x01C4, 0x01D3, 0x01F0, 0x01F1, 0x0200, 0x0266, 0x0284, 0x0366, 0x0466, 0x0EBC,
    0x5032, 0x5064, 0x5128, 0x6232, 0x6264, 0x8664, 0x9041, 0xA641, 0xAA64,
};
// A plain MS-DOS program may address its whole real-mode memory.
constexpr std::uint32_t kDosImageSize = 0x10000000;

// Archive header fields are padded with blanks. A field of blanks alone gives an empty string.
String trimmed(std::span<const std::uint8_t> bytes)
{
    std::size_t begin = 0, end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    return String(reinterpret_cast<const char*>(bytes.data() + begin), end - begin);
}

// Decimal digits only, and a value that fits 64 bits; anything else is not a size.
bool parseDecimal(const String& text, std::uint64_t& value)
{
    // With 19 digits at most, the largest value is 9,999,999,999,999,999,999, which is below 2^64,
    // so the multiplication in the loop cannot overflow.
    if (text.isEmpty() || text.length() > 19)
        return false;
    value = 0;
    for (char c : text.view()) {
        // A failure here leaves a partial number in value, so callers must look at the result
        // before they use it.
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// One entry of a long-names member: up to a zero byte, or up to "/\n" as GNU archivers end them.
String longNameAt(std::span<const std::uint8_t> names, std::size_t offset, std::size_t& next)
{
    // The offset must not lie past the end of the names; longMemberName tests that, and
    // readLongNames keeps to it by its loop condition.
    std::size_t end = offset;
    while (end < names.size() && names[end] != 0 && names[end] != '\n')
        ++end;
    // One past the terminator, also when the names end without one, so next can be one more than
    // the size. For "abc.obj/\n" at 0 the text is "abc.obj" and next is 9.
    next = end + 1;
    std::size_t textEnd = end;
    // The slash is dropped only before a newline; a name ended by a zero keeps its last character
    // whatever it is.
    if (end < names.size() && names[end] == '\n' && textEnd > offset && names[textEnd - 1] == '/')
        --textEnd;
    return String(reinterpret_cast<const char*>(names.data() + offset), textEnd - offset);
}

} // namespace

ParserPE::ParserPE()
{
    registerExecutableRecordTypes();
    native::registerPEModelClasses();
}

ParserPE::ParserPE(IByteArray* source, bool memoryImage) : ParserPE()
{
    setSource(source);
    m_memoryImage = memoryImage;
}

ParserPE::ParserPE(const std::uint8_t* data, int size) : ParserPE()
{
    setData(data, size);
}

ParserPE::~ParserPE()
{
    // The index holds bare pointers to symbol nodes, so it is emptied before the tree that owns
    // them is let go.
    m_symbolIndex.clear();
    m_functionSymbols.clear();
    m_symbols = nullptr;
    m_sections = nullptr;
    m_image = nullptr;
    m_resources = nullptr;
}

void ParserPE::setSource(IByteArray* source)
{
    // A source of this kind brings its bytes in when need() asks for them. It bypasses the base
    // class, so the block, its size and the zeroed position and displacements are set here by
    // hand.
    m_partial = dynamic_cast<ImageFileBytes*>(source);
    if (!m_partial) {
        ParserByteArray::setSource(source);
        return;
    }
    m_source = source;
    m_data = m_partial->block();
    m_size = m_data ? static_cast<std::uint32_t>(m_partial->getSize()) : 0;
    m_position = 0;
    m_displacementA = 0;
    m_displacementB = 0;
}

// Gives an empty span for a range outside the data and does not throw, so code that indexes the
// result must have tested the range before. The bytes are asked for before the pointer is handed
// out.
std::span<const std::uint8_t> ParserPE::span(std::uint64_t offset, std::uint64_t length) const
{
    if (!fits(offset, length))
        return {};
    need(offset, length);
    return {m_data + offset, static_cast<std::size_t>(length)};
}

// Throws when the record does not fit, unlike the method of the same name in ParseDBG, which
// leaves an error item. Callers that want to carry on with damaged data test the range first, as
// readMsDos does for its segments.
void ParserPE::addView(ObjectVector* parent, ExeRecord record, bool moveOn)
{
    ObjectFields* type = exeRecord(record);
    const int position = getPosition();
    const auto size = static_cast<std::uint32_t>(type->getSize());
    if (position < 0 || !fits(static_cast<std::uint32_t>(position), size))
        throw EFormat(String::format("%s at 0x%x is cut by the end of the data (%u bytes)",
                                     type->getName().c_str(), position, m_size));
    const auto at = static_cast<std::uint32_t>(position);
    need(at, size);
    // The record fits, so the view need not measure it again.
    parent->add(
        make<ObjectProperties>(Ref<ObjectFields>(type), RecordData({m_data + at, m_size - at}, false, at,
                                                                   Ref<Interface>(m_source.get()))));
    if (moveOn)
        setPosition(static_cast<int>(at + size));
}

Ref<ObjectExe> ParserPE::newExe(const String& name) const
{
    return make<ObjectExe>(name, Ref<IByteArray>(m_source.get()));
}

// ---- images

Ref<ObjectExe> ParserPE::parseImage(const String& name)
{
    setName(name);
    setPosition(0);
    // Has to come before the first field is read by offset, since a partial source may not have
    // brought in the bytes yet.
    needHeaders();
    // A null result means the data is no image at all. Most damage found later is shown inside the
    // returned tree.
    if (m_size < 2 || getWordAt(0) != kMz)
        return nullptr;
    Ref<ObjectExe> exe = newExe(name);
    addView(exe.get(), ExeRecord::MSDOSHeader, true);
    const std::uint32_t newHeader = getDwordAt(60);
    // Old linkers wrote 0x40 at offset_reloc_table to mark a new header, but the loader looks
    // for "PE\0\0" at offset_new_header whatever that field holds.
    const bool peAtNewHeader = fits(newHeader, 4) && getDwordAt(static_cast<int>(newHeader)) == kPeSignature;
    // A plain MS-DOS program has neither the 0x40 mark nor a PE signature. Its relocations and
    // segments can lie anywhere in the file, so the whole of it is asked for.
    if (getWordAt(24) != 0x40 && !peAtNewHeader) {
        needAll();
        readMsDos(exe.get());
        return exe;
    }
    // Reached only when the 0x40 mark promises a new header whose offset points outside the data.
    if (!fits(newHeader, 4)) {
        addError(exe.get(), String::format("offset_new_header 0x%x lies outside the data (%u bytes)",
                                           newHeader, m_size));
        return exe;
    }
    const std::uint32_t signature = getDwordAt(static_cast<int>(newHeader));
    if (signature == kPeSignature) {
        m_coffHeaderPosition = newHeader + 4;
        // Decided before readCoffHeader, which acts on it. Putting the symbols off needs a source
        // that can be read again later, and no section that links to symbol nodes.
        m_symbolsOnDemand = m_source && !sectionsNeedSymbols();
        setPosition(static_cast<int>(m_coffHeaderPosition));
        readCoffHeader(exe.get());
        const auto optionalSize =
            static_cast<std::int16_t>(getWordAt(static_cast<int>(m_coffHeaderPosition + 16)));
        // The table follows the optional header, whatever size that claims: with the COFF header
        // at 0x84 and an optional header of 224 bytes, it starts at 0x84 + 20 + 224 = 0x178.
        m_sectionTablePosition = std::int64_t(m_coffHeaderPosition) + kCoffHeaderSize + optionalSize;
        if (optionalSize > 0)
            readOptionalHeader(exe.get());
        readSections(exe.get(),
                     static_cast<std::int16_t>(getWordAt(static_cast<int>(m_coffHeaderPosition + 2))));
        // Comes after the sections, because a symbol names a function only if its address lies in
        // code the model knows about.
        nameFunctionsBySymbols();
        exe->setResources(m_resources);
        exe->setImage(m_image);
        // The module browser, for the image file; a module read from memory has no file.
        if (m_image && !m_memoryImage)
            exe->add(make<ModulePE>(name));
    } else if ((signature & 0xFFFF) == kNeSignature) {
        setPosition(static_cast<int>(newHeader + 4));
        if (fits(newHeader + 4, 256))
            addView(exe.get(), ExeRecord::NEHeader, true);
        else
            addError(exe.get(), String::format("NEHeader at 0x%x is cut by the end of the data (%u bytes)",
                                               newHeader + 4, m_size));
    }
    return exe;
}

void ParserPE::needHeaders() const
{
    if (!m_partial)
        return;
    // The MS-DOS header, then the COFF header, the optional header as far as its directory
    // array reaches and the section table: what the parse reads by offset.
    need(0, 64);
    if (!fits(60, 4))
        return;
    // The offset at byte 60 leads to the four signature bytes, and the COFF header starts right
    // behind them.
    const std::uint32_t coff = getDwordAt(60) + 4u;
    need(coff - 4u, 4 + kCoffHeaderSize);
    if (!fits(coff, kCoffHeaderSize))
        return;
    // 224 bytes is a PE32 optional header with its 16 directory entries: 96 + 16 * 8.
    need(coff + kCoffHeaderSize, 224);
    const auto optionalSize = static_cast<std::int16_t>(getWordAt(static_cast<int>(coff + 16)));
    const auto count = static_cast<std::int16_t>(getWordAt(static_cast<int>(coff + 2)));
    const std::int64_t table = std::int64_t(coff) + kCoffHeaderSize + optionalSize;
    // Both counts are signed, so a negative table position or a count of zero or less asks for
    // nothing. Three sections ask for 120 bytes.
    if (table >= 0 && count > 0)
        need(static_cast<std::uint64_t>(table), std::uint64_t(count) * kSectionHeaderSize);
}

void ParserPE::readMsDos(ObjectExe* exe)
{
    m_image = make<ObjectFilePE>();
    m_image->setImageBase(0);
    m_image->setImageSize(kDosImageSize);
    // 16-bit code: the 32-bit discovery has nothing to find in it.
    m_image->setMachine(0);
    const std::uint32_t lastPage = getWordAt(2);
    // The header gives the number of 512-byte pages and the bytes used in the last one, where 0
    // means a full page. Three pages with 100 bytes in the last give 1536 - 412 = 1124.
    const std::uint32_t fileSize = getWordAt(4) * 512u - (lastPage != 0 ? 512u - lastPage : 0u);
    const std::uint32_t relocationTable = getWordAt(24);
    const std::uint32_t relocationCount = getWordAt(6);
    setPosition(static_cast<int>(relocationTable));
    readBinaryBlock(exe, "Relocations", static_cast<int>(relocationCount * 4));

    // The header's size is stored in units of 16 bytes.
    const std::int64_t headerEnd = std::int64_t(getWordAt(8)) * 16;
    const std::int64_t tableEnd = std::int64_t(relocationTable) + relocationCount * 4;
    std::uint64_t imageSize = fileSize;
    // Space between the end of the relocations and the end of the header is read as a segment
    // table: 6 bytes, then records of 12. Without such a gap no segments are read, and the image
    // size stays that of the file.
    if (headerEnd != tableEnd) {
        auto sections = make<ObjectVector>("Sections");
        exe->add(sections);
        setPosition(static_cast<int>(std::min<std::int64_t>(tableEnd, m_size)));
        readBinaryBlock(sections.get(), "Sections", 6);
        // With a header of 512 bytes and relocations ending at 64, 442 bytes remain, which is room
        // for 36 records. A gap below 6 bytes gives none.
        const std::int64_t room = headerEnd - tableEnd - 6;
        const std::int64_t count = room >= 0 ? room / 12 : 0;
        // The segments' bytes follow the header one after another, so this file position moves on
        // by each segment's size.
        std::uint64_t load = static_cast<std::uint64_t>(headerEnd);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint32_t at = static_cast<std::uint32_t>(getPosition());
            if (!fits(at, 12)) {
                addError(sections.get(),
                         String::format("segment %lld at 0x%x lies outside the data (%u bytes)",
                                        static_cast<long long>(i), at, m_size));
                break;
            }
            addView(sections.get(), ExeRecord::Segment, true);
            // A real-mode address: the segment word times 16 plus the offset word, so 0x0010 and
            // 0x0004 give 0x104.
            const std::uint32_t va =
                getWordAt(static_cast<int>(at + 2)) * 16u + getWordAt(static_cast<int>(at));
            const std::uint32_t size = getWordAt(static_cast<int>(at + 4));
            const std::uint64_t start = std::min<std::uint64_t>(load, m_size);
            // The start is cut to the data's size first, so the length left cannot wrap. A segment
            // that is cut keeps its claimed size but gets only the bytes held. The last value is
            // what has to be added to an address to get its file position.
            SectionRange range{va, size, span(start, std::min<std::uint64_t>(size, m_size - start)),
                               static_cast<std::int64_t>(load) - va};
            // A type word of 2 goes to the model as code with an unnamed method at its start;
            // other segments become a plain range with one static object over them.
            if (getWordAt(static_cast<int>(at + 6)) == 2) {
                m_image->addCodeSection(range);
                m_image->addMethod(m_image->newMethod(String(), va).get());
            } else {
                m_image->addSectionRange(range);
                m_image->createStaticObject(va, size);
            }
            // The image must reach to the end of its highest segment, which can lie beyond the
            // size worked out from the pages.
            imageSize = std::max<std::uint64_t>(imageSize, std::uint64_t(va) + size);
            load += size;
        }
    }
    m_image->setImageBase(0);
    m_image->setImageSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(imageSize, UINT32_MAX)));
    // CS and IP from the header, combined like the segment addresses above.
    m_image->setEntryPoint(getWordAt(22) * 16u + getWordAt(20));
    exe->setImage(m_image);
}

// Expects the position right behind the COFF header, where readCoffHeader leaves it. It creates
// m_image, so a file without an optional header gets no model, and readSections then skips what
// needs one.
void ParserPE::readOptionalHeader(ObjectVector* parent)
{
    const auto start = static_cast<std::uint32_t>(getPosition());
    const std::uint16_t magic = fits(start, 2) ? getWordAt(static_cast<int>(start)) : 0;
    if (magic == kMagicPe32Plus) {
        // PE32+ has no BaseOfData: those four bytes are the low half of its 64-bit ImageBase.
        addView(parent, ExeRecord::StandardHeader64, true);
        parent->add(make<ObjectPropString>(
            "PE32+", "the optional header from ImageBase on (64-bit fields) is not shown"));
        parent->add(make<ObjectPropString>("Data Directories", "not shown for PE32+ images"));
    } else {
        addView(parent, ExeRecord::StandardHeader, true);
    }
    std::uint64_t base = 0;
    std::uint64_t imageSize = m_size;
    if (magic == kMagicPe32) {
        addView(parent, ExeRecord::Header32, true);
        // The standard part takes 28 bytes, so ImageBase lies at 28, SizeOfImage at 56 and
        // SizeOfHeaders at 60.
        m_imageBase = getDwordAt(static_cast<int>(start + 28));
        base = m_imageBase;
        // SizeOfImage goes to the model only: reads stay limited by the bytes held.
        imageSize = getDwordAt(static_cast<int>(start + 28 + 28));
        m_headersSize = getDwordAt(static_cast<int>(start + 28 + 32));
    } else if (m_memoryImage) {
        // The header's own ImageBase, never the address of our copy of the bytes.
        if (fits(start + 24, 8))
            base = getQwordAt(static_cast<int>(start + 24));
        // With a single page held, its size says nothing about the module's extent. That is
        // estimated from the header's sizes of code, initialized and uninitialized data, plus one
        // page for the headers.
        if (m_size == ObjectFilePE::kPageSize)
            imageSize = std::uint64_t(getDwordAt(static_cast<int>(start + 4))) +
                        getDwordAt(static_cast<int>(start + 8)) + getDwordAt(static_cast<int>(start + 12)) +
                        ObjectFilePE::kPageSize;
    }
    m_image = make<ObjectFilePE>();
    m_image->setMemoryImage(m_memoryImage);
    m_image->setImageBase(base);
    m_image->setImageSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(imageSize, UINT32_MAX)));
    if (fits(m_coffHeaderPosition, 2))
        m_image->setMachine(getWordAt(static_cast<int>(m_coffHeaderPosition)));
}

void ParserPE::readSections(ObjectVector* exe, int count)
{
    m_sections = make<ObjectVectorPE>("Sections");
    const auto optionalSize =
        static_cast<std::int16_t>(getWordAt(static_cast<int>(m_coffHeaderPosition + 16)));
    const std::uint32_t optional = m_coffHeaderPosition + kCoffHeaderSize;
    const std::int64_t table = m_sectionTablePosition;
    std::int64_t held = 0;
    // Whole headers between the table's start and the end of the data. The arithmetic is signed
    // because the optional header's size can be negative and move the table below zero.
    if (table >= 0 && table <= std::int64_t(m_size))
        held = (std::int64_t(m_size) - table) / kSectionHeaderSize;
    // A claim of 5 with room for 3 reads 3, and the error item at the end names both numbers. A
    // negative claim reads none.
    const int n = static_cast<int>(std::clamp<std::int64_t>(count, 0, held));
    if (m_image) {
        // A pass over all sections before anything else: the directories are given by virtual
        // address and can point into any section, not just the one being shown.
        for (int i = 0; i < n; ++i)
            classifySection(static_cast<std::uint32_t>(table + std::int64_t(i) * kSectionHeaderSize));
        if (optionalSize != 0 && fits(optional, 20))
            m_image->setEntryPoint(getDwordAt(static_cast<int>(optional + 16)));
    }
    // The directories below the code come first, read once the sections can be addressed.
    auto first = make<ObjectVector>(".first");
    // The upper bound is BaseOfCode, at byte 20 of the optional header, so this covers directories
    // that belong to no section's range below the code.
    if (optionalSize != 0 && fits(optional, 24))
        readDataDirectories(first.get(), 0, getDwordAt(static_cast<int>(optional + 20)));
    if (!first->isEmpty())
        m_sections->add(first);
    // Set only now, since the directory reads above may have moved the position. readSection takes
    // its header from here and moves it on by 40.
    if (n > 0)
        setPosition(static_cast<int>(table));
    for (int index = 1; index <= n; ++index)
        readSection(m_sections.get(), index);
    finishRelocationBlocks();
    if (count > n)
        addError(m_sections.get(),
                 String::format(
                     "section table: %d headers of 40 bytes at 0x%llx, %d of them in the data (%u bytes)",
                     count, static_cast<long long>(table), n, m_size));
    exe->add(m_sections);
}

void ParserPE::classifySection(std::uint32_t header)
{
    const std::uint32_t virtualSize = getDwordAt(static_cast<int>(header + 8));
    const std::uint32_t address = getDwordAt(static_cast<int>(header + 12));
    const std::uint32_t rawSize = getDwordAt(static_cast<int>(header + 16));
    const std::uint32_t rawPointer = getDwordAt(static_cast<int>(header + 20));
    // A loaded module lies at its virtual addresses with its virtual size; a file has the raw size
    // at the raw pointer.
    const std::uint32_t size = m_memoryImage ? virtualSize : rawSize;
    if (size == 0) {
        // Zero-filled data (.bss): part of the image's map, with no bytes to read.
        if (virtualSize != 0)
            m_image->addSectionRange(SectionRange{address, virtualSize, {}, 0});
        return;
    }
    // The model gets the section's bytes as far as the data holds them; those of a section it
    // keeps no bytes of are read when a directory points into them.
    const std::uint64_t offset = std::min<std::uint64_t>(m_memoryImage ? address : rawPointer, m_size);
    // The offset is already cut to the data's size, so this cannot wrap. A section of 0x600 bytes
    // at 0x400 in a file of 0x800 holds 0x400 bytes.
    const std::uint64_t held = std::min<std::uint64_t>(size, m_size - offset);
    // The last value turns an address into a position in the data: raw pointer 0x400 at address
    // 0x1000 gives -0xC00, so 0x1010 is found at 0x410. A loaded module needs no shift.
    SectionRange range{address,
                       size,
                       {m_data + offset, static_cast<std::size_t>(held)},
                       m_memoryImage ? 0 : std::int64_t(rawPointer) - address};
    // The directories' reads: the section's whole range, its bytes as far as the file holds them.
    SectionRange whole = range;
    // Takes the larger size, so an address in either extent finds its section, while the bytes
    // stop at the virtual size because the rest is file padding. Virtual 0x1234 and raw 0x1400
    // give a size of 0x1400 with 0x1234 bytes.
    whole.size = std::max(virtualSize, size);
    if (virtualSize != 0 && !m_memoryImage)
        whole.bytes = whole.bytes.first(std::min<std::size_t>(whole.bytes.size(), virtualSize));
    m_rvaSections.push_back(whole);
    const String name = boundedText(span(header, 8));
    // The section's name decides before its flags do: ".text" becomes the text section even
    // without the code flag 0x20, which is asked about only for names not known here. Whatever is
    // left is just mapped.
    void (ObjectFilePE::*add)(const SectionRange&) = &ObjectFilePE::addSectionRange;
    if (name == ".text")
        add = &ObjectFilePE::setTextSection;
    else if (name == ".rdata")
        add = &ObjectFilePE::setRDataSection;
    else if (name == ".data")
        add = &ObjectFilePE::setDataSection;
    else if (name == ".reloc")
        add = &ObjectFilePE::setRelocSection;
    else if (sectionName(header) == ".eh_frame") // a long name: "/4" and the string table
        add = &ObjectFilePE::setUnwindSection;
    else if (getDwordAt(static_cast<int>(header + 36)) & 0x20)
        add = &ObjectFilePE::addCodeSection;
    // The model reads the bytes of every section but those it only maps.
    if (add != &ObjectFilePE::addSectionRange)
        need(offset, held);
    (m_image.get()->*add)(range);
}

String ParserPE::sectionName(std::uint32_t header) const
{
    const String raw = boundedText(span(header, 8));
    // "/n": a long name kept at offset n of the string table, as object files and images
    // with debug sections write them.
    std::uint64_t offset = 0;
    // "/4" gives the first string, as the table's own size takes its first four bytes. Without a
    // measured string table, or with other characters than digits, the stored name is kept.
    // readCoffHeader must therefore have run before.
    if (raw.length() > 1 && raw.view()[0] == '/' && m_stringTableEnd != 0 &&
        parseDecimal(String(raw.view().substr(1)), offset))
        return stringTableText(offset);
    return raw;
}

void ParserPE::readSection(ObjectVector* sections, int index)
{
    const auto header = static_cast<std::uint32_t>(getPosition());
    auto node = make<IndexedVectorPE>(sectionName(header), index);
    addView(node.get(), ExeRecord::SectionHeader, false);
    setPosition(static_cast<int>(header + kSectionHeaderSize));

    // The pointers to relocations and line numbers lie at 24 and 28, their counts at 32 and 34.
    // Both link to symbol nodes, so the symbols must be in place already; sectionsNeedSymbols
    // tests these same counts for that reason.
    if (const std::uint16_t relocations = getWordAt(static_cast<int>(header + 32)))
        readRelocations(node.get(), getDwordAt(static_cast<int>(header + 24)), relocations);
    if (const std::uint16_t lines = getWordAt(static_cast<int>(header + 34)))
        readLineNumbers(node.get(), getDwordAt(static_cast<int>(header + 28)), lines);

    const std::uint32_t virtualSize = getDwordAt(static_cast<int>(header + 8));
    const std::uint32_t address = getDwordAt(static_cast<int>(header + 12));
    const std::uint32_t rawSize = getDwordAt(static_cast<int>(header + 16));
    const std::uint32_t rawPointer = getDwordAt(static_cast<int>(header + 20));
    if ((m_memoryImage ? virtualSize : rawSize) != 0) {
        // An object file's sections usually have no virtual size, and then the raw size gives the
        // range.
        readDataDirectories(node.get(), address, virtualSize ? virtualSize : rawSize);
        const String name = boundedText(span(header, 8));
        const bool directives = name == ".drectve";
        if (directives || name == ".debug$S" || name == ".debug$T") {
            if (!fits(rawPointer, rawSize))
                addError(node.get(), String::format("%s: %u bytes at 0x%x lie outside the data (%u bytes)",
                                                    name.c_str(), rawSize, rawPointer, m_size));
            else if (directives)
                node->add(make<ObjectString>(
                    String(reinterpret_cast<const char*>(span(rawPointer, rawSize).data()), rawSize)));
            else
                readDebugSection(node.get(), name, rawPointer, rawSize);
        }
    }
    sections->add(node);
}

void ParserPE::readRelocations(ObjectVector* node, std::uint32_t pointer, std::uint32_t count)
{
    auto relocations = make<ObjectVectorPE>("Relocations");
    node->add(relocations);
    // Whole records of 10 bytes from the pointer to the end of the data; a pointer past the end
    // gives 0 and does not wrap.
    std::uint32_t held = pointer <= m_size ? (m_size - pointer) / 10 : 0;
    if (held < count)
        addError(relocations.get(),
                 String::format("%u relocations at 0x%x, %u of them in the data (%u bytes)", count, pointer,
                                held, m_size));
    ObjectFields* type = exeRecord(ExeRecord::Relocation);
    for (std::uint32_t i = 0; i < std::min(count, held); ++i) {
        const auto bytes = span(std::uint64_t(pointer) + i * 10, 10);
        auto relocation = make<ObjectVectorPE>(type->getName());
        binformats::appendRecordFields(relocation.get(), type, bytes, false);
        // The four bytes at 4 are an index into the symbol table. The symbol's own node is added,
        // shared with the table; an index that matches no symbol adds nothing.
        if (SymbolVectorPE* symbol = findSymbol(dword(bytes, 4)))
            relocation->add(Ref<Object>(symbol));
        relocations->add(relocation);
    }
}

void ParserPE::readLineNumbers(ObjectVector* node, std::uint32_t pointer, std::uint32_t count)
{
    auto lines = make<ObjectVectorPE>("Line Numbers");
    node->add(lines);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t(pointer) + i * 6;
        // Tested for each record, so those that are held are shown before the error item.
        if (!fits(at, 6)) {
            addError(lines.get(), String::format("line number %u at 0x%llx lies outside the data (%u bytes)",
                                                 i, static_cast<unsigned long long>(at), m_size));
            break;
        }
        const auto bytes = span(at, 6);
        // A line number of 0 marks the start of a function. The first four bytes are then a symbol
        // index and not an address, hence the other layout and the link to the symbol.
        if (word(bytes, 4) != 0) {
            binformats::appendRecordFields(lines.get(), exeRecord(ExeRecord::LineNumber), bytes, false);
        } else {
            binformats::appendRecordFields(lines.get(), exeRecord(ExeRecord::LineNumber2), bytes, false);
            if (SymbolVectorPE* symbol = findSymbol(dword(bytes, 0)))
                lines->add(Ref<Object>(symbol));
        }
    }
}

// ---- COFF headers, symbols and object files

std::uint32_t ParserPE::readCoffHeader(ObjectVector* parent)
{
    const std::uint32_t header = m_coffHeaderPosition;
    setPosition(static_cast<int>(header));
    if (!fits(header, kCoffHeaderSize))
        throw EFormat(
            String::format("COFF header at 0x%x is cut by the end of the data (%u bytes)", header, m_size));
    addView(parent, ExeRecord::COFFHeader, true);
    const auto symbolCount = static_cast<std::int32_t>(getDwordAt(static_cast<int>(header + 12)));
    if (symbolCount <= 0) {
        // A stripped image keeps its string table for the long section names ("/4").
        const std::uint32_t table = getDwordAt(static_cast<int>(header + 8));
        if (symbolCount == 0 && table != 0 && fits(table, 4)) {
            m_stringTablePosition = table;
            measureStringTable(table);
        }
        return header;
    }
    // The position right behind the header is kept, because reading symbols moves it and
    // readOptionalHeader starts from it.
    const int position = getPosition();
    const std::uint32_t table = getDwordAt(static_cast<int>(header + 8));
    // The string table has no pointer of its own; it follows the last symbol. Ten symbols at
    // 0x1000 put it at 0x1000 + 180 = 0x10B4.
    m_stringTablePosition = std::uint64_t(table) + std::uint64_t(symbolCount) * kSymbolSize;
    // A damaged symbol table becomes an error item under the header, and the sections are still
    // read.
    try {
        if (!fits(table, std::uint64_t(symbolCount) * kSymbolSize))
            throw EFormat(
                String::format("symbol table: %d records of 18 bytes at 0x%x run past the end of the "
                               "data (%u bytes)",
                               symbolCount, table, m_size));
        if (m_symbolsOnDemand) {
            parent->add(newSymbolTableOnDemand(table, static_cast<std::uint32_t>(symbolCount)));
        } else {
            auto symbols = make<ObjectVectorPE>("Symbols");
            readSymbolTable(symbols.get(), table, static_cast<std::uint32_t>(symbolCount));
            parent->add(symbols);
        }
    } catch (const EFormat& e) {
        addError(parent, "Symbols: " + e.getMessage());
    }
    setPosition(position);
    return header;
}

void ParserPE::readSymbolTable(ObjectVector* symbols, std::uint32_t table, std::uint32_t count)
{
    // The strings come before the symbols, since reading them sets the table's end, and without
    // that symbolName gives an empty string for a long name.
    auto strings = make<binformats::ObjectVectorMem>(
        "String Table", static_cast<int>(std::min<std::uint64_t>(m_stringTablePosition, INT32_MAX)));
    readStringTable(strings.get(), static_cast<std::uint32_t>(m_stringTablePosition));
    symbols->add(strings);
    readSymbols(symbols, table, count);
}

Ref<Object> ParserPE::newSymbolTableOnDemand(std::uint32_t table, std::uint32_t count)
{
    // What the table's nodes would give the rest of the read: the string table's end (long
    // section names) and the names of functions.
    measureStringTable(static_cast<std::uint32_t>(m_stringTablePosition));
    // Nodes are built only later and by another parser, so this one's index stays empty and
    // findSymbol finds nothing.
    m_symbolIndex.clear();
    m_functionSymbols.clear();
    // The names of functions are read when the image model is first asked for one.
    m_deferredSymbols = {table, count};
    // The bytes stay held by the tree's record views as well.
    Ref<IByteArray> source(m_source.get());
    const bool memoryImage = m_memoryImage;
    const std::uint64_t strings = m_stringTablePosition;
    // The function works on copies and a reference to the source, not on this parser, which may be
    // gone by the time the node is opened. The string table's position is the one piece of parser
    // state readSymbolTable needs besides its arguments.
    return make<SymbolTablePE>([source, memoryImage, strings, table, count]() -> Ref<VectorObject> {
        ParserPE reader(source.get(), memoryImage);
        reader.m_stringTablePosition = strings;
        auto symbols = make<ObjectVectorPE>("Symbols");
        try {
            reader.readSymbolTable(symbols.get(), table, count);
        } catch (const IOException& e) {
            // A damaged table, or a file cut since the tree was read.
            addError(symbols.get(), "Symbols: " + e.getMessage());
        }
        return symbols;
    });
}

// Runs before m_sectionTablePosition is set, so it works out the table's place itself.
bool ParserPE::sectionsNeedSymbols() const
{
    const std::uint32_t coff = m_coffHeaderPosition;
    if (!fits(coff, kCoffHeaderSize))
        return false;
    const auto optionalSize = static_cast<std::int16_t>(getWordAt(static_cast<int>(coff + 16)));
    const std::int64_t table = std::int64_t(coff) + kCoffHeaderSize + optionalSize;
    const int count = static_cast<std::int16_t>(getWordAt(static_cast<int>(coff + 2)));
    for (int i = 0; i < count; ++i) {
        const std::int64_t header = table + std::int64_t(i) * kSectionHeaderSize;
        // Headers that are not in the data cannot ask for symbols; readSections leaves them out as
        // well.
        if (header < 0 || !fits(static_cast<std::uint64_t>(header), kSectionHeaderSize))
            break;
        if (getWordAt(static_cast<int>(header + 32)) != 0 || getWordAt(static_cast<int>(header + 34)) != 0)
            return true;
    }
    return false;
}

void ParserPE::measureStringTable(std::uint32_t position)
{
    if (!fits(position, 4))
        return;
    // The size counts its own four bytes, so anything below 4 is taken as an empty table. At
    // 0x10B4 a size of 100 ends the table at 0x1118. When the size itself cannot be read,
    // m_stringTableEnd is left as it is.
    const std::uint32_t size = dword(span(position, 4), 0);
    m_stringTableEnd =
        std::min<std::uint64_t>(std::uint64_t(position) + std::max<std::uint32_t>(size, 4), m_size);
}

String ParserPE::symbolName(std::span<const std::uint8_t> record) const
{
    // Four zero bytes mean a long name, with its string table offset in the next four. Otherwise
    // the name is stored in the eight bytes, which need no terminator when all are used.
    if (dword(record, 0) == 0)
        return m_stringTableEnd ? stringTableText(dword(record, 4)) : String();
    return boundedText(record.subspan(0, 8));
}

// The name is null when no node has been built for the symbol, and it is then decoded from the
// record, but only for symbols that are kept.
void ParserPE::noteFunctionSymbol(std::span<const std::uint8_t> record, std::uint32_t aux, const String* name)
{
    // A function's type has the derived type "function" (2) in bits 4 and 5. An external
    // symbol of another type (an assembly routine's label) still names the code it marks.
    const int section = static_cast<std::int16_t>(word(record, 12));
    const bool function = (word(record, 14) & 0x30) == 0x20 && (record[16] == 2 || record[16] == 3);
    // Section numbers count from 1; 0 and negative ones mark undefined, absolute and debug
    // symbols, which have no address in a section. The function flag is kept so that a later step
    // can tell a typed function from a mere label.
    if (section > 0 && (function || (record[16] == 2 && aux == 0)))
        m_functionSymbols.push_back({section, dword(record, 8), name ? *name : symbolName(record), function});
}

void ParserPE::readStringTable(ObjectVector* node, std::uint32_t position)
{
    // Added with 0 so that it stands above the strings, and filled in once they are counted.
    auto count = make<ObjectPropInt>("Count", 0);
    node->add(count);
    if (!fits(position, 4)) {
        node->add(make<ObjectPropInt>("Size", 0));
        addError(node, String::format("the string table at 0x%x lies outside the data (%u bytes)", position,
                                      m_size));
        return;
    }
    const std::uint32_t size = dword(span(position, 4), 0);
    node->add(make<ObjectPropInt>("Size", static_cast<int>(size)));
    std::uint64_t end = std::uint64_t(position) + std::max<std::uint32_t>(size, 4);
    if (end > m_size) {
        addError(node,
                 String::format("the string table's size %u at 0x%x runs past the end of the data (%u bytes)",
                                size, position, m_size));
        end = m_size;
    }
    m_stringTableEnd = end;
    // The node must really be an ObjectVectorMem, as readSymbolTable makes it; the cast does not
    // test that.
    auto* strings = static_cast<binformats::ObjectVectorMem*>(node);
    int n = 0;
    // Strings are labelled with their offset from the table's start, as symbols refer to them, so
    // the first one is 4. An empty string counts too and moves on by one byte.
    for (std::uint64_t p = std::uint64_t(position) + 4; p < end; ++n) {
        String text = boundedText(span(p, end - p));
        const std::size_t length = text.size();
        strings->addStringAt(std::move(text), static_cast<int>(p - position));
        p += length + 1;
    }
    count->setValue(n);
}

String ParserPE::stringTableText(std::uint64_t offset) const
{
    const std::uint64_t at = m_stringTablePosition + offset;
    // Offsets below 4 would point into the size field. A bad offset gives this message in place of
    // the name, so the tree shows it where the name would stand.
    if (m_stringTableEnd == 0 || offset < 4 || at >= m_stringTableEnd)
        return String::format("(string table offset %llu lies outside the table)",
                              static_cast<unsigned long long>(offset));
    return boundedText(span(at, m_stringTableEnd - at));
}

void ParserPE::readSymbols(ObjectVector* node, std::uint32_t position, std::uint32_t count)
{
    m_symbols = dynamic_cast<ObjectVectorPE*>(node);
    m_symbolIndex.clear();
    m_functionSymbols.clear();
    // The count is within reason here: readCoffHeader has checked that so many records lie in the
    // data.
    m_symbolIndex.reserve(count);
    std::uint64_t p = position;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto record = span(p, kSymbolSize);
        String name = symbolName(record);
        // The index counts auxiliary records too, because relocations refer to symbols that way. A
        // symbol 0 with one auxiliary record is followed by symbol 2, so m_symbolIndex has gaps
        // but stays in rising order, which findSymbol needs.
        auto symbol =
            make<SymbolVectorPE>(static_cast<int>(i), name, static_cast<std::int16_t>(word(record, 12)));
        symbol->add(make<ObjectString>(std::move(name)));
        setPosition(static_cast<int>(p));
        addView(symbol.get(), ExeRecord::Symbol, true);
        p += kSymbolSize;
        // Auxiliary records are part of the table: never more than it has left.
        const std::uint32_t aux = std::min<std::uint32_t>(record[17], count - i - 1);
        if (aux > 0) {
            readAuxiliary(symbol.get(), record[16], static_cast<std::uint32_t>(p), aux);
            p += std::uint64_t(aux) * kSymbolSize;
            i += aux;
        }
        m_symbolIndex.push_back(symbol.get());
        node->add(symbol);
        // The local name has been moved into the node's text by now, so the symbol's own copy is
        // passed.
        noteFunctionSymbol(record, aux, &symbol->getSymbolName());
    }
}

namespace {

// The name a C programmer wrote: without the underscore 32-bit C names carry, and without the
// "@" and argument bytes of a stdcall or fastcall name. Others stay as stored.
String sourceName(const String& stored)
{
    // "_main" gives "main", "_Sleep@4" gives "Sleep" and "@f@8" gives "f".
    std::string_view name = stored.view();
    const bool fastcall = name.starts_with('@');
    if (!name.starts_with('_') && !fastcall)
        return stored;
    name.remove_prefix(1);
    const auto at = name.rfind('@');
    // Only an "@" with nothing but digits behind it is an argument count, so "_a@b" becomes "a@b".
    // A name that starts with "@" but has no such count is no fastcall name and is returned
    // unchanged.
    if (at != std::string_view::npos && at > 0 && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string_view::npos)
        name = name.substr(0, at);
    else if (fastcall)
        return stored;
    // A lone underscore would leave nothing, so it stays as it is.
    return name.empty() ? stored : String(name);
}

// The bytes of arguments a stdcall import pops, as the symbol of its slot gives them
// ("__imp__Sleep@4"); none for another symbol.
std::optional<std::uint32_t> importArgumentBytes(const String& stored)
{
    std::string_view name = stored.view();
    if (!name.starts_with("__imp__"))
        return std::nullopt;
    const auto at = name.rfind('@');
    // The prefix is 7 characters long, and there must be a name between it and the "@". One to
    // three digits are accepted, so the number stays below 1000. In "__imp__Sleep@4" the "@" is at
    // 12 and the result is 4.
    if (at == std::string_view::npos || at <= 7 || at + 1 >= name.size() || at + 4 < name.size())
        return std::nullopt;
    std::uint32_t bytes = 0;
    for (const char c : name.substr(at + 1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        bytes = bytes * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return bytes;
}

} // namespace

// The walk of readSymbols without its nodes; both must step over auxiliary records in the same
// way. It does not test the range: that was done in readCoffHeader before the symbols were put
// off. The string table must be measured first, or long names come out empty.
void ParserPE::noteFunctionSymbols(std::uint32_t table, std::uint32_t count)
{
    std::uint64_t p = table;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto record = span(p, kSymbolSize);
        const std::uint32_t aux = std::min<std::uint32_t>(record[17], count - i - 1);
        p += kSymbolSize + std::uint64_t(aux) * kSymbolSize;
        i += aux;
        noteFunctionSymbol(record, aux, nullptr);
    }
}

std::vector<ObjectFilePE::SymbolNaming> ParserPE::functionSymbolNames(const ObjectFilePE& image) const
{
    std::vector<ObjectFilePE::SymbolNaming> names;
    const std::int64_t table = m_sectionTablePosition;
    const int sections = getWordAt(static_cast<int>(m_coffHeaderPosition + 2));
    for (const FunctionSymbol& symbol : m_functionSymbols) {
        if (symbol.section > sections)
            continue;
        // Section numbers count from 1, the headers from 0.
        const std::int64_t header = table + std::int64_t(symbol.section - 1) * kSectionHeaderSize;
        if (header < 0 || !fits(static_cast<std::uint64_t>(header), kSectionHeaderSize))
            continue;
        // A symbol's value is its offset in the section: 0x20 in a section at 0x1000 gives 0x1020.
        const std::uint32_t address = getDwordAt(static_cast<int>(header + 12)) + symbol.value;
        // An address in code gets the name. Elsewhere only the slot of a stdcall import is of use:
        // it passes on its argument bytes with an empty name.
        if (image.isCodeAddress(address))
            names.push_back({address, sourceName(symbol.name), symbol.function});
        else if (const auto bytes = importArgumentBytes(symbol.name))
            names.push_back({address, String(), false, *bytes});
    }
    return names;
}

void ParserPE::nameFunctionsBySymbols()
{
    if (!m_image)
        return;
    if (m_deferredSymbols) {
        // The same reading later, from the same bytes (which the image's tree holds).
        Ref<IByteArray> source(m_source.get());
        const bool memoryImage = m_memoryImage;
        const std::uint64_t strings = m_stringTablePosition;
        const std::uint32_t coff = m_coffHeaderPosition;
        const std::int64_t sectionTable = m_sectionTablePosition;
        const DeferredSymbols symbols = *m_deferredSymbols;
        // Called when the model first wants names, possibly after this parser is gone, so it uses
        // the copies made above.
        m_image->setSymbolNamesReader([=](const ObjectFilePE& image) {
            ParserPE reader(source.get(), memoryImage);
            reader.m_stringTablePosition = strings;
            // The new parser has read no headers, so the positions functionSymbolNames works from
            // are set by hand. The string table is measured before the symbols are walked because
            // their names may lie in it.
            reader.m_coffHeaderPosition = coff;
            reader.m_sectionTablePosition = sectionTable;
            reader.measureStringTable(static_cast<std::uint32_t>(strings));
            reader.noteFunctionSymbols(symbols.table, symbols.count);
            return reader.functionSymbolNames(image);
        });
        return;
    }
    for (const ObjectFilePE::SymbolNaming& naming : functionSymbolNames(*m_image))
        m_image->addSymbolNaming(naming);
}

void ParserPE::readAuxiliary(ObjectVector* symbol, int storageClass, std::uint32_t position,
                             std::uint32_t count)
{
    setPosition(static_cast<int>(position));
    // Classes 2, 3 and 101 show one auxiliary record even if there are more. The caller steps over
    // all of them by their count, so the position left here does not matter to it.
    switch (storageClass) {
    case 2:
        addView(symbol, ExeRecord::SymbolAuxFunctionDef, false);
        break;
    case 3:
        addView(symbol, ExeRecord::SymbolAuxSection, false);
        break;
    case 101:
        addView(symbol, ExeRecord::SymbolAuxFunction, false);
        break;
    case 103:
        // A long file name runs on into the following auxiliary records.
        symbol->add(make<ObjectString>(boundedText(span(position, std::uint64_t(count) * kSymbolSize))));
        break;
    default:
        need(position, std::uint64_t(count) * kSymbolSize);
        readBinaryBlock(symbol, exeRecordName(ExeRecord::AuxSymbolEntry),
                        static_cast<int>(count * kSymbolSize));
        break;
    }
}

SymbolVectorPE* ParserPE::findSymbol(std::int64_t index) const
{
    // A binary search over the rising indices. It can stop at a later symbol, so the index is
    // compared again: asking for 1, an auxiliary record of symbol 0, finds symbol 2 and gives
    // null.
    auto found = std::lower_bound(m_symbolIndex.begin(), m_symbolIndex.end(), index,
                                  [](const SymbolVectorPE* s, std::int64_t i) { return s->getIndex() < i; });
    return found != m_symbolIndex.end() && (*found)->getIndex() == index ? *found : nullptr;
}

void ParserPE::attachSymbolsToSections()
{
    if (!m_sections)
        return;
    for (SymbolVectorPE* symbol : m_symbolIndex) {
        // Section number 1 is the first child. Numbers of 0 and below, and those past the last
        // child, belong to no section shown here.
        const int k = symbol->getSectionNumber();
        if (k >= 1 && k <= m_sections->size())
            if (auto* section = asKindOf<ObjectVector>(m_sections->get(k - 1)))
                section->add(Ref<Object>(symbol));
    }
}

bool ParserPE::readCoffObject(ObjectVector* node, int headerPosition)
{
    m_coffHeaderPosition = static_cast<std::uint32_t>(headerPosition);
    // The symbols come first because the relocations read with the sections link to their nodes,
    // and they are attached last, once there are section nodes to hold them.
    readCoffHeader(node);
    const auto optionalSize = static_cast<std::int16_t>(getWordAt(headerPosition + 16));
    m_sectionTablePosition = std::int64_t(headerPosition) + kCoffHeaderSize + optionalSize;
    if (optionalSize > 0)
        readOptionalHeader(node);
    readSections(node, static_cast<std::int16_t>(getWordAt(headerPosition + 2)));
    attachSymbolsToSections();
    return true;
}

void ParserPE::refuseOtherMachine(std::uint16_t machine) const
{
    throw EFormat(String::format("COFF machine 0x%X is not read", machine));
}

Ref<ObjectExe> ParserPE::parseObjectFile(const String& name)
{
    setName(name);
    if (m_size < 2)
        return nullptr;
    const std::uint16_t machine = getWordAt(0);
    if (machine != kMachineI386) {
        // Another machine's object file (no optional header) is named; other bytes are no object.
        const bool known = std::find(std::begin(kOtherMachines), std::end(kOtherMachines), machine) !=
                           std::end(kOtherMachines);
        // The machine value alone is weak evidence, so a whole header and an optional header size
        // of 0 are asked for as well. The exception says the format is known but refused, while
        // null leaves the data to other readers.
        if (known && fits(0, kCoffHeaderSize) && getWordAt(16) == 0)
            refuseOtherMachine(machine);
        return nullptr;
    }
    Ref<ObjectExe> exe = newExe(name);
    readCoffObject(exe.get(), 0);
    exe->setImage(m_image);
    return exe;
}

Ref<ObjectExe> ParserPE::parseDbgFile(const String& name)
{
    setName(name);
    ParseDBG reader;
    reader.setData(m_data, static_cast<int>(m_size));
    if (!reader.isDbgFile())
        return nullptr;
    Ref<ObjectExe> exe = newExe(name);
    reader.readDbgFile(exe.get());
    exe->setImage(m_image);
    return exe;
}

void ParserPE::readDebugSection(ObjectVector* node, const String& name, std::uint32_t pointer,
                                std::uint32_t size)
{
    // The bytes are used through m_data directly below, so they have to be brought in first.
    need(pointer, size);
    node->add(
        make<ObjectBinaryVector>(name, m_data + pointer, pointer, size, Ref<Interface>(m_source.get())));
    // Current compilers start these sections with a signature word (4 and on) and a layout of
    // their own, shown as its bytes alone; older ones start with a symbol record.
    if (size >= 4 && loadLE32(m_data + pointer) <= 4) {
        node->add(make<ObjectPropString>("Signature", String::format("%u, %u bytes (this layout is not read)",
                                                                     loadLE32(m_data + pointer), size)));
        return;
    }
    // The reader sees the section as its whole block, so the positions in its views count from the
    // section's start and not from the file's. Only the first record is read.
    ParseDBG reader;
    reader.setData(m_data + pointer, static_cast<int>(size));
    reader.readSymbolRecord(node);
}

// ---- libraries

Ref<ObjectExe> ParserPE::parseLibrary(const String& name)
{
    setName(name);
    if (m_size < 8 || std::memcmp(m_data, "!<arch>\n", 8) != 0)
        return nullptr;
    Ref<ObjectExe> exe = newExe(name);
    setPosition(8);
    // Both linker members are named "/", so only their order tells them apart; the flag marks the
    // archive's first member.
    readLibraryMember(exe.get(), true);
    while (static_cast<std::uint32_t>(getPosition()) < m_size)
        if (!readLibraryMember(exe.get(), false))
            break;
    // A member that could not be read leaves the position at or behind its header, and whatever
    // follows is shown as one block.
    if (static_cast<std::uint32_t>(getPosition()) < m_size)
        readBinaryBlock(exe.get(), "Unparsed", static_cast<int>(m_size - getPosition()));
    exe->setImage(m_image);
    return exe;
}

String ParserPE::memberName(const String& name) const
{
    // GNU archivers end a short name with "/" so that it may hold blanks; "/" and "//" are the
    // linker and long-names members, "/n" a long name.
    const std::string_view text = name.view();
    // "foo.obj/" gives "foo.obj". A lone "/" is too short for the test and "//" is excluded, so
    // both keep their names for the comparisons in readLibraryMember.
    if (text.size() > 1 && text.back() == '/' && text != "//")
        return String(text.substr(0, text.size() - 1));
    return longMemberName(name);
}

String ParserPE::longMemberName(const String& name) const
{
    std::uint64_t offset = 0;
    // "/15" is the name at offset 15 of the "//" member. Members that come before it keep their
    // stored name, as m_longNames is still empty then.
    if (m_longNames.empty() || name.length() < 2 || name.view()[0] != '/' ||
        !parseDecimal(String(name.view().substr(1)), offset))
        return name;
    // The stored name is kept and the reason added, so the member can still be recognised in the
    // tree.
    if (offset >= m_longNames.size())
        return name + String::format(" (long name offset %llu lies outside the long names)",
                                     static_cast<unsigned long long>(offset));
    std::size_t next = 0;
    return longNameAt(m_longNames, static_cast<std::size_t>(offset), next);
}

bool ParserPE::readLibraryMember(ObjectVector* exe, bool first)
{
    const auto header = static_cast<std::uint32_t>(getPosition());
    if (!fits(header, kMemberHeaderSize))
        return false;
    const auto head = span(header, kMemberHeaderSize);
    const String name = trimmed(head.subspan(0, 16));
    auto node = make<binformats::ObjectVectorMem>(memberName(name), static_cast<int>(header));
    addView(node.get(), ExeRecord::ArhiveMemberHeader, false);
    setPosition(static_cast<int>(header + kMemberHeaderSize));
    if (head[58] != '`' && head[59] != '\n')
        return false;

    const String sizeText = trimmed(head.subspan(48, 10));
    // The header fits, so this cannot wrap. Comparing the size with it keeps a claimed size from
    // reaching past the archive.
    const std::uint64_t left = m_size - (header + kMemberHeaderSize);
    std::uint64_t size = 0;
    // Without a usable size the next member cannot be found, so the error is shown and the walk
    // ends.
    if (!parseDecimal(sizeText, size) || size > left) {
        addError(node.get(),
                 String::format("member size \"%s\" at 0x%x is not a size within the %llu bytes left",
                                sizeText.c_str(), header, static_cast<unsigned long long>(left)));
        exe->add(node);
        return false;
    }
    const auto data = span(header + kMemberHeaderSize, size);
    if (name == "/") {
        if (first)
            readFirstLinkerMember(node.get(), data);
        else
            readSecondLinkerMember(node.get(), data);
    } else if (name == "//") {
        readLongNames(node.get(), data);
    } else if (size >= 4 && word(data, 0) == 0 && word(data, 2) == 0xFFFF) {
        // A zero machine followed by 0xFFFF marks an import object, which has a header of its own
        // and no sections. It must be caught before the last branch, where machine 0 is taken for
        // an object file.
        readImportObject(node.get(), data);
    } else if (size >= 4 && dword(data, 0) == kElfMagic) {
        node->add(make<ObjectBinaryVector>("ELF", data.data(), header + kMemberHeaderSize,
                                           static_cast<std::uint32_t>(size), Ref<Interface>(m_source.get())));
    } else {
        // A parser of its own keeps the member's symbols and sections apart from the archive's,
        // and lets the offsets in its headers count from the member's first byte.
        ParserPE member(data.data(), static_cast<int>(size));
        try {
            // Only i386 objects are read; machine-independent ones (machine 0) too.
            const std::uint16_t machine = size >= 2 ? word(data, 0) : 0;
            if (machine != kMachineI386 && machine != 0)
                refuseOtherMachine(machine);
            member.readCoffObject(node.get(), 0);
        } catch (const EFormat& e) {
            // An unreadable member leaves an error in its node, and the archive goes on with the
            // next one.
            addError(node.get(), e.getMessage());
        }
    }
    exe->add(node);
    // Members start at even offsets, so an odd size is followed by a fill byte: a header at 68
    // with 101 bytes puts the next one at 68 + 60 + 101 + 1 = 230.
    const std::uint64_t next = std::uint64_t(header) + kMemberHeaderSize + size + (size & 1);
    // The last fill byte may be missing, so the position can be one past the end, which still ends
    // the loop in parseLibrary.
    setPosition(static_cast<int>(std::min<std::uint64_t>(next, std::uint64_t(m_size) + 1)));
    return true;
}

void ParserPE::readFirstLinkerMember(ObjectVector* node, std::span<const std::uint8_t> data)
{
    auto* member = static_cast<binformats::ObjectVectorMem*>(node);
    if (data.size() < 4) {
        addError(node, "the first linker member has no symbol count");
        return;
    }
    // This member stores its numbers with the high byte first, unlike the second linker member.
    const std::uint32_t count = loadBE32(data.data());
    node->add(make<ObjectPropInt>("Count", static_cast<int>(count)));
    // Testing the claim against the space left bounds the offset loads in the loop below.
    const std::uint64_t held = (data.size() - 4) / 4;
    if (count > held) {
        addError(node, String::format("%u member offsets claimed, %llu fit in the member", count,
                                      static_cast<unsigned long long>(held)));
        return;
    }
    // The names follow the offsets in the same order, so name i belongs to offset i. With 3
    // symbols they start at 4 + 12 = 16.
    std::size_t p = 4 + std::size_t(count) * 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (p >= data.size()) {
            addError(node, String::format("the member ends after %u of %u symbol names", i, count));
            return;
        }
        const String text = boundedText(data.subspan(p));
        member->addStringAt(text, static_cast<int>(loadBE32(data.data() + 4 + i * 4)));
        p += text.length() + 1;
    }
}

void ParserPE::readSecondLinkerMember(ObjectVector* node, std::span<const std::uint8_t> data)
{
    auto* member = static_cast<binformats::ObjectVectorMem*>(node);
    if (data.size() < 4) {
        addError(node, "the second linker member has no member count");
        return;
    }
    const std::uint32_t members = dword(data, 0);
    node->add(make<ObjectPropInt>("Count", static_cast<int>(members)));
    // This test also makes sure that the end of the offsets, worked out below, is not past the
    // data, so the subtractions that follow cannot wrap.
    if (members > (data.size() - 4) / 4) {
        addError(node, String::format("%u member offsets claimed, %zu fit in the member", members,
                                      (data.size() - 4) / 4));
        return;
    }
    for (std::uint32_t i = 0; i < members; ++i)
        node->add(make<ObjectPropInt>(String::format("[%u]", i), static_cast<int>(dword(data, 4 + i * 4))));
    const std::size_t at = 4 + std::size_t(members) * 4;
    if (data.size() - at < 4) {
        addError(node, "the second linker member has no symbol count");
        return;
    }
    const std::uint32_t symbols = dword(data, at);
    node->add(make<ObjectPropInt>("Count", static_cast<int>(symbols)));
    if (symbols > (data.size() - at - 4) / 2) {
        addError(node, String::format("%u member indices claimed, %zu fit in the member", symbols,
                                      (data.size() - at - 4) / 2));
        return;
    }
    // Behind the member offsets come the symbol count, a 16-bit index for each symbol and then the
    // names. With 2 members and 3 symbols the names start at 12 + 4 + 6 = 22.
    std::size_t p = at + 4 + std::size_t(symbols) * 2;
    for (std::uint32_t i = 0; i < symbols; ++i) {
        if (p >= data.size()) {
            addError(node, String::format("the member ends after %u of %u symbol names", i, symbols));
            return;
        }
        const String text = boundedText(data.subspan(p));
        // The label is the symbol's index into the member list, whereas the first linker member
        // labels its names with the file offset itself.
        member->addStringAt(text, word(data, at + 4 + i * 2));
        p += text.length() + 1;
    }
}

void ParserPE::readLongNames(ObjectVector* node, std::span<const std::uint8_t> data)
{
    auto* member = static_cast<binformats::ObjectVectorMem*>(node);
    // Kept as a view of the archive's bytes for the names of the members that follow, so the
    // archive's data must outlive its use.
    m_longNames = data;
    for (std::size_t p = 0; p < data.size();) {
        std::size_t next = 0;
        const String text = longNameAt(data, p, next);
        // Terminators in a row and fill bytes give empty entries, which are left out. The label is
        // the offset that a "/n" name refers to.
        if (!text.isEmpty())
            member->addStringAt(text, static_cast<int>(p));
        // Always beyond p, even for an empty entry, so the loop ends.
        p = next;
    }
}

void ParserPE::readImportObject(ObjectVector* node, std::span<const std::uint8_t> data)
{
    ObjectFields* type = exeRecord(ExeRecord::ImportHeader);
    if (data.size() < static_cast<std::size_t>(type->getSize())) {
        addError(node,
                 String::format("the import object of %zu bytes is shorter than its header", data.size()));
        return;
    }
    binformats::appendRecordFields(node, type, data, false);
    // The strings start right behind the 20-byte header; the first of them, the symbol's name, is
    // shown.
    node->add(make<ObjectPropString>("Name", boundedText(data.subspan(20))));
}

void registerExecutableClasses()
{
    static std::once_flag once;
    // Can be called from several places and threads; the registrations run once.
    std::call_once(once, [] {
        registerExecutableRecordTypes();
        registerSymbolClasses();
        native::registerPEModelClasses();
        registerClass<ObjectVectorPE>();
        registerClass<SymbolTablePE>();
        registerClass<ObjectPERelocationEntry>();
        registerClass<ObjectPERelocationBlock>();
        registerClass<ParserPE>();
        registerClass<ParseDBG>();
    });
}

} // namespace olv::executables

// The matching instantiation for this parser's class record, kept in this one source file.
template class olv::ClassRecord<olv::executables::ParserPE>;
