/*
 * Reads a PSD file section by section: header, color mode data, image resources, layers and mask,
 * then the composite image. ViewerPsd turns the sections into a tree of record views, while
 * ParserPsd stores offsets, sizes and channel descriptions in an ObjectPsd. Both share the helpers
 * below, which check lengths against the enclosing section and work out where the channel data
 * lies. The sections have to be read in file order, since each starts where the one before it left
 * the position. A length that does not fit throws EFormat: the viewer keeps the tree built so far,
 * the parser lets the error reach its caller.
 */
#include "binformats/ParserPsd.h"

#include "binformats/PsdRecords.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace olv::binformats {

namespace {

[[noreturn]] void pastEnd(const char* section)
{
    throw EFormat(String::format("PSD: %s past the end", section));
}

// Throws unless n bytes at `at` lie before `end`.
void require(std::int64_t at, std::uint64_t n, std::int64_t end, const char* section)
{
    // The position is checked first so that end - at cannot be negative when it is cast to
    // unsigned. Comparing n with the room left, instead of adding it to at, avoids overflow for
    // huge lengths. With at 90 and end 100, an n of 10 passes and 11 throws.
    if (at < 0 || at > end || n > static_cast<std::uint64_t>(end - at))
        pastEnd(section);
}

void requireChannelCount(std::uint64_t count)
{
    if (count < 1 || count > psd::kMaxChannels)
        throw EFormat(String::format("PSD: %llu channels", static_cast<unsigned long long>(count)));
}

bool startsWithSignature(const ParserByteArray& parser)
{
    const std::int64_t at = parser.getPosition();
    return at >= 0 && at + 4 <= parser.getSize() && loadBE32(parser.getData() + at) == psd::kSignature;
}

// A section length: zero or negative as a signed value leaves the section empty.
bool isEmptySection(std::uint32_t length)
{
    // A stored length of 0x80000000 or more turns negative in the cast, so it counts as empty and
    // is not reported as past the end.
    return static_cast<std::int32_t>(length) <= 0;
}

// The size of the resource block at `at`, which must end by `end`. It is never 0: the block
// has a fixed start of seven bytes.
std::uint64_t resourceBlockSize(const ParserByteArray& parser, std::int64_t at, std::int64_t end)
{
    try {
        // The data is cut off at `end`, so the record reader cannot measure a block with bytes
        // that belong to the next section.
        const RecordData data({parser.getData() + at, static_cast<std::size_t>(end - at)}, true,
                              static_cast<std::uint64_t>(at));
        return RecordReader::readRecord(*psdRecords().imageResourceBlock, data, data.begin(), nullptr);
    } catch (const EFormat&) {
        // The reader's own error is replaced by one that names the section, like the other length
        // errors here.
        pastEnd("image resources");
    }
}

// One layer record's layout, as the walks need it for the channel data.
struct LayerShape {
    // Rows of the layer, never negative; layerChannel needs it to size the RLE table.
    std::int64_t height = 0;
    std::vector<std::pair<int, std::uint32_t>> channels; // channel id, length
};

// Reads the layer record at `at` (ending by `end`) into `shape`; answers where its blend
// record starts and sets `blendSize`.
std::int64_t readLayerShape(const ParserByteArray& parser, std::int64_t at, std::int64_t end,
                            LayerShape& shape, std::uint64_t& blendSize)
{
    require(at, psd::kLayerRecordLength, end, "layer records");
    const auto top = static_cast<std::int32_t>(loadBE32(parser.getData() + at));
    const auto bottom = static_cast<std::int32_t>(loadBE32(parser.getData() + at + 8));
    // The subtraction is done in 64 bits because two extreme 32-bit values would overflow. A top
    // of -10 and a bottom of 20 give 30 rows; a bottom above the top gives 0.
    shape.height = std::max<std::int64_t>(0, std::int64_t(bottom) - top);
    const std::uint16_t count = loadBE16(parser.getData() + at + 16);
    // Only the upper limit is tested: a layer without channels is accepted, although
    // requireChannelCount would refuse a count of 0.
    if (count > psd::kMaxChannels)
        requireChannelCount(count);
    std::int64_t p = at + psd::kLayerRecordLength;
    require(p, std::uint64_t(count) * psd::kChannelInfoLength, end, "layer records");
    // The id is read as signed, so a stored 0xFFFF becomes -1. The length stays unsigned and is
    // checked later, when layerChannel reaches the data.
    for (int i = 0; i < count; ++i, p += psd::kChannelInfoLength)
        shape.channels.emplace_back(static_cast<std::int16_t>(loadBE16(parser.getData() + p)),
                                    loadBE32(parser.getData() + p + 2));
    require(p, psd::kBlendLength, end, "layer records");
    // The word 12 bytes into the blend record holds the length of the variable part, which is
    // added to the fixed one. The sum is 64-bit, so a length near 2^32 fails the check below and
    // does not wrap.
    blendSize = psd::kBlendLength + std::uint64_t(loadBE32(parser.getData() + p + 12));
    require(p, blendSize, end, "layer records");
    return p;
}

// The channel whose data of `length` bytes starts at `at` (ending by `end`): its compression,
// then for RLE a table of `height` row counts, then the pixels.
PsdChannel layerChannel(const ParserByteArray& parser, std::int64_t at, std::uint32_t length, int id,
                        std::int64_t height, std::int64_t end)
{
    require(at, length, end, "layer channel data");
    // The length counts the compression word too, so anything under 2 cannot hold a channel.
    if (length < 2)
        pastEnd("layer channel data");
    PsdChannel channel;
    channel.id = id;
    channel.compression = loadBE16(parser.getData() + at);
    std::uint64_t left = length - 2u;
    channel.data = at + 2;
    if (channel.compression == psd::Rle) {
        // Each row count takes two bytes. A channel of length 100 with 20 rows splits into 2 bytes
        // of compression, 40 of table and 58 of pixels.
        const std::uint64_t table = std::uint64_t(height) * 2;
        if (table > left)
            pastEnd("layer channel data");
        // Set only for RLE; ViewerPsd::readLayers takes a value of 0 or more to mean that a table
        // comes before the pixels.
        channel.rleCounts = channel.data;
        channel.data += static_cast<std::int64_t>(table);
        left -= table;
    }
    channel.size = left;
    return channel;
}

// The composite channels whose data follows the compression word at `at`; `end` becomes the
// first byte after them.
std::vector<PsdChannel> compositeChannels(const ParserByteArray& parser, std::int64_t header, std::int64_t at,
                                          int compression, std::int64_t& end)
{
    // The header fields are loaded by offset with no check here, so the header must already be
    // known to lie inside the data.
    const std::int64_t size = parser.getSize();
    const int count = loadBE16(parser.getData() + header + psd::kChannelsAt);
    const std::uint32_t rows = loadBE32(parser.getData() + header + psd::kRowsAt);
    const std::uint32_t columns = loadBE32(parser.getData() + header + psd::kColumnsAt);
    const int depth = loadBE16(parser.getData() + header + psd::kDepthAt);
    std::vector<PsdChannel> channels(static_cast<std::size_t>(std::min(count, psd::kMaxChannels)));
    if (compression == psd::ZipNoPrediction || compression == psd::ZipWithPrediction) {
        // A zipped composite is one stream for all channels, so each entry gets the same start and
        // the whole rest of the file as its size; the index tells the channels apart. Nothing is
        // left after it, hence `end` is the file size.
        for (std::size_t i = 0; i < channels.size(); ++i)
            channels[i] = {static_cast<int>(i), compression, -1, at, static_cast<std::uint64_t>(size - at),
                           static_cast<int>(i)};
        end = size;
        return channels;
    }
    std::int64_t p = at;
    if (compression == psd::Rle) {
        const std::uint64_t table = std::uint64_t(rows) * 2;
        // The row tables of all channels come first, one after another, before any pixels. They
        // are checked as a whole because the loop below loads the counts unchecked: 3 channels of
        // 100 rows need 600 bytes.
        require(p, table * channels.size(), size, "image data");
        for (std::size_t i = 0; i < channels.size(); ++i) {
            channels[i].rleCounts = p;
            std::uint64_t sum = 0;
            // A channel's size is the sum of its packed row lengths, as no total is stored with
            // the table.
            for (std::uint32_t y = 0; y < rows; ++y, p += 2)
                sum += loadBE16(parser.getData() + p);
            channels[i].size = sum;
        }
    } else {
        for (PsdChannel& channel : channels)
            channel.size = psd::rowBytes(columns, depth) * rows;
    }
    // Here p stands at the first pixel byte, past any tables. The channels follow each other
    // without gaps: three of 1000 bytes start at p, p + 1000 and p + 2000. Each size is checked
    // before p moves on by it.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        channels[i].id = static_cast<int>(i);
        channels[i].compression = compression;
        channels[i].index = static_cast<int>(i);
        channels[i].data = p;
        require(p, channels[i].size, size, "image data");
        p += static_cast<std::int64_t>(channels[i].size);
    }
    end = p;
    return channels;
}

