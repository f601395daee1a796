/*
 * Turns a cabinet into two different object trees. ParserCab reads the layout as a whole and
 * builds an ObjectCab whose root file set holds one file per usable entry, tied to the layout by
 * index. ViewerCab instead walks the raw records through a moving position and shows each as a
 * node, checking with requireInside before it reads. The parser raises EFormat for a damaged
 * layout, whereas the viewer logs it and keeps the nodes made so far.
 */
#include "archives/ObjectCab.h"

#include "archives/ArchiveEntryName.h"
#include "archives/ArchiveLog.h"
#include "archives/CabRecords.h"

namespace olv::archives {

const CabEntryInfo* ObjectCab::getEntry(int index) const
{
    // The pointer leads into the layout's own vector, so it holds only as long as that layout is
    // not replaced.
    return index >= 0 && index < getEntryCount() ? &m_layout.entries[static_cast<std::size_t>(index)]
                                                 : nullptr;
}

RootCabFileSet* ObjectCab::getRootFileSet() const
{
    // The root set is the first child because ParserCab::parse adds it before anything else; a
    // cabinet not yet filled has none.
    return isEmpty() ? nullptr : getAs<RootCabFileSet>(0);
}

ParserCab::ParserCab()
{
    registerCabRecords();
}

void ParserCab::addToFileSet(RootCabFileSet* root, int index, const CabEntryInfo& entry, const String& name)
{
    const std::string stored = cabNameToUtf8(entry);
    // The kind decided here is the only gate between a stored name and the file tree; the
    // uncleaned name is used for messages alone.
    const EntryPath path = cleanEntryName(stored);
    switch (path.kind) {
    case EntryPath::Refused:
        logArchiveWarning(leftOutEntryMessage(name, stored, path.reason));
        break;
    case EntryPath::Folder:
        // A cabinet has no folder entries: such a name is another writer's slip, and what
        // bytes it holds have no file to go to.
        root->getOrCreateFileSetByPath(path.path);
        logArchiveWarning(name + ": entry \"" + String(stored) +
                          "\" is listed as a folder and not extracted: its name ends in a separator" +
                          (entry.size > 0 ? String::format(" (%u bytes)", entry.size) : String()));
        break;
    case EntryPath::File:
        // The index leads from the file back to its layout entry. Should two entries clean to the
        // same path and get the same file, the later index stays; an object there of another type
        // is left alone.
        if (auto* file = dynamic_cast<CabDataFile*>(root->getOrCreateDataFileByPath(path.path).get()))
            file->setEntryIndex(index);
        break;
    case EntryPath::Nothing:
        break;
    }
}

Ref<Object> ParserCab::parse(const String& name)
{
    const std::span<const std::uint8_t> bytes(getData(), static_cast<std::size_t>(getSize()));
    if (!isCabinet(bytes))
        return nullptr;
    CabLayout layout;
    try {
        layout = readCabLayout(bytes);
    } catch (const EFormat& e) {
        // The layout reader does not know the cabinet's name, so it is put in front here.
        throw EFormat(name + ": " + e.getMessage());
    }
    auto cabinet = make<ObjectCab>();
    cabinet->init(name, Ref<IByteArray>(getSource()));
    // Must precede the loop below, which takes both the count and the entries from the layout.
    cabinet->setLayout(std::move(layout));
    auto root = make<RootCabFileSet>(name);
    // The file set is tied to its cabinet before any entry is added to it.
    CabFileSetType::setArchive(root.get(), cabinet.get());
    cabinet->add(root);
    for (int i = 0; i < cabinet->getEntryCount(); ++i)
        addToFileSet(root.get(), i, *cabinet->getEntry(i), name);
    return cabinet;
}

ViewerCab::ViewerCab()
{
    registerCabRecords();
}

void ViewerCab::requireInside(std::int64_t length, const char* what) const
{
    const std::int64_t at = getPosition();
    // Compares with the bytes remaining instead of adding, so a large length cannot overflow. At
    // position 96 of 100, a length of 4 passes and 8 is refused; a length of 0 passes even at the
    // very end.
    if (at < 0 || length < 0 || at > getSize() || length > getSize() - at)
        throw EFormat(String::format("%s at offset 0x%llx (%lld bytes) lies outside the cabinet's %d bytes",
                                     what, static_cast<long long>(at), static_cast<long long>(length),
                                     getSize()));
}

// Reads the parts in their stored order: fixed header, reserve sizes, reserve area, then the names
// of the neighbouring cabinets. It leaves the position at the first folder record. Without the
// reserve flag the two size arguments are not touched, so the caller has to set them to 0 first.
void ViewerCab::readHeader(ObjectVector* root, std::uint8_t& folderReserved, std::uint8_t& dataReserved)
{
    const CabRecords& records = registerCabRecords();
    requireInside(kCabHeaderSize, "the header");
    Ref<ObjectVector> header = readRecord(records.header);
    root->add(header);
    const std::uint16_t flags = getWordAt(30);
    if (flags & cabflag::kReserve) {
        requireInside(kCabReservedSize, "the reserve sizes");
        const std::uint16_t headerReserved = getWordAt(getPosition());
        folderReserved = getByteAt(getPosition() + 2);
        dataReserved = getByteAt(getPosition() + 3);
        // Adds the fields to the header's node without moving on, hence the explicit step over
        // them afterwards.
        binformats::appendRecordFields(header.get(), records.reserved,
                                       {getData() + getPosition(), kCabReservedSize}, false);
        setPosition(getPosition() + kCabReservedSize);
        if (headerReserved != 0) {
            requireInside(headerReserved, "the header's reserve area");
            readBinaryBlock(header.get(), "header_reserved", headerReserved);
        }
    }
    const auto text = [&](const char* property) {
        const std::string value = readCabText({getData(), static_cast<std::size_t>(getSize())},
                                              static_cast<std::size_t>(getPosition()), property);
        header->addStringProp(property, String(value));
        // The extra 1 steps over the zero that ends the text: a name of 5 bytes takes up 6.
        setPosition(getPosition() + static_cast<int>(value.size()) + 1);
    };
    if (flags & cabflag::kHasPrev) {
        text("Previous CAB");
        text("Previous Disk");
    }
    if (flags & cabflag::kHasNext) {
        text("Next CAB");
        text("Next Disk");
    }
}

void ViewerCab::readFolder(ObjectVector* root, std::uint8_t folderReserved, std::uint8_t dataReserved)
{
    const CabRecords& records = registerCabRecords();
    requireInside(kCabFolderSize, "a folder record");
    // Remembered because the data blocks lie elsewhere: the position goes there and must come back
    // for the next folder record.
    const int at = getPosition();
    Ref<ObjectVector> folder = readRecord(records.folder);
    root->add(folder);
    const std::uint32_t dataOffset = getDwordAt(at);
    const std::uint16_t blockCount = getWordAt(at + 4);
    try {
        // An offset above INT32_MAX would turn negative in the cast. Clamped, it fails the bounds
        // check of the first block instead.
        setPosition(static_cast<int>(std::min<std::uint32_t>(dataOffset, INT32_MAX)));
        for (unsigned i = 0; i < blockCount; ++i) {
            requireInside(kCabDataSize + dataReserved, "a data block");
            // Taken before readRecord moves the position past the block's record.
            const std::uint16_t compressed = getWordAt(getPosition() + 4);
            folder->add(readRecord(records.data));
            if (dataReserved != 0)
                readBinaryBlock(folder.get(), "data_reserved", dataReserved);
            requireInside(compressed, "a data block's compressed bytes");
            readBinaryBlock(folder.get(), "compressed_data", compressed);
        }
    } catch (const EFormat& e) {
        // Damage in one folder's blocks ends only that folder's list: the blocks already read
        // stay, and the position is restored below for the next folder.
        logArchiveWarning(getName() + ": " + e.getMessage());
    }
    setPosition(at + kCabFolderSize);
    if (folderReserved != 0) {
        requireInside(folderReserved, "a folder's reserve area");
        readBinaryBlock(root, "folder_reserved", folderReserved);
    }
}

void ViewerCab::readEntries(ObjectVector* root, std::uint32_t fileOffset, std::uint16_t fileCount)
{
    const CabRecords& records = registerCabRecords();
    setPosition(static_cast<int>(std::min<std::uint32_t>(fileOffset, INT32_MAX)));
    for (unsigned i = 0; i < fileCount; ++i) {
        // The 1 stands for the zero that ends even an empty name.
        requireInside(kCabEntrySize + 1, "an entry record");
        // The name lies behind the fixed part but is needed first, as it labels the node. Reading
        // it leaves the position alone; readNamedRecord then has to move on to the next entry,
        // since the loop does not.
        const std::string stored =
            readCabText({getData(), static_cast<std::size_t>(getSize())},
                        static_cast<std::size_t>(getPosition()) + kCabEntrySize, "an entry's name");
        root->add(readNamedRecord(String(stored), records.entry));
    }
}

Ref<Object> ViewerCab::parse(const String& name)
{
    if (!isCabinet({getData(), static_cast<std::size_t>(getSize())}))
        return nullptr;
    setName(name);
    auto root = make<ObjectByteArray>();
    root->init(name, Ref<IByteArray>(getSource()));
    setPosition(0);
    try {
        std::uint8_t folderReserved = 0;
        std::uint8_t dataReserved = 0;
        readHeader(root.get(), folderReserved, dataReserved);
        // These fixed offsets may be read only now that readHeader has found the header inside the
        // bytes.
        const std::uint32_t fileOffset = getDwordAt(16);
        const std::uint16_t folderCount = getWordAt(26);
        const std::uint16_t fileCount = getWordAt(28);
        // Folder records follow the header directly, so the position readHeader left is the right
        // start; entries have an offset of their own.
        for (unsigned i = 0; i < folderCount; ++i)
            readFolder(root.get(), folderReserved, dataReserved);
        readEntries(root.get(), fileOffset, fileCount);
        // What follows the last entry is shown as a single block, data blocks included if they are
        // stored there.
        if (getPosition() < getSize())
            readBinaryBlock(root.get(), String(), getSize() - getPosition());
    } catch (const EFormat& e) {
        // What lies inside the bytes stays in the tree; the record outside is logged.
        logArchiveWarning(name + ": " + e.getMessage());
    }
    return root;
}

void registerCabClasses()
{
    registerClass<ObjectCab>();
    registerClass<CabDataFile>();
    registerClass<CabFileSet>();
    registerClass<RootCabFileSet>();
    registerClass<CabFileSetType>();
    registerClass<CabFileInfo>();
    registerClass<ParserCab>();
    registerClass<ViewerCab>();
}

} // namespace olv::archives

// Explicit instantiation places the full code of these class records in this translation unit.
template class olv::ClassRecord<olv::archives::ObjectCab>;
template class olv::ClassRecord<olv::archives::ParserCab>;
template class olv::ClassRecord<olv::archives::ViewerCab>;
