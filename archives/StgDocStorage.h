// A read-only view of any compound document in the shape of the structured-storage
// interfaces that the document browser was written against: open a file, list a storage's
// elements (name, kind, 64-bit size), open a sub-storage or a stream, ask its size, read it.
// It reads through the program's own engine and never writes.
//
// While a file is open its descriptor holds a shared lock (flock), so that no one who takes
// the lock exclusively writes it meanwhile; a file that another process holds under an
// exclusive lock does not open.
#pragma once

#include "archives/ObjectStg.h"

#include "platform/runtime/LastError.h"

#include <cstdint>
#include <vector>

namespace olv::archives {

// Kinds of elements, with the values the storage interfaces use.
inline constexpr int kStgElementStorage = 1;
inline constexpr int kStgElementStream = 2;

struct StgElementInfo {
    String name;
    int kind = 0;
    std::int64_t size = 0;
};

class StgDocFile;

class StgDocStream : public Extends<StgDocStream, Object> {
public:
    static constexpr const char* s_className = "StgDocStream";
    StgDocStream() = default;
    StgDocStream(Ref<StgDocFile> file, int entry);

    StgElementInfo stat() const;
    // Reads up to `n` bytes on from where the last read stopped; answers how many (fewer only
    // at the end). A damaged stream throws IOException.
    std::int64_t read(void* buffer, std::int64_t n);

private:
    Ref<StgDocFile> m_file;
    int m_entry = -1;
    Ref<InputStream> m_in;
};

class StgDocStorage : public Extends<StgDocStorage, Object> {
public:
    static constexpr const char* s_className = "StgDocStorage";
    StgDocStorage() = default;
    StgDocStorage(Ref<StgDocFile> file, int entry);

    // The root storage of the compound file at the path; none when it cannot be opened, is
    // locked for writing elsewhere, or is not a sound compound file (`error` learns which).
    static Ref<StgDocStorage> openFile(const String& path, LastError* error = nullptr);
    // The root storage of a compound file opened already (no lock is taken).
    static Ref<StgDocStorage> openRoot(Ref<ObjectStg> stg);

    // The storage's elements in the file's name order.
    std::vector<StgElementInfo> enumElements() const;
    // A storage or a stream of this storage by name; none when it has no such element.
    Ref<StgDocStorage> openStorage(const String& name) const;
    Ref<StgDocStream> openStream(const String& name) const;
    StgElementInfo stat() const;

private:
    int findChild(const String& name, int kind) const;

    Ref<StgDocFile> m_file;
    int m_entry = 0;
};

// What an element's directory entry says about it; sizes are 64-bit in files of 4096-byte
// sectors and 32-bit in the others, whose high word may hold anything.
StgElementInfo stgElementInfo(const ObjectStg& stg, int entry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgDocStream>;
extern template class olv::ClassRecord<olv::archives::StgDocStorage>;
