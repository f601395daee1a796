// The MCU decoder of one JPEG scan: chooses the block decoder from the scan header, works out
// the scan's MCU grid (T.81 A.2) and decodes its MCUs in raster order, handling restarts.
#pragma once

#include "binformats/JpegColorConverter.h"
#include "binformats/JpegEntropyDecoder.h"
#include "binformats/JpegQuantTables.h"

#include "platform/ui/model/ImageModel.h"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace olv::binformats {

struct JpegFrameComponent {
    int id = 0;
    int h = 1;
    int v = 1;
    int quantTable = 0;
    bool operator==(const JpegFrameComponent&) const = default;
};

struct JpegScanComponent {
    int id = 0;
    int dcTable = 0;
    int acTable = 0;
    bool operator==(const JpegScanComponent&) const = default;
};

// The frame and the current scan, as the frame and scan headers give them.
struct JpegScanInfo {
    bool hasFrame = false;
    int precision = 8;
    int width = 0;
    int height = 0;
    std::vector<JpegFrameComponent> frame;
    int maxH = 1;
    int maxV = 1;
    std::vector<JpegScanComponent> scan;
    int ss = 0;
    int se = 63;
    int ah = 0;
    int al = 0;
    bool operator==(const JpegScanInfo&) const = default;
};

// Which coefficients of each block earlier scans made non-zero: what a progressive AC
// refinement scan needs to know how many correction bits a block holds. Small frames keep a
// word per block; large ones only the blocks that have one, so hostile sizes cost nothing.
class JpegCoefficientHistory {
public:
    void reset(const JpegScanInfo& frame);
    std::uint64_t get(int component, int bx, int by) const;
    void set(int component, int bx, int by, std::uint64_t mask);

private:
    struct Grid {
        int width = 0;
        int height = 0;
        std::vector<std::uint64_t> dense;
        std::unordered_map<std::uint64_t, std::uint64_t> sparse;
    };
    std::vector<Grid> m_grids;
};

class JpegDecoder : public Extends<JpegDecoder, Object> {
public:
    static constexpr const char* s_className = "JpegDecoder";

    // Images larger than this are refused before anything is allocated for them.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

    // Checks the scan against the frame and prepares its block decoder over `input` (the
    // scan's entropy-coded data and what follows). `history`, when given, carries the
    // non-zero coefficients from scan to scan; `quant`, when given, the tables that
    // reconstruction needs (the structure walk passes none).
    void setup(const JpegScanInfo& info, std::span<const std::uint8_t> input, JpegHuffmanTable* tables,
               JpegQuantTables* quant, int restartInterval, JpegCoefficientHistory* history = nullptr);
    // What a sequential scan's block decoder keeps track of (after setup).
    void setOutput(JpegEntropyDecoder::Output output) { m_entropy->setOutput(output); }
    // Restarts taken only where the structure walk would find them (after setup).
    void setStrictRestarts() { m_entropy->setStrictRestarts(); }
    // False when the three components are R, G and B as stored rather than Y, Cb and Cr.
    void setColorTransform(bool ycc) { m_ycc = ycc; }

    int getMcusPerRow() const { return m_mcusPerRow; }
    std::int64_t getMcuCount() const { return std::int64_t(m_mcusPerRow) * m_mcuRows; }
    // Bytes of the input read so far, and left.
    std::size_t getPosition() const { return m_entropy->getPosition(); }
    int available() const { return m_entropy->available(); }
    const std::vector<std::int16_t>& getCoefficients() const { return m_coefficients; }

    // The restart due before the next MCU, if any.
    void beginMcu();
    // The blocks of the next MCU into the coefficient buffer.
    void decodeMcuBlocks();
    void decodeMcuCoefficients()
    {
        beginMcu();
        decodeMcuBlocks();
    }

    // Like decodeMcuCoefficients, and reconstructs each block into the sample buffer. Fails
    // with "Quant. tables have not been initialized" without tables or with one a component
    // needs missing, and for sampling factors that do not divide the largest ones.
    void decodeMcuSamples();
    // Places the MCU's pixels (MCU width x MCU height words, row after row) with its top left
    // at (x, y); what lies outside the image is dropped.
    void putMcuPixels(int x, int y, ui::MemoryImage* image, const std::uint32_t* pixels) const;
    // The whole image of the set-up scan, every MCU decoded from the start.
    Ref<ui::Image> decodeImage();
    // The pixels of the MCU last decoded with decodeMcuSamples, upsampled and converted like
    // the whole image's.
    Ref<ui::Image> getMcuImage();

private:
    // Checks what reconstruction needs and prepares the upsampling maps, once per set-up.
    void prepareReconstruction();
    // The MCU's samples as 0xAARRGGBB words in `out`, rows `stride` words apart: each subsampled
    // component replicated over the MCU, Y, Cb and Cr converted (or R, G and B taken as
    // stored, or the grey sample three times).
    void mcuPixels(std::uint32_t* out, std::size_t stride);
    // The samples of a component of the MCU (or values where they lie) laid out pixel by
    // pixel, row after row (a subsampled one's repeated over the pixels each covers).
    void rasterPlane(int component, const std::int16_t* samples, std::int16_t* plane) const;
    void chooseBlockDecoder(const JpegScanInfo& info);
    void decodeUnitBlock(int scanComponent, int frameComponent, std::int16_t* block, int bx, int by);

    JpegScanInfo m_info;
    Ref<JpegEntropyDecoder> m_entropy;
    std::vector<std::int16_t> m_coefficients;
    // The frame component of each scan component.
    std::vector<int> m_frameIndex;
    JpegCoefficientHistory* m_history = nullptr;
    bool m_acScan = false;
    // Whether the block decoder is the sequential one.
    bool m_sequential = false;
    int m_mcusPerRow = 0;
    int m_mcuRows = 0;
    int m_restartInterval = 0;
    int m_restartCounter = 0;
    std::int64_t m_mcuIndex = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_mcuWidth = 8;
    int m_mcuHeight = 8;

    // Reconstruction: the blocks of an MCU across and down, each scan component's factors
    // within them, and for each component the sample buffer position of every pixel of the
    // MCU in raster order (which, for a subsampled one, repeats its samples).
    Ref<JpegQuantTables> m_quantTables;
    Ref<JpegDequantizer> m_dequantizer;
    Ref<JpegColorConverter> m_converter;
    bool m_ycc = true;
    bool m_prepared = false;
    int m_unitH = 1;
    int m_unitV = 1;
    std::vector<int> m_blocksH;
    std::vector<int> m_blocksV;
    std::vector<std::vector<std::uint16_t>> m_rasterFrom;
    // Per chroma sample of the MCU, what it adds to Y for R, G and B, when Cb and Cr are
    // sampled alike.
    std::vector<std::array<int, 3>> m_chromaOffsets;
    bool m_chromaAlike = false;
    // Y sampled like Cb; each component a lone 8 x 8 block whose samples are in raster order.
    bool m_lumaAlike = false;
    bool m_loneBlocks = false;
    std::vector<std::int16_t> m_samples;
    // For dequantised output: each block of an MCU, where it lies in the buffers, its scan
    // component and tables.
    struct Unit {
        std::size_t offset;
        int component;
        int dcTable;
        int acTable;
    };
    std::vector<Unit> m_units;
    // Y and the R, G and B offsets as rasterPlane lays them out, then the offsets where the
    // chroma samples lie.
    std::vector<std::int16_t> m_raster;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::JpegDecoder>;
