// The class set on real input nobody here wrote: the JDK's own java.util classes (read from
// the runtime image by the class-file reader) against universal-ctags over the same classes'
// sources in src.zip. Each top-level class and interface is in the set, and the names each
// is listed under (its base and, with interfaces shown, what it implements) are ctags'
// "inherits". The diagram of the same classes is saved as a screenshot.
#include "workspace/ui/DataClassSet.h"

#include "app/actions/ui/GraphViewer.h"
#include "codemodel/Classes.h"
#include "codemodel/CodeModelClasses.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ParserCLASS.h"
#include "javaclass/tests/JdkHome.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace olv::workspace {
namespace {

namespace fs = std::filesystem;
using Parents = std::map<std::string, std::set<std::string>>;

// The simple name: the last part of a qualified or nested name, generics dropped.
std::string simpleName(std::string name)
{
    if (const auto angle = name.find('<'); angle != std::string::npos)
        name.resize(angle);
    const auto cut = name.find_last_of(".$");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Top-level classes and interfaces of the sources with their "inherits" (kinds c and i only).
Parents ctagsParents(const fs::path& sources)
{
    std::vector<std::string> argv = {"ctags", "--fields=+iKs", "--kinds-java=ci", "-f", "-"};
    for (const auto& e : fs::directory_iterator(sources))
        if (e.path().extension() == ".java")
            argv.push_back(e.path().string());
    const testing::PeerResult tags = testing::runPeer(argv);
    Parents out;
    std::istringstream lines(tags.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        if (fields.size() < 4)
            continue;
        std::set<std::string> inherits;
        bool nested = false;
        for (std::size_t i = 4; i < fields.size(); ++i) {
            const std::string& f = fields[i];
            if (f.rfind("inherits:", 0) == 0) {
                std::istringstream names(f.substr(9));
                for (std::string n; std::getline(names, n, ',');)
                    inherits.insert(simpleName(n));
            } else if (f.rfind("class:", 0) == 0 || f.rfind("interface:", 0) == 0 ||
                       f.rfind("enum:", 0) == 0) {
                nested = true;
            }
        }
        if (!nested)
            out[fields[0]] = inherits;
    }
    return out;
}

// The names of the nodes that list each node, walked from the top nodes.
void collectParents(ObjectVector& node, Parents& out, std::set<const Object*>& seen)
{
    if (!seen.insert(&node).second)
        return;
    for (const Ref<Object>& member : node) {
        auto* child = dynamic_cast<ObjectVector*>(member.get());
        if (!child)
            continue;
        if (!dynamic_cast<app::ObjectDepGroup*>(&node))
            out[simpleName(child->getName().str())].insert(simpleName(node.getName().str()));
        collectParents(*child, out, seen);
    }
}

class ClassSetPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        parsing::registerParsingClasses();
        codemodel::registerCodeModel();
        javaclass::registerJavaClassClasses();
        registerClass<app::GraphModel>();
    }
    // The set of java.util's top-level class files, collected as the class view collects a file.
    Ref<DataClassSet> collectJavaUtil(app::ObjectDepIndex& index, std::set<std::string>& enums)
    {
        const fs::path modules = javaclass::testing::jdkHome() / "lib" / "modules";
        testing::runPeer({"jimage", "extract", "--dir", dir.path("classes").str(), "--include",
                          "regex:/java.base/java/util/[^/$]*\\.class", modules.string()});
        auto set = make<DataClassSet>();
        set->showInterfaces = true;
        for (const fs::path& file : javaclass::testing::classFilesBelow(dir.path("classes").str())) {
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto reader = make<javaclass::ParserCLASS>();
            reader->setData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()));
            const Ref<Object> parsed = reader->parse(String(file.filename().string()));
            const std::size_t before = set->classes->size();
            set->collectTypes(parsed.get(), index);
            // Enums are their own kind to ctags; they are left out of the comparison.
            for (int i = static_cast<int>(before); i < set->classes->size(); ++i)
                if (auto* c = dynamic_cast<codemodel::ClassC*>(set->classes->get(i));
                    c &&
                    (c->getBaseClassName() == "Enum" || c->getBaseClassName().str().rfind("Enum<", 0) == 0))
                    enums.insert(c->getName().str());
        }
        set->resolve(index);
        return set;
    }

    testing::TempDir dir;
};

