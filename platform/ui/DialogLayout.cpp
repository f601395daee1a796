/*
 * Builds dialogs from indexed form items measured in dialog units and runs them modally or as free
 * windows. JFormContainer wraps each Qt widget in an item, and doLayout() turns the item bounds
 * into pixels; DialogLayout puts one such form into a QDialog. Showing it runs build(), layout(),
 * doLayout() and updateData(false) in that order. A button press comes back through onButton to
 * pressButton(), which accepts, cancels or passes on an action id. JTabDialog shows the forms of
 * several DialogLayout pages as tabs above one pair of buttons.
 */
#include "platform/ui/DialogLayout.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/model/WindowStyles.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace olv::ui {

namespace {

QString withMnemonic(const String& text)
{
    return toQString(text);
}

} // namespace

JFormContainer::JFormContainer()
{
    auto* form = new QWidget;
    // Set before any item is added: the items inherit this font and getBaseUnits() measures it, so
    // another font or size would rescale every position on the form.
    form->setFont(Font("MS Sans Serif", Font::PLAIN, 9).toQFont());
    setWidget(form);
}

JFormContainer::JFormContainer(const String& frameTitle, int style)
{
    QWidget* form = nullptr;
    if (style == 0) {
        form = new QGroupBox(toQString(frameTitle));
    } else {
        auto* box = new QFrame;
        box->setFrameShape(QFrame::Box);
        form = box;
    }
    form->setFont(Font("MS Sans Serif", Font::PLAIN, 9).toQFont());
    setWidget(form);
}

int JFormContainer::addFrame(const String& title, int style)
{
    auto nested = make<JFormContainer>(title, style);
    return addComponent(nested.get());
}

JFormContainer* JFormContainer::getFrame(int index) const
{
    return objectAs<JFormContainer>(item(index).component.get());
}

void JFormContainer::setComponentProps(int index, bool tabStop, bool group, bool border)
{
    Item& it = item(index);
    it.tabStop = tabStop;
    applyTabStop(it);
    if (it.groupStart != group) {
        it.groupStart = group;
        regroupRadioButtons();
    }
    setBorder(index, border);
}

void JFormContainer::applyTabStop(Item& it)
{
    if (!it.tabStop)
        return;
    // Turning the stop off takes the widget out of the Tab order but still lets a click focus it;
    // a widget that Tab could not reach keeps its policy.
    if (*it.tabStop)
        it.widget->setFocusPolicy(Qt::StrongFocus);
    else if (it.widget->focusPolicy() & Qt::TabFocus)
        it.widget->setFocusPolicy(Qt::ClickFocus);
}

void JFormContainer::setBorder(int index, bool border)
{
    QWidget* w = item(index).widget;
    // The order of the casts matters: a scroll area is also a QFrame, so it must be tested before
    // the general frame branch, which would give it a plain box.
    if (auto* field = qobject_cast<QLineEdit*>(w)) {
        field->setFrame(border);
    } else if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        // Lists and text areas keep the style's own frame when they have a border.
        area->setFrameStyle(border ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    } else if (auto* frame = qobject_cast<QFrame*>(w)) {
        frame->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
        frame->setFrameShadow(QFrame::Plain);
    }
    // Recorded because replaceWidget() has to give the same border to a new widget, and not every
    // widget can be asked for it.
    w->setProperty("olvBorder", border);
}

// Builds the radio groups anew from the item order: an item marked as a group start, of whatever
// kind, ends the running group, and the next radio button opens a new one. With radio A (marked),
// radio B, a label (marked) and radio C, the groups are A with B, and C alone.
void JFormContainer::regroupRadioButtons()
{
    for (const QPointer<QObject>& g : m_buttonGroups)
        delete g.data();
    m_buttonGroups.clear();
    const bool grouped =
        std::any_of(m_items.begin(), m_items.end(), [](const Item& i) { return i.groupStart; });
    QButtonGroup* current = nullptr;
    for (Item& it : m_items) {
        if (it.groupStart)
            current = nullptr;
        auto* radio = qobject_cast<QRadioButton*>(it.widget);
        if (!radio)
            continue;
        // Without any group marks every radio button of the form is one group, as Qt has it.
        radio->setAutoExclusive(!grouped);
        if (!grouped)
            continue;
        if (!current) {
            current = new QButtonGroup(getWidget());
            m_buttonGroups.emplace_back(current);
        }
        current->addButton(radio);
    }
}

