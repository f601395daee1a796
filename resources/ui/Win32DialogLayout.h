// Win32DialogLayout: a modal dialog (DialogLayout) whose form is built from a dialog template
// of the program's own resources, chosen by resource id. Dialogs of other subsystems derive
// from it, register with the base-class name "Win32DialogLayout", and address the template's
// controls by their index.
//
// How the form of template id N is built (buildFormFromModule, DialogBuilder.h):
//  1. The module registry finds the loaded code module holding an RT_DIALOG (type 5) resource
//     N; the program's own resources are those of platform/os/resources/Program.rc.
//  2. DialogTemplateWalker walks the template (standard or extended) into a FormContainerSink
//     over a new JFormContainer. Every control adds exactly one form item, in template order,
//     so item i is control i: getText(i), setText(i, ...), getBoolean(i), setSel(i, ...) and
//     the rest reach control i whatever its class.
//  3. A control becomes: a push button (its template id as action id; BS_DEFPUSHBUTTON is the
//     default button), a check box, a radio button, a group box, a label (static text, and any
//     class the form has no item for, which shows the class name), a text field (cx / 4
//     columns) or a text area (ES_MULTILINE: cy / 8 rows, cx / 4 columns), a choice (combo
//     box), a list box or a scroll bar. WS_DISABLED, a missing WS_VISIBLE, WS_TABSTOP and
//     WS_GROUP become the item's states. A control whose class or remaining style bits the
//     item cannot express (three-state check boxes, icons and etched lines, drop-down combo
//     boxes, read-only or numeric edits, common controls) gets a Win32WindowCreate that makes
//     its widget in the item's place.
//  4. The form takes the template's size and each control its template rectangle, in dialog
//     units; the template's font (DS_SETFONT) sets their size in pixels (DialogUnits.h).
//
// Buttons: id 1 acts as OK (updateData(true), then validateData; doModal answers 1) and id 2
// as Cancel (doModal answers 2), wherever they stand in the template; Escape cancels; any
// other push button calls processAction with its id. The form keeps the template's layout:
// invalidateLayout changes nothing.
#pragma once

#include "platform/ui/DialogLayout.h"

namespace olv::resources {

class Win32DialogLayout : public Extends<Win32DialogLayout, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Win32DialogLayout";
    static constexpr int IDOK = 1, IDCANCEL = 2;

    // Made by class name: an empty form, for a derived dialog to replace.
    Win32DialogLayout() = default;
    // The form of dialog template `resourceId`. Throws IllegalArgumentException "dialog
    // template N is not in the program's resources" when no loaded module holds it, and
    // EFormat when its header is damaged (controls cut short are left out).
    explicit Win32DialogLayout(int resourceId);

    // The template's id; 0 for a dialog made by class name.
    int getResourceId() const { return m_resourceId; }
    void invalidateLayout() override {}

protected:
    int buttonResult(int item) const override;

private:
    int m_resourceId = 0;
};

} // namespace olv::resources

extern template class olv::ClassRecord<olv::resources::Win32DialogLayout>;
