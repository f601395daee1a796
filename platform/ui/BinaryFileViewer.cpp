#include "platform/ui/BinaryFileViewer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

namespace olv::ui {

BinaryFileViewer::BinaryFileViewer()
{
    getWidget()->setFont(Font("Courier New", Font::PLAIN, 10).toQFont());
    setRowHeight(FontMetrics(getWidget()->font()).getHeight());
}

void BinaryFileViewer::setBytes(std::vector<std::uint8_t> bytes)
{
    m_bytes = std::move(bytes);
    setMaximum(getRowCount(), static_cast<int>(getRowText(0).length()));
    setTopRow(0);
}

void BinaryFileViewer::setDisplaySetting(int bytesPerGroup)
{
    m_group = bytesPerGroup == 2 || bytesPerGroup == 4 || bytesPerGroup == 8 ? bytesPerGroup : 1;
    repaint();
}

String BinaryFileViewer::getRowText(int row) const
{
    const std::size_t start = static_cast<std::size_t>(std::max(row, 0)) * kBytesPerRow;
    if (start >= m_bytes.size() && !(row == 0 && m_bytes.empty()))
        return {};
    StringBuffer text;
    text.append(String::format("%08zx  ", start));
    StringBuffer chars;
    for (std::size_t i = 0; i < kBytesPerRow; ++i) {
        const std::size_t at = start + i;
        if (at < m_bytes.size()) {
            text.append(String::format("%02x", m_bytes[at]));
            const char c = static_cast<char>(m_bytes[at]);
            chars.append(m_bytes[at] >= 0x20 && m_bytes[at] < 0x7f ? c : '.');
        } else {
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
    for (int row = first; row <= last; ++row)
        g.drawString(getRowText(row), 4, (row - first) * getRowHeight() + ascent);
}

bool BinaryFileViewer::load(const String& fileName)
{
    try {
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
        writeFileAtomically(fileName, m_bytes);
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
        setBytes(readAll(*in));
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
        out->write(m_bytes.data(), static_cast<int>(m_bytes.size()));
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::BinaryFileViewer>;
