/*
 * Shows components as pages of a QTabWidget and keeps a parallel list, m_tabs, whose entry i
 * describes page i. A tab can start as an empty placeholder page with a function that builds its
 * component when the tab is first shown or asked for. Page changes arrive through
 * onCurrentChanged, which builds the page if needed and then tells the item listeners. Code that
 * inserts or removes pages sets m_changing, so that signals sent while the list and the widget are
 * out of step are ignored.
 */
#include "platform/ui/TabSheet.h"

#include <QTabBar>

namespace olv::ui {

JTabSheet::JTabSheet() : m_widget(new QTabWidget)
{
    m_widget->setDocumentMode(false);
    m_widget->setUsesScrollButtons(true);
    QObject::connect(m_widget, &QTabWidget::currentChanged, [this](int index) { onCurrentChanged(index); });
    setWidget(m_widget);
}

void JTabSheet::setMargins(int left, int top, int right, int bottom, int)
{
    m_widget->setContentsMargins(left, top, right, bottom);
}

void JTabSheet::setImageList(ImageList* images)
{
    m_images = images;
    // An icon size is taken over only from a list whose images have a width; otherwise the widget
    // keeps its present size.
    if (images && images->getImageSize().width > 0)
        m_widget->setIconSize(QSize(images->getImageSize().width, images->getImageSize().height));
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        m_widget->setTabIcon(static_cast<int>(i), images ? images->getIcon(m_tabs[i].image) : QIcon());
}

int JTabSheet::addTab(Component* component, const String& title, int image)
{
    return insertTab(-1, component, title, image);
}

int JTabSheet::insertTab(int index, Component* component, const String& title, int image)
{
    if (!component || !component->getWidget())
        return -1;
    // An index outside the tabs means the end, which is how addTab passes -1.
    if (index < 0 || index > getTabCount())
        index = getTabCount();
    m_tabs.insert(m_tabs.begin() + index, Tab{holderOf(component), Ref<Component>(component), image, {}, {}});
    m_changing = true;
    const int at = m_widget->insertTab(index, component->getWidget(), iconOf(image), toQString(title));
    m_changing = false;
    // The signal for the first page becoming current was held back by m_changing, so it is
    // reported here, once the list and the widget agree.
    if (getTabCount() == 1)
        onCurrentChanged(m_widget->currentIndex());
    return at;
}

int JTabSheet::addTabMadeWhenShown(std::function<Ref<Component>()> make, const String& title, int image)
{
    if (!make)
        return -1;
    auto* placeholder = new QWidget;
    m_tabs.push_back(Tab{nullptr, nullptr, image, std::move(make), placeholder});
    m_changing = true;
    const int at = m_widget->addTab(placeholder, iconOf(image), toQString(title));
    m_changing = false;
    if (getTabCount() == 1)
        onCurrentChanged(m_widget->currentIndex());
    return at;
}

bool JTabSheet::makeTab(int index)
{
    // The page identifies the tab across the build, because its index may change meanwhile.
    const QPointer<QWidget> placeholder = m_tabs[static_cast<std::size_t>(index)].placeholder;
    const std::function<Ref<Component>()> make = std::move(m_tabs[static_cast<std::size_t>(index)].make);
    // Cleared before the call, so that a request for this tab from within make() does not build it
    // a second time.
    m_tabs[static_cast<std::size_t>(index)].make = nullptr;
    const Ref<Object> keep = keepAlive(this);
    const Ref<Component> component = make();
    // The tabs may have changed while it was built: the tab is found again by its page.
    const int at = placeholder ? m_widget->indexOf(placeholder) : -1;
    if (at < 0)
        return false;
    if (!component || !component->getWidget()) {
        removeTab(at);
        return false;
    }
    Tab& tab = m_tabs[static_cast<std::size_t>(at)];
    tab.holder = holderOf(component.get());
    tab.component = component;
    const bool current = m_widget->currentIndex() == at;
    const QString title = m_widget->tabText(at);
    // Exchanging pages makes another tab current for a moment; m_changing keeps that from the
    // listeners.
    m_changing = true;
    m_widget->removeTab(at);
    m_widget->insertTab(at, component->getWidget(), iconOf(tab.image), title);
    if (current)
        m_widget->setCurrentIndex(at);
    m_changing = false;
    // QTabWidget::removeTab only takes a page out and does not delete it, so the placeholder is
    // deleted by hand.
    delete placeholder.data();
    return true;
}

QIcon JTabSheet::iconOf(int image) const
{
    return m_images && image >= 0 ? m_images->getIcon(image) : QIcon();
}

void JTabSheet::removeTab(int index)
{
    if (index < 0 || index >= getTabCount())
        return;
    QWidget* page = m_widget->widget(index);
    const QPointer<QWidget> placeholder = m_tabs[static_cast<std::size_t>(index)].placeholder;
    m_changing = true;
    m_widget->removeTab(index);
    m_changing = false;
    // Without a parent the component's widget no longer goes down with the tab widget.
    if (page)
        page->setParent(nullptr);
    m_tabs.erase(m_tabs.begin() + index);
    // Null for a tab that is already made, where the delete does nothing.
    delete placeholder.data();
}

void JTabSheet::removeAllTabs()
{
    while (getTabCount() > 0)
        removeTab(getTabCount() - 1);
}

void JTabSheet::setSelectedIndex(int index)
{
    if (index >= 0 && index < getTabCount())
        m_widget->setCurrentIndex(index);
}

Component* JTabSheet::getTabComponent(int index)
{
    if (index < 0 || index >= getTabCount())
        return nullptr;
    if (m_tabs[static_cast<std::size_t>(index)].make && !makeTab(index))
        return nullptr;
    return m_tabs[static_cast<std::size_t>(index)].component.get();
}

int JTabSheet::getTabImage(int index) const
{
    return index >= 0 && index < static_cast<int>(m_tabs.size())
               ? m_tabs[static_cast<std::size_t>(index)].image
               : -1;
}

String JTabSheet::getTabTitle(int index)
{
    return fromQString(m_widget->tabText(index));
}

void JTabSheet::setTabFont(const Font& font)
{
    m_widget->tabBar()->setFont(font.toQFont());
}

void JTabSheet::setStyleOption(int option)
{
    m_style = option;
    // Style 1 spreads the tabs over the width; tabs that do not fit scroll rather than widen
    // the sheet beyond its pages (a sheet of many tabs stays on the screen).
    m_widget->setUsesScrollButtons(true);
    m_widget->tabBar()->setExpanding(option == 1);
}

void JTabSheet::onCurrentChanged(int index)
{
    if (m_changing)
        return;
    const Ref<Object> keep = keepAlive(this);
    // removeTab holds back the signal for the tab that takes the place of a failed one, hence the
    // call by hand.
    if (index >= 0 && index < getTabCount() && m_tabs[static_cast<std::size_t>(index)].make &&
        !makeTab(index)) {
        // The tab built nothing and is gone: the tab shown in its place is the one selected.
        if (getTabCount() > 0)
            onCurrentChanged(m_widget->currentIndex());
        return;
    }
    // With index -1, when no tab is left, the page is null.
    Component* page = getTabComponent(index);
    ItemEvent e(eventSource(), objectOf(page), ItemEvent::SELECTED, index);
    m_itemListeners.forEach([&](ItemListener& l) { l.itemStateChanged(e); });
}

} // namespace olv::ui

// The one instantiation that the header's extern template declaration refers to.
template class olv::ClassRecord<olv::ui::JTabSheet>;
