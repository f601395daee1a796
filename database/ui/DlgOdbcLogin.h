// The dialogs of the "ODBC" tab: the user and password asked for when a driver refuses the
// login (the password lives only as long as the dialog), and the login that every connect
// string gets from the database settings, and the statement a data source's "Query..." runs.
#pragma once

#include "platform/ui/DialogLayout.h"

namespace olv::database {

class DlgOdbcLogin : public Extends<DlgOdbcLogin, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgOdbcLogin";
    static constexpr int ITEM_USER = 4, ITEM_PASSWORD = 6;

    // `dataSource` is named in the first line.
    explicit DlgOdbcLogin(const String& dataSource = {});
    ~DlgOdbcLogin() override;
    void layout() override;
    bool updateData(bool save) override;

    String m_user;
    // Shown as '*'s; cleared when the dialog goes.
    String m_password;
};

class DlgOdbcSettings : public Extends<DlgOdbcSettings, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgOdbcSettings";
    static constexpr int ITEM_LOGIN = 3;

    DlgOdbcSettings();
    void layout() override;
    // Shows the login held by the settings and keeps the one typed after OK.
    bool updateData(bool save) override;
};

// The statement to run; `dataSource` is named in the first line.
class DlgOdbcQuery : public Extends<DlgOdbcQuery, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgOdbcQuery";
    static constexpr int ITEM_STATEMENT = 3;

    explicit DlgOdbcQuery(const String& dataSource = {});
    void layout() override;
    bool updateData(bool save) override;

    String m_statement;
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::DlgOdbcLogin>;
extern template class olv::ClassRecord<olv::database::DlgOdbcSettings>;
extern template class olv::ClassRecord<olv::database::DlgOdbcQuery>;
