// The record types of namespace "Gif" through which both readers of GIF files see the blocks,
// and the block facts they share: introducers, extension labels, colour-table lengths, and a
// bounded scan that tells where each block ends.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>
#include <span>

namespace olv::binformats {

struct GifRecords {
    ObjectFields* fileHeader;
    ObjectFields* extension;
    ObjectFields* application;
    ObjectFields* comment;
    ObjectFields* graphicControl;
    ObjectFields* plainText;
    ObjectFields* image;
    ObjectFields* trailer;
    ObjectFields* gifFile;
};

// Declares the records once per process (later calls change nothing).
void registerGifRecords();
// The records, declared on first use.
const GifRecords& gifRecords();

namespace gif {

inline constexpr std::uint8_t kExtensionIntroducer = 0x21;
inline constexpr std::uint8_t kImageIntroducer = 0x2C;
inline constexpr std::uint8_t kTrailer = 0x3B;
inline constexpr std::uint8_t kPlainTextLabel = 0x01;
inline constexpr std::uint8_t kGraphicControlLabel = 0xF9;
inline constexpr std::uint8_t kCommentLabel = 0xFE;
inline constexpr std::uint8_t kApplicationLabel = 0xFF;

// "GIF", the version, then the logical screen descriptor.
inline constexpr int kSignatureLength = 3;
inline constexpr int kVersionLength = 3;
inline constexpr int kScreenAt = kSignatureLength + kVersionLength;
inline constexpr int kScreenLength = 7;
inline constexpr int kGraphicControlLength = 8;
inline constexpr int kPlainTextLength = 15;
inline constexpr int kApplicationLength = 14;
inline constexpr int kImageLength = 10;
// The text grid fields a plain-text extension declares in its "size" byte.
inline constexpr int kPlainTextDeclared = 12;

// Entries of a colour table whose 3-bit size field is `bits`: 2^(bits + 1).
constexpr int colorTableEntries(int flags)
{
    return 1 << ((flags & 7) + 1);
}
constexpr bool hasColorTable(int flags)
{
    return (flags & 0x80) != 0;
}
constexpr bool isInterlaced(int imageFlags)
{
    return (imageFlags & 0x40) != 0;
}
inline int readWord(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// True when the bytes start with "GIF".
bool hasSignature(std::span<const std::uint8_t> bytes);

// What a block at some position holds and where its parts lie. Every position is inside the
// data; `end` is -1 when the data ends inside the block.
struct Block {
    enum class Kind { Extension, GraphicControl, PlainText, Comment, Application, Image, Trailer, Other };
    Kind kind = Kind::Other;
    int at = 0;
    // The record's length (the image descriptor, the extension's fixed part).
    int recordLength = 0;
    // Plain text: bytes beyond the twelve the record declares ("Rest").
    int restLength = 0;
    // Image: the local colour table, -1 for none, and its length in bytes.
    int tableAt = -1;
    int tableLength = 0;
    // Image: the LZW minimum code size's offset, -1 when the data ends before it.
    int codeSizeAt = -1;
    // The first sub-block's size byte, -1 for blocks without sub-blocks.
    int subBlocksAt = -1;
    // The first byte after the block, -1 when the data ends inside it.
    int end = -1;
};

// The block at `at` (which must be below the data's size). A block whose introducer is none
// of the three comes back as Other with end -1, as does any block the data cuts.
Block scanBlock(std::span<const std::uint8_t> data, int at);
// The position after the zero block of the sub-blocks starting at `at`, or -1 when the data
// ends first. `count`, when given, receives the number of non-empty sub-blocks.
int skipSubBlocks(std::span<const std::uint8_t> data, int at, int* count = nullptr);

} // namespace gif

} // namespace olv::binformats
