/*
 * Serves files whose bytes already lie in an array owned by another object. A MemDataFile keeps a
 * reference to that array with an offset and a size, and setData() must have been given an array
 * before a stream can be opened. The root hands out a MemFileSetType, which casts each file it is
 * given to MemDataFile and passes the request on to it.
 */
#include "workspace/MemFileSet.h"

#include "platform/runtime/ObjectFields.h"

namespace olv::workspace {

void MemFileSet::declareFields(ObjectFields& fields)
{
    fields.addString("m_strDescription", 0, &MemFileSet::m_strDescription);
    fields.addObject("m_attachment", "Object", &MemFileSet::m_attachment);
}

void MemDataFile::declareFields(ObjectFields& fields)
{
    fields.addInterface("m_file", &MemDataFile::m_file).setTransient();
    fields.addDword("m_size", &MemDataFile::m_size).setTransient();
}

void MemDataFile::setData(Ref<IByteArray> owner, std::size_t offset, std::uint32_t size)
{
    const std::size_t available = owner ? static_cast<std::size_t>(owner->getSize()) : 0;
    // Subtracting from available, instead of adding offset and size, keeps the test from
    // overflowing. With 100 bytes, offset 90 and size 10 pass, but size 11 throws. Without an
    // owner only an empty range at 0 passes, which clears the file. The test precedes the
    // assignments, so a throw leaves the old data in place.
    if (offset > available || size > available - offset)
        throw IndexOutOfBoundsException(String::format("memory file %s: %u bytes at %zu outside %zu",
                                                       m_strFileName.c_str(), size, offset, available));
    m_file = std::move(owner);
    m_offset = offset;
    m_size = size;
}

Ref<InputStream> MemDataFile::openDataStream() const
{
    if (!m_file)
        return nullptr;
    Ref<Object> object = globalRuntime().createObject("MemoryFile");
    Ref<IMemMapFile> memory = queryInterface<IMemMapFile>(object);
    if (!memory || !memory->open(MemoryBlock{m_file, m_offset}, IMemMapFile::kRead))
        return nullptr;
    // The block passed to open() carries only the owner and the offset, so the length has to be
    // set separately.
    memory->setSize(static_cast<int>(m_size));
    return queryInterface<InputStream>(object);
}

RootMemFileSet::RootMemFileSet(String name, Ref<MemFileSetType> type)
    : Extends(std::move(name)), m_type(type ? std::move(type) : make<MemFileSetType>())
{}

Ref<IFileSetActions> RootMemFileSet::getFileSetActions() const
{
    return m_type ? Ref<IFileSetActions>(m_type.get()) : nullptr;
}

RootMemFileSet* RootMemFileSet::getGlobal()
{
    // The null type makes the constructor create a storage of its own for this root.
    static const Ref<RootMemFileSet> global = make<RootMemFileSet>("Memory", nullptr);
    return global.get();
}

void RootMemFileSet::declareFields(ObjectFields& fields)
{
    fields.addObject("m_type", "MemFileSetType", &RootMemFileSet::m_type).setTransient();
}

Ref<IFileInfo> MemFileSetType::getFileInfo(DataFile* file)
{
    return make<MemFileInfo>(file);
}

int MemFileSetType::getSize(DataFile* file)
{
    auto* memory = dynamic_cast<MemDataFile*>(file);
    // Sizes above INT32_MAX are capped to fit the int answer. A file of another class counts as 0,
    // which fileExists() takes as absent.
    return memory ? static_cast<int>(std::min<std::uint32_t>(memory->getDataSize(), INT32_MAX)) : 0;
}

Ref<InputStream> MemFileSetType::openInputStream(DataFile* file)
{
    auto* memory = dynamic_cast<MemDataFile*>(file);
    return memory ? memory->openDataStream() : nullptr;
}

Ref<FileSet> MemFileSetType::createFileSet(const String& name, FileSet* parent)
{
    auto set = make<MemFileSet>(name);
    // A negative index means the parent refused the node; the caller then gets none and the new
    // set is dropped.
    return parent->addFileSet(set) < 0 ? nullptr : Ref<FileSet>(set);
}

Ref<DataFile> MemFileSetType::createDataFile(const String& name, FileSet* parent)
{
    auto file = make<MemDataFile>(name);
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

std::int64_t MemFileInfo::getSize()
{
    auto* memory = dynamic_cast<MemDataFile*>(m_file.get());
    // The 64-bit answer needs no cap, unlike MemFileSetType::getSize().
    return memory ? memory->getDataSize() : 0;
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::MemFileSet>;
template class olv::ClassRecord<olv::workspace::MemDataFile>;
template class olv::ClassRecord<olv::workspace::RootMemFileSet>;
template class olv::ClassRecord<olv::workspace::MemFileSetType>;
template class olv::ClassRecord<olv::workspace::MemFileInfo>;
