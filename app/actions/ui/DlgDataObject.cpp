/*
 * Builds a two-column form from an object's class record, one row of name and value per field.
 * build() adds the items in a fixed order that the index helpers rely on, layout() then hangs each
 * row under the one before, and updateData() fills in the texts. The form sits in a scroll area,
 * whose size beforeShow() works out once the items have their places.
 */
#include "app/actions/ui/DlgDataObject.h"

#include "platform/runtime/ClassHelper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace olv::app {

namespace {

// The most of the screen's height the form takes before it scrolls.
int maxFormHeight()
{
    // A screen with 1000 usable pixels gives 750; without a screen the limit is 600.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() * 3 / 4 : 600;
}

} // namespace

String shortObjectText(const String& text)
{
    // A text of 40 characters stays as it is; one of 41 comes back 44 long, its first 40 plus the
    // four of the suffix.
    return text.length() > DlgDataObject::kTextLimit ? text.substring(0, DlgDataObject::kTextLimit) + " ..."
                                                     : text;
}

DlgDataObject::DlgDataObject(Object* object)
{
    // A null object has no class, so build() makes a form with empty texts and no field rows.
    build(object, object ? object->getClass() : nullptr);
}

void DlgDataObject::build(Object* object, const ClassHelper* cls)
{
    m_object = object;
    m_fields = cls ? cls->getAllFields() : std::vector<ClassFieldInfo*>();
    m_fieldList = cls ? Ref<ObjectFields>(&cls->getFields()) : nullptr;
    setTitle("DataObject");
    ui::JFormContainer* form = getContainer();
    // The buttons must be added first: they take the items before ITEM_CLASS, and the labels and
    // fields that follow have to land on the numbers labelItem() and valueItem() compute.
    form->addOkCancelButtons();
    const String className = cls ? cls->getClassName() : String();
    form->addLabel(className);
    // Counted in characters, over the class name and the field names; layout() turns it into the x
    // of the value column.
    m_labelWidth = className.length();
    form->addLabel(shortObjectText(object ? object->toString() : String()));
    for (const ClassFieldInfo* field : m_fields) {
        m_labelWidth = std::max(m_labelWidth, field->getName().length());
        const int label = form->addLabel(field->getName());
        form->setComponentProps(label, false, false, false);
        const int value = form->addTextField(kValueColumns);
        form->setComponentProps(value, true, false, true);
    }
}

bool DlgDataObject::updateData(bool save)
{
    // Saving succeeds without touching the object, since the form is read-only.
    if (m_fields.empty() || save || !m_object)
        return true;
    for (int i = 0; i < getFieldCount(); ++i) {
        // A field without an accessor shows an empty value.
        const FieldAccess* access = m_fields[static_cast<std::size_t>(i)]->getAccess();
        setText(valueItem(i), access ? access->toText(m_object) : String());
    }
    return true;
}

void DlgDataObject::layout()
{
    ui::JFormContainer* form = getContainer();
    if (form->getItemCount() <= ITEM_TEXT)
        return;
    form->setDefaultBounds(ITEM_CLASS);
    form->setDefaultBounds(ITEM_TEXT);
    // Four dialog units per character plus a gap of 8: a longest name of 10 characters puts the
    // values at x = 48.
    form->moveItem(ITEM_TEXT, m_labelWidth * 4 + 8, 0);
    for (int i = 0; i < getFieldCount(); ++i) {
        // Two items back is the same column one row up. For the first field, label 4 goes below
        // the class name (2) and value 5 below the object's text (3), so the rows must be placed
        // from the top down.
        form->alignBelow(labelItem(i), labelItem(i) - 2, 7);
        form->alignBelow(valueItem(i), valueItem(i) - 2, 4);
    }
    form->setDefaultBounds(IDOK_ITEM);
    ui::Rectangle ok = form->getItemBounds(IDOK_ITEM);
    ok.x = -8;
    form->setItemBounds(IDOK_ITEM, ok);
    form->alignBelow(IDCANCEL_ITEM, IDOK_ITEM, 4);
}

QWidget* DlgDataObject::content()
{
    // The form keeps its own size; past a screenful of fields the dialog scrolls.
    if (!m_scroll) {
        m_scroll = new QScrollArea;
        m_scroll->setWidgetResizable(false);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidget(ui::DialogLayout::content());
    }
    return m_scroll;
}

void DlgDataObject::beforeShow()
{
    ui::DialogLayout::beforeShow();
    if (!m_scroll)
        return;
    ui::JFormContainer* form = getContainer();
    ui::Dimension size = form->doLayout();
    // The form reaches down to its lowest item, whatever the layout measured.
    for (int i = 0; i < form->getItemCount(); ++i) {
        const ui::Rectangle bounds = form->getItemBounds(i);
        const ui::Dimension bottom =
            form->dialogUnitsToPixels(0, bounds.y + bounds.height + ui::JFormContainer::kMargin);
        size.height = std::max(size.height, bottom.height);
    }
    // The scroll area does not resize its widget, so the form is given its full size here.
    m_scroll->widget()->resize(size.width, size.height);
    // Room for the vertical bar is added when the form is too high; otherwise the bar would cover
    // part of the form's width.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    const bool scrolls = size.height > maxFormHeight();
    m_scroll->setMinimumSize(size.width + (scrolls ? bar : 0), std::min(size.height, maxFormHeight()));
}

} // namespace olv::app

// The one instantiation that the header's extern template declaration refers to.
template class olv::ClassRecord<olv::app::DlgDataObject>;
