/*
 * Reads GIF data in two ways over the same block scanner. ViewerGif turns the blocks into a tree
 * of nodes, and ParserGif records offsets into the data in an ObjectGif. Both test the signature,
 * then the screen header with its global table, then loop: scanBlock measures the block at the
 * position, and a negative end stops the walk. The viewer moves by what its own reads consume,
 * while the model parser jumps to the end the scan found.
 */
#include "binformats/ParserGif.h"

namespace olv::binformats {

namespace {

bool startsWithSignature(const ParserByteArray& parser)
{
    return gif::hasSignature(parser.getBytes());
}

// The logical screen's flags when the header and its global table fit, else -1.
int screenFlagsIfWhole(const ParserByteArray& parser)
{
    const std::span<const std::uint8_t> data = parser.getBytes();
    if (data.size() < std::size_t(gif::kScreenAt + gif::kScreenLength))
        return -1;
    // The flags byte follows the 16-bit width and height, hence offset 4 in the screen descriptor.
    const int flags = data[gif::kScreenAt + 4];
    // Three bytes for each entry: a table of 256 needs 768.
    const std::size_t table = gif::hasColorTable(flags) ? 3 * std::size_t(gif::colorTableEntries(flags)) : 0;
    // The size test above keeps this subtraction from wrapping. Flags are 0 to 255, so -1 cannot
    // be mistaken for them.
    return data.size() - gif::kScreenAt - gif::kScreenLength >= table ? flags : -1;
}

ObjectFields* recordOf(gif::Block::Kind kind)
{
    const GifRecords& r = gifRecords();
    switch (kind) {
    case gif::Block::Kind::PlainText:
        return r.plainText;
    case gif::Block::Kind::Comment:
        return r.comment;
    case gif::Block::Kind::Application:
        return r.application;
    // Extensions of an unknown label share one general record, so they still appear in the tree.
    default:
        return r.extension;
    }
}

} // namespace

ViewerGif::ViewerGif()
{
    // Done on construction so that the record types parse looks up through gifRecords are
    // registered by then.
    registerGifRecords();
}

Ref<Object> ViewerGif::parse(const String& name)
{
    if (!startsWithSignature(*this))
        return nullptr;
    const GifRecords& r = gifRecords();
    m_root = make<ObjectByteArray>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    // The version is read from here. When the header is cut, the position stays here and all that
    // follows the signature goes into the closing binary block.
    setPosition(gif::kSignatureLength);
    const int flags = screenFlagsIfWhole(*this);
    if (flags >= 0) {
        auto header = make<ObjectVector>("File Header");
        readFixedStringProp(header.get(), "Version", gif::kVersionLength);
        readRecordProperties(header.get(), r.fileHeader);
        if (gif::hasColorTable(flags))
            readColorTable(header.get(), gif::colorTableEntries(flags));
        m_root->add(header);
        while (getPosition() < getSize()) {
            const gif::Block block = gif::scanBlock(getBytes(), getPosition());
            // The position still stands at the start of the cut block, so the binary block added
            // after the loop begins there.
            if (block.end < 0)
                break;
            // Nothing sets the position to block.end here: the reads of each case must consume
            // exactly the bytes scanBlock measured, or the next scan starts in the wrong place. A
            // trailer does not end the loop either; bytes after it are scanned as further blocks.
            switch (block.kind) {
            case gif::Block::Kind::GraphicControl:
                readRecordProperties(m_root.get(), r.graphicControl);
                break;
            case gif::Block::Kind::Image:
                readImage(block);
                break;
            case gif::Block::Kind::Trailer:
                readRecordProperties(m_root.get(), r.trailer);
                break;
            default:
                readExtension(block);
                break;
            }
        }
    }
    if (getPosition() < getSize())
        readBinaryBlock(m_root.get(), String(), getSize() - getPosition());
    return m_root;
}

void ViewerGif::readColorTable(ObjectVector* parent, int entries)
{
    auto table = make<ObjectVector>("Color Table");
    table->addIntegerProp("Entries", entries);
    readBinaryBlock(table.get(), String(), 3 * entries);
    parent->add(table);
}

void ViewerGif::readSubBlocks(ObjectVector* owner)
{
    // Each sub-block is a length byte and that many bytes, and a zero length ends the chain. The
    // bytes 03 a b c 00 give one node of 3 bytes and move the position by 5.
    for (int n = readByte(); n != 0; n = readByte())
        readBinaryBlock(owner, "SubBlock", n);
}

void ViewerGif::readExtension(const gif::Block& block)
{
    Ref<ObjectVector> node = readRecord(recordOf(block.kind));
    // Bytes between the record and the sub-blocks must be consumed first, or the sub-block loop
    // would take one of them for a length.
    if (block.restLength > 0)
        readBinaryBlock(node.get(), "Rest", block.restLength);
    readSubBlocks(node.get());
    m_root->add(node);
}

void ViewerGif::readImage(const gif::Block& block)
{
    Ref<ObjectVector> image = readRecord(gifRecords().image);
    m_root->add(image);
    // The local table stands beside the image, as it stands between the descriptor and the data.
    if (block.tableAt >= 0)
        readColorTable(m_root.get(), block.tableLength / 3);
    // The code length byte stands after the local table and before the sub-blocks, so this order
    // of reads follows the data.
    readByteProp(image.get(), "LZW Code Length");
    readSubBlocks(image.get());
}

ParserGif::ParserGif()
{
    registerGifRecords();
}

Ref<Object> ParserGif::parse(const String& name)
{
    if (!startsWithSignature(*this))
        return nullptr;
    m_root = make<ObjectGif>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    const int flags = screenFlagsIfWhole(*this);
    // Data with the signature but a cut header still gives a model, one with no header and no
    // frames.
    if (flags < 0)
        return m_root;
    m_root->setHeader(gif::kScreenAt);
    setPosition(gif::kScreenAt + gif::kScreenLength);
    if (gif::hasColorTable(flags)) {
        // The model gets the table's offset and entry count; the table itself is stepped over.
        m_root->setGlobalColorTable(getPosition(), gif::colorTableEntries(flags));
        setPosition(getPosition() + 3 * gif::colorTableEntries(flags));
    }
    // A graphic control applies to the next image only.
    int graphicControl = -1;
    while (getPosition() < getSize()) {
        const gif::Block block = gif::scanBlock(getBytes(), getPosition());
        if (block.kind == gif::Block::Kind::Image && block.codeSizeAt >= 0) {
            // An image the data cuts is kept: decoding then says its data ends early.
            readImage(block, graphicControl);
            graphicControl = -1;
        }
        // Tested after the image has been recorded; testing it earlier would lose the cut image.
        if (block.end < 0)
            break;
        if (block.kind == gif::Block::Kind::GraphicControl)
            graphicControl = block.at;
        setPosition(block.end);
    }
    return m_root;
}

void ParserGif::readImage(const gif::Block& block, int graphicControl)
{
    GifFrame frame;
    frame.descriptor = block.at;
    frame.graphicControl = graphicControl;
    // The descriptor's flags follow its separator byte and four 16-bit values: 1 + 8 = 9.
    const int flags = getData()[block.at + 9];
    if (block.tableAt >= 0) {
        frame.colorTable = block.tableAt;
        frame.colorTableEntries = gif::colorTableEntries(flags);
    } else {
        // Without a local table the frame takes over the global table's offset and count, so the
        // global table must be set before any image is read.
        frame.colorTable = m_root->getGlobalColorTable();
        frame.colorTableEntries = m_root->getGlobalColorTableEntries();
    }
    frame.lzwCodeSize = getData()[block.codeSizeAt];
    frame.imageStart = block.codeSizeAt + 1;
    // The range runs from behind the code size byte and includes the sub-blocks' length bytes.
    // With the code size at 50 and the end at 80 it starts at 51 and is 29 bytes long; a cut image
    // runs to the end of the data.
    frame.imageSize = (block.end >= 0 ? block.end : getSize()) - frame.imageStart;
    // The second argument is the block's own table offset, negative when the frame uses the global
    // one.
    m_root->addFrame(frame, block.tableAt);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ViewerGif>;
template class olv::ClassRecord<olv::binformats::ParserGif>;
