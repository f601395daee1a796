// A list of equally sized small images (toolbar buttons, tree and tab icons), addressed by
// index. An icon value may carry a second index in its upper 16 bits, drawn over the first.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Object.h"
#include "platform/ui/model/Geometry.h"

#include <QIcon>
#include <QImage>

#include <optional>
#include <vector>

namespace olv::ui {

class ImageList : public Extends<ImageList, CodeObject> {
public:
    static constexpr const char* s_className = "ImageList";

    // The colour that stands for "no paint" in loaded bitmaps; such pixels become transparent.
    void setColor(Color color) { m_maskColor = color; }
    std::optional<Color> getColor() const { return m_maskColor; }

    // Loads a bitmap resource of the program, cut into images `imageWidth` pixels wide and as
    // high as the bitmap; `grow` is how many slots the list grows by, a hint only. Answers
    // false when the program has no such bitmap; throws EFormat for a damaged one.
    bool loadBitmap(int bitmapId, int imageWidth, int grow = 4);
    // Appends the images of a strip cut into cells of `imageWidth` pixels.
    void addStrip(const QImage& strip, int imageWidth);
    int addImage(const QImage& image);

    int getImageCount() const { return static_cast<int>(m_images.size()); }
    Dimension getImageSize() const { return m_size; }
    // The image of an icon value: the low 16 bits index the list, non-zero high 16 bits
    // name an overlay drawn over it. A null image for an index outside the list.
    QImage getImage(int iconValue) const;
    QIcon getIcon(int iconValue) const;

private:
    std::vector<QImage> m_images;
    Dimension m_size;
    std::optional<Color> m_maskColor;
};

Ref<ImageList> newImageList();

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::ImageList>;