int JFormContainer::addItem(Kind kind, QWidget* widget, int actionId)
{
    // Items are made as children of the form: reparenting costs events that a form of many
    // items would pay for each.
    if (widget->parentWidget() != getWidget())
        widget->setParent(getWidget());
    m_items.push_back(
        Item{kind, widget, {}, false, actionId, nullptr, nullptr, false, std::nullopt, nullptr});
    // Existing groups were built without this button, so they are sorted again to take it in.
    if (kind == Kind::RadioButton && !m_buttonGroups.empty())
        regroupRadioButtons();
    const int index = static_cast<int>(m_items.size()) - 1;
    connectButton(index);
    return index;
}

void JFormContainer::connectButton(int index)
{
    if (auto* button = qobject_cast<QPushButton*>(item(index).widget))
        QObject::connect(button, &QPushButton::clicked, [this, index] {
            if (onButton)
                onButton(index);
        });
}

// Describes the item in Win32 style bits, read from the present state of its widget; a password
// field gets ES_PASSWORD beside ES_AUTOHSCROLL and WS_TABSTOP. The static casts need a widget of
// the class that belongs to the kind.
std::uint32_t JFormContainer::windowStyleOf(const Item& it) const
{
    using namespace win32;
    std::uint32_t style = WS_CHILD | WS_VISIBLE;
    switch (it.kind) {
    case Kind::Button: {
        const auto* button = static_cast<const QPushButton*>(it.widget);
        style |= (button->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
        break;
    }
    case Kind::Label: {
        const Qt::Alignment align = static_cast<const QLabel*>(it.widget)->alignment();
        style |= align & Qt::AlignRight ? SS_RIGHT : align & Qt::AlignHCenter ? SS_CENTER : SS_LEFT;
        break;
    }
    case Kind::TextField: {
        const auto* field = static_cast<const QLineEdit*>(it.widget);
        style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP |
                 (field->echoMode() == QLineEdit::Password ? ES_PASSWORD : 0);
        break;
    }
    case Kind::TextArea:
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP;
        break;
    case Kind::Choice:
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
    case Kind::ListBox: {
        const auto* list = static_cast<const QListWidget*>(it.widget);
        style |= LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP |
                 (list->selectionMode() == QAbstractItemView::MultiSelection ? LBS_EXTENDEDSEL : 0);
        break;
    }
    case Kind::Checkbox:
        style |= BS_AUTOCHECKBOX | WS_TABSTOP;
        break;
    case Kind::RadioButton:
        style |= BS_AUTORADIOBUTTON;
        break;
    case Kind::Static:
        style |= BS_GROUPBOX;
        break;
    case Kind::Scrollbar:
        style |=
            static_cast<const QScrollBar*>(it.widget)->orientation() == Qt::Vertical ? SBS_VERT : SBS_HORZ;
        break;
    case Kind::Component:
        break;
    }
    return style;
}

void JFormContainer::setWindowCreator(int index, IWindowCreate* creator)
{
    Item& it = item(index);
    it.creator = creator;
    if (!creator)
        return;
    const QRect place = it.widget->geometry();
    QWidget* made = creator->create(getWidget(), {place.x(), place.y(), place.width(), place.height()},
                                    it.actionId, windowStyleOf(it), 0);
    if (made && made != it.widget)
        replaceWidget(index, made);
}

IWindowCreate* JFormContainer::getWindowCreator(int index) const
{
    return item(index).creator.get();
}

// Swaps an item's widget while its index, kind and bounds stay. The old widget's state is read
// before it is deleted; tab stop, text and border follow once it.widget is the new one, because
// those methods work through the item.
void JFormContainer::replaceWidget(int index, QWidget* made)
{
    Item& it = item(index);
    QWidget* old = it.widget;
    // A window is made without text: the item gives it its own, unless it shows an image.
    const String text = getText(index);
    const bool showsImage = made->property(kShowsImageProperty).toBool();
    made->setParent(getWidget());
    made->setGeometry(old->geometry());
    made->setEnabled(old->isEnabled());
    for (const char* name : {"olvColumns", "olvRows"})
        made->setProperty(name, old->property(name));
    if (auto* field = qobject_cast<QLineEdit*>(old); field && field->isReadOnly())
        if (auto* edit = qobject_cast<QLineEdit*>(made))
            edit->setReadOnly(true);
    const bool border = old->property("olvBorder").toBool();
    const bool hidden = old->isHidden();
    it.widget = made;
    delete old;
    applyTabStop(it);
    if (!showsImage)
        setText(index, text);
    if (border)
        setBorder(index, true);
    // setParent() leaves a widget invisible, so it has to be shown again here unless the old one
    // was hidden.
    made->setHidden(hidden);
    connectButton(index);
    if (qobject_cast<QRadioButton*>(made))
        regroupRadioButtons();
}

void JFormContainer::setBackground(const Color& color)
{
    QWidget* form = getWidget();
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(color.getRGB()));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
}

