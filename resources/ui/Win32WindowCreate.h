// Win32WindowCreate: makes the window of a dialog-template control whose class or style bits
// the form item's own kind cannot express. The style merge is the one Windows would see; the
// "window" is the Qt widget that the merged class and bits describe (see WindowCreate.h).
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/ui/WindowCreate.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace olv {
class CodeModule;
}

namespace olv::resources {

// The style a control's window is made with: when the template's bits hold any bit of the
// control's kind mask, they replace the caller's kind; otherwise both are combined.
std::uint32_t mergeWindowStyle(std::uint32_t stored, std::uint32_t kindMask, std::uint32_t callerStyle);

// The widget of a control of that class (a standard class or a known common control, named in
// any case) with the merged style bits; `image` is shown by icon and bitmap statics. The
// extended style changes nothing here. None for any other class.
QWidget* createControlWidget(const String& className, std::uint32_t style, std::uint32_t exStyle,
                             const QImage& image = {});

class Win32WindowCreate : public Extends<Win32WindowCreate, CodeObject, ui::IWindowCreate> {
public:
    static constexpr const char* s_className = "Win32WindowCreate";
    Win32WindowCreate() = default;
    // The control's class, the style bits the component does not express, its extended style,
    // the style bits of its kind and its id.
    Win32WindowCreate(String className, std::uint32_t style, std::uint32_t exStyle, std::uint32_t kindMask,
                      std::uint32_t id);

    // An icon or bitmap static shows resource `id` of the module that holds the template.
    void setImageSource(const CodeModule* module, std::uint16_t id);

    QWidget* create(QWidget* parent, int id) override;
    QWidget* create(QWidget* parent, const ui::Rectangle& bounds, int id, std::uint32_t style,
                    std::uint32_t exStyle) override;
    QWidget* getWindow() override { return m_window; }

    const String& getClassName() const { return m_className; }
    std::uint32_t getStyle() const { return m_style; }
    std::uint32_t getExtendedStyle() const { return m_exStyle; }
    std::uint32_t getKindMask() const { return m_kindMask; }
    std::uint32_t getId() const { return m_id; }
    // The style of the last window made.
    std::uint32_t getCreatedStyle() const { return m_createdStyle; }

private:
    QImage image(std::uint32_t style) const;

    QPointer<QWidget> m_window; // not owned: the parent widget deletes it
    String m_className;
    std::uint32_t m_style = 0;
    std::uint32_t m_exStyle = 0;
    std::uint32_t m_kindMask = 0;
    std::uint32_t m_id = 0;
    std::uint32_t m_createdStyle = 0;
    const CodeModule* m_module = nullptr;
    std::optional<std::uint16_t> m_imageId;
};

// The icon (group icon resource) or bitmap of a module, or a null image when it has none or
// its bytes are damaged.
QImage moduleIcon(const CodeModule& module, int id);
QImage moduleBitmap(const CodeModule& module, int id);

} // namespace olv::resources

extern template class olv::ClassRecord<olv::resources::Win32WindowCreate>;
