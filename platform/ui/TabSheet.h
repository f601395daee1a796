// The tab sheet ("JTabSheet"): components under captioned tabs with icons from an image list.
// Selecting a tab sends an ItemEvent whose index is the tab's.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/ImageList.h"

#include <QPointer>
#include <QTabWidget>

#include <functional>

namespace olv::ui {

struct ITabSheet : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000160");
    static constexpr const char* s_interfaceName = "ITabSheet";
    virtual void setMargins(int left, int top, int right, int bottom, int flags) = 0;
    virtual void setImageList(ImageList* images) = 0;
    // Adds a tab at the end; answers its index.
    virtual int addTab(Component* component, const String& title, int image) = 0;
    virtual int addTab(Component* component, const String& title) = 0;
    virtual int insertTab(int index, Component* component, const String& title, int image) = 0;
    // Adds a tab at the end whose component `make` builds when the tab is first shown or its
    // component first asked for; a tab for which it builds none is taken away then. Answers
    // the tab's index.
    virtual int addTabMadeWhenShown(std::function<Ref<Component>()> make, const String& title, int image) = 0;
    virtual void removeTab(int index) = 0;
    virtual void removeAllTabs() = 0;
    virtual int getTabCount() = 0;
    virtual int getSelectedIndex() = 0;
    virtual void setSelectedIndex(int index) = 0;
    // The component of a tab, or none outside the tabs.
    virtual Component* getTabComponent(int index) = 0;
    virtual String getTabTitle(int index) = 0;
    // The font of the tab strip (the component's font is the pages').
    virtual void setTabFont(const Font& font) = 0;
};

// The strip of tabs itself.
struct ITabsComponent : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000161");
    static constexpr const char* s_interfaceName = "ITabsComponent";
    // Style option 1 spreads the tabs over the sheet's width; those that do not fit scroll, so
    // that many tabs never make the sheet wider than its pages.
    virtual void setStyleOption(int option) = 0;
    virtual int getStyleOption() = 0;
};

class JTabSheet : public Extends<JTabSheet, JComponent, ITabSheet, ITabsComponent, ItemSelectable> {
public:
    static constexpr const char* s_className = "JTabSheet";
    JTabSheet();

    void setMargins(int left, int top, int right, int bottom, int flags) override;
    void setImageList(ImageList* images) override;
    int addTab(Component* component, const String& title, int image) override;
    int addTab(Component* component, const String& title) override { return addTab(component, title, -1); }
    int insertTab(int index, Component* component, const String& title, int image) override;
    int addTabMadeWhenShown(std::function<Ref<Component>()> make, const String& title, int image) override;
    void removeTab(int index) override;
    void removeAllTabs() override;
    int getTabCount() override { return static_cast<int>(m_tabs.size()); }
    int getSelectedIndex() override { return m_widget->currentIndex(); }
    void setSelectedIndex(int index) override;
    Component* getTabComponent(int index) override;
    String getTabTitle(int index) override;
    // The image index a tab was added with; -1 for none or outside the tabs.
    int getTabImage(int index) const;
    void setTabFont(const Font& font) override;

    void setStyleOption(int option) override;
    int getStyleOption() override { return m_style; }

    void addItemListener(ItemListener* listener) override { m_itemListeners.add(listener); }
    void removeItemListener(ItemListener* listener) override { m_itemListeners.remove(listener); }

private:
    struct Tab {
        Ref<Object> holder;
        Ref<Component> component;
        int image;
        // Until the tab is made: what makes it, and the empty page shown in its place.
        std::function<Ref<Component>()> make;
        QPointer<QWidget> placeholder;
    };
    void onCurrentChanged(int index);
    // Builds a tab added by addTabMadeWhenShown and puts it in its place; false, with the tab
    // taken away, when it builds none.
    bool makeTab(int index);
    QIcon iconOf(int image) const;

    QTabWidget* m_widget;
    std::vector<Tab> m_tabs;
    Ref<ImageList> m_images;
    ListenerList<ItemListener> m_itemListeners;
    int m_style = 0;
    bool m_changing = false;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JTabSheet>;
