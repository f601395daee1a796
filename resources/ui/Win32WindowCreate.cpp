/*
 * Makes Qt widgets that stand in for Win32 controls, given a window class name and style bits.
 * Win32WindowCreate::create merges its stored style with the caller's, looks up a picture for icon
 * and bitmap statics in the module given to setImageSource, and hands both to createControlWidget.
 * That function sorts the class name into a kind and calls the factory for it; a class without a
 * factory gives null. The merged style and the resulting widget are kept in the object after each
 * create, replacing those of the call before.
 */
#include "resources/ui/Win32WindowCreate.h"

#include "resources/NameTables.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/model/WindowStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>
#include <utility>

namespace olv::resources {

using namespace ui::win32;

namespace {

enum class ControlClass {
    Button,
    Edit,
    Static,
    ListBox,
    ScrollBar,
    ComboBox,
    TreeView,
    ListView,
    Progress,
    Trackbar,
    UpDown,
    RichEdit,
    TabControl,
    Unknown
};

// The name as standardControlClass gives it is compared exactly with the six standard controls. If
// none matches, the name as passed in is compared with the common controls, ignoring case, so
// "SYSTREEVIEW32" still gives TreeView.
ControlClass controlClassOf(const String& className)
{
    static const std::pair<const char*, ControlClass> kStandard[] = {
        {"Button", ControlClass::Button},        {"Edit", ControlClass::Edit},
        {"Static", ControlClass::Static},        {"List box", ControlClass::ListBox},
        {"Scroll bar", ControlClass::ScrollBar}, {"Combo box", ControlClass::ComboBox},
    };
    // The common controls go by their registered names, which Windows compares without case.
    static const std::pair<const char*, ControlClass> kCommon[] = {
        {"SysTreeView32", ControlClass::TreeView},     {"SysListView32", ControlClass::ListView},
        {"msctls_progress32", ControlClass::Progress}, {"msctls_trackbar32", ControlClass::Trackbar},
        {"msctls_updown32", ControlClass::UpDown},     {"RichEdit20A", ControlClass::RichEdit},
        {"RichEdit20W", ControlClass::RichEdit},       {"SysTabControl32", ControlClass::TabControl},
    };
    const String standard = standardControlClass(className);
    for (const auto& [name, kind] : kStandard)
        if (standard == name)
            return kind;
    for (const auto& [name, kind] : kCommon)
        if (className.equalsIgnoreCase(name))
            return kind;
    return ControlClass::Unknown;
}

// Without the style bit the bar stays hidden even when the content overflows. With it the caller's
// policy applies: edits pass AlwaysOn, list boxes AsNeeded.
Qt::ScrollBarPolicy scrollPolicy(std::uint32_t style, std::uint32_t bit, Qt::ScrollBarPolicy shown)
{
    return style & bit ? shown : Qt::ScrollBarAlwaysOff;
}

QWidget* buttonWidget(std::uint32_t style)
{
    // The button type is one number held in the low bits, not a set of flags, so it is masked out
    // and compared whole. BS_AUTOCHECKBOX is 3, for example, and testing single bits would also
    // find BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2) in it.
    const std::uint32_t kind = style & BS_TYPEMASK;
    switch (kind) {
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new QCheckBox;
        box->setTristate(true);
        return box;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return new QCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return new QRadioButton;
    case BS_GROUPBOX:
        return new QGroupBox;
    // Types without a case of their own, such as owner-drawn buttons, also become push buttons.
    default: {
        auto* button = new QPushButton;
        button->setDefault(kind == BS_DEFPUSHBUTTON);
        // Qt makes push buttons in a dialog auto-default, so the focused one would take over
        // Enter; turning this off leaves that role to the template's default button.
        button->setAutoDefault(kind == BS_DEFPUSHBUTTON);
        return button;
    }
    }
}

QFrame* filledRectangle(QPalette::ColorRole role)
{
    auto* frame = new QFrame;
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    // Auto-fill paints with the Window role, so the colour of the wanted role is copied into it.
    // The palette is the frame's own copy, and other widgets keep their colours.
    palette.setColor(QPalette::Window, palette.color(role));
    frame->setPalette(palette);
    return frame;
}

QFrame* frameShape(QFrame::Shape shape, QFrame::Shadow shadow)
{
    auto* frame = new QFrame;
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    return frame;
}

// Rectangles, frames and etched lines return from the switch as plain frames. The remaining types
// become a label, which alone can carry text or the picture.
QWidget* staticWidget(std::uint32_t style, const QImage& image)
{
    switch (style & SS_TYPEMASK) {
    case SS_BLACKRECT:
        return filledRectangle(QPalette::WindowText);
    case SS_GRAYRECT:
        return filledRectangle(QPalette::Mid);
    case SS_WHITERECT:
        return filledRectangle(QPalette::Base);
    // The three frame types share one plain box, drawn in the same colour.
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        return frameShape(QFrame::Box, QFrame::Plain);
    case SS_ETCHEDHORZ:
        return frameShape(QFrame::HLine, QFrame::Sunken);
    case SS_ETCHEDVERT:
        return frameShape(QFrame::VLine, QFrame::Sunken);
    case SS_ETCHEDFRAME:
        return frameShape(QFrame::Box, QFrame::Sunken);
    default:
        break;
    }
    auto* label = new QLabel;
    const std::uint32_t kind = style & SS_TYPEMASK;
    if (kind == SS_ICON || kind == SS_BITMAP) {
        // Its text names the image: never shown, even when the image is missing.
        label->setProperty(ui::kShowsImageProperty, true);
        if (!image.isNull())
            label->setPixmap(QPixmap::fromImage(image));
    }
    const Qt::Alignment horizontal = kind == SS_CENTER  ? Qt::AlignHCenter
                                     : kind == SS_RIGHT ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    // Only these three types wrap. SS_LEFTNOWORDWRAP, for one, is aligned left as well but keeps
    // its text on one line.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    return label;
}

// Typed letters become upper or lower case as they are typed.
void forceCase(QLineEdit* field, bool upper)
{
    // textEdited is sent for the user's edits but not for setText, so the setText below does not
    // call this handler again. Passing the field as context ends the connection when the field is
    // destroyed.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, upper](const QString& text) {
        const QString changed = upper ? text.toUpper() : text.toLower();
        if (changed == text)
            return;
        // setText moves the cursor to the end, so without this a letter typed in the middle of the
        // text would throw the user out of place.
        const int cursor = field->cursorPosition();
        field->setText(changed);
        field->setCursorPosition(cursor);
    });
}

