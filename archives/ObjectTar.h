// TAR archives: the entry objects and the two readers, both walking the archive with
// TarWalker.
//
// ParserTar reads the archive into an ObjectTar with one TarFile per entry and presents its
// regular files as an in-memory file set (a RootMemFileSet named after the archive, child 0
// of the ObjectTar) whose files point straight at the entries' bytes. A hard link is a file
// with the bytes of the earlier member it names; a sparse file shows under its real name with
// its holes as zeros. Symbolic links, devices, FIFOs and folders make no file. Left out and
// named in the archive log: a name that would leave the archive's folder, a hard link whose
// target is no earlier file, a sparse file whose map cannot be read. A fault met after the
// first entry keeps the entries before it and is logged; a fault in the first header raises
// EFormat.
//
// ViewerTar shows each header as a "FileHeader" record named after its entry, with its
// data (padding included) as the block "data"; the blocks after the end of the walk (the
// end blocks, or everything from a faulty header on, with the fault's text) show as
// 512-byte blocks "Unknown".
#pragma once

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

namespace olv::workspace {
class RootMemFileSet;
}

namespace olv::archives {

// One entry of a tar archive, as offsets into the archive's bytes.
class TarFile : public Extends<TarFile, ObjectCollection> {
public:
    static constexpr const char* s_className = "TarFile";
    TarFile() = default;
    TarFile(String name, std::uint32_t header, std::uint32_t data, std::uint32_t size, char type)
        : m_name(std::move(name)), m_header(header), m_data(data), m_size(size), m_type(type)
    {}

    const String& getName() const { return m_name; }
    std::uint32_t getHeaderOffset() const { return m_header; }
    std::uint32_t getDataOffset() const { return m_data; }
    std::uint32_t getSize() const { return m_size; }
    char getType() const { return m_type; }
    String toString() const override { return m_name; }

private:
    String m_name;
    std::uint32_t m_header = 0;
    std::uint32_t m_data = 0;
    std::uint32_t m_size = 0;
    char m_type = 0;
};

class ObjectTar : public Extends<ObjectTar, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectTar";
    ObjectTar();
    VectorObject* getEntries() const { return m_entries.get(); }
    void addEntry(Ref<TarFile> entry) { m_entries->add(std::move(entry)); }
    // The archive's file set (ParserTar's result only).
    workspace::RootMemFileSet* getRootFileSet() const;

private:
    Ref<VectorObject> m_entries;
};

class ParserTar : public Extends<ParserTar, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserTar";
    ParserTar();
    Ref<Object> parse(const String& name) override;

private:
    // Where a file's bytes lie: the archive's own, or a sparse member laid out.
    struct MemberBytes {
        Ref<IByteArray> owner;
        std::size_t offset = 0;
        std::uint32_t size = 0;
    };
    void addFile(const String& path, const MemberBytes& bytes);

    Ref<workspace::RootMemFileSet> m_root;
    Ref<ObjectTar> m_archive;
};

class ViewerTar : public Extends<ViewerTar, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerTar";
    ViewerTar();
    Ref<Object> parse(const String& name) override;

private:
    Ref<ObjectTar> m_root;
};

// Registers TarFile, ObjectTar, ParserTar and ViewerTar; a second call changes nothing.
void registerTarClasses();

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::TarFile>;
extern template class olv::ClassRecord<olv::archives::ObjectTar>;
extern template class olv::ClassRecord<olv::archives::ParserTar>;
extern template class olv::ClassRecord<olv::archives::ViewerTar>;
