// IWindowCreate: what a form item calls to make its window when the item's own kind cannot
// express the control it stands for (a three-state check box, an etched line, a drop-down
// combo box, a common control). Linux has no window made from a Windows class name and style
// bits, so the "window" here is the Qt widget the creator makes; the item then shows that
// widget in its place, with its own text and states.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/ui/model/Geometry.h"

#include <cstdint>

class QWidget;

namespace olv::ui {

struct IWindowCreate : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a0001b0");
    static constexpr const char* s_interfaceName = "IWindowCreate";

    // A child of `parent` with an id only: an empty rectangle, WS_CHILD and no extended style.
    virtual QWidget* create(QWidget* parent, int id) = 0;
    // A child of `parent` at `bounds` (pixels) with the caller's own style bits, which the
    // creator merges with those it holds. None when it makes no widget for its class.
    virtual QWidget* create(QWidget* parent, const Rectangle& bounds, int id, std::uint32_t style,
                            std::uint32_t exStyle) = 0;
    // The widget last created, or none.
    virtual QWidget* getWindow() = 0;
};
inline constexpr Guid IID_IWindowCreate = IWindowCreate::IID;

// Set on a created widget that shows an image where a control has text: the item's text,
// which names the image, is not put on it.
inline constexpr const char* kShowsImageProperty = "olvShowsImage";

} // namespace olv::ui