QWidget* editWidget(std::uint32_t style)
{
    const bool readOnly = (style & ES_READONLY) != 0;
    // The password, alignment, digit and case styles are applied to the one-line field only; a
    // multiline edit returns before them.
    if (style & ES_MULTILINE) {
        auto* area = new QPlainTextEdit;
        area->setReadOnly(readOnly);
        area->setVerticalScrollBarPolicy(scrollPolicy(style, WS_VSCROLL, Qt::ScrollBarAlwaysOn));
        area->setHorizontalScrollBarPolicy(scrollPolicy(style, WS_HSCROLL, Qt::ScrollBarAlwaysOn));
        // Without horizontal scrolling Windows wraps the lines at the control's width.
        area->setLineWrapMode(style & (ES_AUTOHSCROLL | WS_HSCROLL) ? QPlainTextEdit::NoWrap
                                                                    : QPlainTextEdit::WidgetWidth);
        return area;
    }
    auto* field = new QLineEdit;
    field->setReadOnly(readOnly);
    if (style & ES_PASSWORD)
        field->setEchoMode(QLineEdit::Password);
    // If both bits are set, neither comparison holds and the text is aligned left.
    const std::uint32_t align = style & (ES_CENTER | ES_RIGHT);
    field->setAlignment((align == ES_CENTER  ? Qt::AlignHCenter
                         : align == ES_RIGHT ? Qt::AlignRight
                                             : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    // The validator matches the whole text, so "12a" is refused while an empty field is accepted.
    // The field is its parent and deletes it.
    if (style & ES_NUMBER)
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
    // Upper case wins when both bits are set.
    if (style & (ES_UPPERCASE | ES_LOWERCASE))
        forceCase(field, (style & ES_UPPERCASE) != 0);
    return field;
}

QWidget* listBoxWidget(std::uint32_t style)
{
    auto* list = new QListWidget;
    // LBS_EXTENDEDSEL is tested first and so wins over LBS_MULTIPLESEL when a style has both.
    list->setSelectionMode(style & LBS_EXTENDEDSEL   ? QAbstractItemView::ExtendedSelection
                           : style & LBS_MULTIPLESEL ? QAbstractItemView::MultiSelection
                                                     : QAbstractItemView::SingleSelection);
    list->setSortingEnabled((style & LBS_SORT) != 0);
    list->setVerticalScrollBarPolicy(scrollPolicy(style, WS_VSCROLL, Qt::ScrollBarAsNeeded));
    list->setHorizontalScrollBarPolicy(scrollPolicy(style, WS_HSCROLL, Qt::ScrollBarAsNeeded));
    return list;
}

QWidget* comboWidget(std::uint32_t style)
{
    auto* combo = new QComboBox;
    const std::uint32_t kind = style & CBS_TYPEMASK;
    // A drop-down list, the remaining standard type, lets the user choose but not type.
    combo->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
    return combo;
}

QWidget* commonControlWidget(ControlClass kind, std::uint32_t style)
{
    switch (kind) {
    case ControlClass::TreeView: {
        auto* tree = new QTreeWidget;
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated((style & (TVS_HASBUTTONS | TVS_HASLINES)) != 0);
        return tree;
    }
    case ControlClass::ListView: {
        auto* list = new QTreeWidget;
        // Without the root decoration the tree widget's top-level items line up as the flat rows
        // of a list.
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QString()}); // columns come from the program that fills it
        return list;
    }
    case ControlClass::Progress: {
        auto* bar = new QProgressBar;
        bar->setOrientation(style & PBS_VERTICAL ? Qt::Vertical : Qt::Horizontal);
        // Qt writes a percentage on the bar by default, which the Windows control does not show.
        bar->setTextVisible(false);
        return bar;
    }
    case ControlClass::Trackbar:
        return new QSlider(style & TBS_VERT ? Qt::Vertical : Qt::Horizontal);
    case ControlClass::UpDown:
        return new QSpinBox;
    case ControlClass::RichEdit: {
        auto* edit = new QTextEdit;
        edit->setReadOnly((style & ES_READONLY) != 0);
        return edit;
    }
    case ControlClass::TabControl: {
        auto* tabs = new QTabWidget;
        tabs->setTabPosition(style & TCS_BOTTOM ? QTabWidget::South : QTabWidget::North);
        return tabs;
    }
    // Reached for Unknown; createControlWidget has already dealt with the standard controls.
    default:
        return nullptr;
    }
}

} // namespace