void JFormContainer::validate()
{
    // Before the first doLayout() there is nothing to bring up to date, and laying out now would
    // fix default places for items still to be placed.
    if (m_laidOut)
        doLayout();
}

const JFormContainer::Item& JFormContainer::item(int index) const
{
    if (index < 0 || index >= getItemCount())
        throw IndexOutOfBoundsException(String::format("form item %d of %d", index, getItemCount()));
    return m_items[static_cast<std::size_t>(index)];
}

JFormContainer::Item& JFormContainer::item(int index)
{
    return const_cast<Item&>(static_cast<const JFormContainer*>(this)->item(index));
}

// Call this before adding anything else: placeUnplacedItems() puts buttons at the top right only
// when they are among the first two items.
void JFormContainer::addOkCancelButtons()
{
    addButton("OK", true, 0);
    addButton("Cancel", false, 0);
}

int JFormContainer::addButton(const String& text, bool isDefault, int actionId)
{
    auto* button = new QPushButton(withMnemonic(text), getWidget());
    button->setDefault(isDefault);
    // Inside a QDialog push buttons are auto-default unless told otherwise, and a focused one
    // would then take the Enter key from the default button.
    button->setAutoDefault(isDefault);
    return addItem(Kind::Button, button, actionId);
}

int JFormContainer::addLabel(const String& text, int align)
{
    auto* label = new QLabel(toQString(text), getWidget());
    label->setAlignment((align == ALIGN_RIGHT    ? Qt::AlignRight
                         : align == ALIGN_CENTER ? Qt::AlignHCenter
                                                 : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    return addItem(Kind::Label, label);
}

int JFormContainer::addTextField(int columns, char echo)
{
    auto* field = new QLineEdit(getWidget());
    if (echo)
        field->setEchoMode(QLineEdit::Password);
    field->setProperty("olvColumns", std::max(columns, 1));
    return addItem(Kind::TextField, field);
}

int JFormContainer::addTextArea(int rows, int columns)
{
    auto* area = new QPlainTextEdit(getWidget());
    area->setProperty("olvColumns", std::max(columns, 1));
    area->setProperty("olvRows", std::max(rows, 1));
    return addItem(Kind::TextArea, area);
}

int JFormContainer::addChoice()
{
    return addItem(Kind::Choice, new QComboBox(getWidget()));
}

int JFormContainer::addListBox(int rows, bool multiple)
{
    auto* list = new QListWidget(getWidget());
    list->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    list->setProperty("olvRows", std::max(rows, 1));
    return addItem(Kind::ListBox, list);
}

int JFormContainer::addCheckbox(const String& text)
{
    return addItem(Kind::Checkbox, new QCheckBox(withMnemonic(text), getWidget()));
}

int JFormContainer::addRadioButton(const String& text)
{
    return addItem(Kind::RadioButton, new QRadioButton(withMnemonic(text), getWidget()));
}

int JFormContainer::addStatic(const String& text, int)
{
    return addItem(Kind::Static, new QGroupBox(toQString(text), getWidget()));
}

int JFormContainer::addScrollbar(bool vertical)
{
    return addItem(Kind::Scrollbar, new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, getWidget()));
}

int JFormContainer::addComponent(const String& className, bool border)
{
    Ref<Object> object = globalRuntime().createObject(className);
    Ref<Component> component = componentOf(object.get());
    if (!component)
        throw IllegalArgumentException("no component class " + className);
    return addComponent(component.get(), border);
}

int JFormContainer::addComponent(Component* component, bool border)
{
    if (!component || !component->getWidget())
        throw IllegalArgumentException("form item: no component");
    QWidget* widget = component->getWidget();
    if (auto* frame = qobject_cast<QFrame*>(widget); frame && border)
        frame->setFrameShape(QFrame::StyledPanel);
    const int index = addItem(Kind::Component, widget);
    // back() is the item just added, since addItem() appends. The holder keeps the controlling
    // object alive when the component is only a part of another object.
    m_items.back().holder = holderOf(component);
    m_items.back().component = component;
    return index;
}

JFormContainer::Kind JFormContainer::getItemKind(int index) const
{
    return item(index).kind;
}

QWidget* JFormContainer::getItemWidget(int index) const
{
    return item(index).widget;
}

Component* JFormContainer::getItemComponent(int index) const
{
    return item(index).component.get();
}

int JFormContainer::getActionId(int index) const
{
    return item(index).actionId;
}

// Measures the form's font: a horizontal dialog unit is a quarter of the average character width,
// a vertical one an eighth of the character height.
DialogBaseUnits JFormContainer::getBaseUnits() const
{
    const FontMetrics metrics(const_cast<JFormContainer*>(this)->getWidget()->font());
    return {metrics.getAverageCharWidth(), metrics.getAscent() + metrics.getDescent()};
}

Dimension JFormContainer::dialogUnitsToPixels(int x, int y) const
{
    return ui::dialogUnitsToPixels(getBaseUnits(), x, y);
}

Dimension JFormContainer::defaultSize(const Item& it) const
{
    const FontMetrics metrics(it.widget->font());
    const int charWidth = std::max(metrics.getAverageCharWidth(), 1);
    // Turns a pixel width into dialog units, rounding up so that the text is not cut: 50 pixels at
    // an average character width of 6 give (200 + 5) / 6 = 34. The '&' marks are left out because
    // they mark a mnemonic and take no room.
    auto textWidth = [&](const QString& text) {
        return (metrics.stringWidth(fromQString(QString(text).remove('&'))) * 4 + charWidth - 1) / charWidth;
    };
    switch (it.kind) {
    case Kind::Button:
        return {std::max(50, textWidth(static_cast<QPushButton*>(it.widget)->text()) + 10), 14};
    case Kind::Label:
        return {textWidth(static_cast<QLabel*>(it.widget)->text()) + 2, 10};
    case Kind::TextField:
        return {it.widget->property("olvColumns").toInt() * 4 + 8, 12};
    case Kind::TextArea:
        return {it.widget->property("olvColumns").toInt() * 4 + 8,
                it.widget->property("olvRows").toInt() * 8 + 6};
    case Kind::Choice:
        return {90, 12};
    case Kind::ListBox:
        return {90, it.widget->property("olvRows").toInt() * 9 + 4};
    case Kind::Checkbox:
    case Kind::RadioButton:
        return {textWidth(static_cast<QAbstractButton*>(it.widget)->text()) + 14, 10};
    case Kind::Static:
        return {120, 40};
    case Kind::Scrollbar:
        return {10, 50};
    case Kind::Component:
        return {160, 100};
    }
    return {50, 12};
}

void JFormContainer::setDefaultBounds(int index)
{
    Item& it = item(index);
    const Dimension size = defaultSize(it);
    it.bounds = {kMargin, kMargin, size.width, size.height};
    it.placed = true;
}

// Bounds are in dialog units. A negative x anchors the item to the right edge unless the form has
// a fixed size: -7 puts its right side 7 units inside.
void JFormContainer::setItemBounds(int index, const Rectangle& bounds)
{
    Item& it = item(index);
    it.bounds = bounds;
    it.placed = true;
}

Rectangle JFormContainer::getItemBounds(int index) const
{
    const Item& it = item(index);
    if (it.placed)
        return it.bounds;
    const Dimension size = defaultSize(it);
    return {kMargin, kMargin, size.width, size.height};
}

void JFormContainer::setItemSize(int index, int width, int height)
{
    // A negative width or height keeps the present one. The item counts as placed afterwards, so
    // one that nobody has positioned stays at the margin.
    Rectangle r = getItemBounds(index);
    if (width >= 0)
        r.width = width;
    if (height >= 0)
        r.height = height;
    setItemBounds(index, r);
}

void JFormContainer::moveItem(int index, int dx, int dy)
{
    // Adding dx moves the item right under either anchor: -20 plus 5 is -15, nearer the right
    // edge. A sum of 0 or more makes it left-anchored.
    Rectangle r = getItemBounds(index);
    r.x += dx;
    r.y += dy;
    setItemBounds(index, r);
}

// Reads the reference's bounds as they are now, so place the reference first. With the reference
// at y 20, a height of 12 and a gap of 4, the item goes to y 36.
void JFormContainer::alignBelow(int index, int reference, int gap)
{
    const Rectangle ref = getItemBounds(reference);
    Rectangle r = getItemBounds(index);
    r.x = ref.x;
    r.y = ref.y + ref.height + gap;
    setItemBounds(index, r);
}

void JFormContainer::alignRight(int index, int reference, int gap)
{
    const Rectangle ref = getItemBounds(reference);
    Rectangle r = getItemBounds(index);
    r.x = ref.x < 0 ? ref.x - gap - r.width : ref.x + ref.width + gap;
    r.y = ref.y;
    setItemBounds(index, r);
}

void JFormContainer::alignAbove(int index, int reference, int gap)
{
    const Rectangle ref = getItemBounds(reference);
    Rectangle r = getItemBounds(index);
    r.x = ref.x;
    // The item's own height counts, so size it first: 40 - 4 - 12 gives 24 for a height of 12.
    r.y = ref.y - gap - r.height;
    setItemBounds(index, r);
}

void JFormContainer::placeUnplacedItems()
{
    // Items nobody placed: OK and Cancel at the top right, the rest down the left, a label
    // beside the field that follows it.
    int y = kMargin;
    int rightY = kMargin;
    for (int i = 0; i < getItemCount(); ++i) {
        Item& it = m_items[static_cast<std::size_t>(i)];
        if (it.placed)
            continue;
        const Dimension size = defaultSize(it);
        if (it.kind == Kind::Button && i < 2) {
            it.bounds = {-kMargin, rightY, size.width, size.height};
            rightY += size.height + 4;
        } else if (it.kind == Kind::Label && i + 1 < getItemCount() &&
                   !m_items[static_cast<std::size_t>(i) + 1].placed &&
                   m_items[static_cast<std::size_t>(i) + 1].kind != Kind::Label) {
            // Both items are placed in one step, and the second is marked so that the loop passes
            // over it. Labels are at least 40 wide, which lines up the fields after short ones;
            // the 2 units let a label of height 10 end level with a field of height 12.
            const Dimension next = defaultSize(m_items[static_cast<std::size_t>(i) + 1]);
            it.bounds = {kMargin, y + 2, std::max(size.width, 40), size.height};
            m_items[static_cast<std::size_t>(i) + 1].bounds = {kMargin + std::max(size.width, 40) + 4, y,
                                                               next.width, next.height};
            m_items[static_cast<std::size_t>(i) + 1].placed = true;
            y += std::max(size.height, next.height) + 6;
        } else {
            it.bounds = {kMargin, y, size.width, size.height};
            y += size.height + 6;
        }
        it.placed = true;
    }
}

Dimension JFormContainer::formSize() const
{
    // The width: the left items' right edge, then the widest right-anchored item.
    int leftRight = 0, rightWidth = 0, bottom = 0;
    for (const Item& it : m_items) {
        // Hidden items take no room, except buttons: with OK and Cancel hidden the form keeps the
        // size it has with them.
        if (it.widget->isHidden() && it.kind != Kind::Button)
            continue;
        if (it.bounds.x < 0)
            rightWidth = std::max(rightWidth, it.bounds.width - it.bounds.x);
        else
            leftRight = std::max(leftRight, it.bounds.x + it.bounds.width);
        bottom = std::max(bottom, it.bounds.y + it.bounds.height);
    }
    int width = leftRight + (rightWidth > 0 ? kMargin + rightWidth : kMargin);
    int height = bottom + kMargin;
    if (m_fixedSize) {
        width = m_fixedSize->width;
        height = m_fixedSize->height;
    }
    // The height up to a chosen item wins over an explicit height, and both win over the fixed
    // size's height. An index that has no item is passed over.
    if (m_heightItem >= 0 && m_heightItem < getItemCount()) {
        const Rectangle& last = m_items[static_cast<std::size_t>(m_heightItem)].bounds;
        height = last.y + last.height + kMargin;
    } else if (m_height > 0) {
        height = m_height;
    }
    return {width, height};
}

Dimension JFormContainer::doLayout()
{
    // The bounds must be complete before formSize() reads them. From here on no item is unplaced,
    // so a later call keeps these places.
    placeUnplacedItems();
    const auto [width, height] = formSize();
    m_laidOutHeight = height;
    m_laidOut = true;
    // Measured once: every item's place comes from the same font.
    const DialogBaseUnits base = getBaseUnits();
    for (const Item& it : m_items) {
        // A nested form is laid out first: doing so sets its minimum size, and Qt does not let the
        // geometry given below go under it.
        if (JFormContainer* nested = objectAs<JFormContainer>(it.component.get()))
            nested->doLayout();
        // In a form 200 wide an item at -7 with width 50 starts at 200 - 7 - 50 = 143 and ends 7
        // units before the edge. A fixed-size form takes a negative x as it stands.
        const bool fromRight = it.bounds.x < 0 && !m_fixedSize;
        const int x = fromRight ? width + it.bounds.x - it.bounds.width : it.bounds.x;
        const Dimension pos = ui::dialogUnitsToPixels(base, x, it.bounds.y);
        Dimension size = ui::dialogUnitsToPixels(base, it.bounds.width, it.bounds.height);
        // A combo box's height covers its dropped list, as in dialog templates; the closed box
        // is only as tall as its field.
        if (qobject_cast<QComboBox*>(it.widget))
            size.height = std::min(size.height, it.widget->sizeHint().height());
        it.widget->setGeometry(pos.width, pos.height, std::max(size.width, 0), std::max(size.height, 0));
    }
    // A template's size is signed: a negative one is an empty form.
    Dimension pixels = ui::dialogUnitsToPixels(base, width, height);
    pixels = {std::max(pixels.width, 0), std::max(pixels.height, 0)};
    // The minimum size makes the enclosing dialog's adjustSize() reserve the whole form, since the
    // items have no Qt layout to ask.
    getWidget()->setMinimumSize(pixels.width, pixels.height);
    getWidget()->resize(pixels.width, pixels.height);
    return pixels;
}

// Goes by the widget's real class, not the item's kind, so a widget from a creator is read
// correctly too. A widget without text, such as a scroll bar, gives an empty string.
String JFormContainer::getText(int index) const
{
    QWidget* w = item(index).widget;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return fromQString(e->text());
    if (auto* a = qobject_cast<QPlainTextEdit*>(w))
        return fromQString(a->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(w))
        return fromQString(c->currentText());
    if (auto* l = qobject_cast<QListWidget*>(w))
        return l->currentItem() ? fromQString(l->currentItem()->text()) : String();
    if (auto* l = qobject_cast<QLabel*>(w))
        return fromQString(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return fromQString(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return fromQString(g->title());
    return {};
}

void JFormContainer::setText(int index, const String& text)
{
    QWidget* w = item(index).widget;
    const QString q = toQString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(q);
    else if (auto* a = qobject_cast<QPlainTextEdit*>(w))
        a->setPlainText(q);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A drop-down only selects an entry that matches; when none does, a non-editable one keeps
        // its selection.
        const int at = c->findText(q);
        if (at >= 0)
            c->setCurrentIndex(at);
        else if (c->isEditable())
            c->setEditText(q);
    } else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(q);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(q);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(q);
}

bool JFormContainer::getBoolean(int index) const
{
    auto* b = qobject_cast<QAbstractButton*>(item(index).widget);
    return b && b->isChecked();
}

void JFormContainer::setBoolean(int index, bool value)
{
    if (auto* b = qobject_cast<QAbstractButton*>(item(index).widget); b && b->isCheckable())
        b->setChecked(value);
}

int JFormContainer::getSel(int index) const
{
    QWidget* w = item(index).widget;
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    if (auto* l = qobject_cast<QListWidget*>(w))
        return l->currentRow();
    if (auto* s = qobject_cast<QScrollBar*>(w))
        return s->value();
    return -1;
}

void JFormContainer::setSel(int index, int value)
{
    QWidget* w = item(index).widget;
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(value);
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->setCurrentRow(value);
    else if (auto* s = qobject_cast<QScrollBar*>(w))
        s->setValue(value);
}

void JFormContainer::add(int index, const String& text)
{
    QWidget* w = item(index).widget;
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->addItem(toQString(text));
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->addItem(toQString(text));
}

void JFormContainer::setEnabled(int index, bool enabled)
{
    QWidget* w = item(index).widget;
    // A disabled text field stays readable and copyable: it only refuses changes.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(!enabled);
    else
        w->setEnabled(enabled);
}

void JFormContainer::setItemVisible(int index, bool visible)
{
    item(index).widget->setVisible(visible);
}

bool JFormContainer::isItemVisible(int index) const
{
    // Asks isHidden() because isVisible() is false for every item until the window is shown, also
    // for those that will appear with it.
    return !item(index).widget->isHidden();
}

DialogLayout::DialogLayout() : m_form(make<JFormContainer>())
{
    m_form->onButton = [this](int index) {
        pressButton(index);
    };
}

DialogLayout::~DialogLayout()
{
    // The form is reference-counted and may outlive this object, whose address the handler holds.
    m_form->onButton = nullptr;
    delete m_dialog.data();
}

QWidget* DialogLayout::content()
{
    return m_form->getWidget();
}

void DialogLayout::build()
{
    // Built once and reused; content() may make new widgets on each call, as JTabDialog's does.
    if (m_dialog)
        return;
    m_dialog = new QDialog(QApplication::activeWindow());
    m_dialog->setObjectName(getClass()->getClassName().c_str());
    auto* box = new QVBoxLayout(m_dialog);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content());
}

void DialogLayout::beforeShow()
{
    layout();
    // Checked after layout(), which may add items; the count keeps item() from throwing on a form
    // without the two buttons. doLayout() comes last so that it sees the final state.
    if (m_okCancelHidden && m_form->getItemCount() >= 2) {
        m_form->setItemVisible(IDOK_ITEM, false);
        m_form->setItemVisible(IDCANCEL_ITEM, false);
    }
    m_form->doLayout();
}

void DialogLayout::setDialogHeightUpTo(int item)
{
    m_form->setHeightUpTo(item);
    fitToForm();
}

void DialogLayout::setDialogHeight(int height)
{
    m_form->setHeight(height);
    fitToForm();
}

void DialogLayout::fitToForm()
{
    if (!m_dialog)
        return;
    m_form->doLayout();
    m_dialog->adjustSize();
}

void DialogLayout::setOffset(int x, int y, int margin)
{
    m_offset = std::array<int, 3>{x, y, margin};
}

void DialogLayout::applyOffset()
{
    QWidget* owner = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
    if (!m_offset || !owner)
        return;
    const auto [x, y, margin] = *m_offset;
    const Dimension offset = m_form->dialogUnitsToPixels(x, y);
    const Dimension keep = m_form->dialogUnitsToPixels(margin, margin);
    QPoint pos = owner->geometry().topLeft() + QPoint(offset.width, offset.height);
    if (QScreen* screen = owner->screen()) {
        const QRect area =
            screen->availableGeometry().adjusted(keep.width, keep.height, -keep.width, -keep.height);
        const QSize size = m_dialog->frameGeometry().size();
        // QRect::right() is the last pixel inside, hence the + 1: with an area from 10 to 1909 and
        // a width of 400, x can be at most 1510. max() is applied last, so a dialog too large for
        // the area keeps its top left corner in view.
        pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width())));
        pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height())));
    }
    m_dialog->move(pos);
}

