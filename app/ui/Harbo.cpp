/*
 * Builds the pane's tabs, binds a workspace to them and passes commands on. The constructor makes
 * the ObjectActions first, because the tab sheet takes its image list from them and most browsers
 * are given them to work with. Loading replaces the workspace and pushes it, or null, into the
 * "Workspace" browser and its archive root into "Archives". A command or a state question is
 * matched against the pane's own two ids first, then offered to the selected tab, the
 * ObjectActions and the enclosing window, in that order. The settings dialog collects its pages
 * from the ObjectActions and from source control, and writes the user's answers back to the
 * workspace.
 */
#include "app/ui/Harbo.h"

#include "rcs/ArchiveCredentials.h"
#include "rcs/ArchiveServers.h"
#include "rcs/SourceControlSwitch.h"
#include "rcs/ui/SourceControlDialogs.h"
#include "workspace/ui/FileSetTreeViewer.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/DialogLayout.h"

#include <QLabel>

#include <string_view>

namespace olv::app {

using namespace olv::ui;

namespace {

constexpr int kMargin = 6;
// Positions in the image list that the constructor takes from the pane's ObjectActions. "Process"
// has no entry because its tab is added without an image.
constexpr int kWorkspaceImage = 17, kArchivesImage = 17, kFilesImage = 15, kOdbcImage = 61,
              kRegistryImage = 70, kWin32Image = 18, kSettingsImage = 118;

// Why a tab's class is missing, as its placeholder says it.
struct MissingTab {
    std::string_view className;
    const char* text;
};

// Tabs whose content does not exist on this platform. Other class names that cannot be created get
// the general sentence of missingTabText.
const MissingTab kMissingTabs[] = {
    {"RegistryViewer", "Linux has no Windows registry: there is nothing to show here."},
    {"WindowsViewer", "Linux has no Win32 window list: there is nothing to show here."},
};

String missingTabText(std::string_view className)
{
    // The comparison is by content, not by pointer. "OdbcDataSourceBrowser" is not in the table,
    // so it would give "The OdbcDataSourceBrowser is not part of this program yet."
    for (const MissingTab& tab : kMissingTabs)
        if (tab.className == className)
            return tab.text;
    return String("The ") + String(std::string(className)) + " is not part of this program yet.";
}

// An empty pane with one line saying why the tab shows nothing.
class PlaceholderTab : public Extends<PlaceholderTab, JComponent> {
public:
    static constexpr const char* s_className = "PlaceholderTab";
    PlaceholderTab() : PlaceholderTab(String()) {}
    explicit PlaceholderTab(const String& text)
    {
        auto* label = new QLabel(QString::fromStdString(text.str()));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMargin(kMargin);
        setWidget(label);
    }
};

// Turns a command into a number for the switches below. Text such as "format" gives 0, which is
// neither kRecursive nor kSettings, so a named command falls through to the tab and the action
// framework.
int parseCommand(const String& command)
{
    try {
        return Integer::parseInt(command);
    } catch (const Throwable&) {
        return 0;
    }
}

// A tab's component may be part of a larger object (a browser's splitter): that object
// answers for the tab.
template <class I>
I* tabInterface(Component* tab)
{
    // The result is a plain pointer that keeps nothing alive, so use it at once and do not store
    // it.
    return tab ? findInterface<I>(holderOf(tab).get()) : nullptr;
}

} // namespace

Harbo::Harbo()
{
    // Must come before the tabs: the image list and the browsers' actions below are read from
    // m_paneActions.
    createObjectActions();

    // The pane becomes the tab sheet's controlling object only once the tabs stand: the first
    // tab's selection event names its source, and an event holding the pane while it is being
    // made would let it go again before anyone holds it.
    m_tabSheet = createComponent("JTabSheet");
    // Borrowed from m_tabSheet and valid only while that reference is held, so the destructor
    // clears both together.
    m_tabs = findInterface<ITabSheet>(m_tabSheet.get());
    m_tabs->setMargins(kMargin, kMargin, kMargin, kMargin, 0);
    m_tabs->setImageList(m_paneActions->getImageList().get());
    componentOf(m_tabSheet.get())->setFont(Font("MS Sans Serif", Font::PLAIN, 10));

    m_workspaceBrowser = createTab("FileSetBrowser");
    // A placeholder has no IObjectViewer, so the lookup is tested each time. The browsers share
    // one set of actions, which makes a context flag such as "Recursive" apply to them alike.
    if (auto* viewer = findInterface<IObjectViewer>(m_workspaceBrowser.get()))
        viewer->setObjectActions(m_paneActions.get());
    addTab(m_workspaceBrowser.get(), "Workspace", kWorkspaceImage);

    // When source control is off, m_archivesBrowser stays null. The destructor relies on that to
    // know whether a reporter was installed.
    if (rcs::sourceControlEnabled()) {
        m_archivesBrowser = createTab("FileSetBrowser");
        if (auto* viewer = findInterface<IObjectViewer>(m_archivesBrowser.get()))
            viewer->setObjectActions(m_paneActions.get());
        addTab(m_archivesBrowser.get(), "Archives", kArchivesImage);
        // Why a server cannot be opened goes to the project log.
        rcs::getProtocolRegistry()->setReporter(
            [log = Ref<ProjectLog>(m_paneActions->getLog())](const String& line) {
                // The lambda holds its own reference to the log and none to the pane, so an
                // installed reporter does not keep the pane alive.
                if (log)
                    log->addText(line);
            });
    }

    m_filesBrowser = createTab("FileSetBrowser");
    if (auto* directory = findInterface<workspace::IDirectoryCtrl>(m_filesBrowser.get()))
        directory->setRoot(String(), String());
    if (auto* viewer = findInterface<IObjectViewer>(m_filesBrowser.get()))
        viewer->setObjectActions(m_paneActions.get());
    addTab(m_filesBrowser.get(), "Files", kFilesImage);

    m_odbcBrowser = createTab("OdbcDataSourceBrowser");
    if (auto* viewer = findInterface<IObjectViewer>(m_odbcBrowser.get()))
        viewer->setObjectActions(m_paneActions.get());
    addTab(m_odbcBrowser.get(), "ODBC", kOdbcImage);

    // The tab is added even when its class cannot be created; it then shows the text of its
    // placeholder.
    m_registryViewer = createTab("RegistryViewer");
    addTab(m_registryViewer.get(), "Registry", kRegistryImage);
    m_windowsViewer = createTab("WindowsViewer");
    addTab(m_windowsViewer.get(), "Win32", kWin32Image);
    // The settings viewer works with an ObjectActions of its own.
    m_settingsViewer = createTab("SettingsViewer");
    addTab(m_settingsViewer.get(), "Settings", kSettingsImage);
    m_processViewer = createTab("ProcessViewer");
    // Added directly because the addTab helper passes an image index and this tab has none.
    if (Ref<Component> component = componentOf(m_processViewer.get()))
        m_tabs->addTab(component.get(), "Process");

    if (auto* sheet = dynamic_cast<JComponent*>(m_tabSheet.get()))
        sheet->setControllingObject(this);
    // Listening starts last, so the selection events raised while the tabs are being added do not
    // reach itemStateChanged.
    if (auto* selectable = findInterface<ItemSelectable>(m_tabSheet.get()))
        selectable->addItemListener(this);
}

Harbo::~Harbo()
{
    // The reporter lives in a global registry and would outlast the pane. It is taken out only if
    // this pane's constructor put one in.
    if (m_archivesBrowser)
        rcs::getProtocolRegistry()->setReporter(nullptr);
    // Stops listening while the sheet still exists, so that taking it apart cannot call back into
    // a half-destroyed pane.
    if (auto* selectable = findInterface<ItemSelectable>(m_tabSheet.get()))
        selectable->removeItemListener(this);
    // These lines set the order of release by hand. Left to the compiler, members go in reverse
    // order of declaration and the tab sheet, declared first, would go last; here it goes before
    // the browsers it shows.
    m_tabs = nullptr;
    m_tabSheet = nullptr;
    m_paneActions = nullptr;
    m_workspace = nullptr;
    m_settingsViewer = nullptr;
    m_processViewer = nullptr;
    m_windowsViewer = nullptr;
    m_registryViewer = nullptr;
    m_odbcBrowser = nullptr;
    m_filesBrowser = nullptr;
    m_archivesBrowser = nullptr;
    m_workspaceBrowser = nullptr;
}

// Gives the pane its own ObjectActions, filled from the global ones, so that its context flag and
// default listener can differ from theirs.
void Harbo::createObjectActions()
{
    m_paneActions = make<ObjectActions>();
    // Zero is "Recursive" switched off; actionPerformed toggles the flag and getActionState shows
    // it as the check mark.
    m_paneActions->setContextFlag(0);
    m_paneActions->copyFromGlobal();
    m_paneActions->setDefaultListener(this);
    m_paneActions->setDocViewerRegistry(nullptr);
    // The global set gets the pane as its listener too. A later addActionListener changes the
    // pane's own set only, so the two can then have different listeners.
    ObjectActions::getGlobal()->setDefaultListener(this);
}

Ref<Object> Harbo::createTab(const char* className)
{
    Ref<Object> tab = globalRuntime().createObject(className);
    // An object that is created but has no component cannot stand on a tab, so it is replaced in
    // the same way as a missing class.
    if (tab && componentOf(tab.get()))
        return tab;
    return make<PlaceholderTab>(missingTabText(className));
}

void Harbo::addTab(Object* tab, const char* caption, int image)
{
    if (Ref<Component> component = componentOf(tab))
        m_tabs->addTab(component.get(), caption, image);
}

Interface* Harbo::QueryInterface(const Guid& iid)
{
    // The pane's own interfaces come first, so that a request for ActionListener, for example,
    // finds the pane and its routing and not the browser. The browser is null while the
    // constructor is still making the sheet, hence the test below.
    if (Interface* found = Extends::QueryInterface(iid))
        return found;
    return m_workspaceBrowser ? m_workspaceBrowser->QueryInterface(iid) : nullptr;
}

bool Harbo::load(const String& fileName)
{
    // The old workspace is dropped before anything is read. A failed load therefore ends with
    // none, and a later save cannot write the old content under the new name.
    m_workspace = nullptr;
    if (fileName.isEmpty()) {
        // A new workspace has no file yet, so this path writes no log line.
        m_workspace = make<rcs::RootProject>("$/", nullptr);
    } else {
        try {
            m_workspace =
                ref_cast<rcs::RootProject>(DataObject::loadObject(fileName, rcs::RootProject::s_className));
        } catch (const std::exception&) {
            // a missing, damaged or foreign file: no workspace, said in the log below
        }
        log(m_workspace ? "Opened " + fileName : "Failed to load " + fileName);
    }
    // Runs after a failed load too, handing null to the browsers in place of the workspace just
    // dropped.
    showWorkspace();
    return m_workspace != nullptr;
}

bool Harbo::save(const String& fileName)
{
    // After a failed load there is nothing to write, and the unreadable file must stay.
    if (!m_workspace || fileName.isEmpty())
        return false;
    try {
        m_workspace->saveObject(fileName);
    } catch (const std::exception&) {
        return false;
    }
    log("Saved " + fileName);
    return true;
}

void Harbo::showWorkspace()
{
    if (auto* viewer = findInterface<IObjectViewer>(m_workspaceBrowser.get()))
        viewer->setObject(m_workspace.get());
    // The root bound to its server's archive tree; none (the reason in the log) when the
    // server cannot be opened.
    if (auto* viewer = findInterface<IObjectViewer>(m_archivesBrowser.get()))
        viewer->setObject(m_workspace ? m_workspace->getRootArchive() : nullptr);
}

void Harbo::log(const String& text)
{
    if (ProjectLog* projectLog = m_paneActions->getLog())
        projectLog->addText(text);
}

Component* Harbo::selectedTab()
{
    // m_tabs is null until the constructor has made the sheet and again once the destructor has
    // begun, so a call in between finds no tab.
    return m_tabs ? m_tabs->getTabComponent(m_tabs->getSelectedIndex()) : nullptr;
}

// Looked up for each command and not stored, because the sheet may not be in a window yet. Without
// a window, or with one that takes no commands, the result is null.
ActionListenerEx* Harbo::windowTarget()
{
    Ref<Component> sheet = componentOf(m_tabSheet.get());
    Object* window = sheet ? sheet->getWindow() : nullptr;
    return findInterface<ActionListenerEx>(window);
}

void Harbo::actionPerformed(ActionEvent& event)
{
    // Handling a command can lead to the last outside reference to the pane being dropped. This
    // one keeps the object alive until the method returns.
    const Ref<Object> keep = keepAlive(this);
    switch (parseCommand(event.getActionCommand())) {
    case kSettings:
        showSettingsDialog();
        m_paneActions->postUpdate();
        return;
    case kRecursive:
        // A flag of 0 becomes 1 and any other value becomes 0. The update request lets menus and
        // buttons show the new check mark.
        m_paneActions->setContextFlag(m_paneActions->getContextFlag() == 0 ? 1 : 0);
        m_paneActions->postUpdate();
        return;
    default:
        break;
    }
    // A tab that listens takes the event for good. The ObjectActions and the window are tried only
    // when the selected tab has no ActionListener, so the tab itself must pass on what it does not
    // know.
    if (auto* tab = tabInterface<ActionListener>(selectedTab())) {
        tab->actionPerformed(event);
    } else if (m_paneActions->getCommandState(event.getActionCommand()) != STATE_NONE) {
        m_paneActions->dispatchActionEvent(event);
    } else if (ActionListenerEx* target = windowTarget()) {
        target->actionPerformed(event);
    }
}

int Harbo::getActionState(const String& command)
{
    switch (parseCommand(command)) {
    case kSettings:
        return STATE_ENABLED;
    case kRecursive:
        return m_paneActions->getContextFlag() != 0 ? STATE_CHECKED : STATE_ENABLED;
    default:
        break;
    }
    // Follows the order of actionPerformed, so that the state shown comes from whoever would run
    // the command. A tab needs ActionListenerEx to answer here; one with only ActionListener
    // receives commands but leaves their state to the steps below.
    if (auto* tab = tabInterface<ActionListenerEx>(selectedTab()))
        return tab->getActionState(command);
    // A state of zero counts as no answer and sends the question on to the window.
    if (const int state = m_paneActions->getCommandState(command))
        return state;
    ActionListenerEx* target = windowTarget();
    return target ? target->getActionState(command) : STATE_NONE;
}

// There is one place for a listener: adding a second replaces the first.
void Harbo::addActionListener(ActionListener* listener)
{
    m_paneActions->setDefaultListener(listener);
}

void Harbo::removeActionListener(ActionListener* listener)
{
    // Removing a listener that has since been replaced changes nothing. Removing the current one
    // puts the pane back, as createObjectActions had it.
    if (listener && m_paneActions->getDefaultListener() == listener)
        m_paneActions->setDefaultListener(this);
}

void Harbo::itemStateChanged(ItemEvent&)
{
    m_paneActions->postUpdate();
}

void Harbo::showSettingsDialog()
{
    auto dialog = make<JTabDialog>("Settings");
    if (Ref<VectorObject> options = m_paneActions->getGlobalOptions()) {
        for (const Ref<Object>& option : *options) {
            const Ref<Object> page = m_paneActions->createOptionsPage(option.get());
            auto* layout = dynamic_cast<DialogLayout*>(page.get());
            // A settings object without a page, or whose page is not a DialogLayout, is left out
            // of the dialog.
            if (!layout)
                continue;
            ActionContext context = m_paneActions->makeContext(option.get());
            dialog->add(m_paneActions->getCaption(context), layout, -1,
                        m_paneActions->getIconIndex(context, 0));
        }
    }
    // The pages of source control: the user and server of the workspace root, and the list
    // of servers.
    Ref<rcs::DlgSettings> user;
    // Both pages need an open workspace: its user and server fill the first one, and
    // applyUserSettings uses m_workspace without testing it.
    if (rcs::sourceControlEnabled() && m_workspace) {
        user = make<rcs::DlgSettings>();
        user->m_userName = m_workspace->getUserName();
        user->m_server = m_workspace->getServer();
        user->m_password = m_workspace->getPassword();
        rcs::ArchiveCredentials& credentials = rcs::ArchiveCredentials::global();
        // The box starts ticked when credentials are already stored for this server and user.
        user->m_rememberPassword = credentials.contains(user->m_server, user->m_userName);
        // A password held by the workspace wins; the stored one is looked up only when that is
        // empty.
        if (user->m_password.isEmpty())
            user->m_password = credentials.find(user->m_server, user->m_userName);
        const Ref<rcs::DlgServers> servers = make<rcs::DlgServers>();
        // As pages they answer to the dialog's own OK and Cancel.
        for (DialogLayout* page :
             {static_cast<DialogLayout*>(user.get()), static_cast<DialogLayout*>(servers.get())}) {
            page->setVisible(DialogLayout::IDOK_ITEM, false);
            page->setVisible(DialogLayout::IDCANCEL_ITEM, false);
        }
        dialog->add("User", user.get());
        dialog->add("Servers", servers.get());
    }
    // A result of 1 is OK. The user page doubles as the sign that source control pages were shown:
    // without it, OK leaves the workspace alone.
    if (dialog->getPageCount() > 0 && dialog->doModal() == 1 && user)
        applyUserSettings(*user);
}

void Harbo::applyUserSettings(const rcs::DlgSettings& user)
{
    // A failure to store the credentials is only logged. The server is still set below, so the new
    // login applies to the open workspace.
    try {
        rcs::ArchiveCredentials::global().update(user.m_server, user.m_userName, user.m_password,
                                                 user.m_rememberPassword);
    } catch (const Throwable& t) {
        log(t.getMessage());
    }
    // The server is set before the archive root is asked for, so that "Archives" gets the tree of
    // the new server and not of the old one.
    m_workspace->setServer(user.m_server, user.m_userName, user.m_password);
    if (auto* viewer = findInterface<IObjectViewer>(m_archivesBrowser.get()))
        viewer->setObject(m_workspace->getRootArchive());
}

} // namespace olv::app

// The one instantiation that matches the extern template in the header. Without it, code that
// relies on that declaration would fail to link.
template class olv::ClassRecord<olv::app::Harbo>;
