/*
 * Decodes one JPEG scan, MCU by MCU, into coefficients, samples and finally 0xAARRGGBB pixels.
 * setup() checks the headers, picks the entropy decoder for the scan and works out the MCU grid,
 * so it has to run before anything is decoded. prepareReconstruction() then builds, once per
 * setup, the sample position maps and quantizers that decodeMcuSamples() and mcuPixels() share
 * through m_samples. Coefficients and samples lie block by block, 64 to a block, with a whole MCU
 * area reserved for each scan component. Progressive AC scans also keep a bit mask per block in
 * JpegCoefficientHistory, which carries over what earlier scans found.
 */
#include "binformats/JpegDecoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace olv::binformats {

namespace {

// Frames of more blocks than this keep only the blocks with non-zero coefficients.
constexpr std::int64_t kDenseHistoryBlocks = std::int64_t(1) << 21;

// Rounds up by adding b - 1 before dividing: 17 pixels in blocks of 8 give (17 + 7) / 8 = 3. The
// sum is taken in 64 bits, so it does not overflow for int sizes; a must not be negative and b
// must be positive.
int ceilDiv(std::int64_t a, std::int64_t b)
{
    return static_cast<int>((a + b - 1) / b);
}

// Sets bits ss to se, one per coefficient of the band. For ss 1 and se 5, upTo is 0x3F, and
// clearing the bit below ss leaves 0x3E.
std::uint64_t bandMask(int ss, int se)
{
    // With se 63 the general form would shift a 64-bit value by 64, which is undefined in C++, so
    // the full mask is written out.
    const std::uint64_t upTo = se >= 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (se + 1)) - 1;
    return upTo & ~((std::uint64_t(1) << ss) - 1);
}

void check(bool ok, const char* text)
{
    if (!ok)
        throw Throwable(text);
}

// Same test as check() but with another exception type, so swapping the two changes what callers
// can catch.
void checkArgument(bool ok, const char* text)
{
    if (!ok)
        throw IllegalArgumentException(text);
}

} // namespace

// Sizes each component's grid in whole MCUs, so padding blocks at the right and bottom have a
// place too. At a width of 100 with maxH 2 there are 7 MCUs across, and a component with h 2 gets
// 14 blocks, although a scan of that component alone visits only 13.
void JpegCoefficientHistory::reset(const JpegScanInfo& frame)
{
    m_grids.clear();
    const int mcusPerRow = ceilDiv(frame.width, 8 * frame.maxH);
    const int mcuRows = ceilDiv(frame.height, 8 * frame.maxV);
    std::int64_t total = 0;
    for (const JpegFrameComponent& c : frame.frame) {
        Grid grid;
        grid.width = mcusPerRow * c.h;
        grid.height = mcuRows * c.v;
        total += std::int64_t(grid.width) * grid.height;
        m_grids.push_back(std::move(grid));
    }
    // One decision for the whole frame, on the sum over its components. A grid whose dense vector
    // stays empty is thereby marked sparse, which is how get() and set() tell the two apart.
    if (total <= kDenseHistoryBlocks)
        for (Grid& grid : m_grids)
            grid.dense.assign(static_cast<std::size_t>(grid.width) * grid.height, 0);
}

// A component or block outside the grids reads as 0, the same answer as for a block in which no
// coefficient has been found yet.
std::uint64_t JpegCoefficientHistory::get(int component, int bx, int by) const
{
    if (component < 0 || component >= static_cast<int>(m_grids.size()))
        return 0;
    const Grid& grid = m_grids[component];
    if (bx < 0 || by < 0 || bx >= grid.width || by >= grid.height)
        return 0;
    // Blocks are numbered row by row in 64 bits; the dense vector and the sparse map use the same
    // number.
    const std::uint64_t at = std::uint64_t(by) * grid.width + bx;
    if (!grid.dense.empty())
        return grid.dense[at];
    const auto found = grid.sparse.find(at);
    return found == grid.sparse.end() ? 0 : found->second;
}

// Writes outside the grids are dropped silently, matching the zero that get() returns there.
void JpegCoefficientHistory::set(int component, int bx, int by, std::uint64_t mask)
{
    if (component < 0 || component >= static_cast<int>(m_grids.size()))
        return;
    Grid& grid = m_grids[component];
    if (bx < 0 || by < 0 || bx >= grid.width || by >= grid.height)
        return;
    const std::uint64_t at = std::uint64_t(by) * grid.width + bx;
    if (!grid.dense.empty())
        grid.dense[at] = mask;
    else if (mask != 0)
        grid.sparse[at] = mask;
}

