// The folder tree and the file table on a folder of 100,000 files, on the offscreen platform:
// the time from setting the folder to the first painted screen, beside `ls -l` listing the
// same folder in the same run (ls stats and formats every entry; the viewers read the folder
// and ask for the rows on screen only).
#include "BenchTool.h"
#include "GuiBench.h"

#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetTableViewer.h"
#include "workspace/ui/FileSetTreeViewer.h"

#include "app/actions/ui/ObjectActions.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TreeControl.h"

#include <QCoreApplication>
#include <QTableView>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace olv;
using namespace olv::workspace;

// Measures how long a tree viewer and a table viewer take to show a folder of 100,000 empty files,
// with ls on the same folder for comparison. The folder and the handler that answers the viewers'
// questions live in one fixture, built at first use. Each pass creates a new viewer, puts it in a
// frame, and starts the clock just before the folder is set. The clock stops after one forced
// paint, so closing the frame is not counted.
constexpr int kFiles = 100000;

// Captions, children and the file columns, as a file handler gives them.
struct FilesUI : app::ObjectUI {
    String getCaption(app::ActionContext& context) override
    {
        auto* file = dynamic_cast<DataFile*>(context.object);
        return file ? file->getFileName() : context.object->toString();
    }
    // Anything that is not a FileSet, a plain file for instance, has no children.
    bool hasChildren(app::ActionContext& context) override
    {
        auto* set = dynamic_cast<FileSet*>(context.object);
        return set && set->hasChildren();
    }
    // Lists the subfolders before the files. Either list may be null and is then skipped, and an
    // object that is not a FileSet gives an empty vector, not null.
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto children = make<VectorObject>();
        if (auto* set = dynamic_cast<FileSet*>(context.object))
            for (LinkedListObject* list : {set->getFileSets(), set->getFiles()})
                if (list)
                    for (const Ref<Object>& child : *list)
                        children->add(child);
        return children;
    }
    // The order of these six names must match the order in which getColumnValues adds its values,
    // because the two are matched by position.
    Ref<VectorString> getColumnNames(app::ActionContext&) override
    {
        auto names = make<VectorString>();
        for (const char* name : {"Name", "Diff", "Size", "Type", "Modified", "Created"})
            names->add(name);
        return names;
    }
    // Gives one value for each column name, or null when the object is not a DataFile. Diff and
    // Type are left as empty strings. An empty file gives its name, "", 0, "" and the two times.
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override
    {
        auto* file = dynamic_cast<DataFile*>(context.object);
        if (!file)
            return nullptr;
        auto values = make<VectorObject>();
        Ref<IFileInfo> info = file->getFileInfo();
        values->add(make<ObjectString>(file->getFileName()));
        values->add(make<ObjectString>(""));
        values->add(make<Long>(info ? info->getSize() : 0));
        values->add(make<ObjectString>(""));
        // Without file information a null entry is still added, so that the vector keeps its six
        // positions.
        values->add(info ? Ref<Object>(info->getLastModified()) : Ref<Object>());
        values->add(info ? Ref<Object>(info->getCreated()) : Ref<Object>());
        return values;
    }
};

struct Fixture {
    Fixture()
    {
        const std::string folder = (scratch.path() / "big").string();
        std::filesystem::create_directory(folder);
        for (int i = 0; i < kFiles; ++i) {
            // Starting at 100000 gives all names the same length, from file100000.dat to
            // file199999.dat, so sorting by text is also sorting by number. The files are opened
            // and closed without a write and stay empty.
            const std::string name = folder + "/file" + std::to_string(100000 + i) + ".dat";
            ::close(::open(name.c_str(), O_CREAT | O_WRONLY, 0644));
        }
        path = String(folder);
        actions = make<app::ObjectActions>();
        // One handler serves both classes, so folders and files are answered by the same object.
        for (const ClassHelper* cls : {&FileSet::staticClass(), &DataFile::staticClass()})
            actions->registerObjectUI(const_cast<ClassHelper*>(cls), &handler);
    }
    bench::ScratchDir scratch;
    String path;
    // Registered by address in actions. Being declared before actions, it is destroyed after it,
    // and the registered pointer stays valid for as long as the fixture holds actions.
    FilesUI handler;
    Ref<app::ObjectActions> actions;
};

Fixture& fixture()
{
    // The benchmarks call this ahead of their loops, so creating the files is not timed.
    static Fixture f;
    return f;
}

// Shows the viewer in a frame, lets the object be set by `show`, and paints the first screen.
template <class Show>
double firstScreen(Object* viewer, QAbstractItemView* view, Show&& show)
{
    auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    frame->setLayout(make<ui::JBorderLayout>().get());
    frame->add(ui::componentOf(viewer).get(), ui::JBorderLayout::CENTER);
    frame->setBounds({100, 50, 800, 500});
    frame->show();
    // The empty frame is shown and its events are handled first, which leaves the cost of opening
    // a window out of the result.
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    show();
    // repaint() paints at once, where update() would only queue a paint for the event loop. No
    // events are processed before the clock stops, so the time covers show() and this paint.
    view->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frame->close();
    QCoreApplication::processEvents();
    return seconds;
}

void TreeFirstScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new viewer for each pass, so that no rows or layout kept by the previous one shorten
        // the time.
        auto viewer = ref_cast<FileSetTreeViewer>(globalRuntime().createObject("FileSetTreeViewer"));
        viewer->setObjectActions(f.actions.get());
        QTreeView* view = dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl())->view();
        // setRoot runs inside the callback, after the clock has started, so whatever it reads from
        // the folder is counted.
        state.SetIterationTime(firstScreen(viewer.get(), view, [&] { viewer->setRoot(f.path, ""); }));
    }
}

void TableFirstScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto viewer = ref_cast<FileSetTableViewer>(globalRuntime().createObject("FileSetTableViewer"));
        viewer->setObjectActions(f.actions.get());
        // The RootFileSet is made inside the callback too: each pass starts from a new one, and
        // both making it and setting it are counted.
        state.SetIterationTime(firstScreen(viewer.get(), viewer->getGrid()->view(), [&] {
            viewer->setObject(make<RootFileSet>(f.path, make<DirFileSetType>()).get());
        }));
    }
}

// Takes wall seconds, as the viewers do, and lists the fixture's own folder, creating it if this
// benchmark is the first to run.
void LsLong(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        state.SetIterationTime(bench::runToolMeasured({"ls", "-l", f.path.str()}).seconds);
}

} // namespace

// The reported times are those passed to SetIterationTime; creating viewers and opening or closing
// frames is left out.
BENCHMARK(TreeFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(TableFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(LsLong)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    // The benchmarks create their viewers by class name through createObject, so the classes are
    // registered in this callback.
    return bench::runGuiBenchmarks(argc, argv, [] {
        registerWorkspaceClasses();
        app::registerObjectTreeViewer(nullptr);
        app::registerObjectTableViewerClass();
        FileSetTreeViewer::registerClass();
        registerFileSetTableViewer(nullptr);
    });
}
