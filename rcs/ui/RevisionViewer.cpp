/*
 * Shows an archive's revisions in a table above a read-only text view. setObject reads the
 * archive, builds one row per delta and hands the rows to the table; a selection there comes back
 * through rowSelected and loads that revision's text. The popup menu's commands come back through
 * actionPerformed, which can show the work file with its differences instead. m_shownRow and
 * m_differences record what was last asked for, so that a repeated selection event does not load
 * the same text again.
 */
#include "rcs/ui/RevisionViewer.h"

#include "rcs/Project.h"
#include "rcs/RcsExpand.h"

#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"
#include "workspace/ui/RevisionDifferences.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Component.h"
#include "platform/ui/GridControl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Splitter.h"

#include <QTableView>

namespace olv::rcs {

namespace {

// Titles and widths (in average characters) of the table's columns.
struct Column {
    const char* title;
    double width;
};
// getCells gives its values in this same order; the two are matched by position only, so a column
// added or moved here needs the same change there.
constexpr Column kColumns[] = {{"Revision", 12},  {"Date", 24},   {"Author", 12},   {"State", 8},
                               {"Locked by", 12}, {"Labels", 16}, {"Branches", 14}, {"Log", 60}};
constexpr int kTableHeight = 180;

// The first line of a log, with " ..." when more follow.
String firstLineOf(const String& log)
{
    const std::string_view text = log.view();
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return log;
    // For "Fix\r\nMore" end is 3 and the search from there finds the 'M', giving "Fix ..."; for
    // "Fix\n" only line ends follow and the result is plain "Fix".
    const bool more = text.find_first_not_of("\r\n", end) != std::string_view::npos;
    return String(std::string(text.substr(0, end))) + (more ? " ..." : "");
}

// The symbolic names bound to exactly that revision, in the archive's order (newest first).
String labelsOf(const DeltaArchive& archive, const String& number)
{
    String labels;
    for (const DeltaArchive::Symbol& symbol : archive.getSymbols())
        if (symbol.revision == number)
            labels = labels.isEmpty() ? symbol.name : labels + ", " + symbol.name;
    return labels;
}

} // namespace

String RevisionRow::toString() const
{
    return m_delta ? m_delta->toString() : String();
}

String RevisionRow::getBranches() const
{
    String branches;
    for (int i = 0; m_delta && i < m_delta->getBranchCount(); ++i) {
        const Delta* first = m_delta->getBranch(i)->getTailDelta();
        if (!first)
            continue;
        const DotNo& number = first->getNumber();
        const String branch = number.left(number.length() - 1);
        branches = branches.isEmpty() ? branch : branches + " " + branch;
    }
    return branches;
}

Ref<VectorObject> RevisionRow::getCells() const
{
    auto cells = make<VectorObject>();
    // A default-constructed row has no delta and so no cells.
    if (!m_delta)
        return cells;
    for (const String& text :
         {m_delta->toString(), m_delta->getDateString(), m_delta->getAuthor(), m_delta->getState(),
          m_delta->getLockedBy(), m_labels, getBranches(), firstLineOf(m_delta->getLog())})
        cells->add(make<ObjectString>(text));
    return cells;
}

// The table of revisions: a row's cells are its own, and its selection and popup requests go
// to the viewer while the viewer lives.
class RevisionViewer::Table : public Extends<Table, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "RevisionViewerTable";

    class Model : public Extends<Model, app::VectorObjectTable> {
    public:
        static constexpr const char* s_className = "RevisionViewerTableModel";
        Ref<VectorObject> getRowValues(Object* object) override
        {
            // Turns a RevisionRow into its cells; other objects keep the base class's handling.
            if (auto* row = dynamic_cast<RevisionRow*>(object))
                return row->getCells();
            return VectorObjectTable::getRowValues(object);
        }
    };

