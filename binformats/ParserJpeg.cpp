/*
 * Walks the marker segments of JPEG data and builds an ObjectJpeg that is both a display tree and
 * the input for decoding. parse calls readSegment until it answers false; beginSegment fixes
 * m_segmentEnd, the limit the segment readers work within, and one reader per kind adds a node.
 * Tables, restart interval and frame header gather in the root as they are met, and readScanData
 * joins the current ones into a JpegScanWalk for each scan that can be decoded. m_notDecoded and
 * m_scanHeaderError carry the outcome of the frame and scan headers to that step.
 */
#include "binformats/ParserJpeg.h"

#include "binformats/JpegRecords.h"

#include <cstring>

namespace olv::binformats {

namespace {

// Why the scans after a frame of this marker are not walked; empty for the Huffman-coded
// sequential and progressive frames.
String undecodedFrameKind(int marker)
{
    // The reasons add up: 0xC3 gives "lossless", 0xCF gives "arithmetic coding, hierarchical,
    // lossless".
    String kind;
    auto add = [&](const char* what) {
        kind = kind.isEmpty() ? String(what) : kind + ", " + what;
    };
    // 0xCC lies in this range but defines arithmetic conditioning and starts no frame.
    if (marker >= 0xC9 && marker != 0xCC)
        add("arithmetic coding");
    if (marker == 0xC5 || marker == 0xC6 || marker == 0xC7 || marker == 0xCD || marker == 0xCE ||
        marker == 0xCF)
        add("hierarchical");
    if (marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF)
        add("lossless");
    return kind;
}

} // namespace

ParserJpeg::ParserJpeg()
{
    registerJpegRecords();
    // JPEG stores its 16-bit values high byte first. Setting this once is enough, as setSource and
    // setData leave the byte order alone.
    setBigEndian(true);
}

Ref<Object> ParserJpeg::parse(const String& name)
{
    m_root = make<ObjectJpeg>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    // State of an earlier parse is cleared here. m_scanHeaderError needs no reset, since readScan
    // sets it before it is read.
    m_notDecoded = String();
    m_progressive = false;
    // No frame yet; a scan that comes before any frame passes this -1 on in its walk.
    m_frame = -1;
    while (getPosition() < getSize())
        if (!readSegment())
            break;
    // Whatever the walk did not take is shown as one block: bytes after the end marker, or
    // everything from a segment that could not be read.
    if (getPosition() < getSize())
        readBinaryBlock(m_root.get(), String(), getSize() - getPosition());
    return m_root;
}

// Reads one marker with its segment and answers whether the walk goes on. On damaged input it
// answers false with the position at the start of the bytes it could not use.
bool ParserJpeg::readSegment()
{
    const int at = getPosition();
    if (getByteAt(at) != 0xFF)
        return false;
    // Any number of 0xFF fill bytes may stand before a marker.
    int p = at;
    // For FF FF FF D8 at offset 0, p stops at 2, the marker code is read at 3 and the position
    // becomes 4.
    while (p + 1 < getSize() && getByteAt(p + 1) == 0xFF)
        ++p;
    if (p + 1 >= getSize())
        return false;
    const int m = getByteAt(p + 1);
    setPosition(p + 2);
    // The start marker has no length field, so it is passed before beginSegment would look for
    // one.
    if (m == 0xD8)
        return true;
    if (m == 0xD9) {
        m_root->addString("EOI");
        return false;
    }
    int size = 0;
    if (!beginSegment(size)) {
        // Goes back before the fill bytes and marker, so that the closing block shows them too.
        setPosition(at);
        return false;
    }
    if (m == 0xE0)
        readJfif();
    else if (m == 0xEE)
        readAdobe();
    else if (m >= 0xE1 && m <= 0xEF)
        readApplication(m - 0xE0);
    else if (m >= 0xF1 && m <= 0xFD)
        readGeneric("Jpeg");
    else if (m == 0xFE)
        readComment();
    else if (m == 0xC4)
        readHuffmanTables();
    else if (m == 0xDB)
        readQuantTables();
    else if (m == 0xC0 || m == 0xC1 || m == 0xC2)
        readFrame(m);
    else if (m == 0xDD)
        readRestartInterval();
    else if (m == 0xDA) {
        readScan();
        // The entropy-coded data starts right behind the scan header's segment. readScanData
        // leaves the position at the end of that data, so this branch returns before the common
        // move to m_segmentEnd.
        setPosition(m_segmentEnd);
        readScanData();
        return true;
    } else if (m == 0xC3 || (m >= 0xC5 && m <= 0xCF && m != 0xC8 && m != 0xCC))
        readOtherFrame(m);
    else if (m >= 0xD0 && m <= 0xD7)
        readGeneric("Rst");
    else
        readGeneric("Misc");
    // The length field decides where the next marker is, whatever the reader consumed. This is
    // what lets readers stop early on bad content.
    setPosition(m_segmentEnd);
    return true;
}

bool ParserJpeg::beginSegment(int& size)
{
    const int at = getPosition();
    if (at + 2 > getSize())
        return false;
    size = getWordAt(at);
    // The length counts its own two bytes, so less than 2 is impossible. With the field at 4 and a
    // size of 16 the segment ends at 20. The position stays on the length field, which the
    // segment's first record includes.
    if (size < 2 || size > getSize() - at)
        return false;
    m_segmentEnd = at + size;
    return true;
}

Ref<ObjectVector> ParserJpeg::newNode(const String& name)
{
    auto node = make<ObjectVector>(name);
    // Added before it is filled, so the root's nodes keep the order of the file and a node stays
    // in the tree even if its reader returns early.
    m_root->add(node);
    return node;
}

bool ParserJpeg::appendRecord(ObjectVector& node, ObjectFields* record)
{
    const int at = getPosition();
    // Measured against the segment and not the whole data, so a short segment cannot borrow bytes
    // from the next one. On false nothing is added; in either case the caller moves the position.
    if (record->getSize() > m_segmentEnd - at)
        return false;
    appendRecordFields(&node, record, {getData() + at, static_cast<std::size_t>(m_segmentEnd - at)}, true);
    return true;
}

void ParserJpeg::readSection(ObjectVector& node)
{
    // The result can be ignored: beginSegment has already made sure the length field is there.
    appendRecord(node, jpegRecords().section);
    setPosition(getPosition() + 2);
}

void ParserJpeg::readRest(ObjectVector& node, const String& name)
{
    if (getPosition() < m_segmentEnd)
        readBinaryBlock(&node, name, m_segmentEnd - getPosition());
}

void ParserJpeg::readId(ObjectVector& node)
{
    const int at = getPosition();
    // The zero is looked for within the segment first, as readString would search on into later
    // segments. Without one, the rest of the segment is the id.
    const void* zero = std::memchr(getData() + at, 0, static_cast<std::size_t>(m_segmentEnd - at));
    if (zero)
        readStringProp(&node, "id");
    else
        readFixedStringProp(&node, "id", m_segmentEnd - at);
}

void ParserJpeg::readGeneric(const String& name)
{
    Ref<ObjectVector> node = newNode(name);
    readSection(*node);
    readRest(*node, String());
}

void ParserJpeg::readComment()
{
    Ref<ObjectVector> node = newNode("Comment");
    readSection(*node);
    readFixedStringProp(node.get(), "Comment", m_segmentEnd - getPosition());
}

void ParserJpeg::readJfif()
{
    Ref<ObjectVector> node = newNode("JFIF");
    readSection(*node);
    readId(*node);
    if (appendRecord(*node, jpegRecords().jfif)) {
        // Only a whole record is made known to the root, by its offset; a short one is left for
        // "Rest".
        m_root->setJfif(getPosition());
        setPosition(getPosition() + 9);
    }
    readRest(*node, "Rest");
}

void ParserJpeg::readAdobe()
{
    Ref<ObjectVector> node = newNode("App 14");
    readSection(*node);
    readId(*node);
    if (appendRecord(*node, jpegRecords().adobe)) {
        m_root->setAdobe(getPosition());
        // The "Adobe" tag has no terminator of its own: the high byte of the 16-bit version after
        // it, 0 for version 100, ends the id. That leaves six bytes: the low version byte, two
        // 16-bit flag words and the transform.
        setPosition(getPosition() + 6);
    }
    readRest(*node, "Rest");
}

void ParserJpeg::readApplication(int n)
{
    Ref<ObjectVector> node = newNode(String::format("App %d", n));
    readSection(*node);
    readId(*node);
    readRest(*node, "Rest");
}

void ParserJpeg::readRestartInterval()
{
    Ref<ObjectVector> node = newNode("DRI");
    // This record covers the length field as well, so readSection is called only when it does not
    // fit. The interval therefore stands at offset 2 and the record takes 4 bytes.
    if (appendRecord(*node, jpegRecords().restartInterval)) {
        m_root->setRestartInterval(getWordAt(getPosition() + 2));
        setPosition(getPosition() + 4);
    } else {
        readSection(*node);
    }
    readRest(*node, String());
}

void ParserJpeg::readQuantTables()
{
    Ref<ObjectVector> node = newNode("Quant Tables");
    readSection(*node);
    while (getPosition() < m_segmentEnd) {
        const int t = getByteAt(getPosition());
        std::vector<int>& tables = m_root->getQuantTables();
        // Tables are indexed by the low four bits of the header byte. If the first one seen is
        // number 3, the list grows to four entries, the others holding -1 for not defined.
        if (static_cast<int>(tables.size()) <= (t & 0x0F))
            tables.resize(static_cast<std::size_t>((t & 0x0F) + 1), -1);
        // The high four bits give the precision: 0 means 64 one-byte values, anything else 64
        // two-byte ones. Header byte 0x12 is table 2 with 128 bytes.
        const int length = (t >> 4) == 0 ? 64 : 128;
        // Only a whole table is kept for decoding; one cut short by the segment's end is not.
        tables[static_cast<std::size_t>(t & 0x0F)] =
            getPosition() + 1 + length <= m_segmentEnd ? getPosition() : -1;
        auto table = make<ObjectVector>(String::format("Table %d", t & 0x0F));
        node->add(table);
        appendRecord(*table, jpegRecords().quantTable);
        // Stepping over the header byte guarantees progress, so the loop ends even when no table
        // bytes are left.
        setPosition(getPosition() + 1);
        // A table cut short by the segment's end shows what there is.
        readBinaryBlock(table.get(), String(), std::min(length, m_segmentEnd - getPosition()));
    }
}

void ParserJpeg::readHuffmanTables()
{
    Ref<ObjectVector> node = newNode("Huffman Tables");
    readSection(*node);
    while (getPosition() < m_segmentEnd) {
        const int at = getPosition();
        const int t = getByteAt(at);
        // Four slots for each class, DC first: header byte 0x11, AC table 1, gives index 5.
        const int index = (t & 0x0F) + (t >> 4) * 4;
        auto table = make<ObjectVector>(String::format("Table %d", index));
        node->add(table);
        const bool header = appendRecord(*table, jpegRecords().huffmanTable);
        // Has to hold before index is used on the root's tables. A class above 1 or a number above
        // 3 is still named in the tree but touches no slot.
        const bool slot = (t >> 4) <= 1 && (t & 0x0F) <= 3;
        bool good = header && slot;
        if (header) {
            const std::span<const std::uint8_t, 16> counts(getData() + at + 1, 16);
            // The symbols follow the header byte and the 16 counts, hence offset 17. The span runs
            // to the segment's end, as their number is the sum of the counts.
            const std::span<const std::uint8_t> symbols(getData() + at + 17,
                                                        static_cast<std::size_t>(m_segmentEnd - at - 17));
            if (slot)
                good = m_root->getHuffmanTables()[index].define(t >> 4, counts, symbols);
            if (good)
                m_root->getTableSources()[static_cast<std::size_t>(index)] = {at, m_segmentEnd};
        }
        if (!good) {
            // A table that cannot be trusted is not used, and nothing after it in the segment is.
            if (slot) {
                // This also removes an earlier good table in the slot, so a later scan does not
                // decode with one the file meant to replace.
                m_root->getHuffmanTables()[index].clear();
                m_root->getTableSources()[static_cast<std::size_t>(index)] = {};
            }
            table->addString(JpegHuffmanTable::kBadTable);
            return;
        }
        setPosition(at + 17);
        // One block of symbols for each code length from 1 to 16, empty where the count is 0.
        for (int length = 1; length <= 16; ++length)
            readBinaryBlock(table.get(), String(), getByteAt(at + length));
    }
}

void ParserJpeg::readFrame(int marker)
{
    Ref<ObjectVector> node = newNode(String::format("Frame %d", marker - 0xC0));
    JpegScanInfo& info = m_root->getScanInfo();
    // A new frame starts from blank values; the tables and the restart interval are held by the
    // root outside this structure and stay in force.
    info = JpegScanInfo();
    m_root->setFrameMarker(marker);
    // Set in advance, so each early return below leaves the following scans marked as not
    // decodable. It is replaced only once the header proves complete.
    m_notDecoded = "frame header too short";
    m_progressive = marker == 0xC2;
    if (!appendRecord(*node, jpegRecords().frame)) {
        readRest(*node, "Rest");
        return;
    }
    const int at = getPosition();
    // Offsets count from the length field: 2 for the precision, 3 and 5 for height and width, 7
    // for the component count, 8 bytes in all.
    info.precision = getByteAt(at + 2);
    info.height = getWordAt(at + 3);
    info.width = getWordAt(at + 5);
    const int count = getByteAt(at + 7);
    setPosition(at + 8);
    for (int i = 0; i < count && getPosition() + 3 <= m_segmentEnd; ++i) {
        const int c = getPosition();
        appendRecord(*node, jpegRecords().component);
        const int sampling = getByteAt(c + 1);
        info.frame.push_back({getByteAt(c), sampling >> 4, sampling & 0x0F, getByteAt(c + 2)});
        // A component's sampling byte 0x21 means 2 across and 1 down. The largest factor in each
        // direction is kept for the whole frame.
        info.maxH = std::max(info.maxH, sampling >> 4);
        info.maxV = std::max(info.maxV, sampling & 0x0F);
        setPosition(c + 3);
    }
    readRest(*node, "Rest");
    // Fewer components than announced, or none, leaves hasFrame unset and the reason "frame header
    // too short" in place.
    if (static_cast<int>(info.frame.size()) < count || count == 0)
        return;
    info.hasFrame = true;
    m_notDecoded = info.precision == 8 ? String() : String::format("%d-bit precision", info.precision);
    // m_frame changes only for a frame that can be decoded. An older index may remain otherwise,
    // but a non-empty m_notDecoded keeps readScanData from using it.
    if (m_notDecoded.isEmpty())
        m_frame = m_root->addFrame(info);
}

void ParserJpeg::readOtherFrame(int marker)
{
    readGeneric("SOF");
    m_root->getScanInfo() = JpegScanInfo();
    m_root->setFrameMarker(marker);
    // The reason is never empty here, since each marker readSegment sends to this method matches
    // at least one test in undecodedFrameKind.
    m_notDecoded = undecodedFrameKind(marker);
}

void ParserJpeg::readScan()
{
    Ref<ObjectVector> node = newNode("Scan");
    JpegScanInfo& info = m_root->getScanInfo();
    // Only the scan's own list is emptied: a progressive frame has several scans, and each needs
    // the frame's components.
    info.scan.clear();
    // Assumed until the last line of the method clears it, so both early returns report the error.
    m_scanHeaderError = "scan header too short";
    if (!appendRecord(*node, jpegRecords().scan)) {
        readRest(*node, "Rest");
        return;
    }
    const int count = getByteAt(getPosition() + 2);
    setPosition(getPosition() + 3);
    for (int i = 0; i < count && getPosition() + 2 <= m_segmentEnd; ++i) {
        const int c = getPosition();
        appendRecord(*node, jpegRecords().scanComponent);
        const int tables = getByteAt(c + 1);
        // The high four bits choose the DC table and the low four the AC table: 0x01 is DC 0 with
        // AC 1.
        info.scan.push_back({getByteAt(c), tables >> 4, tables & 0x0F});
        setPosition(c + 2);
    }
    if (static_cast<int>(info.scan.size()) < count || !appendRecord(*node, jpegRecords().scanProgressive)) {
        readRest(*node, "Rest");
        return;
    }
    const int at = getPosition();
    info.ss = getByteAt(at);
    info.se = getByteAt(at + 1);
    // One byte holds both bit positions: 0x21 gives ah 2 and al 1. A sequential scan usually has
    // 0, 63 and 0 in these three bytes.
    info.ah = getByteAt(at + 2) >> 4;
    info.al = getByteAt(at + 2) & 0x0F;
    setPosition(at + 3);
    readRest(*node, "Rest");
    m_scanHeaderError = String();
}

std::uint32_t ParserJpeg::nextMarker(std::uint32_t from) const
{
    const std::uint8_t* data = getData();
    const auto size = static_cast<std::uint32_t>(getSize());
    for (std::uint32_t p = from; p + 1 < size; ++p) {
        // Entropy-coded data holds few 0xFF bytes: the search jumps from one to the next.
        const void* found = std::memchr(data + p, 0xFF, size - 1 - p);
        if (!found)
            break;
        p = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(found) - data);
        const std::uint8_t n = data[p + 1];
        // Passes over FF 00 (a data byte of FF), fill bytes and restart markers. In 12 FF 00 FF D0
        // FF D9 the answer is 5, the FF before D9; with no such marker it is the data size.
        if (n != 0x00 && n != 0xFF && (n < 0xD0 || n > 0xD7))
            return p;
    }
    return size;
}

