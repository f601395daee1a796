// Form dialogs. JFormContainer holds a dialog's items (buttons, labels, fields, check boxes,
// choices, embedded components), addressed by index in the order they were added, and
// places them in dialog units, which become pixels by the one rule of DialogUnits.h with the
// form's font. DialogLayout runs a form as a modal dialog: doModal answers 1 for OK and 2 for
// Cancel; updateData moves values between the caller's fields and the items (save true: items
// to fields), validateData may refuse OK, and buttons with action ids reach processAction.
// JTabDialog shows several forms as tabs.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/WindowCreate.h"
#include "platform/ui/model/DialogUnits.h"

#include <QDialog>

#include <array>
#include <exception>
#include <optional>

namespace olv::ui {

class JTabSheet;

class JFormContainer : public Extends<JFormContainer, JComponent> {
public:
    static constexpr const char* s_className = "JFormContainer";
    enum class Kind {
        Button,
        Label,
        TextField,
        TextArea,
        Choice,
        ListBox,
        Checkbox,
        RadioButton,
        Static,
        Scrollbar,
        Component
    };
    static constexpr int ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2;
    static constexpr int kMargin = 7; // dialog units around the items

    JFormContainer();
    // The nested form of a frame: titled (style 0) or a plain bordered box.
    JFormContainer(const String& frameTitle, int style);

    void setTitle(const String& title) { m_title = title; }
    const String& getTitle() const { return m_title; }
    // OK and Cancel; added first, they are items 0 and 1.
    void addOkCancelButtons();
    int addButton(const String& text, bool isDefault = false, int actionId = 0);
    int addLabel(const String& text, int align = ALIGN_LEFT);
    // A one-line field `columns` characters wide; a non-zero echo character hides the text.
    int addTextField(int columns, char echo = 0);
    int addTextArea(int rows, int columns);
    int addChoice();
    int addListBox(int rows, bool multiple = false);
    int addCheckbox(const String& text);
    int addRadioButton(const String& text);
    // A frame or group box around other items.
    int addStatic(const String& text, int kind = 0);
    int addScrollbar(bool vertical);
    // A component created by class name (or given) shown as an item, with an optional border.
    int addComponent(const String& className, bool border = false);
    int addComponent(Component* component, bool border = false);

    // A nested form inside a titled frame (style 0) or a plain bordered box (style 1); its own
    // items are added through getFrame().
    int addFrame(const String& title, int style = 0);
    // The nested form of a frame item, or none for any other item.
    JFormContainer* getFrame(int item) const;

    // Keyboard and look of an item: whether Tab stops at it, whether it starts a group (the
    // radio buttons from one group start to the next are exclusive among themselves), and
    // whether it has a border.
    void setComponentProps(int item, bool tabStop, bool group, bool border);
    void setBorder(int item, bool border = true);

    int getItemCount() const { return static_cast<int>(m_items.size()); }
    Kind getItemKind(int item) const;
    QWidget* getItemWidget(int item) const;
    Component* getItemComponent(int item) const;
    int getActionId(int item) const;