    explicit Table(RevisionViewer* owner) : m_owner(owner)
    {
        setTable(make<Model>());
        configureColumns();
        // Columns count from 1 here, and each width is passed negated: 12 goes in as -12.
        int column = 1;
        for (const Column& c : kColumns)
            setColumnWidth(column++, -c.width);
    }
    // Called by the viewer's destructor. If something else still holds the table, its later events
    // stop at the null checks instead of reaching a destroyed viewer.
    void detach() { m_owner = nullptr; }

    void configureColumns() override
    {
        auto titles = make<VectorString>();
        for (const Column& c : kColumns)
            titles->add(c.title);
        setColumnTitles(titles);
    }
    void itemStateChanged(ui::ItemEvent& event) override
    {
        // The base class handles the event first; rowSelected then asks the grid for its current
        // cell and does not use the event.
        ObjectTableViewer::itemStateChanged(event);
        if (m_owner)
            m_owner->rowSelected();
    }
    void showPopupMenu() override
    {
        if (m_owner)
            m_owner->showPopupMenu();
    }
    void pressEnter() override
    {
        // Enter takes the same path as a selection: it does nothing on a row already shown as
        // text, but brings the text back when differences are shown.
        if (m_owner)
            m_owner->rowSelected();
    }
    // The row of the current cell, from 0; -1 for none.
    int currentRow()
    {
        int row = 0, column = 0;
        // Grid row 1 holds the first revision and gives 0; a current cell in grid row 0 gives -1,
        // the same as no current cell.
        return getGrid() && getGrid()->getCurrentCell(row, column) ? row - 1 : -1;
    }

private:
    RevisionViewer* m_owner;
};

// The table receives this before the viewer's later members, m_text among them, are built, so its
// constructor does no more with the pointer than store it.
RevisionViewer::RevisionViewer()
    : m_table(make<Table>(this)), m_text(make<ui::TextFileViewer>()),
      m_objectActions(app::ObjectActions::getGlobal())
{
    m_text->setReadOnly(true);
    m_splitter = ui::createComponent("JSplitter", this);
    // The splitter is created by class name, so a missing registration shows only at run time.
    // Throwing here keeps a viewer without panes from coming into being.
    const Ref<ui::ISplitter> splitter = queryInterface<ui::ISplitter>(m_splitter.get());
    if (!splitter)
        throw IllegalStateException("RevisionViewer: the class JSplitter is not registered");
    // Two rows and one column: the table goes into pane (0, 0), the text into pane (1, 0).
    splitter->setup(2, 1, nullptr);
    splitter->setPane(0, 0, ui::componentOf(m_table.get()).get());
    splitter->setPane(1, 0, ui::componentOf(m_text.get()).get());
    splitter->setRowHeight(0, kTableHeight);
    splitter->setPosition(1, 0);
    // The tab's focus goes to the table, where the keys and the popup menu choose revisions.
    const Ref<ui::Component> whole = ui::componentOf(m_splitter.get());
    if (ui::JGridControl* grid = m_table->getGrid(); whole && grid && grid->view()) {
        whole->getWidget()->setFocusPolicy(Qt::StrongFocus);
        whole->getWidget()->setFocusProxy(grid->view());
    }
}

RevisionViewer::~RevisionViewer()
{
    m_table->detach();
}

app::ObjectTableViewer* RevisionViewer::getTable() const
{
    return m_table.get();
}

void RevisionViewer::setObjectActions(app::ObjectActions* actions)
{
    m_objectActions = actions;
    m_table->setObjectActions(actions);
}

FileArchive* RevisionViewer::archive() const
{
    // A link is asked for its archive at each call, so the answer follows its present binding.
    // Callers test for null even when m_file is set.
    if (auto* link = dynamic_cast<SourceFile*>(m_file.get()))
        return link->getArchive();
    return dynamic_cast<FileArchive*>(m_file.get());
}

void RevisionViewer::clear()
{
    // File and rows go before the table is emptied, so a selection event raised meanwhile finds no
    // row in getRow and loads nothing.
    m_file = nullptr;
    m_read = nullptr;
    m_rows = nullptr;
    m_shownRow = -1;
    m_differences = false;
    m_table->setObject(nullptr);
    m_text->setText(String());
}