// A negative count says that the composite's first extra channel is its transparency; the
// layers are as many either way.
int layerCount(std::uint16_t stored)
{
    // The value is widened to int before the sign is dropped, so 0x8000 gives 32768 without
    // overflow. A stored 0xFFFD is -3 and gives 3 layers.
    return std::abs(static_cast<int>(static_cast<std::int16_t>(stored)));
}

} // namespace

ViewerPsd::ViewerPsd()
{
    registerPsdRecords();
    setBigEndian(true);
}

Ref<Object> ViewerPsd::parse(const String& name)
{
    if (!startsWithSignature(*this))
        return nullptr;
    m_root = make<ObjectByteArray>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    // Nodes are added to the root before their contents are read, so what was built before an
    // error stays in the tree.
    try {
        walk();
    } catch (const EFormat&) {
        // What the walk could not follow shows as the unnamed block below.
    }
    readRemainingBlock(m_root.get());
    return m_root;
}

void ViewerPsd::walk()
{
    const PsdRecords& r = psdRecords();
    // Kept for readImageData, which passes it to compositeChannels long after the position has
    // left the header.
    m_header = getPosition();
    readRecordProperties(m_root.get(), r.fileHeader);
    m_channels = getWordAt(m_header + psd::kChannelsAt);
    m_rows = getDwordAt(m_header + psd::kRowsAt);
    m_columns = getDwordAt(m_header + psd::kColumnsAt);
    m_depth = getWordAt(m_header + psd::kDepthAt);
    readRecordProperties(m_root.get(), r.colorModeData);
    readResources();
    readLayerAndMask();
    readImageData();
}