    // Placement, in dialog units. A negative x places the item that far from the right edge,
    // except in a form of fixed size, where every item stands where its bounds say.
    void setDefaultBounds(int item);
    void setItemBounds(int item, const Rectangle& bounds);
    Rectangle getItemBounds(int item) const;
    void setItemSize(int item, int width, int height);
    void moveItem(int item, int dx, int dy);
    void alignBelow(int item, int reference, int gap);
    void alignRight(int item, int reference, int gap);
    void alignAbove(int item, int reference, int gap);
    // The space kept around the items, in dialog units.
    Insets getMargins() const { return {kMargin, kMargin, kMargin, kMargin}; }
    // Ends the form just below an item (plus the bottom margin); the items below are cut off.
    // -1 shows the whole form again.
    void setHeightUpTo(int item)
    {
        m_heightItem = item;
        m_height = -1;
    }
    // A fixed height in dialog units; -1 for the height the items need.
    void setHeight(int height)
    {
        m_height = height;
        m_heightItem = -1;
    }
    // The height of the last layout, in dialog units.
    int getHeight() const { return m_laidOutHeight; }
    // The form's size in dialog units, as a dialog template fixes it; without one the form is
    // as large as its items need. A height set above still cuts it.
    void setFixedSize(const Dimension& dialogUnits) { m_fixedSize = dialogUnits; }
    std::optional<Dimension> getFixedSize() const { return m_fixedSize; }
    // Lays a form that was laid out before out again, as a change of font needs.
    void validate();
    void setBackground(const Color& color);
    // Lets the creator make the item's widget, for a control that the item's kind cannot
    // express: the creator gets the style bits the item would have had, and its widget takes
    // the item's place and index, with the item's text, states and action id. The item keeps
    // its own widget when the creator makes none.
    void setWindowCreator(int item, IWindowCreate* creator);
    IWindowCreate* getWindowCreator(int item) const;
    // Gives every item its place; unplaced items flow down the left, OK and Cancel go to the
    // top right. Answers the form's size in pixels.
    Dimension doLayout();
    // The size the laid-out items need, in pixels.
    Dimension getPreferredSize() override { return doLayout(); }
    Dimension dialogUnitsToPixels(int x, int y) const;
    // The base units of the form's font, in pixels.
    DialogBaseUnits getBaseUnits() const;

    String getText(int item) const;
    void setText(int item, const String& text);
    bool getBoolean(int item) const;
    void setBoolean(int item, bool value);
    int getSel(int item) const;
    void setSel(int item, int index);
    // Adds an entry to a choice or list box.
    void add(int item, const String& text);
    // The whole form is still enabled or disabled as a component.
    using JComponent::setEnabled;
    void setEnabled(int item, bool enabled);
    void setItemVisible(int item, bool visible);
    bool isItemVisible(int item) const;
    void setFocusItem(int item) { m_focusItem = item; }
    int getFocusItem() const { return m_focusItem; }

    // Told when a button is pressed, with the button's item index.
    std::function<void(int item)> onButton;

private:
    struct Item {
        Kind kind;
        QWidget* widget;
        Rectangle bounds;
        bool placed = false;
        int actionId = 0;
        Ref<Object> holder;
        Ref<Component> component;
        bool groupStart = false;
        std::optional<bool> tabStop; // as setComponentProps last gave it
        Ref<IWindowCreate> creator;
    };
    int addItem(Kind kind, QWidget* widget, int actionId = 0);
    void connectButton(int index);
    void applyTabStop(Item& item);
    // The Windows style bits of the control an item stands for.
    std::uint32_t windowStyleOf(const Item& item) const;
    void replaceWidget(int index, QWidget* widget);
    void placeUnplacedItems();
    // The form's size in dialog units.
    Dimension formSize() const;
    void regroupRadioButtons();
    const Item& item(int index) const;
    Item& item(int index);
    Dimension defaultSize(const Item& item) const;

    std::vector<Item> m_items;
    String m_title;
    int m_focusItem = -1;
    int m_heightItem = -1;
    int m_height = -1;
    int m_laidOutHeight = 0;
    bool m_laidOut = false;
    std::optional<Dimension> m_fixedSize;
    std::vector<QPointer<QObject>> m_buttonGroups;
};

class DialogLayout : public Extends<DialogLayout, CodeObject> {
public:
    static constexpr const char* s_className = "DialogLayout";
    static constexpr int IDOK_ITEM = 0, IDCANCEL_ITEM = 1;
    DialogLayout();
    ~DialogLayout() override;

    JFormContainer* getContainer() const { return m_form.get(); }
    void setTitle(const String& title) { m_form->setTitle(title); }
    String getTitle() const { return m_form->getTitle(); }

    // Shows the dialog and waits: 1 for OK, 2 for Cancel. A test answers through
    // modalHooks().dialog.
    virtual int doModal();
    // Shows the dialog without waiting; it lives while it is shown, whoever else holds it.
    void doBrowse();
    // Ends a running dialog with a result.
    void endDialog(int result);
    bool isShown() const;