// The bits under kindMask form one number, so joining two kinds with OR could make a third: with
// mask 0xF, stored 0x1 and caller 0x2 would give 0x3. A nonzero stored kind therefore clears the
// caller's first, giving 0x1 here. A stored kind of zero counts as unspecified and the caller's
// kind stays. Bits outside the mask are joined from both sides.
std::uint32_t mergeWindowStyle(std::uint32_t stored, std::uint32_t kindMask, std::uint32_t callerStyle)
{
    if (stored & kindMask)
        return (callerStyle & ~kindMask) | stored;
    return callerStyle | stored;
}

QWidget* createControlWidget(const String& className, std::uint32_t style, std::uint32_t, const QImage& image)
{
    const ControlClass kind = controlClassOf(className);
    switch (kind) {
    case ControlClass::Button:
        return buttonWidget(style);
    case ControlClass::Edit:
        return editWidget(style);
    case ControlClass::Static:
        return staticWidget(style, image);
    case ControlClass::ListBox:
        return listBoxWidget(style);
    case ControlClass::ScrollBar:
        return new QScrollBar(style & SBS_VERT ? Qt::Vertical : Qt::Horizontal);
    case ControlClass::ComboBox:
        return comboWidget(style);
    default:
        return commonControlWidget(kind, style);
    }
}

