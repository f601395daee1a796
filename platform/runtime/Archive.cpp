/*
 * Turns graphs of objects into a byte buffer and back, with one set of io functions whose
 * direction m_storing fixes at construction. Writing appends to m_out, and reading moves m_pos
 * through m_in, never past m_limit. writeObject and readObjectBody recurse through each object's
 * serialize and must number objects and classes in the same order, because back references and
 * class indexes are just positions in that order. The public read calls go through readTopLevel,
 * which undoes the whole load when the outermost object fails.
 */
#include "Archive.h"

#include "ByteOrder.h"
#include "DataObject.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace olv {

namespace {

constexpr std::uint8_t kMagic[6] = {'O', 'L', 'V', 'A', 'R', 'C'};
static_assert(sizeof kMagic + sizeof(std::uint16_t) == Archive::kHeaderSize);
// The byte that opens an object reference. None stands alone, and a back reference is followed by
// a 32-bit handle. The two class tags are followed by the class name or a 32-bit class index, then
// by a 32-bit body length and the body.
constexpr std::uint8_t kTagNone = 0;
constexpr std::uint8_t kTagBackReference = 1;
constexpr std::uint8_t kTagNewClass = 2;
constexpr std::uint8_t kTagKnownClass = 3;
// Class names are identifiers; anything longer is not a class name of ours.
constexpr std::size_t kMaxClassName = 256;

} // namespace

Archive::Archive(String name) : m_name(std::move(name)), m_storing(true)
{
    writeHeader();
}

Archive::Archive(String name, std::span<const std::uint8_t> bytes)
    : m_name(std::move(name)), m_storing(false), m_in(bytes), m_limit(bytes.size())
{
    readHeader();
}

Archive::Archive(String name, InputStream& in)
    : m_name(std::move(name)), m_storing(false), m_owned(readAll(in))
{
    // m_in is only a view of m_owned, so m_owned must not change from here on. The limit has to be
    // set before readHeader, whose reads are checked against it.
    m_in = m_owned;
    m_limit = m_in.size();
    readHeader();
}

Archive::~Archive() = default;

// Looks at the magic only and leaves the version to readHeader. Fewer than kHeaderSize bytes give
// false even when the magic matches.
bool Archive::hasMagic(std::span<const std::uint8_t> head)
{
    return head.size() >= kHeaderSize && std::memcmp(head.data(), kMagic, sizeof kMagic) == 0;
}

// The offset is the read position. Storing does not move m_pos, so a writing archive reports
// offset 0.
void Archive::fail(const String& what) const
{
    throw ArchiveException(String::format("%s: offset %zu: ", m_name.c_str(), m_pos) + what);
}

void Archive::put(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_out.insert(m_out.end(), p, p + n);
}

void Archive::need(std::size_t n) const
{
    // Compared by subtraction, because m_pos + n could wrap around for a huge n. This relies on
    // m_pos never exceeding m_limit.
    if (n > m_limit - m_pos)
        fail(String::format("need %zu bytes, %zu left in this record", n, m_limit - m_pos));
}

void Archive::get(void* data, std::size_t n)
{
    need(n);
    std::memcpy(data, m_in.data() + m_pos, n);
    m_pos += n;
}

void Archive::writeHeader()
{
    put(kMagic, sizeof kMagic);
    std::uint16_t version = kVersion;
    io(version);
}

void Archive::readHeader()
{
    std::uint8_t magic[sizeof kMagic];
    if (m_in.size() < sizeof kMagic + 2)
        fail("too short to be an object archive");
    get(magic, sizeof magic);
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        fail("not an object archive");
    std::uint16_t version = 0;
    io(version);
    if (version == 0 || version > kVersion)
        fail(String::format("archive version %u is not supported (up to %u)", version, kVersion));
}