// Tells the scan kinds apart by ss first, then se, then ah. For example ss 0 and se 63 is
// sequential, ss 1, se 5, ah 0 is a first AC scan, ss 0, se 0, ah 0 a first DC scan, and the same
// with ah 1, al 0 a DC refinement. It replaces m_entropy, so the input has to be set again
// afterwards.
void JpegDecoder::chooseBlockDecoder(const JpegScanInfo& info)
{
    const int count = static_cast<int>(info.scan.size());
    const int ss = info.ss, se = info.se, ah = info.ah, al = info.al;
    m_acScan = ss != 0;
    m_sequential = false;
    if (ss != 0) {
        check(count == 1, "Invalid JPEG Scan: AC progressive scans can contain only one component");
        checkArgument(al >= 0 && al <= 13, "Invalid bit position approximation values");
        if (ah != 0)
            check(ah == al + 1, "Non continuos bit position approximation values");
        // decodeUnitBlock() relies on this range: it indexes a block of 64 with ss to se and
        // shifts by them without further checks.
        checkArgument(ss >= 1 && ss <= se && se <= 63,
                      "Invalid value for spectral selection in a progressive JPEG scan");
        if (ah == 0)
            m_entropy = make<JpegAcFirstDecoder>(al, ss, se);
        else
            m_entropy = make<JpegAcRefineDecoder>(al, ss, se);
    } else if (se != 0) {
        // This branch also catches ss 0 with an se from 1 to 62, a band that would mix DC and AC,
        // and rejects it.
        check(se == 63 && ah == 0 && al == 0,
              "Invalid JPEG Scan: Full resolution required for a non-progressive scan");
        m_entropy = make<JpegEntropyDecoder>();
        m_sequential = true;
    } else if (ah == 0) {
        checkArgument(al >= 0 && al <= 13, "Invalid approximation point transform");
        m_entropy = make<JpegDcFirstDecoder>(al);
    } else {
        checkArgument(al >= 0 && al <= 13, "Invalid bit position approximation values");
        check(ah == al + 1, "Invalid bit position approximation values");
        m_entropy = make<JpegDcRefineDecoder>(al);
    }
}

// Resets the state of the previous scan and takes up a new one. The checks on scan and frame come
// first, since the divisions and the table indexes below depend on them. m_samples is left empty
// until prepareReconstruction() fills it, and mcuPixels() uses that to notice samples that were
// never set up.
void JpegDecoder::setup(const JpegScanInfo& info, std::span<const std::uint8_t> input,
                        JpegHuffmanTable* tables, JpegQuantTables* quant, int restartInterval,
                        JpegCoefficientHistory* history)
{
    check(info.hasFrame, "Scan without a frame header before it");
    check(info.width > 0 && info.height > 0, "Invalid image size in the frame header");
    const int count = static_cast<int>(info.scan.size());
    check(count >= 1 && count <= 4, "Invalid number of components in the scan");
    m_frameIndex.clear();
    for (const JpegScanComponent& c : info.scan) {
        check(c.dcTable <= 3 && c.acTable <= 3, "Invalid Huffman table selector in the scan");
        int found = -1;
        // The search runs to the end, so if two frame components share an id the later one is
        // taken.
        for (std::size_t i = 0; i < info.frame.size(); ++i)
            if (info.frame[i].id == c.id)
                found = static_cast<int>(i);
        check(found >= 0, "Scan component not in the frame");
        const JpegFrameComponent& f = info.frame[found];
        check(f.h >= 1 && f.h <= 4 && f.v >= 1 && f.v <= 4, "Invalid sampling factors in the frame header");
        // Scan position to frame position: the scan may list fewer components than the frame or
        // order them differently, so later code goes through this index to reach sampling factors
        // and quantization tables.
        m_frameIndex.push_back(found);
    }
    m_info = info;
    chooseBlockDecoder(info);
    // Must follow chooseBlockDecoder(), which has just created the entropy decoder that receives
    // the input.
    m_entropy->setInput(input, tables);
    m_restartInterval = restartInterval;
    m_restartCounter = 0;
    m_mcuIndex = 0;
    // DC and sequential scans get no history even if the caller passes one; decodeUnitBlock() then
    // decodes straight into the block.
    m_history = m_acScan ? history : nullptr;
    m_imageWidth = info.width;
    m_imageHeight = info.height;
    m_mcuWidth = info.maxH * 8;
    m_mcuHeight = info.maxV * 8;
    m_unitH = info.maxH;
    m_unitV = info.maxV;
    if (count == 1) {
        m_mcuWidth = m_mcuHeight = 8;
        m_unitH = m_unitV = 1;
        // A single-component scan has one block per MCU over the component's own size.
        const JpegFrameComponent& f = info.frame[m_frameIndex[0]];
        // The component's own size is rounded up first, then its blocks. At width 100 with f.h 1
        // and maxH 2 that is 50 samples and 7 blocks; with f.h 2 it is 100 samples and 13 blocks,
        // not the 14 that interleaved MCUs would hold.
        m_mcusPerRow = ceilDiv(ceilDiv(std::int64_t(info.width) * f.h, info.maxH), 8);
        m_mcuRows = ceilDiv(ceilDiv(std::int64_t(info.height) * f.v, info.maxV), 8);
    } else {
        m_mcusPerRow = ceilDiv(info.width, m_mcuWidth);
        m_mcuRows = ceilDiv(info.height, m_mcuHeight);
    }
    // Each component gets the full MCU area, even a subsampled one that fills only part of it.
    // With maxH and maxV 2 and three components that is 16 * 16 * 3 = 768 values, and component i
    // starts at i * 256.
    m_coefficients.assign(static_cast<std::size_t>(m_mcuWidth) * m_mcuHeight * count, 0);
    m_quantTables = quant;
    m_dequantizer = nullptr;
    m_prepared = false;
    m_units.clear();
    m_samples.clear();
}

