/*
 * Describes the structures of a PSD file as record types in the namespace "Psd". Small functions
 * each build one record from field names, types and byte offsets, with counted arrays where the
 * length depends on the data. psdRecords() calls them on first use, building the resource records
 * before the union and the block that point to them, then registers the records in a fixed order
 * and keeps plain pointers to them in one table.
 */
#include "binformats/PsdRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Types.h"

#include <utility>

namespace olv::binformats {

namespace {

// Looks the type up by name and adds it at a byte offset; the callers below place one flag per
// byte.
void addBoolean(ObjectFields& record, const char* name, int offset)
{
    record.addField(name, Ref<TypeBase>(TypeBase::getBasicType("boolean")), offset);
}

// The enumeration is declared before setEnum() refers to it, and setEnum() directly follows the
// field it belongs to, here "mode"; the other records with enumerations keep the same order. Modes
// 5 and 6 have no name.
Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Psd", "FileHeader", psd::kHeaderLength);
    addEnum(*f, "PsdColorMode",
            {{"bitmap", 0},
             {"grayscale", 1},
             {"indexed", 2},
             {"RGB", 3},
             {"CMYK", 4},
             {"multichannel", 7},
             {"duotone", 8},
             {"lab", 9}});
    f->addDword("signature", 0);
    f->addWord("version", 4);
    f->addArray("reserved", "byte", 6, 6);
    f->addWord("channels", psd::kChannelsAt);
    f->addDword("rows", psd::kRowsAt);
    f->addDword("columns", psd::kColumnsAt);
    f->addWord("depth", psd::kDepthAt);
    f->addWord("mode", psd::kModeAt);
    f->setEnum("", "PsdColorMode");
    return f;
}

// The size depends on the data, so -1 is passed instead of a length. With 768 in "length", the
// record takes 4 + 768 = 772 bytes.
Ref<ObjectFields> declareColorModeData()
{
    auto f = newRecord("Psd", "ColorModeData", -1);
    f->addDword("length", 0);
    addCountedArray(*f, "colors", "byte", "length");
    return f;
}

// Shared by the two sections shown as just their length dword; the contents that follow are not
// part of the record.
Ref<ObjectFields> declareLength(const char* name)
{
    auto f = newRecord("Psd", name, 4);
    f->addDword("length", 0);
    return f;
}

Ref<ObjectFields> declareLayerRecords()
{
    auto f = newRecord("Psd", "LayerRecords", 2);
    f->addShort("layer_count", 0);
    return f;
}

// Holds only the fixed start, four dwords and a word; ChannelInfo and Blend are records of their
// own.
Ref<ObjectFields> declareLayerRecord()
{
    auto f = newRecord("Psd", "LayerRecord", psd::kLayerRecordLength);
    f->addDword("top", 0);
    f->addDword("left", 4);
    f->addDword("bottom", 8);
    f->addDword("right", 12);
    f->addWord("channel_count", 16);
    return f;
}

// The fixed fields end at 16, where "extra_data" begins: an "extra_size" of 40 makes a record of
// 56 bytes. The five flags share the byte at offset 10.
Ref<ObjectFields> declareBlend()
{
    auto f = newRecord("Psd", "Blend", -1);
    f->addDword("signature", 0);
    f->addArray("blend_mode_key_chars", "char", 4, 4);
    f->addByte("opacity", 8);
    f->addByte("clipping", 9);
    addBitfields(*f, "flags", 10, "byte",
                 {{"transparency_protected", 1},
                  {"visible", 1},
                  {"obsolete", 1},
                  {"is50", 1},
                  {"pixel_data_relelevant", 1}});
    f->addByte("filler", 11);
    f->addDword("extra_size", 12);
    addCountedArray(*f, "extra_data", "byte", "extra_size");
    return f;
}

// The id is a short rather than a word because the enumeration has negative values: -1 is stored
// as 0xFFFF. "length" follows at offset 2 without alignment.
Ref<ObjectFields> declareChannelInfo()
{
    auto f = newRecord("Psd", "ChannelInfo", psd::kChannelInfoLength);
    addEnum(*f, "ChannelId",
            {{"RED", 0}, {"GREEN", 1}, {"BLUE", 2}, {"TRANSPARENCY_MASK", -1}, {"USER_LAYER_MAKS", -2}});
    f->addShort("channel_id", 0);
    f->setEnum("", "ChannelId");
    f->addDword("length", 2);
    return f;
}

Ref<ObjectFields> declareGlobalLayerMaskInfo()
{
    auto f = newRecord("Psd", "GlobalLayerMaskInfo", psd::kGlobalLayerMaskLength);
    f->addWord("overlay_color_space", 0);
    // The count comes before the offset: four words from offset 2 end at 10, where "opacity"
    // starts.
    f->addArray("color_components", "word", 4, 2);
    f->addWord("opacity", 10);
    f->addByte("kind", 12);
    return f;
}

// Covers the two-byte compression code alone, not the pixel data behind it.
Ref<ObjectFields> declareImageData()
{
    auto f = newRecord("Psd", "ImageData", 2);
    addEnum(*f, "PsdCompression",
            {{"raw", 0}, {"rle", 1}, {"zip_no_prediction", 2}, {"zip_with_prediction", 3}});
    f->addWord("compression", 0);
    f->setEnum("", "PsdCompression");
    return f;
}

// The fallback member of the resource union. Like the other members it starts with the size dword,
// which ImageResourceBlock therefore does not declare; a new resource record has to do the same.
Ref<ObjectFields> declareUnknownResource()
{
    auto f = newRecord("Psd", "UnknownResource", -1);
    f->addDword("size", 0);
    addCountedArray(*f, "data", "byte", "size");
    return f;
}

// The 20 bytes include the size dword itself, leaving 16 for the resource's own fields.
Ref<ObjectFields> declareResolutionInfo()
{
    auto f = newRecord("Psd", "ResolutionInfo", 20);
    f->addDword("size", 0);
    f->addDword("horz_res", 4);
    f->addShort("horz_res_unit", 8);
    f->addShort("width_unit", 10);
    f->addDword("vert_res", 12);
    f->addShort("vert_res_unit", 16);
    f->addShort("height_unit", 18);
    return f;
}

Ref<ObjectFields> declareThumbnail()
{
    auto f = newRecord("Psd", "Thumbnail", -1);
    int at = 0;
    // Seven dwords at offsets 0 to 24 end at 28, where "bits_per_pixel" is placed. Another name in
    // this list would run into it.
    for (const char* name :
         {"size", "format", "width", "height", "width_bytes", "uncompressed_size", "compressed_size"}) {
        f->addDword(name, at);
        at += 4;
    }
    f->addWord("bits_per_pixel", 28);
    f->addWord("planes", 30);
    // Counted by "compressed_size", not by "size", which is the first dword of the record.
    addCountedArray(*f, "pixels", "byte", "compressed_size");
    return f;
}

Ref<ObjectFields> declarePrintFlags()
{
    auto f = newRecord("Psd", "PrintFlags", 12);
    f->addDword("size", 0);
    // Eight one-byte flags fill offsets 4 to 11, up to the record length of 12; a ninth would need
    // a larger length.
    int at = 4;
    for (const char* name : {"labels", "crop_marks", "color_bars", "registration_marks", "negative", "flip",
                             "interpolate", "caption"})
        addBoolean(*f, name, at++);
    return f;
}

Ref<ObjectFields> declareCopyrightFlag()
{
    auto f = newRecord("Psd", "CopyrightFlag", 5);
    f->addDword("size", 0);
    addBoolean(*f, "copyright", 4);
    return f;
}

Ref<ObjectFields> declareLayerState()
{
    auto f = newRecord("Psd", "LayerState", 6);
    f->addDword("size", 0);
    f->addShort("target_layer", 4);
    return f;
}

// Filled by position in psdRecords(). The members share one type, so the compiler would not notice
// two swapped ones.
struct Members {
    ObjectFields* resolutionInfo;
    ObjectFields* thumbnail;
    ObjectFields* printFlags;
    ObjectFields* copyrightFlag;
    ObjectFields* layerState;
    ObjectFields* unknownResource;
};

// The members overlap at offset 0. Their order here gives the numbers 1 to 6 that
// declareImageResourceBlock() selects by, so a member added in the middle shifts the later numbers
// there.
Ref<ObjectFields> declareImageResourceUnion(const Members& m)
{
    auto f = newRecord("Psd", "ImageResourceUnion", -1);
    f->setUnion(true);
    f->addRecord("res_info", m.resolutionInfo, 0);
    f->addRecord("thumbnail", m.thumbnail, 0);
    f->addRecord("print_flags", m.printFlags, 0);
    f->addRecord("copyright_flag", m.copyrightFlag, 0);
    f->addRecord("layer_state", m.layerState, 0);
    f->addRecord("unknown", m.unknownResource, 0);
    return f;
}

// "name" varies in length, so the fields after it have no fixed offset and are given -1.
Ref<ObjectFields> declareImageResourceBlock(ObjectFields* resourceUnion)
{
    auto f = newRecord("Psd", "ImageResourceBlock", -1);
    f->addDword("os_type", 0);
    f->addWord("id", 4);
    f->addField("name", make<TypeCString>(), 6);
    f->addField("padding", make<TypePadding>(2), -1);
    auto resource = make<TypeUnion>();
    resource->setDefinition(resourceUnion);
    // Field 1 is "id", counted from 0, while the union's members are counted from 1: an id of 1036
    // selects member 2, the thumbnail. A field inserted before "id" would change this index.
    resource->setSelectorField(1);
    for (const auto& [id, member] :
         {std::pair{1005, 1}, {1033, 2}, {1036, 2}, {1011, 3}, {1034, 4}, {1024, 5}})
        resource->addSelection(id, member);
    // Ids not listed above show as member 6, "unknown", which has to follow if the union grows.
    resource->setDefaultSelection(6);
    f->addField("resource", resource, -1);
    f->addField("padding", make<TypePadding>(2), -1);
    return f;
}

} // namespace