// Every value is written little-endian, whatever the host.
template <class T>
static void ioScalar(Archive& ar, T& v, void (Archive::*putFn)(const void*, std::size_t),
                     void (Archive::*getFn)(void*, std::size_t))
{
    using Bits = std::conditional_t<
        sizeof(T) == 1, std::uint8_t,
        std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    // A type whose size is not 1, 2, 4 or 8 falls through to the 64-bit choice above and is
    // stopped here.
    static_assert(sizeof(Bits) == sizeof(T));
    std::uint8_t bytes[sizeof(T)];
    // put and get are private, so the members pass their addresses to this free function. The
    // bit_cast carries the exact bit pattern, which lets float and double take the same path as
    // integers.
    if (ar.IsStoring()) {
        storeUnsigned(bytes, std::bit_cast<Bits>(v), ByteOrder::Little);
        (ar.*putFn)(bytes, sizeof bytes);
    } else {
        (ar.*getFn)(bytes, sizeof bytes);
        v = std::bit_cast<T>(loadUnsigned<Bits>(bytes, ByteOrder::Little));
    }
}

void Archive::io(bool& v)
{
    std::uint8_t b = v ? 1 : 0;
    io(b);
    if (!m_storing) {
        // Only 0 and 1 are ever written, so another value means the bytes are damaged or the
        // reader is out of step with the writer.
        if (b > 1)
            fail(String::format("boolean value %u", b));
        v = b != 0;
    }
}

