// A real session: the program started as the README starts it on a machine without a screen
// (xvfb-run), with a settings folder of its own, driven by its start-up script. It adds a
// folder to a new workspace, scans it, shows a folder, a C file, a BMP and a binary file,
// saves the workspace, exits, and a second start opens it again; others convert a revision
// archive, browse an archive server's tree with source control on, open the archive menus and
// dialogs of folders and file links, check a link out and in and show its folder's status and
// label views, preview a dialog template, show a compiled resource
// file's dialog and save its bitmap from their popups,
// print a saved code model as Java, open every kind of file on its tab and a large source file
// at its last page. Every step is checked from what the program reports; at each pause
// ImageMagick's import saves the screen.
#include "app/tests/FileKindFiles.h"
#include "archives/tests/DbxFixtures.h"
#include "archives/tests/StgSharedChains.h"
#include "build/debugger/DebuggerModel.h"
#include "codemodel/Classes.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SampleObjectFile.h"
#include "codemodel/ui/tests/BrowserModel.h"
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"
#include "rcs/tests/RcsPeerSupport.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/CommandLine.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace olv::app {
namespace {

using olv::testing::TempDir;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// What the program reported between two pauses (or after the last one).
struct Chunk {
    std::vector<std::string> lines;

    // The values of the report lines "olvani: <key> <value>", in order.
    std::vector<std::string> values(const std::string& key) const
    {
        std::vector<std::string> out;
        const std::string prefix = "olvani: " + key + " ";
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }
    std::string last(const std::string& key) const
    {
        const auto all = values(key);
        return all.empty() ? std::string() : all.back();
    }
};

struct Session {
    std::vector<Chunk> chunks;
    int exitCode = -1;
    std::string errors;

    // Everything the program printed, for a failure's message.
    std::string transcript() const
    {
        std::string out;
        for (const Chunk& chunk : chunks)
            for (const std::string& line : chunk.lines)
                out += line + "\n";
        return out + errors;
    }
};

std::string readLine(InputStream& in, bool& ended)
{
    std::string line;
    for (int c = in.read(); c != -1; c = in.read()) {
        if (c == '\n')
            return line;
        line += static_cast<char>(c);
    }
    ended = true;
    return line;
}

class OlvaniSession : public ::testing::Test {
protected:
    // Builds m_data's `name`.c into `name`.dll with MinGW (no runtime, relocations kept, `flags`
    // after the source) and gives a symbol's offset from the image base as nm lists it.
    std::function<unsigned(const std::string&)> buildDll(const std::string& name,
                                                         const std::vector<std::string>& flags = {})
    {
        std::vector<std::string> command{"i686-w64-mingw32-gcc", "-shared", "-nostdlib",   "-Wl,-e,0",
                                         "-Wl,--dynamicbase",    "-o",      name + ".dll", name + ".c"};
        command.insert(command.end(), flags.begin(), flags.end());
        olv::testing::runPeer(command, m_data.path().str());
        const std::string symbols =
            olv::testing::runPeer({"i686-w64-mingw32-nm", m_data.path(name + ".dll").str()}).out;
        auto address = [symbols](const std::string& symbol) {
            const auto at = symbols.find(" " + symbol + "\n");
            EXPECT_NE(at, std::string::npos) << symbol;
            if (at == std::string::npos)
                return 0u;
            return static_cast<unsigned>(
                std::stoul(symbols.substr(symbols.rfind('\n', at) + 1), nullptr, 16));
        };
        const unsigned base = address("___ImageBase");
        return [address, base](const std::string& symbol) {
            return address(symbol) - base;
        };
    }

    // Runs the program under Xvfb with the script; at each pause the screen is saved under
    // the next of `screens` and the program goes on. `options` follow the program's name and
    // `extraEnv` joins its environment.
    Session run(const std::string& script, const std::vector<std::string>& screens,
                const std::vector<std::string>& options = {},
                const std::vector<std::pair<std::string, std::string>>& extraEnv = {})
    {
        const std::string auth = m_work.path("xauthority").str();
        // Tests run side by side: each asks for a free display from its own starting number.
        const std::string from = std::to_string(200 + getpid() % 5000);
        EnvironmentBlock env = EnvironmentBlock::current();
        env.unset("QT_QPA_PLATFORM");
        env.set("OLVANI_CONFIG_HOME", m_config.path());
        env.set("OLVANI_STARTUP_COMMAND", String(script));
        for (const auto& [name, value] : extraEnv)
            env.set(String(name), String(value));
        std::vector<String> argv{"xvfb-run", "-a",         "-n", String(from),
                                 "-f",       String(auth), "-s", "-screen 0 1280x1024x24",
                                 OLV_PROGRAM};
        for (const std::string& option : options)
            argv.emplace_back(option);
        Ref<Process> program = Runtime::getRuntime().exec(argv, String(), false, &env);

        // A program that hangs is ended, so the test fails instead of waiting for ever.
        std::atomic<bool> done = false;
        std::thread watchdog([&] {
            for (int i = 0; i < 1200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done)
                program->destroy();
        });
        Session session;
        std::thread errors([&] {
            for (int c = program->getErrorStream()->read(); c != -1; c = program->getErrorStream()->read())
                session.errors += static_cast<char>(c);
        });

        session.chunks.emplace_back();
        std::size_t shot = 0;
        for (bool ended = false; !ended;) {
            const std::string line = readLine(*program->getInputStream(), ended);
            if (line.empty() && ended)
                break;
            session.chunks.back().lines.push_back(line);
            if (line.rfind("olvani: paused ", 0) != 0)
                continue;
            if (shot < screens.size())
                saveScreen(line.substr(15), auth, screens[shot++]);
            if (m_onPause)
                m_onPause(session.chunks.size() - 1);
            session.chunks.emplace_back();
            program->getOutputStream()->write("\n", 1);
            program->getOutputStream()->flush();
        }
        session.exitCode = program->waitFor();
        done = true;
        watchdog.join();
        errors.join();
        EXPECT_EQ(shot, screens.size()) << "pauses missing";
        // What every session holds to: one window per command, and no error line for a file
        // that is simply of another kind than a probe looks for.
        EXPECT_THAT(twinWindows(session), ::testing::IsEmpty()) << session.transcript();
        // A window is titled with its object's own name, never with the class of one that has none.
        registerRuntimeClasses();
        codemodel::registerCodeModel();
        for (const Chunk& chunk : session.chunks)
            for (const std::string& title : chunk.values("window"))
                EXPECT_EQ(globalRuntime().findClass(title), nullptr) << "a window titled " << title;
        for (const Chunk& chunk : session.chunks)
            EXPECT_THAT(chunk.values("log"),
                        ::testing::Each(::testing::Not(HasSubstr("not an object archive"))));
        return session;
    }

    // The windows each step's report lists more than once, as "<step>: <title>".
    static std::vector<std::string> twinWindows(const Session& session)
    {
        std::vector<std::string> twins;
        std::string step;
        std::set<std::string> titles;
        for (const Chunk& chunk : session.chunks)
            for (const std::string& line : chunk.lines) {
                if (line.rfind("olvani: step ", 0) == 0) {
                    step = line.substr(8);
                    titles.clear();
                } else if (line.rfind("olvani: window ", 0) == 0 && !titles.insert(line.substr(15)).second) {
                    twins.push_back(step + ": " + line.substr(15));
                }
            }
        return twins;
    }

    static void saveScreen(const std::string& display, const std::string& auth, const std::string& name)
    {
        std::filesystem::create_directories(OLV_SCREENS_DIR);
        olv::testing::runPeer({"/usr/bin/import", "-window", "root", std::string(OLV_SCREENS_DIR "/") + name},
                              {}, {{"DISPLAY", display}, {"XAUTHORITY", auth}});
    }

