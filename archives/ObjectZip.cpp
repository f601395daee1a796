/*
 * Reads a ZIP archive either into a file tree or into a listing of its records. ParserZip gets the
 * entries from the central directory, through positioned reads when the source offers them, and
 * otherwise from all the bytes; each entry becomes a ZipFile in the ObjectZip, and the tree's
 * files refer to it by index. ViewerZip walks the bytes from offset 0 by signature and uses the
 * central directory only to learn how long the data of an entry is. The first bytes it cannot
 * place end its walk, and the rest is shown as one block.
 */
#include "archives/ObjectZip.h"

#include "archives/ArchiveEntryName.h"
#include "archives/ArchiveLog.h"
#include "archives/ZipFileSet.h"
#include "archives/ZipRecords.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/Path.h"

#include <climits>

namespace olv::archives {

ObjectZip::ObjectZip() : m_entries(make<VectorObject>()) {}

ObjectZip::~ObjectZip() = default;

// The index is the entry's place in the order it was read, the same number the tree's files are
// given; one outside the list answers null.
ZipFile* ObjectZip::getEntry(int index) const
{
    return index >= 0 && index < m_entries->size() ? m_entries->getAs<ZipFile>(index) : nullptr;
}

RootZipFileSet* ObjectZip::getRootFileSet() const
{
    return isEmpty() ? nullptr : getAs<RootZipFileSet>(0);
}

// Made on first request under the lock, so threads asking at once get the same set. The archive
// keeps the reference; callers get a bare pointer.
workspace::RootMemFileSet* ObjectZip::getDecompressedSet()
{
    std::lock_guard guard(m_lock);
    if (!m_decompressed)
        m_decompressed =
            make<workspace::RootMemFileSet>("Zip Decompressed", make<workspace::MemFileSetType>());
    return m_decompressed.get();
}

void ObjectZip::loadBytes()
{
    // The result is dropped because only the loading matters. Callers arriving meanwhile wait for
    // it, and if it throws the next call tries again.
    std::call_once(m_loaded, [this] { getData(); });
}

ParserZip::ParserZip()
{
    registerZipRecords();
}

// An entry ends up in the tree, in the log or, when its name cleans to nothing, in neither. The
// caller keeps it in the archive's list in each case.
void ParserZip::addToFileSet(ZipTreeBuilder& tree, int index, const ZipEntryInfo& entry, const String& name)
{
    if (!entry.error.empty()) {
        logArchiveWarning(leftOutEntryMessage(name, entry.name, String(entry.error)));
        return;
    }
    // Most names are their own paths.
    if (const std::optional<PlainEntryPath> plain = plainEntryPath(entry.name)) {
        if (plain->folder)
            tree.addFolder(plain->path);
        else
            tree.addFile(plain->path, index);
        return;
    }
    const EntryPath path = cleanEntryName(entry.name);
    switch (path.kind) {
    case EntryPath::Refused:
        logArchiveWarning(leftOutEntryMessage(name, entry.name, path.reason));
        break;
    case EntryPath::Folder:
        tree.addFolder(path.path.view());
        break;
    case EntryPath::File:
        tree.addFile(path.path.view(), index);
        break;
    case EntryPath::Nothing:
        break;
    }
}

void ParserZip::setSource(IByteArray* source)
{
    // Positioned reads are used only when the length is known and fits an int; otherwise the base
    // class takes the bytes whole.
    m_reader = queryInterface<IPositionedRead>(source);
    const std::int64_t length = m_reader ? m_reader->getLength() : -1;
    // Offsets are kept in 32 bits, as for bytes held in memory.
    if (length < 0 || length > INT_MAX) {
        m_reader = nullptr;
        return ParserByteArray::setSource(source);
    }
    // The parser holds no bytes in this mode, so getData and getSize say nothing about the file
    // until readDirectory falls back. The source is assigned directly to avoid the base setSource,
    // which takes its bytes.
    setData(nullptr, 0);
    m_source = source;
}

ZipDirectory ParserZip::readDirectory()
{
    if (m_reader) {
        if (std::optional<ZipDirectory> directory =
                readZipCentralDirectory(*m_reader, static_cast<std::uint64_t>(m_reader->getLength())))
            return std::move(*directory);
        // Without a central directory the entries are found walking all the bytes.
        ParserByteArray::setSource(m_source.get());
        // From here on the parser works on bytes held in memory, and the read below sees the whole
        // file.
        m_reader = nullptr;
    }
    return readZipEntries({getData(), static_cast<std::size_t>(getSize())});
}

Ref<Object> ParserZip::parse(const String& name)
{
    m_archive = make<ObjectZip>();
    m_archive->init(name, Ref<IByteArray>(getSource()));
    m_root = make<RootZipFileSet>(name);
    ZipFileSetType::setArchive(m_root.get(), m_archive.get());
    m_archive->add(m_root);

    ZipDirectory directory = readDirectory();
    if (!directory.fromCentralDirectory && !directory.entries.empty())
        logArchiveWarning(name +
                          ": no central directory found; the entries are read from their local headers");
    ZipTreeBuilder tree(*m_root);
    for (ZipEntryInfo& info : directory.entries) {
        // Taken before the entry is added, so it equals the place the entry will get: the first
        // has 0, the third 2. Entries with errors are added too, which keeps the numbers in step
        // with the directory.
        const int index = m_archive->getEntries()->size();
        // The info is moved out of the directory here, so the tree must be fed from the entry and
        // no longer from `info`.
        auto entry = make<ZipFile>(std::move(info));
        addToFileSet(tree, index, entry->getInfo(), name);
        m_archive->addEntry(std::move(entry));
    }
    return m_archive;
}

ViewerZip::ViewerZip()
{
    registerZipRecords();
}

Ref<Object> ViewerZip::parse(const String& name)
{
    m_root = make<ObjectByteArray>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    const ZipDirectory directory = readZipEntries({getData(), static_cast<std::size_t>(getSize())});
    // Sizes left from an earlier parse would be looked up by header offsets of another file.
    m_centralSizes.clear();
    if (directory.fromCentralDirectory)
        for (const ZipEntryInfo& entry : directory.entries)
            if (entry.error.empty())
                m_centralSizes.emplace(entry.headerOffset, entry.compressedSize);
    setPosition(0);
    try {
        // Each successful readRecord must move the position forward, or this loop would not end.
        while (getPosition() < getSize() && readRecord(m_root.get())) {
        }
    } catch (const EFormat&) {
        // A record cut off by the end of the file: the rest shows as bytes.
    }
    if (getPosition() < getSize())
        readBinaryBlock(m_root.get(), String(), getSize() - getPosition());
    return m_root;
}

bool ViewerZip::readRecord(ObjectVector* root)
{
    if (getSize() - getPosition() < 4)
        return false;
    const ZipRecords& records = registerZipRecords();
    switch (getDwordAt(getPosition())) {
    case zipsig::kLocalHeader:
        readLocalFile(root);
        return true;
    case zipsig::kCentralHeader:
        readRecordProperties(root, records.centralDir);
        return true;
    case zipsig::kDigitalSignature:
        readRecordProperties(root, records.digitalSignature);
        return true;
    case zipsig::kEnd:
        readRecordProperties(root, records.endOfCentralDir);
        return true;
    case zipsig::kZip64Locator:
        readRecordProperties(root, records.zip64EndOfCentralDirLocator);
        return true;
    case zipsig::kZip64End:
        readZip64EndOfCentralDir(root);
        return true;
    case zipsig::kSpanning:
        // The marker is a bare signature without fields, so it is stepped over and gets no node.
        setPosition(getPosition() + 4);
        return true;
    default:
        // The position is left untouched, so parse shows everything from this signature on as
        // bytes.
        return false;
    }
}

void ViewerZip::readLocalFile(ObjectVector* root)
{
    const ZipRecords& records = registerZipRecords();
    const int header = getPosition();
    auto node = make<ObjectVector>();
    readRecordProperties(node.get(), records.fileHeader);
    // Added before the extra field and data are read, so a header whose extra field is cut off
    // still shows.
    root->add(node);
    const std::uint16_t nameLength = getWordAt(header + 26);
    if (nameLength > 0)
        node->setName(String(std::string(
            reinterpret_cast<const char*>(getData()) + header + kZipLocalHeaderSize, nameLength)));
    const std::uint16_t extraLength = getWordAt(header + 28);
    if (extraLength > 0) {
        const int end = getPosition() + extraLength;
        if (end > getSize())
            throw EFormat("extra field cut off");
        auto extra = make<ObjectVector>("Extra Field");
        node->add(extra);
        while (getPosition() < end) {
            // An extra record starts with a 2-byte id and a 2-byte size, so fewer than 4 bytes
            // cannot hold one and are shown raw.
            if (end - getPosition() < 4) {
                readBinaryBlock(extra.get(), String(), end - getPosition());
                break;
            }
            readRecordProperties(extra.get(), records.extraHeader);
        }
        // A record inside the extra field may claim more than the field holds. The header's length
        // decides where the data starts: a field of 20 bytes at 100 puts it at 120.
        setPosition(end);
    }
    const std::uint64_t span = dataSpan(header);
    // The span can be a 64-bit number from the header; the bound keeps it within int for the cast.
    if (span > 0)
        readBinaryBlock(node.get(), "file_data", static_cast<int>(std::min<std::uint64_t>(span, getSize())));
}

// The number of bytes from the current position to the end of the entry's data, its descriptor
// included. The position must stand just past the extra field, because the data start and the
// extra bytes are both derived from it.
std::uint64_t ViewerZip::dataSpan(int header) const
{
    const ByteCursor bytes({getData(), static_cast<std::size_t>(getSize())});
    const auto data = static_cast<std::uint64_t>(getPosition());
    const std::uint16_t flags = getWordAt(header + 6);
    std::uint64_t compressed = getDwordAt(header + 18);
    std::uint64_t size = getDwordAt(header + 22);
    const std::uint16_t extraLength = getWordAt(header + 28);
    const auto extra = bytes.bytesAt(static_cast<std::size_t>(data) - extraLength, extraLength);
    // Tested before the next call, which may replace the marker values with the real sizes.
    const bool zip64 = compressed == 0xFFFFFFFF || size == 0xFFFFFFFF;
    applyZip64Extra(extra, size, compressed, nullptr);
    if (!(flags & zipflag::kDataDescriptor))
        return compressed;
    // The sizes follow the data: the central directory has them, and the descriptor (with
    // or without its signature) belongs to the span.
    if (auto found = m_centralSizes.find(static_cast<std::uint64_t>(header)); found != m_centralSizes.end()) {
        const std::uint64_t end = data + found->second;
        // The size from the directory runs past the file, so the span takes what is left.
        if (end > bytes.size())
            return bytes.size() - data;
        const bool signature =
            end + 4 <= bytes.size() && bytes.u32At(static_cast<std::size_t>(end)) == zipsig::kDataDescriptor;
        // A descriptor is a 4-byte CRC and two sizes of 4 bytes each, or 8 with zip64. For 100
        // compressed bytes followed by a signature the span is 100 + 4 + 12 = 116, or 124 with
        // zip64. The minimum below trims a descriptor cut off by the end of the file.
        const std::uint64_t descriptor = (signature ? 4 : 0) + (zip64 ? 20 : 12);
        return found->second + std::min(descriptor, bytes.size() - end);
    }
    // The hit's offset counts from the start of the file: a 16-byte descriptor at 500 with data
    // from 400 gives 116.
    if (std::optional<ZipDescriptorHit> hit = findZipDataDescriptor(bytes.data(), data))
        return hit->offset + hit->length - data;
    // No descriptor agrees with its place: the span runs to the next header.
    for (std::uint64_t p = data; p + 4 <= bytes.size(); ++p) {
        const std::uint32_t sig = bytes.u32At(static_cast<std::size_t>(p));
        if (sig == zipsig::kLocalHeader || sig == zipsig::kCentralHeader)
            return p - data;
    }
    return bytes.size() - data;
}

void ViewerZip::readZip64EndOfCentralDir(ObjectVector* root)
{
    const ZipRecords& records = registerZipRecords();
    const int at = getPosition();
    auto node = make<ObjectVector>("Zip64EndOfCentralDir");
    binformats::appendRecordFields(node.get(), records.zip64EndOfCentralDir,
                                   {getData() + at, static_cast<std::size_t>(getSize() - at)}, isBigEndian());
    // Placed explicitly behind the fixed fields, where the extensible data begins.
    setPosition(at + kZipZip64EndSize);
    // The size field counts the record without its signature and the size field itself (12
    // bytes), so what lies past the 56 fixed bytes is size - 44.
    constexpr std::int64_t kUncounted = 12;
    // A size field of 44 leaves nothing to show, and one of 60 leaves 16 bytes.
    const auto extensible = static_cast<std::int64_t>(static_cast<std::uint32_t>(getQwordAt(at + 4))) -
                            (kZipZip64EndSize - kUncounted);
    if (extensible > 0)
        readBinaryBlock(node.get(), "zip64_extensible_data_sector", static_cast<int>(extensible));
    root->add(node);
}

void registerZipClasses()
{
    registerClass<ZipFile>();
    registerClass<ObjectZip>();
    registerClass<ZipDataFile>();
    registerClass<ZipFileSet>();
    registerClass<RootZipFileSet>();
    registerClass<ZipFileSetType>();
    registerClass<ZipFileInfo>();
    registerClass<ParserZip>();
    registerClass<ViewerZip>();
}

} // namespace olv::archives

// The members of ClassRecord for these four classes are generated here; a program may hold only
// one such definition for each.
template class olv::ClassRecord<olv::archives::ZipFile>;
template class olv::ClassRecord<olv::archives::ObjectZip>;
template class olv::ClassRecord<olv::archives::ParserZip>;
template class olv::ClassRecord<olv::archives::ViewerZip>;
