// A real session: the program started as the README starts it on a machine without a screen
// (xvfb-run), with a settings folder of its own, driven by its start-up script. It adds a
// folder to a new workspace, scans it, shows a folder, a C file, a BMP and a binary file,
// saves the workspace, exits, and a second start opens it again. With source control on, a
// workspace whose root names an archive server shows that server's archive tree. Every step is checked from
// what the program reports; at each pause ImageMagick's import saves the screen.
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/CommandLine.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/Streams.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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
            session.chunks.emplace_back();
            program->getOutputStream()->write("\n", 1);
            program->getOutputStream()->flush();
        }
        session.exitCode = program->waitFor();
        done = true;
        watchdog.join();
        errors.join();
        EXPECT_EQ(shot, screens.size()) << "pauses missing";
        return session;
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
        run("file " + bound + "; 57601; tab Archives; select $/ > w > RCS > a.c; pause; file " + unknown +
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

} // namespace
} // namespace olv::app
