/*
 * Declares the field layouts of the PNG signature and chunks as records, and offers checks that
 * work directly on raw bytes. The first call of pngRecords builds the whole table: the bare chunk
 * header is declared early because the specific chunk records start with its fields, then each
 * record is registered and its pointer stored in its slot. Later calls return the same table. The
 * functions in the png namespace do not use it.
 */
#include "binformats/PngRecords.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

#include <zlib.h>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace olv::binformats {

namespace {

Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Png", "FileHeader", 8);
    f->addArray("signature", "byte", 8, 0);
    return f;
}

Ref<ObjectFields> declareChunk()
{
    auto f = newRecord("Png", "Chunk", 8);
    f->addDword("length", 0);
    f->addDword("type", 4);
    return f;
}

Ref<ObjectFields> declareImageHeader(const ObjectFields& chunk)
{
    // 25 bytes: 8 of chunk header, 13 of data and 4 of CRC. Offsets count from the start of the
    // chunk, so the data begins at 8.
    auto f = newRecord("Png", "ImageHeader", 25);
    addEnum(*f, "ColorType",
            {{"GREYSCALE", 0},
             {"TRUE_COLOR", 2},
             {"INDEXED_COLOR", 3},
             {"GREYSCALE_WITH_ALPHA", 4},
             {"TRUE_COLOR_WITH_ALPHA", 6}});
    addEnum(*f, "CompressionMethod", {{"DEFLATE", 0}});
    addEnum(*f, "FilterMethod", {{"ADAPTIVE", 0}});
    addEnum(*f, "InterlaceMethod", {{"NONE", 0}, {"ADAM7", 1}});
    f->addAllFields(chunk);
    f->addDword("width", 8);
    f->addDword("height", 12);
    f->addByte("bit_depth", 16);
    f->addByte("color_type", 17);
    f->setEnum("", "ColorType");
    f->addByte("compression_method", 18);
    f->setEnum("", "CompressionMethod");
    f->addByte("filter_method", 19);
    f->setEnum("", "FilterMethod");
    f->addByte("interlace_method", 20);
    f->setEnum("", "InterlaceMethod");
    f->addDword("crc", 21);
    return f;
}

// Chunk header, `length` bytes under the given name, then the CRC.
Ref<ObjectFields> declareVariable(const char* name, const ObjectFields& chunk, const char* arrayName)
{
    // Neither the record's size nor the place of its CRC is fixed, hence -1 for both. With a
    // length of 6 the CRC stands at 14 and the chunk takes 18 bytes.
    auto f = newRecord("Png", name, -1);
    f->addAllFields(chunk);
    addCountedArray(*f, arrayName, "byte", "length");
    f->addDword("crc", -1);
    return f;
}

Ref<ObjectFields> declareImageTrailer(const ObjectFields& chunk)
{
    auto f = newRecord("Png", "ImageTrailer", 12);
    f->addAllFields(chunk);
    f->addDword("crc", 8);
    return f;
}

Ref<ObjectFields> declareChroma(const ObjectFields& chunk)
{
    auto f = newRecord("Png", "Chroma", 44);
    f->addAllFields(chunk);
    // Eight values of 4 bytes run from 8 up to 40, which is where the CRC follows.
    int at = 8;
    for (const char* name :
         {"white_point_x", "white_point_y", "red_x", "red_y", "green_x", "green_y", "blue_x", "blue_y"}) {
        f->addDword(name, at);
        at += 4;
    }
    f->addDword("crc", 40);
    return f;
}

Ref<ObjectFields> declareGamma(const ObjectFields& chunk)
{
    auto f = newRecord("Png", "Gamma", 16);
    f->addAllFields(chunk);
    f->addDword("gamma", 8);
    f->addDword("crc", 12);
    return f;
}

Ref<ObjectFields> declareStandardRGB(const ObjectFields& chunk)
{
    auto f = newRecord("Png", "StandardRGBColorSpace", 13);
    f->addAllFields(chunk);
    f->addByte("rendering_intent", 8);
    // The single data byte puts the CRC at the unaligned offset 9.
    f->addDword("crc", 9);
    return f;
}

} // namespace

const PngRecords& pngRecords()
{
    // Made once per process, in the order the namespace lists them; it keeps them alive.
    static const PngRecords records = [] {
        Ref<ObjectFields> fileHeader = declareFileHeader();
        Ref<ObjectFields> chunk = declareChunk();
        // Pairs each record with the member that will point to it; the order of the rows is the
        // order of registration.
        const std::pair<Ref<ObjectFields>, ObjectFields * PngRecords::*> ordered[] = {
            {fileHeader, &PngRecords::fileHeader},
            {chunk, &PngRecords::chunk},
            {declareImageHeader(*chunk), &PngRecords::imageHeader},
            {declareVariable("Palette", *chunk, "palette"), &PngRecords::palette},
            {declareImageTrailer(*chunk), &PngRecords::imageTrailer},
            {declareVariable("Transparency", *chunk, "palette"), &PngRecords::transparency},
            {declareChroma(*chunk), &PngRecords::chroma},
            {declareGamma(*chunk), &PngRecords::gamma},
            {declareVariable("ImageData", *chunk, "pixels"), &PngRecords::imageData},
            {declareVariable("SignificantBits", *chunk, "palette"), &PngRecords::significantBits},
            {declareStandardRGB(*chunk), &PngRecords::standardRGBColorSpace},
            {declareVariable("UnknownChunk", *chunk, "data"), &PngRecords::unknownChunk},
        };
        PngRecords r{};
        for (const auto& [record, slot] : ordered) {
            // The references in the table end with this lambda while the slots keep plain
            // pointers, so a record left unregistered would leave its slot dangling.
            record->registerTypeRecord();
            r.*slot = record.get();
        }
        return r;
    }();
    return records;
}

// Called for its effect alone: the first call builds and registers the records, and later ones
// change nothing.
void registerPngRecords()
{
    pngRecords();
}

namespace png {

bool hasSignature(std::span<const std::uint8_t> bytes)
{
    // The size is tested first so that the comparison never reads past a short input.
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

String chunkTypeName(std::uint32_t type)
{
    char name[4];
    for (int i = 0; i < 4; ++i) {
        // The type was read most significant byte first, so its first character is in the top
        // byte: 0x49484452 gives "IHDR".
        const auto c = static_cast<char>(type >> (24 - 8 * i));
        name[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return String(name, 4);
}

// Expects exactly one whole chunk, from its length field to its CRC, because the data size is
// taken from the span and not from the length field. The CRC covers type and data but not the
// length. For a chunk of 25 bytes it runs over the 17 bytes from 4 on and is compared with the
// value stored at 21.
bool chunkCrcMatches(std::span<const std::uint8_t> chunk)
{
    // Must precede the subtraction below, which would wrap for a span shorter than 8 bytes.
    if (chunk.size() < kChunkOverhead)
        return false;
    const std::size_t covered = chunk.size() - 8; // type and data
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, chunk.data() + 4, covered));
    return crc == loadBE32(chunk.data() + 4 + covered);
}

} // namespace png

} // namespace olv::binformats
