// The record types of namespace "Psd" through which both readers of .psd files see the file,
// and the few layout facts they share.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>

namespace olv::binformats {

struct PsdRecords {
    ObjectFields* fileHeader;
    ObjectFields* colorModeData;
    ObjectFields* imageResources;
    ObjectFields* layerAndMask;
    ObjectFields* layerRecords;
    ObjectFields* layerRecord;
    ObjectFields* blend;
    ObjectFields* channelInfo;
    ObjectFields* globalLayerMaskInfo;
    ObjectFields* imageData;
    ObjectFields* unknownResource;
    ObjectFields* resolutionInfo;
    ObjectFields* thumbnail;
    ObjectFields* printFlags;
    ObjectFields* copyrightFlag;
    ObjectFields* layerState;
    ObjectFields* imageResourceUnion;
    ObjectFields* imageResourceBlock;
};

// Declares the records once per process (later calls change nothing).
void registerPsdRecords();
// The records, declared on first use.
const PsdRecords& psdRecords();

namespace psd {

inline constexpr std::uint32_t kSignature = 0x38425053; // "8BPS"
inline constexpr int kHeaderLength = 26;
inline constexpr int kLayerRecordLength = 18;
inline constexpr int kChannelInfoLength = 6;
inline constexpr int kBlendLength = 16;
inline constexpr int kGlobalLayerMaskLength = 13;
// The most channels a document or a layer may have.
inline constexpr int kMaxChannels = 56;

// Header fields, as offsets into the header.
inline constexpr int kChannelsAt = 12;
inline constexpr int kRowsAt = 14;
inline constexpr int kColumnsAt = 18;
inline constexpr int kDepthAt = 22;
inline constexpr int kModeAt = 24;

enum ColorMode {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9
};
enum Compression { Raw = 0, Rle = 1, ZipNoPrediction = 2, ZipWithPrediction = 3 };

// Bytes of one row of `columns` samples at `depth` bits each.
constexpr std::uint64_t rowBytes(std::uint64_t columns, int depth)
{
    return (columns * static_cast<std::uint64_t>(depth) + 7) / 8;
}

} // namespace psd

} // namespace olv::binformats