const PsdRecords& psdRecords()
{
    // Made once per process and entered into the namespace in this order; it keeps them alive.
    static const PsdRecords records = [] {
        // These records have names because they are needed twice: the union or the block points to
        // them, and the list below registers them.
        Ref<ObjectFields> fileHeader = declareFileHeader();
        Ref<ObjectFields> unknownResource = declareUnknownResource();
        Ref<ObjectFields> resolutionInfo = declareResolutionInfo();
        Ref<ObjectFields> thumbnail = declareThumbnail();
        Ref<ObjectFields> printFlags = declarePrintFlags();
        Ref<ObjectFields> copyrightFlag = declareCopyrightFlag();
        Ref<ObjectFields> layerState = declareLayerState();
        Ref<ObjectFields> resourceUnion =
            declareImageResourceUnion({resolutionInfo.get(), thumbnail.get(), printFlags.get(),
                                       copyrightFlag.get(), layerState.get(), unknownResource.get()});
        // Pairs each record with its slot in the table and sets the registration order. The
        // references held here keep the records alive until they are registered; the table has
        // only plain pointers.
        const std::pair<Ref<ObjectFields>, ObjectFields * PsdRecords::*> ordered[] = {
            {fileHeader, &PsdRecords::fileHeader},
            {declareColorModeData(), &PsdRecords::colorModeData},
            {declareLength("ImageResources"), &PsdRecords::imageResources},
            {declareLength("LayerAndMask"), &PsdRecords::layerAndMask},
            {declareLayerRecords(), &PsdRecords::layerRecords},
            {declareLayerRecord(), &PsdRecords::layerRecord},
            {declareBlend(), &PsdRecords::blend},
            {declareChannelInfo(), &PsdRecords::channelInfo},
            {declareGlobalLayerMaskInfo(), &PsdRecords::globalLayerMaskInfo},
            {declareImageData(), &PsdRecords::imageData},
            {unknownResource, &PsdRecords::unknownResource},
            {resolutionInfo, &PsdRecords::resolutionInfo},
            {thumbnail, &PsdRecords::thumbnail},
            {printFlags, &PsdRecords::printFlags},
            {copyrightFlag, &PsdRecords::copyrightFlag},
            {layerState, &PsdRecords::layerState},
            {resourceUnion, &PsdRecords::imageResourceUnion},
            {declareImageResourceBlock(resourceUnion.get()), &PsdRecords::imageResourceBlock},
        };
        // Slots start out null, so a pointer added to PsdRecords stays null unless the list above
        // gets an entry for it.
        PsdRecords r{};
        for (const auto& [record, slot] : ordered) {
            record->registerTypeRecord();
            r.*slot = record.get();
        }
        return r;
    }();
    return records;
}

// The result is dropped on purpose: the call is made for the registration, which happens the first
// time only.
void registerPsdRecords()
{
    psdRecords();
}

} // namespace olv::binformats