// Counts MCUs since the last restart and has to run before the MCU is decoded. With an interval of
// 4, four calls raise the counter to 4; the fifth restarts the entropy decoder and sets 1 rather
// than 0, because the MCU about to be decoded already counts. An interval of 0 means no restarts.
void JpegDecoder::beginMcu()
{
    if (m_restartInterval == 0)
        return;
    if (m_restartCounter == m_restartInterval) {
        m_entropy->restart();
        m_restartCounter = 1;
    } else {
        ++m_restartCounter;
    }
}

// With a history, the block's band is first filled from the stored mask, a 1 standing for each
// coefficient known to be non-zero, then decoded, and the mask is rebuilt from the result. The
// values left in the block are therefore not full coefficients accumulated over the scans.
void JpegDecoder::decodeUnitBlock(int scanComponent, int frameComponent, std::int16_t* block, int bx, int by)
{
    const JpegScanComponent& c = m_info.scan[scanComponent];
    if (!m_history) {
        m_entropy->decodeBlock(block, scanComponent, c.dcTable, c.acTable);
        return;
    }
    // Only which coefficients are non-zero matters to the bits a refinement reads.
    const int ss = m_info.ss, se = m_info.se;
    const std::uint64_t band = bandMask(ss, se);
    std::uint64_t mask = m_history->get(frameComponent, bx, by);
    // Most blocks of a large frame hold no coefficient in the band yet, before and after
    // (an end-of-band run): those are cleared and checked whole rather than one by one.
    static constexpr std::int16_t kZeros[64] = {};
    const std::size_t bandBytes = static_cast<std::size_t>(se - ss + 1) * sizeof(std::int16_t);
    // The coefficient buffer is reused from MCU to MCU, so the band has to be overwritten in
    // either case; otherwise the previous block's values would pass for this block's history.
    if ((mask & band) == 0)
        std::memset(block + ss, 0, bandBytes);
    else
        for (int k = ss; k <= se; ++k)
            block[k] = static_cast<std::int16_t>((mask >> k) & 1);
    m_entropy->decodeBlock(block, scanComponent, c.dcTable, c.acTable);
    std::uint64_t now = 0;
    if (std::memcmp(block + ss, kZeros, bandBytes) != 0)
        for (int k = ss; k <= se; ++k)
            if (block[k] != 0)
                now |= std::uint64_t(1) << k;
    // Only the bits of this scan's band are replaced. With a band of 0x3E and a stored mask of
    // 0x42, bit 6 survives from another scan while bit 1 is decided by this one.
    mask = (mask & ~band) | now;
    m_history->set(frameComponent, bx, by, mask);
}