void ViewerPsd::readResources()
{
    const PsdRecords& r = psdRecords();
    const std::int64_t start = getPosition();
    Ref<ObjectVector> node = readRecord(r.imageResources);
    m_root->add(node);
    // The record has already moved the position past the length, so the length is fetched again
    // from the section's start.
    const std::uint32_t length = getDwordAt(static_cast<int>(start));
    if (isEmptySection(length))
        return;
    const std::int64_t end = getPosition() + std::int64_t(length);
    require(getPosition(), length, getSize(), "image resources");
    while (getPosition() < end) {
        // Called only for its exception: a block that would cross the section's end stops the walk
        // before a view of it is made. The size it returns is not needed, as reading the record
        // moves the position.
        resourceBlockSize(*this, getPosition(), end);
        readRecordProperties(node.get(), r.imageResourceBlock);
    }
}

void ViewerPsd::readLayerAndMask()
{
    const PsdRecords& r = psdRecords();
    const std::int64_t lengthAt = getPosition();
    Ref<ObjectVector> node = readRecord(r.layerAndMask);
    m_root->add(node);
    const std::uint32_t length = getDwordAt(static_cast<int>(lengthAt));
    if (isEmptySection(length))
        return;
    const std::int64_t start = getPosition();
    const std::int64_t end = start + length;
    require(start, length, getSize(), "layer and mask information");

    auto layers = make<ObjectVector>("LayerRecords");
    node->add(layers);
    require(getPosition(), 4, end, "layer information");
    const std::uint32_t infoLength = readDwordProp(layers.get(), "length");
    if (infoLength != 0) {
        const std::int64_t infoEnd = getPosition() + std::int64_t(infoLength);
        require(getPosition(), infoLength, end, "layer information");
        readLayers(*layers, infoEnd);
        // The next part starts where the stored length says, even if the layers used fewer bytes
        // than that.
        setPosition(static_cast<int>(infoEnd));
    }

    auto mask = make<ObjectVector>("GlobalLayerMask");
    node->add(mask);
    // With fewer than 4 bytes left in the section there is no mask length to read, and the node
    // stays empty.
    if (getPosition() + 4 <= end) {
        const std::uint32_t maskLength = readDwordProp(mask.get(), "length");
        if (maskLength != 0) {
            require(getPosition(), maskLength, end, "global layer mask");
            const std::int64_t maskEnd = getPosition() + std::int64_t(maskLength);
            // The fixed record is read only when the stored length can hold it, so its fields do
            // not reach past the mask. Bytes beyond it show as "Filler"; a shorter mask is stepped
            // over without a view.
            if (maskLength >= psd::kGlobalLayerMaskLength) {
                readRecordProperties(mask.get(), r.globalLayerMaskInfo);
                if (maskLength > psd::kGlobalLayerMaskLength)
                    readBinaryBlock(mask.get(), "Filler",
                                    static_cast<int>(maskLength - psd::kGlobalLayerMaskLength));
            }
            setPosition(static_cast<int>(maskEnd));
        }
    }
    if (getPosition() % 2 != 0 && getPosition() < end)
        readByteProp(node.get(), "Padding");
    // Continues at the section's stated end whatever was read inside it, so that the composite
    // image is found at the right place.
    setPosition(static_cast<int>(end));
}

