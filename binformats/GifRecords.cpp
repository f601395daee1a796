/*
 * Describes the parts of a GIF file as named field records and finds where those parts lie in a
 * file's bytes. gifRecords builds and registers the records on first use and then hands out the
 * same set. scanBlock looks at the byte at a position and answers the block there with its kind,
 * offsets and end, using skipSubBlocks to pass over data whose length is not known beforehand. The
 * scanners check that bytes are present before reading them, so a file cut short gives a partly
 * filled Block and not an exception.
 */
#include "binformats/GifRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Types.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace olv::binformats {

namespace {

// "signature" and "label", the start of every extension.
Ref<ObjectFields> newExtension(const char* name, int size)
{
    auto f = newRecord("Gif", name, size);
    f->addByte("signature", 0);
    f->addByte("label", 1);
    return f;
}

Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Gif", "FileHeader", gif::kScreenLength);
    f->addWord("width", 0);
    f->addWord("height", 2);
    // The bit fields are listed from the lowest bit up and fill the byte: 3 + 1 + 3 + 1 = 8. Flags
    // of 0xF7 thus hold 7, 0, 7 and 1.
    addBitfields(*f, "flags", 4, "byte",
                 {{"global_color_table_bits", 3},
                  {"global_color_table_sorted", 1},
                  {"color_resolution", 3},
                  {"has_global_color_table", 1}});
    f->addByte("background_color_index", 5);
    f->addByte("pixel_aspect_ratio", 6);
    return f;
}

Ref<ObjectFields> declareApplication()
{
    auto f = newExtension("Application", gif::kApplicationLength);
    f->addByte("size", 2);
    // Eight bytes from offset 3 and three from offset 11 end the record at 14, where the
    // sub-blocks begin.
    f->addArray("app_id", "byte", 8, 3);
    f->addArray("app_author", "byte", 3, 11);
    return f;
}

Ref<ObjectFields> declareGraphicControl()
{
    auto f = newExtension("GraphicControl", gif::kGraphicControlLength);
    f->addByte("size", 2);
    addBitfields(*f, "flags", 3, "byte",
                 {{"has_transparency", 1}, {"need_user_input", 1}, {"disposal_method", 3}});
    f->addWord("delay_time", 4);
    f->addByte("transparency_index", 6);
    // The closing zero is a field of the record, which is why scanExtension looks for no
    // sub-blocks after it.
    f->addByte("block_terminator", 7);
    return f;
}

Ref<ObjectFields> declarePlainText()
{
    auto f = newExtension("PlainText", gif::kPlainTextLength);
    // The size byte counts what follows it up to the sub-blocks; the named fields at offsets 3 to
    // 14 account for twelve bytes.
    f->addByte("size", 2);
    f->addWord("grid_left", 3);
    f->addWord("grid_top", 5);
    f->addWord("grid_width", 7);
    f->addWord("grid_height", 9);
    f->addByte("cell_width", 11);
    f->addByte("cell_height", 12);
    f->addByte("foreground_color", 13);
    f->addByte("background_color", 14);
    return f;
}

Ref<ObjectFields> declareImage()
{
    auto f = newRecord("Gif", "Image", gif::kImageLength);
    f->addByte("signature", 0);
    f->addWord("left", 1);
    f->addWord("top", 3);
    f->addWord("width", 5);
    f->addWord("height", 7);
    // The interlaced field lies above 3 + 2 + 1 bits, which makes it bit 6, or 0x40.
    addBitfields(*f, "flags", 9, "byte",
                 {{"local_color_table_bits", 3},
                  {"unused", 2},
                  {"local_color_table_sorted", 1},
                  {"interlaced", 1},
                  {"has_local_color_table", 1}});
    return f;
}

Ref<ObjectFields> declareTrailer()
{
    auto f = newRecord("Gif", "Trailer", 1);
    f->addByte("signature", 0);
    return f;
}

Ref<ObjectFields> declareGifFile(ObjectFields* header)
{
    auto f = newRecord("Gif", "GifFile", -1);
    f->addArray("signature", "char", gif::kSignatureLength, 0);
    f->addArray("version", "char", gif::kVersionLength, gif::kSignatureLength);
    // The nested header is the same object that is registered as FileHeader, so it has to be made
    // first.
    f->addRecord("header", header, gif::kScreenAt);
    return f;
}

} // namespace

const GifRecords& gifRecords()
{
    // Made once per process, in the order the namespace lists them; it keeps them alive.
    static const GifRecords records = [] {
        Ref<ObjectFields> header = declareFileHeader();
        // Each record is paired with the member that receives it, so the order of this table is
        // the order of registration.
        const std::pair<Ref<ObjectFields>, ObjectFields * GifRecords::*> ordered[] = {
            {header, &GifRecords::fileHeader},
            {newExtension("Extension", 2), &GifRecords::extension},
            {declareApplication(), &GifRecords::application},
            {newExtension("Comment", 2), &GifRecords::comment},
            {declareGraphicControl(), &GifRecords::graphicControl},
            {declarePlainText(), &GifRecords::plainText},
            {declareImage(), &GifRecords::image},
            {declareTrailer(), &GifRecords::trailer},
            {declareGifFile(header.get()), &GifRecords::gifFile},
        };
        GifRecords r{};
        for (const auto& [record, slot] : ordered) {
            // The Refs in the table go away when the lambda ends, and the plain pointers in r then
            // depend on the registration.
            record->registerTypeRecord();
            r.*slot = record.get();
        }
        return r;
    }();
    return records;
}

void registerGifRecords()
{
    // Called for its side effect: the first call registers the records, later ones find them made.
    gifRecords();
}

