// The launcher of build tools: the environment a tool gets, and arguments that reach it as
// they were given, without a shell, while this process's environment stays as it was.
#include "build/tests/DspTestSupport.h"
#include "build/tests/ToolTestSupport.h"

#include "build/ToolLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace olv::build {
namespace {

// The "(unset)" marker keeps a variable that is missing apart from one that is present with an
// empty value, which would compare equal to "".
std::string valueIn(const EnvironmentBlock& env, const char* name)
{
    const std::optional<String> value = env.get(name);
    return value ? value->str() : std::string("(unset)");
}

// Sets just the kind and the three folder lists; the other fields of the preset keep what its
// constructor gave them.
Ref<CppCompilerObject> preset(int type, const char* path, const char* include, const char* library)
{
    auto p = make<CppCompilerObject>();
    p->m_nCompilerType = type;
    p->m_strPath = path;
    p->m_strIncludePath = include;
    p->m_strLibraryPath = library;
    return p;
}

TEST(ToolLauncher, EnvironmentOfAGnuPreset)
{
    testing::registerClasses();
    auto settings = make<SettingsCppCompiler>();
    settings->m_strPath = "/home/u/bin;c:/tools";
    settings->m_strLibraryPath = "/home/u/lib";
    EnvironmentBlock base;
    base.set("PATH", "/usr/bin:/bin");
    base.set("CPATH", "/old/include");
    base.set("LC_ALL", "de_DE.UTF-8");
    base.set("HOME", "/home/u");
    // Of the preset's folders, "c:/MinGW/bin", "relative/bin" and the empty entry fall out, and
    // %PATH% becomes "/usr/bin:/bin" in its place. The settings then add "/home/u/bin" but not
    // "c:/tools".
    const EnvironmentBlock env =
        toolEnvironment(*preset(kToolchainGnu, "c:/MinGW/bin;/opt/mingw/bin;relative/bin;;%PATH%;/opt/more",
                                "/opt/mingw/include", ""),
                        *settings, base);
    // The preset's list, with the old value where it names it, then the settings' list.
    EXPECT_EQ(valueIn(env, "PATH"), "/opt/mingw/bin:/usr/bin:/bin:/opt/more:/home/u/bin");
    // The preset's include list has no %CPATH%, yet the old value is not lost: it follows the
    // preset's folders.
    EXPECT_EQ(valueIn(env, "CPATH"), "/opt/mingw/include:/old/include");
    // The preset's library list is empty, so the settings' folder stands alone, with no stray
    // separator.
    EXPECT_EQ(valueIn(env, "LIBRARY_PATH"), "/home/u/lib");
    EXPECT_EQ(valueIn(env, "INCLUDE"), "(unset)");
    // LC_ALL outranks LC_MESSAGES, so tool messages come out in the C locale only if LC_ALL goes.
    // Its value moves to LANG, which keeps the user's locale for the other categories.
    EXPECT_EQ(valueIn(env, "LC_MESSAGES"), "C");
    EXPECT_EQ(valueIn(env, "LC_ALL"), "(unset)");
    EXPECT_EQ(valueIn(env, "LANG"), "de_DE.UTF-8");
    EXPECT_EQ(valueIn(env, "HOME"), "/home/u");
}

TEST(ToolLauncher, EnvironmentOfAMicrosoftPreset)
{
    testing::registerClasses();
    auto settings = make<SettingsCppCompiler>();
    EnvironmentBlock base;
    base.set("PATH", "/usr/bin");
    const EnvironmentBlock env = toolEnvironment(
        *preset(kToolchainMicrosoft, "c:/Program Files/VC98/bin", "/vc/include;%INCLUDE%", "/vc/lib"),
        *settings, base);
    EXPECT_EQ(valueIn(env, "PATH"), "/usr/bin"); // Windows folders are no folders here
    // The base has no INCLUDE, so %INCLUDE% expands to nothing and leaves no empty entry behind.
    EXPECT_EQ(valueIn(env, "INCLUDE"), "/vc/include");
    EXPECT_EQ(valueIn(env, "LIB"), "/vc/lib");
    EXPECT_EQ(valueIn(env, "CPATH"), "(unset)");
    EXPECT_EQ(valueIn(env, "LC_MESSAGES"), "(unset)");
}

TEST(ToolLauncher, ArgumentsArriveWholeWithoutAShell)
{
    testing::registerClasses();
    testing::StandIns tools;
    const String tool = tools.add("tool", {}, {}, 0, true);
    // This file would appear if a shell expanded either of the two "touch" arguments.
    const String canary = tools.dir().path("canary");
    const std::vector<String> args{"two words",
                                   "quote \" inside",
                                   "semi;colon",
                                   "new\nline",
                                   "$(touch " + canary + ")",
                                   "`touch " + canary + "`",
                                   "",
                                   "back\\slash\\"};
    // Taken before the launch, to show at the end that the child's variables were not set in this
    // process.
    const std::vector<String> before = EnvironmentBlock::current().entries();
    auto gnu = preset(kToolchainGnu, "/opt/a;relative;c:/x", "", "");
    const Ref<Process> process = execWithCompilerEnvironment(tool, args, tools.dir().path(), gnu.get());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->waitFor(), 0);
    const std::vector<testing::StandInCall> calls = tools.calls("tool");
    ASSERT_EQ(calls.size(), 1u);
    // The first recorded argument is the tool itself, so args[i] is found at i + 1.
    ASSERT_EQ(calls[0].args.size(), args.size() + 1);
    for (std::size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(calls[0].args[i + 1], args[i].str());
    EXPECT_FALSE(std::filesystem::exists(canary.str()));
    const std::vector<std::string>& env = calls[0].env;
    // Matching at position 0 keeps entries such as "LIBRARY_PATH=" from being taken for PATH.
    const auto path =
        std::find_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
    ASSERT_NE(path, env.end());
    // Only the start is compared, because the rest depends on the environment the test runs in.
    EXPECT_EQ(path->rfind("PATH=/opt/a", 0), 0u) << *path;
    EXPECT_EQ(path->find("relative"), std::string::npos);
    EXPECT_EQ(path->find("c:/x"), std::string::npos);
    EXPECT_NE(std::find(env.begin(), env.end(), "LC_MESSAGES=C"), env.end());
    EXPECT_EQ(EnvironmentBlock::current().entries(), before);
}

TEST(ToolLauncher, ToolFieldsWithSwitchesAndMissingTools)
{
    testing::registerClasses();
    testing::StandIns tools;
    // The space in the name makes the quotes in the tool field necessary: without them the name
    // would end at "lib".
    const String tool = tools.add("lib tool");
    auto gnu = preset(kToolchainGnu, "", "", "");
    const Ref<Process> process =
        execWithCompilerEnvironment("\"" + tool + "\" -lib", {"a.obj"}, String(), gnu.get());
    EXPECT_EQ(process->waitFor(), 0);
    const std::vector<testing::StandInCall> calls = tools.calls("lib tool");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{tool.str(), "-lib", "a.obj"}));
    // An unquoted field splits at the space, and its own switches come before the caller's
    // arguments.
    EXPECT_EQ(toolArguments("link.exe -lib", {"/out:x.lib"}),
              (std::vector<String>{"link.exe", "-lib", "/out:x.lib"}));
    EXPECT_THROW(execWithCompilerEnvironment("no-such-tool-anywhere", {}, String(), gnu.get()),
                 EProgramNotFound);
    // An empty tool field is a wrong argument, reported differently from a tool that is not found.
    EXPECT_THROW(execWithCompilerEnvironment("", {}, String(), gnu.get()), IllegalArgumentException);
    // Arguments with a space or a quote, and the empty one, get quotes, and inner quotes get a
    // backslash; "gcc" and "-c" stay bare.
    EXPECT_EQ(commandText({"gcc", "-c", "my file.c", "-DX=\"a b\"", ""}),
              "gcc -c \"my file.c\" \"-DX=\\\"a b\\\"\" \"\"");
}

} // namespace
} // namespace olv::build
