/*
 * Draws bytes as rows of a hex dump and loads or saves them by file name or stream. The bytes come
 * either from m_bytes or, when m_reader is set, from the stream through one cached page; bytesAt
 * hides the difference from the row code. A change of source has to end in showSize, which
 * measures the new content and goes back to the top. Loading and saving turn exceptions into a
 * false answer and keep them in m_lastError.
 */
#include "platform/ui/BinaryFileViewer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <climits>

namespace olv::ui {

BinaryFileViewer::BinaryFileViewer()
{
    getWidget()->setFont(Font("Courier New", Font::PLAIN, 10).toQFont());
    setRowHeight(FontMetrics(getWidget()->font()).getHeight());
}

void BinaryFileViewer::setBytes(std::vector<std::uint8_t> bytes)
{
    // Without a reader bytesAt turns to m_bytes. The page is emptied too, since a later stream
    // could otherwise be served an old page with the same start.
    m_reader = nullptr;
    m_page.clear();
    m_bytes = std::move(bytes);
    showSize(m_bytes.size());
}

void BinaryFileViewer::showSize(std::size_t size)
{
    // Set before the calls below, because getRowCount and getRowText both depend on it.
    m_size = size;
    setMaximum(getRowCount(), static_cast<int>(getRowText(0).length()));
    setTopRow(0);
}

std::vector<std::uint8_t> BinaryFileViewer::getBytes() const
{
    if (!m_reader)
        return m_bytes;
    // Unlike bytesAt, this lets a failed read throw, so a save reports it instead of writing a
    // partial copy.
    std::vector<std::uint8_t> whole(m_size);
    m_reader->readAt(m_start, whole.data(), whole.size());
    return whole;
}

std::span<const std::uint8_t> BinaryFileViewer::bytesAt(std::size_t start, std::size_t n) const
{
    if (start >= m_size)
        return {};
    // With 20 bytes in all, the row at 16 gets 4.
    n = std::min(n, m_size - start);
    if (!m_reader)
        return {m_bytes.data() + start, n};
    // Rounds down to a page start: 70000 gives 65536. Rows start at multiples of 16, as pages do,
    // so no row spans two pages.
    const std::size_t page = start - start % kPageSize;
    if (m_page.empty() || m_pageStart != page) {
        m_page.resize(std::min(kPageSize, m_size - page));
        m_pageStart = page;
        try {
            m_reader->readAt(m_start + static_cast<std::int64_t>(page), m_page.data(), m_page.size());
        } catch (const IOException&) {
            // The file shrank or went away since it was loaded: its rows show nothing.
            m_page.clear();
        }
    }
    // Catches the page left empty by a failed read, which is tried again on the next call.
    if (start + n > m_pageStart + m_page.size())
        return {};
    // Points into the cached page, so it holds only until another page is read or the source
    // changes.
    return {m_page.data() + (start - m_pageStart), n};
}

void BinaryFileViewer::setDisplaySetting(int bytesPerGroup)
{
    m_group = bytesPerGroup == 2 || bytesPerGroup == 4 || bytesPerGroup == 8 ? bytesPerGroup : 1;
    repaint();
}

String BinaryFileViewer::getRowText(int row) const
{
    const std::size_t start = static_cast<std::size_t>(std::max(row, 0)) * kBytesPerRow;
    // Empty data still gives a row 0 with its offset and blanks, so showSize has a width to
    // measure.
    if (start >= m_size && !(row == 0 && m_size == 0))
        return {};
    const std::span<const std::uint8_t> bytes = bytesAt(start, kBytesPerRow);
    StringBuffer text;
    text.append(String::format("%08zx  ", start));
    StringBuffer chars;
    for (std::size_t i = 0; i < kBytesPerRow; ++i) {
        if (i < bytes.size()) {
            text.append(String::format("%02x", bytes[i]));
            const char c = static_cast<char>(bytes[i]);
            chars.append(bytes[i] >= 0x20 && bytes[i] < 0x7f ? c : '.');
        } else {
            // Blanks stand for missing bytes, to keep the characters of a short last row in their
            // column.
            text.append("  ");
        }
        if ((i + 1) % static_cast<std::size_t>(m_group) == 0)
            text.append(' ');
    }
    text.append(' ');
    text.append(chars.toString());
    return text.toString();
}

void BinaryFileViewer::paintRows(Graphics& g, int first, int last, int)
{
    g.setColor(Color::black);
    const int ascent = g.getFontMetrics().getAscent();
    // drawString takes the baseline, hence the ascent on top of the row's offset.
    for (int row = first; row <= last; ++row)
        g.drawString(getRowText(row), 4, (row - first) * getRowHeight() + ascent);
}

bool BinaryFileViewer::load(const String& fileName)
{
    try {
        // The file is read in full before setBytes runs, so a failed read leaves the old content
        // showing.
        setBytes(readFileBytes(fileName));
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool BinaryFileViewer::save(const String& fileName)
{
    try {
        // getBytes finishes before the writing starts, so the file being shown can itself be the
        // target.
        writeFileAtomically(fileName, getBytes());
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool BinaryFileViewer::load(InputStream* in)
{
    if (!in)
        return false;
    try {
        // A file is read by position from where the stream stands, page by page as drawn.
        Ref<IPositionedRead> reader = queryInterface<IPositionedRead>(static_cast<Interface*>(in));
        // A length of -1 marks a stream that cannot be read by position; it is copied whole below.
        const std::int64_t length = reader ? reader->getLength() : -1;
        const int available = length >= 0 && length < INT_MAX ? in->available() : -1;
        if (available >= 0 && available <= length) {
            // Must come before m_reader is set, since setBytes clears it.
            setBytes({});
            m_reader = std::move(reader);
            // A stream of 1000 bytes with 800 still available stands at 200, which becomes offset
            // 0 of the dump.
            m_start = length - available;
            showSize(static_cast<std::size_t>(available));
        } else {
            setBytes(readAll(*in));
        }
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

bool BinaryFileViewer::save(OutputStream* out)
{
    if (!out)
        return false;
    try {
        const std::vector<std::uint8_t> bytes = getBytes();
        out->write(bytes.data(), static_cast<int>(bytes.size()));
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

} // namespace olv::ui

// The header declares this instantiation extern, so its definition has to stand here.
template class olv::ClassRecord<olv::ui::BinaryFileViewer>;