// Works in two passes because the file stores all layer records first and the channel data of all
// layers after them, in the same order. The shapes gathered in the first pass carry the channel
// lengths and heights to the second.
void ViewerPsd::readLayers(ObjectVector& layerRecords, std::int64_t end)
{
    const PsdRecords& r = psdRecords();
    require(getPosition(), 2, end, "layer records");
    // The count is peeked at without moving the position, since the record read next covers the
    // same word.
    const int count = layerCount(getWordAt(getPosition()));
    readRecordProperties(&layerRecords, r.layerRecords);
    std::vector<LayerShape> shapes;
    for (int i = 0; i < count; ++i) {
        LayerShape shape;
        std::uint64_t blendSize = 0;
        // Runs before the views are made, so that its bounds checks cover the record, the channel
        // entries and the blend data. It does not move the parser; the record reads below do.
        readLayerShape(*this, getPosition(), end, shape, blendSize);
        Ref<ObjectVector> record = readRecord(r.layerRecord);
        layerRecords.add(record);
        for (std::size_t c = 0; c < shape.channels.size(); ++c)
            readRecordProperties(record.get(), r.channelInfo);
        readRecordProperties(record.get(), r.blend);
        shapes.push_back(std::move(shape));
    }
    for (const LayerShape& shape : shapes) {
        auto data = make<ObjectVector>("ImageData");
        layerRecords.add(data);
        for (std::size_t c = 0; c < shape.channels.size(); ++c) {
            const auto& [id, length] = shape.channels[c];
            const std::int64_t at = getPosition();
            const PsdChannel channel = layerChannel(*this, at, length, id, shape.height, end);
            Ref<ObjectVector> compression = readRecord(r.imageData);
            data->add(compression);
            // The table's size is the distance from its start to the pixels, two bytes per row;
            // its block is named by the channel's place in the layer, not by its id.
            if (channel.rleCounts >= 0)
                readBinaryBlock(compression.get(), String::valueOf(static_cast<int>(c)),
                                static_cast<int>(channel.data - channel.rleCounts));
            readBinaryBlock(compression.get(), "pixels", static_cast<int>(channel.size));
            // Ends the channel by its stored length, counted from the compression word, so the
            // next one starts right whatever the views consumed.
            setPosition(static_cast<int>(at + std::int64_t(length)));
        }
    }
}

