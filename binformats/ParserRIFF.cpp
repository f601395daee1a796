/*
 * Walks RIFF data once from front to back and builds its chunk tree. After the leading identifier
 * is checked, readList and readChunk call each other: a list collects chunks until its end, and a
 * chunk that is itself a list goes back to readList. Both work through the shared read position,
 * which each leaves behind what it consumed, and m_depth limits how far they recurse.
 */
#include "binformats/ParserRIFF.h"

#include <algorithm>

namespace olv::binformats {

namespace {

// The first character goes into the lowest byte, matching a little-endian readDword: "RIFF"
// becomes 0x46464952.
constexpr std::uint32_t fourCC(const char (&id)[5])
{
    return std::uint32_t(std::uint8_t(id[0])) | (std::uint32_t(std::uint8_t(id[1])) << 8) |
           (std::uint32_t(std::uint8_t(id[2])) << 16) | (std::uint32_t(std::uint8_t(id[3])) << 24);
}

constexpr std::uint32_t kRiff = fourCC("RIFF");
constexpr std::uint32_t kList = fourCC("LIST");

// The four characters of an identifier in file order; bytes that are not printable show as '?'.
String idName(std::uint32_t id)
{
    char name[4];
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(id >> (8 * i));
        name[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return String(name, 4);
}

} // namespace

Ref<Object> ParserRIFF::parse(const String& name)
{
    setBigEndian(false);
    m_depth = 0;
    if (getSize() - getPosition() < 4 || readDword() != kRiff)
        return nullptr;
    auto root = make<ObjectRiff>();
    root->init(name, Ref<IByteArray>(getSource()));
    readList(root.get());
    return root;
}

void ParserRIFF::readList(ObjectVector* node)
{
    const auto dataSize = static_cast<std::uint32_t>(getSize());
    if (dataSize - static_cast<std::uint32_t>(getPosition()) < 8) {
        setPosition(getSize());
        return;
    }
    const std::uint32_t size = readDword();
    const auto typeAt = static_cast<std::uint32_t>(getPosition());
    const std::uint32_t type = readDword();
    if (auto* list = dynamic_cast<ObjectList*>(node)) {
        list->setName(idName(type));
        // The claimed size includes the 4 type bytes, so a list of size 4 is empty. Widening first
        // lets a size below 4 come out negative instead of wrapping.
        list->setSize(std::int64_t(size) - 4);
        list->setOffset(static_cast<std::uint32_t>(getPosition()));
    }
    // The size counts from the type, not from behind it. The sum is made in 64 bits because a size
    // near 0xFFFFFFFF would wrap in 32.
    const auto end =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(typeAt) + size, dataSize));
    ++m_depth;
    while (static_cast<std::uint32_t>(getPosition()) < end) {
        Ref<Object> chunk = readChunk();
        if (!chunk)
            break;
        node->add(std::move(chunk));
    }
    --m_depth;
    // A size below 4 puts the end before the type's end: the walk never goes back.
    setPosition(static_cast<int>(std::max(end, static_cast<std::uint32_t>(getPosition()))));
}

Ref<Object> ParserRIFF::readChunk()
{
    const auto dataSize = static_cast<std::uint32_t>(getSize());
    const auto at = static_cast<std::uint32_t>(getPosition());
    if (dataSize - at < 4)
        return nullptr;
    const std::uint32_t id = readDword();
    if (id == 0)
        return nullptr;
    if (dataSize - at < 8) {
        setPosition(getSize());
        return nullptr;
    }
    // A LIST the file cuts before its type, or one nested too deep, is shown as a plain chunk.
    if (id == kList && m_depth < kMaxDepth && dataSize - at >= 12) {
        auto list = make<ObjectList>();
        readList(list.get());
        return list;
    }
    const std::uint32_t size = readDword();
    const std::uint32_t start = at + 8;
    const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, dataSize - start));
    auto chunk =
        make<ObjectChunk>(idName(id), getData() + start, start, length, size, Ref<Interface>(getSource()));
    // Odd sizes are followed by a pad byte.
    const std::uint64_t next = std::uint64_t(start) + size + (size & 1);
    // A chunk at 12 with size 5 has its data at 20 and its successor at 26. Clamping a 64-bit sum
    // makes a huge size end the walk, not send it back.
    setPosition(static_cast<int>(std::min<std::uint64_t>(next, dataSize)));
    return chunk;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ParserRIFF>;
