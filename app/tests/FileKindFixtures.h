// The files of each kind the workspace opens, made at test time by the tools that make such
// files for real (MinGW, windres, javac, ImageMagick, zip, jar, tar, gzip, gsf, GNU RCS), and
// the workspace browser over the folder that holds them, as the program builds it.
#pragma once

#include "app/actions/ui/ObjectActions.h"
#include "app/ui/Registration.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/FileSetBrowser.h"
#include "workspace/ui/TabDataFileViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabSheet.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::kinds {

using olv::testing::runPeer;
using olv::testing::TempDir;

inline const char* const kHelloC =
    "#include <stdio.h>\n\nint main(void)\n{\n    return printf(\"hello\\n\") < 0;\n}\n";
inline const char* const kJava = "public class H {\n    int x;\n    public static void main(String[] a)\n"
                                 "    {\n        System.out.println(\"hi\");\n    }\n}\n";
inline const char* const kResources = "STRINGTABLE\nBEGIN\n  1 \"hello\"\n  40 \"forty\"\nEND\n"
                                      "1 VERSIONINFO\nFILEVERSION 1,0,0,0\nBEGIN\nEND\n"
                                      "2 RCDATA { \"abc\" }\nMYDATA RCDATA { \"xyz\" }\n";

// The kinds, by the name of the file each test makes.
inline const std::vector<std::string>& kindFiles()
{
    static const std::vector<std::string> files = {"hello.exe", "hello.o", "hello.res", "H.class",
                                                   "pic.png",   "a.zip",   "a.jar",     "a.tar",
                                                   "a.tar.gz",  "a.gz",    "a.stg",     "hello.c,v"};
    return files;
}

// Writes the sources the archives hold: src/hello.c, src/H.java and readme.txt.
inline void writeSources(const TempDir& dir)
{
    dir.write("src/hello.c", kHelloC);
    dir.write("src/H.java", kJava);
    dir.write("readme.txt", "archives of the kinds test\n");
}

// Makes the file of that name in the folder with its tool.
inline void makeKindFile(const TempDir& dir, const std::string& file)
{
    const std::string at = dir.path().str();
    writeSources(dir);
    if (file == "hello.exe" || file == "hello.o") {
        const std::vector<std::string> mode =
            file == "hello.o" ? std::vector<std::string>{"-c"} : std::vector<std::string>{};
        std::vector<std::string> argv = {"i686-w64-mingw32-gcc"};
        argv.insert(argv.end(), mode.begin(), mode.end());
        argv.insert(argv.end(), {"-o", file, "src/hello.c"});
        runPeer(argv, at);
    } else if (file == "hello.res") {
        dir.write("hello.rc", kResources);
        runPeer({"i686-w64-mingw32-windres", "-O", "res", "-o", file, "hello.rc"}, at);
    } else if (file == "H.class" || file == "a.jar") {
        dir.write("H.java", kJava);
        runPeer({"javac", "-d", at, "H.java"}, at);
        if (file == "a.jar")
            runPeer({"jar", "cf", file, "H.class"}, at);
    } else if (file == "pic.png") {
        runPeer({"convert", "-size", "16x12", "gradient:red-blue", file}, at);
    } else if (file == "a.zip") {
        runPeer({"zip", "-q", "-r", file, "src", "readme.txt"}, at);
    } else if (file == "a.tar") {
        runPeer({"tar", "cf", file, "src", "readme.txt"}, at);
    } else if (file == "a.tar.gz") {
        runPeer({"tar", "czf", file, "src"}, at);
    } else if (file == "a.gz") {
        const std::string packed = runPeer({"gzip", "-c", "-n", "src/hello.c"}, at).out;
        dir.writeBytes(String(file), std::vector<std::uint8_t>(packed.begin(), packed.end()));
    } else if (file == "a.stg") {
        dir.write("stg/Stream1", "first stream\n");
        dir.write("stg/Storage1/Small", "small\n");
        runPeer({"gsf", "createole", "../a.stg", "Stream1", "Storage1"}, dir.path("stg").str());
    } else if (file == "hello.c,v") {
        dir.write("rcs/hello.c", kHelloC);
        runPeer({"ci", "-q", "-i", "-t-probe", "-minitial", "hello.c"}, dir.path("rcs").str(),
                {{"LOGNAME", "alice"}, {"USER", "alice"}});
        std::filesystem::rename(dir.path("rcs/hello.c,v").str(), dir.path(String(file)).str());
    } else {
        FAIL() << "no fixture for " << file;
    }
}

