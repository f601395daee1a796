/*
 * Checks that settings records outlive the process that wrote them, and that a module registry
 * keeps, saves and reloads them. The SettingsRecords tests go through runChild, which starts a
 * separate settings program with a controlled environment and compares its output, exit value and
 * files. The ModuleRegistry tests work in this process: records go into a registry, reach disk by
 * saveRecords or when the last module leaves, and are read back through a second registry or
 * loadObject. The tests that touch the disk use temporary folders, so they leave the user's own
 * settings alone.
 */
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/StreamText.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv {
namespace {

using ::testing::HasSubstr;
using testing::readText;
using testing::TempDir;

// What a finished child left behind. The exit value starts at -1, so a result that was not filled
// in cannot pass for success.
struct ChildRun {
    int exitValue = -1;
    std::string out, err;
};

// Runs the settings child with `vars` set on top of this environment.
ChildRun runChild(const std::vector<String>& args, const std::vector<std::pair<String, String>>& vars,
                  const std::vector<String>& unset = {"OLVANI_CONFIG_HOME", "XDG_CONFIG_HOME"})
{
    // The names are unset before `vars` is applied, because the two lists overlap:
    // OLVANI_CONFIG_HOME is in the default `unset` list and is also what most tests set. In the
    // other order the test's own value would be removed again.
    EnvironmentBlock env = EnvironmentBlock::current();
    for (const String& name : unset)
        env.unset(name);
    for (const auto& [k, v] : vars)
        env.set(k, v);
    std::vector<String> argv{OLV_SETTINGS_CHILD};
    argv.insert(argv.end(), args.begin(), args.end());
    Ref<Process> p = Runtime::getRuntime().exec(argv, String(), false, &env);
    ChildRun result;
    // Output is read before waiting, since a child blocked on a full pipe would not reach its
    // exit.
    result.out = readText(*p->getInputStream());
    result.err = readText(*p->getErrorStream());
    result.exitValue = p->waitFor();
    return result;
}

TEST(SettingsRecords, ASecondProcessReadsBackWhatTheFirstKept)
{
    TempDir dir;
    const std::vector<std::pair<String, String>> env{{"OLVANI_CONFIG_HOME", dir.path()}};
    // The folder is still empty here, and a missing record is a normal answer, "none", not a
    // failure.
    EXPECT_EQ(runChild({"read"}, env).out, "none\n");

    const ChildRun written = runChild({"write", "alpha", "7"}, env);
    ASSERT_EQ(written.exitValue, 0) << written.err;
    const ChildRun reading = runChild({"read"}, env);
    EXPECT_EQ(reading.exitValue, 0) << reading.err;
    EXPECT_EQ(reading.out, "alpha 7\n");

    // Kept in one file of its own, replaced whole: no temporary file is left beside it.
    const std::vector<FileEntry> files = globalFileSystem().list(dir.path("*.*"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "ProbeSettings.settings");

    // The second write must leave just its own values: "beta 8" takes the place of "alpha 7" and
    // is not added to it.
    ASSERT_EQ(runChild({"write", "beta", "8"}, env).exitValue, 0);
    EXPECT_EQ(runChild({"read"}, env).out, "beta 8\n");
}

// One environment and the place, relative to the temporary folder, where the record has to appear
// under it.
struct FolderCase {
    const char* name;
    std::vector<std::pair<String, String>> vars; // values relative to the temporary folder
    const char* file;                            // where the record must land
};

TEST(SettingsRecords, TheSettingsFolderFollowsTheEnvironment)
{
    // Going down the list, the variable that won the previous case is dropped, so the next one
    // decides. OLVANI_CONFIG_HOME names the settings folder itself, XDG_CONFIG_HOME gets
    // olvani-vantrel added, and HOME gets .config/olvani-vantrel. HOME is set in all three,
    // because runChild does not unset it by default and the real one would otherwise reach the
    // child.
    const FolderCase cases[] = {
        {"Own",
         {{"OLVANI_CONFIG_HOME", "own"}, {"XDG_CONFIG_HOME", "xdg"}, {"HOME", "home"}},
         "own/ProbeSettings.settings"},
        {"Xdg", {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "home"}}, "xdg/olvani-vantrel/ProbeSettings.settings"},
        {"Home", {{"HOME", "home"}}, "home/.config/olvani-vantrel/ProbeSettings.settings"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a record written by an earlier case cannot satisfy a
        // later one.
        TempDir dir;
        std::vector<std::pair<String, String>> vars;
        // Makes the values absolute: "xdg" becomes the xdg folder inside this case's temporary
        // folder.
        for (const auto& [k, v] : c.vars)
            vars.emplace_back(k, dir.path(v));
        const ChildRun written = runChild({"write", "x", "1"}, vars);
        ASSERT_EQ(written.exitValue, 0) << written.err;
        EXPECT_TRUE(globalFileSystem().exists(dir.path(c.file)));
        // Reading under the same variables shows that reader and writer choose the same folder.
        EXPECT_EQ(runChild({"read"}, vars).out, "x 1\n");
    }
}

TEST(SettingsRecords, ADamagedFileIsIgnoredWithALogLine)
{
    TempDir dir;
    const std::vector<std::pair<String, String>> env{{"OLVANI_CONFIG_HOME", dir.path()}};
    ASSERT_EQ(runChild({"write", "gamma", "3"}, env).exitValue, 0);
    const String file = dir.path("ProbeSettings.settings");
    const std::vector<std::uint8_t> good = readFileBytes(file);
    // Guards the iterator arithmetic below: cutting 3 bytes off the end and keeping the first 6
    // both need a record at least that long.
    ASSERT_GT(good.size(), 8u);

    struct Damage {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> flipped = good;
    // XOR with 0xFF inverts all eight bits, so the middle byte is certain to differ from the good
    // one.
    flipped[flipped.size() / 2] ^= 0xFF;
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    // Each entry must be refused as a whole. TrailingByte holds a complete, valid record plus one
    // zero, so it is refused only if the reader also checks that nothing follows the record.
    const Damage damages[] = {
        {"Empty", {}},
        {"Garbage", std::vector<std::uint8_t>(100, 0xA5)},
        {"Truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 3)},
        {"HeaderOnly", std::vector<std::uint8_t>(good.begin(), good.begin() + 6)},
        {"TrailingByte", longer},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        writeFileAtomically(file, d.bytes);
        // Damage is not an error for the program: it exits with 0 and reports no record, while the
        // log line on the error stream names the full path of the file.
        const ChildRun reading = runChild({"read"}, env);
        EXPECT_EQ(reading.exitValue, 0);
        EXPECT_EQ(reading.out, "none\n");
        EXPECT_THAT(reading.err, HasSubstr("settings: ignored " + file.str()));
    }
    // A flipped byte inside a string may still read; it must then read as a record.
    writeFileAtomically(file, flipped);
    // Just the exit value is checked, because the output depends on what the flipped byte belonged
    // to.
    EXPECT_EQ(runChild({"read"}, env).exitValue, 0);

    // The next record written replaces the damaged file.
    writeFileAtomically(file, std::vector<std::uint8_t>(7, 0));
    ASSERT_EQ(runChild({"write", "delta", "4"}, env).exitValue, 0);
    EXPECT_EQ(runChild({"read"}, env).out, "delta 4\n");
}

// Declaring one field is what makes this record worth saving; the class below differs in having
// none.
class KeptSettings : public Extends<KeptSettings, DataObject> {
public:
    static constexpr const char* s_className = "KeptSettings";
    static void declareFields(ObjectFields& fields) { fields.addString("m_text", 0, &KeptSettings::m_text); }
    String m_text;
};

// A record whose class declares no fields is rebuilt from its defaults in every run.
class RebuiltSettings : public Extends<RebuiltSettings, DataObject> {
public:
    static constexpr const char* s_className = "RebuiltSettings";
};

TEST(ModuleRegistry, KeepsOneRecordPerClassAndSavesOnlyThoseWithFields)
{
    registerRuntimeClasses();
    registerClass<KeptSettings>();
    registerClass<RebuiltSettings>();
    TempDir dir;
    {
        ModuleRegistry registry;
        registry.setSettingsFolder(dir.path("settings"));
        // Neither a record in memory nor a file exists yet, so the lookup comes back empty.
        EXPECT_FALSE(registry.findRecord("KeptSettings"));
        auto first = make<KeptSettings>();
        auto second = make<KeptSettings>();
        second->m_text = "second";
        registry.addRecord(first);
        registry.addRecord(second);
        registry.addRecord(make<RebuiltSettings>());
        // Three records were added but two remain: `second` took the place of `first` because they
        // share a class, and the RebuiltSettings record is the other.
        EXPECT_EQ(registry.findRecord("KeptSettings"), Ref<Object>(second));
        EXPECT_EQ(registry.getRecords().size(), 2u);
        registry.saveRecords();
    }
    EXPECT_TRUE(globalFileSystem().exists(dir.path("settings/KeptSettings.settings")));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("settings/RebuiltSettings.settings")));

    // Nothing is added to this registry, so the record it finds must come from the file saved
    // above.
    ModuleRegistry again;
    again.setSettingsFolder(dir.path("settings"));
    auto kept = again.findRecord<KeptSettings>();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->m_text, "second");
    EXPECT_FALSE(again.findRecord("RebuiltSettings"));
}

// Two modules are registered, so the first departure must do nothing and the second must run the
// whole shutdown: handlers, then saving, then letting go of the records.
TEST(ModuleRegistry, TheLastModuleLeavingRunsAtExitHandlersThenSaves)
{
    registerRuntimeClasses();
    registerClass<KeptSettings>();
    TempDir dir;
    ModuleRegistry registry;
    registry.setSettingsFolder(dir.path());
    CodeModule program("program"), library("library");
    program.init();
    library.init();
    registry.registerModule(program);
    registry.registerModule(library);
    EXPECT_EQ(registry.getModules().size(), 2u);

    auto record = make<KeptSettings>();
    registry.addRecord(record);
    std::vector<String> order;
    registry.addAtExit([&] { order.push_back("first"); });
    // This handler changes a record that is already in the registry. The new text reaches the file
    // only if saving waits until the handlers have run.
    registry.addAtExit([&] {
        order.push_back("second");
        record->m_text = "changed at exit";
    });

    registry.unregisterModule(library);
    EXPECT_TRUE(order.empty());
    registry.unregisterModule(program);
    // Handlers run in reverse order of being added, so what was set up last is taken down first.
    EXPECT_EQ(order, (std::vector<String>{"second", "first"}));
    EXPECT_TRUE(registry.getRecords().empty());
    // The registry has dropped its records by now, so the file is loaded directly. Comparing with
    // `record` would show the change in memory and prove nothing about the disk.
    auto saved =
        ref_cast<KeptSettings>(DataObject::loadObject(dir.path("KeptSettings.settings"), "KeptSettings"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->m_text, "changed at exit");
}

TEST(ModuleRegistry, FindsTheModuleThatHoldsAResource)
{
    ModuleRegistry registry;
    CodeModule plain("plain"), withDialogs("dialogs");
    // The provider answers for a single dialog, id 156, with four bytes of value 1, and returns
    // null for anything else to say that it does not hold the resource.
    withDialogs.setResourceProvider([](int type, int id, int) -> SharedBytes {
        if (type == kResourceDialog && id == 156)
            return std::make_shared<const std::vector<std::uint8_t>>(4, 1);
        return nullptr;
    });
    registry.registerModule(plain);
    registry.registerModule(withDialogs);
    // The module `plain` has no provider and must not stop the search. The result is the
    // registered module itself, compared by address.
    EXPECT_EQ(registry.findResourceModule(kResourceDialog, 156), &withDialogs);
    EXPECT_EQ(registry.findResourceModule(kResourceDialog, 155), nullptr);
}

} // namespace
} // namespace olv