void JpegDecoder::decodeMcuBlocks()
{
    m_entropy->startUnit();
    // Where the MCU stands matters only to the coefficient history.
    const int mcuX = m_history ? static_cast<int>(m_mcuIndex % m_mcusPerRow) : 0;
    const int mcuY = m_history ? static_cast<int>(m_mcuIndex / m_mcusPerRow) : 0;
    const std::size_t area = static_cast<std::size_t>(m_mcuWidth) * m_mcuHeight;
    std::int16_t* buffer = m_coefficients.data();
    if (m_info.scan.size() == 1) {
        // For a single component m_mcusPerRow counts that component's own blocks, so the MCU
        // position is the block position, whatever the sampling factors.
        decodeUnitBlock(0, m_frameIndex[0], buffer, mcuX, mcuY);
    } else {
        for (std::size_t i = 0; i < m_info.scan.size(); ++i) {
            const JpegFrameComponent& f = m_info.frame[m_frameIndex[i]];
            for (int v = 0; v < f.v; ++v)
                for (int h = 0; h < f.h; ++h) {
                    // Block rows are maxH blocks apart even when the component has fewer across.
                    // With maxH 2, the block at v 1, h 0 starts at (1 * 2 + 0) * 64 = 128 within
                    // its component's area.
                    std::int16_t* block =
                        buffer + i * area + static_cast<std::size_t>(v * m_info.maxH + h) * 64;
                    decodeUnitBlock(static_cast<int>(i), m_frameIndex[i], block, mcuX * f.h + h,
                                    mcuY * f.v + v);
                }
        }
    }
    // Restarts do not reset this index, so block positions in the history keep running through the
    // whole scan.
    ++m_mcuIndex;
}

// Runs its work once after each setup(). Quantization tables are first examined here, so decoding
// coefficients alone does not require them.
void JpegDecoder::prepareReconstruction()
{
    if (m_prepared)
        return;
    if (!m_dequantizer)
        m_dequantizer = make<JpegDequantizer>(m_quantTables.get());
    const int count = static_cast<int>(m_info.scan.size());
    const std::size_t area = static_cast<std::size_t>(m_mcuWidth) * m_mcuHeight;
    m_blocksH.assign(static_cast<std::size_t>(count), 1);
    m_blocksV.assign(static_cast<std::size_t>(count), 1);
    m_rasterFrom.assign(static_cast<std::size_t>(count), {});
    for (int i = 0; i < count; ++i) {
        const JpegFrameComponent& f =
            m_info.frame[static_cast<std::size_t>(m_frameIndex[static_cast<std::size_t>(i)])];
        if (f.quantTable < 0 || f.quantTable > 3)
            throw NullPointerException(jpeg::kInvalidQuantTable);
        if (!m_quantTables->isDefined(f.quantTable))
            throw NullPointerException(jpeg::kNoQuantTables);
        const int h = count == 1 ? 1 : f.h, v = count == 1 ? 1 : f.v;
        // The divisions below must come out even, as one sample covers a whole number of pixels. A
        // component with h 2 beside a maximum of 3 is refused.
        if (m_unitH % h != 0 || m_unitV % v != 0)
            throw Throwable(
                String::format("JPEG: sampling factors of component %d are not supported", i + 1));
        m_blocksH[static_cast<std::size_t>(i)] = h;
        m_blocksV[static_cast<std::size_t>(i)] = v;
        // With 2 x 2 subsampling, pixel (9, 3) of the MCU takes luma from block 1 at 64 + 3 * 8 +
        // 1 = 89. For chroma, fh and fv are 2, so it takes sample (4, 1), at 1 * 8 + 4 = 12.
        const int fh = m_unitH / h, fv = m_unitV / v;
        // Positions lie block by block, Hmax blocks to a block row; a subsampled component's
        // sample covers fh x fv pixels.
        auto at = [&](int x, int y) {
            return ((y / 8) * m_unitH + x / 8) * 64 + (y % 8) * 8 + x % 8;
        };
        std::vector<std::uint16_t>& from = m_rasterFrom[static_cast<std::size_t>(i)];
        from.resize(area);
        for (int y = 0; y < m_mcuHeight; ++y)
            for (int x = 0; x < m_mcuWidth; ++x)
                from[static_cast<std::size_t>(y * m_mcuWidth + x)] =
                    static_cast<std::uint16_t>(at(x / fh, y / fv));
    }
    // Such an entropy decoder multiplies by the quantizers while decoding, so it needs them before
    // the first block. For the other kind, decodeMcuSamples() passes the table number to
    // dequantizeBlock() instead.
    if (m_entropy->getOutput() == JpegEntropyDecoder::Output::Dequantized) {
        std::array<const std::int16_t*, 4> quantizers{};
        for (int i = 0; i < count; ++i)
            quantizers[static_cast<std::size_t>(i)] = m_dequantizer->getScaled(
                m_info.frame[static_cast<std::size_t>(m_frameIndex[static_cast<std::size_t>(i)])].quantTable);
        m_entropy->setQuantizers(quantizers);
        // A sequential scan without history: the blocks of an MCU in the order decodeMcuBlocks
        // takes them.
        m_units.clear();
        if (m_sequential && !m_history)
            for (int i = 0; i < count; ++i) {
                const JpegScanComponent& c = m_info.scan[static_cast<std::size_t>(i)];
                for (int v = 0; v < m_blocksV[static_cast<std::size_t>(i)]; ++v)
                    for (int h = 0; h < m_blocksH[static_cast<std::size_t>(i)]; ++h)
                        m_units.push_back({static_cast<std::size_t>(i) * area +
                                               static_cast<std::size_t>(v * m_unitH + h) * 64,
                                           i, c.dcTable, c.acTable});
            }
    }
    // Until an MCU is decoded the samples hold the middle level 128.
    m_samples.assign(m_coefficients.size(), 128);
    m_chromaOffsets.resize(area);
    // Equal position maps mean that one index serves both components. mcuPixels() chooses its
    // faster paths by these flags.
    m_chromaAlike = count == 3 && m_rasterFrom[1] == m_rasterFrom[2];
    m_lumaAlike = count == 3 && m_rasterFrom[0] == m_rasterFrom[1];
    m_loneBlocks = m_lumaAlike && m_chromaAlike && m_mcuWidth == 8 && m_mcuHeight == 8 && m_blocksH[0] == 1 &&
                   m_blocksV[0] == 1;
    m_prepared = true;
}