// The workspace browser as the program registers it, over a disk folder, shown in a frame.
class BrowsedFolder {
public:
    explicit BrowsedFolder(const String& folder)
    {
        ui::testing::app();
        registerPlatformClasses();
        registerActionProviders();
        actions = make<ObjectActions>();
        actions->copyFromGlobal();
        actions->setDocViewerRegistry(nullptr);
        browser = ref_cast<workspace::FileSetBrowser>(globalRuntime().createObject("FileSetBrowser"));
        browser->setObjectActions(actions.get());
        root = make<workspace::RootFileSet>(folder, make<workspace::DirFileSetType>());
        browser->setObject(root.get());
        frame = workspace::viewertest::showInFrame(browser.get(), 1000, 700);
    }
    ~BrowsedFolder()
    {
        for (const Ref<Object>& other : ui::JAppContext::get().getFrames())
            if (const Ref<ui::Component> component = ui::componentOf(other.get()))
                component->removeNotify();
        frame->close();
        ui::testing::processEvents();
    }

    ui::ITree* tree() const { return browser->getTreeViewer()->getTree(); }
    ui::ITreeControl* control() const { return browser->getTreeViewer()->getTreeControl(); }
    // The item of the file in the root folder, the folder opened; none without it.
    ui::TreeItem itemOf(const String& name)
    {
        const ui::TreeItem top = tree()->getChild(nullptr, 0);
        control()->expandItem(top);
        ui::testing::processEvents();
        for (int i = 0; i < tree()->getChildCount(top); ++i)
            if (tree()->getItemObject(tree()->getChild(top, i))->toString() == name)
                return tree()->getChild(top, i);
        return nullptr;
    }
    // The same, selected as a click does.
    ui::TreeItem select(const String& name)
    {
        const ui::TreeItem item = itemOf(name);
        if (item) {
            ui::componentOf(browser->getTreeViewer())->getWidget()->setFocus();
            control()->selectItem(item);
            ui::testing::processEvents();
        }
        return item;
    }
    workspace::TabDataFileViewer* view() const
    {
        return dynamic_cast<workspace::TabDataFileViewer*>(browser->getCurrentView());
    }
    // The captions of an item's children, opening it first.
    std::vector<std::string> captions(ui::TreeItem item)
    {
        control()->expandItem(item);
        std::vector<std::string> out;
        for (int i = 0; i < tree()->getChildCount(item); ++i) {
            ActionContext context = actions->makeContext(tree()->getItemObject(tree()->getChild(item, i)));
            out.push_back(actions->getCaption(context).str());
        }
        return out;
    }
    // The child item whose caption is that, or none.
    ui::TreeItem child(ui::TreeItem item, const std::string& caption)
    {
        const std::vector<std::string> all = captions(item);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == caption)
                return tree()->getChild(item, static_cast<int>(i));
        return nullptr;
    }
    // The component on the shown file's tab of that caption, or none.
    ui::Component* tab(const char* caption) const
    {
        workspace::TabDataFileViewer* shown = view();
        const int index = shown ? shown->findTab(caption) : -1;
        return index < 0 ? nullptr : shown->getTabSheet()->getTabComponent(index);
    }
    std::vector<std::string> tabCaptions() const
    {
        std::vector<std::string> out;
        if (workspace::TabDataFileViewer* shown = view())
            for (int i = 0; i < shown->getTabSheet()->getTabCount(); ++i)
                out.push_back(shown->getTabSheet()->getTabTitle(i).str());
        return out;
    }
    // Every line of the log, nested lines too.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> out;
        const std::function<void(const std::vector<Ref<LogItem>>&)> walk = [&](const auto& items) {
            for (const Ref<LogItem>& item : items) {
                out.push_back(item->toString().str());
                walk(item->getChildren());
            }
        };
        walk(actions->getLog()->getItems());
        return out;
    }

    Ref<ObjectActions> actions;
    Ref<workspace::FileSetBrowser> browser;
    Ref<workspace::RootFileSet> root;
    Ref<ui::JFrame> frame;
};

} // namespace olv::app::kinds
