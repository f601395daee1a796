// The process tree against what outside the program knows of it: the kernel's map of the
// process for the code modules, sort(1) for the order of the class list, and sqlite3 for the
// table "Save To Table" creates on the data source "TestDatabase".
#include "inspector/ProcessObjects.h"
#include "inspector/ui/ObjectClassUI.h"
#include "inspector/ui/ProcessViewer.h"

#include "database/DatabaseClasses.h"
#include "database/tests/OdbcTestSupport.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>

#include <climits>
#include <fstream>
#include <set>
#include <unistd.h>

namespace olv::inspector {
namespace {

using ::testing::HasSubstr;

class Shelf : public Extends<Shelf, DataObject> {
public:
    static constexpr const char* s_className = "InspectorPeerShelf";
    static void declareFields(ObjectFields& fields)
    {
        fields.addInteger("m_id", &Shelf::m_id);
        fields.addString("m_label", 20, &Shelf::m_label);
    }
    int m_id = 0;
    String m_label;
};

class ProcessPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        database::testing::OdbcTestConfig::get();
        ui::testing::app();
        registerInspectorViews();
        database::registerDatabaseClasses();
        registerClass<Shelf>();
        globalCodeModule().init();
        globalModuleRegistry().registerModule(globalCodeModule());
    }
    void SetUp() override { viewer = make<ProcessViewer>(); }
    ui::TreeItem root(const std::string& prefix) const
    {
        ui::ITree* model = viewer->getTree()->getTree();
        for (int i = 0; i < model->getChildCount(nullptr); ++i)
            if (model->getItemObject(model->getChild(nullptr, i))->toString().str().starts_with(prefix))
                return model->getChild(nullptr, i);
        ADD_FAILURE() << "no root " << prefix;
        return nullptr;
    }

    Ref<ProcessViewer> viewer;
};

// The start of the first mapping of each file in the kernel's map of this process.
std::map<std::string, std::uintptr_t> firstMappings()
{
    std::map<std::string, std::uintptr_t> first;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        if (!first.count(path))
            first[path] = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
    }
    return first;
}

TEST_F(ProcessPeer, CodeModulesStandAtTheStartOfTheirFirstMapping)
{
    char exe[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const auto mappings = firstMappings();
    ASSERT_TRUE(mappings.count(exe));

    ui::ITree* model = viewer->getTree()->getTree();
    const ui::TreeItem group = root("Code Modules");
    const int count = model->getChildCount(group);
    EXPECT_EQ(model->getItemObject(group)->toString(), "Code Modules (" + String::valueOf(count) + ")");
    ASSERT_GE(count, 1);
    std::set<std::uintptr_t> starts;
    for (const auto& [path, start] : mappings)
        starts.insert(start);
    for (int i = 0; i < count; ++i) {
        auto* node = dynamic_cast<ObjectCodeModule*>(model->getItemObject(model->getChild(group, i)));
        ASSERT_TRUE(node);
        const auto id = static_cast<std::uintptr_t>(node->getModule()->getId());
        SCOPED_TRACE(node->toString().str());
        EXPECT_TRUE(starts.count(id));
        if (node->getModule() == &globalCodeModule())
            EXPECT_EQ(id, mappings.at(exe));
        EXPECT_EQ(node->toString(),
                  node->getModule()->getName() + " : " + pointerText(node->getModule()->getId()));
    }
}

// The "Classes" list, written one name a line, is in byte order as sort(1) sees it in the C
// locale, and holds each registered name once.
TEST_F(ProcessPeer, TheClassListIsInByteOrder)
{
    ui::ITree* model = viewer->getTree()->getTree();
    const ui::TreeItem classes = root("Classes");
    olv::testing::TempDir dir;
    std::string listed;
    for (int i = 0; i < model->getChildCount(classes); ++i)
        listed += model->getItemObject(model->getChild(classes, i))->toString().str() + "\n";
    const String file = dir.write("classes.txt", listed);
    olv::testing::runPeer({"sort", "-c", file.str()}, {}, {{"LC_ALL", "C"}});

    std::string registry;
    for (const ClassHelper* cls : globalRuntime().getClasses())
        registry += cls->getClassName().str() + "\n";
    const String names = dir.write("registry.txt", registry);
    EXPECT_EQ(olv::testing::runPeer({"sort", "-u", names.str()}, {}, {{"LC_ALL", "C"}}).out, listed);
}

// "Save To Table" creates the class's table on "TestDatabase", as sqlite3 then shows it.
TEST_F(ProcessPeer, SaveToTableCreatesTheClassTable)
{
    auto node = make<ObjectClass>(&Shelf::staticClass());
    app::ActionContext context(node.get(), viewer->getActions());
    EXPECT_TRUE(viewer->getActions()->doCommand(context, ObjectClassUI::kSaveToTable) &
                app::ActionContext::HANDLED);
    const std::string schema =
        olv::testing::runPeer({"sqlite3", database::testing::OdbcTestConfig::get().testDatabaseFile(),
                               ".schema InspectorPeerShelf"})
            .out;
    EXPECT_THAT(schema, HasSubstr("CREATE TABLE"));
    EXPECT_THAT(schema, HasSubstr("m_id"));
    EXPECT_THAT(schema, HasSubstr("m_label"));
}

} // namespace
} // namespace olv::inspector
