// Streams of a compound file: the chain of one stream entry, and the input and output
// streams through which its bytes are read and written in place.
#pragma once

#include "archives/StgSectorChain.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"

namespace olv::archives {

class StgStream : public Extends<StgStream, StgSectorChain> {
public:
    static constexpr const char* s_className = "StgStream";

    StgStream() = default;
    StgStream(ObjectStg* stg, Ref<StgFat> table, int entry, String name);

    int getEntryIndex() const { return m_entry; }
    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    // The entry's size field.
    std::uint32_t getSize() const;
    // Whether the bytes are stored deflated: user_flags exactly 8 in a file marked compressed.
    bool isCompressed() const;
    // size = max(size, end).
    void grow(std::uint32_t end);
    // Also points the entry's sector_start at the unit when the chain was empty.
    std::int32_t appendUnit() override;
    // The name, " 0x" and the size in hexadecimal.
    String toString() const override;

private:
    ObjectStg& stg() const;

    Weak<ObjectStg> m_stg;
    int m_entry = -1;
    String m_name;
};

// A named storage as an object of its own. The engine itself never makes one.
class StgStorage : public Extends<StgStorage, StgBase> {
public:
    static constexpr const char* s_className = "StgStorage";
    StgStorage() = default;
    explicit StgStorage(String name) : m_name(std::move(name)) {}
    String toString() const override { return m_name; }

private:
    String m_name;
};

// Reads a stream's bytes from its units. Holds the compound file, so the bytes stay.
class StgInputStream : public Extends<StgInputStream, CodeObject, InputStream> {
public:
    static constexpr const char* s_className = "StgInputStream";

    StgInputStream() = default;
    // Throws IOException when the stream's chain holds fewer bytes than its size.
    explicit StgInputStream(Ref<StgStream> stream);

    int available() override;
    void close() override {}
    void mark(int) override { m_mark = m_position; }
    bool markSupported() override { return true; }
    int read(void* buffer, int len) override { return read(buffer, 0, len); }
    int read() override;
    int read(void* buffer, int offset, int len) override;
    void reset() override { m_position = m_mark; }
    std::int64_t skip(std::int64_t n) override;

private:
    Ref<ObjectStg> m_stg;
    Ref<StgStream> m_stream;
    std::int64_t m_size = 0;
    std::int64_t m_mark = 0;
    std::int64_t m_position = 0;
};

// Writes a stream's bytes into its units from position 0, growing its chain. Closing it (or
// releasing it unclosed) finalises the stream: a short stream moves into the mini stream.
class StgOutputStream : public Extends<StgOutputStream, CodeObject, OutputStream> {
public:
    static constexpr const char* s_className = "StgOutputStream";

    StgOutputStream() = default;
    StgOutputStream(ObjectStg* stg, Ref<StgStream> stream);
    ~StgOutputStream() override;

    void close() override;
    void flush() override {}
    void write(const void* buffer, int len) override { write(buffer, 0, len); }
    void write(int byte) override;
    void write(const void* buffer, int offset, int len) override;

private:
    void finalise();

    Ref<ObjectStg> m_stg;
    Ref<StgStream> m_stream;
    std::int64_t m_position = 0;
    bool m_closed = false;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgStream>;
extern template class olv::ClassRecord<olv::archives::StgStorage>;
extern template class olv::ClassRecord<olv::archives::StgInputStream>;
extern template class olv::ClassRecord<olv::archives::StgOutputStream>;