void RevisionViewer::setObject(Object* object)
{
    // clear() releases m_file, which may hold the last reference to the very object being set.
    const Ref<Object> keep(object);
    clear();
    auto* file = dynamic_cast<workspace::DataFile*>(object);
    FileArchive* archive = dynamic_cast<FileArchive*>(file);
    try {
        // A link shows its archive's revisions only once it is bound to one that is there.
        if (auto* link = dynamic_cast<SourceFile*>(file); link && link->resolveArchive(false))
            archive = link->getArchive();
        const Ref<IArchiveStore> store = archive ? archive->getStore() : nullptr;
        if (!store)
            return;
        archive->refreshArchive();
        m_read = store->openArchive(archive);
    } catch (const Throwable&) {
        // An archive that cannot be read has no revisions to show; its commands say why.
        m_read = nullptr;
    }
    // Without a tree the viewer stays empty and m_file unset, whether the read failed or merely
    // gave nothing.
    if (!m_read || !m_read->getTree())
        return;
    // Comes before the table gets the rows, whose cells read each delta's locker.
    m_read->updateLockedBy();
    m_rows = make<VectorObject>();
    for (Delta* delta : logOrder(m_read->getTree()))
        m_rows->add(make<RevisionRow>(Ref<Delta>(delta), labelsOf(*m_read, delta->toString())));
    // Set only after a tree has been read, so getObject answers none for an object that cannot be
    // shown. It must precede showRevisionText, which finds the archive through m_file.
    m_file = file;
    m_table->setObject(m_rows.get());
    if (m_rows->size() > 0) {
        // Grid row 1 is revision row 0. The text is then loaded directly, so the first showing
        // depends neither on a grid being there nor on its selection event.
        if (ui::JGridControl* grid = m_table->getGrid())
            grid->setCurrentCell(1, 1);
        showRevisionText(0);
    }
}

int RevisionViewer::getRevisionCount() const
{
    return m_rows ? m_rows->size() : 0;
}

RevisionRow* RevisionViewer::getRow(int row) const
{
    // Any row out of range gives null, -1 included, so callers may pass currentRow() on unchecked.
    return row >= 0 && row < getRevisionCount() ? dynamic_cast<RevisionRow*>(m_rows->get(row)) : nullptr;
}

void RevisionViewer::showMessage(const String& text)
{
    m_text->setText(text);
}

void RevisionViewer::startShowing(int row, bool differences)
{
    // Recorded before anything is loaded, so a row whose load fails still counts as shown:
    // selecting it again does not retry, while the "View Revision" command does.
    m_shownRow = row;
    m_differences = differences;
    // Differences and markers belong to the lines about to be replaced, so they are taken off
    // first.
    workspace::hideRevisionDifferences(*m_text);
    m_text->removeAllMarkers();
}

Ref<InputStream> RevisionViewer::revisionText(const String& number) const
{
    FileArchive* from = archive();
    const Ref<IArchiveStore> store = from ? from->getStore() : nullptr;
    Ref<InputStream> text = store ? store->getRevision(from, number, nullptr) : nullptr;
    // A missing archive, a missing store and a store that returns no stream all end in this
    // exception; callers get a stream or a throw, never null.
    if (!text)
        throw IOException("the archive cannot be read");
    return text;
}

bool RevisionViewer::showRevisionText(int row)
{
    RevisionRow* shown = getRow(row);
    // Returns with the text view untouched. Once startShowing has run, a failure is written into
    // the view instead.
    if (!shown || !archive())
        return false;
    const String number = shown->getDelta()->toString();
    startShowing(row, false);
    try {
        if (m_text->load(revisionText(number).get()))
            return true;
        showMessage("Revision " + number + " cannot be read.");
    } catch (const Throwable& t) {
        showMessage("Revision " + number + " cannot be read: " + t.getMessage());
    }
    return false;
}

