/*
 * Declares the record layouts of the "Tiff" namespace and answers two lookups, the name of a tag
 * and the byte size of a field type. The declare functions each build one record; tiffRecords()
 * runs them once, registers the results in a fixed order and keeps plain pointers to them, so that
 * later callers share the same records. Tag names come from two dense tables indexed by tag
 * number, plus a single name outside them, and are turned into String objects once, on first use.
 * Both lookups accept arbitrary numbers and have an answer for unknown ones.
 */
#include "binformats/TiffRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"

#include <array>
#include <utility>

namespace olv::binformats {

namespace {

// The eight bytes at the start of a TIFF file: two words and a dword, with offsets given by hand
// that must add up to the record length.
Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Tiff", "FileHeader", 8);
    // In a file this is "II" for little-endian or "MM" for big-endian. Both letters are equal, so
    // the word reads the same in either order and can be examined before the order is known.
    f->addWord("byte_order", 0);
    f->addWord("signature", 2);
    // Counted from the start of the file, like the other offsets in TIFF.
    f->addDword("first_idf", 4);
    return f;
}

// Covers just the count, because the rest of a directory varies in length: that many 12-byte
// entries, then a four-byte offset of the next directory. With 3 entries, a directory at 8 has
// them at 10, 22 and 34, and the next offset at 46.
Ref<ObjectFields> declareDirectory()
{
    auto f = newRecord("Tiff", "Directory", 2);
    f->addWord("entry_count", 0);
    return f;
}

// One 12-byte directory entry. It also carries the two enums: TiffFieldType for its own
// field_type, and PhotometricInterpretation, which a record declared further down refers to by
// name.
Ref<ObjectFields> declareImageEntry()
{
    auto f = newRecord("Tiff", "ImageEntry", 12);
    // The numbers are those stored in files, and fieldTypeSize() uses the same ones as indexes, so
    // the two lists have to agree.
    addEnum(*f, "TiffFieldType",
            {{"typeByte", 1},
             {"typeAscii", 2},
             {"typeWord", 3},
             {"typeDword", 4},
             {"typeRational", 5},
             {"typeChar", 6},
             {"typeUndefined", 7},
             {"typeShort", 8},
             {"typeInt", 9},
             {"typeSignedRational", 10},
             {"typeFloat", 11},
             {"typeDouble", 12}});
    // The values are not contiguous, 7 being left out before CIELab, so each is written out.
    addEnum(*f, "PhotometricInterpretation",
            {{"white_is_zero", 0},
             {"black_is_zero", 1},
             {"RGB", 2},
             {"palette", 3},
             {"transparencyMask", 4},
             {"CMYK", 5},
             {"YCbCr", 6},
             {"CIELab", 8}});
    f->addWord("tag", 0);
    f->addWord("field_type", 2);
    f->setEnum("", "TiffFieldType");
    // Counts values, not bytes: the byte length is this times the size of the field type, so 3
    // values of typeRational take 24 bytes.
    f->addDword("value_count", 4);
    // By the TIFF rules this holds the value itself when the whole of it fits in four bytes, and a
    // file offset otherwise. One typeWord (2 bytes) is stored in place; one typeRational (8 bytes)
    // lies elsewhere. A reader must work out the length before treating this as an offset.
    f->addDword("value_offset", 8);
    return f;
}

// A two-byte view of a colour interpretation value by itself. The enum named here is spelled out
// in declareImageEntry(), so a change of its name has to be made in both places.
Ref<ObjectFields> declarePhotometricInterpretation()
{
    auto f = newRecord("Tiff", "PhotometricInterpretation", 2);
    f->addWord("color", 0);
    f->setEnum("", "PhotometricInterpretation");
    return f;
}

// The baseline and extension tags of TIFF 6.0 from 254 on; empty where it assigns none.
constexpr std::array<const char*, 342 - 254 + 1> kTags254 = {"NewSubfileType",
                                                             "SubfileType",
                                                             "ImageWidth",
                                                             "ImageLength",
                                                             "BitsPerSample",
                                                             "Compression",
                                                             "",
                                                             "",
                                                             "PhotometricInterpretation",
                                                             "Threshholding",
                                                             "CellWidth",
                                                             "CellLength",
                                                             "FillOrder",
                                                             "",
                                                             "",
                                                             "DocumentName",
                                                             "ImageDescription",
                                                             "Make",
                                                             "Model",
                                                             "StripOffsets",
                                                             "Orientation",
                                                             "",
                                                             "",
                                                             "SamplesPerPixel",
                                                             "RowsPerStrip",
                                                             "StripByteCounts",
                                                             "MinSampleValue",
                                                             "MaxSampleValue",
                                                             "XResolution",
                                                             "YResolution",
                                                             "PlanarConfiguration",
                                                             "PageName",
                                                             "XPosition",
                                                             "YPosition",
                                                             "FreeOffsets",
                                                             "FreeByteCounts",
                                                             "GrayResponseUnit",
                                                             "GrayResponseCurve",
                                                             "T4Options",
                                                             "T6Options",
                                                             "",
                                                             "",
                                                             "ResolutionUnit",
                                                             "PageNumber",
                                                             "",
                                                             "",
                                                             "",
                                                             "TransferFunction",
                                                             "",
                                                             "",
                                                             "",
                                                             "Software",
                                                             "DateTime",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "Artist",
                                                             "HostComputer",
                                                             "Predictor",
                                                             "WhitePoint",
                                                             "PrimaryChromaticities",
                                                             "ColorMap",
                                                             "HalftoneHints",
                                                             "TileWidth",
                                                             "TileLength",
                                                             "TileOffsets",
                                                             "TileByteCounts",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "InkSet",
                                                             "InkNames",
                                                             "NumberOfInks",
                                                             "",
                                                             "DotRange",
                                                             "TargetPrinter",
                                                             "ExtraSamples",
                                                             "SampleFormat",
                                                             "SMinSampleValue",
                                                             "SMaxSampleValue",
                                                             "TransferRange"};

// The JPEG and YCbCr tags of TIFF 6.0, from 512 on.
constexpr std::array<const char*, 532 - 512 + 1> kTags512 = {"JPEGProc",
                                                             "JPEGInterchangeFormat",
                                                             "JPEGInterchangeFormatLength",
                                                             "JPEGRestartInterval",
                                                             "",
                                                             "JPEGLosslessPredictors",
                                                             "JPEGPointTransforms",
                                                             "JPEGQTables",
                                                             "JPEGDCTables",
                                                             "JPEGACTables",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "YCbCrCoefficients",
                                                             "YCbCrSubSampling",
                                                             "YCbCrPositioning",
                                                             "ReferenceBlackWhite"};

// String versions of the constant tables, position for position, so that a lookup is a plain index
// and builds no text from characters. The sizes are taken from the tables and follow them when
// they grow, but the ranges in tiffTagName() are written by hand.
struct TagNames {
    std::array<String, kTags254.size()> from254;
    std::array<String, kTags512.size()> from512;
    String copyright = "Copyright";
    String none;
};

const TagNames& tagNames()
{
    // Built on first use (thread-safe as a local static) and kept until exit.
    static const TagNames names = [] {
        TagNames n;
        // Gaps are copied too, as empty entries; leaving them out would shift the names after them
        // to wrong tags.
        for (std::size_t i = 0; i < kTags254.size(); ++i)
            n.from254[i] = kTags254[i];
        for (std::size_t i = 0; i < kTags512.size(); ++i)
            n.from512[i] = kTags512[i];
        return n;
    }();
    return names;
}

} // namespace