void DialogLayout::setContainer(Ref<JFormContainer> form)
{
    if (!form || form == m_form)
        return;
    // The replaced form may live on elsewhere and must no longer call into this dialog. Set a new
    // form before build(), which takes the widget into the window once.
    m_form->onButton = nullptr;
    m_form = std::move(form);
    m_form->onButton = [this](int index) {
        pressButton(index);
    };
}

int DialogLayout::buttonResult(int index) const
{
    // 1 accepts and 2 cancels, the same numbers doModal() returns; 0 sends the button to
    // processAction().
    return index == IDOK_ITEM ? 1 : index == IDCANCEL_ITEM ? 2 : 0;
}

void DialogLayout::invalidateLayout()
{
    if (m_dialog)
        m_form->doLayout();
}

void DialogLayout::hideOkCancelButtons()
{
    m_okCancelHidden = true;
}

// Runs the dialog until it ends and answers 1 for OK and 2 for everything else. The items that
// updateData(false) fills must exist by the end of layout().
int DialogLayout::doModal()
{
    build();
    m_dialog->setWindowTitle(toQString(getTitle()));
    beforeShow();
    updateData(false);
    const int focus = m_form->getFocusItem();
    if (focus >= 0 && focus < m_form->getItemCount())
        m_form->getItemWidget(focus)->setFocus();
    m_dialog->adjustSize();
    applyOffset();

    // Code run from the event loop may drop the last outside reference, and the lines after exec()
    // still use members.
    const Ref<Object> keep = keepAlive(this);
    m_hookError = nullptr;
    if (modalHooks().dialog) {
        auto hook = modalHooks().dialog;
        // A zero timer fires once exec() runs its event loop, so the hook meets an open dialog.
        // Tied to m_dialog, it does not fire if the dialog is deleted.
        QTimer::singleShot(0, m_dialog, [this, hook] {
            try {
                hook(*this);
            } catch (...) {
                // An exception must not pass through Qt's event loop, so it is parked here and
                // thrown again after exec().
                m_hookError = std::current_exception();
            }
            // A hook that leaves the dialog open would block exec() for good; this ends it as
            // cancelled.
            if (m_dialog && m_dialog->isVisible())
                m_dialog->done(2);
        });
    } else if (isHeadlessPlatform()) {
        // With no screen and no hook nobody could end the dialog, so it fails at once rather than
        // hang.
        throw IllegalStateException("dialog \"" + getTitle() + "\" shown without a test hook");
    }
    const int result = m_dialog->exec();
    if (m_hookError)
        std::rethrow_exception(std::exchange(m_hookError, nullptr));
    // Closing by Esc or the title bar gives QDialog's 0, which counts as Cancel like any value but
    // 1.
    return result == 1 ? 1 : 2;
}

