/*
 * Turns the headers that TarWalker yields into one of two results. ParserTar records a TarFile for
 * each header that is not a meta header, then cleans the path of each file or hard link, finds its
 * bytes and hangs it into the folder tree under m_root; the files refer to the source's bytes and
 * copy none. ViewerTar walks the same way but reads every header again as a record, followed by
 * its data blocks. A fault thrown by the walker ends the walk in both, and what was gathered
 * before it can still be answered.
 */
#include "archives/ObjectTar.h"

#include "archives/ArchiveEntryName.h"
#include "archives/ArchiveLog.h"
#include "archives/TarRecords.h"
#include "archives/TarWalker.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/LargeBytes.h"

#include <cstring>
#include <map>
#include <mutex>

namespace olv::archives {

namespace {

// A sparse member as the file it stands for: its stored pieces at their offsets, zeros
// between them. The bytes are laid out when first asked for, so listing an archive of large
// sparse files takes no memory for them.
class TarSparseBytes : public Extends<TarSparseBytes, Object, IByteArray> {
public:
    static constexpr const char* s_className = "TarSparseBytes";
    TarSparseBytes(Ref<IByteArray> archive, TarSparseMap map)
        : m_archive(std::move(archive)), m_map(std::move(map))
    {}

    const std::uint8_t* getData() override
    {
        // Later callers, on other threads too, wait here until the bytes are laid out. If laying
        // them out throws, the flag stays unset and the next call tries again.
        std::call_once(m_expanded, [this] { expand(); });
        return m_bytes.data();
    }
    // The map was checked against the in-memory limit.
    int getSize() override { return static_cast<int>(m_map.realSize); }

private:
    // The stored pieces lie back to back from dataOffset, while a piece's offset counts in the
    // expanded file. With pieces of 512 bytes at offsets 0 and 4096, the second is copied from
    // dataOffset + 512 to 4096. No range is checked here, so the map must already fit both the
    // archive and realSize.
    void expand()
    {
        m_bytes.resize(static_cast<std::size_t>(m_map.realSize));
        const std::uint8_t* stored = m_archive->getData() + m_map.dataOffset;
        for (const TarSparseMap::Piece& piece : m_map.pieces) {
            std::memcpy(m_bytes.data() + piece.offset, stored, static_cast<std::size_t>(piece.length));
            stored += piece.length;
        }
    }

