#include "archives/ObjectTar.h"

#include "archives/ArchiveEntryName.h"
#include "archives/ArchiveLog.h"
#include "archives/TarRecords.h"
#include "archives/TarWalker.h"

#include "workspace/MemFileSet.h"

namespace olv::archives {

namespace {

std::span<const std::uint8_t> bytesOf(const binformats::ParserByteArray& parser)
{
    return {parser.getData(), static_cast<std::size_t>(parser.getSize())};
}

} // namespace

ObjectTar::ObjectTar() : m_entries(make<VectorObject>()) {}

workspace::RootMemFileSet* ObjectTar::getRootFileSet() const
{
    return isEmpty() ? nullptr : getAs<workspace::RootMemFileSet>(0);
}

ParserTar::ParserTar()
{
    tarFileHeaderRecord();
}

void ParserTar::addFile(ObjectTar& tar, const String& path, std::uint32_t data, std::uint32_t size)
{
    Ref<workspace::DataFile> file = m_root->getOrCreateDataFileByPath(path);
    if (auto* memory = dynamic_cast<workspace::MemDataFile*>(file.get()))
        memory->setData(Ref<IByteArray>(tar.getSource()), data, size);
}

Ref<Object> ParserTar::parse(const String& name)
{
    m_archive = make<ObjectTar>();
    m_archive->init(name, Ref<IByteArray>(getSource()));
    m_root = make<workspace::RootMemFileSet>(name, nullptr);
    m_root->setAttachment(m_archive.get());
    m_archive->add(m_root);

    TarWalker walker(bytesOf(*this));
    bool readOne = false;
    try {
        while (std::optional<TarHeaderInfo> header = walker.next()) {
            readOne = true;
            if (header->isMeta())
                continue;
            // The archive is smaller than 2 GiB and every entry lies inside it.
            const auto data = static_cast<std::uint32_t>(header->dataOffset);
            const auto size = static_cast<std::uint32_t>(header->size);
            m_archive->addEntry(make<TarFile>(
                String(header->name), static_cast<std::uint32_t>(header->offset), data, size, header->type));
            if (!header->isFile())
                continue;
            const EntryPath path = cleanEntryName(header->name);
            if (path.kind == EntryPath::Refused)
                logArchiveWarning(leftOutEntryMessage(name, header->name, path.reason));
            else if (path.kind == EntryPath::File)
                addFile(*m_archive, path.path, data, size);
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
    m_root = make<ObjectTar>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    ObjectFields* record = tarFileHeaderRecord();
    TarWalker walker(bytesOf(*this));
    try {
        while (std::optional<TarHeaderInfo> header = walker.next()) {
            setPosition(static_cast<int>(header->offset));
            Ref<ObjectVector> node = readNamedRecord(String(header->name), record);
            m_root->add(node);
            if (header->size > 0)
                readBinaryBlock(node.get(), "data", static_cast<int>(tarBlocks(header->size)));
        }
    } catch (const EFormat& e) {
        m_root->addString(e.getMessage());
    }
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