void DialogLayout::doBrowse()
{
    build();
    m_dialog->setWindowTitle(toQString(getTitle()));
    beforeShow();
    updateData(false);
    m_dialog->setModal(false);
    m_dialog->adjustSize();
    applyOffset();
    // The object holds a reference on itself while the window is open, because the caller need not
    // keep one after this returns.
    m_browsing = this;
    if (!m_browseConnected) {
        m_browseConnected = true;
        // Let go once the window has closed, outside the dialog's own event handling, since
        // letting go may delete the dialog.
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, [this] {
            // exchange() empties m_browsing and hands the reference to the timer's lambda, whose
            // destruction lets it go; qApp is the context because the dialog may be gone by then.
            QTimer::singleShot(0, qApp, [keep = std::exchange(m_browsing, nullptr)] {});
        });
    }
    m_dialog->show();
}

void DialogLayout::endDialog(int result)
{
    if (m_dialog)
        m_dialog->done(result);
}

bool DialogLayout::isShown() const
{
    return m_dialog && m_dialog->isVisible();
}

bool DialogLayout::acceptData()
{
    // Validation runs only when the data could be taken over; a false from either step keeps the
    // dialog open.
    return updateData(true) && validateData();
}

void DialogLayout::pressButton(int index)
{
    const Ref<Object> keep = keepAlive(this);
    try {
        const int result = buttonResult(index);
        // OK and Cancel are settled before the index is checked against the form, because
        // JTabDialog sends them from its own button box without any form item.
        if (result == 1) {
            if (acceptData())
                endDialog(1);
        } else if (result == 2) {
            endDialog(2);
        } else if (index >= 0 && index < m_form->getItemCount()) {
            processAction(m_form->getActionId(index));
        }
    } catch (const Throwable& t) {
        // Under a test hook the error goes on to the caller; a message box would wait for an
        // answer.
        if (m_hookError || modalHooks().dialog)
            throw;
        t.showErrorMessage();
    }
}