void JpegDecoder::decodeMcuSamples()
{
    prepareReconstruction();
    // m_units is filled only for sequential scans whose decoder gives dequantized output; other
    // scans take the general path further down.
    if (!m_units.empty()) {
        // Each block decoded straight into its samples.
        beginMcu();
        m_entropy->startUnit();
        std::int16_t* coefficients = m_coefficients.data();
        std::int16_t* samples = m_samples.data();
        for (const Unit& unit : m_units) {
            m_entropy->decodeDequantized(coefficients + unit.offset, unit.component, unit.dcTable,
                                         unit.acTable);
            m_dequantizer->transformBlock(coefficients + unit.offset, samples + unit.offset);
        }
        // This path bypasses decodeMcuBlocks(), so it has to advance the MCU index itself.
        ++m_mcuIndex;
        return;
    }
    decodeMcuCoefficients();
    const std::size_t area = static_cast<std::size_t>(m_mcuWidth) * m_mcuHeight;
    // Coefficients that are already dequantized must go to transformBlock() only;
    // dequantizeBlock() would apply the table a second time.
    const bool dequantized = m_entropy->getOutput() == JpegEntropyDecoder::Output::Dequantized;
    for (std::size_t i = 0; i < m_info.scan.size(); ++i) {
        const int table = m_info.frame[static_cast<std::size_t>(m_frameIndex[i])].quantTable;
        for (int v = 0; v < m_blocksV[i]; ++v)
            for (int h = 0; h < m_blocksH[i]; ++h) {
                const std::size_t at = i * area + static_cast<std::size_t>(v * m_unitH + h) * 64;
                if (dequantized)
                    m_dequantizer->transformBlock(m_coefficients.data() + at, m_samples.data() + at);
                else
                    m_dequantizer->dequantizeBlock(m_coefficients.data() + at, m_samples.data() + at, table);
            }
    }
}

void JpegDecoder::putMcuPixels(int x, int y, ui::MemoryImage* image, const std::uint32_t* pixels) const
{
    image->setPixels(x, y, m_mcuWidth, m_mcuHeight, nullptr, pixels, 0, m_mcuWidth);
}