    TempDir m_config;
    TempDir m_work;
    TempDir m_data;
    // Called at each pause with its number (from 0), while the program waits: what the user
    // does outside the program meanwhile.
    std::function<void(std::size_t)> m_onPause;
};

TEST_F(OlvaniSession, BuildsSavesAndReopensAWorkspace)
{
    m_data.write("sub/hello.c", "#include <stdio.h>\n\nint main(void)\n{\n    /* greet */\n"
                                "    return printf(\"hello\\n\") < 0;\n}\n");
    m_data.mkdir("img");
    olv::testing::runPeer({"/usr/bin/convert", "-size", "64x48", "gradient:red-blue", "BMP3:picture.bmp"},
                          m_data.path("img").str());
    std::vector<std::uint8_t> binary(4096);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<std::uint8_t>(i * 7 + 3);
    m_data.writeBytes("blob.bin", binary);

    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string saved = m_work.path("session.src").str();
    const std::string root = "select $/ > " + top;
    const Session first = run("select $/; pause; folder " + data + "; 1410; 2201; " + root + "; 1412; " +
                                  root + " > sub; pause; " + root + " > sub > hello.c; pause; " + root +
                                  " > img > picture.bmp; pause; " + root + " > blob.bin; pause; file " +
                                  saved + "; 57604; pause; 57665",
                              {"session-1-workspace.png", "session-2-folder.png", "session-3-c-file.png",
                               "session-4-bmp.png", "session-5-binary.png", "session-6-saved.png"});
    EXPECT_EQ(first.exitCode, 0) << first.transcript();
    ASSERT_EQ(first.chunks.size(), 7u) << first.transcript();
    for (const Chunk& chunk : first.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }

    EXPECT_THAT(first.chunks[0].last("selected"), StartsWith("RootProject"));
    EXPECT_THAT(first.chunks[0].values("log"), ::testing::Not(Contains(HasSubstr("Failed to load"))));

    EXPECT_EQ(first.chunks[1].last("selected"), "Project " + data + "/sub");
    EXPECT_THAT(first.chunks[1].last("view"), HasSubstr("FileSetTableViewer"));

    EXPECT_EQ(first.chunks[2].last("selected"), "SourceFile " + data + "/sub/hello.c");
    EXPECT_THAT(first.chunks[2].last("view"), HasSubstr("TextFileEditor"));
    EXPECT_THAT(first.chunks[2].values("log"), Contains(HasSubstr("tokenize")));

    EXPECT_EQ(first.chunks[3].last("selected"), "SourceFile " + data + "/img/picture.bmp");
    EXPECT_THAT(first.chunks[3].last("view"), HasSubstr("ImageViewer"));

    EXPECT_EQ(first.chunks[4].last("selected"), "SourceFile " + data + "/blob.bin");
    EXPECT_THAT(first.chunks[4].last("view"), HasSubstr("BinaryFileViewer"));

    EXPECT_THAT(first.chunks[5].values("log"), Contains("Saved " + saved));
    ASSERT_TRUE(std::filesystem::exists(saved));

    // The second start opens the workspace the settings name, with the same tree.
    const Session second = run(root + " > sub > hello.c; " + root + " > img > picture.bmp; " + root +
                                   " > blob.bin; " + root + " > sub; pause; 57665",
                               {"session-7-reopened.png"});
    EXPECT_EQ(second.exitCode, 0) << second.transcript();
    ASSERT_EQ(second.chunks.size(), 2u) << second.transcript();
    EXPECT_THAT(second.chunks[0].values("log"), Contains("Opened " + saved));
    // Each item of the first session is there again; the pause reports the last once more.
    EXPECT_EQ(second.chunks[0].values("selected"),
              (std::vector<std::string>{"SourceFile " + data + "/sub/hello.c",
                                        "SourceFile " + data + "/img/picture.bmp",
                                        "SourceFile " + data + "/blob.bin", "Project " + data + "/sub",
                                        "Project " + data + "/sub"}));
    EXPECT_THAT(second.chunks[0].last("view"), HasSubstr("FileSetTableViewer"));
}

// A revision archive that GNU RCS made is converted into a compound file from the file's
// "Tools" commands, shown with its streams listed below its node and converted back;
// GNU co reads every revision of the result as of the original.
TEST_F(OlvaniSession, ConvertsARevisionArchiveBothWays)
{
    const olv::testing::PeerEnv env{{"LOGNAME", "alice"}, {"TZ", "UTC"}};
    const std::string data = m_data.path().str();
    m_data.write("hello.c", "int main(void)\n{\n    return 0;\n}\n");
    olv::testing::runPeer({"ci", "-q", "-l", "-i", "-t-greeting", "-mfirst", "hello.c"}, data, env);
    m_data.write("hello.c", "int main(void)\n{\n    return 1; /* @ */\n}\n");
    olv::testing::runPeer({"ci", "-q", "-u", "-msecond", "hello.c"}, data, env);
    olv::testing::runPeer({"co", "-q", "-l1.1", "-f", "hello.c"}, data, env);
    m_data.write("hello.c", "int main(void) { return 2; }\n");
    olv::testing::runPeer({"ci", "-q", "-mbranch", "hello.c"}, data, env);
    std::filesystem::remove(data + "/hello.c");

    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const std::string archive = data + "/hello.c,v";
    const std::string converted = archive + ".stg";
    const std::string back = data + "/back.c,v";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root + " > hello.c,v; file " +
                converted + "; 1015; " + root + "; 1412; " + root + " > hello.c,v.stg > Storage; pause; " +
                root + " > hello.c,v.stg; file " + back + "; 1016; 57665",
            {"session-8-compound-archive.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].values("log"), Contains("Converted " + archive + " to " + converted))
        << session.transcript();
    // The compound file opens on its root storage, whose streams the folder table lists.
    EXPECT_THAT(session.chunks[0].last("selected"), StartsWith("RootStgFileSet"));
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("FileSetTableViewer"));
    EXPECT_THAT(session.chunks[1].values("log"), Contains("Converted " + converted + " to " + back));

    for (const char* revision : {"1.1", "1.2", "1.1.1.1"}) {
        const auto original =
            olv::testing::runPeer({"co", "-q", "-p", std::string("-r") + revision, archive}, data, env);
        const auto result =
            olv::testing::runPeer({"co", "-q", "-p", std::string("-r") + revision, back}, data, env);
        EXPECT_EQ(result.out, original.out) << revision;
    }
}

// A dialog template of a resource file shown as a live dialog: the check-in options dialog
// written as a resource script, compiled by the cross resource compiler.
TEST_F(OlvaniSession, PreviewsADialogTemplate)
{
    m_data.write("dialogs.rc", R"(LANGUAGE 9, 1
139 DIALOG 0, 0, 260, 144
STYLE 0x80C80040
CAPTION "Check In Options"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "OK", 1, 203, 7, 50, 14
  PUSHBUTTON "Cancel", 2, 203, 24, 50, 14
  AUTOCHECKBOX "Keep checked out", 1001, 7, 7, 120, 10
  AUTOCHECKBOX "Remove local copy", 1002, 7, 19, 120, 10
  AUTOCHECKBOX "Recursive", 1003, 7, 31, 120, 10
  LTEXT "Version", -1, 7, 47, 30, 8
  EDITTEXT 1004, 40, 45, 70, 12, 0x80
  LTEXT "Label", -1, 120, 47, 24, 8
  EDITTEXT 1005, 146, 45, 70, 12, 0x80
  LTEXT "Comment", -1, 7, 62, 40, 8
  EDITTEXT 1006, 7, 72, 192, 50, 0x1044
  AUTOCHECKBOX "Skip this dialog", 1007, 7, 128, 120, 10
END
)");
    olv::testing::runPeer(
        {"x86_64-w64-mingw32-windres", "-O", "res", "-i", "dialogs.rc", "-o", "dialogs.res"},
        m_data.path().str());
    const std::string res = m_data.path("dialogs.res").str();
    const Session session = run("dialog 139 " + res + "; pause; 57665", {"session-dialog-preview.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].values("preview"), std::vector<std::string>{"Check In Options: 12 controls"});
    for (const std::string& line : session.chunks[0].lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-dialog-preview.png"));
}

// An executable's image model on its "Objects" tab: the "Code" node after the records, opened to
// its pages, and the page of the entry point opened to the entry point's export.
TEST_F(OlvaniSession, ShowsAnExecutablesImageModel)
{
    m_data.write("hello.c", "#include <stdio.h>\nint main(void) { puts(\"hello\"); return 0; }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-Wl,--dynamicbase", "-o", "hello.exe", "hello.c"}, data);
    const std::string header =
        olv::testing::runPeer({"i686-w64-mingw32-objdump", "-f", m_data.path("hello.exe").str()}).out;
    const auto at = header.find("start address 0x");
    ASSERT_NE(at, std::string::npos);
    const unsigned entry = static_cast<unsigned>(std::stoul(header.substr(at + 16), nullptr, 16)) - 0x400000u;
    char expected[64];
    std::snprintf(expected, sizeof expected, "0x%x", entry);
    char page[32];
    std::snprintf(page, sizeof page, "%x000", entry >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > hello.exe; tab Objects; key End; key Up; key Right; type " + page +
                                    "; pause; key Right; "
                                    "type " +
                                    expected + "; pause; 57665",
                                {"session-image-model-pages.png", "session-image-model.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[0].values("item"), Contains("Code")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), page) << "the entry point's page, found by its name";
    // Opening "Code" analysed the image: the entry point's export has its extent.
    EXPECT_THAT(session.chunks[1].last("item"), ::testing::AllOf(StartsWith(std::string(expected) + " "),
                                                                 HasSubstr(" - 0x"), HasSubstr("PEMain()")))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-image-model.png"));
}

// A DLL's data directories on its "Objects" tab: the imports of its .idata opened, then the
// exports of its .edata with a forwarder, an export by ordinal alone and a data export.
TEST_F(OlvaniSession, ShowsADllsExportsAndImports)
{
    m_data.write("h.c", "__declspec(dllimport) void __stdcall Sleep(unsigned);\n"
                        "__declspec(dllexport) int twice(int x) { Sleep(1); return 2 * x; }\n"
                        "__declspec(dllexport) int value = 7;\n");
    m_data.write("h.def", "LIBRARY h.dll\nEXPORTS\ntwice\nvalue DATA\nHeapAlloc2 = KERNEL32.HeapAlloc\n"
                          "hidden = twice @9 NONAME\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-shared", "-nostdlib", "-Wl,-e,0", "-s", "-o", "h.dll",
                           "h.c", "h.def", "-lkernel32"},
                          data);
    // The sections in order: .text, .data, .rdata, .eh_fram, .edata, .idata, .reloc.
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > h.dll; tab Objects; key End; key Up; key Up; key Right; key Right; key Down; "
                "key Down; key Down; key Down; key Down; key Right; key Right; key Down; "
                "key Right; key Right; key Up; key Up; key Up; key Up; key Right; key Right; "
                "key Down; key Right; pause; 57665",
            {"session-dll-directories.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("6 = .idata")) << session.transcript();
    EXPECT_THAT(items, Contains("KERNEL32.dll")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "Exports") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-dll-directories.png"));
}

// The dialog of the resource sessions' sample script.
constexpr const char* kFindTextDialog = R"(101 DIALOG 0, 0, 186, 60
STYLE 0x80C80040
CAPTION "Find Text"
FONT 8, "MS Shell Dlg"
BEGIN
  LTEXT "Find what:", -1, 7, 9, 40, 8
  EDITTEXT 1000, 50, 7, 80, 12, 0x80
  DEFPUSHBUTTON "Find Next", 1, 136, 7, 44, 14
END
)";

// A resource script compiled by windres into res/sample.res of the data folder: the steps that
// open the data folder as the workspace, and the selection of the .res's node.
struct SampleRes {
    std::string open;
    std::string select;
};

SampleRes compileSampleRes(const TempDir& data, const TempDir& work, const std::string& script)
{
    data.mkdir("res");
    work.write("sample.rc", script);
    olv::testing::runPeer({"x86_64-w64-mingw32-windres", "-O", "res", "-i", "sample.rc", "-o",
                           data.path("res/sample.res").str()},
                          work.path().str());
    const std::string folder = data.path().str();
    const std::string top = std::filesystem::path(folder).filename().string();
    return {"select $/; folder " + folder + "; 1410; 2201; select $/ > " + top + "; 1412; ",
            "select $/ > " + top + " > res > sample.res"};
}

// A compiled resource file in the workspace: its dialog shown from the popup of its node, then
// its bitmap saved as a .bmp (the save dialog answered) and shown.
TEST_F(OlvaniSession, ShowsAndSavesResourcesFromTheirPopup)
{
    olv::testing::runPeer(
        {"/usr/bin/convert", "-size", "48x32", "gradient:red-blue", "-type", "TrueColor", "BMP3:picture.bmp"},
        m_work.path().str());
    const SampleRes sample = compileSampleRes(
        m_data, m_work, std::string("LANGUAGE 9, 1\n1 BITMAP \"picture.bmp\"\n") + kFindTextDialog);
    const std::string& res = sample.select;
    const std::string saved = m_work.path("saved.bmp").str();
    const Session session =
        run(sample.open + res + " > 5 - 101 > Find Text - English - USA-Default; popup Show...; pause; " +
                res + " > 2 - 1 > Bitmap 48, 32, 1, 24 - English - USA-Default; file " + saved +
                "; popup Save As BMP...; popup Show...; pause; 57665",
            {"session-res-dialog.png", "session-res-bitmap.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "DialogResource Find Text - English - USA-Default");
    EXPECT_THAT(session.chunks[1].values("view"), Contains(HasSubstr("ImageViewer")));
    const auto compared = olv::testing::runPeerRaw(
        {"/usr/bin/compare", "-metric", "AE", m_work.path("picture.bmp").str(), saved, "null:"});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_EQ(compared.err.substr(0, compared.err.find_first_of(" \n")), "0") << compared.err;
}

// A dialog of a compiled resource file viewed as a Java class, and its menu saved as one (the
// save dialog answered); the saved class compiles with javac.
TEST_F(OlvaniSession, ViewsAndSavesResourcesAsJava)
{
    const SampleRes sample =
        compileSampleRes(m_data, m_work, std::string("LANGUAGE 9, 1\n") + kFindTextDialog + R"(200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open...\tCtrl+O", 300
    MENUITEM "E&xit", 301
  END
END
)");
    const std::string& res = sample.select;
    const std::string saved = m_work.path("Menus.java").str();
    const Session session =
        run(sample.open + res +
                " > 5 - 101 > Find Text - English - USA-Default; popup View As Java Class; pause; " + res +
                " > 4 - 200 > English - USA-Default; file " + saved + "; popup Save As Java Class...; 57665",
            {"java-view.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "DialogResource Find Text - English - USA-Default");
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/java-view.png"));
    const auto compiled = olv::testing::runPeerRaw({"javac", "-Xlint:all", "-Werror", "-d", "classes", saved},
                                                   m_work.path().str());
    EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
    EXPECT_TRUE(std::filesystem::exists(m_work.path("classes/Menus.class").str()));
}

// Each kind of file the engines read, made by its own tool, selected in the workspace and shown
// on its structure tab; the folder's parse; an edit kept across files, saved, and an exit that
// has nothing left to ask.
// A code file saved through the object archive as the parse cache saves a source file's model.
void writeCodeFile(const std::string& file)
{
    codemodel::testing::registerAll();
    codemodel::testing::sampleObjectFile(codemodel::testing::cppModel())->saveObject(String(file));
}

TEST_F(OlvaniSession, ReachesEveryKindOfFileOnItsTab)
{
    for (const std::string& file : kinds::kindFiles())
        kinds::makeKindFile(m_data, file);
    writeCodeFile(m_data.path("shapes.prs").str());
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;

    struct Kind {
        std::string file;
        std::string step; // what the kind's structure is reached by
        std::string ext;
    };
    const std::vector<Kind> kinds = {
        {"hello.exe", "tab Objects", "exe"},
        {"hello.o", "tab Objects", "o"},
        {"hello.res", "tab Objects", "res"},
        {"H.class", "tab Binary", "class"},
        {"pic.png", "tab Custom", "png"},
        {"a.zip", "tab Objects", "zip"},
        {"a.jar", "tab Objects", "jar"},
        {"a.tar", "tab Objects", "tar"},
        {"a.tar.gz", "popup Tools > View Decompressed", "tar.gz"},
        {"a.gz", "popup Tools > View Decompressed", "gz"},
        {"a.stg", "tab Objects", "stg"},
        {"hello.c,v", "tab View", "c,v"},
        {"shapes.prs", "tab Objects", "prs"},
    };
    // The folder's parse first, while no file's parse is cached: a timed line for each file.
    std::string script = "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; pause";
    std::vector<std::string> screens = {"session-kind-parse.png"};
    for (const Kind& kind : kinds) {
        script += "; " + root + " > " + kind.file + "; " + kind.step + "; pause";
        // A decompressed file opens in a frame of its own, closed again after its picture.
        if (kind.step.rfind("popup", 0) == 0)
            script += "; 2206";
        screens.push_back("session-kind-" + kind.ext + ".png");
    }
    // An edit that survives another file, keeps the program open when its exit question is
    // cancelled, and is saved.
    script += "; " + root + " > src > hello.c; tab View; type // edited; " + root + " > readme.txt; " + root +
              " > src > hello.c; pause; cancel; 57665; pause; tab View; 57856; pause; 57665";
    for (const char* name :
         {"session-kind-modified.png", "session-kind-exit-question.png", "session-kind-saved.png"})
        screens.push_back(name);

    const Session session = run(script, screens);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), kinds.size() + 5) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    // One timed line of the folder's parse for each file of the folder.
    const std::vector<std::string> parseLog = session.chunks[0].values("log");
    EXPECT_THAT(parseLog, Contains(StartsWith("parse Folder " + top)));
    for (const Kind& kind : kinds)
        EXPECT_THAT(parseLog, Contains(StartsWith("parse " + kind.file + " ("))) << kind.file;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].file);
        const Chunk& chunk = session.chunks[i + 1];
        EXPECT_THAT(chunk.values("selected"), Contains("SourceFile " + data + "/" + kinds[i].file));
        EXPECT_THAT(chunk.last("view"), StartsWith("TabDataFileViewer"));
        if (kinds[i].step.rfind("tab ", 0) == 0) {
            EXPECT_EQ(chunk.last("tab"), kinds[i].step.substr(4));
        }
        EXPECT_THAT(chunk.values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
    }
    // The edit stays listed while another file is shown and after coming back; Save ends it,
    // and the exit then has nothing to ask.
    const std::string edited = "SourceFile " + data + "/src/hello.c";
    EXPECT_THAT(session.chunks[kinds.size() + 1].values("modified"), ::testing::Each(edited));
    EXPECT_EQ(session.chunks[kinds.size() + 1].values("modified").size(), 4u);
    // Exit asks about the unsaved file; Cancel keeps the program and the edit.
    const Chunk& asked = session.chunks[kinds.size() + 2];
    EXPECT_THAT(asked.values("message"),
                ::testing::ElementsAre("Save changes to 1 modified file(s)? -> cancel"));
    EXPECT_THAT(asked.values("modified"), Contains(edited));
    const std::vector<std::string>& afterSave = session.chunks[kinds.size() + 3].lines;
    const auto saved = std::find_if(afterSave.begin(), afterSave.end(), [](const std::string& line) {
        return line.find(": 57856") != std::string::npos;
    });
    ASSERT_NE(saved, afterSave.end());
    EXPECT_TRUE(std::none_of(saved, afterSave.end(),
                             [](const std::string& line) { return line.rfind("olvani: modified", 0) == 0; }));
    EXPECT_THAT(m_data.read("src/hello.c").str(), HasSubstr("// edited"));
    EXPECT_THAT(session.chunks[kinds.size() + 4].lines,
                ::testing::Not(Contains(StartsWith("olvani: message"))));
}

// "Parse" on a folder reads its C-family sources; a file's node then lists its statements, and
// selecting one opens the code tree. (Captions with ';' or '>' cannot be named in a script.)
TEST_F(OlvaniSession, ParsesCFamilySourcesIntoTheCodeTree)
{
    m_data.write("src/Hello.java", "package demo;\n\n// A greeting.\npublic class Hello {\n"
                                   "    private List<String> names;\n}\n");
    m_data.write("src/table.cpp", "#include <vector>\n\n/* A table. */\nstd::vector<int> table;\n\n"
                                  "int count(int n)\n{\n    return n;\n}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > Hello.java > class Hello; pause; " + src + " > table.cpp > count(int n); pause; 57665",
            {"cparser-tree.png", "cparser-tree-cpp.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "ClassC class Hello");
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_EQ(session.chunks[1].last("selected"), "MethodC count(int n)");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("CppJavaTreeViewer"));
}

// A restart-marked 4:2:0 JPEG opens as its segments on the "Objects" tab; its "Data" node
// opens into rows of MCUs and a row into its tiles, from the keyboard as a user would; "Show"
// on a tile opens its pixels, and the "Custom" tab shows the picture. A progressive JPEG opens
// as its segments too, with the reason it is not decoded in place of the picture.
TEST_F(OlvaniSession, OpensAJpegsScanIntoRowsAndTiles)
{
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"convert", "-size", "96x40", "-seed", "5", "plasma:fractal", "src.ppm"}, data);
    olv::testing::runPeer({"cjpeg", "-restart", "1", "-sample", "2x2", "-outfile", "tiles.jpg", "src.ppm"},
                          data);
    olv::testing::runPeer({"cjpeg", "-progressive", "-outfile", "steps.jpg", "src.ppm"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // The last item is "EOI"; above it, the scan's "Data": open it, its first row, and its first tile.
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > tiles.jpg; tab Objects; key End; key Up; key Right; key Right; "
                "key Right; key Right; pause; popup Show; pause; 2206; tab Custom; pause; " +
                root + " > steps.jpg; tab Objects; pause; tab Custom; pause; 57665",
            {"session-jpeg-tiles.png", "session-jpeg-tile-show.png", "session-jpeg-picture.png",
             "session-jpeg-progressive-tree.png", "session-jpeg-progressive.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (std::size_t i = 0; i < 4; ++i)
        for (const std::string& line : session.chunks[i].lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: message")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/tiles.jpg");
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("ImageViewer")) << session.transcript();
    EXPECT_EQ(session.chunks[2].last("tab"), "Custom");
    EXPECT_EQ(session.chunks[3].last("selected"), "SourceFile " + data + "/steps.jpg");
    EXPECT_EQ(session.chunks[3].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[4].last("tab"), "Custom");
    for (const char* screen :
         {"session-jpeg-tiles.png", "session-jpeg-tile-show.png", "session-jpeg-picture.png",
          "session-jpeg-progressive-tree.png", "session-jpeg-progressive.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A class file compiled by javac parses into a code file: its node lists the pool's groups,
// the imports and the class, whose node lists the fields and methods with their types. The
// class inside a jar opens on the same tree.
TEST_F(OlvaniSession, ReadsAClassFileIntoItsClassTree)
{
    kinds::makeKindFile(m_data, "H.class");
    kinds::makeKindFile(m_data, "a.jar");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > H.class; tab Objects; pause; " + root + " > H.class > class H : Object; pause; " + root +
                " > a.jar > a.jar (2) > H.class; tab Objects; pause; 57665",
            {"classfile-objects.png", "classfile-class-tree.png", "classfile-in-jar.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("class H : Object")) << session.transcript();
    // The same class inside a jar parses the same way.
    EXPECT_EQ(session.chunks[2].last("selected"), "ZipDataFile a.jar/H.class") << session.transcript();
    EXPECT_EQ(session.chunks[2].last("tab"), "Objects") << session.transcript();
}

// A class file's method opens on its decompiled body: main's call of println on System.out
// with its string constant.
TEST_F(OlvaniSession, ShowsTheDecompiledBodyOfAClassFilesMethod)
{
    kinds::makeKindFile(m_data, "H.class");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string cls = root + " > H.class > class H : Object";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > H.class; tab Objects; " + cls + "; " + cls + " > H::main(String[] param_1); pause; 57665",
            {"classfile-decompiled-method.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const std::string& line : session.chunks[0].lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].last("selected"), HasSubstr("H::main(String[] param_1)"))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/classfile-decompiled-method.png"));
}

// After "Parse", a C file's node lists its declarations as variables and its statements as
// expressions grouped as C groups them; selecting one opens the code tree on it.
TEST_F(OlvaniSession, ParsesCExpressionsAndVariablesIntoTheCodeTree)
{
    m_data.write("src/calc.c",
                 "int m[2][3];\nconst char *s = \"x\";\nunsigned total = 1 + 2 * 3;\n"
                 "total = total < 4 + 5 * 6 ? -total : total << 1;\ntotal |= *p++ << 2 + m[1][2];\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > calc.c > unsigned total = 1 + (2 * 3); pause; " + src +
                " > calc.c > total |= (*(p ++)) << (2 + m[1][2]); "
                "pause; 57665",
            {"cparser-variable.png", "cparser-expression.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "VariableInitializerC unsigned total = 1 + (2 * 3)");
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("total |= (*(p ++)) << (2 + m[1][2])"));
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("CppJavaTreeViewer"));
}

// After "Parse", a C file's node lists its "#ifdef" chain, whose branches open on what each
// branch holds, and a function's block opens on its switch, its cases and its assembly block.
TEST_F(OlvaniSession, ParsesStatementsDirectivesAndAssemblyIntoTheCodeTree)
{
    m_data.write("src/sep.c",
                 "#ifdef _WIN32\n#define SEP 92\nint wide = 1;\n#elif defined(__APPLE__)\n"
                 "#define SEP 58\n#else\n#define SEP 47\n#endif\nint classify(int c)\n{\n"
                 "    switch (c) {\n    case 1:\n        return SEP;\n    default:\n        break;\n"
                 "    }\n    __asm {\n        mov eax, 1 ; one\n    }\n    return 0;\n}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string file = root + " > src > sep.c";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root + " > src; 1013; " +
                file + " > #if; key Right; " + file + " > #if > #ifdef _WIN32; key Right; pause; " + file +
                " > classify(int c); key Right; key Down; key Down; key Right; key Down; key Down; key Down; "
                "pause; 57665",
            {"cparser-ifdef-branch.png", "cparser-switch-asm.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "IfPre #ifdef _WIN32") << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_THAT(session.chunks[1].values("selected"), Contains("SwitchC switch ( c )"))
        << session.transcript();
    EXPECT_THAT(session.chunks[1].values("selected"), Contains("SwitchCaseC case 1 :"));
    EXPECT_EQ(session.chunks[1].last("selected"), "AsmBlockC asm");
}

// A 2 MB C file opens on its "View" tab at once, and Ctrl+End there shows its last page.
TEST_F(OlvaniSession, OpensALargeSourceFileAtItsLastPage)
{
    constexpr int kRows = 70000;
    std::string text;
    for (int r = 1; r < kRows; ++r)
        text += "static int value" + std::to_string(r) + " = " + std::to_string(r) + "; /* row */\n";
    text += "int main(void) { return \"end\"[0]; } // the last row\n";
    m_data.write("big.c", text);
    ASSERT_GE(text.size(), 2000000u);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > big.c; tab View; key Ctrl+End; pause; 57665",
                                {"session-large-source-end.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const std::string& line : session.chunks[0].lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/big.c");
    EXPECT_EQ(session.chunks[0].last("tab"), "View");
    // The caret on the last row (the empty one after the final line end), the page ending there.
    const std::string shown = session.chunks[0].last("text");
    const std::string caret = "row " + std::to_string(kRows + 1) + " of " + std::to_string(kRows + 1);
    ASSERT_THAT(shown, StartsWith(caret + ", top row ")) << session.transcript();
    const int top = std::stoi(shown.substr(caret.size() + 10));
    EXPECT_GT(top, kRows - 100);
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-large-source-end.png"));
}

// Find in files: Ctrl+F's command on the workspace folder, the find dialog answered by the
// script, the hits and the count in the log, and F4 opening the first hit at its line.
TEST_F(OlvaniSession, FindsTextInTheWorkspaceFolder)
{
    m_data.write("src/hello.c", "int count = 0;\n/* count\n   the count */\nint next = count + 1;\n");
    m_data.write("src/notes.txt", "nothing here\n");
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    "; find count; 57636; pause; 58128; 58128; pause; 57665",
                                {"session-find-log.png", "session-find.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    const std::string hello = data + "/src/hello.c";
    const std::vector<std::string> log = session.chunks[0].values("log");
    EXPECT_THAT(log, Contains(StartsWith("Searching for 'count' in " + top + "... (")));
    EXPECT_THAT(log, Contains(hello + "(1, 4):int count = 0;"));
    EXPECT_THAT(log, Contains(hello + "(2, 3):/* count"));
    EXPECT_THAT(log, Contains(hello + "(3, 7):   the count */"));
    EXPECT_THAT(log, Contains(hello + "(4, 11):int next = count + 1;"));
    EXPECT_THAT(log, Contains("4 occurrences have been found"));
    EXPECT_EQ(session.chunks[1].last("selected"), "SourceFile " + hello) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("TextFileEditor"));
}

// A workspace file whose root names the archive server, as the program saves one.
void writeWorkspace(const std::string& file, const std::string& server)
{
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    auto root = make<rcs::RootProject>("$/", nullptr);
    root->setServer(String(server), String(), String());
    root->saveObject(String(file));
}

TEST_F(OlvaniSession, ArchivesTabBrowsesTheServersArchiveTree)
{
    // The user's own archive folder, the server "local" of a new server list, holds archives
    // GNU made: w/RCS/a.c,v (locked by its maker) and w/RCS/b.c,v.
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    m_data.write("xdg/olvani-vantrel/archives/w/b.c", "int b;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c", "b.c"}, archives + "/w");
    olv::testing::runPeer({"co", "-q", "-l", "a.c"}, archives + "/w");
    const std::string bound = m_work.path("bound.src").str(), unknown = m_work.path("unknown.src").str();
    writeWorkspace(bound, "local");
    writeWorkspace(unknown, "nowhere");

    const Session session =
        run("file " + bound + "; 57601; pane Archives; select $/ > w > RCS > a.c; pause; file " + unknown +
                "; no; 57601; 57665",
            {"session-8-archives.png"}, {"--source-control"}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].values("log"), Contains("Opened " + bound));
    EXPECT_THAT(session.chunks[0].values("log"), ::testing::Not(Contains(HasSubstr("Archive server"))));
    EXPECT_EQ(session.chunks[0].last("selected"), "FileArchive " + archives + "/w/RCS/a.c");
    // A root naming a server the list lacks binds to nothing, and the log says why.
    EXPECT_THAT(session.chunks[1].values("log"), Contains("No archive server named \"nowhere\""));
}

// Source control is on by default: the "User" page binds a new workspace to the server "local",
// the pages and the archive tree are shown, and a work folder added then binds to its archives.
TEST_F(OlvaniSession, UserPageBindsTheWorkspaceToItsServer)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c"}, archives + "/w");
    m_data.write("w/a.c", "int a;\n");
    const std::string work = m_data.path("w").str();
    const std::string saved = m_work.path("bound.src").str();

    const Session session =
        run("form page User, 3=jim, 7=local, pause, page Servers, pause; 2202; pane Archives; "
            "select $/ > w > RCS > a.c; pause; pane Workspace; select $/; folder " +
                work + "; 1410; select $/ > w; 1412; select $/ > w > a.c; pause; file " + saved +
                "; 57604; 57665",
            {"session-9-user.png", "session-9-servers.png", "session-9-archives.png", "session-9-bound.png"},
            {}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[2].lines, Contains("olvani: form Settings -> ok")) << session.transcript();
    EXPECT_EQ(session.chunks[2].last("selected"), "FileArchive " + archives + "/w/RCS/a.c");
    EXPECT_EQ(session.chunks[3].last("selected"), "SourceFile " + work + "/a.c");
    // The folder was bound to the server's w/RCS when it was added: the saved name says so.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    const auto root = ref_cast<rcs::RootProject>(DataObject::loadObject(String(saved), "RootProject"));
    ASSERT_TRUE(root) << session.transcript();
    EXPECT_EQ(root->getServer(), "local");
    EXPECT_EQ(root->getUserName(), "jim");
    auto* folder = dynamic_cast<rcs::Project*>(root->findFileSet("w"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->getArchiveSetName(), "/w/RCS");
}

// An animated GIF with transparency shows its blocks and its picture on its tabs, and "Show"
// in its model's popup opens the picture in a frame of its own.
TEST_F(OlvaniSession, ShowsAnAnimatedGif)
{
    // Three frames: a gradient, a transparent one with a circle, a square; each stays.
    std::vector<std::string> convert = {"/usr/bin/convert", "-delay", "10", "-dispose", "None"};
    for (const char* word :
         {"-size", "64x48", "gradient:red-blue", "-page", "+16+12", "-size", "24x16", "xc:none", "-fill",
          "yellow", "-draw", "circle 12,8 12,2", "-page", "+30+20", "-size", "20x20", "xc:green", "anim.gif"})
        convert.push_back(word);
    olv::testing::runPeer(convert, m_data.path().str());
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > anim.gif; tab Custom; pause; tab Binary; pause; " + root +
                                    " > anim.gif > Image; pause; " + root +
                                    " > anim.gif; tab Objects; popup Show; pause; 2206; 57665",
                                {"session-10-gif.png", "session-10-gif-blocks.png",
                                 "session-10-gif-model.png", "session-10-gif-show.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Cannot show")));
        }
    EXPECT_THAT(session.chunks[0].values("selected"), Contains("SourceFile " + data + "/anim.gif"));
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Custom");
    EXPECT_EQ(session.chunks[1].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[2].last("selected"), HasSubstr("Image"));
    EXPECT_THAT(session.chunks[3].values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
    EXPECT_THAT(session.chunks[3].last("view"), HasSubstr("ImageViewer")) << session.transcript();
}

// The menus and dialogs of source-control folders and links: the "Archives" sub-menu of a
// folder, Insert making a sub-folder through "Folder Properties", "Add Archives..." bringing in
// the links of a GNU-made archive folder, a link's "File Link Properties" and "View Diff".
TEST_F(OlvaniSession, FolderAndFileLinkMenusReachTheArchives)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    m_data.write("xdg/olvani-vantrel/archives/w/b.c", "int b;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c", "b.c"}, archives + "/w");
    m_data.write("w/a.c", "int a = 1;\n");
    m_data.write("w/b.c", "int b;\n");
    const std::string work = m_data.path("w").str();
    const std::string bound = m_work.path("bound.src").str(), saved = m_work.path("saved.src").str();
    writeWorkspace(bound, "local");

    const Session session =
        run("file " + bound + "; 57601; select $/; folder " + work +
                "; 1410; select $/ > w; popup Archives; form 3=lib, pause; key Insert; select $/ > w; form "
                "pause; "
                "popup Archives Administration > Add Archives...; select $/ > w > a.c; form pause; popup "
                "Properties...; "
                "popup File Administration > Archive Administration > View Diff; pause; file " +
                saved + "; 57604; 57665",
            {"session-10-archives-menu.png", "session-10-folder-properties.png",
             "session-10-browse-archives.png", "session-10-link-properties.png", "session-10-view-diff.png"},
            {"--source-control"}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("cannot be shown")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const std::string all = session.transcript();
    EXPECT_THAT(all, HasSubstr("olvani: form Folder Properties -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form Browse -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form File Link Properties -> ok"));
    EXPECT_EQ(session.chunks[4].last("selected"), "SourceFile " + work + "/a.c") << all;

    // The saved workspace holds the new folder and the links "Add Archives..." made.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    const auto root = ref_cast<rcs::RootProject>(DataObject::loadObject(String(saved), "RootProject"));
    ASSERT_TRUE(root) << all;
    auto* folder = dynamic_cast<rcs::Project*>(root->findFileSet("w"));
    ASSERT_TRUE(folder) << all;
    EXPECT_TRUE(folder->findFileSet("lib")) << all;
    EXPECT_TRUE(folder->findDataFile("a.c")) << all;
    EXPECT_TRUE(folder->findDataFile("b.c")) << all;
}

// A link of a bound work folder checked out, edited, checked in with a comment and a label,
// got again, and its folder's status and label views; GNU RCS then reads the archive.
TEST_F(OlvaniSession, ChecksALinkOutAndInAndShowsTheStatusAndLabelViews)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c"}, archives + "/w");
    m_data.write("w/a.c", "int a;\n");
    const std::string work = m_data.path("w").str();
    const std::string bound = m_work.path("bound.src").str();
    writeWorkspace(bound, "local");
    // The user edits the checked-out file while the check-out dialog's screenshot is taken.
    m_onPause = [&](std::size_t pause) {
        if (pause == 1)
            m_data.write("w/a.c", "int a = 2;\n");
    };
    const std::string link = "select $/ > w > a.c";
    const Session session =
        run("file " + bound + "; 57601; select $/; folder " + work + "; 1410; select $/ > w; 1412; " + link +
                "; form pause; popup Check Out..; pause; " + link +
                "; form 10=typed in the session, 8=SESSION_1, pause; popup Check In...; " + link +
                "; form pause; popup Get..; select $/ > w; popup Archives > Show Status View...; pause; "
                "select $/ > w; popup Archives > Show Label View...; pause; 57665",
            {"session-11-check-out.png", "session-11-edited.png", "session-11-check-in.png",
             "session-11-get.png", "session-11-status-view.png", "session-11-label-view.png"},
            {"--source-control"}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 7u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("cannot be shown")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const std::string all = session.transcript();
    EXPECT_THAT(all, HasSubstr("olvani: form Check Out Options -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form Check In Options -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form Get Options -> ok"));
    const std::string log = olv::testing::runPeer({"rlog", "a.c"}, archives + "/w").out;
    EXPECT_THAT(log, HasSubstr("typed in the session"));
    EXPECT_THAT(log, HasSubstr("SESSION_1: 1.2"));
    EXPECT_EQ(olv::testing::runPeer({"co", "-q", "-p", "-r1.2", "a.c"}, archives + "/w").out, "int a = 2;\n");
}

// An object file of the other C++ scheme, compiled by clang, shows its decorated symbol names
// as declarations below its node.
TEST_F(OlvaniSession, ShowsDecoratedNamesAsDeclarations)
{
    m_data.write("names.cpp",
                 "class Baz {\npublic:\n    Baz();\n    int bar(int);\n    static const char* name();\n};\n"
                 "Baz::Baz() {}\nint Baz::bar(int a) { return a; }\n"
                 "const char* Baz::name() { return \"Baz\"; }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"clang", "--target=i686-pc-windows-msvc", "-c", "names.cpp", "-o", "names.obj"},
                          data);
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > names.obj > Symbols > 13 = Baz::bar(int param_1); pause; 57665",
                                {"session-undecorated-names.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    // The symbol is reached by its readable caption; the string table keeps the stored name.
    EXPECT_THAT(session.chunks[0].last("selected"), HasSubstr("13 = Baz::bar(int param_1)"))
        << session.transcript();
}

// A code model saved as an object archive, printed as Java from the file's "Tools" menu: the
// text opens in a viewer, the .java file lands in the format cache and javac compiles it.
TEST_F(OlvaniSession, FormatsASavedCodeModelAsJava)
{
    using namespace codemodel;
    using namespace parsing;
    codemodel::testing::registerAll();
    const codemodel::testing::ModelBuilder m = codemodel::testing::javaModel();
    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    auto import = m.made<ImportStatementC>();
    import->setNameToken(m.d->getToken("java.util.Vector"));
    file->addChild(import.get());
    auto shapes = m.made<ClassC>();
    shapes->setName("Shapes");
    shapes->setScope(kScopePublic);
    shapes->setDeclarationOnly(false);
    auto limit = m.variable("LIMIT", m.type("int"));
    limit->setScope(kScopePrivate);
    limit->setStatic(true);
    limit->setFinal(true);
    auto ten = make<ConstantIntegerC>();
    ten->setValue(10);
    auto limitValue = m.made<VariableInitializerC>();
    limitValue->setVariable(limit.get());
    limitValue->setExpression(ten.get());
    shapes->addChild(limitValue.get());
    auto names = m.variable("names", m.type("Vector"));
    names->setScope(kScopePrivate);
    auto created = m.made<NewObjectExpressionC>();
    created->setDataType(m.type("Vector").get());
    auto namesValue = m.made<VariableInitializerC>();
    namesValue->setVariable(names.get());
    namesValue->setExpression(created.get());
    shapes->addChild(namesValue.get());

    auto count = m.made<MethodC>();
    count->setName("count");
    count->setScope(kScopePublic);
    count->setReturnType(m.type("int").get());
    count->setDeclarationOnly(false);
    count->addParam(m.variable("n", m.type("int")).get());
    auto zero = make<ConstantIntegerC>();
    auto total = m.made<VariableInitializerC>();
    total->setVariable(m.variable("total", m.type("int")).get());
    total->setExpression(zero.get());
    count->addChild(total.get());
    auto loop = m.made<ForLoopC>();
    auto index = m.made<VariableInitializerC>();
    index->setVariable(m.variable("i", m.type("int")).get());
    index->setExpression(zero.get());
    loop->setInitStatement(index.get());
    loop->setCondition(m.binary<LogicalExpressionC>(m.name("i"), kOpLess, m.name("n")).get());
    loop->setEndExpression(m.unary<PostUnaryExpressionC>(kOpIncrement, m.name("i")).get());
    loop->addChild(m.binary<AssignmentExpressionC>(m.name("total"), kOpPlusAssign, m.name("i")).get());
    count->addChild(loop.get());
    auto big = m.made<IfConditionalC>();
    big->setCondition(m.binary<LogicalExpressionC>(m.name("total"), kOpGreater, m.name("LIMIT")).get());
    auto add = m.made<ObjectCallC>();
    add->setObject(m.name("names").get());
    add->setOperator(m.word("."));
    add->setNameToken(m.word("add"));
    auto word = m.made<ConstantIdentifierC>();
    word->setNameToken(m.d->getStringToken("\"big\""));
    add->addParam(word.get());
    big->addChild(add.get());
    count->addChild(big.get());
    count->addChild(codemodel::testing::keywordStatement<ReturnStatementC>(m, m.name("total")).get());
    shapes->addChild(count.get());
    file->addChild(shapes.get());
    Archive out("Shapes.prs");
    out.writeObject(file.get());
    m_data.writeBytes("Shapes.prs", out.takeBytes());

    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Shapes.prs; popup Tools > Format as Java; pause; 2206; 57665",
                                {"session-format-java.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("formatJava Shapes.prs")))
        << session.transcript();
    EXPECT_THAT(session.chunks[0].values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));

    std::string printed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_config.path().str()))
        if (entry.path().filename() == "Shapes.prs.java")
            printed =
                m_config.read(String(std::filesystem::relative(entry.path(), m_config.path().str()).string()))
                    .str();
    EXPECT_EQ(printed, "import java.util.Vector;\r\n"
                       "\r\n"
                       "public class Shapes\r\n"
                       "\t\r\n"
                       "{\r\n"
                       "\tprivate static final int LIMIT = 10;\r\n"
                       "\tprivate Vector names = new Vector();\r\n"
                       "\t\r\n"
                       "\tpublic int count( int n)\r\n"
                       "\t{\r\n"
                       "\t\tint total = 0;\r\n"
                       "\t\tfor (int i = 0;i < n;i ++)\r\n"
                       "\t\t\ttotal += i;\r\n"
                       "\t\tif (total > LIMIT)\r\n"
                       "\t\t\tnames.add(\"big\");\r\n"
                       "\t\treturn total;\r\n"
                       "\t}\r\n"
                       "}\r\n"
                       "\r\n");
    m_work.write("Shapes.java", String(printed));
    olv::testing::runPeer({"javac", "-nowarn", "-d", m_work.path("classes").str(), "Shapes.java"},
                          m_work.path().str());
    EXPECT_TRUE(std::filesystem::exists(m_work.path("classes/Shapes.class").str()));
}

// A C++ code model saved as an object archive, its class chosen in the workspace tree and
// printed with the popup's "View Formatted": the C++ text opens in a viewer.
TEST_F(OlvaniSession, ViewsASavedCodeModelFormattedAsCpp)
{
    using namespace codemodel;
    codemodel::testing::registerAll();
    const codemodel::testing::ModelBuilder m = codemodel::testing::cppModel();
    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    auto shape = m.made<ClassC>();
    shape->setName("Shape");
    shape->setDeclarationOnly(false);
    auto sides = m.variable("sides", m.type("int"));
    sides->setScope(kScopePrivate);
    shape->addChild(sides.get());
    auto count = m.made<MethodC>();
    count->setName("count");
    count->setScope(kScopePublic);
    count->setConst(true);
    count->setReturnType(m.type("int").get());
    count->setDeclarationOnly(false);
    count->addChild(codemodel::testing::keywordStatement<ReturnStatementC>(m, m.name("sides")).get());
    shape->addChild(count.get());
    file->addChild(shape.get());
    Archive out("Shape.prs");
    out.writeObject(file.get());
    m_data.writeBytes("Shape.prs", out.takeBytes());

    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Shape.prs > class Shape; popup View Formatted; pause; 57665",
                                {"session-format-cpp.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const std::string& line : session.chunks[0].lines) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
        EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
    }
    EXPECT_THAT(session.transcript(), HasSubstr("View Formatted")) << session.transcript();
}

// A saved code file browsed in the workspace tree: a class opens into its fields node and its
// members, captioned and iconed by kind and access, and a method into its return type,
// modifiers and body; the code tree beside shows the selection.
TEST_F(OlvaniSession, BrowsesASavedCodeFileByClassAndMethod)
{
    codemodel::testing::registerAll();
    Archive out("Demo.prs");
    out.writeObject(codemodel::testing::BrowserModel().file.get());
    m_data.writeBytes("Demo.prs", out.takeBytes());

    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string demo = root + " > Demo.prs > class Demo";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + demo +
                " > make(int x); key Right; pause; " + demo + " > Fields > count; pause; 57665",
            {"session-code-browser.png", "session-code-browser-field.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].last("selected"), HasSubstr("make")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("count")) << session.transcript();
}

// A bitmap made by ImageMagick opens as its header tree on the "Objects" tab and as its picture
// on the "Custom" tab; "Save As ..." on a GIF writes its last image as a file of its own.
TEST_F(OlvaniSession, ShowsABitmapsHeaderTreeAndSavesAGifAgain)
{
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"/usr/bin/convert", "-size", "40x30", "gradient:yellow-navy", "-colors", "16",
                           "-type", "Palette", "-compress", "None", "BMP3:palette.bmp"},
                          data);
    olv::testing::runPeer(
        {"/usr/bin/convert", "-size", "40x30", "-seed", "3", "plasma:fractal", "-colors", "32", "still.gif"},
        data);
    const std::string saved = m_work.path("again.gif").str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > palette.bmp; tab Objects; pause; tab Custom; pause; " + root +
                " > still.gif; tab Objects; file " + saved + "; popup Save As ...; pause; 57665",
            {"session-bmp-tree.png", "session-bmp-picture.png", "session-gif-saved.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: message")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/palette.bmp");
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("tab"), "Custom");
    ASSERT_TRUE(std::filesystem::exists(saved)) << session.transcript();
    const olv::testing::PeerResult info = olv::testing::runPeer({"/usr/bin/identify", saved}, data);
    EXPECT_THAT(info.out, HasSubstr("GIF 40x30")) << info.out;
    for (const char* screen : {"session-bmp-tree.png", "session-bmp-picture.png", "session-gif-saved.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// After "Parse", a JDK source and a Qt header list their classes; a class opens on its fields
// and methods, and a method (the Qt one defined outside its class) on its return type and body.
TEST_F(OlvaniSession, ParsesJavaAndCppDeclarationsIntoClassesAndMethods)
{
    m_data.write("src/Runtime.java",
                 olv::testing::runPeer({"unzip", "-p", "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip",
                                        "java.base/java/lang/Runtime.java"})
                     .out);
    m_data.write("src/qpoint.h",
                 olv::testing::runPeer({"cat", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qpoint.h"}).out);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > Runtime.java > class Runtime > exit(int status); key Right; pause; " + src +
                " > qpoint.h > #if > #ifndef QPOINT_H > class QPoint > manhattanLength(); key Right; pause; "
                "57665",
            {"cparser-java-method.png", "cparser-qt-method.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "MethodC exit(int status)") << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_EQ(session.chunks[1].last("selected"), "MethodC manhattanLength()") << session.transcript();
    for (const char* screen : {"cparser-java-method.png", "cparser-qt-method.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// An AVI made by ffmpeg opens as its chunk tree on the Objects tab and in the workspace tree,
// and a three-page TIFF made by tiffcp as its header and three directories of named entries,
// each showing its value.
TEST_F(OlvaniSession, ShowsTheChunksOfAnAviAndTheDirectoriesOfAMultiPageTiff)
{
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5", "-f",
                           "lavfi", "-i", "sine=duration=1", "-t", "1", "-c:v", "mjpeg", "-c:a", "pcm_s16le",
                           "clip.avi"},
                          data);
    for (const char* page : {"red", "green", "blue"})
        olv::testing::runPeer({"/usr/bin/convert", "-size", "24x16", std::string("xc:") + page, "-depth", "8",
                               std::string(page) + ".tif"},
                              data);
    olv::testing::runPeer({"tiffcp", "-B", "red.tif", "green.tif", "blue.tif", "pages.tif"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > clip.avi; tab Objects; pause; " + root + " > clip.avi; key Right; key Down; pause; " +
                root + " > pages.tif; tab Objects; pause; " + root +
                " > pages.tif > Directory > ImageWidth; key Right; pause; 57665",
            {"session-riff-avi.png", "session-riff-avi-chunk.png", "session-tiff-pages.png",
             "session-tiff-directory.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[0].values("selected"), Contains("SourceFile " + data + "/clip.avi"));
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("hdrl ")) << session.transcript();
    EXPECT_THAT(session.chunks[2].values("selected"), Contains("SourceFile " + data + "/pages.tif"));
    EXPECT_EQ(session.chunks[2].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[3].last("selected"), HasSubstr("ImageWidth")) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
}

// A folder of Java sources opens in the tabbed folder view: "Files" lists them, "ClassView"
// parses them into their statistics and include tree and adds "Diagram", which shows the
// class diagram of the same build.
TEST_F(OlvaniSession, ShowsAFoldersClassViewAndClassDiagram)
{
    m_data.write("shapes/Shape.java", "package shapes;\n\nimport java.util.List;\n\n"
                                      "/* A shape. */\npublic abstract class Shape {\n"
                                      "    abstract double area();\n}\n");
    m_data.write("shapes/Circle.java",
                 "package shapes;\n\n// A circle.\npublic class Circle extends Shape {\n"
                 "    private double radius;\n    double area() { return radius; }\n}\n");
    m_data.write("shapes/notes.txt", "not a source\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > shapes; tab ClassView; key Right; pause; tab Diagram; pause; 57665",
                                {"session-class-view.png", "session-diagram.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaClassSetViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("tabs"), HasSubstr("Diagram")) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("GraphViewer")) << session.transcript();
}

// A mailbox selected in the workspace shows its folder on the "Objects" tab and its records on
// "Binary"; its "Outlook Express" folder lists a file per message under it, a message opens as
// text, and the viewer's "Save As..." writes the message's text.
TEST_F(OlvaniSession, BrowsesAMailboxAndSavesAMessage)
{
    archives::testing::DbxSpec spec = archives::testing::dbxSampleSpec(3);
    spec.messages[0].text = archives::testing::dbxSampleMessage(0, 20);
    m_data.writeBytes("mail.dbx", archives::testing::writeDbxFixture(spec).bytes);
    const std::string data = m_data.path().str();
    const std::string saved = m_work.path("saved.mail").str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string folder = root + " > mail.dbx > Outlook Express (3)";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > mail.dbx; tab Objects; pause; tab Binary; pause; " + folder + "; pause; " + folder +
                " > e-mail0.mail; tab View; pause; file " + saved + "; 57857; 57665",
            {"dbx-objects.png", "dbx-records.png", "dbx-folder.png", "dbx.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/mail.dbx") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    // The parse lists the folder; the record view comes up on "Binary".
    EXPECT_EQ(session.chunks[0].last("item"), "Outlook Express (3)");
    EXPECT_EQ(session.chunks[1].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("TreeViewer")) << session.transcript();
    EXPECT_EQ(session.chunks[2].last("selected"), "RootDbxFileSet Outlook Express");
    EXPECT_EQ(session.chunks[3].last("selected"), "DbxDataFile Outlook Express/e-mail0.mail");
    EXPECT_EQ(session.chunks[3].last("tab"), "View");
    // "Save As..." writes the message's text as the mailbox holds it.
    EXPECT_EQ(m_work.read("saved.mail").str(), spec.messages[0].text);
    EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/dbx.png")));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A layered .psd shows its composite picture and its records on its tabs, its layers below it
// in the workspace tree, and "Show" in a layer's popup opens that layer in a frame of its own.
TEST_F(OlvaniSession, ShowsALayeredPsdAndOneOfItsLayers)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "96x64", "gradient:yellow-blue", "-page", "+10+8",
                           "-size", "40x30", "xc:rgba(255,0,0,0.6)", "-page", "+50+30", "-size", "36x24",
                           "gradient:green-white", "-depth", "8", "layered.psd"},
                          m_data.path().str());
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > layered.psd; tab Custom; pause; tab Binary; pause; tab Objects; pause; " + root +
                " > layered.psd > Layer; popup Show; pause; 2206; 57665",
            {"session-psd.png", "session-psd-records.png", "session-psd-layers.png", "session-psd-show.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Cannot show")));
        }
    EXPECT_THAT(session.chunks[0].values("selected"), Contains("SourceFile " + data + "/layered.psd"));
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Custom");
    EXPECT_EQ(session.chunks[1].last("tab"), "Binary");
    EXPECT_EQ(session.chunks[2].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[3].last("selected"), HasSubstr("ObjectPsdLayer")) << session.transcript();
    EXPECT_THAT(session.chunks[3].values("window"), Contains("Layer")) << session.transcript();
    EXPECT_THAT(session.chunks[3].values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
    // The Custom tab shows the composite; the layer opens in a frame of its own (its screenshot).
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("PsdImageViewer"));
    EXPECT_THAT(session.chunks[3].values("step 14:"), Contains("popup Show"));
}

// A DLL's exported function opened in its image model before the image is analysed: it is
// scanned on opening, its caption then gives its extent, and below it lie the functions it
// calls after its listing, parsed statements and C, first the helper after it (found in the
// symbols by nm).
TEST_F(OlvaniSession, OpensAFunctionToTheFunctionsItCalls)
{
    m_data.write("h.c",
                 "__declspec(dllimport) void __stdcall Sleep(unsigned);\n"
                 "static int helper(int x);\n"
                 "__declspec(dllexport) int twice(int x) { int y = helper(x); Sleep(1); return 2 * y; }\n"
                 "static int helper(int x) { return x + 1; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("h", {"-lkernel32"});
    const unsigned twice = offset("_twice");
    const unsigned helper = offset("_helper");
    char expected[32];
    std::snprintf(expected, sizeof expected, "0x%x", helper);
    char exported[32];
    std::snprintf(exported, sizeof exported, "0x%x", twice);
    char page[32];
    std::snprintf(page, sizeof page, "%x000", twice >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > h.dll; tab Objects; key End; key Up; key Right; type " + page +
                "; key Right; key Down; key Right; key Down; key Down; key Down; key Down; pause; 57665",
            {"session-method-scan.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains(::testing::AllOf(StartsWith(std::string(exported) + " "), HasSubstr(" - 0x"),
                                                 HasSubstr("twice("))))
        << "the export's caption gives its scanned extent\n"
        << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), StartsWith(std::string(expected) + " "))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-method-scan.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A cabinet gcab made, selected in the workspace: its records on the "Binary" tab; its
// members browse as a folder under the file, one opens on its tab, and "View Decompressed"
// from its popup opens the entry as a memory file.
TEST_F(OlvaniSession, BrowsesAndDecompressesACabinet)
{
    m_data.write("in/readme.txt", "A cabinet made by gcab.\n");
    m_data.write("in/docs/guide.txt", "Guide: every line of this member is read back from MSZIP blocks.\n");
    olv::testing::runPeer({"gcab", "-c", "-z", m_data.path("a.cab").str(), "readme.txt", "docs/guide.txt"},
                          m_data.path("in").str());
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string member = root + " > a.cab > a.cab (2) > docs (1) > guide.txt";
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > a.cab; tab Binary; key Right; pause; " + member + "; pause; " +
                                    member + "; popup Tools > View Decompressed; pause; 2206; 57665",
                                {"cab-tree.png", "cab-member.png", "cab.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/a.cab") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Binary");
    EXPECT_EQ(session.chunks[1].last("selected"), "CabDataFile a.cab/docs/guide.txt") << session.transcript();
    EXPECT_THAT(session.transcript(), HasSubstr("View Decompressed"));
    for (const char* screen : {"cab-tree.png", "cab-member.png", "cab.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// An 8-bit bitmap of a compiled resource file converted to GIF from its popup (ImageMagick sees
// the source's pixels), and its icon written by "Test Save Image...".
TEST_F(OlvaniSession, ConvertsABitmapResourceToGif)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "40x24", "gradient:yellow-green", "-colors", "40",
                           "-type", "Palette", "-compress", "None", "BMP3:palette.bmp"},
                          m_work.path().str());
    const SampleRes sample = compileSampleRes(m_data, m_work, "LANGUAGE 9, 1\n1 BITMAP \"palette.bmp\"\n");
    const std::string gif = m_work.path("converted.gif").str();
    const std::string icon = m_work.path("icon.gif").str();
    const Session session =
        run(sample.open + sample.select + " > 2 - 1 > Bitmap 40, 24, 1, 8 - English - USA-Default; file " +
                gif + "; popup Convert To GIF...; file " + icon +
                "; popup Test Save Image...; popup Show...; pause; 57665",
            {"session-res-gif.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const auto compared = olv::testing::runPeerRaw(
        {"/usr/bin/compare", "-metric", "AE", m_work.path("palette.bmp").str(), gif, "null:"});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_EQ(compared.err.substr(0, compared.err.find_first_of(" \n")), "0") << compared.err;
    EXPECT_EQ(olv::testing::runPeer({"/usr/bin/identify", "-format", "%m", icon}).out, "GIF");
}
} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A DLL's exported function opened in its image model: below it lie its instruction listing
// ("asm") and the statements decoded from it ("Parsed Asm"), the frame set-up first.
TEST_F(OlvaniSession, ShowsAFunctionsListingAndParsedStatements)
{
    m_data.write("p.c", "__declspec(dllexport) int square(int x) { int y = x * x; return y + 1; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("p");
    const unsigned square = offset("_square");
    char page[32];
    std::snprintf(page, sizeof page, "%x000", square >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > p.dll; tab Objects; key End; key Up; key Right; type " + page +
                "; key Right; key Down; key Right; key Down; key Down; key Right; key Down; "
                "pause; 57665",
            {"session-parsed-asm.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("asm")) << session.transcript();
    EXPECT_THAT(items, Contains("Parsed Asm")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "Save ESP") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-parsed-asm.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A compound file gsf made, selected in the workspace: its "Storage" folder opens under it, its
// structure view comes up on "Binary" and "Enable Compression" from the file's popup marks it
// on disk; a folder's "Backup..." writes a compound file the dialog names, and a .msg that
// gsf made opens in the compound-document browser, where a stream opens into dump lines.
TEST_F(OlvaniSession, ShowsACompoundFileBacksUpAFolderAndBrowsesAMessage)
{
    m_data.write("in/Stream1", "A stream that gsf wrote.\n");
    m_data.write("in/Storage1/Small", "tiny");
    m_data.write("in/Storage1/Big", std::string(5000, 'b'));
    for (const char* name : {"made.stg", "made.msg"})
        olv::testing::runPeer({"gsf", "createole", m_data.path(name).str(), "Stream1", "Storage1"},
                              m_data.path("in").str());
    m_data.write("src/a.txt", "top\n");
    m_data.write("src/one/a.txt", "inner\n");
    const std::string data = m_data.path().str();
    const std::string backup = m_work.path("src-backup.stg").str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > made.stg > Storage > Storage1; " + root +
                                    " > made.stg; tab Binary; key Right; popup Enable Compression; pause; " +
                                    root + " > src; file " + backup + "; popup Tools > Backup...; " + root +
                                    " > made.msg; tab Custom; key Right; key Down; key Right; pause; 57665",
                                {"stg-view.png", "stg-browser.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/made.stg") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[0].values("selected"), Contains(HasSubstr("Storage1")));
    // "Enable Compression" reached the file on disk; the backup holds the folder's tree.
    EXPECT_EQ(static_cast<unsigned char>(m_data.read("made.stg").str()[26]), 9u);
    EXPECT_TRUE(std::filesystem::exists(backup)) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("tab"), "Custom");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("StgDocViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("item"), StartsWith("Stream1 (25 bytes)")) << session.transcript();
    for (const char* screen : {"stg-view.png", "stg-browser.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// "Properties..." from the popup of the "Files" tree: a file renamed through its dialog (the
// disk as find lists it follows) and a folder's dialog; then a node of a parsed file shows its
// fields in the data-object dialog.
TEST_F(OlvaniSession, RenamesThroughPropertiesAndInspectsAnObjectsFields)
{
    m_data.write("a.txt", "alpha\n");
    m_data.write("sub/inner.c", "int x;\n");
    m_data.write("code/hello.c", "int counter;\nint main(void) { return counter; }\n");
    const std::string data = m_data.path().str();
    std::string files = "select MyComputer > /";
    for (const auto& part : std::filesystem::path(data).relative_path())
        files += " > " + part.string();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("pane Files; " + files + " > a.txt; form 3=renamed.txt, pause; popup Properties...; " + files +
                " > sub; form pause, cancel; popup Properties...; pane Workspace; select $/; folder " + data +
                "; 1410; 2201; " + root + "; 1412; " + root +
                " > code > hello.c; tab ClassView; key Down; form pause; popup Properties...; 57665",
            {"session-properties.png", "session-directory-properties.png", "session-inspector.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const std::string transcript = session.transcript();
    EXPECT_THAT(transcript, HasSubstr("form File Properties -> ok"));
    EXPECT_THAT(transcript, HasSubstr("form Directory Properties -> cancel"));
    EXPECT_THAT(transcript, HasSubstr("form DataObject -> ok"));
    const std::string listed = olv::testing::runPeer({"find", data, "-maxdepth", "1", "-printf", "%P\n"}).out;
    EXPECT_THAT(listed, HasSubstr("renamed.txt\n"));
    EXPECT_THAT(listed, ::testing::Not(HasSubstr("a.txt\n")));
    for (const char* screen :
         {"session-properties.png", "session-directory-properties.png", "session-inspector.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A MinGW DLL's "Code" node opened on its "Objects" tab: discovery runs once and the first code
// page lists the functions and padding runs found, the read-only data page its strings.
TEST_F(OlvaniSession, DiscoversTheFunctionsAndDataOfALibrary)
{
    m_data.write("d.c", "static const char* names[] = {\"alpha\", \"bravo\", \"charlie\"};\n"
                        "static int twice(int x) { return 2 * x; }\n"
                        "__declspec(dllexport) const char* pick(int i) { return names[twice(i) % 3]; }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer(
        {"i686-w64-mingw32-gcc", "-O1", "-shared", "-Wl,--dynamicbase", "-o", "d.dll", "d.c"}, data);
    const std::string headers =
        olv::testing::runPeer({"i686-w64-mingw32-objdump", "-h", "-p", m_data.path("d.dll").str()}).out;
    const auto base = headers.find("ImageBase");
    const auto rdata = headers.find(" .rdata ");
    ASSERT_NE(base, std::string::npos);
    ASSERT_NE(rdata, std::string::npos);
    unsigned vma = 0;
    ASSERT_EQ(std::sscanf(headers.c_str() + rdata, " .rdata %*x %x", &vma), 1);
    const unsigned imageBase = static_cast<unsigned>(std::stoul(headers.substr(base + 9), nullptr, 16));
    const unsigned rdataAddress = vma - imageBase;
    char page[32];
    std::snprintf(page, sizeof page, "%x000", rdataAddress >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > d.dll; tab Objects; key End; key Up; key Right; type 1000; key Right; key Down; "
                "pause; type " +
                page + "; key Right; key Down; pause; 57665",
            {"session-code-discovery.png", "session-data-recognition.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].values("item"), Contains("1000")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), ::testing::AllOf(StartsWith("0x1000 "), HasSubstr(" - 0x")))
        << "the first object the sweep found on the first code page\n"
        << session.transcript();
    EXPECT_THAT(session.chunks[1].last("item"), HasSubstr("string_")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-code-discovery.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-data-recognition.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A DLL's function that picks the larger of two numbers: its "Parsed Asm" holds the if block
// that the compare and the conditional jump became, and the gotos into the code after it.
TEST_F(OlvaniSession, ShowsAFunctionsIfAndElseInItsParsedStatements)
{
    m_data.write("q.c", "__declspec(dllexport) int pick(int a, int b) { if (a > b) return a; return b; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("q", {"-O0"});
    const unsigned pick = offset("_pick");
    char page[32];
    std::snprintf(page, sizeof page, "%x000", pick >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > q.dll; tab Objects; key End; key Up; key Right; type " + page +
                "; key Right; key Down; key Right; key Down; key Down; key Right; key Down; "
                "key Down; key Down; key Right; key Down; pause; 57665",
            {"session-parsed-if-else.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("Parsed Asm")) << session.transcript();
    EXPECT_THAT(items, Contains(StartsWith("if ( EAX > "))) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), StartsWith("EAX = ")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-parsed-if-else.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A DLL's exported function opened in its image model: its "C++" block, selected and viewed
// from its popup, shows the function as C in a read-only code view coloured as C.
TEST_F(OlvaniSession, ShowsAFunctionAsC)
{
    m_data.write("c.c",
                 "__declspec(dllexport) int larger(int a, int b) { if (a > b) return a; return b; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("c");
    const unsigned larger = offset("_larger");
    char page[32];
    std::snprintf(page, sizeof page, "%x000", larger >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > c.dll; tab Objects; key End; key Up; key Right; type " + page +
                                    "; key Right; key Down; key Right; key Down; key Down; key Down; "
                                    "popup View Detached; pause; 57665",
                                {"session-function-as-c.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("item"), "C++") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-function-as-c.png"));
}

// A class file javac wrote, with its nested classes beside it, decompiled: "Format as Java" in
// the file's Tools popup writes Java that javac compiles and that runs as the original does, and
// "View Formatted" on the class's node shows the same source.
TEST_F(OlvaniSession, DecompilesAClassFileIntoJavaThatRunsAlike)
{
    m_work.write("Tally.java",
                 "import java.util.ArrayList;\nimport java.util.List;\n"
                 "public class Tally {\n"
                 "    static class Counter { int n; void add(int k) { n += k; } }\n"
                 "    enum Kind { ODD, EVEN }\n"
                 "    static String name(String s) {\n"
                 "        switch (s) { case \"a\": return \"first\"; case \"b\": return \"second\"; default: "
                 "return s; }\n"
                 "    }\n"
                 "    public static void main(String[] args) {\n"
                 "        Counter c = new Counter();\n"
                 "        List<Integer> seen = new ArrayList<>();\n"
                 "        for (int i = 0; i < 10; i++) {\n"
                 "            if (i % 3 == 0) continue;\n"
                 "            c.add(i);\n"
                 "            seen.add(i);\n"
                 "        }\n"
                 "        seen.removeIf(x -> x > 7);\n"
                 "        try {\n"
                 "            System.out.println(c.n + \" \" + seen + \" \" + name(\"a\") + name(\"z\"));\n"
                 "        } finally {\n"
                 "            System.out.println(c.n % 2 == 0 ? Kind.EVEN : Kind.ODD);\n"
                 "        }\n"
                 "    }\n"
                 "}\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"javac", "-nowarn", "-d", data, m_work.path("Tally.java").str()});
    const std::string expected = olv::testing::runPeer({"java", "-cp", data, "Tally"}).out;

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Tally.class; popup Tools > Format as Java; pause; " + root +
                                    " > Tally.class; tab Objects; " + root +
                                    " > Tally.class > class Tally : Object; "
                                    "popup View Formatted; pause; 57665",
                                {"session-decompiled-file.png", "session-decompiled-class.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("formatJava Tally.class")))
        << session.transcript();

    std::string printed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_config.path().str()))
        if (entry.path().filename() == "Tally.class.java")
            printed =
                m_config.read(String(std::filesystem::relative(entry.path(), m_config.path().str()).string()))
                    .str();
    ASSERT_THAT(printed, HasSubstr("static class Counter")) << printed;
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("goto")));
    m_work.write("decompiled/Tally.java", String(printed));
    olv::testing::runPeer(
        {"javac", "-nowarn", "-d", m_work.path("recompiled").str(), "decompiled/Tally.java"},
        m_work.path().str());
    EXPECT_EQ(olv::testing::runPeer({"java", "-cp", m_work.path("recompiled").str(), "Tally"}).out, expected);
    for (const char* screen : {"session-decompiled-file.png", "session-decompiled-class.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// "View Formatted" on a parsed Java class whose print would not be the same program shows the
// text under the notice that says where; "Save Formatted..." of it writes nothing, leaving the
// chosen file as it was, and says so in the log. A class whose print is the same program is
// saved.
TEST_F(OlvaniSession, SaveFormattedRefusesAPrintThatChangesTheProgram)
{
    // An array constructor reference of a wildcard type, which the parser does not keep yet.
    m_data.write("src/Loop.java",
                 "package demo;\n\nclass Loop {\n    Object f(java.util.stream.Stream<Class<?>> s) {\n"
                 "        return s.toArray(Class<?>[]::new);\n    }\n}\n");
    m_data.write("src/Same.java", "package demo;\n\npublic class Same {\n    private int n;\n\n"
                                  "    public int get() {\n        return n;\n    }\n}\n");
    const String kept = m_data.write("saved/Loop.java", "// the user's own file\n");
    const String written = m_data.path("saved/Same.java");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
            " > Loop.java > class Loop; popup View Formatted; pause; " + src +
            " > Loop.java > class Loop; file " + kept.str() + "; ok; popup Save Formatted...; " + src +
            " > Same.java > class Same; file " + written.str() + "; popup Save Formatted...; pause; 57665",
        {"session-format-refused.png", "session-format-saved.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].values("log"),
                Contains(StartsWith("Formatting would change the code at line 5: ")))
        << session.transcript();
    EXPECT_THAT(session.chunks[1].values("log"),
                Contains(StartsWith("Formatting would change the code at line 5: ")))
        << session.transcript();
    EXPECT_EQ(m_data.read("saved/Loop.java"), "// the user's own file\n");
    EXPECT_TRUE(std::filesystem::exists(written.str())) << session.transcript();
    if (std::filesystem::exists(written.str()))
        EXPECT_THAT(m_data.read("saved/Same.java").str(), HasSubstr("public class Same"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-format-refused.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// QtCore's qtimer.h parsed: Q_OBJECT and the Q_PROPERTY lines stand alone in the class body, so
// the constructor after "public:" and the slots after "public Q_SLOTS:" are public members of
// class QTimer (the tree's access overlay shows on the screenshots).
TEST_F(OlvaniSession, ShowsQtimersConstructorAndSlotsAsPublicMembers)
{
    m_data.write("src/qtimer.h",
                 olv::testing::runPeer({"cat", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qtimer.h"}).out);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const std::string timer =
        src + " > qtimer.h > #if > #ifndef QTIMER_H > #if > #ifndef QT_NO_QOBJECT > class QTimer : QObject";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + timer +
                " > QTimer(QObject* parent); pause; " + timer + " > start(int msec); pause; 57665",
            {"cparser-qtimer-constructor.png", "cparser-qtimer-slot.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "MethodC QTimer(QObject* parent)") << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "MethodC start(int msec)") << session.transcript();
    for (const char* screen : {"cparser-qtimer-constructor.png", "cparser-qtimer-slot.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A MinGW executable built with its symbol table: its function is named as nm names it, not
// "fn_" N; its "C++" block's "Save Formatted..." writes the C that the block's own view shows,
// and gcc accepts it beside the runtime's type names.
TEST_F(OlvaniSession, NamesAMinGWFunctionAndSavesItsFormattedC)
{
    m_data.write("n.c", "int larger(int a, int b) { if (a > b) return a; return b; }\n"
                        "int main(int argc, char** argv) { return larger(argc, 2); }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-O1", "-o", "n.exe", "n.c"}, data);
    const std::string symbols =
        olv::testing::runPeer({"i686-w64-mingw32-nm", m_data.path("n.exe").str()}).out;
    auto address = [&](const std::string& name) {
        const auto at = symbols.find(" " + name + "\n");
        EXPECT_NE(at, std::string::npos) << name;
        return at == std::string::npos ? 0u
                                       : static_cast<unsigned>(std::stoul(
                                             symbols.substr(symbols.rfind('\n', at) + 1), nullptr, 16));
    };
    const unsigned larger = address("_larger") - address("___ImageBase");
    char page[32], start[32];
    std::snprintf(page, sizeof page, "%x000", larger >> 12);
    std::snprintf(start, sizeof start, "0x%x", larger);
    const std::string saved = m_data.path("larger.c").str();

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > n.exe; tab Objects; key End; key Up; key Right; type " + page + "; key Right; type " +
                start + "; pause; key Right; key Down; key Down; key Down; file " + saved +
                "; popup Save Formatted...; popup View Formatted; pause; 57665",
            {"session-named-function.png", "session-function-formatted-c.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].last("item"),
                ::testing::AllOf(StartsWith(std::string(start) + " "), HasSubstr("larger(")))
        << session.transcript();
    EXPECT_EQ(session.chunks[1].last("item"), "C++") << session.transcript();

    std::ifstream in(saved);
    const std::string c{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_THAT(c, HasSubstr(" larger(")) << c;
    EXPECT_THAT(c, ::testing::Not(HasSubstr("C++"))) << c;
    // The runtime's type names the C uses, as exact-width C types.
    m_data.write("check.c", String("#include <stdint.h>\ntypedef uint32_t dword;\ntypedef uint16_t word;\n"
                                   "typedef uint8_t byte;\ntypedef char AsciiChar;\n" +
                                   c));
    const auto checked = olv::testing::runPeerRaw({"gcc", "-fsyntax-only", "check.c"}, data);
    EXPECT_EQ(checked.exitCode, 0) << checked.err << c;
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-named-function.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-function-formatted-c.png"));
}

// An HTML page and an XML file open as their document trees on the "Objects" tab; after the
// folder's "Parse" the elements are under the file's node of the workspace tree as well. An
// element's "Save Formatted..." writes it as the file has it, blanks and all, and its "View
// Formatted" shows the same text.
TEST_F(OlvaniSession, OpensHtmlAndXmlFilesAsDocumentTrees)
{
    m_data.write("page.html", "<!DOCTYPE html>\n<html><head><title>Olvani</title></head>\n<body>\n"
                              "<p>One<p>Two<br>three\n<ul><li>a<li>b</ul>\n</body></html>\n");
    m_data.write("data.xml", "<?xml version=\"1.0\"?>\n<catalog xmlns:x=\"urn:x\">\n"
                             "  <x:book id=\"b1\"><title>Tokens &amp; trees</title></x:book>\n"
                             "  <!-- end -->\n</catalog>\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const String saved = m_work.path("catalog.xml");
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
                " > page.html; tab Objects; pause; " + root + " > data.xml; tab Objects; pause; " + root +
                " > data.xml > catalog; pause; file " + saved.str() +
                "; popup Save Formatted...; popup View Formatted; pause; 57665",
            {"session-html-objects.png", "session-xml-objects.png", "session-xml-element.png",
             "session-xml-formatted.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/page.html")
        << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("selected"), "SourceFile " + data + "/data.xml");
    EXPECT_EQ(session.chunks[1].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[2].last("selected"), "XmlElement catalog") << session.transcript();
    EXPECT_EQ(m_work.read("catalog.xml"), "<catalog xmlns:x=\"urn:x\">\n"
                                          "  <x:book id=\"b1\"><title>Tokens &amp; trees</title></x:book>\n"
                                          "  <!-- end -->\n</catalog>")
        << session.transcript();
    for (const char* screen : {"session-html-objects.png", "session-xml-objects.png",
                               "session-xml-element.png", "session-xml-formatted.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A DTD opens as its declarations; an element's popup prints it formatted and shows its
// declarations as records ("View As Class").
TEST_F(OlvaniSession, ShowsADtdFormattedAndAsClasses)
{
    m_data.write("note.dtd", "<!ENTITY % attrs \"id ID #IMPLIED lang NMTOKEN #IMPLIED\">\n"
                             "<!ELEMENT note (to, from, body)>\n"
                             "<!ATTLIST note %attrs; priority (low|high) \"low\">\n"
                             "<!ELEMENT to (#PCDATA)>\n<!ELEMENT from (#PCDATA)>\n<!ELEMENT body (#PCDATA)>\n"
                             "<!ATTLIST body %attrs;>\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run(
        "select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
            " > note.dtd; tab Objects; pause; " + root +
            " > note.dtd > note; popup View Formatted; pause; 2206; popup View As Class; pause; 2206; 57665",
        {"session-dtd-objects.png", "session-dtd-formatted.png", "session-dtd-as-class.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/note.dtd") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("selected"), "ElementDef note") << session.transcript();
    EXPECT_THAT(session.transcript(), HasSubstr("View Formatted"));
    EXPECT_THAT(session.transcript(), HasSubstr("View As Class"));
    for (const char* screen :
         {"session-dtd-objects.png", "session-dtd-formatted.png", "session-dtd-as-class.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A mail message opens as its headers; a web-server log as its statistics, its visits by
// client address.
TEST_F(OlvaniSession, OpensAMailMessageAndAWebLogAsTrees)
{
    m_data.write("note.mail",
                 "From someone@example.org Mon Jan  1 00:00:00 2024\n"
                 "Received: from mail.example.org\n\tby mx.example.net; Mon, 1 Jan 2024\n"
                 "From: Someone <someone@example.org>\nSubject: Tokens\nX-Spam-Score: 0\n\nBody\n");
    m_data.write("access.log",
                 "#Software: Microsoft Internet Information Services 10.0\n"
                 "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
                 "cs(Referer)\n"
                 "2024-01-01 10:00:00 10.0.0.1 GET /index.htm - 200 5120 -\n"
                 "2024-01-01 10:00:01 10.0.0.1 GET /logo.gif - 200 900 http://example.org/\n"
                 "2024-01-01 10:00:02 10.0.0.2 HEAD /index.htm - 304 0 -\n");
    // A mailbox's messages are mail files too, which cannot be saved back.
    m_data.writeBytes("mail.dbx", archives::testing::writeDbxFixture(archives::testing::dbxSampleSpec(1)).bytes);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; " + root +
                " > note.mail; tab Objects; pause; " + root + " > access.log; tab Objects; pause; " + root +
                " > access.log > Visits > 10.0.0.1; pause; " + root +
                " > mail.dbx > Outlook Express (1) > e-mail0.mail; tab Objects; tab View; type x; ok; 57856; "
                "pause; no; 57665",
            {"session-mail-objects.png", "session-log-objects.png", "session-log-visits.png",
             "session-dbx-message.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/note.mail")
        << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("selected"), "SourceFile " + data + "/access.log");
    EXPECT_EQ(session.chunks[2].last("selected"), "ObjectVector 10.0.0.1") << session.transcript();
    EXPECT_EQ(session.chunks[3].last("selected"), "DbxDataFile Outlook Express/e-mail0.mail")
        << session.transcript();
    EXPECT_THAT(session.chunks[3].values("message"), Contains(HasSubstr(": Read Only -> ok")));
    for (const char* screen : {"session-mail-objects.png", "session-log-objects.png", "session-log-visits.png",
                               "session-dbx-message.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A C++ class read from a header prints as it was written: "View Formatted" shows its members in
// their order with their specifiers, in-class bodies and default arguments, no notice above, and
// "Save Formatted..." writes that text, which compiles alone.
TEST_F(OlvaniSession, SavesAFormattedCppClassAsWritten)
{
    m_data.write("src/shape.h",
                 "#define MAXV(a, b) ((a) > (b) ? (a) : (b))\n\n"
                 "class Shape {\npublic:\n    explicit Shape(int w) : w_(w) {}\n"
                 "    virtual ~Shape() = default;\n"
                 "    int width() const noexcept { return MAXV(w_, 0); }\n"
                 "    int area(int h = 2) const { return w_ * h; }\n\nprivate:\n    int w_;\n};\n");
    const String saved = m_data.path("shape-formatted.h");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > shape.h > class Shape; popup View Formatted; pause; " + src +
                " > shape.h > class Shape; file " + saved.str() + "; popup Save Formatted...; 57665",
            {"session-format-cpp-as-written.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_GE(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Formatting would change")));
        }
    ASSERT_TRUE(std::filesystem::exists(saved.str())) << session.transcript();
    const std::string text = m_data.read("shape-formatted.h").str();
    for (const char* kept : {"explicit Shape(", "= default;", "noexcept", "int h = 2", "w_(w)"})
        EXPECT_THAT(text, HasSubstr(kept)) << text;
    m_data.write("check.cpp", String("#define MAXV(a, b) ((a) > (b) ? (a) : (b))\n" + text));
    const auto checked =
        olv::testing::runPeerRaw({"clang++", "-fsyntax-only", "-std=c++17", "check.cpp"}, data);
    EXPECT_EQ(checked.exitCode, 0) << checked.err << text;
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-format-cpp-as-written.png"));
}

// A compound file gsf made, its mini stream's chain patched to run on into the chain of "Big"
// as a common spreadsheet writer leaves it: selected in the workspace, its storage opens, the
// log names the shared sectors, "Enable Compression" is refused with the reason in the log and
// the file left as it was, and its structure view shows the warning row after the header.
TEST_F(OlvaniSession, ReadsACompoundFileWhoseChainsShareSectors)
{
    m_data.write("in/Small", "tiny");
    m_data.write("in/Big", std::string(5000, 'b'));
    const String path = m_data.path("shared.stg");
    olv::testing::runPeer({"gsf", "createole", path.str(), "Small", "Big"}, m_data.path("in").str());
    const archives::testing::SharedChains joined = archives::testing::runMiniStreamInto(path, "Big");
    ASSERT_FALSE(joined.shared.empty());
    m_data.writeBytes("shared.stg", joined.bytes);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > shared.stg > Storage; " + root +
                " > shared.stg; tab Binary; key Right; popup Enable Compression; key Down; "
                "key Down; pause; 57665",
            {"stg-shared.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.chunks[0].values("selected"), Contains(HasSubstr("Storage"))) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), StartsWith("Warning: sectors ")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), HasSubstr("are shared by stream Root Entry and stream Big"));
    const std::vector<std::string> log = session.chunks[0].values("log");
    EXPECT_THAT(log, Contains(StartsWith("shared.stg: sectors "))) << session.transcript();
    EXPECT_THAT(log, Contains(HasSubstr("is not changed: sectors "))) << session.transcript();
    EXPECT_TRUE(readFileBytes(path) == joined.bytes);
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/stg-shared.png"));
}

// The file:line places of grep's output lines ("path:line:text").
std::set<std::string> grepPlaces(const std::string& out)
{
    std::set<std::string> places;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (second != std::string::npos)
            places.insert(line.substr(0, second));
    }
    return places;
}

// Whether two boxes "left top width height" intersect.
bool boxesIntersect(const std::vector<int>& a, const std::vector<int>& b)
{
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// What a new user meets, tab by tab: a GIF's and a class file's "Binary" tab with text in their
// rows, a ",v" file of a plain folder with its tabs and no "Revisions", a compiled resource's
// fields under their own titles, a find in files (whole words, match case) that finds what
// grep -rnwF finds in comments of both forms and strings, and a diagram of three classes whose
// boxes do not meet.
TEST_F(OlvaniSession, ShowsEveryTabsDataAsANewUserWould)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "32x24", "gradient:red-blue", "a.gif"},
                          m_data.path().str());
    m_data.write("H.java", "public class H { int x; int f() { return x; } }\n");
    olv::testing::runPeer({"javac", "H.java"}, m_data.path().str());
    m_data.write("r.c", "int main(void) { return 0; }\n");
    const olv::testing::PeerEnv env{{"LOGNAME", "alice"}, {"TZ", "UTC"}};
    olv::testing::runPeer({"ci", "-q", "-i", "-t-", "-mfirst", "r.c"}, m_data.path().str(), env);
    m_work.write("s.rc", std::string("LANGUAGE 9, 1\n") + kFindTextDialog);
    olv::testing::runPeer(
        {"x86_64-w64-mingw32-windres", "-O", "res", "-i", "s.rc", "-o", m_data.path("s.res").str()},
        m_work.path().str());
    m_data.write("src/a.c", "int count = 0; /* count here */\n/** count\n * of things */\n"
                            "const char* s = \"a count\";\n// count in a line\nint counter;\n"
                            "#define count_max 3\nchar c = 'x'; /*count*/\n");
    m_data.write("src/B.java", "class B {\n    int count; /* the count */\n    String s = \"count\";\n"
                               "    // count\n    int counts;\n}\n");
    m_data.write("shapes/Shape.java",
                 "package shapes;\npublic abstract class Shape {\n    abstract double area();\n}\n");
    m_data.write("shapes/Square.java",
                 "package shapes;\npublic class Square extends Shape {\n"
                 "    private double side;\n    double area() { return side * side; }\n}\n");
    m_data.write("shapes/Circle.java",
                 "package shapes;\npublic class Circle extends Shape {\n"
                 "    private double radius;\n    double area() { return radius; }\n}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > a.gif; tab Binary; pause; " + root + " > H.class; tab Binary; pause; " + root +
                " > r.c,v; pause; " + root + " > s.res > 5 - 101; pause; " + root +
                " > src; find count; 57636; pause; " + root +
                " > shapes; tab ClassView; tab Diagram; pause; 57665",
            {"session-new-user-gif-binary.png", "session-new-user-class-binary.png",
             "session-new-user-rcs-tabs.png", "session-new-user-res-fields.png", "session-new-user-find.png",
             "session-new-user-diagram.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 7u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }

    // Files of other kinds than a probe looks for leave nothing on the terminal.
    EXPECT_THAT(session.errors, ::testing::Not(HasSubstr(data))) << session.errors;

    // The records of the two files, each row with its text.
    EXPECT_EQ(session.chunks[0].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[0].values("row"), Contains(StartsWith("File Header"))) << session.transcript();
    EXPECT_THAT(session.chunks[0].values("row"), ::testing::Each(::testing::Not(StartsWith(" |"))));
    EXPECT_THAT(session.chunks[1].values("row"), Contains(StartsWith("magic | 3405691582 | 0xcafebabe")))
        << session.transcript();
    // A ",v" file of a plain folder opens as text, with no "Revisions".
    EXPECT_EQ(session.chunks[2].last("tabs"), "View");
    // The resource's fields under their own titles, not the file table's.
    EXPECT_THAT(session.chunks[3].values("columns"), Contains(StartsWith("m_name | m_value")))
        << session.transcript();
    EXPECT_THAT(session.chunks[3].values("columns"), ::testing::Not(Contains(HasSubstr("Diff"))));

    // Every line grep -rnwF finds, and no other.
    std::set<std::string> found;
    for (const std::string& line : session.chunks[4].values("log")) {
        const auto open = line.find('(');
        if (open != std::string::npos && line.rfind(data + "/src/", 0) == 0)
            found.insert(line.substr(0, open) + ":" + line.substr(open + 1, line.find(',', open) - open - 1));
    }
    const std::set<std::string> grep =
        grepPlaces(olv::testing::runPeer({"grep", "-rnwF", "count", data + "/src"}).out);
    EXPECT_EQ(grep.size(), 8u);
    EXPECT_EQ(found, grep) << session.transcript();

    // Three classes, each boxed with its caption, no box on another.
    std::map<std::string, std::vector<int>> boxes;
    for (const std::string& node : session.chunks[5].values("node")) {
        std::istringstream fields(node);
        std::string name;
        std::vector<int> box(4);
        fields >> name >> box[0] >> box[1] >> box[2] >> box[3];
        boxes[name] = box;
    }
    ASSERT_EQ(boxes.size(), 3u) << session.transcript();
    for (const char* name : {"Shape", "Square", "Circle"})
        EXPECT_TRUE(boxes.count(name)) << name;
    for (auto a = boxes.begin(); a != boxes.end(); ++a)
        for (auto b = std::next(a); b != boxes.end(); ++b)
            EXPECT_FALSE(boxesIntersect(a->second, b->second)) << a->first << " on " << b->first;
}

// A link of a bound work folder whose archive GNU RCS made with a branch, a label and a lock:
// its "Revisions" tab lists what rlog lists, in rlog's order, and shows the work file's
// differences from a revision from its popup.
TEST_F(OlvaniSession, ShowsALinksRevisionsAsRlogListsThem)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    const olv::testing::PeerEnv env{{"LOGNAME", "alice"}, {"TZ", "UTC"}};
    const auto ci = [&](const std::string& text, const std::vector<std::string>& argv) {
        m_data.write("xdg/olvani-vantrel/archives/w/a.c", text);
        olv::testing::runPeer(argv, archives + "/w", env);
    };
    ci("one\n", {"ci", "-q", "-i", "-t-", "-d2001/02/03 04:05:06", "-mfirst", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l", "a.c"}, archives + "/w", env);
    ci("one\ntwo\n", {"ci", "-q", "-nREL_1", "-msecond", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l", "a.c"}, archives + "/w", env);
    ci("one\ntwo\nthree\n", {"ci", "-q", "-mthird", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l1.2", "a.c"}, archives + "/w", env);
    ci("one\nbranch\n", {"ci", "-q", "-f", "-r1.2.1", "-mon a branch", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l1.3", "a.c"}, archives + "/w", env);
    m_data.write("w/a.c", "one\ntwo\nfour\n");
    const std::string work = m_data.path("w").str();
    const std::string bound = m_work.path("bound.src").str();
    writeWorkspace(bound, "local");

    const Session session =
        run("file " + bound + "; 57601; select $/; folder " + work + "; 1410; select $/ > w; 1412; " +
                "select $/ > w > a.c; tab Revisions; pause; popup Differences from Work File; pause; 57665",
            {"session-revisions.png", "session-revisions-differences.png"}, {"--source-control"},
            {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("tab"), "Revisions") << session.transcript();

    // "number date author state [locker]" of each row against rlog's listing.
    const std::vector<std::string>& lines0 = session.chunks[0].lines;
    const auto lastStep = std::find_if(lines0.rbegin(), lines0.rend(), [](const std::string& line) {
                              return line.rfind("olvani: step ", 0) == 0;
                          }).base();
    std::vector<std::string> listed;
    for (auto line = lastStep; line != lines0.end(); ++line) {
        if (line->rfind("olvani: row ", 0) != 0)
            continue;
        std::vector<std::string> cells;
        const std::string row = line->substr(12);
        for (std::size_t at = 0;;) {
            const std::size_t bar = row.find(" | ", at);
            cells.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 3;
        }
        ASSERT_GE(cells.size(), 5u) << row;
        const std::string entry = cells[0] + " " + cells[1] + " " + cells[2] + " " + cells[3];
        listed.push_back(cells[4].empty() ? entry : entry + " " + cells[4]);
    }
    const std::vector<std::string> rlog =
        rcs::testing::rlogRevisions(olv::testing::runPeer({"rlog", "a.c"}, archives + "/w", env).out);
    ASSERT_EQ(rlog.size(), 4u);
    EXPECT_EQ(listed, rlog) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-revisions-differences.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// The sample workspace of C and C++ projects: its tree on the "Objects" tab, a project opened
// to its configurations and one configuration to its setting lines.
TEST_F(OlvaniSession, ShowsAWorkspaceOfCProjectsAsATree)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Samples.dsw; tab Objects; key Right; key Down; key Right; key Down; "
                                    "key Down; key Down; key Right; key Down; pause; 57665",
                                {"session-dsw-tree.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("App")) << session.transcript();
    EXPECT_THAT(items, Contains("Greet")) << session.transcript();
    EXPECT_THAT(items, Contains("Greet - Win32 Debug")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "BASE Use_MFC = 0") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("parse Samples.dsw")))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-dsw-tree.png"));
}

// A configuration of the sample workspace built with the Build command (1002) and the current
// MinGW preset, its Microsoft switches translated: its dependencies first, then the program,
// with a summary line for each; the build's log item opened with F4.
TEST_F(OlvaniSession, BuildsACProjectOfTheWorkspace)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > Samples.dsw; tab Objects; key Right; key Right; key Down; key Down; "
                "key Down; 1002; wait App.exe - 120; 58128; 58128; 58128; 58128; pause; 57665",
            {"session-build.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "App - Win32 Debug") << session.transcript();
    const std::vector<std::string> logs = session.chunks[0].values("log");
    EXPECT_THAT(logs, Contains("Greet.dll - 0 error(s), 0 warning(s)")) << session.transcript();
    EXPECT_THAT(logs, Contains("App.exe - 0 error(s), 2 warning(s)")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(m_data.path("Samples/App/Debug/App.exe").str()));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-build.png"));
}

// A configuration's "Properties..." in the sample workspace's tree: the target's options sheet,
// turned to "Customize", "Warnings as errors" ticked, and confirmed; then the toolchains' page of
// the settings.
TEST_F(OlvaniSession, EditsTheOptionsOfACTarget)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > Samples.dsw; tab Objects; key Right; key Right; key Down; key Down; key Down; "
                "form page Customize, 4=1, pause; popup Properties...; form page C/C++ Toolchains, pause; "
                "2202; 57665",
            {"session-target-options.png", "session-toolchain-settings.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "App - Win32 Debug") << session.transcript();
    EXPECT_THAT(session.chunks[1].lines, Contains("olvani: form C++ Target Compiler Options -> ok"))
        << session.transcript();
    EXPECT_THAT(session.chunks[2].lines, Contains("olvani: form Settings -> ok")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-target-options.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-toolchain-settings.png"));
}

// A configuration's options changed ("Warnings as errors"), then the project's "Save": the
// project file stays a project file, its lines as they were but the tool lines of the
// configuration, the compiler's now with the switch.
TEST_F(OlvaniSession, SavesACProjectAsItsProjectFile)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const std::vector<std::uint8_t> before = readFileBytes(m_data.path("Samples/App/App.dsp"));
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > Samples.dsw; tab Objects; key Right; key Right; key Down; key Down; key Down; "
                "form page Customize, 4=1; popup Properties...; key Left; key Left; popup Save; pause; 57665",
            {"session-project-saved.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::uint8_t> after = readFileBytes(m_data.path("Samples/App/App.dsp"));
    const auto lines = [](const std::vector<std::uint8_t>& bytes) {
        std::vector<std::string> out;
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty())
                out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> was = lines(before), is = lines(after);
    ASSERT_EQ(is.size(), was.size()) << std::string(after.begin(), after.end());
    std::vector<std::string> changed;
    std::string differences;
    for (std::size_t i = 0; i < is.size(); ++i)
        if (is[i] != was[i]) {
            changed.push_back(is[i]);
            differences += "- " + was[i] + "\n+ " + is[i] + "\n";
        }
    // The options sheet writes the configuration's tool lines anew; every other line stays.
    ASSERT_FALSE(changed.empty());
    for (const std::string& line : changed)
        EXPECT_THAT(line, StartsWith("# ADD ")) << differences;
    EXPECT_THAT(changed[0], StartsWith("# ADD CPP ")) << differences;
    EXPECT_THAT(changed[0], HasSubstr(" /WX ")) << differences;
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-project-saved.png"));
}

// Java from the workspace: Build (1002) of a source with an error puts javac's diagnostics in
// the log, F4 (58128) steps past the file's tokenize and parse items and the build's own to the
// error item and opens the file at its line; Build and Run
// (1005) of a good source put its output in the log.
TEST_F(OlvaniSession, CompilesAndRunsJavaWithErrorsThatOpenTheirLine)
{
    m_data.write("Bad.java",
                 "public class Bad {\n    int f() {\n        int y = 1;\n\n        return zz;\n    }\n}\n");
    m_data.write("Good.java", "public class Good {\n    public static void main(String[] args) {\n"
                              "        System.out.println(\"hello from Good\");\n    }\n}\n");
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root + " > Bad.java; 1002; " +
            "wait cannot find symbol; 58128; 58128; 58128; 58128; tab View; pause; " + root +
            " > Good.java; 1002; 1005; " + "wait hello from Good; pause; 57665",
        {"session-javac-error.png", "session-java-run.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    const std::string bad = data + "/Bad.java";
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("build Bad.java (")));
    EXPECT_THAT(session.chunks[0].values("log"),
                Contains("Error in " + bad + " line 5 : error: cannot find symbol"));
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + bad);
    EXPECT_THAT(session.chunks[0].last("text"), StartsWith("row 5 of ")) << session.transcript();
    EXPECT_THAT(session.chunks[1].values("log"), Contains("hello from Good")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(data + "/Good.class"));
}

// Go (1050, F5) on a Java file of the workspace debugs it with jdb: the session, from jdb's
// start to the program's end, in the log.
TEST_F(OlvaniSession, DebugsAJavaProgramWithJdb)
{
    m_data.write("Hello.java",
                 "public class Hello {\n    static int square(int x) {\n        int r = x * x;\n"
                 "        return r;\n    }\n    public static void main(String[] args) {\n"
                 "        int a = 7;\n        String s = \"hi\";\n        int b = square(a);\n"
                 "        System.out.println(\"result \" + b + \" \" + s);\n    }\n}\n");
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > Hello.java; 1002; 1050; wait The application exited; " +
                                    // F4 steps into the session's item, which opens it.
                                    "58128; 58128; 58128; 58128; 58128; pause; 57665",
                                {"session-jdb-log.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> log = session.chunks[0].values("log");
    EXPECT_THAT(log, Contains(StartsWith("debug Hello.java (")));
    EXPECT_THAT(log, Contains("init"));
    EXPECT_THAT(log, Contains("Initializing jdb ..."));
    EXPECT_THAT(log, Contains(HasSubstr("result 49 hi"))); // the program's own output
    EXPECT_THAT(log, Contains("The application exited"));
}

// The debug window on a real jdb session: a breakpoint set with F9 (1052) at line 4 of Hello,
// Go (1050) stops there with the yellow line, the stack, the locals and the watch row a
// previous session kept ("x * 2" = 14); the caller's frame selected gets the green line; Step
// (1053) and Go run the program to its end, and the window goes with the session.
TEST_F(OlvaniSession, DebugsInTheDebugWindow)
{
    const String hello = m_data.write(
        "Hello.java", "public class Hello {\n    static int square(int x) {\n        int r = x * x;\n"
                      "        return r;\n    }\n    public static void main(String[] args) {\n"
                      "        int a = 7;\n        String s = \"hi\";\n        int b = square(a);\n"
                      "        System.out.println(\"result \" + b + \" \" + s);\n    }\n}\n");
    {
        // The watch row a previous session kept for the file.
        registerRuntimeClasses();
        build::registerDebuggerModelClasses();
        ModuleRegistry previous;
        previous.setSettingsFolder(m_config.path());
        auto model = make<build::ObjectDebugger>();
        auto watch = make<VectorString>();
        watch->add("x * 2");
        model->setValue(hello, watch);
        previous.addRecord(model);
        previous.saveRecords();
    }
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > Hello.java; 1002; tab View; line 4; 1052; 1050; wait Breakpoint hit:; wait x * 2 = 14; "
                "pause; "
                "frame 2; wait a = 7; pause; 1053; wait Step completed:; 1050; wait The application exited; "
                "pause; 57665",
            {"session-debug-stopped.png", "session-debug-frame.png", "session-debug-ended.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    const std::vector<std::string> stopped = session.chunks[0].values("log");
    EXPECT_THAT(stopped, Contains("set breakpoint"));
    EXPECT_THAT(stopped, Contains("Breakpoint hit:"));
    EXPECT_THAT(stopped, Contains("r = 49")) << "the locals of the stop";
    EXPECT_THAT(stopped, Contains(" x * 2 = 14")) << "the watch row's value";
    EXPECT_THAT(session.chunks[0].last("text"), StartsWith("row 4 of ")) << "the stop's line is shown";
    EXPECT_THAT(session.chunks[1].values("log"), Contains("a = 7")) << "the caller's locals";
    EXPECT_THAT(session.chunks[1].values("log"), Contains("move stack frame")) << "jdb follows the frame";
    EXPECT_THAT(session.chunks[2].values("log"), Contains("The application exited"));
    ModuleRegistry next;
    next.setSettingsFolder(m_config.path());
    const Ref<build::ObjectDebugger> kept = next.findRecord<build::ObjectDebugger>();
    ASSERT_TRUE(kept);
    const auto* rows = dynamic_cast<VectorString*>(kept->getValue(hello).get());
    ASSERT_TRUE(rows) << "the watch row comes back on the next start";
    EXPECT_EQ(rows->get(0), "x * 2");
    ASSERT_TRUE(kept->getFileBreakpoints(hello));
    EXPECT_EQ(kept->getFileBreakpoints(hello)->getBreakpoints().size(), 1u);
}

// A resource script, an INI file and a VB project open as their trees on "Objects"; the
// script also opens coloured in the editor on "View".
TEST_F(OlvaniSession, OpensResourceScriptsIniAndProjectFilesAsTrees)
{
    m_data.write("app.rc",
                 "#include \"resource.h\"\n// The about box\n100 DIALOGEX 0, 0, 200, 60\n"
                 "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\nCAPTION \"About\"\nFONT 8, \"MS Sans Serif\"\n"
                 "BEGIN\n    LTEXT \"Olvani\", -1, 10, 10, 100, 8 // the name\n"
                 "    DEFPUSHBUTTON \"OK\", 1, 140, 40, 50, 14\nEND\n\n200 MENU\nBEGIN\n"
                 "    POPUP \"&File\"\n    BEGIN\n        MENUITEM \"E&xit\", 57665\n    END\nEND\n\n"
                 "STRINGTABLE\nBEGIN\n    1 \"One\"\nEND\n");
    m_data.write("settings.ini", "; settings\n[window]\nwidth = 640\nheight = 480\n[server]\n"
                                 "url = http://localhost:8080/path // kept\nhome = $HOME/x\n");
    m_data.write("project.vbp",
                 "Type=Exe\nReference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE "
                 "Automation\nForm=frmMain.frm\nModule=Module1; Module1.bas\nClass=CItem; CItem.cls\n"
                 "Name=\"Project1\"\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > app.rc; tab Objects; pause; " + root + " > settings.ini; tab Objects; pause; " + root +
                " > project.vbp; tab Objects; pause; " + root + " > app.rc; tab View; pause; 1013; " + root +
                " > settings.ini > server > home = $HOME/x; pause; 57665",
            {"session-rc-objects.png", "session-ini-objects.png", "session-vbp-objects.png",
             "session-rc-view.png", "session-ini-value.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    const char* files[] = {"app.rc", "settings.ini", "project.vbp"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(session.chunks[i].last("selected"), "SourceFile " + data + "/" + files[i])
            << session.transcript();
        EXPECT_THAT(session.chunks[i].last("view"), StartsWith("TabDataFileViewer"));
        EXPECT_EQ(session.chunks[i].last("tab"), "Objects");
    }
    EXPECT_EQ(session.chunks[3].last("tab"), "View");
    // An entry's value is the text after "=" as written.
    EXPECT_EQ(session.chunks[4].last("selected"), "ObjectTokenProp home = $HOME/x") << session.transcript();
    for (const char* screen : {"session-rc-objects.png", "session-ini-objects.png", "session-vbp-objects.png",
                               "session-rc-view.png", "session-ini-value.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A Visual Basic module, class module and form in the workspace: each opens in the tabbed file
// viewer with its code tree on "Objects", and the folder's parse lists their statements under
// their nodes.
TEST_F(OlvaniSession, OpensVisualBasicFilesAsCodeTrees)
{
    m_data.write("Module1.bas",
                 "Attribute VB_Name = \"Module1\"\nOption Explicit\n\n' Adds two numbers.\n"
                 "Public Function Add(ByVal a As Long, ByVal b As Long) As Long\n"
                 "    If a > 0 Then\n        Add = a + b\n    Else\n        Add = b\n    End If\n"
                 "End Function\n");
    m_data.write("Counter.cls", "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\n"
                                "Attribute VB_Name = \"Counter\"\nOption Explicit\nPrivate mCount As Long\n\n"
                                "Public Sub Increment()\n    mCount = mCount + 1\nEnd Sub\n");
    m_data.write("Form1.frm",
                 "VERSION 5.00\r\nBegin VB.Form Form1 \r\n   Caption         =   \"Hello\"\r\n"
                 "   ClientHeight    =   3000\r\n   ClientWidth     =   4000\r\n"
                 "   Begin VB.CommandButton cmdOK \r\n      Caption         =   \"OK\"\r\n"
                 "      Height          =   375\r\n      Left            =   120\r\n   End\r\nEnd\r\n"
                 "Attribute VB_Name = \"Form1\"\r\nPrivate Sub cmdOK_Click()\r\n    Unload Me\r\n"
                 "End Sub\r\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; " + root +
            " > Module1.bas; tab Objects; pause; " + root + " > Counter.cls; tab Objects; pause; " + root +
            " > Form1.frm; tab Objects; pause; " + root + " > Form1.frm; tab View; pause; 57665",
        {"session-vb-module.png", "session-vb-class.png", "session-vb-form.png", "session-vb-form-text.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    const char* const files[] = {"Module1.bas", "Counter.cls", "Form1.frm"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        const Chunk& chunk = session.chunks[i];
        EXPECT_THAT(chunk.values("selected"), Contains("SourceFile " + data + "/" + files[i]));
        EXPECT_THAT(chunk.last("view"), StartsWith("TabDataFileViewer"));
        EXPECT_EQ(chunk.last("tab"), "Objects") << session.transcript();
        EXPECT_FALSE(chunk.last("item").empty()) << session.transcript();
    }
    // The folder's parse read each file with the VB parser: a timed line for each.
    for (const char* file : files)
        EXPECT_THAT(session.chunks[0].values("log"),
                    Contains(StartsWith(std::string("parse ") + file + " (")))
            << session.transcript();
    EXPECT_EQ(session.chunks[3].last("tab"), "View");
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-vb-form.png"));
}

// A VB form opened from the workspace: its class node in the Objects tab, and "Preview Form"
// from that node's popup shows the form as a live window beside the program.
TEST_F(OlvaniSession, PreviewsAVisualBasicFormFromItsPopup)
{
    m_data.write(
        "Order.frm",
        "VERSION 5.00\r\nBegin VB.Form frmOrder \r\n   Caption         =   \"Order\"\r\n"
        "   ClientHeight    =   2400\r\n   ClientWidth     =   4800\r\n"
        "   Begin VB.Frame fraSize \r\n      Caption         =   \"Size\"\r\n      Height          =   "
        "1335\r\n"
        "      Left            =   120\r\n      Top             =   120\r\n      Width           =   2175\r\n"
        "      Begin VB.OptionButton optSize \r\n         Caption         =   \"Small\"\r\n"
        "         Height          =   255\r\n         Index           =   0\r\n"
        "         Left            =   120\r\n         Top             =   360\r\n"
        "         Width           =   1815\r\n      End\r\n"
        "      Begin VB.OptionButton optSize \r\n         Caption         =   \"Large\"\r\n"
        "         Height          =   255\r\n         Index           =   1\r\n"
        "         Left            =   120\r\n         Top             =   720\r\n"
        "         Width           =   1815\r\n      End\r\n   End\r\n"
        "   Begin VB.TextBox txtNote \r\n      Height          =   285\r\n      Left            =   2520\r\n"
        "      Top             =   240\r\n      Width           =   2055\r\n   End\r\n"
        "   Begin VB.CommandButton cmdOK \r\n      Caption         =   \"OK\"\r\n"
        "      Height          =   375\r\n      Left            =   2520\r\n      Top             =   "
        "1800\r\n"
        "      Width           =   1000\r\n   End\r\n"
        "   Begin VB.CommandButton cmdCancel \r\n      Caption         =   \"Cancel\"\r\n"
        "      Enabled         =   0   'False\r\n      Height          =   375\r\n"
        "      Left            =   3600\r\n      Top             =   1800\r\n      Width           =   "
        "1000\r\n"
        "   End\r\nEnd\r\nAttribute VB_Name = \"frmOrder\"\r\nPrivate Sub cmdOK_Click()\r\n"
        "    Unload Me\r\nEnd Sub\r\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // The Objects tab opens at the file; its third node below is the form's class.
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; " + root +
                " > Order.frm; tab Objects; key Down; key Down; key Down; pause; "
                "popup Preview Form; pause; 57665",
            {"session-vb-form-node.png", "session-vb-form-preview.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "class frmOrder : VB.Form") << session.transcript();
    EXPECT_THAT(session.transcript(), HasSubstr("popup Preview Form"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-vb-form-preview.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A record-definition file opens as its class schemas on the "Objects" tab, and "Parse" on its
// folder lists its records under the file's node, each record showing its fields.
TEST_F(OlvaniSession, ShowsRecordDefinitionsAsClassSchemas)
{
    m_data.write("defs/records.olv", "// The header of a sample file format.\n"
                                     "namespace Sample {\n"
                                     "    enum Kind { NONE = 0; TEXT = 1; DATA = 1 + 1; }\n"
                                     "    struct Header {\n"
                                     "        dword magic [ primary notNull unique ];\n"
                                     "        word count [ enum Kind ];\n"
                                     "        byte[count] items;\n"
                                     "        char[zero] name;\n"
                                     "        padding[4] pad;\n"
                                     "        bitfield dword flags { [3] level; [1] hidden; }\n"
                                     "    }\n"
                                     "}\n"
                                     "struct Entry {\n"
                                     "    word id;\n"
                                     "    word[8] slots;\n"
                                     "    long stamp;\n"
                                     "}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string defs = root + " > defs";
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + defs +
            " > records.olv; tab Objects; "
            "key End; key Up; key Right; key Down; key Down; key Right; key Down; key Right; pause; " +
            defs + "; 1013; " + defs + " > records.olv > Entry; key Right; key Down; key Right; pause; 57665",
        {"olv-objects-tab.png", "olv-record-fields.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[1].values("selected"), Contains("StructC Entry")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectFields Fields") << session.transcript();
    for (const char* screen : {"olv-objects-tab.png", "olv-record-fields.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// The ODBC configuration of a session: the SQLite driver and "TestDatabase" on a file of the
// work folder (the file `database`); answers the environment that points the program at it.
std::vector<std::pair<std::string, std::string>> odbcConfig(TempDir& work, std::string* database = nullptr)
{
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    const std::string file = work.path("odbc/TestDatabase.sqlite").str();
    work.write("odbc/odbcinst.ini", "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + driver + "\n");
    work.write("odbc/odbc.ini", "[TestDatabase]\nDescription=Olvani Vantrel test database\nDriver=" + driver +
                                    "\nDatabase=" + file + "\n");
    if (database)
        *database = file;
    return {{"ODBCSYSINI", work.path("odbc").str()}, {"ODBCINI", work.path("odbc/odbc.ini").str()}};
}

// The "ODBC" tab lists the user's data sources, among them "TestDatabase" as scripts/setup adds
// it (a SQLite file), which opens to what its driver reports.
TEST_F(OlvaniSession, ListsAndOpensTheTestDatabaseOnTheOdbcTab)
{
    const auto env = odbcConfig(m_work);
    const Session session = run("pane ODBC; select Data Sources > TestDatabase; pause; "
                                "select Data Sources > TestDatabase > DBMS = SQLite; pause; 57665",
                                {"odbc-session-1-sources.png", "odbc-session-2-opened.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "OdbcDataSource TestDatabase") << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectPropString DBMS = SQLite") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-session-1-sources.png"));
}

// A connected data source's "Query..." runs the statement typed into its dialog and shows the
// rows in a grid, one column per result column; a char(1) column shows its letter whole.
TEST_F(OlvaniSession, RunsAQueryOnTheTestDatabase)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    olv::testing::runPeer(
        {"sqlite3", database,
         "CREATE TABLE t (id integer, name varchar(20), price numeric(8,2), mark char(1));"
         "INSERT INTO t VALUES (1, 'bolt', 0.25, '\u00e9'), (2, 'nut \"M8\"', 1.5, '\u03bb');"});
    const Session session = run("pane ODBC; select Data Sources > TestDatabase > DBMS = SQLite; "
                                "select Data Sources > TestDatabase; form 3=SELECT * FROM t; popup Query...; "
                                "pause; 57665",
                                {"odbc-query.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "OdbcDataSource TestDatabase") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-query.png"));
}

// A connected data source lists its tables; a table expands into its columns with their keys
// and references, and its "Open" shows its rows.
TEST_F(OlvaniSession, BrowsesTheTablesOfTheTestDatabase)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    olv::testing::runPeer({"sqlite3", database,
                           "CREATE TABLE part (id integer PRIMARY KEY, name varchar(20) NOT NULL UNIQUE);"
                           "CREATE TABLE stock (bin integer NOT NULL, part integer REFERENCES part(id));"
                           "INSERT INTO part VALUES (1, 'bolt'), (2, 'nut');"
                           "INSERT INTO stock VALUES (10, 1), (11, 2);"});
    const Session session =
        run("pane ODBC; select Data Sources > TestDatabase > stock > part INTEGER REFERENCES part(id); "
            "pause; select Data Sources > TestDatabase > part; popup Open; pause; 57665",
            {"odbc-table-columns.png", "odbc-table-rows.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "ObjectString part INTEGER REFERENCES part(id)")
        << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "OdbcTable part") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-table-rows.png"));
}

// "Convert To Table" on a parsed class creates its table on TestDatabase from the field
// declarations of its declaration method; the "ODBC" tab then shows the table's columns.
TEST_F(OlvaniSession, ConvertsAParsedClassToATable)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    m_data.write("src/customer.cpp", "class Customer {\npublic:\n"
                                     "    void Declare_Data_Object(ObjectFields* f)\n    {\n"
                                     "        Integer_Field(f, m_id);\n        PRIMARY_KEY;\n"
                                     "        String_Field(f, m_strName, 64);\n        NOT_NULL;\n"
                                     "        Double_Field(f, m_balance);\n"
                                     "        Timestamp_Field(f, m_created);\n"
                                     "        VECTOR_FIELD(f, m_orders, Order);\n        UNIQUE(m_created);\n"
                                     "    }\n};\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
            " > customer.cpp > class Customer; popup Convert To Table; pane ODBC; "
            "select Data Sources > TestDatabase > Customer > m_strName VARCHAR(64) NOT NULL; pause; 57665",
        {"odbc-convert-to-table.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "ObjectString m_strName VARCHAR(64) NOT NULL")
        << session.transcript();
    EXPECT_EQ(
        olv::testing::runPeer({"sqlite3", database, ".schema"}).out,
        "CREATE TABLE IF NOT EXISTS \"Customer\" (\n\"m_id\" integer PRIMARY KEY,\n"
        "\"m_strName\" varchar(64) NOT NULL,\n\"m_balance\" numeric,\n\"m_created\" timestamp UNIQUE\n);\n");
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-convert-to-table.png"));
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A DLL's analysed image: "Function Statistics" > "One Caller" lists the one function called
// once, the page of a table of function pointers lists its base relocations, each with the
// function it points at, and "Variable Statistics" > "Strings" prints its literal with "View
// Formatted".
TEST_F(OlvaniSession, BrowsesAnImagesStatisticsAndPageRelocations)
{
    m_data.write("s.c", "__attribute__((used)) static int lonely(int a) { return a * 3; }\n"
                        "static int once(int a) { return a + 1; }\n"
                        "static int twice(int a) { return a - 1; }\n"
                        "int (*table[])(int) = {twice, lonely};\n"
                        "__declspec(dllexport) int run(int a) { return once(a) + twice(a) + twice(a + 1); }\n"
                        "__declspec(dllexport) const char* greet(void) { return \"hello statistics\"; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("s", {"-O0", "-fno-inline"});
    char page[32];
    std::snprintf(page, sizeof page, "%x000", offset("_table") >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run(
        "select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
            " > s.dll; tab Objects; key End; key Up; key Right; type Function Statistics; "
            "key Right; type One Caller; key Right; key Down; pause; type " +
            page +
            "; key Right; type Relocations; key Right; key Down; key Down; pause; "
            "type Variable Statistics; key Right; type Strings; popup View Formatted; pause; 57665",
        {"session-image-statistics.png", "session-page-relocations.png", "session-strings-formatted.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("Function Statistics")) << session.transcript();
    EXPECT_THAT(items, Contains(StartsWith("One Caller ("))) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), HasSubstr("once")) << session.transcript();
    const std::vector<std::string> relocations = session.chunks[1].values("item");
    EXPECT_THAT(relocations, Contains("Relocations")) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("item"),
                ::testing::AllOf(StartsWith("0x"), HasSubstr(" = "), HasSubstr("lonely")))
        << session.transcript();
    EXPECT_THAT(session.chunks[2].values("item"), Contains("Strings (1)")) << session.transcript();
    for (const char* screen :
         {"session-image-statistics.png", "session-page-relocations.png", "session-strings-formatted.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// An analysed DLL's image node opens its call graph, call tree and caller tree from its popup menu: the
// graph shows a node per function that calls or is called, captioned by its name.
TEST_F(OlvaniSession, OpensAnImagesCallGraphAndCallTree)
{
    m_data.write("g.c", "static int leaf(int a) { return a * 3; }\n"
                        "static int middle(int a) { return leaf(a) + leaf(a + 1); }\n"
                        "__declspec(dllexport) int top(int a) { return middle(a) + leaf(a); }\n");
    const std::string data = m_data.path().str();
    buildDll("g", {"-O0", "-fno-inline"});

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > g.dll; tab Objects; key End; key Up; popup Call Graph; pause; tab Objects; "
                "key End; key Up; popup Call Tree; pause; tab Objects; key End; key Up; popup "
                "Caller Tree; pause; 57665",
            {"call-graph.png", "call-tree.png", "caller-tree.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].values("window"), Contains("Call Graph")) << session.transcript();
    const std::vector<std::string> nodes = session.chunks[0].values("node");
    for (const char* name : {"top ", "middle ", "leaf "})
        EXPECT_THAT(nodes, Contains(HasSubstr(name))) << session.transcript();
    EXPECT_THAT(session.chunks[1].values("window"), Contains("Call Tree")) << session.transcript();
    EXPECT_THAT(session.chunks[2].values("window"), Contains("Caller Tree")) << session.transcript();
    for (const char* screen : {"call-graph.png", "call-tree.png", "caller-tree.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A COBOL program opens coloured on "View" and as its tree on "Objects": its record with its
// fields, and its paragraphs as methods holding their statements.
TEST_F(OlvaniSession, ShowsACobolProgramAsItsTree)
{
    m_data.write("cobol/payroll.cbl", "000100 IDENTIFICATION DIVISION.\n"
                                      "000200 PROGRAM-ID. PAYROLL.\n"
                                      "000300 DATA DIVISION.\n"
                                      "000400 WORKING-STORAGE SECTION.\n"
                                      "000500 01  EMPLOYEE.\n"
                                      "000600     05  EMP-NAME     PIC X(20) VALUE SPACES.\n"
                                      "000700     05  EMP-HOURS    PIC 9(3) BINARY.\n"
                                      "000800     05  EMP-PAY      PIC 9(5)V99.\n"
                                      "000900 PROCEDURE DIVISION.\n"
                                      "001000*    Compute the pay of one employee.\n"
                                      "001100 MAIN-PARA.\n"
                                      "001200     PERFORM CALC-PAY UNTIL EMP-HOURS > 40\n"
                                      "001300     DISPLAY \"PAY \" EMP-PAY\n"
                                      "001400     GOBACK.\n"
                                      "001500 CALC-PAY.\n"
                                      "001600     IF EMP-HOURS IS NOT GREATER THAN 40\n"
                                      "001700         COMPUTE EMP-PAY = EMP-HOURS * 12\n"
                                      "001800     ELSE\n"
                                      "001900         ADD 1 TO EMP-HOURS\n"
                                      "002000     END-IF.\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string folder = root + " > cobol";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + folder +
                " > payroll.cbl; tab View; pause; tab Objects; key End; key Right; key Down; "
                "key Right; pause; 57665",
            {"cobol-view-tab.png", "cobol-objects-tab.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("tab"), "View") << session.transcript();
    EXPECT_EQ(session.chunks[1].last("tab"), "Objects") << session.transcript();
    // The last paragraph as a method, opened to its IF with the condition as COBOL means it.
    EXPECT_THAT(session.chunks[1].values("item"), Contains("CALC-PAY()")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("item"), "if ( EMP-HOURS <= 40 )") << session.transcript();
    for (const char* screen : {"cobol-view-tab.png", "cobol-objects-tab.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A clang/lld DLL's module node, last under its tree on the "Objects" tab: opening it reads the
// image's exports and its program database: the source file with its lines, then the functions.
TEST_F(OlvaniSession, BrowsesTheSymbolsOfADllsModule)
{
    m_data.write("m.c", "struct Point { int x; int y; };\n"
                        "int counter = 1;\n"
                        "static int helper(struct Point* p) { return p->x + counter; }\n"
                        "__declspec(dllexport) int twice(int x)\n"
                        "{\n"
                        "    struct Point p = {x, 2};\n"
                        "    return 2 * helper(&p);\n"
                        "}\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer(
        {"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-c", "m.c", "-o", "m.obj"}, data);
    olv::testing::runPeer({"lld-link", "/dll", "/debug", "/noentry", "/out:m.dll", "m.obj"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > m.dll; tab Objects; key End; key Right; key Down; key Right; key Down; "
                "key Right; key Down; key Down; type Functions; key Right; key Down; pause; 57665",
            {"session-module-symbols.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains(::testing::EndsWith("m.dll"))) << session.transcript();
    EXPECT_THAT(items, Contains("Source Files")) << session.transcript();
    EXPECT_THAT(items, Contains("m.c")) << session.transcript();
    EXPECT_THAT(items, Contains(::testing::StartsWith("Path = "))) << session.transcript();
    EXPECT_THAT(items, Contains("Functions")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "twice") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-module-symbols.png"));
}

// A type library that widl makes opens on the "Objects" tab as its record tree; its last type
// info, an interface, expands to its functions. The tree's first node is the library's code
// model, whose interface expands through the code tree to its method and the method's return type.
TEST_F(OlvaniSession, OpensATypeLibraryAsItsRecordTree)
{
    m_data.write("lib.idl", "typedef long HRESULT;\n"
                            "[uuid(00000000-0000-0000-C000-000000000046), object]\n"
                            "interface IUnknown { HRESULT QueryInterface([in] long riid, [out] long *ppv);"
                            " unsigned long AddRef(); unsigned long Release(); }\n"
                            "[uuid(11111111-2222-3333-4444-555555555555), version(1.2)]\n"
                            "library Shown {\n"
                            "  [uuid(22222222-2222-3333-4444-555555555555), object]\n"
                            "  interface IShown : IUnknown { HRESULT Run([in] long count); }\n"
                            "}\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-widl", "-t", "-o", "lib.tlb", "lib.idl"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run(
        "select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
            " > lib.tlb; tab Objects; key End; key Right; key End; key Right; key Down; pause; "
            "key Home; key Right; key Down; key Down; key Right; key Down; key Right; key Down; pause; 57665",
        {"tlb-objects-functions.png", "tlb-model-interface.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("item"), Contains("Functions")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "QueryInterface") << session.transcript();
    const std::vector<std::string> model = session.chunks[1].values("item");
    EXPECT_THAT(model, Contains("Shown")) << session.transcript();
    EXPECT_THAT(model, Contains("interface IShown : IUnknown")) << session.transcript();
    EXPECT_THAT(model, Contains("Run(int count)")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("item"), "Return Type = HRESULT") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/tlb-objects-functions.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/tlb-model-interface.png"));
}

// The "Process" tab's memory: "Memory Map" with its timed "Memory Test", the pool nodes it
// opens listed under "Allocated Objects" with the file and line that made each, the pool table
// of "Fixed Memory", and "Virtual Memory" > "All" from the first region on.
TEST_F(OlvaniSession, ShowsTheMemoryOfTheProcessTab)
{
    const Session session =
        run("pane Process; select Memory Map > Memory Test; key Right; key Down; pause; "
            "select Memory Map > Objects; key Right; select Allocated Objects > ObjectFixedMemory; pause; "
            "select Memory Map > Fixed Memory; pause; select Virtual Memory > All; key Right; key Down; "
            "pause; 57665",
            {"process-memory-test.png", "process-pool-instances.png", "process-fixed-memory.png",
             "process-virtual-memory.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines)
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    // The first of the five timed lines.
    EXPECT_THAT(session.chunks[0].last("item"), ::testing::MatchesRegex("Object Random 64 = [0-9]+ msec"))
        << session.transcript();
    // The instance table of the pool nodes, with where each was made.
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("DataObjectTableViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[1].values("columns"), Contains("Object | File Name | Line | Pointer | "))
        << session.transcript();
    EXPECT_THAT(session.chunks[2].last("view"), HasSubstr("FixedMemoryTableViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[2].values("columns"),
                Contains(StartsWith("Name | Element Size | Object Count | Alloc Calls | Free Calls")))
        << session.transcript();
    // The region at address 0 is the free gap below the program.
    EXPECT_THAT(session.chunks[3].last("item"), StartsWith("null, Size = ")) << session.transcript();
    EXPECT_THAT(session.chunks[3].last("item"), HasSubstr(", State = Free")) << session.transcript();
    for (const char* name : {"process-memory-test.png", "process-pool-instances.png",
                             "process-fixed-memory.png", "process-virtual-memory.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + name)) << name;
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// The "Process" tab: "Classes" shows the class table beside the tree, a class of the
// inheritance forest is found under its bases, and a class's "Save To Table" creates its table
// on "TestDatabase".
TEST_F(OlvaniSession, ShowsTheClassesOfTheProcessTab)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    const Session session = run("pane Process; select Classes; pause; "
                                "select Inheritance > Object > DataObject > ObjectString; pause; "
                                "select Classes > ObjectString; popup Save To Table; 57665",
                                {"process-classes.png", "process-inheritance.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("selected"), StartsWith("ObjectClasses Classes("))
        << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("ClassTableViewer")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectClass2 ObjectString") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/process-classes.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/process-inheritance.png"));
    EXPECT_EQ(olv::testing::runPeer({"sqlite3", database, ".schema ObjectString"}).out,
              "CREATE TABLE IF NOT EXISTS \"ObjectString\" (\n\"m_value\" varchar(255)\n);\n");
}

} // namespace
} // namespace olv::app

namespace olv::app {
namespace {

// A workspace of two Visual C++ 6 projects made here (a console program that depends on a
// library; "/D TALLY_API=", "/GX-" and Windows libraries on its lines, only Microsoft
// configurations) built with the system's gcc from the workspace file's node (1002), then the
// program run from its project file's node (1005): its output lines in the log.
TEST_F(OlvaniSession, BuildsAWorkspaceFromItsFileAndRunsTheProgram)
{
    const auto project = [](const std::string& name, const std::string& cpp, const std::string& tool,
                            const std::string& line) {
        return "# Microsoft Developer Studio Project File - Name=\"" + name +
               "\" - Package Owner=<4>\r\nCFG=" + name + " - Win32 Debug\r\n!IF  \"$(CFG)\" == \"" + name +
               " - Win32 Debug\"\r\n# PROP Output_Dir \"Debug\"\r\n# PROP Intermediate_Dir \"Debug\"\r\n" +
               "# ADD CPP " + cpp + "\r\n" + tool + "\r\n" + line + "\r\n!ENDIF\r\n# Begin Target\r\n" +
               "# Name \"" + name + " - Win32 Debug\"\r\n# Begin Group \"Source Files\"\r\n" +
               "# Begin Source File\r\nSOURCE=.\\" + name + ".c\r\n# End Source File\r\n# End Group\r\n" +
               "# End Target\r\n# End Project\r\n";
    };
    m_data.write("Calc/Num/Num.c", "int num_add(int a, int b) { return a + b; }\n");
    m_data.write("Calc/Num/Num.dsp", project("Num", "/nologo /W3 /GX- /Od /D \"WIN32\" /FD /c",
                                             "LIB32=link.exe -lib", "# ADD LIB32 /nologo"));
    m_data.write(
        "Calc/Tally/Tally.c",
        "#include <stdio.h>\nint num_add(int, int);\nTALLY_API int tally(void) { return num_add(1, 2); }\n"
        "int main(void)\n{\n    printf(\"tally: 1 + 2 = %d\\n\", tally());\n    fflush(stdout);\n"
        "    fprintf(stderr, \"tally: on the error stream\\n\");\n    return 0;\n}\n");
    m_data.write("Calc/Tally/Tally.dsp",
                 project("Tally", "/nologo /W3 /GX- /Od /D \"WIN32\" /D TALLY_API= /FD /c", "LINK32=link.exe",
                         "# ADD LINK32 kernel32.lib /nologo /subsystem:console /out:\"Debug/Tally.exe\""));
    m_data.write("Calc/Calc.dsw",
                 "Microsoft Developer Studio Workspace File, Format Version 6.00\r\n"
                 "###############################################################################\r\n"
                 "Project: \"Tally\"=.\\Tally\\Tally.dsp - Package Owner=<4>\r\nPackage=<4>\r\n{{{\r\n"
                 "    Begin Project Dependency\r\n    Project_Dep_Name Num\r\n    End Project Dependency\r\n"
                 "}}}\r\n"
                 "###############################################################################\r\n"
                 "Project: \"Num\"=.\\Num\\Num.dsp - Package Owner=<4>\r\nPackage=<4>\r\n{{{\r\n}}}\r\n"
                 "###############################################################################\r\n");
    const std::string data = m_data.path("Calc").str();
    const std::string root = "select $/ > Calc";
    const Session session = run(
        "form page C/C++ Toolchains, 3=GNU gcc (this system); 2202; select $/; folder " + data +
            "; 1410; 2201; " + root + "; 1412; " + root + " > Calc.dsw; 1002; " + "wait Tally.exe - 120; " +
            root + " > Tally > Tally.dsp; 1005; " + "wait tally: on the error stream; pause; 57665",
        {"session-build-workspace-file.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> logs = session.chunks[0].values("log");
    EXPECT_THAT(logs, Contains("--------------------Configuration: Num - Win32 Debug--------------------"))
        << session.transcript();
    EXPECT_THAT(logs, Contains("Num.lib - 0 error(s), 0 warning(s)")) << session.transcript();
    EXPECT_THAT(logs, Contains(StartsWith("Tally.exe - 0 error(s), "))) << session.transcript();
    EXPECT_THAT(logs, Contains("tally: 1 + 2 = 3")) << session.transcript();
    EXPECT_THAT(logs, Contains("tally: on the error stream")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(m_data.path("Calc/Tally/Debug/Tally.exe").str()));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-build-workspace-file.png"));
}

// What a new user meets on files of other kinds than a probe looks for: a COBOL program opens
// as COBOL under ".cob" as under ".CBL" and ".COB"; a ",v" file of a plain folder, a progressive
// JPEG and a region of "Process > Virtual Memory" leave no error line in the log and nothing on
// the terminal (run() holds every session to no "not an object archive"); an object archive
// cut short is one line in the log.
TEST_F(OlvaniSession, KeepsFilesOfOtherKindsQuietAndOpensCobolUnderEveryName)
{
    const std::string program = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. TAX.\n"
                                "       PROCEDURE DIVISION.\n       MAIN-PARA.\n"
                                "           DISPLAY \"TAX\"\n           GOBACK.\n";
    for (const char* name : {"cobol/tax.cob", "cobol/RATE.COB", "cobol/PAY.CBL"})
        m_data.write(name, program);
    const std::string data = m_data.path().str();
    m_data.write("notes/hello.c", "int main(void) { return 0; }\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-", "-mfirst", "hello.c"}, data + "/notes",
                          {{"LOGNAME", "alice"}, {"TZ", "UTC"}});
    olv::testing::runPeer({"convert", "-size", "32x24", "gradient:red-blue", "src.ppm"}, data);
    olv::testing::runPeer({"cjpeg", "-progressive", "-outfile", "prog.jpg", "src.ppm"}, data);
    std::filesystem::remove(data + "/src.ppm");
    registerRuntimeClasses();
    auto list = make<VectorObject>();
    list->add(make<ObjectString>("first"));
    list->add(make<ObjectString>("second"));
    Archive saved("cut.data");
    saved.writeObject(list.get());
    std::vector<std::uint8_t> cut = saved.takeBytes();
    cut.resize(cut.size() - 4);
    m_data.writeBytes("cut.data", cut);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string cobol = root + " > cobol";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + cobol +
                " > tax.cob; tab Objects; key End; key Right; pause; " + cobol + " > RATE.COB; " + cobol +
                " > PAY.CBL; pause; " + root + " > notes > hello.c,v; " + root +
                " > prog.jpg; tab Custom; pause; " + root +
                " > cut.data; pause; pane Process; select Virtual Memory > All; key Right; key Down; "
                "key Down; key Down; key Down; key Down; pause; 57665",
            {"quiet-cobol-cob.png", "quiet-cobol-upper-case.png", "quiet-progressive-jpeg.png",
             "quiet-cut-archive.png", "quiet-virtual-memory.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    // The ".cob" program as its tree: its paragraph as a method.
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("item"), Contains("MAIN-PARA()")) << session.transcript();
    // Each name of a COBOL file opens on the tabs of a COBOL file.
    EXPECT_THAT(session.chunks[1].values("tabs"), ::testing::Each(HasSubstr("Objects")))
        << session.transcript();
    EXPECT_THAT(session.chunks[1].values("selected"),
                ::testing::IsSupersetOf(
                    {"SourceFile " + data + "/cobol/RATE.COB", "SourceFile " + data + "/cobol/PAY.CBL"}))
        << session.transcript();
    EXPECT_THAT(session.errors, ::testing::Not(HasSubstr("progressive"))) << session.errors;
    // The archive cut short is the one line in the log that names it.
    std::vector<std::string> told;
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.values("log"))
            if (line.find("cut.data") != std::string::npos && line.find("Exception") != std::string::npos)
                told.push_back(line);
    EXPECT_EQ(told.size(), 1u) << session.transcript();
    // Regions of the program's own address space, the free one at 0 and those above it.
    EXPECT_THAT(session.chunks[4].values("item"), Contains(StartsWith("null, Size = ")))
        << session.transcript();
    EXPECT_THAT(session.chunks[4].last("item"), HasSubstr(", Size = ")) << session.transcript();
    for (const char* screen :
         {"quiet-cobol-cob.png", "quiet-cobol-upper-case.png", "quiet-progressive-jpeg.png",
          "quiet-cut-archive.png", "quiet-virtual-memory.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// "View As Class" on an element of an XML document opens the record its attributes and child
// elements make, and on a DTD's element declaration that element's record: each in a window
// titled with the element's name.
TEST_F(OlvaniSession, ViewsAnXmlAndADtdElementAsItsRecord)
{
    m_data.write("data.xml", "<?xml version=\"1.0\"?>\n<catalog xmlns:x=\"urn:x\">\n"
                             "  <book id=\"b1\" lang=\"en\"><title>Tokens</title><author>A</author>"
                             "<author>B</author></book>\n</catalog>\n");
    m_data.write("note.dtd", "<!ELEMENT note (to, body)>\n<!ATTLIST note id ID #REQUIRED>\n"
                             "<!ELEMENT to (#PCDATA)>\n<!ELEMENT body (#PCDATA)>\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
                                    " > data.xml > catalog > book; popup View As Class; pause; 2206; " +
                                    root + " > note.dtd > note; popup View As Class; pause; 2206; 57665",
                                {"xml-element-as-class.png", "dtd-element-as-class.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "XmlElement book") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("window"), Contains("book")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ElementDef note") << session.transcript();
    EXPECT_THAT(session.chunks[1].values("window"), Contains("note")) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("window"), ::testing::Each(::testing::Not(StartsWith("Object"))));
    for (const char* screen : {"xml-element-as-class.png", "dtd-element-as-class.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A web log's "Hits" shows its records under the titles a user reads, no row an internal
// object; a log in the "combined" layout most servers write shows its lines as unparsed, and
// the log says how many and why.
TEST_F(OlvaniSession, ShowsAWebLogsHitsByTitleAndACombinedLogsLinesAsUnparsed)
{
    m_data.write("access.log", "#Software: Microsoft Internet Information Services 10.0\n"
                               "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                               "2024-01-01 10:00:00 10.0.0.1 GET /index.htm 200 5120\n"
                               "2024-01-01 10:00:01 10.0.0.2 GET /logo.gif 200 900\n");
    std::string combined;
    for (const char* client : {"203.0.113.7", "203.0.113.8", "203.0.113.7"})
        combined += std::string(client) +
                    " - - [10/Oct/2023:13:55:36 +0000] \"GET /index.html HTTP/1.1\" 200 2326 "
                    "\"http://example.org/\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n";
    m_data.write("combined.log", combined);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
                " > access.log > Hits; pause; " + root + " > combined.log > Unparsed Lines; pause; 57665",
            {"weblog-hits-columns.png", "weblog-combined-unparsed.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Dictionary (")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "ObjectVector Hits") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("columns"),
                Contains(StartsWith("Date | Client | Method | URI | Query | Status | Bytes Sent")))
        << session.transcript();
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("columns"), ::testing::Each(::testing::Not(HasSubstr("m_"))))
            << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectVector Unparsed Lines") << session.transcript();
    EXPECT_THAT(session.chunks[1].values("columns"), Contains("Text | ")) << session.transcript();
    std::vector<std::string> told;
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.values("log"))
            if (line.find("combined.log: ") != std::string::npos)
                told.push_back(line);
    EXPECT_THAT(told, ::testing::ElementsAre(HasSubstr(
                          "combined.log: 3 lines not read: not a W3C extended log: no #Fields line")))
        << session.transcript();
    for (const char* screen : {"weblog-hits-columns.png", "weblog-combined-unparsed.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app
