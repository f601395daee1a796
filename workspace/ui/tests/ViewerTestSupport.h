// Shared by the workspace viewers' GUI tests: stand-in handlers for folders, files and the
// computer (captions, children, the file columns), each question counted; a file-set type that
// counts its folder reads and peeks; a frame to show a viewer in; and the fixtures that make a
// viewer as the application does.
#pragma once

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetTableViewer.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Frame.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace olv::workspace::viewertest {

class FileUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        ++captions;
        if (auto* file = dynamic_cast<DataFile*>(context.object))
            return file->getFileName();
        return context.object->toString();
    }
    int getIconIndex(app::ActionContext& context, int) override
    {
        ++icons;
        return dynamic_cast<DataFile*>(context.object) ? 3 : 1;
    }
    bool hasChildren(app::ActionContext& context) override
    {
        if (auto* set = dynamic_cast<FileSet*>(context.object))
            return set->hasChildren();
        return dynamic_cast<DiskVolumes*>(context.object) != nullptr;
    }
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto children = make<VectorObject>();
        if (auto* volumes = dynamic_cast<DiskVolumes*>(context.object)) {
            for (const Ref<Object>& disk : *volumes->getDisks())
                children->add(disk);
        } else if (auto* set = dynamic_cast<FileSet*>(context.object)) {
            for (LinkedListObject* list : {set->getFileSets(), set->getFiles()})
                if (list)
                    for (const Ref<Object>& child : *list)
                        children->add(child);
        }
        return children;
    }
    Ref<VectorString> getColumnNames(app::ActionContext&) override
    {
        auto names = make<VectorString>();
        for (const char* name : {"Name", "Diff", "Size", "Type", "Modified", "Created"})
            names->add(name);
        return names;
    }
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override
    {
        auto* file = dynamic_cast<DataFile*>(context.object);
        if (!file)
            return nullptr;
        ++rows;
        auto values = make<VectorObject>();
        Ref<IFileInfo> info = file->getFileInfo();
        values->add(make<ObjectString>(file->getFileName()));
        values->add(make<ObjectString>(""));
        values->add(make<Long>(info ? info->getSize() : 0));
        values->add(make<ObjectString>(Path::getExtension(file->getFileName())));
        values->add(info ? Ref<Object>(info->getLastModified()) : Ref<Object>());
        values->add(info ? Ref<Object>(info->getCreated()) : Ref<Object>());
        return values;
    }
    // Registers this handler for the classes it answers.
    void registerWith(app::ObjectActions& actions)
    {
        for (const ClassHelper* cls :
             {&FileSet::staticClass(), &DataFile::staticClass(), &DiskVolumes::staticClass()})
            actions.registerObjectUI(const_cast<ClassHelper*>(cls), this);
    }
    int captions = 0, icons = 0, rows = 0;
};

// Lists folders like the viewer's own type and counts how often it reads or peeks.
class CountingType : public Extends<CountingType, DirFileSetType> {
public:
    static constexpr const char* s_className = "ViewerTestCountingType";
    bool scan(FileSet* set, bool addSubsets, bool recursive) override
    {
        ++reads;
        ++readsOf[set->getPath().str()];
        return DirFileSetType::scan(set, addSubsets, recursive);
    }
    bool hasDiskChildren(FileSet* set) override
    {
        ++peeks;
        return DirFileSetType::hasDiskChildren(set);
    }
    int reads = 0, peeks = 0;
    std::map<std::string, int> readsOf;
};

// A frame of the size given holding the viewer; closed when the test ends.
inline Ref<ui::JFrame> showInFrame(Object* viewer, int width = 600, int height = 400)
{
    auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    frame->setLayout(make<ui::JBorderLayout>().get());
    frame->add(ui::componentOf(viewer).get(), ui::JBorderLayout::CENTER);
    frame->setBounds({100, 50, width, height});
    frame->show();
    ui::testing::processEvents();
    return frame;
}

// A folder of 100,000 empty files (file100000.dat to file199999.dat), made on first use and
// shared by the tests of the run, which only list it: making and removing that many files costs
// the file system seconds each time.
inline const String& hundredThousandFiles()
{
    static const testing::TempDir dir;
    static const String folder = [] {
        const String big = dir.mkdir("big");
        for (int i = 0; i < 100000; ++i) {
            const String name = big + "/file" + String::valueOf(100000 + i) + ".dat";
            const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot make " + name.str());
            ::close(fd);
        }
        return big;
    }();
    return folder;
}

// A viewer of the class, made by name and answered by the stand-in handlers, in a temporary
// folder; the frame a test shows it in is closed after the test.
template <class Viewer>
class FileViewerTest : public ::testing::Test {
protected:
    // The derived SetUp registers the viewer's class first.
    void makeViewer(const char* className)
    {
        actions = make<app::ObjectActions>();
        handler.registerWith(*actions);
        viewer = ref_cast<Viewer>(globalRuntime().createObject(className));
        viewer->setObjectActions(actions.get());
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
        ui::testing::processEvents();
    }

    FileUI handler;
    Ref<app::ObjectActions> actions;
    Ref<Viewer> viewer;
    Ref<ui::JFrame> frame;
    testing::TempDir dir;
};

// The file table, with what its tests read of a folder and of the grid's cells.
class FileTableTest : public FileViewerTest<FileSetTableViewer> {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerWorkspaceClasses();
        app::registerObjectTableViewerClass();
        registerFileSetTableViewer(nullptr);
        makeViewer("FileSetTableViewer");
    }
    Ref<RootFileSet> folder(const String& path) { return make<RootFileSet>(path, make<DirFileSetType>()); }
    QAbstractItemModel* model() { return viewer->getGrid()->model(); }
    std::string cell(int row, int column)
    {
        return model()->index(row, column).data().toString().toStdString();
    }
};

} // namespace olv::workspace::viewertest