// Turns m_samples into pixels at `out`, which must have room for m_mcuHeight rows `stride` words
// apart. The cases run from special to general: one component, three without colour conversion,
// chroma at full resolution or sampled unequally, then shared chroma pairs.
void JpegDecoder::mcuPixels(std::uint32_t* out, std::size_t stride)
{
    const std::size_t area = static_cast<std::size_t>(m_mcuWidth) * m_mcuHeight;
    const std::size_t count = m_info.scan.size();
    if (count != 1 && count != 3)
        throw Throwable(jpeg::kConverterComponents);
    if (m_samples.size() < area * count)
        throw NullPointerException(jpeg::kNoQuantTables);
    const std::int16_t* s = m_samples.data();
    const auto width = static_cast<std::size_t>(m_mcuWidth);
    const auto height = static_cast<std::size_t>(m_mcuHeight);
    // Every pixel of the MCU, row by row, as `pixel` makes it from its raster position.
    const auto each = [&](auto pixel) {
        for (std::size_t y = 0; y < height; ++y) {
            std::uint32_t* row = out + y * stride;
            for (std::size_t x = 0; x < width; ++x)
                row[x] = pixel(y * width + x);
        }
    };
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    // Multiplying by 0x010101 copies the level into all three colour bytes: 0x80 becomes 0x808080.
    if (count == 1) {
        // A single component's MCU is one block, its samples in raster order already.
        for (std::size_t y = 0; y < height; ++y, s += width, out += stride)
            for (std::size_t x = 0; x < width; ++x)
                out[x] = kOpaque | 0x010101u * static_cast<std::uint8_t>(s[x]);
        return;
    }
    const std::uint16_t* from0 = m_rasterFrom[0].data();
    const std::uint16_t* from1 = m_rasterFrom[1].data();
    const std::uint16_t* from2 = m_rasterFrom[2].data();
    const std::int16_t* s1 = s + area;
    const std::int16_t* s2 = s + 2 * area;
    if (!m_ycc) {
        each([&](std::size_t p) {
            return kOpaque | std::uint32_t{static_cast<std::uint8_t>(s[from0[p]])} << 16 |
                   std::uint32_t{static_cast<std::uint8_t>(s1[from1[p]])} << 8 |
                   static_cast<std::uint8_t>(s2[from2[p]]);
        });
        return;
    }
    // Made on first use and kept for later MCUs, so the conversion tables are built just once per
    // converter.
    if (!m_converter)
        m_converter = make<JpegColorConverter>(3);
    const JpegColorConverter& converter = m_converter->prepared();
    // Without subsampling every pixel has a pair of its own.
    if (!m_chromaAlike || (m_blocksH[1] == m_unitH && m_blocksV[1] == m_unitV)) {
        // A lone block per component: its samples in raster order already.
        if (m_loneBlocks) {
            converter.toArgb(s, s1, s2, 8, out, 8, stride);
            return;
        }
        if (m_lumaAlike) {
            each([&](std::size_t p) {
                const std::uint16_t at = from0[p];
                return converter.toArgb(static_cast<std::uint8_t>(s[at]), static_cast<std::uint8_t>(s1[at]),
                                        static_cast<std::uint8_t>(s2[at]));
            });
            return;
        }
        // Here the components may be sampled differently from one another, so each is read through
        // its own map and the offsets are worked out for every pixel.
        each([&](std::size_t p) {
            return converter.toArgb(static_cast<std::uint8_t>(s[from0[p]]),
                                    converter.offsets(static_cast<std::uint8_t>(s1[from1[p]]),
                                                      static_cast<std::uint8_t>(s2[from2[p]])));
        });
        return;
    }
    // Cb and Cr sampled alike (as they are in practice). With tables of a channel each, the
    // three components are laid out pixel by pixel and converted eight pixels at a time.
    if (converter.isSeparable() && m_mcuWidth % 8 == 0) {
        // What each Cb and Cr pair adds to Y for R, G and B, worked out once per pair where the
        // chroma samples lie, then laid out pixel by pixel like Y.
        m_raster.resize(7 * area);
        std::int16_t* offsets = m_raster.data() + 4 * area;
        // 4:2:0, by far the most common, and 4:2:2: two Y blocks across (in one or two rows) and
        // a block of each chroma component, converted straight from the blocks.
        if (m_unitH == 2 && m_blocksH[0] == 2 && m_blocksV[0] == m_unitV && m_unitV <= 2 &&
            m_blocksH[1] == 1 && m_blocksV[1] == 1) {
            // 64 pairs are enough for the whole MCU here, 256 pixels when m_unitV is 2. The three
            // offset blocks are packed 64 apart rather than an area apart as in the general case
            // below.
            converter.offsetsOf(s1, s2, 64, offsets, offsets + 64, offsets + 128);
            converter.toArgbWithOffsetsHalfWidth(s, offsets, offsets + 64, offsets + 128, m_unitV, out,
                                                 stride);
            return;
        }
        for (int by = 0; by < m_blocksV[1]; ++by)
            for (int bx = 0; bx < m_blocksH[1]; ++bx) {
                const std::size_t first = static_cast<std::size_t>(by * m_unitH + bx) * 64;
                converter.offsetsOf(s1 + first, s2 + first, 64, offsets + first, offsets + area + first,
                                    offsets + 2 * area + first);
            }
        std::int16_t* planes = m_raster.data();
        rasterPlane(0, s, planes);
        // The offsets lie just as the Cb samples do, so component 1's layout spreads all three of
        // them.
        for (std::size_t k = 0; k < 3; ++k)
            rasterPlane(1, offsets + k * area, planes + (k + 1) * area);
        converter.toArgbWithOffsets(planes, planes + area, planes + 2 * area, planes + 3 * area, width, out,
                                    height, stride);
        return;
    }
    // Otherwise each pair's offsets are worked out once for the pixels it covers.
    const int blocksH = m_blocksH[1], blocksV = m_blocksV[1];
    // Only blocks that the chroma components really have are worked out; the remaining entries of
    // m_chromaOffsets are stale, and the position map does not point to them.
    for (int by = 0; by < blocksV; ++by)
        for (int bx = 0; bx < blocksH; ++bx) {
            const std::size_t first = static_cast<std::size_t>(by * m_unitH + bx) * 64;
            for (std::size_t q = first; q < first + 64; ++q)
                m_chromaOffsets[q] =
                    converter.offsets(static_cast<std::uint8_t>(s1[q]), static_cast<std::uint8_t>(s2[q]));
        }
    // Locals, since the stores to `out` could otherwise be taken to change what they point to.
    const std::array<int, 3>* offsets = m_chromaOffsets.data();
    const std::uint8_t* levels = converter.levels();
    each([&](std::size_t p) {
        // The level table clamps the sum: a Y of 250 with an offset of 20 looks up 270 and gives
        // 255. Both chroma components share one map, so from1 finds the offsets of the pair.
        const int y = static_cast<std::uint8_t>(s[from0[p]]);
        const std::array<int, 3>& o = offsets[from1[p]];
        return 0xFF000000u | std::uint32_t{levels[y + o[0]]} << 16 | std::uint32_t{levels[y + o[1]]} << 8 |
               levels[y + o[2]];
    });
}