void ViewerPsd::readImageData()
{
    const PsdRecords& r = psdRecords();
    const std::int64_t at = getPosition();
    Ref<ObjectVector> node = readRecord(r.imageData);
    m_root->add(node);
    const int compression = getWordAt(static_cast<int>(at));
    std::int64_t end = 0;
    const std::vector<PsdChannel> channels =
        compositeChannels(*this, m_header, getPosition(), compression, end);
    // Zipped data cannot be split by channel without unpacking it, so it shows as one block to the
    // end of the file.
    if (compression != psd::Raw && compression != psd::Rle) {
        readBinaryBlock(node.get(), "Pixels", getSize() - getPosition());
        return;
    }
    // The tables are shown in a loop of their own because in the file they all precede the pixels.
    // For raw data rleCounts is negative and the loop ends at once.
    for (std::size_t i = 0; i < channels.size() && channels[i].rleCounts >= 0; ++i)
        readBinaryBlock(node.get(), String::valueOf(static_cast<int>(i)), static_cast<int>(m_rows) * 2);
    for (std::size_t i = 0; i < channels.size(); ++i)
        readBinaryBlock(node.get(), "Pixels " + String::valueOf(static_cast<int>(i)),
                        static_cast<int>(channels[i].size));
}

ParserPsd::ParserPsd()
{
    registerPsdRecords();
    setBigEndian(true);
}

// Returns null only for a wrong signature. Unlike in ViewerPsd, a section that does not fit throws
// EFormat out of this method, so the caller gets no partial model.
Ref<Object> ParserPsd::parse(const String& name)
{
    if (!startsWithSignature(*this))
        return nullptr;
    m_root = make<ObjectPsd>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    const std::int64_t size = getSize();
    require(getPosition(), psd::kHeaderLength, size, "file header");
    m_root->setHeader(getPosition());
    // A count of 0 is refused here, before compositeChannels, which only caps the count at the
    // maximum.
    requireChannelCount(loadBE16(getData() + getPosition() + psd::kChannelsAt));
    setPosition(getPosition() + psd::kHeaderLength);

    require(getPosition(), 4, size, "color mode data");
    const std::uint32_t colorLength = loadBE32(getData() + getPosition());
    require(getPosition() + 4, colorLength, size, "color mode data");
    // The model gets the offset of the length field, not of the data 4 bytes after it.
    m_root->setColorModeData(getPosition());
    setPosition(static_cast<int>(getPosition() + 4 + std::int64_t(colorLength)));

    readResources();
    readLayerAndMask();
    readImageData();
    readRemainingBlock(m_root.get());
    return m_root;
}

void ParserPsd::readResources()
{
    require(getPosition(), 4, getSize(), "image resources");
    const std::uint32_t length = readDword();
    if (isEmptySection(length))
        return;
    require(getPosition(), length, getSize(), "image resources");
    const std::int64_t end = getPosition() + std::int64_t(length);
    while (getPosition() < end) {
        m_root->addResource(getPosition());
        // The size is never 0, so the loop ends; a block that crosses the section's end throws.
        setPosition(static_cast<int>(getPosition() + resourceBlockSize(*this, getPosition(), end)));
    }
}