// The first call does the work; concurrent first calls wait for it, as C++ guarantees for local
// statics. The returned reference stays the same for later calls.
const TiffRecords& tiffRecords()
{
    // Made once per process, in the order the namespace lists them; it keeps them alive.
    static const TiffRecords records = [] {
        // Pairs each new record with the member of TiffRecords that will point to it. Elements of
        // a braced list are evaluated from left to right, so the records are also created in this
        // order. A new record needs a line here as well as a member.
        const std::pair<Ref<ObjectFields>, ObjectFields * TiffRecords::*> ordered[] = {
            {declareFileHeader(), &TiffRecords::fileHeader},
            {declareDirectory(), &TiffRecords::directory},
            {declareImageEntry(), &TiffRecords::imageEntry},
            {declarePhotometricInterpretation(), &TiffRecords::photometricInterpretation},
        };
        // Starts with null pointers, so a member that has no line in the table above would stay
        // null.
        TiffRecords r{};
        for (const auto& [record, slot] : ordered) {
            // The Refs in the table are gone once the lambda returns. Registration therefore has
            // to happen here, before that, or the plain pointer stored next would be left
            // dangling.
            record->registerTypeRecord();
            r.*slot = record.get();
        }
        return r;
    }();
    return records;
}

// For callers that need the records declared but have no use for the pointers; repeated calls find
// the work done.
void registerTiffRecords()
{
    tiffRecords();
}

// Unknown tags, negative ones included, are no error: they fall through both ranges to names.none.
// A gap within a range gives its empty table entry.
String tiffTagName(int tag)
{
    const TagNames& names = tagNames();
    // Both ends are included and must match the length of kTags254. Tag 256 gives index 2,
    // "ImageWidth"; tag 260 gives index 6, a gap; tag 343 is already outside.
    if (tag >= 254 && tag <= 342)
        return names.from254[static_cast<std::size_t>(tag - 254)];
    // Likewise bound to kTags512: tag 529 gives index 17, "YCbCrCoefficients".
    if (tag >= 512 && tag <= 532)
        return names.from512[static_cast<std::size_t>(tag - 512)];
    return tag == 33432 ? names.copyright : names.none;
}

namespace tiff {

// Bytes taken by one value of a field type, to be multiplied by value_count. Unknown types give 0,
// so a caller must test for that before dividing by the result or taking a length of 0 as real.
int fieldTypeSize(int type)
{
    // Indexed by the type number, with a 0 in front because types start at 1. For example, 5
    // (typeRational) gives 8, being two dwords, and 12 (typeDouble) gives 8. The table goes one
    // further than TiffFieldType, to type 13 with 4 bytes.
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    // The sign test comes first and the bound is cast to int, which keeps the comparison signed;
    // the limit follows the table when it grows.
    return type >= 0 && type < static_cast<int>(std::size(kSizes)) ? kSizes[type] : 0;
}

} // namespace tiff

} // namespace olv::binformats
