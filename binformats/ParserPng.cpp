/*
 * Walks a PNG byte source from the parser's position and builds either a tree of record views or
 * an ObjectPng. Both readers check the signature, step over it, then loop: the next chunk is
 * measured against the bytes left, handed to a switch on its type, and the position moves past it.
 * The first chunk that cannot be measured ends the loop, and the bytes from there on go to
 * readRemainingBlock. The constructors register the shared records and set big-endian reading
 * before a parse uses them.
 */
#include "binformats/ParserPng.h"

namespace olv::binformats {

namespace {

// The whole chunk at the parser's position, or an empty one when what is left is not a chunk
// the walk can step over.
PngChunk chunkAtPosition(const ParserByteArray& parser)
{
    const auto at = static_cast<std::uint32_t>(parser.getPosition());
    const auto size = static_cast<std::uint32_t>(parser.getSize());
    // The order of the tests keeps the unsigned subtractions from wrapping: size - at is taken
    // only once at is known not to exceed size, and the 12 overhead bytes are taken off below only
    // once they are known to be there. With 20 bytes left, the longest length accepted is 8.
    if (at > size || size - at < png::kChunkOverhead)
        return {};
    const std::uint32_t length = loadBE32(parser.getData() + at);
    if (length > png::kMaxChunkLength || length > size - at - png::kChunkOverhead)
        return {};
    return PngChunk({parser.getData() + at, length + png::kChunkOverhead});
}

bool startsWithSignature(const ParserByteArray& parser)
{
    const int at = parser.getPosition();
    if (at < 0 || at > parser.getSize())
        return false;
    return png::hasSignature({parser.getData() + at, static_cast<std::size_t>(parser.getSize() - at)});
}

} // namespace

ViewerPng::ViewerPng()
{
    registerPngRecords();
    setBigEndian(true);
}

Ref<Object> ViewerPng::parse(const String& name)
{
    if (!startsWithSignature(*this))
        return nullptr;
    m_root = make<ObjectByteArray>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    readRecordProperties(m_root.get(), pngRecords().fileHeader);
    while (getPosition() < getSize()) {
        const PngChunk chunk = chunkAtPosition(*this);
        if (!chunk)
            break;
        readChunkView(*m_root, chunk);
    }
    readRemainingBlock(m_root.get());
    return m_root;
}

void ViewerPng::readChunkView(ObjectByteArray& root, const PngChunk& chunk)
{
    const PngRecords& r = pngRecords();
    // A fixed record only where the chunk has that record's length, so that its fields never
    // reach into the next chunk.
    auto fixed = [&](ObjectFields* record) {
        // The overhead is added because the record covers the whole chunk: 13 data bytes match
        // only a record of 25 bytes.
        return chunk.length() + png::kChunkOverhead == static_cast<std::uint32_t>(record->getSize())
                   ? record
                   : r.unknownChunk;
    };
    ObjectFields* record = r.unknownChunk;
    switch (chunk.type()) {
    case png::IHDR:
        record = fixed(r.imageHeader);
        break;
    case png::PLTE:
        record = r.palette;
        break;
    case png::gAMA:
        record = fixed(r.gamma);
        break;
    case png::sRGB:
        record = fixed(r.standardRGBColorSpace);
        break;
    case png::IDAT:
        record = r.imageData;
        break;
    case png::IEND:
        record = fixed(r.imageTrailer);
        break;
    default:
        break;
    }
    auto view = createRecordProperties(record);
    String name = png::chunkTypeName(chunk.type());
    // A wrong CRC changes only the name; the chunk is still shown and the walk goes on.
    if (!chunk.crcMatches())
        name = name + kPngCrcErrorMark;
    view->setName(name);
    root.add(view);
    // Creating the view must leave the position at the chunk's start, as the whole chunk is
    // stepped over here. A chunk is at least 12 bytes, so the loop in parse makes progress even on
    // an empty one.
    setPosition(getPosition() + static_cast<int>(chunk.bytes().size()));
}

ParserPng::ParserPng()
{
    registerPngRecords();
    setBigEndian(true);
}

Ref<Object> ParserPng::parse(const String& name)
{
    if (!startsWithSignature(*this))
        return nullptr;
    m_root = make<ObjectPng>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    skipRecord(pngRecords().fileHeader);
    while (getPosition() < getSize()) {
        const PngChunk chunk = chunkAtPosition(*this);
        if (!chunk)
            break;
        readChunk(chunk);
    }
    readRemainingBlock(m_root.get());
    return m_root;
}

void ParserPng::readChunk(const PngChunk& chunk)
{
    switch (chunk.type()) {
    case png::IHDR:
        m_root->setImageHeader(chunk);
        break;
    case png::PLTE:
        m_root->setPalette(chunk);
        break;
    case png::gAMA:
        m_root->setGamma(chunk);
        break;
    case png::sRGB:
        m_root->setStandardRGB(chunk);
        break;
    case png::IDAT:
        m_root->addImageData(chunk);
        break;
    case png::tRNS:
        m_root->setTransparency(chunk);
        break;
    case png::IEND:
        m_root->setImageTrailer(chunk);
        break;
    // Other types leave nothing in the model; their bytes are only stepped over.
    default:
        break;
    }
    setPosition(getPosition() + static_cast<int>(chunk.bytes().size()));
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ViewerPng>;
template class olv::ClassRecord<olv::binformats::ParserPng>;
