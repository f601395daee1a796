// The Java settings records: their defaults, the JDK folder a new record names, and what the
// module registry keeps of them from one run to the next.
#include "build/java/JavaSettings.h"

#include "platform/runtime/ModuleRegistry.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace olv::build {
namespace {

using olv::testing::TempDir;

// Checks the two Java settings records from creation to storage: the defaults of a new record, the
// packing of the flag byte, the search for the JDK folder, and saving and loading through a
// ModuleRegistry. Tests that touch the disk work in a temporary folder, and the search gets an
// environment built by hand, so neither depends on the machine's setup. The last test uses the
// global registry, which outlives it, and so puts the settings folder back.
TEST(JavaSettings, ANewRecordHasTheDefaults)
{
    registerJavaSettingsClasses();
    // Computed from the same environment the records use, so the test holds with or without a JDK
    // installed.
    const String jdk = defaultJavaToolFolder(EnvironmentBlock::current());
    const auto compile = make<SettingsJavaCompile>();
    EXPECT_EQ(compile->m_strRootDir, jdk);
    EXPECT_EQ(compile->m_strClassPath, "");
    EXPECT_EQ(compile->m_strCompiler, "javac");
    EXPECT_EQ(compile->m_strDebugger, "jdb");
    EXPECT_EQ(compile->m_flags, 0);
    const auto run = make<SettingsJavaRun>();
    EXPECT_EQ(run->m_strRootDir, jdk);
    EXPECT_EQ(run->m_strClassPath, "");
    EXPECT_EQ(run->m_strJava, "java");
    EXPECT_EQ(run->m_strAppletViewer, "appletviewer");
}

TEST(JavaSettings, FlagBitsAndTheDebugLevelShareTheByte)
{
    SettingsJavaCompile s;
    s.setFlag(SettingsJavaCompile::kOptimize, true);
    s.setDebugLevel(SettingsJavaCompile::kDebugSource);
    EXPECT_EQ(s.m_flags, 0x38);
    s.setFlag(SettingsJavaCompile::kDeprecation, true);
    s.setFlag(SettingsJavaCompile::kVerbose, true);
    s.setFlag(SettingsJavaCompile::kOptimize, false);
    // 0x38 with 0x01 and 0x04 added is 0x3D, and taking Optimize's 0x08 away leaves 0x35; the
    // level in bits 4 and 5 is untouched.
    EXPECT_EQ(s.m_flags, 0x35);
    EXPECT_EQ(s.getDebugLevel(), 3);
    s.setDebugLevel(SettingsJavaCompile::kDebugAll);
    s.setFlag(SettingsJavaCompile::kDeprecation, false);
    s.setFlag(SettingsJavaCompile::kVerbose, false);
    // kDebugAll is level 0, so setting it has to clear both level bits.
    EXPECT_EQ(s.m_flags, 0);
}

// The folder of a new record: $JAVA_HOME/bin, else where the javac on PATH really is.
TEST(JavaSettings, TheToolFolderComesFromJavaHomeElseFromPath)
{
    TempDir dir;
    dir.mkdir("jdk/bin");
    dir.write("real/bin/javac", "#!/bin/sh\n");
    ::chmod(dir.path("real/bin/javac").c_str(), 0755);
    dir.mkdir("links");
    std::filesystem::create_symlink(dir.path("real/bin/javac").str(), dir.path("links/javac").str());
    // The search resolves links, and the temporary folder may itself lie behind one, so the
    // expected folder is resolved too.
    const String real = std::filesystem::canonical(dir.path("real/bin").str()).string();

    struct Case {
        const char* name;
        std::optional<String> javaHome;
        std::optional<String> path;
        String expected;
    };
    // In the first case jdk/bin is empty, yet it wins over the javac on PATH: with JAVA_HOME the
    // folder alone is enough. In the second, real/bin has no bin folder inside, so PATH decides.
    // The third passes over an entry without javac and follows the link to its real folder. The
    // last finds nothing and gives an empty string.
    const Case cases[] = {
        {"JavaHomeWithBin", dir.path("jdk"), dir.path("links"), dir.path("jdk/bin")},
        {"JavaHomeWithoutBin", dir.path("real/bin"), dir.path("links"), real},
        {"LinkOnPathResolved", std::nullopt, "relative:" + dir.path("links"), real},
        {"NoJavacAnywhere", std::nullopt, dir.path("jdk"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty, so a case without a value leaves that variable unset.
        EnvironmentBlock env;
        if (c.javaHome)
            env.set("JAVA_HOME", *c.javaHome);
        if (c.path)
            env.set("PATH", *c.path);
        EXPECT_EQ(defaultJavaToolFolder(env), c.expected);
    }
}

// Both records are written with the registry's records and read back by a later run.
TEST(JavaSettings, TheRegistryKeepsBothRecords)
{
    TempDir dir;
    registerJavaSettingsClasses();
    {
        // This registry is gone before the second one is made, so the values read later can only
        // come from the settings folder.
        ModuleRegistry first;
        first.setSettingsFolder(dir.path());
        auto compile = make<SettingsJavaCompile>();
        compile->m_strRootDir = "/opt/jdk/bin";
        // The semicolon and the blank must come back unchanged.
        compile->m_strClassPath = "classes;lib/a b.jar";
        compile->m_strCompiler = "ecj";
        compile->m_strDebugger = "jdb2";
        compile->m_flags = 0x35;
        auto run = make<SettingsJavaRun>();
        run->m_strJava = "java17";
        run->m_strAppletViewer = "viewer";
        first.addRecord(compile);
        first.addRecord(run);
        first.saveRecords();
    }
    ModuleRegistry second;
    second.setSettingsFolder(dir.path());
    const Ref<SettingsJavaCompile> compile = second.findRecord<SettingsJavaCompile>();
    ASSERT_TRUE(compile);
    EXPECT_EQ(compile->m_strRootDir, "/opt/jdk/bin");
    EXPECT_EQ(compile->m_strClassPath, "classes;lib/a b.jar");
    EXPECT_EQ(compile->m_strCompiler, "ecj");
    EXPECT_EQ(compile->m_strDebugger, "jdb2");
    EXPECT_EQ(compile->m_flags, 0x35);
    const Ref<SettingsJavaRun> run = second.findRecord<SettingsJavaRun>();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->m_strJava, "java17");
    EXPECT_EQ(run->m_strAppletViewer, "viewer");
}

TEST(JavaSettings, EnsureMakesOneRecordOfEachClass)
{
    TempDir dir;
    const String saved = globalModuleRegistry().getSettingsFolder();
    // Set before the records are made, so that the test works in its own folder and not in the one
    // configured before.
    globalModuleRegistry().setSettingsFolder(dir.path());
    ensureJavaSettings();
    const Ref<SettingsJavaCompile> compile = getJavaCompileSettings();
    const Ref<SettingsJavaRun> run = getJavaRunSettings();
    ensureJavaSettings();
    // The second ensureJavaSettings call must keep the records that are there, or settings already
    // changed would be lost. EXPECT rather than ASSERT lets a failure still reach the line that
    // restores the folder.
    EXPECT_EQ(getJavaCompileSettings(), compile);
    EXPECT_EQ(getJavaRunSettings(), run);
    globalModuleRegistry().setSettingsFolder(saved);
}

} // namespace
} // namespace olv::build
