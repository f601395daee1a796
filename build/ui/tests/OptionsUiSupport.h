// Shared by the tests of the option sheet and the toolchain dialogs: the window library's
// application with the build's classes, the sheet run through the modal hooks, and what a form
// item shows.
#pragma once

#include "build/tests/OptionsTestSupport.h"
#include "build/ui/BuildObjectUI.h"
#include "build/ui/CppOptionPages.h"
#include "build/ui/CppTargetOptionsSheet.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

namespace olv::build::testing {

inline void startOptionsUi()
{
    ui::testing::app();
    registerClasses();
    static const bool registered = (registerBuildItemUIs(nullptr), true);
    (void)registered;
}

// The text a choice shows.
inline std::string choiceText(const ui::DialogLayout& page, int item)
{
    auto* box = qobject_cast<QComboBox*>(page.getContainer()->getItemWidget(item));
    return box ? box->currentText().toStdString() : std::string();
}

inline std::vector<std::string> pageTitles(const ui::JTabDialog& sheet)
{
    std::vector<std::string> titles;
    for (int i = 0; i < sheet.getPageCount(); ++i)
        titles.push_back(sheet.getPage(i)->getTitle().str());
    return titles;
}

// The page of the sheet with that title.
inline ui::DialogLayout* pageTitled(const ui::JTabDialog& sheet, const char* title)
{
    for (int i = 0; i < sheet.getPageCount(); ++i)
        if (sheet.getPage(i)->getTitle() == title)
            return sheet.getPage(i);
    return nullptr;
}

// Shows the target's sheet; `act` works on it while it is open, then OK is pressed unless `act`
// answers false (Cancel). Answers the sheet's result.
inline int runSheet(BuildTarget* target, const std::function<bool(ui::JTabDialog&)>& act)
{
    ui::ScopedModalHooks hooks;
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        auto& sheet = dynamic_cast<ui::JTabDialog&>(dialog);
        const bool ok = act(sheet);
        dialog.pressButton(ok ? ui::DialogLayout::IDOK_ITEM : ui::DialogLayout::IDCANCEL_ITEM);
    };
    auto sheet = make<CppTargetOptionsSheet>(target);
    return sheet->doModal();
}

// Turns the sheet to the page and takes its picture.
inline void screenshotPage(ui::JTabDialog& sheet, const char* title, const char* name)
{
    for (int i = 0; i < sheet.getPageCount(); ++i)
        if (sheet.getPage(i)->getTitle() == title)
            sheet.getTabSheet()->setSelectedIndex(i);
    ui::testing::processEvents();
    ui::testing::screenshot(sheet.dialog(), name);
}

} // namespace olv::build::testing
