// The settings pages and small dialogs of source control, built in code on the form
// container: "User" (DlgSettings: user name, password and server of the workspace root),
// "Servers" (DlgServers: the server list with "Add...", "Edit..." and "Remove..."), the entry
// dialog those buttons open (DlgServerEntry), "Get Revision" (DlgGetRevision) and "Add Label"
// (DlgAddLabel).
#pragma once

#include "rcs/ArchiveServers.h"

#include "platform/ui/DialogLayout.h"

#include <vector>

namespace olv::app {
class ObjectTreeViewer;
}

namespace olv::rcs {

class DlgSettings : public Extends<DlgSettings, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgSettings";
    static constexpr int ITEM_USER = 3, ITEM_PASSWORD = 5, ITEM_SERVER = 7, ITEM_REMEMBER = 8;

    // The server choice lists the servers of the process's list, in its order.
    DlgSettings();

    void layout() override;
    bool updateData(bool save) override;

    String m_userName;
    // Shown as '*'s; kept in the file of remembered passwords only when m_rememberPassword.
    String m_password;
    String m_server;
    bool m_rememberPassword = false;
};

// One server's name and location (a class of its own, not registered).
class DlgServerEntry : public Extends<DlgServerEntry, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgServerEntry";
    static constexpr int ITEM_NAME = 3, ITEM_URL = 5;
    DlgServerEntry();
    void layout() override;
    bool updateData(bool save) override;

    String m_name;
    String m_url;
};

// The server list. Changes are made to a copy and reach the process's list when the page is
// confirmed (OK); a cancelled dialog leaves the list as it was.
class DlgServers : public Extends<DlgServers, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgServers";
    static constexpr int ITEM_TREE = 2, ITEM_ADD = 3, ITEM_EDIT = 4, ITEM_REMOVE = 5;
    static constexpr int kAdd = 3, kEdit = 4, kRemove = 5;

    DlgServers();

    void layout() override;
    // Showing copies the process's list; confirming puts the copy in its place.
    bool updateData(bool save) override;
    void processAction(int actionId) override;

    // The copy being edited, shown in the tree.
    VectorObject* getServers() const { return m_servers.get(); }
    // Selects the entry at a row of the tree (none for a row that is not there).
    void selectRow(int row);
    ServerInfo* getSelectedServer() const;
    app::ObjectTreeViewer* getTreeViewer() const { return m_viewer; }

    // Unused fields of the page.
    String m_str1, m_str2, m_str3;

private:
    void copyFromRegistry();
    void applyToRegistry();
    void addServer();
    void editServer();
    void removeServer();
    // Refuses (with a message) an entry whose name is empty or taken by another entry, and
    // a location holding a password.
    bool acceptEntry(const String& name, const String& url, const ServerInfo* self) const;
    void redraw();

    Ref<VectorObject> m_servers;
    // The list's entry each copy was made from; none for an added one.
    std::vector<Ref<ServerInfo>> m_origins;
    app::ObjectTreeViewer* m_viewer = nullptr;
};

class DlgGetRevision : public Extends<DlgGetRevision, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgGetRevision";
    static constexpr int ITEM_REVISION = 3;

    DlgGetRevision();
    void layout() override;
    bool updateData(bool save) override;

    String m_revision;
};

// "Add Label": the label and the revision it marks (the tip when left empty).
class DlgAddLabel : public Extends<DlgAddLabel, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgAddLabel";
    static constexpr int ITEM_LABEL = 3, ITEM_REVISION = 5;

    DlgAddLabel();
    void layout() override;
    bool updateData(bool save) override;
    // Refuses an empty label.
    bool validateData() override;

    String m_label;
    String m_revision;
};

// Registers the dialogs' classes (and the tree viewer the server list uses).
void registerSourceControlDialogs();

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::DlgSettings>;
extern template class olv::ClassRecord<olv::rcs::DlgServerEntry>;
extern template class olv::ClassRecord<olv::rcs::DlgServers>;
extern template class olv::ClassRecord<olv::rcs::DlgGetRevision>;
extern template class olv::ClassRecord<olv::rcs::DlgAddLabel>;