// Spreads one component from block order to raster order, repeating each sample over fh x fv
// pixels. `samples` may be any data laid out like that component's blocks. With fh and fv 2,
// sample row 3 fills pixel rows 6 and 7 of the plane.
void JpegDecoder::rasterPlane(int component, const std::int16_t* samples, std::int16_t* plane) const
{
    const auto i = static_cast<std::size_t>(component);
    const std::size_t width = static_cast<std::size_t>(m_mcuWidth);
    // The blocks across and down, and the pixels a sample covers across and down.
    const int blocksH = m_blocksH[i], rows = 8 * m_blocksV[i];
    const int fh = m_unitH / blocksH, fv = m_unitV / m_blocksV[i];
    const std::size_t blockStride = static_cast<std::size_t>(m_unitH) * 64;
    for (int sy = 0; sy < rows; ++sy) {
        // sy >> 3 picks the block row and sy & 7 the line within it; the same line of the next
        // block across lies 64 samples further on.
        const std::int16_t* line = samples + static_cast<std::size_t>(sy >> 3) * blockStride + (sy & 7) * 8;
        for (int r = 0; r < fv; ++r) {
            std::int16_t* row = plane + static_cast<std::size_t>(sy * fv + r) * width;
            // Each block's row of eight samples, spread over 8 x fh pixels.
            for (int bx = 0; bx < blocksH; ++bx) {
                const std::int16_t* from = line + bx * 64;
                std::int16_t* to = row + bx * 8 * fh;
                if (fh == 1) {
                    std::memcpy(to, from, 8 * sizeof(std::int16_t));
                } else if (fh == 2) {
#if defined(__SSE2__)
                    // Interleaving the register with itself doubles each sample: a b c d in the
                    // low half become a a b b c c d d. The high half fills the next eight pixels.
                    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(eight, eight));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi16(eight, eight));
#else
                    for (int k = 0; k < 8; ++k)
                        to[2 * k] = to[2 * k + 1] = from[k];
#endif
                } else {
                    for (int k = 0; k < 8 * fh; ++k)
                        to[k] = from[k / fh];
                }
            }
        }
    }
}