namespace gif {

bool hasSignature(std::span<const std::uint8_t> bytes)
{
    // The length is tested first so that memcmp does not run past a short input. The version is
    // not looked at.
    return bytes.size() >= kSignatureLength && std::memcmp(bytes.data(), "GIF", kSignatureLength) == 0;
}

// Answers the position just after the zero block, or -1 when the data ends before it. For the
// bytes 2, A, B, 1, C, 0 from position 0, p goes to 3, 5 and 6: the answer is 6 and the count 2.
int skipSubBlocks(std::span<const std::uint8_t> data, int at, int* count)
{
    const auto size = static_cast<std::int64_t>(data.size());
    int blocks = 0;
    // A length byte can carry p up to 256 further, past the end of the data; 64 bits keep that
    // from overflowing.
    std::int64_t p = at;
    while (p >= 0 && p < size) {
        const int n = data[static_cast<std::size_t>(p)];
        p += 1 + n;
        if (n == 0) {
            if (count)
                *count = blocks;
            return static_cast<int>(p);
        }
        ++blocks;
    }
    // The count includes a last block that was cut off.
    if (count)
        *count = blocks;
    return -1;
}

namespace {

// The block's end once its fixed part of `length` bytes and then its sub-blocks are passed.
void finishWithSubBlocks(Block& b, std::span<const std::uint8_t> data, std::int64_t fixedEnd)
{
    // With no byte left for a first length, subBlocksAt and end keep their initial values. A set
    // subBlocksAt with an end of -1 means that the sub-blocks began but did not finish.
    if (fixedEnd >= static_cast<std::int64_t>(data.size()))
        return;
    b.subBlocksAt = static_cast<int>(fixedEnd);
    b.end = skipSubBlocks(data, b.subBlocksAt);
}

bool fits(std::span<const std::uint8_t> data, std::int64_t at, std::int64_t length)
{
    // Ending exactly with the data counts as fitting. A negative position is not tested for;
    // scanBlock rules it out.
    return at + length <= static_cast<std::int64_t>(data.size());
}

void scanExtension(Block& b, std::span<const std::uint8_t> data)
{
    // Introducer and label are the whole record for comments and undeclared labels; the other
    // cases put their own length here.
    b.recordLength = 2;
    if (!fits(data, b.at, 2)) {
        b.kind = Block::Kind::Extension;
        return;
    }
    const int label = data[static_cast<std::size_t>(b.at) + 1];
    switch (label) {
    case kGraphicControlLabel:
        // One 8-byte record, its terminator included; never read as sub-blocks.
        b.kind = Block::Kind::GraphicControl;
        b.recordLength = kGraphicControlLength;
        if (fits(data, b.at, b.recordLength))
            b.end = b.at + b.recordLength;
        return;
    case kPlainTextLabel: {
        b.kind = Block::Kind::PlainText;
        b.recordLength = kPlainTextLength;
        if (!fits(data, b.at, b.recordLength))
            return;
        // The record takes twelve of the declared bytes; more make a "Rest" block.
        const int declared = data[static_cast<std::size_t>(b.at) + 2];
        // With 14 declared bytes 2 are left over, and the sub-blocks start after them. Fewer than
        // twelve still give the full record and no rest.
        b.restLength = declared > kPlainTextDeclared ? declared - kPlainTextDeclared : 0;
        if (fits(data, b.at, b.recordLength + b.restLength))
            finishWithSubBlocks(b, data, std::int64_t(b.at) + b.recordLength + b.restLength);
        return;
    }
    case kCommentLabel:
        b.kind = Block::Kind::Comment;
        break;
    case kApplicationLabel:
        b.kind = Block::Kind::Application;
        b.recordLength = kApplicationLength;
        break;
    default:
        // An extension of a label nobody declared: its sub-blocks are passed over.
        b.kind = Block::Kind::Extension;
        break;
    }
    if (fits(data, b.at, b.recordLength))
        finishWithSubBlocks(b, data, std::int64_t(b.at) + b.recordLength);
}

// Passes the descriptor, an optional colour table and the code size byte, then the sub-blocks. For
// an image at 100 with a table of 4 entries, tableAt is 110, codeSizeAt 122 and subBlocksAt 123.
// An early return leaves the later members at their initial values, which shows how far the data
// reached.
void scanImage(Block& b, std::span<const std::uint8_t> data)
{
    b.kind = Block::Kind::Image;
    b.recordLength = kImageLength;
    if (!fits(data, b.at, kImageLength))
        return;
    std::int64_t p = std::int64_t(b.at) + kImageLength;
    const int flags = data[static_cast<std::size_t>(b.at) + 9];
    if (hasColorTable(flags)) {
        b.tableLength = 3 * colorTableEntries(flags);
        // tableLength is set even when the table is cut off; tableAt is set when all of it is
        // there.
        if (!fits(data, p, b.tableLength))
            return;
        b.tableAt = static_cast<int>(p);
        p += b.tableLength;
    }
    if (!fits(data, p, 1))
        return;
    b.codeSizeAt = static_cast<int>(p);
    finishWithSubBlocks(b, data, p + 1);
}

} // namespace

Block scanBlock(std::span<const std::uint8_t> data, int at)
{
    Block b;
    b.at = at;
    // A position outside the data answers a Block with just its position set, and so does an
    // unknown first byte below.
    if (at < 0 || static_cast<std::size_t>(at) >= data.size())
        return b;
    switch (data[static_cast<std::size_t>(at)]) {
    case kExtensionIntroducer:
        scanExtension(b, data);
        break;
    case kImageIntroducer:
        scanImage(b, data);
        break;
    case kTrailer:
        b.kind = Block::Kind::Trailer;
        b.recordLength = 1;
        b.end = at + 1;
        break;
    default:
        break;
    }
    return b;
}

} // namespace gif

} // namespace olv::binformats
