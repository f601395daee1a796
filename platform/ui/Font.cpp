/*
 * Converts text and fonts between this platform's types and Qt's, passing String bytes as UTF-8,
 * and measures text with Qt's metrics. A FontMetrics made from a Font goes through toQFont(), so
 * the face chosen there decides the widths.
 */
#include "platform/ui/Font.h"

#include "platform/ui/model/DialogUnits.h"

#include <QFontDatabase>

namespace olv::ui {

QString toQString(const String& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

String fromQString(const QString& text)
{
    return String(text.toUtf8().toStdString());
}

QFont Font::toQFont() const
{
    QFont font;
    const String lower = m_name.toLowerCase();
    if (lower.startsWith("courier") || lower.indexOf("mono") >= 0 || lower == "fixedsys" ||
        lower == "terminal") {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setFamily("DejaVu Sans Mono");
    } else if (!m_name.isEmpty()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // Any other face is asked for by name: an installed one is used, a missing one (the
        // "MS Shell Dlg" of dialog templates) falls back through Qt's font matching.
        if (lower != "ms sans serif") {
            font.setFamily(toQString(m_name));
            font.setStyleHint(QFont::SansSerif);
        }
    }
    // A size of zero or less keeps the size of the font chosen above, as Qt accepts only positive
    // point sizes.
    if (m_size > 0)
        font.setPointSize(m_size);
    font.setBold(isBold());
    font.setItalic(isItalic());
    return font;
}

Font Font::fromQFont(const QFont& font)
{
    const int style = (font.bold() ? BOLD : PLAIN) | (font.italic() ? ITALIC : PLAIN);
    // A font sized in pixels reports a point size of -1, which toQFont() later treats as no size
    // given.
    return Font(fromQString(font.family()), style, font.pointSize());
}

int FontMetrics::stringWidth(const String& text) const
{
    return m_metrics.horizontalAdvance(toQString(text));
}

int FontMetrics::charWidth(char c) const
{
    // The cast stops bytes above 127 from turning negative where char is signed: 0xE9 is measured
    // as U+00E9.
    return m_metrics.horizontalAdvance(QChar(static_cast<unsigned char>(c)));
}

int FontMetrics::getAverageCharWidth() const
{
    return averageCharWidth(m_metrics.horizontalAdvance(kDialogBaseLetters));
}

} // namespace olv::ui