bool RevisionViewer::showDifferences(int row)
{
    RevisionRow* shown = getRow(row);
    auto* link = dynamic_cast<SourceFile*>(m_file.get());
    if (!shown || !archive())
        return false;
    const String number = shown->getDelta()->toString();
    // link is null when the viewer holds an archive itself, which has no work file.
    if (!link || !link->exists()) {
        showMessage("There is no work file to compare revision " + number + " with.");
        return false;
    }
    startShowing(row, true);
    try {
        const Ref<InputStream> work = link->openInputStream();
        if (!work)
            throw IOException("cannot read " + link->getPath());
        // The script that turns the work text into the revision, as the file view compares them.
        const Ref<InputStream> script =
            RcsExpand::diffCheckedOut(link->getFileName(), revisionText(number).get(), work.get(), true);
        // The comparison was given the first stream to read, so the work file is opened again for
        // the text view. The text must be loaded before the differences are drawn on it.
        const Ref<InputStream> shownWork = link->openInputStream();
        if (!shownWork || !m_text->load(shownWork.get()))
            throw IOException("cannot read " + link->getPath());
        // No script leaves the plain work text, which still counts as success.
        if (script)
            workspace::showRevisionDifferences(*m_text, script);
        return true;
    } catch (const Throwable& t) {
        showMessage("Revision " + number + " cannot be compared with " + link->getPath() + ": " +
                    t.getMessage());
    }
    return false;
}

void RevisionViewer::rowSelected()
{
    const int row = m_table->currentRow();
    // With row 2 shown as text, another event for row 2 does nothing; with its differences shown,
    // the same event returns to the text.
    if (row >= 0 && (row != m_shownRow || m_differences))
        showRevisionText(row);
}

void RevisionViewer::showPopupMenu()
{
    const int row = m_table->currentRow();
    if (!getRow(row))
        return;
    const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kCmdShowText, "View Revision");
    ui::MenuHelper::addItem(menu.get(), kCmdShowDifferences, "Differences from Work File");
    // Only a link whose work file exists can be compared; otherwise the command is listed but
    // disabled.
    const bool work = dynamic_cast<SourceFile*>(m_file.get()) && m_file->exists();
    ui::MenuHelper::setState(menu.get(), kCmdShowDifferences, work ? ui::STATE_ENABLED : ui::STATE_DISABLED);
    // Holds the viewer until show returns, in case something that runs meanwhile drops the other
    // references.
    const Ref<Object> keep = keepAlive(this);
    ui::MenuHelper::show(menu.get(), ui::componentOf(m_table.get()).get(), -1, -1, this);
}

void RevisionViewer::actionPerformed(ui::ActionEvent& event)
{
    int id = 0;
    try {
        // The command arrives as text: "1806" parses to kCmdShowText. Text that is not a number is
        // ignored.
        id = Integer::parseInt(event.getActionCommand());
    } catch (const NumberFormatException&) {
        return;
    }
    const int row = m_table->currentRow();
    if (id == kCmdShowText)
        showRevisionText(row);
    else if (id == kCmdShowDifferences)
        showDifferences(row);
}

void registerRevisionViewer(ui::IDocViewerRegistryConfig* config)
{
    // Done even without a config, so the viewer can still be created by its class name.
    registerClass<RevisionRow>();
    registerClass<RevisionViewer>();
    if (!config)
        return;
    // One factory serves both classes. Being static, it outlasts this call whatever the registry
    // does with the bare pointer it is given.
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(RevisionViewer::s_className);
    config->registerClass(&SourceFile::staticClass(), factory.get());
    config->registerClass(&FileArchive::staticClass(), factory.get());
}

} // namespace olv::rcs

// Pairs with the header's extern template declarations: other files rely on the instantiation made
// here.
template class olv::ClassRecord<olv::rcs::RevisionRow>;
template class olv::ClassRecord<olv::rcs::RevisionViewer>;
