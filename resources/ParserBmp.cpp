/*
 * Reads a run of bitmaps into an object tree, with the parser's position as the shared state.
 * parse() calls readBitmap() until it answers false or the bytes end, then puts the remainder into
 * one block. Each call adds the nodes of one bitmap to the root and moves the position past them.
 * The constructor registers the record declarations, which readBitmap() needs.
 */
#include "resources/ParserBmp.h"

#include "resources/ResRecords.h"

#include <mutex>

namespace olv::resources {

namespace {

constexpr std::uint16_t kBmSignature = 0x4D42;
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

} // namespace

ObjectBmp::~ObjectBmp() = default;

std::uint64_t bmpColorTableEntries(int bitCount, std::uint32_t colorsUsed)
{
    if (bitCount > 15)
        return 0;
    // An 8-bit image with colorsUsed 0 gets 1 << 8 = 256 entries. The 64-bit result lets
    // readBitmap() multiply by 4 without wrapping.
    return colorsUsed != 0 ? colorsUsed : std::uint64_t{1} << bitCount;
}

ParserBmp::ParserBmp()
{
    registerBmpRecords();
}

Ref<Object> ParserBmp::parse(const String& name)
{
    auto root = make<ObjectBmp>();
    root->init(name, Ref<IByteArray>(getSource()));
    // A true answer means at least 54 bytes were consumed, so the loop ends.
    while (getPosition() < getSize() && readBitmap(root.get())) {
    }
    if (getPosition() < getSize())
        readBinaryBlock(root.get(), String(), getSize() - getPosition());
    return root;
}

bool ParserBmp::readBitmap(ObjectBmp* root)
{
    const std::int64_t at = getPosition();
    const std::int64_t left = getSize() - at;
    if (left < kFileHeaderSize + kInfoHeaderSize || getWordAt(getPosition()) != kBmSignature)
        return false;
    const std::uint32_t infoSize = getDwordAt(static_cast<int>(at + kFileHeaderSize));
    if (infoSize < kInfoHeaderSize || infoSize > left - kFileHeaderSize)
        return false;

    const std::span<const std::uint8_t> bytes(getData() + at, static_cast<std::size_t>(left));
    auto file = make<ObjectVector>("File Header");
    binformats::appendRecordFields(file.get(), bmpRecord(BmpRecord::FileHeader), bytes, false);
    root->add(file);
    auto info = make<ObjectVector>("File Header");
    binformats::appendRecordFields(info.get(), bmpRecord(BmpRecord::BitmapInfoHeader),
                                   bytes.subspan(kFileHeaderSize), false);
    root->add(info);
    // The fields above were read from a span, so the parser's own position is moved here.
    setPosition(static_cast<int>(at + kFileHeaderSize + kInfoHeaderSize));
    if (infoSize > kInfoHeaderSize)
        readBinaryBlock(info.get(), "Extra Header", static_cast<int>(infoSize - kInfoHeaderSize));

    const int bitCount = getWordAt(static_cast<int>(at + kFileHeaderSize + 14));
    const std::uint32_t used = getDwordAt(static_cast<int>(at + kFileHeaderSize + 32));
    const std::uint64_t tableBytes = 4 * bmpColorTableEntries(bitCount, used);
    // Compared in 64 bits, ahead of the narrowing to int below.
    if (tableBytes > static_cast<std::uint64_t>(getSize() - getPosition()))
        return false; // a table that cannot be there: the rest is shown as it is
    if (tableBytes > 0)
        readBinaryBlock(info.get(), "ColorTable", static_cast<int>(tableBytes));
    return true;
}

void registerBmpClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerBmpRecords();
        registerClass<ObjectBmp>();
        registerClass<ParserBmp>();
    });
}

} // namespace olv::resources

// Pairs with the extern template declarations in the header.
template class olv::ClassRecord<olv::resources::ObjectBmp>;
template class olv::ClassRecord<olv::resources::ParserBmp>;