bool DialogLayout::updateData(bool)
{
    // By default there is nothing to move. Callers pass true to read the controls into the data
    // and false to fill the controls.
    return true;
}

void DialogLayout::processAction(int) {}

JTabDialog::JTabDialog() : m_tabs(make<JTabSheet>()) {}

JTabDialog::~JTabDialog() = default;

void JTabDialog::add(const String& title, DialogLayout* page, int position, int image)
{
    if (!page)
        return;
    page->setTitle(title);
    // A negative position or one past the end appends the page; with two pages, position 2 is the
    // end and appends as well.
    m_pages.insert(position < 0 || position > getPageCount() ? m_pages.end() : m_pages.begin() + position,
                   Ref<DialogLayout>(page));
    m_tabs->insertTab(position, page->getContainer(), title, image);
}

DialogLayout* JTabDialog::getPage(int index) const
{
    return index >= 0 && index < getPageCount() ? m_pages[static_cast<std::size_t>(index)].get() : nullptr;
}

// A page shown as a tab does not run its own doModal(), so its layout and fill steps happen here,
// in the same order.
void JTabDialog::loadData()
{
    for (const Ref<DialogLayout>& page : m_pages) {
        page->layout();
        page->getContainer()->doLayout();
        page->updateData(false);
    }
}

bool JTabDialog::saveData()
{
    // The first page that refuses stops the loop; the pages before it have already handed over
    // their data.
    for (const Ref<DialogLayout>& page : m_pages)
        if (!page->updateData(true) || !page->validateData())
            return false;
    return true;
}

// The new box takes the tab widget as its child, so this must run once per dialog, as build()
// makes sure. The buttons go through pressButton(), as form buttons do.
QWidget* JTabDialog::content()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(m_tabs->getWidget());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, [this] { pressButton(IDOK_ITEM); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, [this] { pressButton(IDCANCEL_ITEM); });
    layout->addWidget(buttons);
    return box;
}

int JTabDialog::doModal()
{
    // Pages are laid out before the base class builds and measures the window, so their forms have
    // their real size when adjustSize() runs.
    loadData();
    return DialogLayout::doModal();
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JFormContainer>;
template class olv::ClassRecord<olv::ui::DialogLayout>;
template class olv::ClassRecord<olv::ui::JTabDialog>;
