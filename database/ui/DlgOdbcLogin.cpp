/*
 * Three modal dialogs built to one pattern: the constructor adds the items, layout() places them,
 * and updateData() moves text between the fields and what lies behind them. Items are addressed by
 * number, in the order they are added: the first label after the two buttons is 2, so the ITEM_
 * constants must change with any item added before them. The caller reads the public members after
 * doModal(), except for the settings dialog, which writes straight to the stored login.
 */
#include "database/ui/DlgOdbcLogin.h"

#include "database/OdbcSettings.h"

#include <algorithm>

namespace olv::database {

using ui::JFormContainer;

namespace {

void placeOkCancelAtRight(JFormContainer* form)
{
    // OK has to be placed first, since Cancel is then aligned to it. The negative x puts the
    // button at the right.
    form->setDefaultBounds(ui::DialogLayout::IDOK_ITEM);
    ui::Rectangle bounds = form->getItemBounds(ui::DialogLayout::IDOK_ITEM);
    bounds.x = -JFormContainer::kMargin;
    form->setItemBounds(ui::DialogLayout::IDOK_ITEM, bounds);
    form->alignBelow(ui::DialogLayout::IDCANCEL_ITEM, ui::DialogLayout::IDOK_ITEM, 4);
}

} // namespace

DlgOdbcLogin::DlgOdbcLogin(const String& dataSource)
{
    setTitle("ODBC Login");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("The data source " + dataSource + " needs a user and password.");
    form->addLabel("User:");
    form->addTextField(20);
    form->addLabel("Password:");
    form->addTextField(20, '*');
    form->setFocusItem(ITEM_USER);
}

DlgOdbcLogin::~DlgOdbcLogin()
{
    std::fill(m_password.str().begin(), m_password.str().end(), '\0');
}

void DlgOdbcLogin::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(3, 2, 10);
    form->alignRight(ITEM_USER, 3, 20);
    // Aligned to the "User:" label, not to the field, which keeps both labels in one column and
    // both fields in another.
    form->alignBelow(5, 3, 10);
    form->alignBelow(ITEM_PASSWORD, ITEM_USER, 6);
    placeOkCancelAtRight(form);
}

bool DlgOdbcLogin::updateData(bool save)
{
    if (save) {
        m_user = getText(ITEM_USER);
        m_password = getText(ITEM_PASSWORD);
        return true;
    }
    setText(ITEM_USER, m_user);
    // The password field starts empty even when m_password is set, so a password typed before is
    // not shown again.
    setText(ITEM_PASSWORD, String());
    return true;
}

DlgOdbcSettings::DlgOdbcSettings()
{
    setTitle("ODBC Login Settings");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Added to every connect string (passwords are asked for, never kept):");
    form->addTextField(40);
    form->setFocusItem(ITEM_LOGIN);
}

void DlgOdbcSettings::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(ITEM_LOGIN, 2, 6);
    placeOkCancelAtRight(form);
}

bool DlgOdbcSettings::updateData(bool save)
{
    if (save) {
        setOdbcLogin(getText(ITEM_LOGIN));
        return true;
    }
    setText(ITEM_LOGIN, getOdbcLogin());
    return true;
}

DlgOdbcQuery::DlgOdbcQuery(const String& dataSource)
{
    setTitle("ODBC Query");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Statement to run on " + dataSource + ":");
    form->addTextArea(6, 60);
    form->setFocusItem(ITEM_STATEMENT);
}

void DlgOdbcQuery::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(ITEM_STATEMENT, 2, 6);
    placeOkCancelAtRight(form);
}

bool DlgOdbcQuery::updateData(bool save)
{
    // Trimming makes a statement of blanks empty, which the caller takes as nothing to run.
    if (save)
        m_statement = getText(ITEM_STATEMENT).trim();
    else
        setText(ITEM_STATEMENT, m_statement);
    return true;
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::DlgOdbcLogin>;
template class olv::ClassRecord<olv::database::DlgOdbcSettings>;
template class olv::ClassRecord<olv::database::DlgOdbcQuery>;