void Archive::io(std::int8_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::uint8_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(char& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::int16_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::uint16_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::int32_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::uint32_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::int64_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(std::uint64_t& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(float& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}
void Archive::io(double& v)
{
    ioScalar(*this, v, &Archive::put, &Archive::get);
}

void Archive::io(String& v)
{
    if (m_storing) {
        writeCount(v.size());
        put(v.data(), v.size());
        return;
    }
    // readCount has already checked that n bytes remain in the record, so the bytes can be taken
    // straight from m_in without calling get.
    const std::size_t n = readCount(1);
    v = String(reinterpret_cast<const char*>(m_in.data() + m_pos), n);
    m_pos += n;
}

void Archive::io(std::vector<std::uint8_t>& bytes)
{
    if (m_storing) {
        writeCount(bytes.size());
        put(bytes.data(), bytes.size());
        return;
    }
    const std::size_t n = readCount(1);
    bytes.assign(m_in.begin() + static_cast<std::ptrdiff_t>(m_pos),
                 m_in.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
    m_pos += n;
}

void Archive::writeCount(std::size_t count)
{
    if (count > UINT32_MAX)
        fail(String::format("count %zu does not fit in an archive", count));
    std::uint32_t n = static_cast<std::uint32_t>(count);
    io(n);
}

std::size_t Archive::readCount(std::size_t minBytesEach)
{
    std::uint32_t n = 0;
    io(n);
    // Dividing avoids the overflow that count times size could cause. With 100 bytes left and 8
    // bytes each, 12 entries pass and 13 are refused. A minBytesEach of 0 turns the check off, and
    // the caller must then bound the count itself.
    if (minBytesEach != 0 && n > remaining() / minBytesEach)
        fail(String::format("count %u of %zu-byte entries claimed, %zu bytes left", n, minBytesEach,
                            remaining()));
    return n;
}

void Archive::writeObject(Object* object)
{
    if (!m_storing)
        fail("writeObject on an archive that reads");
    if (!object) {
        put(&kTagNone, 1);
        return;
    }
    // An object already written, or still being written further up the recursion, goes out as its
    // handle only. This is what ends the recursion on a cycle.
    if (auto it = m_written.find(object); it != m_written.end()) {
        put(&kTagBackReference, 1);
        std::uint32_t handle = it->second;
        io(handle);
        return;
    }
    ClassHelper* cls = object->getClass();
    // Both refusals come before the object gets a handle or any of its bytes go out.
    if (!cls->isPersistable())
        fail("objects of class " + cls->getClassName() + " cannot be saved");
    if (m_depth >= m_maxDepth)
        fail(String::format("objects nested deeper than %d levels", m_maxDepth));
    // Registered before serialize runs, so children that point back find it. The handle is the
    // map's size before insertion: the first object gets 0, the next 1, matching the positions in
    // the reader's m_read.
    m_written.emplace(object, static_cast<std::uint32_t>(m_written.size()));

    auto [it, added] = m_classIndex.emplace(cls, static_cast<std::uint32_t>(m_classIndex.size()));
    if (added) {
        put(&kTagNewClass, 1);
        String name = cls->getClassName();
        io(name);
    } else {
        put(&kTagKnownClass, 1);
        std::uint32_t index = it->second;
        io(index);
    }
    // Kept as an offset, not a pointer, because m_out may reallocate while the body grows. A zero
    // length holds the place until the body is complete. With lengthAt 30 and a final size of 46,
    // the body is 46 - 30 - 4 = 12 bytes.
    const std::size_t lengthAt = m_out.size();
    std::uint32_t length = 0;
    io(length);
    ++m_depth;
    object->serialize(*this);
    --m_depth;
    const std::size_t bodyLength = m_out.size() - lengthAt - sizeof length;
    if (bodyLength > UINT32_MAX)
        fail("object record larger than 4 GiB");
    length = static_cast<std::uint32_t>(bodyLength);
    storeLE32(m_out.data() + lengthAt, length);
}

Ref<Object> Archive::readObject(std::string_view className)
{
    return readTopLevel(className, true);
}

Ref<Object> Archive::readLinkedObject(std::string_view className)
{
    return readTopLevel(className, false);
}

Ref<Object> Archive::readTopLevel(std::string_view className, bool held)
{
    if (m_storing)
        fail("readObject on an archive that writes");
    // A nested read lets its exception pass through, so that the cleanup happens once, in the
    // outermost call.
    if (m_depth > 0)
        return readObjectBody(className, held);
    // A top-level read either hands back a whole graph or lets go of everything it made.
    const std::size_t firstNew = m_read.size();
    // An ArchiveException already names the archive and offset and is passed on as it is. Other
    // standard exceptions, such as one thrown by a serialize, are turned into one, and anything
    // else is rethrown unchanged.
    try {
        return readObjectBody(className, held);
    } catch (const ArchiveException&) {
        abandonLoad(firstNew);
        throw;
    } catch (const std::exception& e) {
        abandonLoad(firstNew);
        fail(String("while reading an object: ") + e.what());
    } catch (...) {
        abandonLoad(firstNew);
        throw;
    }
}

Ref<Object> Archive::readObjectBody(std::string_view className, bool held)
{
    std::uint8_t tag = 0;
    io(tag);
    if (tag == kTagNone)
        return nullptr;
    if (tag == kTagBackReference) {
        std::uint32_t handle = 0;
        io(handle);
        if (handle >= m_read.size())
            fail(String::format("back reference %u to an object not read yet (%zu read)", handle,
                                m_read.size()));
        // A finished object may be referenced freely. Only a held reference to one whose record is
        // still open needs the cycle check.
        if (held && m_reading[handle])
            checkNotHeldCycle(handle);
        Ref<Object> object = m_read[handle];
        if (!object->isKindOf(className))
            fail("object of class " + object->getClass()->getClassName() + " where " + String(className) +
                 " was expected");
        return object;
    }

    ClassHelper* cls = nullptr;
    if (tag == kTagNewClass) {
        // The layout is that of io(String), read by hand so that the length limit applies before
        // the name is looked up.
        std::uint32_t n = 0;
        io(n);
        if (n == 0 || n > kMaxClassName)
            fail(String::format("class name of %u bytes", n));
        need(n);
        const std::string_view name(reinterpret_cast<const char*>(m_in.data() + m_pos), n);
        m_pos += n;
        cls = globalRuntime().findClass(name);
        if (!cls)
            fail("unknown class " + String(name));
        m_classes.push_back(cls);
    } else if (tag == kTagKnownClass) {
        std::uint32_t index = 0;
        io(index);
        if (index >= m_classes.size())
            fail(String::format("class index %u of %zu", index, m_classes.size()));
        cls = m_classes[index];
    } else {
        fail(String::format("object tag %u", tag));
    }

    // Kind and permission are checked on the class, before an object of it is created.
    if (!cls->isKindOf(className))
        fail("object of class " + cls->getClassName() + " where " + String(className) + " was expected");
    if (!cls->isPersistable() || !cls->canCreate())
        fail("class " + cls->getClassName() + " cannot be read from an archive");
    std::uint32_t length = 0;
    io(length);
    need(length);
    if (m_depth >= m_maxDepth)
        fail(String::format("objects nested deeper than %d levels", m_maxDepth));

    Ref<Object> object = cls->createObject();
    // The object enters m_read before its body is read, so back references from inside the body
    // resolve to it while it is still incomplete. It also keeps the handles in the writer's order.
    const std::size_t handle = m_read.size();
    m_read.push_back(object);
    m_reading.push_back(true);
    const std::size_t outerLimit = m_limit;
    // Narrows reading to this body, so neither serialize nor a nested object can run into the
    // bytes after it. At position 40 with length 12 the limit becomes 52, and the position must be
    // exactly 52 afterwards. need(length) has already ensured that the new limit lies within the
    // outer one.
    m_limit = m_pos + length;
    ++m_depth;
    m_stack.push_back({handle, !held});
    object->serialize(*this);
    m_stack.pop_back();
    --m_depth;
    if (m_pos != m_limit)
        fail(String::format("record of class %s has %zu bytes left unread", cls->getClassName().c_str(),
                            m_limit - m_pos));
    m_limit = outerLimit;
    m_reading[handle] = false;
    return object;
}

void Archive::checkNotHeldCycle(std::size_t handle) const
{
    // Walks from the innermost open record out to the target; one linked level on the way means
    // the loop is not held all round. If object 0 holds 1 and 1 holds 0, the walk passes 1 and
    // stops at 0, which fails. The target's own linked flag is not consulted, since the link that
    // reached it lies outside the loop.
    for (auto it = m_stack.rbegin(); it != m_stack.rend() && it->handle != handle; ++it)
        if (it->linked)
            return;
    fail("held reference back to an object whose record is still being read (a cycle)");
}

void Archive::abandonLoad(std::size_t firstNew) noexcept
{
    // Clears the references between the new objects first, while m_read still keeps all of them
    // alive, so none is destroyed during the loop. Objects from earlier top-level reads lie below
    // firstNew and are kept.
    for (std::size_t i = firstNew; i < m_read.size(); ++i)
        if (auto* data = dynamic_cast<DataObject*>(m_read[i].get()))
            data->clearReferences();
    m_read.resize(firstNew);
    m_reading.resize(firstNew);
    // The exception skipped the restoring steps in readObjectBody, so the nesting state goes back
    // to top level here.
    m_stack.clear();
    m_depth = 0;
    m_limit = m_in.size();
}

void Archive::writeTo(OutputStream& out)
{
    std::size_t done = 0;
    while (done < m_out.size()) {
        // The length is passed as an int, so large archives go out in pieces of at most 1 GiB: 2.5
        // GiB takes three writes. Unlike takeBytes, this leaves the buffer in place.
        const int n = static_cast<int>(std::min<std::size_t>(m_out.size() - done, 1 << 30));
        out.write(m_out.data() + done, n);
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> Archive::takeBytes()
{
    // The header leaves with the bytes and is not written again, while the handle and class tables
    // stay. Call this once, after the last object is written.
    std::vector<std::uint8_t> bytes = std::move(m_out);
    m_out.clear();
    return bytes;
}

} // namespace olv

// Supplies the instantiation that the extern template declaration in the header tells other
// sources not to make themselves.
template class olv::ClassRecord<olv::ArchiveException>;
