/*
 * Drives the main window from a list of script steps and prints to standard output what the window
 * shows after each one. A timer first waits until the window is exposed; then the modal hooks are
 * installed and the steps run one by one. After a step the same timer polls observe() until the
 * picture has stopped changing, report() prints it, and the next step starts. Answer steps merely
 * queue a reply that a hook takes when a dialog opens, so they have to stand before the step that
 * opens it. A step that throws, or a wait that runs out, ends the program.
 */
#include "app/ui/StartupAutomation.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/GraphViewer.h"
#include "app/ui/HarboApp.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TreeControl.h"
#include "resources/ResourceModel.h"
#include "resources/ui/DialogBuilder.h"
#include "workspace/DataFile.h"
#include "workspace/FileLists.h"
#include "workspace/FileSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include <unistd.h>

namespace olv::app {
namespace {

using Kind = StartupStep::Kind;

// A step has settled when what the report shows stays the same this long; actions that
// post their results later (log lines, views) are seen that way without knowing them.
constexpr int kPollMs = 25;
// About twelve polls of 25 ms have to look the same. pauseInDialog() uses the same span as the
// time a dialog gets to be drawn.
constexpr int kQuietMs = 300;
// Counted from the start of the step. Past it, a window that keeps changing or stays busy no
// longer holds the script back, so such a step costs about 30 seconds and is then reported as it
// stands.
constexpr qint64 kSettleLimitMs = 30000;
// fail() hands this to quit(). A script that runs to its end does not quit by itself.
constexpr int kFailedExitCode = 3;

// Each line is flushed at once, because standard output is block-buffered on a pipe and a program
// reading along would otherwise wait for lines already written, such as "paused".
void say(const std::string& line)
{
    std::fputs(("olvani: " + line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The object must not be null; describeView() and describeSelection() test for that before they
// call.
std::string classNameOf(Object* object)
{
    return object->getClass()->getClassName().str();
}

// The tree the select steps walk: the visible tree control of a file-set tree viewer (the
// workspace browser's), else, while the workspace pane shows a tab whose page is another tree
// viewer (the "ODBC" tab), that tab's tree.
ui::JTreeControl* workspaceTree(QWidget* window, QWidget* pane)
{
    // A fallback, which is why the loop goes on after setting it: a file-set tree found later in
    // the list still wins.
    ui::JTreeControl* paneTree = nullptr;
    for (QTreeView* view : window->findChildren<QTreeView*>()) {
        auto* control = dynamic_cast<ui::JTreeControl*>(ui::JComponent::fromWidget(view));
        Object* owner = control ? control->getControllingObject() : nullptr;
        // Trees on hidden tabs are also among the children, so visibility decides. A tree without
        // a controlling object cannot be told apart by class and is passed over too.
        if (!view->isVisible() || !owner)
            continue;
        if (owner->isKindOf("FileSetTreeViewer"))
            return control;
        // The first match is kept, and it has to lie inside the workspace pane; an object tree
        // elsewhere in the window is not taken for the script's tree.
        if (!paneTree && pane && pane->isAncestorOf(view) && owner->isKindOf("ObjectTreeViewer"))
            paneTree = control;
    }
    return paneTree;
}

// The component beside the tree: pane (0, 1) of the splitter whose first pane holds it.
ui::Component* viewBeside(ui::JTreeControl& tree)
{
    // Climbs from the tree towards the window and stops at the nearest splitter that has the tree
    // in pane (0, 0). A splitter that holds the tree in another pane is passed over. The result
    // can be null, and the callers allow for it.
    for (QWidget* w = tree.getWidget()->parentWidget(); w; w = w->parentWidget()) {
        auto* splitter = dynamic_cast<ui::JSplitter*>(ui::JComponent::fromWidget(w));
        ui::Component* first = splitter ? splitter->getPane(0, 0) : nullptr;
        if (first && first->getWidget() && first->getWidget()->isAncestorOf(tree.getWidget()))
            return splitter->getPane(0, 1);
    }
    return nullptr;
}

// The tab sheet that is the view beside the tree, or none.
ui::JTabSheet* tabSheetOf(ui::Component* view)
{
    return dynamic_cast<ui::JTabSheet*>(view);
}

std::string trimmedCaption(const String& caption)
{
    // Strips blanks but no tabs. For "  Class View " the first other character is at 2 and the
    // last at 11, so 10 characters are kept; a caption of nothing but blanks gives an empty
    // string.
    std::string text = caption.str();
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A menu caption as a script names it: no '&', nothing from the tab on, no blanks around.
std::string menuCaption(const String& label)
{
    // "&Save\tCtrl+S" becomes "Save". Without a tab, find() gives npos and the whole label is
    // kept. Every '&' goes, doubled ones too, so "Cut && Paste" has to be written in a script with
    // two blanks and no '&'.
    std::string text = label.str();
    text = text.substr(0, text.find('\t'));
    std::erase(text, '&');
    return trimmedCaption(String(text));
}

// The command of the enabled item reached through the captions from `level` on, or 0, with
// the captions of the menu where the path failed in `there`.
int commandOf(ui::JMenu& menu, const std::vector<String>& path, std::size_t level, std::string& there)
{
    // `path` must hold an entry at `level`; choose() makes sure of it by turning an empty path
    // away first.
    const std::string wanted = path[level].str();
    for (int i = 0; i < menu.getItemCount(); ++i) {
        // The first sub-menu with the caption settles this level, with no return to later entries
        // of the same name. A path that ends on a sub-menu gives 0 here, but choose() has already
        // handled that case through subMenuAt().
        if (const Ref<ui::JMenu> popup = menu.getPopup(i); popup && menuCaption(popup->getLabel()) == wanted)
            return level + 1 < path.size() ? commandOf(*popup, path, level + 1, there) : 0;
        const Ref<ui::MenuItem> item = menu.getItem(i);
        // An item counts just for the last caption of the path. A disabled one does not match, so
        // the search goes on and the item turns up in the failure list marked "(disabled)".
        if (item && level + 1 == path.size() && menuCaption(item->getLabel()) == wanted && item->isEnabled())
            return item->getCommandId();
    }
    // The same string is passed down the recursion, so it ends up describing the menu where the
    // search stopped: for "Open > Editor" with no "Editor" inside "Open", the entries of "Open"
    // are listed and not those of the outer menu.
    there.clear();
    for (int i = 0; i < menu.getItemCount(); ++i) {
        std::string caption;
        if (const Ref<ui::JMenu> popup = menu.getPopup(i))
            caption = menuCaption(popup->getLabel()) + " >";
        else if (const Ref<ui::MenuItem> item = menu.getItem(i))
            caption = menuCaption(item->getLabel()) + (item->isEnabled() ? "" : " (disabled)");
        // Entries without a caption are left out of the list.
        if (!caption.empty())
            there += (there.empty() ? "" : ", ") + caption;
    }
    return 0;
}

// The sub-menu the whole path leads to, or none.
ui::JMenu* subMenuAt(ui::JMenu& menu, const std::vector<String>& path, std::size_t level = 0)
{
    // Compares cleaned captions, as commandOf() does, and follows the first match at each level.
    // The result is a plain pointer, so it is good for as long as the parent menu keeps that
    // sub-menu.
    for (int i = 0; i < menu.getItemCount(); ++i)
        if (const Ref<ui::JMenu> popup = menu.getPopup(i);
            popup && menuCaption(popup->getLabel()) == path[level].str())
            return level + 1 < path.size() ? subMenuAt(*popup, path, level + 1) : popup.get();
    return nullptr;
}

// The captions of the tabs, and the selected one.
std::string describeTabs(ui::JTabSheet& sheet)
{
    // The titles are joined as they are, for example "Files | Classes", without the trimming that
    // selectTab() applies. Which tab is selected is recorded separately by observe().
    std::string out;
    for (int i = 0; i < sheet.getTabCount(); ++i)
        out += (i ? " | " : "") + sheet.getTabTitle(i).str();
    return out;
}

// The classes of the view and of the components inside it, each once, outermost first.
// "<name> <left> <top> <width> <height>" of each node box of the class diagrams on screen,
// as the layout has them at this moment.
std::vector<std::string> shownDiagramNodes(QWidget* window)
{
    std::vector<std::string> out;
    if (!window)
        return out;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        auto* viewer = dynamic_cast<GraphViewer*>(ui::JComponent::fromWidget(child));
        // fromWidget() may lead from an inner widget to the viewer around it. Asking that the
        // child be the viewer's own widget counts each diagram once.
        if (!viewer || viewer->getWidget() != child || !child->isVisible())
            continue;
        GraphModel* model = viewer->getModel();
        // Held while all nodes of this model are read, so that a layout working under the same
        // lock cannot move some of the boxes halfway through.
        SyncLock lock(model->sync());
        for (int i = 0; i < model->nnodes(); ++i) {
            const GraphNode& n = model->node(i);
            if (n.width <= 0 || n.height <= 0)
                continue; // not drawn
            // A node's x and y are its centre, and the report wants the top left corner: a 40 by
            // 20 box centred at (100, 50) is written as "80 40 40 20". The casts drop fractions.
            out.push_back(n.shownText().str() + " " + std::to_string(static_cast<int>(n.x - n.width / 2)) +
                          " " + std::to_string(static_cast<int>(n.y - n.height / 2)) + " " +
                          std::to_string(static_cast<int>(n.width)) + " " +
                          std::to_string(static_cast<int>(n.height)));
        }
    }
    return out;
}

// The cells of a table row, or its titles for row -1, after the row header, " | " between.
std::string tableLine(const QAbstractItemModel& model, int row)
{
    // Column 0 is the row header and is skipped, so the separator starts with column 2. A table
    // that has just that one column gives an empty line.
    std::string cells;
    for (int column = 1; column < model.columnCount(); ++column) {
        const QVariant text =
            row < 0 ? model.headerData(column, Qt::Horizontal) : model.index(row, column).data();
        cells += (column > 1 ? " | " : "") + text.toString().toStdString();
    }
    return cells;
}

// The rows of the table that has the focus, the first hundred at most.
std::vector<std::string> focusedTableRows(QWidget* window)
{
    std::vector<std::string> out;
    // qobject_cast passes null through, so a missing window, no focus, or a focus on something
    // other than a table all lead to an empty list.
    auto* table = qobject_cast<QTableView*>(window ? window->focusWidget() : nullptr);
    QAbstractItemModel* model = table ? table->model() : nullptr;
    constexpr int kShownRows = 100;
    for (int row = 0; model && row < std::min(model->rowCount(), kShownRows); ++row)
        out.push_back(tableLine(*model, row));
    return out;
}

// The titles of each table shown in the view.
std::vector<std::string> shownTableTitles(ui::Component* view)
{
    std::vector<std::string> out;
    QWidget* widget = view ? view->getWidget() : nullptr;
    if (!widget)
        return out;
    // findChildren() does not include the widget it is called on. A view that is itself a table is
    // therefore added by hand, in front.
    QList<QTableView*> tables = widget->findChildren<QTableView*>();
    if (auto* self = qobject_cast<QTableView*>(widget))
        tables.prepend(self);
    for (QTableView* table : tables)
        if (table->isVisible() && table->model())
            out.push_back(tableLine(*table->model(), -1));
    return out;
}

std::string describeView(ui::Component* view)
{
    // Collects class names from the controlling objects as well as the components, since a viewer
    // object and the control it drives can be two different objects.
    if (!view || !view->getWidget())
        return "none";
    std::vector<std::string> names;
    const auto add = [&](Object* object) {
        if (!object)
            return;
        const std::string name = classNameOf(object);
        // A linear search instead of a set keeps the names in the order they were first met, which
        // makes the line comparable from run to run.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    add(view->getControllingObject() ? view->getControllingObject() : objectOf(view));
    for (QWidget* child : view->getWidget()->findChildren<QWidget*>()) {
        ui::JComponent* component = ui::JComponent::fromWidget(child);
        // Skips inner widgets for which fromWidget() returns the component around them; each
        // component is taken at its own widget.
        if (component && component->getWidget() == child) {
            add(component->getControllingObject());
            add(component);
        }
    }
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out;
}

std::string describeSelection(Object* object)
{
    // Files and folders are given by path, so two files of the same name in different folders stay
    // distinct; other objects are given by their own text. The "none" for null matters to
    // runNextStep(), which relies on this result not being empty.
    if (!object)
        return "none";
    std::string path;
    if (auto* file = dynamic_cast<workspace::DataFile*>(object))
        path = file->getPath().str();
    else if (auto* set = dynamic_cast<workspace::FileSet*>(object))
        path = set->getPath().str();
    else
        path = object->toString().str();
    return classNameOf(object) + " " + path;
}

// Depth first, each item ahead of its children, so the flat list reads like the fully opened log.
// report() uses positions in this list to tell which lines it has printed.
void flattenLog(const std::vector<Ref<LogItem>>& items, std::vector<std::string>& lines)
{
    for (const Ref<LogItem>& item : items) {
        lines.push_back(item->toString().str());
        flattenLog(item->getChildren(), lines);
    }
}

// Cancel leaves the switch and shares the final return with values outside the enumeration, so an
// unexpected button declines instead of agreeing.
int answerCode(StartupStep::Button button)
{
    switch (button) {
    case StartupStep::Button::Ok:
        return ui::IDOK;
    case StartupStep::Button::Yes:
        return ui::IDYES;
    case StartupStep::Button::No:
        return ui::IDNO;
    case StartupStep::Button::Cancel:
        break;
    }
    return ui::IDCANCEL;
}

// Used for the report line alone. A code other than OK, Yes or No is printed as "cancel".
const char* answerName(int code)
{
    switch (code) {
    case ui::IDOK:
        return "ok";
    case ui::IDYES:
        return "yes";
    case ui::IDNO:
        return "no";
    default:
        return "cancel";
    }
}

// The script's state machine, run by one timer on the message loop. Between steps it holds no call
// open, so the window works normally while a step settles. The step in progress is m_steps[m_next
// - 1], because m_next moves on before the step runs.
class StartupAutomation : public QObject {
public:
    // The application object of Qt becomes the parent and deletes this one, so nobody else has to
    // keep or free it. QCoreApplication must exist by now, and `application` has to stay alive for
    // as long as steps run.
    StartupAutomation(HarboApp& application, std::vector<StartupStep> steps)
        : QObject(QCoreApplication::instance()), m_application(application), m_steps(std::move(steps))
    {
        // The short interval serves the wait for the window; waitForWindow() raises it to kPollMs.
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { waitForWindow(); });
        m_timer.start();
        // Preview windows go while the application is still there to take them down.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { m_previews.clear(); });
    }
    // The hooks hold lambdas that capture this object. Resetting them keeps a dialog opened later
    // from calling into a destroyed object.
    ~StartupAutomation() override { ui::modalHooks() = ui::ModalHooks(); }

private:
    // Null while the application has no frame. That can be so before the window is built and again
    // during shutdown, so the callers test it.
    QWidget* mainWindow() const
    {
        ui::JFrame* frame = m_application.getMainFrame();
        return frame ? frame->window() : nullptr;
    }

    void waitForWindow()
    {
        QWidget* window = mainWindow();
        // The native window handle does not exist until the window is created, and exposure comes
        // later still. Steps that depend on visible, focusable controls have to wait for it.
        if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        // The same timer is used again for settle(). Without the disconnect both handlers would
        // run at every tick.
        m_timer.disconnect();
        m_timer.stop();
        // Has to come before the first step, since that step may already open a dialog that waits
        // for an answer.
        installHooks();
        say("main window shown");
        connect(&m_timer, &QTimer::timeout, this, [this] { settle(); });
        // Sets the interval and no more; runNextStep() starts the timer once a step has something
        // to settle. With an empty script it stays stopped.
        m_timer.setInterval(kPollMs);
        runNextStep();
    }

    // Each hook stands in for a modal window and takes the oldest answer queued for its kind. With
    // none queued it prints an "unanswered" line and returns, so a script does not hang on a
    // dialog nobody foresaw.
    void installHooks()
    {
        ui::ModalHooks& hooks = ui::modalHooks();
        hooks.fileDialog = [this](ui::FileDialog&) {
            return takeName(m_fileAnswers, "file");
        };
        hooks.dirDialog = [this](const String&) {
            return takeName(m_folderAnswers, "folder");
        };
        hooks.messageBox = [this](const String& text, const String&, int) {
            // Cancel is the reply when no answer is queued, so an unexpected question such as
            // saving files at exit is not agreed to.
            int code = ui::IDCANCEL;
            if (m_messageAnswers.empty()) {
                say("unanswered message box");
            } else {
                code = m_messageAnswers.front();
                m_messageAnswers.pop_front();
            }
            say("message " + text.str() + " -> " + answerName(code));
            return code;
        };
        hooks.dialog = [this](ui::DialogLayout& dialog) {
            // A find dialog takes a find answer first. When that queue is empty it is treated like
            // any other dialog and can be filled by a form answer.
            if (dynamic_cast<ui::DlgFind*>(&dialog) && !m_findAnswers.empty()) {
                answerFind(dialog);
                return;
            }
            if (m_formAnswers.empty()) {
                say("unanswered dialog");
                return;
            }
            // Taken out of the queue before the form is filled, because a "pause" or "press" item
            // can lead to another dialog while this one is open, and that dialog must find the
            // next answer in front.
            const std::vector<String> items = std::move(m_formAnswers.front());
            m_formAnswers.pop_front();
            answerForm(dialog, items);
        };
        hooks.popupMenu = [this](ui::Menu& menu) {
            return choose(menu);
        };
    }

    void answerFind(ui::DialogLayout& dialog)
    {
        const String text = m_findAnswers.front();
        m_findAnswers.pop_front();
        // An empty find text is the script's way to cancel the dialog.
        if (text.isEmpty()) {
            dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
            return;
        }
        // The text has to be in place before OK is pressed, since the button ends the dialog.
        dialog.setText(ui::DlgFind::ITEM_TEXT, text);
        dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
    }

    // Fills the dialog's controls as the items say and ends it with OK or Cancel.
    void answerForm(ui::DialogLayout& dialog, const std::vector<String>& items)
    {
        auto* tabs = dynamic_cast<ui::JTabDialog*>(&dialog);
        // Numbers in the items refer to controls of this page. It starts as the dialog itself and
        // changes with each "page" item, so the order of the items matters.
        ui::DialogLayout* page = &dialog;
        bool ok = true;
        for (const String& item : items) {
            if (item == "pause") {
                pauseInDialog();
            } else if (item == "cancel") {
                // Just noted here. The items after it are still carried out, and Cancel is pressed
                // at the very end.
                ok = false;
            } else if (item.startsWith("press ")) {
                // The number behind substring is the length of the prefix: 6 for "press ", and 5
                // for "page " below.
                pressControl(*page, item.substring(6));
            } else if (item.startsWith("page ")) {
                page = turnToPage(tabs, item.substring(5));
                if (!page) {
                    say("form: no page " + item.substring(5).str());
                    // After an unknown page the items go to the dialog itself, not to the page
                    // that was current before.
                    page = &dialog;
                }
            } else {
                fillControl(*page, item);
            }
        }
        // Printed before the button is pressed, while the dialog is still open to give its title.
        say("form " + dialog.getTitle().str() + " -> " + (ok ? "ok" : "cancel"));
        dialog.pressButton(ok ? ui::DialogLayout::IDOK_ITEM : ui::DialogLayout::IDCANCEL_ITEM);
    }

    static ui::DialogLayout* turnToPage(ui::JTabDialog* tabs, const String& caption)
    {
        // Null for a dialog without tabs, so a "page" item there is reported as a missing page.
        if (!tabs)
            return nullptr;
        for (int i = 0; i < tabs->getPageCount(); ++i)
            if (tabs->getTabSheet()->getTabTitle(i) == caption) {
                // The tab is really selected, so the page is on screen when a later item fills,
                // presses or pauses.
                tabs->getTabSheet()->setSelectedIndex(i);
                return tabs->getPage(i);
            }
        return nullptr;
    }

    // A button of the dialog's own ("Browse..."), pressed as a click would.
    static void pressControl(ui::DialogLayout& page, const String& number)
    {
        // Controls count from 0: with five of them 4 is the last, and 5 is reported and ignored
        // without ending the script.
        const int index = Integer::parseInt(number.trim());
        if (index < 0 || index >= page.getContainer()->getItemCount()) {
            say("form: no control " + std::to_string(index));
            return;
        }
        page.pressButton(index);
    }

    static void fillControl(ui::DialogLayout& page, const String& item)
    {
        // Splits at the first '=', so the value may contain more of them: "3=a=b" sets control 3
        // to "a=b".
        const int equals = item.indexOf('=');
        const int index = Integer::parseInt(item.substring(0, equals));
        const String value = item.substring(equals + 1);
        ui::JFormContainer* form = page.getContainer();
        if (index < 0 || index >= form->getItemCount()) {
            say("form: no control " + std::to_string(index));
            return;
        }
        // For a checkbox "1" ticks it and any other value clears it.
        if (form->getItemKind(index) == ui::JFormContainer::Kind::Checkbox)
            form->setBoolean(index, value == "1");
        else
            form->setText(index, value);
    }

    // A pause with a dialog open: once it is drawn, the screen is taken as at a pause step.
    static void pauseInDialog()
    {
        // A local event loop of 300 ms lets the paint events through; a plain sleep would block
        // them and leave the dialog undrawn.
        QEventLoop drawn;
        QTimer::singleShot(kQuietMs, &drawn, &QEventLoop::quit);
        drawn.exec();
        const char* display = std::getenv("DISPLAY");
        say(std::string("paused ") + (display ? display : ""));
        // The second loop keeps the dialog alive and repainting until a line arrives on standard
        // input. pause() can return to the message loop instead, but here the dialog's hook is
        // still on the stack.
        QEventLoop waiting;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        connect(&input, &QSocketNotifier::activated, &waiting, [&] {
            char c = 0;
            // One byte is read for each signal, so further characters of the line are swallowed
            // one at a time. End of input or an error ends the wait as well, which keeps a closed
            // standard input from blocking for good.
            if (::read(STDIN_FILENO, &c, 1) != 1 || c == '\n')
                waiting.quit();
        });
        waiting.exec();
    }

    // Hands out the names in the order their steps stood in the script. The empty name stands for
    // a dialog without an answer.
    static String takeName(std::deque<String>& answers, const char* kind)
    {
        if (answers.empty()) {
            say(std::string("unanswered ") + kind + " dialog");
            return {};
        }
        String name = answers.front();
        answers.pop_front();
        return name;
    }

    // Answer steps are worked off in the loop without a pause; the first other step starts the
    // settling and returns to the message loop. When the steps run out nothing is started, and the
    // program stays open for use by hand.
    void runNextStep()
    {
        while (m_next < m_steps.size()) {
            // Moved on before the step runs, so that m_next is the step's number counted from 1 in
            // the "step" lines, also when the step throws.
            const StartupStep& step = m_steps[m_next++];
            try {
                if (!runStep(step))
                    continue; // an answer only waits for its dialog
            } catch (const Throwable& t) {
                // Returning without starting the timer is what stops the script here; no later
                // step is reached.
                fail(t.getMessage().str());
                return;
            }
            // A step may have ended the program. Its window may be on the way out, so it is
            // neither observed nor reported.
            if (ui::JAppContext::get().isQuitting())
                return;
            m_quietSince.start();
            m_settleStarted.start();
            // A state no look gives, so that the quiet time starts with the first look.
            m_lastState = Observed();
            // observe() gives "none" or a class name here, not an empty string. A default Observed
            // has "none" and could equal a first look at an empty window, and its quiet time would
            // then be measured from the wrong start.
            m_lastState.selected.clear();
            m_timer.start();
            return;
        }
    }

    // Runs one step; false for the answers, which report nothing of their own.
    bool runStep(const StartupStep& step)
    {
        switch (step.kind) {
        case Kind::Command:
            // Goes through the frame like a menu command. Without a frame nothing is sent, and the
            // step still settles and is reported.
            if (ui::JFrame* frame = m_application.getMainFrame())
                frame->dispatchCommand(String::valueOf(step.command));
            return true;
        case Kind::Select:
            select(step.path);
            return true;
        case Kind::Tab:
            selectTab(step.name);
            return true;
        case Kind::Popup:
            popup(step.path);
            return true;
        case Kind::Type:
            type(step.name);
            return true;
        case Kind::Key:
            pressKey(step.name);
            return true;
        case Kind::Pane:
            showPane(step.name);
            return true;
        case Kind::FileAnswer:
            m_fileAnswers.push_back(step.name);
            return false;
        case Kind::FolderAnswer:
            m_folderAnswers.push_back(step.name);
            return false;
        case Kind::FindAnswer:
            m_findAnswers.push_back(step.name);
            return false;
        case Kind::MessageAnswer:
            m_messageAnswers.push_back(answerCode(step.button));
            return false;
        case Kind::FormAnswer:
            m_formAnswers.push_back(step.path);
            return false;
        case Kind::Pause:
        case Kind::Wait:
            // Neither does anything at this point. settle() acts on them afterwards: a wait
            // through waitingForLogText(), a pause once the window is quiet and reported.
            return true;
        case Kind::Line:
            placeCaret(step.command);
            return true;
        case Kind::Frame:
            selectFrame(step.command);
            return true;
        case Kind::Dialog:
            showDialogPreview(step);
            return true;
        }
        return false;
    }

    // Opens the preview of a dialog template of the program's resources or of a resource file;
    // the window stays until the program ends.
    void showDialogPreview(const StartupStep& step)
    {
        DialogPreview preview;
        auto dialog = make<resources::DialogResource>();
        // An empty name means the program's own resources, where the module holding the template
        // is looked up by its number; otherwise `name` is a resource file on disk.
        if (step.name.isEmpty()) {
            CodeModule* module =
                globalModuleRegistry().findResourceModule(os::ResourceType::Dialog, step.command);
            if (!module)
                throw IllegalArgumentException(
                    String::format("no dialog template %d in the program's resources", step.command));
            dialog->setModuleResource(*module, os::ResourceType::Dialog, step.command, 0);
        } else {
            // The template is passed on as a pointer and a length, so the file's bytes are kept in
            // the preview beside the window made from them.
            preview.bytes = std::make_shared<const std::vector<std::uint8_t>>(readFileBytes(step.name));
            const os::ResourceFile file(*preview.bytes);
            const os::ResourceEntry* entry =
                file.find(os::ResourceType::Dialog, static_cast<std::uint16_t>(step.command));
            if (!entry)
                throw IllegalArgumentException(
                    String::format("no dialog template %d in %s", step.command, step.name.c_str()));
            dialog->setData(entry->data.data(), static_cast<int>(entry->data.size()), entry->language);
        }
        preview.window = resources::createDialogPreview(dialog.get());
        const Ref<ui::Component> window = queryInterface<ui::Component>(preview.window);
        if (!window)
            throw IllegalStateException("the dialog template has no bytes");
        window->setVisible(true);
        say("preview " + preview.window->getTitle().str() + ": " +
            std::to_string(dialog->getDialogTemplate()->getItemCount()) + " controls");
        // Keeps the window open after this step has returned; the list is emptied when the
        // application is about to quit.
        m_previews.push_back(std::move(preview));
    }

    // The workspace pane's widget, or none.
    QWidget* paneWidget() const
    {
        const Ref<ui::Component> pane = ui::componentOf(m_application.getWorkspacePane());
        return pane ? pane->getWidget() : nullptr;
    }

    // Shows the workspace pane's tab of that caption, as a click on it does; the select steps
    // after it work in that tab's tree.
    void showPane(const String& caption)
    {
        auto* tabs = findInterface<ui::ITabSheet>(m_application.getWorkspacePane());
        if (!tabs)
            throw IllegalStateException("no workspace pane is shown");
        // Collected on the way for the error message, so a mistyped caption shows the script's
        // author which ones exist.
        std::string there;
        for (int i = 0; i < tabs->getTabCount(); ++i) {
            // Compared as it stands, blanks included, unlike the captions in selectTab().
            if (tabs->getTabTitle(i) == caption) {
                tabs->setSelectedIndex(i);
                return;
            }
            there += (there.empty() ? "" : ", ") + tabs->getTabTitle(i).str();
        }
        throw IllegalArgumentException("no tab \"" + caption.str() + "\"; there: " + there);
    }

    // Opens the items on the way down and selects the last, with the focus in the tree as
    // after a click. An item is named by its caption or by its object's name, which the
    // caption may extend (a folder's file count).
    void select(const std::vector<String>& path)
    {
        QWidget* window = mainWindow();
        ui::JTreeControl* tree = window ? workspaceTree(window, paneWidget()) : nullptr;
        if (!tree)
            throw IllegalStateException("no workspace tree is shown");
        QAbstractItemModel* model = tree->model();
        // An invalid index stands for the root of the model, so the first caption is looked for
        // among the top items.
        QModelIndex parent;
        for (std::size_t i = 0; i < path.size(); ++i) {
            // The item is opened before its rows are counted, so a tree that fills an item on
            // opening has the children in place.
            if (i > 0)
                tree->expandItem(static_cast<ui::TreeItem>(parent.internalPointer()));
            // `found` is an exact match by caption or object text. `named`, a group's plain name,
            // is a second choice used after the whole level has been searched, so an exact match
            // further down still wins over it.
            QModelIndex found, named;
            std::string there;
            for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                const std::string caption = model->data(index).toString().toStdString();
                Object* object =
                    tree->getTree()->getItemObject(static_cast<ui::TreeItem>(index.internalPointer()));
                if (caption == path[i].str() || (object && object->toString() == path[i]))
                    found = index;
                // A group whose caption adds a count ("Classes(947)") is also named by its name.
                const auto* group = dynamic_cast<ObjectVector*>(object);
                if (!named.isValid() && group && group->getName() == path[i])
                    named = index;
                there += (there.empty() ? "" : ", ") + caption;
            }
            if (!found.isValid())
                found = named;
            if (!found.isValid())
                throw IllegalArgumentException("no tree item \"" + path[i].str() + "\" at level " +
                                               std::to_string(i + 1) + "; there: " + there);
            parent = found;
        }
        // The window and the tree get the focus before the item is selected, so views and commands
        // that follow the selection see it in the focused control.
        window->activateWindow();
        tree->requestFocus();
        const auto item = static_cast<ui::TreeItem>(parent.internalPointer());
        tree->selectItem(item);
        tree->ensureVisible(item);
    }

    // The tab sheet shown beside the workspace tree, or none.
    ui::JTabSheet* tabSheet() const
    {
        // Looked up afresh on each call, since a selection in the tree can replace the view beside
        // it.
        QWidget* window = mainWindow();
        ui::JTreeControl* tree = window ? workspaceTree(window, paneWidget()) : nullptr;
        return tree ? tabSheetOf(viewBeside(*tree)) : nullptr;
    }

    // Selects the tab and puts the focus into it as a click would; a tree there with nothing
    // selected gets its first item selected, so that a popup step has a selection to work on.
    void selectTab(const String& caption)
    {
        ui::JTabSheet* sheet = tabSheet();
        if (!sheet)
            throw IllegalStateException("no tabs are shown beside the workspace tree");
        // Stays -1 until a title matches, and the loop stops at the first match, so of two tabs
        // with the same title the left one is taken.
        int found = -1;
        for (int i = 0; i < sheet->getTabCount() && found < 0; ++i)
            if (trimmedCaption(sheet->getTabTitle(i)) == caption.str())
                found = i;
        if (found < 0)
            throw IllegalArgumentException("no tab \"" + caption.str() +
                                           "\"; there: " + describeTabs(*sheet));
        sheet->setSelectedIndex(found);
        QWidget* page = sheet->getTabComponent(found)->getWidget();
        // The page itself is the target if it accepts focus. Otherwise the first visible child
        // that takes focus by click is used, and if there is none the page remains.
        QWidget* target = page;
        if (page->focusPolicy() == Qt::NoFocus)
            for (QWidget* child : page->findChildren<QWidget*>())
                if (child->isVisible() && (child->focusPolicy() & Qt::ClickFocus)) {
                    target = child;
                    break;
                }
        mainWindow()->activateWindow();
        target->setFocus(Qt::MouseFocusReason);
        if (auto* tree = dynamic_cast<ui::JTreeControl*>(ui::JComponent::fromWidget(target));
            tree && !tree->getSelectedItem() && tree->model()->rowCount() > 0)
            tree->selectItem(static_cast<ui::TreeItem>(tree->model()->index(0, 0).internalPointer()));
    }

    // Asks the control with the focus for its popup menu, as the menu key does, and chooses
    // the item through the popup hook.
    void popup(const std::vector<String>& path)
    {
        QWidget* window = mainWindow();
        QWidget* focus = window ? window->focusWidget() : nullptr;
        if (!focus)
            throw IllegalStateException("no control has the focus for a popup menu");
        // Left in a member because the menu comes up inside sendEvent() below, and the popup hook,
        // which runs choose(), has no other way to learn the path.
        m_popupPath = path;
        m_popupShown = false;
        m_popupMissing.clear();
        // Sent as a keyboard request, at the top left corner of the focused control.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), focus->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(focus, &event);
        // Emptied even if no menu appeared, so that a popup opened later by something else is not
        // answered with this path.
        m_popupPath.clear();
        if (!m_popupShown)
            throw IllegalStateException("no popup menu came up");
        // choose() stores the message instead of throwing, because an exception must not pass
        // through Qt's event delivery. It is thrown here, once sendEvent() has returned, and
        // reaches runNextStep().
        if (!m_popupMissing.empty())
            throw IllegalArgumentException(m_popupMissing);
    }

    // Returns the chosen command, or 0 for no choice. The path is used up by the first menu, so a
    // second one coming up in the same event counts as unanswered.
    int choose(ui::Menu& menu)
    {
        auto* jmenu = dynamic_cast<ui::JMenu*>(&menu);
        if (m_popupPath.empty() || !jmenu) {
            say("unanswered popup menu");
            return 0;
        }
        m_popupShown = true;
        // A path that ends on a sub-menu has no command to run. It means that the open menu is to
        // be shown, and the script then waits for a line on standard input.
        if (ui::JMenu* sub = subMenuAt(*jmenu, m_popupPath)) {
            showOpenAt(*jmenu, *sub);
            m_popupPath.clear();
            return 0;
        }
        std::string there;
        const int id = commandOf(*jmenu, m_popupPath, 0, there);
        // 0 marks failure, so an item whose command id is 0 cannot be chosen by a script.
        if (id == 0) {
            std::string wanted;
            for (const String& caption : m_popupPath)
                wanted += (wanted.empty() ? "" : " > ") + caption.str();
            m_popupMissing = "no enabled popup item \"" + wanted + "\"; there: " + there;
        }
        m_popupPath.clear();
        return id;
    }

    // Shows the popup with the sub-menu open beside its item while the step pauses.
    void showOpenAt(ui::JMenu& menu, ui::JMenu& sub)
    {
        QMenu* outer = menu.getQMenu();
        QMenu* inner = sub.getQMenu();
        QWidget* window = mainWindow();
        // A quarter of the way into the window, so (300, 200) for a window of 1200 by 800.
        const QPoint at =
            window ? window->mapToGlobal(QPoint(window->width() / 4, window->height() / 4)) : QPoint();
        // The outer menu is shown first, as the place of the sub-menu is worked out from the
        // geometry of its item inside the laid out menu.
        outer->popup(at);
        outer->setActiveAction(inner->menuAction());
        const QRect item = outer->actionGeometry(inner->menuAction());
        inner->popup(outer->mapToGlobal(item.topRight()));
        pauseInDialog();
        // The sub-menu goes before the menu it hangs on.
        inner->hide();
        outer->hide();
    }

    // Types the text key by key into the control that has the focus.
    void type(const String& text)
    {
        QWidget* window = mainWindow();
        QWidget* focus = window ? window->focusWidget() : nullptr;
        if (!focus)
            throw IllegalStateException("no control has the focus to type into");
        // The events carry the character as text with key code 0, so they suit controls that
        // insert text. Keys such as Enter or the arrows need a key step. sendEvent() delivers at
        // once, so the characters arrive in order.
        for (const QChar c : ui::toQString(text)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(focus, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(focus, &release);
        }
    }

    // Puts the caret of the text view beside the tree at the start of the line, with the focus.
    void placeCaret(int line)
    {
        QWidget* window = mainWindow();
        ui::JTreeControl* tree = window ? workspaceTree(window, paneWidget()) : nullptr;
        ui::Component* view = tree ? viewBeside(*tree) : nullptr;
        QPlainTextEdit* text = nullptr;
        if (view && view->getWidget())
            for (auto* edit : view->getWidget()->findChildren<QPlainTextEdit*>())
                if (edit->isVisible()) {
                    // The first visible editor is taken; those on hidden tabs are passed over.
                    text = edit;
                    break;
                }
        if (!text)
            throw IllegalStateException("no text view is shown beside the workspace tree");
        if (line > text->document()->blockCount())
            throw IllegalArgumentException("no line " + std::to_string(line) + "; the text has " +
                                           std::to_string(text->document()->blockCount()));
        QTextCursor cursor(text->document()->findBlockByNumber(line - 1));
        text->setTextCursor(cursor);
        // Scrolls so that the line sits in the middle where the text allows, whatever the scroll
        // position was before.
        text->centerCursor();
        window->activateWindow();
        text->setFocus(Qt::MouseFocusReason);
    }

    // Selects the frame's row in the debug window's call stack, with the focus there.
    void selectFrame(int frame)
    {
        QWidget* window = mainWindow();
        // Without a window the list is empty, and the step fails with the same message as when no
        // call stack is open.
        for (QTreeView* view : window ? window->findChildren<QTreeView*>() : QList<QTreeView*>()) {
            auto* control = dynamic_cast<ui::JTreeControl*>(ui::JComponent::fromWidget(view));
            Object* owner = control ? control->getControllingObject() : nullptr;
            if (!view->isVisible() || !owner || !owner->isKindOf("CallStackViewer"))
                continue;
            // Frames count from 1: in a stack of five rows, 5 selects row 4 and 6 is refused.
            if (frame > view->model()->rowCount())
                throw IllegalArgumentException("no frame " + std::to_string(frame) + "; the stack has " +
                                               std::to_string(view->model()->rowCount()));
            control->requestFocus();
            control->selectItem(
                static_cast<ui::TreeItem>(view->model()->index(frame - 1, 0).internalPointer()));
            return;
        }
        throw IllegalStateException("no call stack is shown");
    }

    // Presses the key in the control that has the focus.
    void pressKey(const String& name)
    {
        QWidget* window = mainWindow();
        QWidget* focus = window ? window->focusWidget() : nullptr;
        if (!focus)
            throw IllegalStateException("no control has the focus to press a key in");
        // Read in Qt's portable form, such as "Ctrl+F4", so a script does not depend on the
        // language of the system.
        const QKeySequence sequence(ui::toQString(name), QKeySequence::PortableText);
        // Exactly one key press is accepted; a sequence like "Ctrl+K, Ctrl+C" holds two and is
        // refused along with unknown names.
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
            throw IllegalArgumentException("no key \"" + name.str() + "\"");
        const QKeyCombination key = sequence[0];
        // Carries key and modifiers but no text, so a letter sent this way does not type itself as
        // it would in a type step.
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(focus, &release);
    }

    // One look at the window. The defaulted comparison covers every field, so a field added here
    // also takes part in deciding when a step has settled, and one that keeps changing would
    // stretch each step to the limit.
    struct Observed {
        std::string selected = "none";
        std::string view = "none";
        // Stays empty when the view beside the tree is not a tab sheet, and report() then prints
        // neither tab line.
        std::string tabs;
        std::string tab;
        std::string modified;
        std::vector<std::string> log;
        std::string text; // the caret's row and the top row of a text view with the focus
        std::string item; // the current item of a tree or list with the focus
        // Not printed. It makes settle() wait on although nothing visible changes.
        bool busy = false;
        bool operator==(const Observed&) const = default;
    };

    // Reads without changing anything, since it runs at every poll. What is missing keeps its
    // default, so a window being rebuilt gives a poorer look instead of an error.
    Observed observe() const
    {
        Observed out;
        QWidget* window = mainWindow();
        if (ui::JTreeControl* tree = window ? workspaceTree(window, paneWidget()) : nullptr) {
            out.selected = describeSelection(tree->getSelectedObject());
            out.view = describeView(viewBeside(*tree));
            if (ui::JTabSheet* sheet = tabSheetOf(viewBeside(*tree))) {
                out.tabs = describeTabs(*sheet);
                out.tab = sheet->getTabTitle(sheet->getSelectedIndex()).str();
            }
        }
        if (ObjectActions* actions = m_application.getPaneActions())
            if (const workspace::ModifiedFiles* modified = actions->getModifiedFiles())
                for (int i = 0; i < modified->size(); ++i)
                    out.modified += (i ? ", " : "") + describeSelection(modified->get(i));
        if (ObjectActions* actions = m_application.getPaneActions(); actions && actions->getLog())
            flattenLog(actions->getLog()->getItems(), out.log);
        // Blocks and the scroll bar count from 0 and the report from 1: a caret in block 11 of 40
        // with the bar at 4 gives "row 12 of 40, top row 5".
        if (auto* text = qobject_cast<QPlainTextEdit*>(window ? window->focusWidget() : nullptr))
            out.text = "row " + std::to_string(text->textCursor().blockNumber() + 1) + " of " +
                       std::to_string(text->document()->blockCount()) + ", top row " +
                       std::to_string(text->verticalScrollBar()->value() + 1);
        if (auto* view = qobject_cast<QAbstractItemView*>(window ? window->focusWidget() : nullptr))
            out.item = view->currentIndex().data().toString().toStdString();
        // Busy while an override cursor is set, as for a long action, or while the pane's actions
        // still have updates pending.
        out.busy =
            QApplication::overrideCursor() != nullptr ||
            (m_application.getPaneActions() && m_application.getPaneActions()->getPendingUpdates() > 0);
        return out;
    }

    // A wait step that has not seen its text keeps the script where it is, and fails it once its
    // time is out; true while it waits.
    bool waitingForLogText(const Observed& now)
    {
        const StartupStep& step = m_steps[m_next - 1];
        if (step.kind != Kind::Wait)
            return false;
        // The whole log is searched, not just what came since the step began, so a text logged
        // earlier ends the wait at once.
        for (const std::string& line : now.log)
            if (line.find(step.name.str()) != std::string::npos)
                return false;
        // In a wait step `command` is the limit in seconds: 5 allows 5000 ms. The widening to 64
        // bits comes before the multiplication, so a large limit does not overflow.
        if (m_settleStarted.elapsed() < qint64(step.command) * 1000)
            return true;
        m_timer.stop();
        // settle() has not stored this look yet, so it is stored here for report() to print the
        // state at the time of the failure.
        m_lastState = now;
        report();
        fail("no log line holds \"" + step.name.str() + "\" after " + std::to_string(step.command) + " s");
        return true;
    }

    void settle()
    {
        Observed now = observe();
        // Comes first, so a window that is already quiet does not end a wait step before its text
        // has appeared.
        if (waitingForLogText(now))
            return;
        if (!(now == m_lastState)) {
            m_lastState = std::move(now);
            // Each change starts the quiet time again: with the last change seen at 500 ms, the
            // step is reported at about 800 ms.
            m_quietSince.restart();
            if (m_settleStarted.elapsed() < kSettleLimitMs)
                return;
        } else if (m_quietSince.elapsed() < kQuietMs ||
                   (m_lastState.busy && m_settleStarted.elapsed() < kSettleLimitMs)) {
            return;
        }
        // Stopped before the next step runs, because a step may spin an event loop of its own, as
        // pauseInDialog() does, and a tick there would call settle() in the middle of the step.
        m_timer.stop();
        report();
        if (m_steps[m_next - 1].kind == Kind::Pause)
            pause();
        else
            runNextStep();
    }

    // Prints the stored look, then reads diagrams, tables and other windows directly. Empty parts
    // are left out, so a reader must go by the word at the start of a line and not by its
    // position.
    void report()
    {
        say("step " + std::to_string(m_next) + ": " + m_steps[m_next - 1].text.str());
        say("selected " + m_lastState.selected);
        say("view " + m_lastState.view);
        if (!m_lastState.tabs.empty()) {
            say("tabs " + m_lastState.tabs);
            say("tab " + m_lastState.tab);
        }
        if (!m_lastState.modified.empty())
            say("modified " + m_lastState.modified);
        if (!m_lastState.text.empty())
            say("text " + m_lastState.text);
        if (!m_lastState.item.empty())
            say("item " + m_lastState.item);
        // Starts where the last report stopped: after five reported lines, a log of eight prints
        // the three at indexes 5 to 7.
        for (std::size_t i = m_logReported; i < m_lastState.log.size(); ++i)
            say("log " + m_lastState.log[i]);
        m_logReported = std::max(m_logReported, m_lastState.log.size());
        // Read at the report, not watched while settling: the layout never stops moving them.
        // Viewer frames of their own (a call graph, a call tree) are windows beside the main one.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Top-level widgets include hidden ones, such as menus that are not open.
            if (!window->isVisible())
                continue;
            if (window != mainWindow() && !window->windowTitle().isEmpty())
                say("window " + window->windowTitle().toStdString());
            for (const std::string& node : shownDiagramNodes(window))
                say("node " + node);
        }
        for (const std::string& row : focusedTableRows(mainWindow()))
            say("row " + row);
        if (ui::JTreeControl* tree = mainWindow() ? workspaceTree(mainWindow(), paneWidget()) : nullptr)
            for (const std::string& titles : shownTableTitles(viewBeside(*tree)))
                say("columns " + titles);
    }

    void pause()
    {
        const char* display = std::getenv("DISPLAY");
        say(std::string("paused ") + (display ? display : ""));
        // Waits by a notifier on the message loop, not by a blocking read, so the window stays
        // usable and repaints while the script is paused.
        m_stdin = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_stdin.get(), &QSocketNotifier::activated, this, [this] {
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            // Other characters are ignored until the newline. End of input or a failed read goes
            // on with the script.
            if (n == 1 && c != '\n')
                return;
            m_stdin->setEnabled(false);
            // This code runs inside the notifier's own signal, so the notifier cannot be deleted
            // here; it is switched off and left for the event loop to delete. The member is empty
            // again before the next step runs, which may lead to another pause.
            m_stdin.release()->deleteLater();
            runNextStep();
        });
    }

    // Asks the message loop to end and returns, so each caller must return as well without
    // starting the timer.
    void fail(const std::string& why)
    {
        say("step " + std::to_string(m_next) + " failed: " + why);
        ui::JAppContext::get().quit(kFailedExitCode);
    }

    HarboApp& m_application;
    std::vector<StartupStep> m_steps;
    // The index of the step to run next, and so also the number, counted from 1, of the one in
    // progress.
    std::size_t m_next = 0;
    QTimer m_timer;
    // Restarted at each change of the window, while m_settleStarted runs on from the start of the
    // step; the first decides that a step is quiet, the second that it has taken too long.
    QElapsedTimer m_quietSince;
    QElapsedTimer m_settleStarted;
    Observed m_lastState;
    std::size_t m_logReported = 0;
    // The text a wait step waits for has been seen.
    std::deque<String> m_fileAnswers;
    std::deque<String> m_folderAnswers;
    std::deque<String> m_findAnswers;
    std::deque<int> m_messageAnswers;
    std::deque<std::vector<String>> m_formAnswers;
    // Not empty just while popup() is waiting for its menu; an empty path is how choose()
    // recognises a menu no step asked for.
    std::vector<String> m_popupPath;
    bool m_popupShown = false;
    std::string m_popupMissing;
    // Set while a pause step waits for its line.
    std::unique_ptr<QSocketNotifier> m_stdin;
    // The order of the members matters: they are destroyed in reverse, so the window goes first
    // while the bytes behind its template are still there.
    struct DialogPreview {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes; // the template's file, if any
        Ref<ui::Dialog> window;
    };
    std::vector<DialogPreview> m_previews;
};

} // namespace

// Returns at once; the steps run later from the message loop. Call it after the Qt application
// object has been made.
void armStartupScript(HarboApp& application, std::vector<StartupStep> steps)
{
    // Not a lost pointer: the constructor makes the application object the parent, which deletes
    // it.
    new StartupAutomation(application, std::move(steps));
}

} // namespace olv::app
