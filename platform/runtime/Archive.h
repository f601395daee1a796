// Archive: our binary serialisation of object graphs. A stream starts with a magic and a
// version; objects go out once with their class name and body length, and again only as
// back references, so shared children and cycles come back shared.
//
// Reading trusts nothing: every length and count is checked against the bytes that remain,
// only registered persistable classes of the expected kind are created, nesting is bounded,
// and a failure throws ArchiveException after releasing every object read so far.
#pragma once

#include "Object.h"
#include "Streams.h"
#include "Throwable.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace olv {

class ArchiveException : public Extends<ArchiveException, EFormat> {
public:
    static constexpr const char* s_className = "ArchiveException";
    using Extends::Extends;
};

class Archive {
public:
    static constexpr std::uint16_t kVersion = 1;
    // The magic and the version that open every archive.
    static constexpr std::size_t kHeaderSize = 8;

    // Whether the bytes (at least kHeaderSize of them) start like an archive, so a caller can
    // refuse a file after its first bytes instead of reading it whole.
    static bool hasMagic(std::span<const std::uint8_t> head);

    // A writing archive that collects its bytes in memory (see takeBytes).
    explicit Archive(String name);
    // A reading archive over bytes that must stay alive while it is used.
    Archive(String name, std::span<const std::uint8_t> bytes);
    // A reading archive over everything left in a stream.
    Archive(String name, InputStream& in);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return m_storing; }
    bool isLoading() const { return !m_storing; }
    // The file name the archive reads or writes, for objects that record where they came from.
    const String& getName() const { return m_name; }
    // An object the reader of a record may attach what it reads to.
    Object* getOwner() const { return m_owner; }
    void setOwner(Object* owner) { m_owner = owner; }
    void setMaxDepth(int depth) { m_maxDepth = depth; }

    // Values in both directions: written when storing, read into the argument when loading.
    void io(bool& v);
    void io(std::int8_t& v);
    void io(std::uint8_t& v);
    void io(char& v);
    void io(std::int16_t& v);
    void io(std::uint16_t& v);
    void io(std::int32_t& v);
    void io(std::uint32_t& v);
    void io(std::int64_t& v);
    void io(std::uint64_t& v);
    void io(float& v);
    void io(double& v);
    void io(String& v);
    void io(std::vector<std::uint8_t>& bytes);

    template <class T>
    Archive& operator<<(const T& v)
    {
        T copy = v;
        io(copy);
        return *this;
    }
    template <class T>
    Archive& operator>>(T& v)
    {
        io(v);
        return *this;
    }

    // Objects. Writing puts out none, a back reference, or the class and the object's record.
    void writeObject(Object* object);
    // Reads one object (or none) whose class must be registered, persistable and of kind
    // `className`. The result is to be held: a reference back to an object whose record is
    // still being read, with only held links in between, would close a cycle of held
    // references that could never be freed, and is refused.
    Ref<Object> readObject(std::string_view className = "Object");
    // The same for a link that does not hold its object (a parent link): it may point back
    // to any object read so far.
    Ref<Object> readLinkedObject(std::string_view className = "Object");
    // An object reference in either direction, held by `ref`.
    template <class T>
    void ioObject(Ref<T>& ref, std::string_view className)
    {
        if constexpr (std::is_base_of_v<Object, T>) {
            if (m_storing)
                writeObject(ref.get());
            else
                ref = checkedCast<T>(readObject(className));
        } else {
            // An interface: the object behind it goes out, and the interface is asked again.
            if (m_storing) {
                writeObject(objectOf(ref.get()));
            } else {
                Ref<Object> object = readObject(className);
                ref = queryInterface<T>(object);
                if (object && !ref)
                    fail("object of class " + object->getClass()->getClassName() +
                         " lacks the interface expected here");
            }
        }
    }
    // A link that does not hold its object (a parent link).
    template <class T>
    void ioObject(Weak<T>& link, std::string_view className)
    {
        if (m_storing) {
            writeObject(link.get());
            return;
        }
        link = checkedCast<T>(readLinkedObject(className)).get();
    }

    // Element counts: written as 32 bits; read back only when `minBytesEach` times the count
    // still fits in what remains of the current record.
    void writeCount(std::size_t count);
    std::size_t readCount(std::size_t minBytesEach = 1);

    // The bytes of a writing archive, header included. The archive is empty afterwards.
    std::vector<std::uint8_t> takeBytes();
    // Writes the bytes of a writing archive to a stream.
    void writeTo(OutputStream& out);
    // Bytes left in the object record (or stream) being read.
    std::size_t remaining() const { return m_limit - m_pos; }

    // Throws ArchiveException with the archive's name and the read position in front.
    [[noreturn]] void fail(const String& what) const;

private:
    template <class T>
    Ref<T> checkedCast(const Ref<Object>& object)
    {
        if (!object)
            return nullptr;
        Ref<T> typed = ref_cast<T>(object);
        if (!typed)
            fail("object of class " + object->getClass()->getClassName() +
                 " is not of the kind expected here");
        return typed;
    }
    void put(const void* data, std::size_t n);
    void get(void* data, std::size_t n);
    void need(std::size_t n) const;
    void writeHeader();
    void readHeader();
    Ref<Object> readTopLevel(std::string_view className, bool held);
    Ref<Object> readObjectBody(std::string_view className, bool held);
    void abandonLoad(std::size_t firstNew) noexcept;
    void checkNotHeldCycle(std::size_t handle) const;

    String m_name;
    bool m_storing;
    Object* m_owner = nullptr;
    int m_maxDepth = 1024;
    int m_depth = 0;

    std::vector<std::uint8_t> m_out;
    std::vector<std::uint8_t> m_owned; // bytes read from a stream
    std::span<const std::uint8_t> m_in;
    std::size_t m_pos = 0;
    std::size_t m_limit = 0;

    std::unordered_map<const Object*, std::uint32_t> m_written;         // handles of objects written
    std::unordered_map<const ClassHelper*, std::uint32_t> m_classIndex; // class table when writing
    std::vector<ClassHelper*> m_classes;                                // class table when reading
    std::vector<Ref<Object>> m_read;                                    // objects read, by handle
    std::vector<bool> m_reading;                                        // by handle: record not finished
    struct Level {
        std::size_t handle;
        bool linked; // reached through a link that does not hold it
    };
    std::vector<Level> m_stack; // records being read, outermost first
};

} // namespace olv

extern template class olv::ClassRecord<olv::ArchiveException>;
