/*
 * Checks the stored settings record without any window: its first-start values, its field list,
 * the rules of the recent-file list and the trip through a settings folder. The fixture registers
 * the runtime and application classes before a test body runs. Saving and loading are tested with
 * two registries on one folder, so that a value read back has come through the file.
 */
#include "app/AppClasses.h"
#include "app/HarboSettings.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Types.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace olv::app {
namespace {

using olv::testing::TempDir;

class HarboSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerAppClasses();
    }
};

// Turns the list into plain strings that gtest can compare and print. A null list and an empty one
// give the same empty vector, so a test that cares about null looks at m_recentFiles itself.
std::vector<std::string> recentOf(const HarboSettings& s)
{
    std::vector<std::string> out;
    if (s.m_recentFiles)
        for (const String& name : *s.m_recentFiles)
            out.push_back(name.str());
    return out;
}

TEST_F(HarboSettingsTest, FirstStartDefaults)
{
    HarboSettings s;
    s.setDefaults();
    EXPECT_EQ(s.m_x, 50);
    EXPECT_EQ(s.m_y, 20);
    EXPECT_EQ(s.m_width, 880);
    EXPECT_EQ(s.m_height, 680);
    EXPECT_EQ(s.m_fontName, "MS Sans Serif");
    EXPECT_EQ(s.m_fontSize, 9);
    EXPECT_EQ(s.m_strToolbarPos, "West");
    EXPECT_TRUE(s.showToolBar());
    EXPECT_TRUE(s.showStatusBar());
    EXPECT_TRUE(s.m_fileName.isEmpty());
    EXPECT_FALSE(s.m_recentFiles);
}

TEST_F(HarboSettingsTest, FieldListInOrderWithTheFlagBits)
{
    const ObjectFields& fields = classOf<HarboSettings>().getFields();
    const char* names[] = {"m_fileName", "m_x",        "m_y",           "m_width",         "m_height",
                           "m_fontName", "m_fontSize", "m_recentFiles", "m_strToolbarPos", "m_flags"};
    // Fatal on purpose: the loop and getField(9) below index up to 9 and must not run on a shorter
    // list.
    ASSERT_EQ(fields.getFieldCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fields.getFieldName(i), names[i]);
    auto* flags = dynamic_cast<TypeFlags*>(fields.getField(9)->getType());
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->getSize(), 1);
    ASSERT_EQ(flags->getBitfields().size(), 2u);
    EXPECT_EQ(flags->getBitfields()[0].name, "m_showToolBar");
    EXPECT_EQ(flags->getBitfields()[1].shift, 1);
}

TEST_F(HarboSettingsTest, RecentListRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> before;
        const char* file;
        std::vector<std::string> after;
    };
    // The lists run from oldest to newest, so the file set last stands at the end: a, b, c with
    // "a.src" set again becomes b, c, a.
    const Case cases[] = {
        {"first file starts the list", {}, "a.src", {"a.src"}},
        {"already last: unchanged", {"a.src", "b.src"}, "b.src", {"a.src", "b.src"}},
        {"earlier entry moves to the end", {"a.src", "b.src", "c.src"}, "a.src", {"b.src", "c.src", "a.src"}},
        {"new file appended", {"a.src"}, "b.src", {"a.src", "b.src"}},
        {"empty name leaves the list", {"a.src"}, "", {"a.src"}},
        {"match is exact, case counts", {"a.src"}, "A.src", {"a.src", "A.src"}},
    };
    for (const Case& c : cases) {
        HarboSettings s;
        // Assigned directly, so it does not enter the recent list: the first case still ends with
        // "a.src" alone.
        s.m_fileName = "old.src";
        // The starting list is built through the method under test, so a `before` list must not
        // repeat a name, or it would be reordered on the way.
        for (const std::string& name : c.before)
            s.setWorkspaceFile(String(name));
        s.setWorkspaceFile(c.file);
        EXPECT_EQ(recentOf(s), c.after) << c.name;
        EXPECT_EQ(s.m_fileName, c.file) << c.name;
    }
    HarboSettings untouched;
    untouched.setWorkspaceFile("");
    EXPECT_FALSE(untouched.m_recentFiles); // no list is made for an empty name
}

TEST_F(HarboSettingsTest, KeptBetweenRunsByTheModuleRegistry)
{
    TempDir dir;
    {
        ModuleRegistry registry;
        registry.setSettingsFolder(dir.path());
        auto s = make<HarboSettings>();
        s->setDefaults();
        s->m_x = 120;
        s->m_strToolbarPos = "South";
        s->setShowStatusBar(false);
        s->setWorkspaceFile("/home/u/one.src");
        // The registry and the record it was given go out of scope right after the save, before
        // the second registry looks for the record.
        registry.addRecord(s);
        registry.saveRecords();
    }
    ModuleRegistry next;
    next.setSettingsFolder(dir.path());
    Ref<HarboSettings> back = next.findRecord<HarboSettings>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_x, 120);
    // Left at its default before the save, so unchanged values are checked as well as changed
    // ones.
    EXPECT_EQ(back->m_width, 880);
    EXPECT_EQ(back->m_strToolbarPos, "South");
    EXPECT_TRUE(back->showToolBar());
    EXPECT_FALSE(back->showStatusBar());
    EXPECT_EQ(back->m_fileName, "/home/u/one.src");
    EXPECT_EQ(recentOf(*back), std::vector<std::string>{"/home/u/one.src"});
}

TEST_F(HarboSettingsTest, ADamagedFileGivesTheDefaults)
{
    TempDir dir;
    // loadSettings() takes no registry, so the global one is pointed at the test's folder.
    ModuleRegistry& registry = globalModuleRegistry();
    registry.setSettingsFolder(dir.path());
    const String file = registry.getRecordFile(HarboSettings::s_className);
    for (const char* bytes : {"", "not an archive at all", "\x4f\x4c\x56\x41\x01\x00\xff\xff\xff\x7f"}) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the new registry looks for the record.
        std::ofstream(file.str(), std::ios::binary | std::ios::trunc) << bytes;
        ModuleRegistry fresh;
        fresh.setSettingsFolder(dir.path());
        EXPECT_FALSE(fresh.findRecord<HarboSettings>()) << bytes;
    }
    // The last damaged file is still in place, so the default width shows the fallback at work.
    HarboSettings& s = loadSettings();
    EXPECT_EQ(s.m_width, 880);
    EXPECT_EQ(&loadSettings(), &s); // the registry holds the one record
}

} // namespace
} // namespace olv::app
