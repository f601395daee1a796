// "JDialog": a top-level dialog window whose content is laid out by border-layout places, for
// windows built at run time (previews of dialog templates and forms). Shown and sized through
// its Component interface; modal dialogs with OK and Cancel are DialogLayout's.
#pragma once

#include "platform/ui/Component.h"

#include <QDialog>

namespace olv::ui {

struct Dialog : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a0001a0");
    static constexpr const char* s_interfaceName = "Dialog";
    virtual void setTitle(const String& title) = 0;
    virtual String getTitle() = 0;
    // The gaps between the places; the layout is always a border layout.
    virtual void setLayout(JBorderLayout* layout) = 0;
    virtual void add(Component* component, const String& constraint) = 0;
    // Creates the window while it is still hidden, so that its insets and sizes are known.
    virtual void addNotify() = 0;
    // The space the window keeps around its content.
    virtual Insets getInsets() = 0;
    virtual void setModal(bool modal) = 0;
};
inline constexpr Guid IID_Dialog = Dialog::IID;

class JDialog : public Extends<JDialog, JContainer, Dialog> {
public:
    static constexpr const char* s_className = "JDialog";
    JDialog();

    void setTitle(const String& title) override;
    String getTitle() override;
    void setLayout(JBorderLayout* layout) override;
    void add(Component* component, const String& constraint) override
    {
        JContainer::add(component, constraint);
    }
    void addNotify() override;
    Insets getInsets() override;
    void setModal(bool modal) override;
    // Hiding the window (or the user closing it) keeps the object; removeNotify closes it.
    void removeNotify() override;

    QDialog* dialog() const { return static_cast<QDialog*>(const_cast<JDialog*>(this)->getWidget()); }
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JDialog>;