// Decodes the whole scan from its first MCU into one image. The entropy input is not rewound here,
// so it needs a fresh setup() with no MCU decoded since.
Ref<ui::Image> JpegDecoder::decodeImage()
{
    prepareReconstruction();
    // Checked before the image is allocated, with the product taken in 64 bits so that large
    // dimensions cannot wrap past the limit.
    if (std::int64_t(m_imageWidth) * m_imageHeight > kMaxPixels)
        throw Throwable(
            String::format("JPEG: an image of %d x %d pixels is too large: at most 2^26 pixels are shown",
                           m_imageWidth, m_imageHeight));
    auto image = make<ui::MemoryImage>();
    // Every pixel is written below: the MCUs cover the whole image.
    image->setDimensionsUnfilled(m_imageWidth, m_imageHeight);
    m_restartCounter = 0;
    // The MCUs wholly inside the image are converted in place; those across its right or bottom
    // edge into a row of MCUs, handed over clipped.
    const std::size_t stride = static_cast<std::size_t>(m_mcusPerRow) * m_mcuWidth;
    std::vector<std::uint32_t> strip(stride * m_mcuHeight);
    const auto width = static_cast<std::size_t>(m_imageWidth);
    // At a width of 100 with MCUs of 16 there are 7 MCUs a row, of which 6 lie inside; the strip
    // is 112 words wide.
    const int inside = m_imageWidth / m_mcuWidth;
    std::uint32_t* words = image->pixelWords();
    for (int r = 0; r < m_mcuRows; ++r) {
        const bool whole = (r + 1) * m_mcuHeight <= m_imageHeight;
        std::uint32_t* row = words + static_cast<std::size_t>(r) * m_mcuHeight * width;
        for (int k = 0; k < m_mcusPerRow; ++k) {
            // MCUs follow one another in the entropy-coded data, so even those reaching past the
            // edge must be decoded, in this order, to get to the next.
            decodeMcuSamples();
            const std::size_t x = static_cast<std::size_t>(k) * m_mcuWidth;
            if (whole && k < inside)
                mcuPixels(row + x, width);
            else
                mcuPixels(strip.data() + x, stride);
        }
        // In a row that crosses the bottom edge all MCUs went into the strip, so the strip is
        // handed over whole. Otherwise only the column from `inside` on did, and the offset picks
        // it out of the strip; the rest of the strip may hold old pixels.
        if (!whole)
            image->setPixels(0, r * m_mcuHeight, static_cast<int>(stride), m_mcuHeight, nullptr, strip.data(),
                             0, static_cast<int>(stride));
        else if (inside < m_mcusPerRow)
            image->setPixels(inside * m_mcuWidth, r * m_mcuHeight, m_mcuWidth, m_mcuHeight, nullptr,
                             strip.data(), inside * m_mcuWidth, static_cast<int>(stride));
    }
    image->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
    return image->getImage();
}

// Shows the MCU whose samples were decoded last and reads no input itself. If none has been
// decoded since setup(), the image is a uniform mid-grey.
Ref<ui::Image> JpegDecoder::getMcuImage()
{
    prepareReconstruction();
    auto image = make<ui::MemoryImage>(m_mcuWidth, m_mcuHeight);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(m_mcuWidth) * m_mcuHeight);
    mcuPixels(pixels.data(), static_cast<std::size_t>(m_mcuWidth));
    putMcuPixels(0, 0, image.get(), pixels.data());
    image->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
    return image->getImage();
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::JpegDecoder>;
