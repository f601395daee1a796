/*
 * Puts a toolbar and a status bar on top of the Qt widgets. A button is a QAction that carries its
 * command id and image number as dynamic properties, so there is no item table beside the
 * toolbar's own action list. A press runs from QToolBar::actionTriggered to onTriggered, which
 * sends the id to the listeners as an ActionEvent. updateState goes the other way: it asks
 * listeners for the state of the commands and sets the buttons to match.
 */
#include "platform/ui/ToolBar.h"

#include "platform/runtime/Throwable.h"

namespace olv::ui {

namespace {
constexpr const char* kCommandProperty = "olvCommand";
constexpr const char* kImageProperty = "olvImage";

// An action without the property gives -1, the same answer as a separator, so callers need one
// test for both.
int commandOf(const QAction* action)
{
    const QVariant v = action->property(kCommandProperty);
    return v.isValid() ? v.toInt() : -1;
}
} // namespace

JToolBar::JToolBar()
{
    auto* bar = new QToolBar;
    bar->setIconSize(QSize(17, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QObject::connect(bar, &QToolBar::actionTriggered, [this](QAction* a) { onTriggered(a); });
    setWidget(bar);
}

void JToolBar::setImageList(ImageList* images)
{
    m_images = images;
    // Without a list the existing buttons keep the icons they have; buttons added later get none.
    if (!images)
        return;
    const Dimension size = images->getImageSize();
    if (size.width > 0)
        toolBar()->setIconSize(QSize(size.width, size.height));
    // Gives icons to buttons that were added before the list was set. Separators have no image
    // property and are passed over.
    for (QAction* action : toolBar()->actions()) {
        const QVariant image = action->property(kImageProperty);
        if (image.isValid())
            action->setIcon(images->getIcon(image.toInt()));
    }
}

void JToolBar::addItem(int id, int image)
{
    addItem(id, image, String());
}

void JToolBar::addItem(int id, int image, const String& tooltip)
{
    if (id == -1 && image == -2) {
        toolBar()->addSeparator()->setProperty(kCommandProperty, -1);
        return;
    }
    auto* action = new QAction(toolBar());
    action->setProperty(kCommandProperty, id);
    action->setProperty(kImageProperty, image);
    if (m_images)
        action->setIcon(m_images->getIcon(image));
    if (!tooltip.isEmpty())
        action->setToolTip(toQString(tooltip));
    else
        action->setToolTip(QString());
    // Without a tooltip the text is the id in digits: id 12 gives "12".
    action->setText(tooltip.isEmpty() ? QString::number(id) : toQString(tooltip));
    toolBar()->addAction(action);
}

// With duplicate ids the first button wins. Separators are skipped, so -1 can match only a button
// that sends nothing.
QAction* JToolBar::find(int id) const
{
    for (QAction* action : toolBar()->actions())
        if (!action->isSeparator() && commandOf(action) == id)
            return action;
    return nullptr;
}

void JToolBar::setItemEnabled(int id, bool enabled)
{
    if (QAction* a = find(id))
        a->setEnabled(enabled);
}

void JToolBar::setItemState(int id, int state)
{
    if (QAction* a = find(id)) {
        a->setEnabled(isEnabledState(state));
        // Once checked, a button stays checkable, and a later state merely unchecks it. This comes
        // before setChecked because a check shows only on a checkable action.
        a->setCheckable(state == STATE_CHECKED || a->isCheckable());
        a->setChecked(state == STATE_CHECKED);
    }
}

bool JToolBar::isItemEnabled(int id) const
{
    QAction* a = find(id);
    return a && a->isEnabled();
}

bool JToolBar::isItemChecked(int id) const
{
    QAction* a = find(id);
    return a && a->isChecked();
}

int JToolBar::getItemCount() const
{
    return static_cast<int>(toolBar()->actions().size());
}

int JToolBar::getItemId(int index) const
{
    const auto actions = toolBar()->actions();
    return index >= 0 && index < actions.size() ? commandOf(actions[index]) : -1;
}

void JToolBar::setActionListener(ActionListener* listener)
{
    // Also drops the listeners that were added through addActionListener.
    m_listeners.clear();
    m_listeners.add(listener);
}

void JToolBar::updateState(ActionListenerEx* listener)
{
    // Stays in scope to the end, since askers holds bare pointers taken from it.
    const auto live = m_listeners.live();
    std::vector<ActionListenerEx*> askers;
    if (listener)
        askers.push_back(listener);
    else
        for (const auto& l : live)
            if (auto* ex = findInterface<ActionListenerEx>(l.get()))
                askers.push_back(ex);
    // When several listeners answer for one command, the last answer stands.
    for (ActionListenerEx* asker : askers)
        for (QAction* action : toolBar()->actions())
            if (!action->isSeparator() && commandOf(action) > 0)
                setItemState(commandOf(action), asker->getActionState(String::valueOf(commandOf(action))));
}

void JToolBar::setOrientation(int orientation)
{
    toolBar()->setOrientation(orientation == VERTICAL ? Qt::Vertical : Qt::Horizontal);
}

int JToolBar::getOrientation() const
{
    return toolBar()->orientation() == Qt::Vertical ? VERTICAL : HORIZONTAL;
}

int JToolBar::orientationFor(const String& constraint)
{
    return constraint.equalsIgnoreCase(JBorderLayout::WEST) ||
                   constraint.equalsIgnoreCase(JBorderLayout::EAST)
               ? VERTICAL
               : HORIZONTAL;
}

bool JToolBar::pressItem(int id)
{
    QAction* a = id > 0 ? find(id) : nullptr;
    if (!a || !a->isEnabled())
        return false;
    // Takes the same path as a click, so the listeners have run by the time this returns.
    a->trigger();
    return true;
}

void JToolBar::onTriggered(QAction* action)
{
    const int id = commandOf(action);
    if (id <= 0)
        return;
    // A listener may let go of the last reference to this toolbar while it is being called.
    const Ref<Object> keep = keepAlive(this);
    auto event = ActionEvent::command(eventSource(), id);
    try {
        m_listeners.forEach([&](ActionListener& l) { l.actionPerformed(*event); });
    } catch (const Throwable& t) {
        t.showErrorMessage();
    }
}

JStatusBar::JStatusBar() : m_label(new QLabel)
{
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    // The stretch factor of 1 lets the label fill the bar, which becomes its Qt parent and owner.
    bar->addWidget(m_label, 1);
    setWidget(bar);
}

void JStatusBar::setText(const String& text)
{
    m_label->setText(toQString(text));
}

String JStatusBar::getText() const
{
    return fromQString(m_label->text());
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JToolBar>;
template class olv::ClassRecord<olv::ui::JStatusBar>;