// Picks one image of an icon group, wraps its data as a one-entry .ico file in memory and lets Qt
// decode that. A missing group, a group without entries, a missing image or an EFormat on the way
// gives a null image.
QImage moduleIcon(const CodeModule& module, int id)
{
    try {
        const SharedBytes group = module.findResource(os::ResourceType::GroupIcon, id);
        if (!group)
            return {};
        // The group's largest image: a 6-byte head, then 14-byte entries ending in the id of
        // the image resource.
        ByteCursor c(*group);
        c.skip(4, "icon group: head");
        const std::uint16_t count = c.readU16("icon group: count");
        int best = -1;
        int bestArea = -1;
        std::uint8_t head[12] = {};
        for (int i = 0; i < count; ++i) {
            std::uint8_t entry[12];
            for (std::uint8_t& b : entry)
                b = c.readU8("icon group: entry");
            const int imageId = c.readU16("icon group: image id");
            // One byte cannot hold 256, so the icon format writes that size as 0.
            const int width = entry[0] ? entry[0] : 256;
            const int height = entry[1] ? entry[1] : 256;
            // The strict comparison keeps the first of equally large images. Entries of 16x16,
            // 48x48 and 48x48 have areas 256, 2304 and 2304, and the second entry is chosen.
            if (width * height > bestArea) {
                bestArea = width * height;
                best = imageId;
                std::copy(std::begin(entry), std::end(entry), std::begin(head));
            }
        }
        const SharedBytes icon = best < 0 ? nullptr : module.findResource(os::ResourceType::Icon, best);
        if (!icon)
            return {};
        // The same image as an .ico file of one entry: its data follows the 22 bytes of head.
        std::vector<std::uint8_t> file = {0, 0, 1, 0, 1, 0};
        // The first eight bytes of an entry are the same in a group and in a file. After them the
        // size is taken from the data itself, and a four-byte offset replaces the group's two-byte
        // image id. That offset is 22: 6 bytes of file head and 16 of entry.
        file.insert(file.end(), head, head + 8);
        const auto size = static_cast<std::uint32_t>(icon->size());
        // Both values are written low byte first, as the format requires: 22 becomes 22, 0, 0, 0.
        for (std::uint32_t v : {size, 22u})
            for (int shift = 0; shift < 32; shift += 8)
                file.push_back(static_cast<std::uint8_t>(v >> shift));
        file.insert(file.end(), icon->begin(), icon->end());
        QImage image;
        image.loadFromData(file.data(), static_cast<int>(file.size()), "ICO");
        return image;
    } catch (const EFormat&) {
        return {};
    }
}

QImage moduleBitmap(const CodeModule& module, int id)
{
    const SharedBytes dib = module.findResource(os::ResourceType::Bitmap, id);
    if (!dib)
        return {};
    // The lookup stands outside the try, so an exception from it reaches the caller; a Throwable
    // from decoding becomes a null image.
    try {
        return ui::readBmpImage(*dib);
    } catch (const Throwable&) {
        return {};
    }
}

Win32WindowCreate::Win32WindowCreate(String className, std::uint32_t style, std::uint32_t exStyle,
                                     std::uint32_t kindMask, std::uint32_t id)
    : m_className(std::move(className)), m_style(style), m_exStyle(exStyle), m_kindMask(kindMask), m_id(id)
{}

void Win32WindowCreate::setImageSource(const CodeModule* module, std::uint16_t id)
{
    // No picture is read here; image looks it up each time create runs.
    m_module = module;
    m_imageId = id;
}

QImage Win32WindowCreate::image(std::uint32_t style) const
{
    if (!m_module || !m_imageId || controlClassOf(m_className) != ControlClass::Static)
        return {};
    // The type comes from the merged style passed in, not from m_style, because the caller may
    // have supplied it where the stored style names none.
    const std::uint32_t kind = style & SS_TYPEMASK;
    if (kind == SS_ICON)
        return moduleIcon(*m_module, *m_imageId);
    if (kind == SS_BITMAP)
        return moduleBitmap(*m_module, *m_imageId);
    return {};
}

QWidget* Win32WindowCreate::create(QWidget* parent, int id)
{
    // Default bounds and a bare WS_CHILD leave the kind of control to the stored style.
    return create(parent, {}, id, WS_CHILD, 0);
}

QWidget* Win32WindowCreate::create(QWidget* parent, const ui::Rectangle& bounds, int id, std::uint32_t style,
                                   std::uint32_t exStyle)
{
    // Merged before anything is made, since the picture and the widget must be chosen from the
    // same type bits.
    m_createdStyle = mergeWindowStyle(m_style, m_kindMask, style);
    QWidget* window =
        createControlWidget(m_className, m_createdStyle, exStyle | m_exStyle, image(m_createdStyle));
    if (window) {
        // The parent now owns the widget and deletes it; with a null parent that is left to the
        // caller. The bounds are set afterwards because they are relative to the parent.
        window->setParent(parent);
        window->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
        window->setProperty("olvControlId", id);
        window->setProperty("olvWindowStyle", m_createdStyle);
    }
    // Stored even when null, so an unknown class does not leave the widget of an earlier call
    // here.
    m_window = window;
    return window;
}

} // namespace olv::resources

template class olv::ClassRecord<olv::resources::Win32WindowCreate>;