    // Presses the button item as the user would: OK checks the data first, Cancel ends,
    // other buttons reach processAction with their action id.
    void pressButton(int item);

    virtual bool updateData(bool save);
    virtual bool validateData() { return true; }
    virtual void processAction(int actionId);
    virtual void layout() {}
    // Lays the shown form out again. Kept unused: a slot of the layout interface that no caller
    // asks for yet.
    virtual void invalidateLayout();
    // Kept unused: part of the layout interface; the settings panels build their forms
    // without the buttons.
    void hideOkCancelButtons();

    String getText(int item) const { return m_form->getText(item); }
    void setText(int item, const String& text) { m_form->setText(item, text); }
    bool getBoolean(int item) const { return m_form->getBoolean(item); }
    void setBoolean(int item, bool value) { m_form->setBoolean(item, value); }
    int getSel(int item) const { return m_form->getSel(item); }
    void setSel(int item, int index) { m_form->setSel(item, index); }
    void add(int item, const String& text) { m_form->add(item, text); }
    void setEnabled(int item, bool enabled) { m_form->setEnabled(item, enabled); }
    void setVisible(int item, bool visible) { m_form->setItemVisible(item, visible); }
    // Cuts the dialog's height to end below an item; setDialogHeight puts back a height kept
    // from getDialogHeight (dialog units), -1 the full one. A shown dialog follows at once.
    void setDialogHeightUpTo(int item);
    void setDialogHeight(int height);
    int getDialogHeight() const { return m_form->getHeight(); }
    // Opens the dialog (x, y) dialog units from the top-left corner of the window it belongs
    // to, kept at least `margin` dialog units inside the screen.
    void setOffset(int x, int y, int margin);

    QDialog* dialog() const { return m_dialog; }

protected:
    // Puts another form in the place of the one made at construction, before the dialog is
    // shown; its buttons then press as the first one's did.
    void setContainer(Ref<JFormContainer> form);
    // What pressing a button item does: 1 acts as OK, 2 as Cancel, 0 sends its action id to
    // processAction. Here items 0 and 1 are OK and Cancel.
    virtual int buttonResult(int item) const;
    // The widget the dialog shows (the form; a tabbed dialog shows its tab sheet).
    virtual QWidget* content();
    // What OK does before the dialog ends with 1; false keeps the dialog open.
    virtual bool acceptData();
    virtual void beforeShow();

private:
    void build();
    void applyOffset();
    void fitToForm();
    Ref<JFormContainer> m_form;
    std::optional<std::array<int, 3>> m_offset;
    QPointer<QDialog> m_dialog;
    bool m_okCancelHidden = false;
    std::exception_ptr m_hookError;
    // Held while a dialog shown by doBrowse is open.
    Ref<Object> m_browsing;
    bool m_browseConnected = false;
};

// Forms as tabs of one dialog.
class JTabDialog : public Extends<JTabDialog, DialogLayout> {
public:
    static constexpr const char* s_className = "JTabDialog";
    JTabDialog();
    explicit JTabDialog(const String& title) : JTabDialog() { setTitle(title); }
    ~JTabDialog() override;

    // Adds a page at a position (-1: at the end).
    void add(const String& title, DialogLayout* page, int position = -1, int image = -1);
    int getPageCount() const { return static_cast<int>(m_pages.size()); }
    DialogLayout* getPage(int index) const;
    JTabSheet* getTabSheet() const { return m_tabs.get(); }
    // Every page shows its fields.
    virtual void loadData();
    // Every page takes back its items; false keeps the dialog open.
    virtual bool saveData();
    int doModal() override;

protected:
    QWidget* content() override;
    bool acceptData() override { return saveData(); }

private:
    Ref<JTabSheet> m_tabs;
    std::vector<Ref<DialogLayout>> m_pages;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JFormContainer>;
extern template class olv::ClassRecord<olv::ui::DialogLayout>;
extern template class olv::ClassRecord<olv::ui::JTabDialog>;
