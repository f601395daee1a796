/*
 * Builds source control's settings pages and small dialogs in code. Each constructor adds its
 * items to the form container, layout places them, and updateData moves values between controls
 * and fields: true takes in what was entered, false shows what is stored. The server page differs
 * in working on a copy of the process's server list: adding, editing and removing change only the
 * copy, and confirming carries it over entry by entry. m_origins ties each copy to the entry it
 * came from and must stay in step with m_servers.
 */
#include "rcs/ui/SourceControlDialogs.h"

#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/ui/MessageBox.h"

namespace olv::rcs {

using ui::JFormContainer;

namespace {

constexpr const char* kCaption = "Settings";

// An item at its own size at the top-left margins; a negative x puts it at the right edge.
void placeAtMargin(JFormContainer* form, int item, int x)
{
    form->setDefaultBounds(item);
    // Only the sign of x counts: -4, as placeOkCancel passes, and -1 would both give -kMargin.
    if (x < 0) {
        ui::Rectangle bounds = form->getItemBounds(item);
        bounds.x = -JFormContainer::kMargin;
        form->setItemBounds(item, bounds);
    }
}

// OK at the top right and Cancel below it, as every page of these places them.
void placeOkCancel(JFormContainer* form)
{
    placeAtMargin(form, ui::DialogLayout::IDOK_ITEM, -4);
    form->alignBelow(ui::DialogLayout::IDCANCEL_ITEM, ui::DialogLayout::IDOK_ITEM, 4);
}

// A label and its field: the field right of the label.
void placeFirstRow(JFormContainer* form)
{
    // Items 2 and 3 are the first label and its field in the dialogs that call this, since OK and
    // Cancel are added before them. A dialog that adds something else first cannot use it.
    placeAtMargin(form, 2, 0);
    form->alignRight(3, 2, 20);
}

ServerRegistry* serverList()
{
    // Callers test the result for null; without a list no servers are shown and no changes are
    // made.
    return getProtocolRegistry()->getServerRegistry();
}

} // namespace

// ---- DlgSettings ----

DlgSettings::DlgSettings()
{
    setTitle(kCaption);
    JFormContainer* form = getContainer();
    // Items are numbered in the order they are added: after OK and Cancel the labels get 2, 4 and
    // 6, the fields 3, 5 and 7, and the checkbox 8. Inserting or moving a call shifts the ITEM_
    // constants and the bare numbers in layout.
    form->addOkCancelButtons();
    form->addLabel("User Name:");
    form->addTextField(12);
    form->addLabel("Password:");
    form->addTextField(12, '*');
    form->addLabel("Server:");
    form->addChoice();
    form->addCheckbox("Remember password");
    if (ServerRegistry* servers = serverList())
        for (const Ref<Object>& entry : *servers->getServers())
            if (auto* server = dynamic_cast<ServerInfo*>(entry.get()))
                form->add(ITEM_SERVER, server->m_name);
    form->setFocusItem(ITEM_USER);
}

void DlgSettings::layout()
{
    JFormContainer* form = getContainer();
    placeFirstRow(form);
    // Labels hang from the label above and fields from the field above, each from an item placed
    // earlier; keep that order when a row is inserted.
    form->alignBelow(4, 2, 8);
    form->alignBelow(ITEM_PASSWORD, ITEM_USER, 6);
    form->alignBelow(6, 4, 8);
    form->alignBelow(ITEM_SERVER, ITEM_PASSWORD, 6);
    form->alignBelow(ITEM_REMEMBER, ITEM_SERVER, 6);
    placeOkCancel(form);
}

bool DlgSettings::updateData(bool save)
{
    if (save) {
        m_userName = getText(ITEM_USER);
        m_password = getText(ITEM_PASSWORD);
        // Without a selection the server is stored as empty, not as whatever text the choice
        // holds.
        m_server = getSel(ITEM_SERVER) >= 0 ? getText(ITEM_SERVER) : String();
        m_rememberPassword = getBoolean(ITEM_REMEMBER);
        return true;
    }
    setText(ITEM_USER, m_userName);
    setText(ITEM_PASSWORD, m_password);
    // A server the list no longer has stays the project's until another is chosen.
    setSel(ITEM_SERVER, -1);
    if (!m_server.isEmpty()) {
        setText(ITEM_SERVER, m_server);
        // The result is checked because setText may have found no such entry. A server missing
        // from the list is then added to the choice and selected; a later call finds it there and
        // does not add it twice.
        if (getSel(ITEM_SERVER) < 0 || !getText(ITEM_SERVER).equals(m_server)) {
            add(ITEM_SERVER, m_server);
            setText(ITEM_SERVER, m_server);
        }
    }
    setBoolean(ITEM_REMEMBER, m_rememberPassword);
    return true;
}

// ---- DlgServerEntry ----

DlgServerEntry::DlgServerEntry()
{
    setTitle(kCaption);
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Name:");
    form->addTextField(16);
    form->addLabel("URL:");
    form->addTextField(16);
    form->setFocusItem(ITEM_NAME);
}

void DlgServerEntry::layout()
{
    JFormContainer* form = getContainer();
    placeFirstRow(form);
    form->alignBelow(4, 2, 8);
    form->alignBelow(ITEM_URL, ITEM_NAME, 6);
    placeOkCancel(form);
}

bool DlgServerEntry::updateData(bool save)
{
    if (save) {
        // Taken as typed; the server page checks the values after this dialog has closed.
        m_name = getText(ITEM_NAME);
        m_url = getText(ITEM_URL);
    } else {
        setText(ITEM_NAME, m_name);
        setText(ITEM_URL, m_url);
    }
    return true;
}

// ---- DlgServers ----

DlgServers::DlgServers() : m_servers(make<VectorObject>())
{
    setTitle(kCaption);
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addComponent("ObjectTreeViewer", true);
    // Each button's last argument is the action id that processAction receives; here the ids equal
    // the item numbers 3, 4 and 5.
    form->addButton("Add...", false, kAdd);
    form->addButton("Edit...", false, kEdit);
    form->addButton("Remove...", false, kRemove);
    form->setFocusItem(ITEM_TREE);
    // Null when the item is not a tree viewer, which later uses test for. It must be set before
    // copyFromRegistry, whose closing redraw fills the tree through it.
    m_viewer = dynamic_cast<app::ObjectTreeViewer*>(ui::holderOf(form->getItemComponent(ITEM_TREE)).get());
    copyFromRegistry();
}

void DlgServers::layout()
{
    JFormContainer* form = getContainer();
    const ui::Insets margins = form->getMargins();
    form->setItemBounds(ITEM_TREE, {margins.left, margins.top, 160, 64});
    placeOkCancel(form);
    form->alignBelow(ITEM_ADD, IDCANCEL_ITEM, 4);
    form->alignBelow(ITEM_EDIT, ITEM_ADD, 4);
    form->alignBelow(ITEM_REMOVE, ITEM_EDIT, 4);
}

bool DlgServers::updateData(bool save)
{
    // Called with false, this drops unconfirmed changes and starts again from the process's list.
    if (save)
        applyToRegistry();
    else
        copyFromRegistry();
    return true;
}

void DlgServers::copyFromRegistry()
{
    // New ServerInfo objects are made so that an edit does not touch the list's own entries. Entry
    // i of m_origins is the one that copy i was made from, so the two containers grow and shrink
    // together.
    m_servers = make<VectorObject>();
    m_origins.clear();
    if (ServerRegistry* servers = serverList())
        for (const Ref<Object>& entry : *servers->getServers())
            if (auto* server = dynamic_cast<ServerInfo*>(entry.get())) {
                m_servers->add(make<ServerInfo>(server->m_name, server->m_url));
                m_origins.emplace_back(server);
            }
    redraw();
}

void DlgServers::applyToRegistry()
{
    ServerRegistry* servers = serverList();
    if (!servers)
        return;
    // Entries taken out of the copy leave the list; the others are changed or added in order.
    std::vector<Ref<ServerInfo>> present;
    // Entries are gathered first, with references held, because removeServer changes the list that
    // this loop walks over.
    for (const Ref<Object>& entry : *servers->getServers())
        present.emplace_back(dynamic_cast<ServerInfo*>(entry.get()));
    for (const Ref<ServerInfo>& server : present)
        if (std::find(m_origins.begin(), m_origins.end(), server) == m_origins.end())
            servers->removeServer(server.get());
    // With A and B in the list, removing A, renaming B to C and adding D leaves the origins {B,
    // null}: A has already been removed above, B is updated to C, and D is added.
    for (int i = 0; i < m_servers->size(); ++i) {
        auto* copy = static_cast<ServerInfo*>(m_servers->get(i));
        if (ServerInfo* origin = m_origins[static_cast<std::size_t>(i)].get()) {
            // An unchanged entry is left alone, so updateServer runs only for a real change.
            if (!origin->m_name.equals(copy->m_name) || !origin->m_url.equals(copy->m_url))
                servers->updateServer(origin, copy->m_name, copy->m_url);
        } else {
            // The new entry becomes the copy's origin, so confirming again compares against it
            // instead of adding a second one.
            m_origins[static_cast<std::size_t>(i)] = servers->addServer(copy->m_name, copy->m_url);
        }
    }
}

void DlgServers::processAction(int actionId)
{
    if (!serverList())
        return;
    switch (actionId) {
    case kAdd:
        addServer();
        break;
    case kEdit:
        editServer();
        break;
    case kRemove:
        removeServer();
        break;
    default:
        break;
    }
}

bool DlgServers::acceptEntry(const String& name, const String& url, const ServerInfo* self) const
{
    String refusal;
    if (name.isEmpty())
        refusal = "A server needs a name.";
    // self leaves out the entry being edited, so keeping its own name is no duplicate; for an
    // added one self is null and all are compared. The first refusal found is the one shown.
    for (const Ref<Object>& entry : *m_servers)
        if (refusal.isEmpty() && entry.get() != self &&
            static_cast<ServerInfo*>(entry.get())->m_name.equals(name))
            refusal = "There is a server named " + name + " already.";
    if (refusal.isEmpty() && locationHoldsPassword(url))
        refusal = "A location must not hold a password: it is asked for on the \"User\" page.";
    if (refusal.isEmpty())
        return true;
    ui::messageBox(refusal, kCaption, ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

void DlgServers::addServer()
{
    const auto entry = make<DlgServerEntry>();
    // Any result but 1 counts as cancelled and leaves the copy as it was.
    if (entry->doModal() != 1)
        return;
    if (entry->m_url.isEmpty()) {
        ui::messageBox("A server needs a location.", kCaption, ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    if (!acceptEntry(entry->m_name, entry->m_url, nullptr))
        return;
    m_servers->add(make<ServerInfo>(entry->m_name, entry->m_url));
    // The null origin marks the copy as new for applyToRegistry.
    m_origins.emplace_back(nullptr);
    redraw();
}

void DlgServers::editServer()
{
    ServerInfo* server = getSelectedServer();
    if (!server)
        return;
    // Keeps the copy alive while the entry dialog runs, even if it leaves m_servers meanwhile.
    const Ref<ServerInfo> held(server);
    const auto entry = make<DlgServerEntry>();
    entry->m_name = server->m_name;
    entry->m_url = server->m_url;
    if (entry->doModal() != 1 || !acceptEntry(entry->m_name, entry->m_url, server))
        return;
    // Changed in place, so the copy keeps its position and origin, and applyToRegistry sees an
    // update rather than a new server.
    server->m_name = entry->m_name;
    server->m_url = entry->m_url;
    redraw();
}

void DlgServers::removeServer()
{
    ServerInfo* server = getSelectedServer();
    if (!server)
        return;
    if (ui::messageBox("Are you sure you want to delete " + server->m_name + " server?", kCaption,
                       ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    const int at = m_servers->indexOf(server);
    if (at < 0)
        return;
    // The same index goes from both containers; otherwise every later copy would be paired with
    // the wrong origin. Removing index 1 of A, B, C leaves A, C in each.
    m_servers->remove(at);
    m_origins.erase(m_origins.begin() + at);
    redraw();
}

void DlgServers::redraw()
{
    if (!m_viewer)
        return;
    // After an add or edit m_servers is the same vector as before; going through null makes the
    // second call a change of object.
    m_viewer->setObject(nullptr);
    m_viewer->setObject(m_servers.get());
}

void DlgServers::selectRow(int row)
{
    ui::ITree* tree = m_viewer ? m_viewer->getTree() : nullptr;
    // A row out of range leaves the selection as it is.
    if (!tree || row < 0 || row >= tree->getChildCount(nullptr))
        return;
    m_viewer->getTreeControl()->selectItem(tree->getChild(nullptr, row));
}

ServerInfo* DlgServers::getSelectedServer() const
{
    // Gives one of the copies in m_servers, not the list's own entry, so changing it reaches the
    // list only on confirming.
    return m_viewer ? dynamic_cast<ServerInfo*>(m_viewer->getSelectedObject()) : nullptr;
}

// ---- DlgGetRevision ----

DlgGetRevision::DlgGetRevision()
{
    setTitle("Get Revision");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Revision:");
    form->addTextField(12);
    form->setFocusItem(ITEM_REVISION);
}

void DlgGetRevision::layout()
{
    JFormContainer* form = getContainer();
    placeFirstRow(form);
    placeOkCancel(form);
}

bool DlgGetRevision::updateData(bool save)
{
    if (save)
        m_revision = getText(ITEM_REVISION);
    else
        setText(ITEM_REVISION, m_revision);
    return true;
}

DlgAddLabel::DlgAddLabel()
{
    setTitle("Add Label");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Label:");
    form->addTextField(16);
    form->addLabel("Revision:");
    form->addTextField(12);
    form->setFocusItem(ITEM_LABEL);
}

void DlgAddLabel::layout()
{
    JFormContainer* form = getContainer();
    placeFirstRow(form);
    form->alignBelow(4, 2, 8);
    form->alignBelow(ITEM_REVISION, ITEM_LABEL, 6);
    placeOkCancel(form);
}

bool DlgAddLabel::updateData(bool save)
{
    if (save) {
        // Both values are trimmed: " v1 " is stored as "v1", and a revision of blanks becomes
        // empty.
        m_label = getText(ITEM_LABEL).trim();
        m_revision = getText(ITEM_REVISION).trim();
    } else {
        setText(ITEM_LABEL, m_label);
        setText(ITEM_REVISION, m_revision);
    }
    return true;
}

bool DlgAddLabel::validateData()
{
    // Reads the control rather than m_label, so it does not depend on updateData having run.
    // Trimming makes a label of blanks count as empty.
    if (!getText(ITEM_LABEL).trim().isEmpty())
        return true;
    ui::messageBox("A label needs a name.", "Add Label", ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

void registerSourceControlDialogs()
{
    registerClass<DlgAddLabel>();
    // The server page creates its tree by the class name "ObjectTreeViewer", so this must run
    // before a DlgServers is built. DlgServerEntry needs no registration, as addServer and
    // editServer make it directly.
    app::registerObjectTreeViewer(nullptr);
    registerClass<DlgSettings>();
    registerClass<DlgServers>();
    registerClass<DlgGetRevision>();
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::DlgSettings>;
// Needed although the class is not registered, because the header declares this instantiation
// extern too.
template class olv::ClassRecord<olv::rcs::DlgServerEntry>;
template class olv::ClassRecord<olv::rcs::DlgServers>;
template class olv::ClassRecord<olv::rcs::DlgGetRevision>;
template class olv::ClassRecord<olv::rcs::DlgAddLabel>;
