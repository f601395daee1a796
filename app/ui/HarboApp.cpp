/*
 * Builds the main window around the workspace pane and turns commands from menus, buttons and keys
 * into actions. Settings are loaded first, then the menus, pane, frame and bars are made, and only
 * then is the last workspace read. A command arrives as text: onCommand runs the application's own
 * ids, and the rest goes to the pane while m_busy stops it from coming straight back. State
 * questions take the same route. Handlers only request a refresh of the command states, which
 * OnIdle carries out. Progress of a find reaches the status bar through the event queue, and
 * closeMainWindow takes everything apart in a fixed order.
 */
#include "app/ui/HarboApp.h"

#include "build/debugger/ui/DebugState.h"

#include "app/AppClasses.h"
#include "app/CommandIds.h"
#include "app/ProgramVersion.h"
#include "app/WebSiteSettings.h"
#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/FindAction.h"
#include "app/ui/Registration.h"

#include "workspace/FileLists.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QShortcut>

namespace olv::app {

using namespace olv::ui;

namespace {

// Positions of the popups in the menu bar, counted from 0. They must follow the menu resource: a
// popup inserted before "Tools" there would shift the numbers here.
constexpr int kMenuFile = 0, kMenuView = 2, kMenuTools = 3, kMenuHelp = 4;
constexpr int kMenuResource = 129, kToolbarBitmap = 1005;
// No command can have the id 0 in these tables, since addItems turns it into a separator.
constexpr int kSeparator = 0; // in the tables below
// Windows virtual key codes. In that scheme a letter key has the code of its capital letter, which
// is why the table below can write 'C' next to these constants.
constexpr int kVkF1 = 0x70, kVkF4 = 0x73, kVkF5 = 0x74;

struct Item {
    int id;
    // Text after a tab shows a key beside the item but does not bind it here. Ctrl+F5 for "Run",
    // for instance, is bound by the entry {kVkF5, true, 1005} in kAccelerators.
    const char* caption;
};

// 2201 and 2202 are Harbo::kRecursive and Harbo::kSettings, which the pane answers itself, so the
// numbers must stay equal to those in its header.
const Item kViewItems[] = {{2200, "View Log"},         {kSeparator, nullptr},   {1101, "View As Text"},
                           {1102, "View Detached"},    {1100, "Properties..."}, {kSeparator, nullptr},
                           {2201, "Recursive"},        {2202, "Settings..."},   {kSeparator, nullptr},
                           {ID_CLOSE_ALL, "Close All"}};

// The Tools menu is split into two tables because completeMenus puts the "Debug" submenu between
// them.
const Item kToolsBeforeDebug[] = {
    {1004, "Compile"}, {1002, "Build"}, {1003, "Stop Build"}, {1005, "Run\tCtrl+F5"}};

const Item kDebugItems[] = {{1050, "Go\tF5"},         {1052, "Insert/Remove Breakpoint\tF9"},
                            {1051, "Stop Debugging"}, {1057, "Break Execution"},
                            {kSeparator, nullptr},    {1053, "Step"},
                            {1054, "Step Into"},      {1055, "Step Out"},
                            {1056, "Run to Cursor"},  {kSeparator, nullptr},
                            {1062, "Modules..."},     {1058, "Threads..."},
                            {1059, "Registers..."},   {1060, "Memory..."},
                            {1061, "Disassembly..."}, {1067, "Console..."}};

// Two items share the caption "Format": 1110 formats the shown object, 1000 runs the
// "format" action over a file or folder.
const Item kToolsAfterDebug[] = {{kSeparator, nullptr},   {1110, "Format"},         {kSeparator, nullptr},
                                 {1012, "Create TAR..."}, {1011, "Create GZIP..."}, {kSeparator, nullptr},
                                 {1000, "Format"},        {1006, "Clean"}};

// Starts with a separator because these items are appended to what the Help menu already holds.
const Item kHelpItems[] = {{kSeparator, nullptr},
                           {ID_WEB_SITE, "Olvani Labs Web Site"},
                           {ID_CHECK_UPDATES, "Check for Software Updates"}};

struct Button {
    int id;
    int image;
    const char* tooltip; // none: added without one
};

// The ids are those of the menu tables, so a button and its menu item take the same path through
// actionPerformed: 1004 is "Compile" in both. The rows appear on the tool bar in this order.
const Button kButtons[] = {
    {ID_NEW_WORKSPACE, 130, "New Workspace"},
    {ID_OPEN_WORKSPACE, 131, "Open Workspace"},
    {-1, -2, nullptr},
    {ID_SAVE, 132, "Save (Ctrl+S)"},
    {ID_SAVE_ALL, 128, "Save All"},
    {-1, -2, nullptr},
    {ID_CUT, 133, "Cut (Ctrl+X)"},
    {ID_COPY, 134, "Copy (Ctrl+C)"},
    {ID_PASTE, 135, "Paste (Ctrl+V)"},
    {-1, -2, nullptr},
    {ID_UNDO, 115, "Undo (Ctrl+Z)"},
    {ID_REDO, 116, "Redo (Ctrl+Y)"},
    {-1, -2, nullptr},
    {ID_PRINT, 136, nullptr},
    {-1, -2, nullptr},
    {ID_FIND, 110, "Find"},
    {ID_FIND_IN_FILES, 111, "Find in Files (Ctrl+F)"},
    {ID_STOP_FIND, 125, "Stop"},
    {-1, -2, nullptr},
    {1102, 140, "View Detached"},
    {1100, 117, "Properties"},
    {1110, 155, "Format"},
    {-1, -2, nullptr},
    {1004, 120, "Compile"},
    {1002, 121, "Build"},
    {1003, 125, "Stop Build"},
    {1005, 122, "Run (Ctrl+F5)"},
    {1050, 123, "Go (F5)"},
    {1052, 124, "Insert/Remove Breakpoint (F9)"},
    {-1, -2, nullptr},
    {2201, 150, "Recursive"},
    {2202, 118, "Settings"},
    {-1, -2, nullptr},
    {ID_HELP, 139, "Help"},
    {ID_CHECK_UPDATES, 99, "Check for Software Updates"},
    {ID_WEB_SITE, 59, "Olvani Labs Web Site"},
    {-1, 138, nullptr},
};

struct Accelerator {
    int virtualKey;
    // Part of the key, so one key can serve two commands: F5 alone sends 1050 and Ctrl+F5 sends
    // 1005.
    bool control;
    int id;
};

// Ctrl+F sends Find in Files although the Edit menu shows Ctrl+F beside "Find...".
const Accelerator kAccelerators[] = {
    {'C', true, ID_COPY},    {'V', true, ID_PASTE},          {'X', true, ID_CUT},
    {'Y', true, ID_REDO},    {'Z', true, ID_UNDO},           {'F', true, ID_FIND_IN_FILES},
    {'H', true, ID_REPLACE}, {kVkF4, false, ID_NEXT_PANE},   {kVkF5, false, 1050},
    {kVkF5, true, 1005},     {'N', true, ID_NEW_WORKSPACE},  {'O', true, ID_OPEN_WORKSPACE},
    {'P', true, ID_PRINT},   {'S', true, ID_SAVE_WORKSPACE}, {kVkF1, false, ID_HELP},
    {kVkF1, true, ID_HELP},
};

// The length N is deduced from the array, so the tables need neither an end marker nor a count
// that must be kept up to date.
template <std::size_t N>
void addItems(Menu* menu, const Item (&items)[N])
{
    for (const Item& item : items) {
        if (item.id == kSeparator)
            MenuHelper::addSeparator(menu);
        else
            MenuHelper::addItem(menu, item.id, item.caption);
    }
}

// Marks the application busy while the pane handles a command or a state question, so that
// what the pane sends back to its default listener, the application, is not handled again.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    // Sets the flag to false and not to its earlier value, so two scopes must not be nested. Both
    // users return early when m_busy is already set, which keeps this true. The destructor also
    // clears the flag when the pane throws.
    ~BusyScope() { m_busy = false; }
    // A copy would clear the flag at its own end while the first scope is still open.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

} // namespace

void openWithDesktop(const String& target)
{
    try {
        // Program and argument are passed as separate elements and not as one command line, so a
        // target with spaces needs no quoting here.
        Runtime::getRuntime().exec(std::vector<String>{"xdg-open", target}, String(), true);
    } catch (const Throwable& t) {
        // A failure to start is shown to the user and goes no further, so the command handlers
        // need no error handling of their own.
        t.showErrorMessage();
    }
}

HarboApp::HarboApp()
{
    // Done in the constructor because buildMainWindow creates the pane and the frame by class
    // name.
    registerAppClasses();
}

HarboApp::~HarboApp()
{
    // This interface belongs to the workspace pane, so it is let go before the pane, and the pane
    // before the frame it stands in.
    m_workspaceFile = nullptr;
    m_paneActions = nullptr;
    m_workspacePane = nullptr;
    m_mainFrame = nullptr;
    m_toolBar = nullptr;
    m_statusBar = nullptr;
}

void HarboApp::buildMainWindow()
{
    registerActionProviders();
    HarboSettings& settings = loadSettings();
    // Must be set before completeMenus, which reads the recent file name through it without a
    // test, and before setWorkspaceFile, which loads nothing without settings.
    m_settings = &settings;

    // The menu bar and the image list belong to the action framework, which refreshes them.
    ObjectActions* actions = ObjectActions::getGlobal();
    // Comes before the menu bar and the image list are fetched, since both are loaded here.
    actions->loadResources(kMenuResource, kToolbarBitmap);
    const Ref<MenuBar> menuBar = actions->getMenuBar();

    m_toolBar = make<JToolBar>();
    m_toolBar->setImageList(actions->getImageList().get());
    actions->addToolBar(m_toolBar.get());

    // Without the pane's class the centre is an empty pane.
    m_workspacePane = createWorkspacePane();
    // The empty container has none of the pane's interfaces. The lookups below then find nothing:
    // no workspace is loaded and m_paneActions becomes the global set.
    if (!m_workspacePane)
        m_workspacePane = make<JContainer>();
    // For Harbo this makes the application the default listener of the pane's ObjectActions.
    // Commands can therefore come back from the pane, which is what m_busy guards against.
    if (auto source = queryInterface<ActionEventSource>(m_workspacePane.get()))
        source->addActionListener(this);

    const Ref<Object> frameObject = createComponent("JFrameAutoClose");
    m_mainFrame = ref_cast<JFrame>(frameObject);
    // A second view of the same object: m_mainFrame is used for what JFrame adds, and this one for
    // the Frame interface.
    Ref<Frame> frame = queryInterface<Frame>(frameObject.get());
    frame->setLayout(make<JDockingLayout>().get());

    completeMenus(menuBar.get());
    if (auto source = queryInterface<ActionEventSource>(menuBar.get()))
        source->addActionListener(this);
    addAccelerators();
    frame->setMenuBar(menuBar.get());
    frame->add(componentOf(m_workspacePane.get()).get(), JBorderLayout::CENTER);

    addToolBarButtons();
    m_toolBar->setActionListener(this);
    m_toolBar->setFont(Font("MS Sans Serif", Font::PLAIN, 9));
    frame->add(m_toolBar.get(), settings.m_strToolbarPos);
    // The saved place decides both the side of the frame and the direction of the bar, so the two
    // calls must be given the same value.
    m_toolBar->setOrientation(JToolBar::orientationFor(settings.m_strToolbarPos));
    m_toolBar->setVisible(settings.showToolBar());

    m_statusBar = make<JStatusBar>();
    m_statusBar->setText("Ready");
    frame->add(m_statusBar.get(), JBorderLayout::SOUTH);
    m_statusBar->setVisible(settings.showStatusBar());

    m_mainFrame->setBounds({settings.m_x, settings.m_y, settings.m_width, settings.m_height});
    m_mainFrame->setFont(Font(settings.m_fontName, Font::PLAIN, settings.m_fontSize));
    frame->setTitle(globalCodeModule().getName());

    // Loads the last workspace at once, so both the pane and the settings must be complete by now.
    setWorkspaceFile(queryInterface<ISaveFile>(m_workspacePane.get()).get());
    auto* viewer = findInterface<IObjectViewer>(m_workspacePane.get());
    // Harbo answers IObjectViewer through its "Workspace" browser, which was given the pane's own
    // ObjectActions. Where no viewer is found, the global actions serve.
    m_paneActions = viewer && viewer->getObjectActions() ? viewer->getObjectActions() : actions;
    // The first refresh is done directly so that the window opens with correct states; later ones
    // are requested and wait for OnIdle.
    m_paneActions->updateState();
    watchFindRuns();
    // The guard holds a plain pointer to the application, so closeMainWindow takes it out before
    // the window goes.
    m_mainFrame->setCloseGuard([this] { return confirmExit(); });
    frame->show();
}

Ref<Object> HarboApp::createWorkspacePane()
{
    return createComponent("Harbo");
}

void HarboApp::closeMainWindow()
{
    // The user has answered for the unsaved files already (or the program is ending anyway).
    if (m_mainFrame)
        m_mainFrame->setCloseGuard(nullptr);
    // A find still running ends before the objects it reports to go.
    FindAction::setProgressListener(nullptr);
    // This only asks the find to stop. The join below waits until its thread has really ended, so
    // the call can block for as long as the find takes to notice.
    FindAction::getGlobal()->requestStop();
    if (const Ref<ActionThread> find = FindAction::getGlobal()->getThread())
        find->join();
    // A debugging session ends with the window: its watch rows are kept and jdb leaves.
    build::endDebugSession();
    // The global ObjectActions were given the bar in buildMainWindow and live on after the window,
    // so the bar is taken out of their care.
    if (m_toolBar)
        ObjectActions::getGlobal()->removeToolBar(m_toolBar.get());
    // Viewers still open in frames of their own (a shown image) go first, while the
    // application they need is there; left to the static list of frames they would outlive it.
    closeOtherFrames();
    // The main frame closes after the others. The test leaves out a frame that is no longer open.
    if (m_mainFrame && m_mainFrame->isOpen())
        m_mainFrame->close();
    // The frame lets go of its components through the event queue.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Extends the menus loaded from the resource: View and Help keep their items and get more at the
// end, while Tools is emptied and built anew.
void HarboApp::completeMenus(MenuBar* menuBar)
{
    Ref<Menu> view = MenuHelper::getPopup(menuBar, kMenuView);
    addItems(view.get(), kViewItems);

    Ref<Menu> tools = MenuHelper::getPopup(menuBar, kMenuTools);
    // Removes position 0 until nothing is left, because the remaining items move up each time.
    // Counting upwards would skip every second one.
    while (MenuHelper::getItemCount(tools.get()) > 0)
        MenuHelper::removeItem(tools.get(), 0);
    addItems(tools.get(), kToolsBeforeDebug);
    Ref<Menu> debug = MenuHelper::newPopup();
    addItems(debug.get(), kDebugItems);
    MenuHelper::addMenu(tools.get(), "Debug", debug.get());
    addItems(tools.get(), kToolsAfterDebug);

    addItems(MenuHelper::getPopup(menuBar, kMenuHelp).get(), kHelpItems);

    // "Recent Workspaces" stands three places before the end of the File menu.
    Ref<Menu> file = MenuHelper::getPopup(menuBar, kMenuFile);
    // The position is counted from the end, so items added at the front of the File menu do not
    // disturb it. With 10 entries this is index 7, the third from last.
    Ref<Menu> recent = MenuHelper::getPopup(file.get(), MenuHelper::getItemCount(file.get()) - 3);
    if (recent) {
        while (MenuHelper::getItemCount(recent.get()) > 0)
            MenuHelper::removeItem(recent.get(), 0);
        // The caption is the whole file name, because openRecentWorkspace uses the label as the
        // path to open. Shortening it for display would break that.
        MenuHelper::addItem(recent.get(), ID_RECENT_WORKSPACE, m_settings->m_fileName);
    }
}

void HarboApp::addToolBarButtons()
{
    for (const Button& b : kButtons) {
        if (b.tooltip)
            m_toolBar->addItem(b.id, b.image, b.tooltip);
        else
            m_toolBar->addItem(b.id, b.image);
        // Both buttons start disabled. showFindProgress switches the Stop button on while a find
        // runs and off again after it.
        if (b.id == ID_PRINT || b.id == ID_STOP_FIND)
            m_toolBar->setItemEnabled(b.id, false);
    }
}

void HarboApp::addAccelerators()
{
    // Commands travel as text, so the number is written out here and parsed again in
    // actionPerformed: 1005 becomes "1005" and then 1005 again.
    for (const Accelerator& a : kAccelerators)
        m_mainFrame->addAccelerator(String::valueOf(a.id), a.virtualKey, a.control, 0);
}

// Copies the window's bounds, the visibility of both bars and the tool bar's place into the
// settings object. It writes no file itself.
void HarboApp::savePlacement()
{
    HarboSettings* settings = m_settings.get();
    // Before buildMainWindow there is nothing to record. Once the frame stands the bars are used
    // without a test, so call this only after the window is fully built.
    if (!settings || !m_mainFrame)
        return;
    const Rectangle bounds = m_mainFrame->getBounds();
    settings->m_x = bounds.x;
    settings->m_y = bounds.y;
    settings->m_width = bounds.width;
    settings->m_height = bounds.height;
    settings->setShowToolBar(m_toolBar->isVisible());
    settings->setShowStatusBar(m_statusBar->isVisible());
    // The layout is asked where the bar stands now, since that may differ from the place it was
    // given at the start. An empty answer keeps the place already saved.
    if (auto* docking = dynamic_cast<JDockingLayout*>(m_mainFrame->getLayout())) {
        const String place = docking->getConstraint(m_toolBar.get());
        if (!place.isEmpty())
            settings->m_strToolbarPos = place;
    }
}

ActionListener* HarboApp::paneListener() const
{
    return findInterface<ActionListener>(m_workspacePane.get());
}

void HarboApp::actionPerformed(ActionEvent& event)
{
    // The pane hands commands it does not handle to its default listener, which is this object.
    // Without this test such a command would go back and forth between the two without end.
    if (m_busy)
        return;
    // Stays 0 when the command is not a number. onCommand then returns false and the text goes on
    // to the pane unchanged.
    int id = 0;
    try {
        id = Integer::parseInt(event.getActionCommand());
    } catch (const Throwable&) {
        // not a command id of the application's: the pane may know it
    }
    if (onCommand(id))
        return;
    if (ActionListener* pane = paneListener()) {
        // Covers only the call to the pane; the application's own commands above run with the flag
        // clear.
        const BusyScope busy(m_busy);
        pane->actionPerformed(event);
    }
}

int HarboApp::getCommandState(const String& command)
{
    // The question has come back from the pane, so nobody knows the command. "None" ends the round
    // trip.
    if (m_busy)
        return STATE_NONE;
    int id = 0;
    try {
        id = Integer::parseInt(command);
    } catch (const Throwable&) {
    }
    // The ids listed first can be used at any time. Those that depend on a window, a bar or a
    // running find are worked out from its present state, and the rest are left to the pane.
    switch (id) {
    case ID_NEW_WORKSPACE:
    case ID_OPEN_WORKSPACE:
    case ID_CLOSE_FILE:
    case ID_SAVE_WORKSPACE:
    case ID_SAVE_WORKSPACE_AS:
    case ID_RECENT_WORKSPACE:
    case ID_ABOUT:
    case ID_EXIT:
    case ID_HELP:
    case ID_CHECK_UPDATES:
    case ID_WEB_SITE:
        return STATE_ENABLED;
    case ID_CLOSE_ALL:
        // The main window is one of the frames counted, so a count of 1 means that nothing else is
        // open and 2 enables the command.
        return JAppContext::get().getFrameCount() <= 1 ? STATE_DISABLED : STATE_ENABLED;
    case ID_VIEW_TOOLBAR:
        return m_toolBar && m_toolBar->isVisible() ? STATE_CHECKED : STATE_ENABLED;
    case ID_VIEW_STATUS_BAR:
        return m_statusBar && m_statusBar->isVisible() ? STATE_CHECKED : STATE_ENABLED;
    case ID_STOP_FIND:
        return FindAction::getGlobal()->isRunning() ? STATE_ENABLED : STATE_DISABLED;
    case ID_FIND_IN_FILES:
        // One find at a time: a second waits until the first ends.
        if (FindAction::getGlobal()->isRunning())
            return STATE_DISABLED;
        // While no find runs the pane decides, because it is also the one that carries the command
        // out.
        break;
    default:
        break;
    }
    auto* pane = findInterface<ActionListenerEx>(m_workspacePane.get());
    if (!pane)
        return STATE_NONE;
    const BusyScope busy(m_busy);
    return pane->getActionState(command);
}

// Returns true when the command is finished here and false when the pane should have it. Cases
// that leave through break reach the refresh request at the end; those that return false skip it.
bool HarboApp::onCommand(int id)
{
    HarboSettings* settings = m_settings.get();
    switch (id) {
    case ID_NEW_WORKSPACE:
        openWorkspace(String());
        break;
    case ID_OPEN_WORKSPACE:
        openWorkspaceDialog();
        break;
    case ID_CLOSE_FILE:
        globalCodeModule().messageBox("File Close");
        break;
    case ID_SAVE_WORKSPACE:
        // A workspace without a file name, whether new or left by a failed load, has nowhere to
        // go, so Save turns into Save As.
        if (settings && !settings->m_fileName.isEmpty())
            saveWorkspace(settings->m_fileName);
        else
            saveWorkspaceAs();
        break;
    case ID_SAVE_WORKSPACE_AS:
        saveWorkspaceAs();
        break;
    case ID_RECENT_WORKSPACE:
        openRecentWorkspace();
        break;
    case ID_ABOUT:
        showAbout();
        break;
    case ID_EXIT:
        // Asked here because quitting does not go through this handler again; a refused answer
        // leaves the program running.
        if (confirmExit())
            JAppContext::get().quit();
        break;
    case ID_HELP:
        openWithDesktop(globalCodeModule().getFullPath() + "/" + kHelpPage);
        break;
    case ID_VIEW_TOOLBAR:
        m_toolBar->setVisible(!m_toolBar->isVisible());
        break;
    case ID_VIEW_STATUS_BAR:
        m_statusBar->setVisible(!m_statusBar->isVisible());
        break;
    case ID_CHECK_UPDATES:
        openWebPage(kUpdatePage);
        break;
    case ID_WEB_SITE:
        openWebPage(String());
        break;
    case ID_CLOSE_ALL:
        closeOtherFrames();
        break;
    case ID_STOP_FIND:
        FindAction::getGlobal()->requestStop();
        break;
    case ID_FIND_IN_FILES:
        // False lets the pane start the search. While one is running the command ends here and has
        // no effect, matching the disabled state given by getCommandState.
        if (!FindAction::getGlobal()->isRunning())
            return false;
        break;
    default:
        return false;
    }
    // The command may have changed what other commands can do. This only requests the refresh,
    // which OnIdle carries out.
    if (m_paneActions)
        m_paneActions->postUpdate();
    return true;
}

void HarboApp::watchFindRuns()
{
    // The main window is the parent, so Qt deletes the shortcut together with it.
    m_stopFind = new QShortcut(QKeySequence(Qt::Key_Escape), m_mainFrame->window());
    m_stopFind->setContext(Qt::WindowShortcut);
    // Esc belongs to the widgets while no find runs.
    m_stopFind->setEnabled(false);
    QObject::connect(m_stopFind, &QShortcut::activated, [] { FindAction::getGlobal()->requestStop(); });
    // Reports may come from the find's own thread, and widgets may be touched only on the main
    // one, so each report is queued with its own copy of the text. The weak reference does not
    // keep the application alive and is tested when the queued call runs, as the application may
    // be gone by then.
    FindAction::setProgressListener([self = Weak<HarboApp>(this)](const String& text) {
        EventQueue::invokeLater(make<RunnableAction>([self, text] {
            if (HarboApp* app = self.get())
                app->showFindProgress(text);
        }));
    });
}

void HarboApp::showFindProgress(const String& text)
{
    // Read when the report is shown and not when it was sent. A report that arrives after the end
    // of the find therefore switches Esc and the Stop button off.
    const bool running = FindAction::getGlobal()->isRunning();
    if (m_statusBar)
        m_statusBar->setText(text.isEmpty() ? String("Ready") : text);
    if (m_stopFind)
        m_stopFind->setEnabled(running);
    if (m_toolBar)
        m_toolBar->setItemEnabled(ID_STOP_FIND, running);
    if (m_paneActions)
        m_paneActions->postUpdate();
}

// Answers whether the program may end. No files modified, or the answer No, means yes; Cancel
// keeps the window open; Yes depends on whether the saving worked.
bool HarboApp::confirmExit()
{
    workspace::ModifiedFiles* modified = m_paneActions ? m_paneActions->getModifiedFiles() : nullptr;
    if (!modified || modified->size() == 0)
        return true;
    const int answer =
        messageBox("Save changes to " + String::valueOf(modified->size()) + " modified file(s)?",
                   globalCodeModule().getName(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO)
        return true;
    // Anything other than Yes or No counts as Cancel, including a box that was simply closed.
    if (answer != IDYES)
        return false;
    // The context is the whole list of modified files, so a single Save All command covers them.
    // With 3 files of which one cannot be saved, 1 stays listed and the exit is refused.
    ActionContext context(modified, m_paneActions.get());
    m_paneActions->doCommand(context, ID_SAVE_ALL);
    // What could not be saved is still listed (and was named to the user): nothing is lost.
    return modified->size() == 0;
}

void HarboApp::openWorkspaceDialog()
{
    Ref<FileDialog> dialog = queryInterface<FileDialog>(createComponent("JFileDialog").get());
    dialog->setFilter(kWorkspaceFilter);
    dialog->setOwner(componentOf(m_mainFrame.get()).get());
    // The name is tested as well, because openWorkspace takes an empty one as the request for a
    // new workspace.
    if (dialog->show() && !dialog->getFile().isEmpty())
        openWorkspace(dialog->getFile());
}

void HarboApp::saveWorkspaceAs()
{
    HarboSettings* settings = m_settings.get();
    Ref<FileDialog> dialog = queryInterface<FileDialog>(createComponent("JFileDialog").get());
    dialog->setFilter(kWorkspaceFilter);
    dialog->setOwner(componentOf(m_mainFrame.get()).get());
    dialog->setMode(FileDialog::SAVE);
    // Proposes the present name, so that confirming the dialog saves to the same file.
    if (settings && !settings->m_fileName.isEmpty())
        dialog->setFile(settings->m_fileName);
    if (!dialog->show() || dialog->getFile().isEmpty())
        return;
    const String name = dialog->getFile();
    // A failed save keeps the workspace under its old name.
    if (saveWorkspace(name) && settings)
        settings->setWorkspaceFile(name);
}

void HarboApp::openRecentWorkspace()
{
    Ref<MenuBar> bar = m_mainFrame ? Ref<MenuBar>(m_mainFrame->getMenuBar()) : nullptr;
    if (!bar)
        return;
    Ref<MenuItem> item =
        MenuHelper::findItem(MenuHelper::getPopup(bar.get(), kMenuFile).get(), ID_RECENT_WORKSPACE);
    // The path is read from the menu label that completeMenus set. An empty label is ignored,
    // since passing it on would start a new workspace.
    if (item && !item->getLabel().isEmpty())
        openWorkspace(item->getLabel());
}

void HarboApp::showAbout()
{
    auto about = make<DialogLayout>();
    about->setTitle("About " + globalCodeModule().getName());
    JFormContainer* form = about->getContainer();
    form->addOkCancelButtons();
    // The button row always comes as a pair; with nothing to cancel in this box, only OK is left
    // visible.
    form->setItemVisible(DialogLayout::IDCANCEL_ITEM, false);
    form->addLabel(globalCodeModule().getName() + " " + kProgramVersion);
    form->addLabel("An IDE and binary-file workbench.");
    about->doModal();
}

void HarboApp::closeOtherFrames()
{
    // Works on a list of its own, because closing a frame can change the one the context keeps.
    // Its references also hold the frames until the loop is done.
    const std::vector<Ref<Object>> frames = JAppContext::get().getFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // The main window is recognised by identity and stays; closeMainWindow closes it
        // afterwards.
        if (it->get() == m_mainFrame.get())
            continue;
        if (Ref<Component> component = componentOf(it->get()))
            component->removeNotify();
    }
}

void HarboApp::openWebPage(const String& page)
{
    const String site = getWebSiteAddress();
    // Without a configured site address the command does nothing. With one, an empty page opens
    // the site itself, and any other page is appended after a slash.
    if (site.isEmpty())
        return;
    openWithDesktop(page.isEmpty() ? site : site + "/" + page);
}

void HarboApp::openWorkspace(const String& fileName)
{
    HarboSettings* settings = m_settings.get();
    // Asking for the name already in the settings does nothing. That includes an empty name while
    // the workspace has no file name.
    if (!m_workspaceFile || !settings || fileName == settings->m_fileName)
        return;
    // Stored before loading, because loadWorkspaceFile takes the name from the settings and not as
    // an argument.
    settings->setWorkspaceFile(fileName);
    loadWorkspaceFile();
}

// Uses m_workspaceFile and the settings without a test; both callers check them first.
void HarboApp::loadWorkspaceFile()
{
    HarboSettings* settings = m_settings.get();
    // After a failed load the name is forgotten, so the next Save asks for one and does not write
    // over the file that could not be read.
    if (!m_workspaceFile->load(settings->m_fileName))
        settings->m_fileName = String();
}

bool HarboApp::saveWorkspace(const String& fileName)
{
    // False as well when the pane offers no ISaveFile, so callers treat that like a failed write.
    return m_workspaceFile && m_workspaceFile->save(fileName);
}

void HarboApp::setWorkspaceFile(ISaveFile* file)
{
    // Kept even when it is null; the other methods test for that.
    m_workspaceFile = file;
    HarboSettings* settings = m_settings.get();
    if (!m_workspaceFile || !settings)
        return;
    loadWorkspaceFile();
    // Passes on the name that is left after loading: the old one if the file opened, an empty one
    // if it did not.
    settings->setWorkspaceFile(settings->m_fileName);
}

bool HarboApp::OnIdle(int count)
{
    // Runs only on the call with count 0 and only when something asked for it. However many
    // commands requested a refresh since the last one, the states are worked out once.
    if (count == 0 && m_paneActions && m_paneActions->getPendingUpdates() > 0)
        m_paneActions->updateState();
    return JWinApp::OnIdle(count);
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::HarboApp>;