    // Holds the archive's bytes, since the first getData may come long after the parser is done.
    Ref<IByteArray> m_archive;
    TarSparseMap m_map;
    std::once_flag m_expanded;
    LargeBytes m_bytes;
};

} // namespace

ObjectTar::ObjectTar() : m_entries(make<VectorObject>()) {}

// The file set is child 0; the entries are kept in m_entries, so they never shift it.
workspace::RootMemFileSet* ObjectTar::getRootFileSet() const
{
    return isEmpty() ? nullptr : getAs<workspace::RootMemFileSet>(0);
}

ParserTar::ParserTar()
{
    tarFileHeaderRecord();
}

// For "a/b/c.txt" the loop steps into "a", then "b", and leaves "c.txt" as the file name.
void ParserTar::addFile(const String& path, const MemberBytes& bytes)
{
    // Only "/" separates: a "\\" stays inside its name, as tar extracts it on Linux.
    Ref<workspace::FileSet> folder = m_root;
    std::string_view rest = path.view();
    for (std::size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
        folder = folder->getOrCreateFileSet(String(rest.substr(0, slash)));
        // The file then gets no place in the tree, but its TarFile stays and parse still records
        // its bytes for later hard links.
        if (!folder)
            return;
        rest.remove_prefix(slash + 1);
    }
    Ref<workspace::DataFile> file = folder->getOrCreateDataFile(String(rest));
    if (auto* memory = dynamic_cast<workspace::MemDataFile*>(file.get()))
        memory->setData(bytes.owner, bytes.offset, bytes.size);
}

Ref<Object> ParserTar::parse(const String& name)
{
    m_archive = make<ObjectTar>();
    m_archive->init(name, Ref<IByteArray>(getSource()));
    m_root = make<workspace::RootMemFileSet>(name, nullptr);
    m_root->setAttachment(m_archive.get());
    m_archive->add(m_root);

    TarWalker walker(getBytes());
    const Ref<IByteArray> source(m_archive->getSource());
    // The files met so far by path, for the hard links that name them.
    std::map<std::string, MemberBytes> files;
    bool readOne = false;
    try {
        while (std::optional<TarHeaderInfo> header = walker.next()) {
            // Set ahead of the meta test, so a readable meta header is already enough for a later
            // fault to be logged instead of thrown.
            readOne = true;
            if (header->isMeta())
                continue;
            // The archive is smaller than 2 GiB and every entry lies inside it.
            const auto data = static_cast<std::uint32_t>(header->dataOffset);
            const auto size = static_cast<std::uint32_t>(header->size);
            // Added before the path is looked at, so entries left out of the file set are still
            // listed here.
            m_archive->addEntry(make<TarFile>(
                String(header->name), static_cast<std::uint32_t>(header->offset), data, size, header->type));
            if (!header->isFile() && !header->isHardLink())
                continue;
            const EntryPath path = cleanEntryName(header->name, EntrySeparators::SlashOnly);
            if (path.kind == EntryPath::Refused)
                logArchiveWarning(leftOutEntryMessage(name, header->name, path.reason));
            if (path.kind != EntryPath::File)
                continue;
            MemberBytes bytes{source, data, size};
            // The target is cleaned by the same rules as the names used as keys, so both sides of
            // the lookup are spelled alike.
            if (header->isHardLink()) {
                const EntryPath target = cleanEntryName(header->linkName, EntrySeparators::SlashOnly);
                const auto found =
                    target.kind == EntryPath::File ? files.find(target.path.str()) : files.end();
                if (found == files.end()) {
                    logArchiveWarning(leftOutEntryMessage(name, header->name,
                                                          "its link target \"" + String(header->linkName) +
                                                              "\" is no earlier file of the archive"));
                    continue;
                }
                // The owner is taken over too, so a link to a sparse member shares its one
                // expanded copy.
                bytes = found->second;
            } else if (header->isSparse()) {
                if (!header->sparse) {
                    logArchiveWarning(leftOutEntryMessage(name, header->name, String(header->sparseError)));
                    continue;
                }
                // The header's size counts stored bytes; the file shown has the real size and
                // starts at 0 of its own expanded bytes.
                const auto realSize = static_cast<std::uint32_t>(header->sparse->realSize);
                bytes = {make<TarSparseBytes>(source, *header->sparse), 0, realSize};
            }
            addFile(path.path, bytes);
            // Links are recorded as well, so a link may name an earlier link. A path met again
            // takes the later bytes.
            files[path.path.str()] = bytes;
        }
    } catch (const EFormat& e) {
        if (!readOne)
            throw EFormat(name + ": not a readable tar archive: " + e.getMessage());
        logArchiveWarning(name + ": " + e.getMessage() + "; the entries before it are kept");
    }
    return m_archive;
}

ViewerTar::ViewerTar()
{
    tarFileHeaderRecord();
}

Ref<Object> ViewerTar::parse(const String& name)
{
    // Here the ObjectTar's children are header records and its entry list stays empty, unlike in
    // ParserTar's result.
    m_root = make<ObjectTar>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    ObjectFields* record = tarFileHeaderRecord();
    TarWalker walker(getBytes());
    try {
        while (std::optional<TarHeaderInfo> header = walker.next()) {
            setPosition(static_cast<int>(header->offset));
            Ref<ObjectVector> node = readNamedRecord(String(header->name), record);
            m_root->add(node);
            // GNU's sparse extension blocks stand between the header and the data.
            const std::size_t extensions = header->dataOffset - header->offset - kTarBlock;
            if (extensions > 0)
                readBinaryBlock(node.get(), "sparse extension headers", static_cast<int>(extensions));
            if (header->size > 0)
                readBinaryBlock(node.get(), "data", static_cast<int>(tarBlocks(header->size)));
        }
    } catch (const EFormat& e) {
        m_root->addString(e.getMessage());
    }
    // Continues where the walk stopped, which need not be where the last block shown ended.
    setPosition(static_cast<int>(walker.position()));
    while (getPosition() < getSize())
        readBinaryBlock(m_root.get(), "Unknown", static_cast<int>(kTarBlock));
    return m_root;
}

void registerTarClasses()
{
    registerClass<TarFile>();
    registerClass<ObjectTar>();
    registerClass<ParserTar>();
    registerClass<ViewerTar>();
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::TarFile>;
template class olv::ClassRecord<olv::archives::ObjectTar>;
template class olv::ClassRecord<olv::archives::ParserTar>;
template class olv::ClassRecord<olv::archives::ViewerTar>;
