// The pixels a form item must have: dialog units converted as Windows converts them, worked
// out here from the font's metrics alone, apart from the window library's own arithmetic.
#pragma once

#include "resources/DialogTemplateReader.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace olv::resources::testing {

struct PixelRule {
    int baseX = 0;
    int baseY = 0;

    explicit PixelRule(const QFont& font)
    {
        const QFontMetrics m(font);
        baseX = (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
        baseY = m.ascent() + m.descent();
    }
    // round(units * base / divisor), halves away from zero.
    static int scale(int units, int base, int divisor)
    {
        return static_cast<int>(std::round(static_cast<double>(units) * base / divisor));
    }
    QRect rect(const DialogRect& r) const
    {
        return {scale(r.x, baseX, 4), scale(r.y, baseY, 8), scale(r.cx, baseX, 4), scale(r.cy, baseY, 8)};
    }
    // The rectangle of the widget a control shows as: a combo box's template height covers its
    // dropped list, so the closed box is no taller than its field.
    QRect widgetRect(const QWidget& widget, const DialogRect& r) const
    {
        QRect out = rect(r);
        if (qobject_cast<const QComboBox*>(&widget))
            out.setHeight(std::min(out.height(), widget.sizeHint().height()));
        return out;
    }
};

} // namespace olv::resources::testing
