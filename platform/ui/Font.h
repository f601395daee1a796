// Fonts by the names the callers give ("MS Sans Serif", "Courier New"), mapped to the fonts of
// this system, and their metrics.
#pragma once

#include "platform/runtime/String.h"

#include <QFont>
#include <QFontMetrics>

namespace olv::ui {

class Font {
public:
    static constexpr int PLAIN = 0, BOLD = 1, ITALIC = 2;

    Font() = default;
    Font(String name, int style, int size) : m_name(std::move(name)), m_style(style), m_size(size) {}

    const String& getName() const { return m_name; }
    int getStyle() const { return m_style; }
    // In points.
    int getSize() const { return m_size; }
    bool isBold() const { return (m_style & BOLD) != 0; }
    bool isItalic() const { return (m_style & ITALIC) != 0; }
    bool isEmpty() const { return m_name.isEmpty(); }

    // "MS Sans Serif" becomes the system's interface font, "Courier New", "Courier" and other
    // fixed faces the monospace face (DejaVu Sans Mono); any other face is matched by name.
    QFont toQFont() const;
    static Font fromQFont(const QFont& font);
    friend bool operator==(const Font&, const Font&) = default;

private:
    String m_name;
    int m_style = PLAIN;
    int m_size = 9;
};

class FontMetrics {
public:
    explicit FontMetrics(const Font& font) : m_metrics(font.toQFont()) {}
    explicit FontMetrics(const QFont& font) : m_metrics(font) {}
    int getHeight() const { return m_metrics.height(); }
    int getAscent() const { return m_metrics.ascent(); }
    int getDescent() const { return m_metrics.descent(); }
    int stringWidth(const String& text) const;
    int charWidth(char c) const;
    // The average width of a character, the horizontal base of dialog units: the advance of
    // the 52 letters plus 26, divided by 52.
    int getAverageCharWidth() const;

private:
    QFontMetrics m_metrics;
};

QString toQString(const String& text);
String fromQString(const QString& text);

} // namespace olv::ui
