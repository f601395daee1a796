/*
 * Translates a dialog template into calls on a DialogFormSink. walk sends the title and font,
 * passes each control to walkControl, and gives the size and places only once the last component
 * exists. A control travels as a ControlState that starts with its full style; the steps clear the
 * bits the chosen component expresses, and what is left at the end helps decide whether a native
 * window is asked for. Each branch adds exactly one component, which keeps component and control
 * numbers equal.
 */
#include "resources/ui/DialogTemplateWalker.h"

#include "resources/NameTables.h"

#include "platform/ui/model/WindowStyles.h"

namespace olv::resources {

using namespace ui::win32;

namespace {

// Text placement is dropped for push buttons, check boxes and radio buttons without telling the
// sink, so alignment alone asks for no native window.
constexpr std::uint32_t kAlignment = BS_HORIZONTAL_ALIGN | BS_VERTICAL_ALIGN;

void removeBits(ControlState& state, std::uint32_t bits)
{
    state.style &= ~bits;
}

} // namespace

ui::Font templateFont(const DialogFont& font)
{
    const int style = (font.weight >= 700 ? ui::Font::BOLD : ui::Font::PLAIN) |
                      (font.italic ? ui::Font::ITALIC : ui::Font::PLAIN);
    return ui::Font(font.typeface, style, font.pointSize);
}

void DialogTemplateWalker::walk(DialogTemplateReader& dialog, const String& name)
{
    m_sink.beginDialog(name);
    m_sink.setTitle(dialog.getTitle());
    if (const auto& font = dialog.getFont()) {
        const ui::Font shown = templateFont(*font);
        m_sink.setFont(&shown);
    } else {
        // Null is still sent, because FormContainerSink validates its form in setFont with or
        // without a font.
        m_sink.setFont(nullptr);
    }
    m_sink.endHeader();
    const int count = dialog.getItemCount();
    for (int i = 0; i < count; ++i)
        walkControl(*dialog.getItem(i));
    m_sink.endConstructor();
    m_sink.beginLayout();
    const DialogRect& size = dialog.getRect();
    m_sink.setFixedSize({size.cx, size.cy});
    for (int i = 0; i < count; ++i) {
        const DialogRect r = dialog.getItem(i)->getRect();
        m_sink.setItemBounds(i, {r.x, r.y, r.cx, r.cy});
    }
    m_sink.endLayout();
    m_sink.endDialog();
}

void DialogTemplateWalker::walkControl(DialogItemReader& item)
{
    ControlState state{item.getStyle(), item.getExtendedStyle(), 0, Ref<DialogItemReader>(&item)};
    const String& className = item.getClassName();
    // Windows compares class names without case, so "BUTTON" or "ComboBox" is the standard class.
    const String standard = standardControlClass(className);
    bool custom = false;
    bool focusByDefault = true;
    if (standard == "Button") {
        focusByDefault = addButtonControl(state);
    } else if (standard == "Static") {
        addStaticControl(state);
        focusByDefault = false;
    } else if (standard == "Scroll bar") {
        const bool vertical = (state.style & SBS_VERT) != 0;
        removeBits(state, SBS_VERT);
        state.handledMask = SBS_VERT;
        m_sink.addScrollbar(vertical);
        focusByDefault = false;
    } else if (standard == "List box") {
        // Only LBS_EXTENDEDSEL becomes the flag; LBS_MULTIPLESEL stays in the style and so leads
        // to a native window.
        const bool multiple = (state.style & LBS_EXTENDEDSEL) != 0;
        removeBits(state, LBS_EXTENDEDSEL | WS_BORDER);
        m_sink.addListBox(4, multiple);
    } else if (standard == "Combo box") {
        state.handledMask = CBS_TYPEMASK;
        // The types are numbers, not flags (simple 1, drop-down 2, drop-down list 3), so the whole
        // field is compared. The first two keep their type and end up with a native window.
        if ((state.style & CBS_TYPEMASK) == CBS_DROPDOWNLIST)
            removeBits(state, CBS_TYPEMASK);
        removeBits(state, WS_VSCROLL);
        m_sink.addChoice();
    } else if (standard == "Edit") {
        addEditControl(state);
    } else {
        // A label showing the class name holds the place, so that later controls keep their index.
        m_sink.addLabel(className, 0);
        custom = true;
    }

    // Left in, WS_CHILD alone would make the last test ask for a native window.
    removeBits(state, WS_CHILD);
    if (state.style & WS_DISABLED) {
        m_sink.setEnabled(false);
        removeBits(state, WS_DISABLED);
    }
    if (state.style & WS_VISIBLE)
        removeBits(state, WS_VISIBLE);
    else
        m_sink.setVisible(false);

    const bool tabStop = (state.style & WS_TABSTOP) != 0;
    const bool group = (state.style & WS_GROUP) != 0;
    const bool border = (state.style & WS_BORDER) != 0;
    removeBits(state, WS_TABSTOP | WS_GROUP | WS_BORDER);
    // A component that takes the focus by default is a tab stop outside a group; the others
    // (labels, group boxes, scroll bars) start a group and are no tab stop.
    const bool isDefault = focusByDefault ? (tabStop && !group) : (!tabStop && group);
    // A push button with both WS_TABSTOP and WS_GROUP needs the call; a borderless label with
    // WS_GROUP alone does not.
    if (!isDefault || border)
        m_sink.setComponentProps(tabStop, group, border);

    // An edit control of style 0x50810080 (child, visible, border, tab stop, ES_AUTOHSCROLL)
    // arrives here with 0x80 left, so it gets a native window.
    if (custom || state.style != 0 || state.exStyle != 0)
        m_sink.addNativeWindow(state, className);
}

bool DialogTemplateWalker::addButtonControl(ControlState& state)
{
    const DialogItemReader& item = *state.item;
    const std::uint32_t kind = state.style & BS_TYPEMASK;
    state.handledMask = BS_TYPEMASK;
    switch (kind) {
    case BS_GROUPBOX:
    case BS_OWNERDRAW:
        // Alignment bits stay in this case, so a group box that has one set also gets a native
        // window.
        m_sink.addStatic(item.getText(), 0);
        removeBits(state, BS_TYPEMASK | WS_BORDER);
        return false;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        removeBits(state, kAlignment | BS_TYPEMASK);
        m_sink.addButton(item.getText(), kind == BS_DEFPUSHBUTTON, static_cast<int>(item.getId()));
        return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        removeBits(state, kAlignment | BS_TYPEMASK);
        m_sink.addCheckbox(item.getText());
        return true;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        removeBits(state, kAlignment | BS_TYPEMASK);
        m_sink.addRadioButton(item.getText());
        return true;
    case BS_3STATE:
    case BS_AUTO3STATE:
        // The kind stays, so the native window is made three-state.
        m_sink.addButton(item.getText(), false, 0);
        return true;
    default:
        // User, push-box and undefined kinds: a push button with its id, the kind left for the
        // native window, so that every control still has its component.
        m_sink.addButton(item.getText(), false, static_cast<int>(item.getId()));
        return true;
    }
}

void DialogTemplateWalker::addStaticControl(ControlState& state)
{
    state.handledMask = SS_TYPEMASK;
    const std::uint32_t kind = state.style & SS_TYPEMASK;
    if (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT) {
        // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2, the very numbers addLabel takes.
        m_sink.addLabel(state.item->getText(), static_cast<int>(kind));
        removeBits(state, SS_TYPEMASK);
    } else {
        // Icons, bitmaps, rectangles, frames and etched lines keep their kind for the window.
        m_sink.addLabel(state.item->getText(), 0);
    }
}

void DialogTemplateWalker::addEditControl(ControlState& state)
{
    const DialogRect r = state.item->getRect();
    char echo = 0;
    if (state.style & ES_PASSWORD) {
        removeBits(state, ES_PASSWORD);
        echo = '*';
    }
    // The component draws its own frame.
    removeBits(state, WS_BORDER);
    // A dialog unit is a quarter of an average character wide and an eighth of one high: 60 by 40
    // units give 15 columns and 5 rows. ES_MULTILINE stays set, so a native window follows the
    // text area.
    if (state.style & ES_MULTILINE)
        m_sink.addTextArea(r.cy / 8, r.cx / 4);
    else
        m_sink.addTextField(r.cx / 4, echo);
}

} // namespace olv::resources
