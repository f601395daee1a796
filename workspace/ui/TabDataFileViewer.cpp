/*
 * Shows one file on the tabs of a sheet and carries out the editor's commands for it. setFile puts
 * unsaved text of the old file into the list of modified files, clears the views and builds the
 * tabs from the object actions "tokenize", "parse" and "view" and from the viewer registry. The
 * new file is recorded only after that, so text events during the build are not taken for edits.
 * Events of the controls come in through the Listeners object, which the destructor cuts off
 * first. Commands are tried on the viewer, then on the focused pane, then on the object actions.
 */
#include "workspace/ui/TabDataFileViewer.h"

#include "workspace/DataFile.h"
#include "workspace/FileLists.h"
#include "workspace/FileType.h"
#include "workspace/NamedNodes.h"
#include "workspace/ui/EditedText.h"
#include "workspace/ui/EditorDebugger.h"
#include "workspace/ui/RevisionDifferences.h"

#include "app/actions/ActionContext.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"
#include "codemodel/ParsedDocumentTree.h"
#include "parsing/TokenDictionaryVector.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RowTokenizer.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TreeControl.h"

#include <QWidget>

#include <algorithm>
#include <string_view>

namespace olv::workspace {

namespace {

constexpr int kTreeColumnWidth = 200;

// Marks the tabs as being rebuilt for a scope, however it is left.
class BuildingScope {
public:
    // The flag is cleared at the end, not set back to its earlier value, so two scopes on the same
    // flag must not be nested.
    explicit BuildingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BuildingScope() { m_flag = false; }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;

private:
    bool& m_flag;
};

// What a parse tree shows of a result. A tree lists a vector's elements as its top items; a
// result that is a vector without elements (a PNG's model keeps only where its chunks stand)
// would leave the tree blank, so it is shown as its own top item, with its popup menu.
Ref<Object> shownInTree(const Ref<Object>& parsed)
{
    auto* vector = dynamic_cast<VectorObject*>(parsed.get());
    // A null result, a result that is no vector and a vector with elements pass through unchanged;
    // only an empty vector is wrapped.
    if (!vector || vector->size() > 0)
        return parsed;
    auto single = make<VectorObject>();
    single->add(parsed);
    return single;
}

} // namespace

// The tables handed to the controls: the tab sheet's selection, the splitter's panes, the
// editor panes' keys, popups, text state and focus, and the trees' focus. Held by the viewer;
// the controls keep them weakly, so they reach the viewer only while it lives.
class TabDataFileViewer::Listeners
    : public Extends<Listeners, Object, ui::ItemListener, ui::IPaneFactory, ui::IListListener,
                     ui::ActionListener, ui::StateListener, ui::FocusListener> {
public:
    static constexpr const char* s_className = "TabDataFileViewerListeners";
    explicit Listeners(TabDataFileViewer* viewer) : m_viewer(viewer) {}
    // The function that makes a "Binary" tab later holds a reference to this object, so it can
    // outlive the viewer. After detaching, events do nothing and both create methods answer null.
    void detach() { m_viewer = nullptr; }

    void itemStateChanged(ui::ItemEvent& event) override
    {
        with([&](TabDataFileViewer& v) { v.tabSelected(event.getIndex()); });
    }
    Ref<ui::Component> createPane(int row, int column) override
    {
        return m_viewer ? m_viewer->createPane(row, column) : nullptr;
    }
    // The "Binary" tab's view, built when the tab is first shown.
    Ref<ui::Component> createBinaryView(DataFile* file)
    {
        if (!m_viewer)
            return nullptr;
        // Reading the view can run code that lets go of the viewer; this reference keeps it until
        // the call has returned.
        const Ref<Object> keep = keepAlive(m_viewer);
        return m_viewer->createBinaryView(file);
    }
    void keyEvent(ui::KeyEvent& event) override
    {
        with([&](TabDataFileViewer& v) { v.keyPressed(event); });
    }
    void popupRequest(Object* source, ui::Point) override
    {
        with([&](TabDataFileViewer& v) { v.showPopupMenu(source); });
    }
    void enterPressed(Object*) override {}
    void listNotify(Object*, int) override {}
    void actionPerformed(ui::ActionEvent& event) override
    {
        with([&](TabDataFileViewer& v) { v.actionPerformed(event); });
    }
    void stateChanged(Object*) override
    {
        with([](TabDataFileViewer& v) { v.textStateChanged(); });
    }
    void focusGained(ui::FocusEvent&) override
    {
        with([](TabDataFileViewer& v) { v.focusGained(); });
    }
    void focusLost(ui::FocusEvent&) override {}

private:
    template <class F>
    void with(F&& f)
    {
        // Every event passes through here, so the test for a viewer that is gone and the reference
        // that holds it during the call stand in one place. A new event method should use it too.
        if (!m_viewer)
            return;
        const Ref<Object> keep = keepAlive(m_viewer);
        f(*m_viewer);
    }
    TabDataFileViewer* m_viewer;
};

TabDataFileViewer::TabDataFileViewer()
    : m_objectActions(app::ObjectActions::getGlobal()), m_listeners(make<Listeners>(this))
{
    // This editor lives as long as the viewer and is the top left pane of the splitter. Save,
    // breakpoints and revision differences work on it, whichever pane has the focus.
    m_editor = make<ui::TextFileEditor>();
    m_editor->setListListener(m_listeners.get());
    m_editor->addStateListener(m_listeners.get());
    m_editor->addFocusListener(m_listeners.get());

    // The trees are made by class name, so their classes must be registered before a viewer is
    // constructed; otherwise the constructor throws. Two trees have the same class because one
    // serves "ClassView" and the other "Objects".
    m_objectsTree = globalRuntime().createObject("CppJavaTreeViewer");
    m_tokenTree = globalRuntime().createObject("ObjectTreeViewer");
    m_classViewTree = globalRuntime().createObject("CppJavaTreeViewer");
    if (!m_objectsTree || !m_tokenTree || !m_classViewTree)
        throw IllegalStateException(
            "TabDataFileViewer: the classes CppJavaTreeViewer and ObjectTreeViewer are not registered");
    for (Object* tree : {m_objectsTree.get(), m_tokenTree.get(), m_classViewTree.get()}) {
        if (const Ref<ui::Component> component = ui::componentOf(tree))
            component->addFocusListener(m_listeners.get());
        if (auto* control = findInterface<ui::ITreeControl>(tree))
            control->setColumnSetup(-1, kTreeColumnWidth);
    }

    m_tabSheet = ui::createComponent("JTabSheet", this);
    ui::ITabSheet* sheet = getTabSheet();
    // Later methods use the tab sheet without testing it, which rests on this check.
    if (!sheet)
        throw IllegalStateException("TabDataFileViewer: the class JTabSheet is not registered");
    sheet->setTabFont(ui::Font("MS Sans Serif", ui::Font::PLAIN, 10));
    if (auto* selectable = findInterface<ui::ItemSelectable>(m_tabSheet.get()))
        selectable->addItemListener(m_listeners.get());
    if (const Ref<ui::Component> component = ui::componentOf(m_tabSheet.get()))
        component->setFont(ui::Font("Courier New", ui::Font::PLAIN, 10));

    m_splitter = ui::createComponent("JSplitter");
    if (const Ref<ui::ISplitter> splitter = queryInterface<ui::ISplitter>(m_splitter.get())) {
        // The splitter gets its panes by calling createPane on the listeners, so m_listeners and
        // m_editor must exist before this point.
        splitter->setup(2, 2, ui::Point{1, 1}, m_listeners.get());
        splitter->setPosition(0, 0);
    }
}

TabDataFileViewer::~TabDataFileViewer()
{
    // Comes first, so that an event raised while the controls are released below does not reach a
    // viewer that is partly destroyed.
    m_listeners->detach();
    if (m_editor)
        m_editor->setListListener(nullptr);
    m_file = nullptr;
    m_revisionViewer = nullptr;
    m_tabSheet = nullptr;
    m_splitter = nullptr;
}

ui::ITabSheet* TabDataFileViewer::getTabSheet() const
{
    return findInterface<ui::ITabSheet>(m_tabSheet.get());
}

Ref<ui::Component> TabDataFileViewer::createPane(int row, int column)
{
    auto* container = findInterface<ui::IScrollContainer>(m_splitter.get());
    if (row == 0 && column == 0) {
        m_editor->setScrollContainer(container);
        return ui::componentOf(m_editor.get());
    }
    // Further panes show the main editor's document: an edit in one shows in all.
    auto pane = make<ui::TextFileEditor>();
    pane->setListListener(m_listeners.get());
    pane->addStateListener(m_listeners.get());
    pane->addFocusListener(m_listeners.get());
    // The text is taken from the main editor once, at creation, so a pane does not follow the
    // editor to another file's text. clearView therefore resets the splitter when the file
    // changes.
    pane->setTextData(m_editor->getTextData());
    pane->setScrollContainer(container);
    return ui::componentOf(pane.get());
}

Object* TabDataFileViewer::getObject()
{
    return m_file.get();
}

void TabDataFileViewer::setObject(Object* object)
{
    // An object that is not a DataFile becomes null here and empties the viewer.
    setFile(dynamic_cast<DataFile*>(object));
}

void TabDataFileViewer::setObjectActions(app::ObjectActions* actions)
{
    m_objectActions = actions;
    // The revision viewer may not have been made yet; showRevisionTab hands it the actions when it
    // makes it.
    for (Object* viewer : {m_classViewTree.get(), m_objectsTree.get(), m_revisionViewer.get()})
        if (auto* v = findInterface<app::IObjectViewer>(viewer))
            v->setObjectActions(actions);
    if (ui::ITabSheet* sheet = getTabSheet())
        sheet->setImageList(actions ? actions->getImageList().get() : nullptr);
}

bool TabDataFileViewer::setFile(DataFile* file)
{
    // Setting the shown file again keeps its tabs, caret and unsaved text. A file whose tabs
    // failed to build was not recorded, so setting it again does build them anew.
    if (file && file == m_file.get())
        return true;
    // Clearing the views and m_file may drop other references to the new file, so it is held until
    // the method ends.
    const Ref<DataFile> held(file);
    ModifiedFiles* modified = m_objectActions ? m_objectActions->getModifiedFiles() : nullptr;
    // Must run before clearView, which takes the text out of the editor. The list entry shares the
    // text data, and showTextTab finds it there when the file is shown again.
    if (m_file && m_editor->isModified() && modified)
        modified->add(m_file, make<EditedText>(Ref<ui::TextData>(m_editor->getTextData())));
    clearView();
    ui::ITabSheet* sheet = getTabSheet();
    {
        // Removing and adding tabs can change the sheet's selection. While the flag is set
        // tabSelected ignores this, so m_selectedTab keeps the tab the user last chose.
        const BuildingScope building(m_building);
        sheet->removeAllTabs();
        if (!file || !file->exists())
            return false;
        try {
            // The text tab is added first because showLocation goes to tab 0 for the text. The
            // breakpoints come last, as they need the text in the editor and m_textInEditor
            // already set.
            showTextTab(file);
            showParseTab(file);
            showTokenTab(file);
            showViewActionTabs(file);
            showRevisionTab(file);
            showBreakpoints(file);
        } catch (const Throwable& t) {
            // The tabs built so far stay; the viewer holds no file, as for one it cannot show.
            t.showErrorMessage();
            return false;
        }
    }
    if (sheet->getTabCount() == 0)
        return false;
    // The chosen tab carries over from file to file. With tab 4 chosen and a new file that has two
    // tabs, tab 1 is selected and remembered.
    if (m_selectedTab >= sheet->getTabCount())
        m_selectedTab = sheet->getTabCount() - 1;
    sheet->setSelectedIndex(m_selectedTab);
    m_file = file;
    return true;
}

void TabDataFileViewer::clearView()
{
    // The file goes first: the editor's text changing below is not an edit of it.
    m_file = nullptr;
    // Lets go of the text data, which lives on if an entry in the modified files or another pane
    // still holds it.
    m_editor->setTextData(nullptr);
    for (Object* viewer :
         {m_classViewTree.get(), m_objectsTree.get(), m_tokenTree.get(), m_revisionViewer.get()})
        if (auto* v = findInterface<app::IObjectViewer>(viewer))
            v->setObject(nullptr);
    if (auto* splitter = findInterface<ui::ISplitter>(m_splitter.get()))
        splitter->reset();
}

Ref<Object> TabDataFileViewer::performAction(const char* name, DataFile* file)
{
    // Without object actions the answer is null, the same as for an action without a result, so
    // callers need one test for both.
    return m_objectActions ? m_objectActions->performAction(name, file, false) : nullptr;
}

void TabDataFileViewer::addTab(Object* view, const char* caption, int image)
{
    // A view that is no component gets no tab, and nothing is reported.
    if (const Ref<ui::Component> component = ui::componentOf(view))
        getTabSheet()->addTab(component.get(), caption, image);
}

void TabDataFileViewer::showTextTab(DataFile* file)
{
    // The text comes from the first source that has it: unsaved edits, the rows of the "tokenize"
    // result, or a viewer from the registry. The flag says whether the main editor holds the
    // file's text; saveFileAs and the breakpoint methods depend on it.
    m_textInEditor = true;
    ModifiedFiles* modified = m_objectActions ? m_objectActions->getModifiedFiles() : nullptr;
    // Unsaved edits are looked up first, since the other sources would show the file without them.
    if (auto* kept = dynamic_cast<EditedText*>(modified ? modified->getTextData(file) : nullptr)) {
        m_editor->setTextData(kept->getTextData());
        addTab(m_splitter.get(), "View", kViewImage);
        return;
    }
    if (const Ref<TokenizeObject> tokens = ref_cast<TokenizeObject>(performAction("tokenize", file))) {
        auto rows = make<RowTokenizer>();
        rows->setTokens(tokens.get());
        m_editor->setRowTokenizer(rows.get());
        addTab(m_splitter.get(), "View", kViewImage);
        return;
    }
    const Ref<app::IDocViewerRegistry> registry =
        m_objectActions ? m_objectActions->getViewerRegistry() : nullptr;
    // Cleared before the early return below, so the editor does not count as holding the text when
    // no viewer can be made either.
    m_textInEditor = false;
    const Ref<InputStream> in = file->openInputStream();
    if (!registry || !in)
        return;
    const FileType* type = FileType::forObject(*file);
    // A file without a type, or of unknown kind, goes to the default viewer even if its type says
    // it is binary.
    const bool binary = type && type->getKind() != FileKind::Unknown && type->isBinary();
    const Ref<Object> pane =
        binary ? registry->createBinaryViewer(in.get()) : registry->createDefaultViewer(in.get());
    addTab(pane.get(), "View", kViewImage);
}

void TabDataFileViewer::showParseTab(DataFile* file)
{
    // An archive gets no parse tab, and the return before the action spares the parsing.
    if (file->isKindOf("FileArchive"))
        return;
    const Ref<Object> parsed = performAction("parse", file);
    if (!parsed)
        return;
    // The type code picks the tree and the caption together. The tree that is not picked stays
    // empty, as clearView left it.
    const bool classView = isClassViewKind(file->getTypeCode());
    Object* tree = classView ? m_classViewTree.get() : m_objectsTree.get();
    if (auto* viewer = findInterface<app::IObjectViewer>(tree))
        viewer->setObject(shownInTree(parsed).get());
    addTab(tree, classView ? "ClassView" : "Objects", kParseImage);
}

void TabDataFileViewer::showTokenTab(DataFile* file)
{
    Ref<TokenizeObject> tokens = ref_cast<TokenizeObject>(performAction("tokenize", file));
    if (!tokens)
        return;
    // The dictionary takes over the tokens, so they must not be used after this line. They come
    // from a "tokenize" call of their own, apart from the one in showTextTab.
    auto dictionary = make<parsing::TokenDictionaryVector>(std::move(tokens));
    if (auto* viewer = findInterface<app::IObjectViewer>(m_tokenTree.get()))
        viewer->setObject(dictionary.get());
    addTab(m_tokenTree.get(), "Token Dictionary ", kTokenImage);
}

void TabDataFileViewer::showViewActionTabs(DataFile* file)
{
    // The structure view of a large file takes long to read, so it is read when its tab is
    // first shown; should it then give nothing, the tab goes. A smaller file's is read now, and
    // its tab shown only when there is a view.
    if (m_objectActions && file->getSize() >= kBinaryViewReadWhenShown) {
        app::ActionContext context = m_objectActions->makeContext(file);
        // Asks whether the action applies without running it, so a large file for which "view" has
        // no state gets no tab at all.
        if (m_objectActions->getActionState(context, "view") != 0)
            getTabSheet()->addTabMadeWhenShown(
                [listeners = m_listeners, shown = Ref<DataFile>(file)] {
                    return listeners->createBinaryView(shown.get());
                },
                "Binary", kBinaryImage);
    } else if (const Ref<Object> viewed = performAction("view", file)) {
        // A result of performAction proves that m_objectActions is set, so it is used here without
        // a test.
        if (const Ref<Object> viewer = m_objectActions->createViewer(viewed.get()))
            addTab(viewer.get(), "Binary", kBinaryImage);
    }
    const Ref<app::IDocViewerRegistry> registry =
        m_objectActions ? m_objectActions->getViewerRegistry() : nullptr;
    if (const Ref<Object> custom = registry ? registry->createViewerForFile(file->getPath()) : nullptr)
        addTab(custom.get(), "Custom", kCustomImage);
}

Ref<ui::Component> TabDataFileViewer::createBinaryView(DataFile* file)
{
    // This runs when the tab is shown, outside the try block of setFile, so errors must be caught
    // here. After the message the null answer counts as no view.
    try {
        const Ref<Object> viewed = performAction("view", file);
        const Ref<Object> viewer =
            viewed && m_objectActions ? m_objectActions->createViewer(viewed.get()) : nullptr;
        return ui::componentOf(viewer.get());
    } catch (const Throwable& t) {
        t.showErrorMessage();
        return nullptr;
    }
}

void TabDataFileViewer::showRevisionTab(DataFile* file)
{
    // Only archives and source files go on to the revision viewer; for other files the object
    // actions may add tabs of their own to the sheet.
    if (!file->isKindOf("FileArchive") && !file->isKindOf("SourceFile")) {
        if (m_objectActions)
            m_objectActions->addViewerTabs(file, getTabSheet());
        return;
    }
    // The viewer is made when it is first needed and then kept. If the registry has none for the
    // class, the pointer stays null and the next file tries again.
    if (!m_revisionViewer && m_objectActions) {
        // Only a viewer made for exactly the file's class compares its revisions.
        if (const Ref<app::IDocViewerRegistry> registry = m_objectActions->getViewerRegistry())
            m_revisionViewer = registry->createViewerForClass(file->getClass(), false);
        if (auto* viewer = findInterface<app::IObjectViewer>(m_revisionViewer.get()))
            viewer->setObjectActions(m_objectActions);
    }
    auto* viewer = findInterface<app::IObjectViewer>(m_revisionViewer.get());
    if (!viewer)
        return;
    viewer->setObject(file);
    // A viewer that did not take the file answers null here, and then no empty "Revisions" tab
    // appears.
    if (viewer->getObject())
        addTab(m_revisionViewer.get(), "Revisions", kRevisionsImage);
}

int TabDataFileViewer::findTab(const String& caption) const
{
    ui::ITabSheet* sheet = getTabSheet();
    // The caption must match exactly, and "Token Dictionary " ends in a blank. The first match
    // wins; -1 means there is none.
    for (int i = 0; i < sheet->getTabCount(); ++i)
        if (sheet->getTabTitle(i) == caption)
            return i;
    return -1;
}

void TabDataFileViewer::tabSelected(int index)
{
    // Ignores the changes made while setFile rebuilds the tabs, and an index below zero, which
    // stands for no tab.
    if (m_building || index < 0)
        return;
    m_selectedTab = index;
    postUpdate();
}

void TabDataFileViewer::postUpdate()
{
    if (m_objectActions)
        m_objectActions->postUpdate();
}

void TabDataFileViewer::focusGained()
{
    // Command states depend on which pane has the focus, so a change of focus asks for them to be
    // updated.
    postUpdate();
}

void TabDataFileViewer::textStateChanged()
{
    ModifiedFiles* modified = m_objectActions ? m_objectActions->getModifiedFiles() : nullptr;
    // While setFile loads a text, m_file is null, so loading neither adds a file to the modified
    // files nor removes one.
    if (m_file && modified) {
        // The entry follows the editor's modified flag both ways: when the text counts as
        // unmodified again, the file leaves the list.
        if (m_editor->isModified())
            modified->add(m_file, make<EditedText>(Ref<ui::TextData>(m_editor->getTextData())));
        else
            modified->remove(m_file.get());
    }
    postUpdate();
}

void TabDataFileViewer::keyPressed(ui::KeyEvent& event)
{
    // Other keys are not consumed and stay open to further handling.
    if (event.getKeyCode() != ui::KeyEvent::VK_F3)
        return;
    // Find next in the pane the key was pressed in, which holds what that pane's Find looked for.
    auto* pane = dynamic_cast<ui::TextFileViewer*>(event.getSource());
    (pane ? pane : m_editor.get())->doCommand(kCmdFindNext);
    event.consume();
}

void TabDataFileViewer::showPopupMenu(Object* source)
{
    auto* pane = dynamic_cast<ui::TextFileViewer*>(source);
    if (!pane)
        pane = m_editor.get();
    // The editor's own menu, and the viewer's commands that no menu of the program sends.
    Ref<ui::Menu> menu = pane->createPopupMenu();
    ui::MenuHelper::addSeparator(menu.get());
    ui::MenuHelper::addItem(menu.get(), kCmdSave, "Save");
    ui::MenuHelper::addItem(menu.get(), kCmdSaveAs, "Save As...");
    ui::MenuHelper::addItem(menu.get(), kCmdRevisionDiff, "Revision Differences");
    // The viewer answers for the states through getActionState. The chosen item comes back through
    // the listeners to actionPerformed, the path that other commands take too.
    ui::MenuHelper::updateState(menu.get(), this);
    ui::MenuHelper::show(menu.get(), pane, -1, -1, m_listeners.get());
}

ui::TextFileViewer* TabDataFileViewer::textWithFocus() const
{
    // The window's focus, which it keeps while another window is active.
    const Ref<ui::Component> sheet = ui::componentOf(m_tabSheet.get());
    QWidget* area = sheet ? sheet->getWidget() : nullptr;
    QWidget* focus = area ? area->window()->focusWidget() : nullptr;
    // Qt does not count a widget as its own ancestor, so focus on the sheet itself gives null, as
    // does focus outside it.
    if (!focus || !area->isAncestorOf(focus))
        return nullptr;
    return dynamic_cast<ui::TextFileViewer*>(ui::JComponent::fromWidget(focus));
}

ui::TextFileViewer* TabDataFileViewer::paneWithFocus() const
{
    ui::TextFileViewer* text = textWithFocus();
    // All panes of the splitter share one text data object, so comparing it tells them from other
    // text views on the tabs, such as one a registry viewer brings.
    return text && text->getTextData() == m_editor->getTextData() ? text : nullptr;
}

ui::TextFileViewer* TabDataFileViewer::focusedPane() const
{
    ui::TextFileViewer* text = textWithFocus();
    // Falls back to the main editor, so callers get a pane even when the focus is elsewhere.
    return text ? text : m_editor.get();
}

void TabDataFileViewer::actionPerformed(ui::ActionEvent& event)
{
    // A command may lead to the viewer being released, so it is held until the method returns.
    const Ref<Object> keep = keepAlive(this);
    int id = 0;
    try {
        // A command that is not a number leaves the id at 0, which skips doCommand and goes
        // straight to the object actions with the shown file.
        id = Integer::parseInt(event.getActionCommand());
    } catch (const NumberFormatException&) {
    }
    if (id != 0 && doCommand(id))
        return;
    if (!m_objectActions)
        return;
    app::ActionContext context = m_objectActions->makeContext(m_file.get());
    context.component = ui::componentOf(event.getSource()).get();
    m_objectActions->actionPerformed(context, event);
}

bool TabDataFileViewer::doCommand(int id)
{
    // The viewer's own commands answer true even when they could do nothing, for instance without
    // a file, so that actionPerformed does not pass them on.
    switch (id) {
    case kCmdSave:
        saveFile();
        return true;
    case kCmdSaveAs:
        saveFileAs();
        return true;
    case kCmdRevisionDiff:
        toggleRevisionDiff();
        return true;
    case kCmdToggleBreakpoint:
        toggleBreakpoint();
        return true;
    case kCmdRunToCursor:
        runToCursor();
        return true;
    default:
        return focusedPane()->doCommand(id);
    }
}

int TabDataFileViewer::getActionState(const String& command)
{
    // Without the focus in a pane of the main text the answer is no state at all, which is
    // different from disabled.
    if (!paneWithFocus())
        return ui::STATE_NONE;
    int id = 0;
    try {
        id = Integer::parseInt(command);
    } catch (const NumberFormatException&) {
        return ui::STATE_NONE;
    }
    switch (id) {
    case kCmdSave:
        return m_editor->isModified() ? ui::STATE_ENABLED : ui::STATE_DISABLED;
    case kCmdSaveAs:
        return ui::STATE_ENABLED;
    case kCmdRevisionDiff:
        return m_editor->hasInsertedRows() ? ui::STATE_ENABLED : ui::STATE_DISABLED;
    case kCmdRunToCursor:
        // Running to the cursor needs a debugger that is running. If there is one, the case falls
        // through to the file-type test it shares with the breakpoint command.
        if (EditorDebugger* debugger = getEditorDebugger(); !debugger || !debugger->isRunning())
            return ui::STATE_DISABLED;
        [[fallthrough]];
    case kCmdToggleBreakpoint:
        // The source-code family of the file types.
        return m_file && FileType::forObject(*m_file)->getFamily() == 1 ? ui::STATE_ENABLED
                                                                        : ui::STATE_DISABLED;
    default:
        return focusedPane()->getCommandState(id);
    }
}

void TabDataFileViewer::addRowMarker(int row, ui::RowMarker* marker)
{
    m_editor->addRowMarker(row, marker);
}

void TabDataFileViewer::removeRowMarker(int row, ui::RowMarker* marker)
{
    m_editor->removeRowMarker(row, marker);
}

void TabDataFileViewer::removeMarker(ui::RowMarker* marker)
{
    m_editor->removeMarker(marker);
}

void TabDataFileViewer::scrollToRow(int row)
{
    m_editor->scrollToRow(row);
}

void TabDataFileViewer::saveFile()
{
    if (!m_file)
        return;
    if (!m_editor->isModified()) {
        globalCodeModule().messageBox("Work file not modified.");
        return;
    }
    // A file of a tree that cannot change (a mailbox's message) keeps its edits unsaved.
    const Ref<IFileSetActions> actions = m_file->getFileSetActions();
    // All three conditions are needed to refuse: a file without file-set actions or without a
    // parent folder is not held back here.
    if (actions && m_file->getParent() && actions->isReadOnlySet(m_file->getParent())) {
        globalCodeModule().messageBox("Cannot save " + m_file->getPath() + ": Read Only");
        return;
    }
    // The editor writes beside the file and renames over it only once all is written, so a
    // failed save leaves the file, the modified text, its list entry and the caches as they were.
    if (!m_editor->Write(m_file->getPath())) {
        globalCodeModule().messageBox("Cannot save " + m_file->getPath() + ": " + m_editor->getLastError());
        return;
    }
    // Keeps the file for the steps below, since the "clean" action or the events of setModified
    // could change m_file.
    const Ref<DataFile> file = m_file;
    m_editor->setModified(false);
    // Runs after the write, so that what was derived from the old contents is dropped once the new
    // contents are on disk.
    performAction("clean", file.get());
    if (ModifiedFiles* modified = m_objectActions ? m_objectActions->getModifiedFiles() : nullptr)
        modified->remove(file.get());
    postUpdate();
}

void TabDataFileViewer::saveFileAs()
{
    if (!m_file)
        return;
    const Ref<ui::FileDialog> dialog = queryInterface<ui::FileDialog>(ui::createComponent("JFileDialog"));
    if (!dialog)
        return;
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFile(m_file->getFileName());
    dialog->setDirectory(m_file->getDirectory());
    dialog->show();
    const String chosen = dialog->getFile();
    // An empty name means that no file was chosen, and nothing is written.
    if (chosen.isEmpty())
        return;
    if (!m_textInEditor || !m_editor->isModified()) {
        // A viewer of the file's kind shows it, or the editor holds it unchanged: the file's
        // bytes are copied, line ends and all.
        try {
            const Ref<InputStream> in = m_file->openInputStream();
            // A missing stream is turned into an exception so that failed reading and failed
            // writing end in the same message.
            if (!in)
                throw IOException("the file cannot be read");
            // The whole file is read before the target is written, so choosing the file's own path
            // does not cut it short while it is being read.
            writeFileAtomically(chosen, readAll(*in));
        } catch (const Throwable& e) {
            globalCodeModule().messageBox("Cannot save " + chosen + ": " + e.getMessage());
        }
        return;
    }
    const bool wasModified = m_editor->isModified();
    if (!m_editor->Write(chosen))
        globalCodeModule().messageBox("Cannot save " + chosen + ": " + m_editor->getLastError());
    performAction("clean", m_file.get());
    // A copy went elsewhere: the shown file is as unsaved as it was.
    if (wasModified)
        m_editor->setModified(true);
}

ui::RowMarker* TabDataFileViewer::diffMarker()
{
    return revisionDiffMarker();
}

ui::RowMarker* TabDataFileViewer::breakpointMarker()
{
    // Markers are removed by this pointer, so every call must hand out the same object. It is made
    // on the first call and kept until the program ends.
    static const Ref<ui::RowMarker> marker = make<ui::RowMarker>(ui::RowMarker::STYLE_DOT, 0x80);
    return marker.get();
}

void TabDataFileViewer::showBreakpoints(DataFile* file)
{
    EditorDebugger* debugger = getEditorDebugger();
    // Takes the file as a parameter because setFile calls this before m_file is set.
    if (!m_textInEditor || !file || !debugger)
        return;
    for (int line : debugger->getBreakpointLines(file->getPath()))
        m_editor->addRowMarker(line - 1, breakpointMarker());
}

String TabDataFileViewer::getBreakpointObject(int line)
{
    EditorDebugger* debugger = getEditorDebugger();
    if (!m_file || !debugger)
        return {};
    // Parsing is handed over as a function, so its cost arises only if the debugger asks for the
    // result.
    return debugger->getBreakpointObject(*m_file, line,
                                         [this] { return performAction("parse", m_file.get()); });
}

bool TabDataFileViewer::caretBreakpoint(int& line, String& object)
{
    line = m_editor->getCaretPos().y + 1;
    object = getBreakpointObject(line);
    if (object.isEmpty()) {
        ui::beep();
        return false;
    }
    return true;
}

void TabDataFileViewer::toggleBreakpoint()
{
    int line = 0;
    String object;
    EditorDebugger* debugger = getEditorDebugger();
    // The order of the tests matters: caretBreakpoint stands last, so its beep sounds only when
    // there is a debugger and the editor holds the text.
    if (!debugger || !m_file || !m_textInEditor || !caretBreakpoint(line, object))
        return;
    // The debugger keeps the breakpoints and answers whether one is set now; the marker merely
    // follows that answer, on the same row numbering as in showBreakpoints.
    if (debugger->toggleBreakpoint(m_file->getPath(), object, line))
        m_editor->addRowMarker(line - 1, breakpointMarker());
    else
        m_editor->removeRowMarker(line - 1, breakpointMarker());
    m_editor->repaintMarkers();
}

void TabDataFileViewer::runToCursor()
{
    int line = 0;
    String object;
    EditorDebugger* debugger = getEditorDebugger();
    if (!debugger || !m_file || !m_textInEditor || !caretBreakpoint(line, object))
        return;
    // A debugger that is not running is left alone. The position is checked before this, so a line
    // without a breakpoint object still beeps.
    if (debugger->isRunning())
        debugger->runToCursor(object, line);
}

void TabDataFileViewer::toggleRevisionDiff()
{
    if (!m_file)
        return;
    // Inserted rows show that differences are on display, and the command then takes them away
    // instead of reading a script.
    if (m_editor->hasInsertedRows()) {
        hideRevisionDifferences(*m_editor);
        return;
    }
    auto* named = dynamic_cast<NamedDataFile*>(m_file.get());
    // Only a NamedDataFile can open a revision; other files take the same path as a missing
    // script.
    const Ref<InputStream> script = named ? named->openRevision(String()) : nullptr;
    if (!script) {
        globalCodeModule().messageBox("File has not changed");
        return;
    }
    showRevisionDifferences(*m_editor, script);
}

ui::TextFileViewer* TabDataFileViewer::firstTabText() const
{
    ui::ITabSheet* sheet = getTabSheet();
    ui::Component* first = sheet->getTabCount() > 0 ? sheet->getTabComponent(0) : nullptr;
    if (!first)
        return nullptr;
    // The splitter is not a text view itself, so its tab is answered with the main editor. Any
    // other first tab counts only if its object is a text viewer, so a picture, for example, gives
    // null.
    if (first == ui::componentOf(m_splitter.get()).get())
        return m_editor.get();
    return dynamic_cast<ui::TextFileViewer*>(objectOf(first));
}

namespace {

// The characters of a UTF-8 row before a byte offset.
int charactersBefore(const String& row, int byteColumn)
{
    // In UTF-8 each character has exactly one byte that is not of the form 10xxxxxx, and those are
    // counted. For "aéb" and offset 3 the bytes are a and the two of é, which gives 2. A negative
    // offset gives 0, and one past the end counts the whole row.
    const std::string_view bytes = row.view().substr(0, static_cast<std::size_t>(std::max(0, byteColumn)));
    return static_cast<int>(std::count_if(
        bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

void TabDataFileViewer::showLocation(Object* location)
{
    // A line (from 1), or a file location with the line and a byte column in it.
    auto* place = dynamic_cast<app::FileLocationLogItem*>(location);
    auto* line = dynamic_cast<Integer*>(location);
    if (!line && !place)
        return;
    // The tab is selected before the text is looked up, so it comes to the front even when it has
    // no text view and the method stops there.
    getTabSheet()->setSelectedIndex(0);
    ui::TextFileViewer* text = firstTabText();
    if (!text)
        return;
    const int n = place ? place->m_lineNumber : line->intValue();
    const int rows = text->getRowsPerPage();
    const int top = text->getTopRow();
    // Only a line near the edge of the page, or off it, brings the page round it.
    if (n < top + 4 || n > top + rows - 4)
        text->setTopRow(std::max(0, n - rows / 2));
    const int column =
        place && place->m_col > 0 ? charactersBefore(text->getRowString(n - 1), place->m_col) : 0;
    text->setSelection(std::max(0, n - 1), column);
    text->setVisible(true);
    text->requestFocus();
}

void TabDataFileViewer::registerClass()
{
    olv::registerClass<EditedText>();
    olv::registerClass<TabDataFileViewer>();
}

void registerDataFileViewer(ui::IDocViewerRegistryConfig* config)
{
    // The classes are registered even without a config, so that the viewer can still be made by
    // name.
    TabDataFileViewer::registerClass();
    if (!config)
        return;
    // The static reference keeps the factory alive after this call, and repeated calls enter the
    // same one.
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(TabDataFileViewer::s_className);
    config->registerClass(&DataFile::staticClass(), factory.get());
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::TabDataFileViewer>;