void ParserPsd::readLayerAndMask()
{
    require(getPosition(), 4, getSize(), "layer and mask information");
    const std::uint32_t length = readDword();
    if (isEmptySection(length))
        return;
    const std::int64_t start = getPosition();
    const std::int64_t end = start + length;
    require(start, length, getSize(), "layer and mask information");

    require(getPosition(), 4, end, "layer information");
    const std::uint32_t infoLength = readDword();
    if (infoLength != 0) {
        require(getPosition(), infoLength, end, "layer information");
        const std::int64_t infoEnd = getPosition() + std::int64_t(infoLength);
        readLayers(infoEnd);
        setPosition(static_cast<int>(infoEnd));
    }
    if (getPosition() + 4 <= end) {
        const std::uint32_t maskLength = readDword();
        // The mask is only checked to fit; nothing of it goes into the model, and the position is
        // then set to the section's end.
        require(getPosition(), maskLength, end, "global layer mask");
    }
    setPosition(static_cast<int>(end));
}

void ParserPsd::readLayers(std::int64_t end)
{
    require(getPosition(), 2, end, "layer records");
    const int count = layerCount(readWord());
    std::vector<LayerShape> shapes;
    std::vector<Ref<ObjectPsdLayer>> layers;
    for (int i = 0; i < count; ++i) {
        LayerShape shape;
        std::uint64_t blendSize = 0;
        const std::int64_t record = getPosition();
        const std::int64_t blend = readLayerShape(*this, record, end, shape, blendSize);
        auto layer = make<ObjectPsdLayer>();
        layer->setRecord(record);
        // Follows the channel entries in the same steps as readLayerShape, so that each length is
        // paired with the offset it was read from.
        std::int64_t info = record + psd::kLayerRecordLength;
        for (const auto& channel : shape.channels) {
            layer->addChannelInfo(info, channel.second);
            info += psd::kChannelInfoLength;
        }
        layer->setBlend(blend);
        m_root->addLayer(layer);
        layers.push_back(layer);
        shapes.push_back(std::move(shape));
        // Moves past the blend record with its variable part, to the next layer record or, after
        // the last one, to the channel data. readLayerShape has checked that this lies within
        // `end`.
        setPosition(static_cast<int>(blend + static_cast<std::int64_t>(blendSize)));
    }
    // Has to come after the loop over the records, when the position is at the first channel's
    // data; the size runs to the end of the layer information.
    m_root->setLayerData(getPosition(), static_cast<std::uint64_t>(end - getPosition()));
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (const auto& [id, length] : shapes[i].channels) {
            // layers and shapes are filled together, so index i means the same layer in both. Each
            // channel starts where the stored length of the one before it ended.
            layers[i]->addChannel(layerChannel(*this, getPosition(), length, id, shapes[i].height, end));
            setPosition(static_cast<int>(getPosition() + std::int64_t(length)));
        }
}

void ParserPsd::readImageData()
{
    require(getPosition(), 2, getSize(), "image data");
    const int compression = readWord();
    std::int64_t end = 0;
    for (const PsdChannel& channel :
         compositeChannels(*this, m_root->getHeader(), getPosition(), compression, end))
        m_root->addChannel(channel);
    // For RLE the first channel's data starts after the row tables, so the size set here leaves
    // them out. It runs to the end of the file, not just to the last channel's end.
    const std::int64_t first = m_root->getChannels().empty() ? end : m_root->getChannels().front().data;
    m_root->setImageDataSize(static_cast<std::uint64_t>(getSize() - first));
    // Bytes after the last channel are left for readRemainingBlock in parse; for zipped data `end`
    // is the file size and none remain.
    setPosition(static_cast<int>(end));
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ViewerPsd>;
template class olv::ClassRecord<olv::binformats::ParserPsd>;