void ParserJpeg::readScanData()
{
    const int start = getPosition();
    // The decoder never reads past a marker other than a restart, so the data ends at the
    // first such marker whatever its MCUs hold.
    const std::uint32_t end = nextMarker(static_cast<std::uint32_t>(start));
    if (!m_notDecoded.isEmpty()) {
        // Data this reader does not decode is one block saying why.
        readBinaryBlock(m_root.get(), "Data (" + m_notDecoded + ", not decoded)",
                        static_cast<int>(end) - start);
        return;
    }
    JpegScanWalk walk;
    walk.start = start;
    walk.headerError = m_scanHeaderError;
    // With a bad scan header the walk carries just the error, the start and the settings below, as
    // the scan values may be incomplete.
    if (m_scanHeaderError.isEmpty()) {
        const JpegScanInfo& info = m_root->getScanInfo();
        walk.frame = m_frame;
        walk.components = info.scan;
        walk.ss = info.ss;
        walk.se = info.se;
        walk.ah = info.ah;
        walk.al = info.al;
    }
    // Taken at this point of the file: later segments may redefine tables or the restart interval
    // for the scans after them.
    walk.tables = m_root->getTableSources();
    walk.restartInterval = m_root->getRestartInterval();
    walk.progressive = m_progressive;
    m_root->addScan(end, std::move(walk));
    // The index is that of the scan just added, so addScan has to come first.
    m_root->add(make<JpegData>(m_root.get(), m_root->getScanCount() - 1));
    // Puts the walk on the marker that ended the data, or at the end of the data when there is
    // none, which stops the loop in parse.
    setPosition(static_cast<int>(end));
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ParserJpeg>;