TEST_F(ClassSetPeer, JavaUtilClassesAndWhatTheyInheritEqualCtags)
{
    const fs::path src = javaclass::testing::jdkHome() / "lib" / "src.zip";
    testing::runPeer(
        {"unzip", "-q", src.string(), "java.base/java/util/*.java", "-d", dir.path("src").str()});
    const Parents expected = ctagsParents(fs::path(dir.path("src").str()) / "java.base" / "java" / "util");
    ASSERT_GT(expected.size(), 100u);

    app::ObjectDepIndex index;
    std::set<std::string> enums;
    const Ref<DataClassSet> set = collectJavaUtil(index, enums);
    Parents listedUnder;
    std::set<const Object*> seen;
    for (const Ref<Object>& top : *index.getTopNodes())
        if (auto* node = dynamic_cast<ObjectVector*>(top.get()))
            collectParents(*node, listedUnder, seen);

    std::set<std::string> classes;
    for (const Ref<ObjectVector>& list : {set->classes, set->interfaces})
        for (const Ref<Object>& c : *list)
            if (auto* cls = dynamic_cast<codemodel::ClassC*>(c.get());
                cls && !enums.count(cls->getName().str()))
                // A class file's generic class carries its type parameters; ctags names it bare.
                classes.insert(cls->getName().str().substr(0, cls->getName().str().find('<')));
    std::set<std::string> tagged;
    for (const auto& [name, inherits] : expected)
        tagged.insert(name);
    EXPECT_EQ(classes, tagged);

    int compared = 0;
    for (const auto& [name, inherits] : expected) {
        if (!classes.count(name))
            continue;
        std::set<std::string> ours = listedUnder[name];
        // A class file names java.lang.Object as the base the source leaves out.
        if (!inherits.count("Object"))
            ours.erase("Object");
        EXPECT_EQ(ours, inherits) << name;
        ++compared;
    }
    EXPECT_GT(compared, 100);
    // Every class has its node, and its base edge where it has a base.
    EXPECT_GE(set->graph->nnodes(), static_cast<int>(classes.size()));
}

TEST_F(ClassSetPeer, TheDiagramOfJavaUtilOnScreen)
{
    ui::testing::app();
    app::registerGraphViewer();
    app::ObjectDepIndex index;
    std::set<std::string> enums;
    const Ref<DataClassSet> set = collectJavaUtil(index, enums);
    auto viewer = make<app::GraphViewer>();
    QWidget* widget = viewer->getWidget();
    widget->resize(1000, 700);
    widget->show();
    viewer->setObject(set->graph.get());
    // Let the layout thread run a few steps, then let it settle in this thread.
    QTest::qWait(400);
    viewer->stopLayout();
    const auto [width, height] = viewer->layoutArea();
    for (int i = 0; i < 400; ++i)
        set->graph->relax(width, height);
    // Show the part of the area where the most-used bases are.
    const int hub = set->graph->findNode("Object");
    if (hub >= 0) {
        auto* area = static_cast<QAbstractScrollArea*>(widget);
        area->horizontalScrollBar()->setValue(static_cast<int>(set->graph->node(hub).x) - 500);
        area->verticalScrollBar()->setValue(static_cast<int>(set->graph->node(hub).y) - 350);
    }
    ui::testing::processEvents();
    EXPECT_FALSE(ui::testing::screenshot(widget, "class-diagram").isEmpty());
    widget->hide();
}

} // namespace
} // namespace olv::workspace
