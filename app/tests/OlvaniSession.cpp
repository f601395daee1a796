// How a session runs: the program under xvfb-run with its start-up script, the screens saved
// at its pauses, and the peers the sessions of several subsystems share.
#include "app/tests/OlvaniSession.h"

#include "codemodel/CodeModelClasses.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/CommandLine.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "testing/Peer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include <unistd.h>

namespace olv::app::sessiontest {
namespace {

// Returns the next line without its newline. `ended` is only ever set, never cleared, so the
// caller starts it as false. For "ab\ncd" the calls give "ab", then "cd" with `ended` set; had the
// text closed with a newline, a last empty line would come with `ended`.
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

} // namespace

std::function<unsigned(const std::string&)> OlvaniSession::buildDll(const std::string& name,
                                                                    const std::vector<std::string>& flags)
{
    // Without the standard startup code there is no default entry point to link, so the entry is
    // set to 0. The file names are relative because the compiler runs in `m_data`.
    std::vector<std::string> command{"i686-w64-mingw32-gcc", "-shared", "-nostdlib",   "-Wl,-e,0",
                                     "-Wl,--dynamicbase",    "-o",      name + ".dll", name + ".c"};
    // Flags go after the source because the linker resolves libraries in order: one named before
    // the object that needs it may be passed over.
    command.insert(command.end(), flags.begin(), flags.end());
    olv::testing::runPeer(command, m_data.path().str());
    const std::string symbols =
        olv::testing::runPeer({"i686-w64-mingw32-nm", m_data.path(name + ".dll").str()}).out;
    // Captures the nm listing by value, so the function returned to the caller keeps working after
    // `buildDll` ends. The space and newline around the name make it match whole: "_f" does not
    // match "_foo".
    auto address = [symbols](const std::string& symbol) {
        const auto at = symbols.find(" " + symbol + "\n");
        EXPECT_NE(at, std::string::npos) << symbol;
        if (at == std::string::npos)
            return 0u;
        // Steps back to the start of the symbol's line and reads its leading hex number; in
        // "10001020 T _f" parsing stops at the space. On the first line `rfind` gives npos, and
        // adding 1 wraps to 0, the start of the text.
        return static_cast<unsigned>(std::stoul(symbols.substr(symbols.rfind('\n', at) + 1), nullptr, 16));
    };
    // 32-bit Windows C symbols carry an extra leading underscore, hence three here; callers
    // likewise pass names as nm prints them. With a base of 0x10000000, a symbol at 0x10001020
    // yields 0x1020.
    const unsigned base = address("___ImageBase");
    return [address, base](const std::string& symbol) {
        return address(symbol) - base;
    };
}

Session OlvaniSession::run(const std::string& script, const std::vector<std::string>& screens,
                           const std::vector<std::string>& options,
                           const std::vector<std::pair<std::string, std::string>>& extraEnv)
{
    // xvfb-run writes the display's access cookie to this file, and `saveScreen` needs the same
    // file to connect to that display.
    const std::string auth = m_work.path("xauthority").str();
    // Tests run side by side: each asks for a free display from its own starting number.
    const std::string from = std::to_string(200 + getpid() % 5000);
    EnvironmentBlock env = EnvironmentBlock::current();
    // An inherited value such as "offscreen" would keep the program's windows off the Xvfb display
    // that the screenshots are taken from.
    env.unset("QT_QPA_PLATFORM");
    env.set("OLVANI_CONFIG_HOME", m_config.path());
    env.set("OLVANI_STARTUP_COMMAND", String(script));
    // Set last, so an entry here overrides the settings above.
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
    // 1200 waits of 100 ms give the program about two minutes, while the short steps let the
    // thread end soon after `done` is set.
    std::thread watchdog([&] {
        for (int i = 0; i < 1200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done)
            program->destroy();
    });
    Session session;
    // Standard error is drained on its own thread: if its pipe filled while this one waits on
    // standard output, the program would block. `session.errors` belongs to that thread until the
    // join.
    std::thread errors([&] {
        for (int c = program->getErrorStream()->read(); c != -1; c = program->getErrorStream()->read())
            session.errors += static_cast<char>(c);
    });

    // The loop appends to the last chunk, so one must exist from the start; a session with N
    // pauses ends with N + 1 chunks.
    session.chunks.emplace_back();
    std::size_t shot = 0;
    for (bool ended = false; !ended;) {
        const std::string line = readLine(*program->getInputStream(), ended);
        // Drops only the empty remainder after a final newline; an unfinished last line is still
        // recorded.
        if (line.empty() && ended)
            break;
        session.chunks.back().lines.push_back(line);
        if (line.rfind("olvani: paused ", 0) != 0)
            continue;
        // What follows the 15 characters of "olvani: paused " is used as the DISPLAY value. Pauses
        // beyond the last screen name are still answered, just not saved.
        if (shot < screens.size())
            saveScreen(line.substr(15), auth, screens[shot++]);
        if (m_onPause)
            m_onPause(session.chunks.size() - 1);
        // The new chunk is opened before the newline lets the program go on. The flush is needed
        // because a newline left in a buffer would keep both sides waiting.
        session.chunks.emplace_back();
        program->getOutputStream()->write("\n", 1);
        program->getOutputStream()->flush();
    }
    // `done` is set only after the exit, so the watchdog still covers a program that closes its
    // output but does not end. Both threads must be joined before they go out of scope, and
    // `errors` before the transcript is read.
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
    // `findClass` can only match registered classes, so without the registrations the title check
    // would have nothing to find.
    codemodel::registerCodeModel();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& title : chunk.values("window"))
            EXPECT_EQ(globalRuntime().findClass(title), nullptr) << "a window titled " << title;
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("log"),
                    ::testing::Each(::testing::Not(::testing::HasSubstr("not an object archive"))));
    return session;
}

// Titles are compared within one step only, so a window that stays open over several steps is no
// twin.
std::vector<std::string> OlvaniSession::twinWindows(const Session& session)
{
    std::vector<std::string> twins;
    std::string step;
    std::set<std::string> titles;
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            if (line.rfind("olvani: step ", 0) == 0) {
                // Cuts just "olvani: ", so the word "step" stays in the reported text.
                step = line.substr(8);
                titles.clear();
            } else if (line.rfind("olvani: window ", 0) == 0 && !titles.insert(line.substr(15)).second) {
                // `insert` reports false for a title already in the set, so a title listed three
                // times in a step adds two entries.
                twins.push_back(step + ": " + line.substr(15));
            }
        }
    return twins;
}

void OlvaniSession::saveScreen(const std::string& display, const std::string& auth, const std::string& name)
{
    std::filesystem::create_directories(OLV_SCREENS_DIR);
    // Grabs the root window, so the picture shows the whole virtual screen with any popups and
    // dialogs on it.
    olv::testing::runPeer({"/usr/bin/import", "-window", "root", std::string(OLV_SCREENS_DIR "/") + name}, {},
                          {{"DISPLAY", display}, {"XAUTHORITY", auth}});
}

// Writes the two ini files but only names the database file, without creating it. The folder
// `work` must outlive the session, as the returned values are paths into it.
std::vector<std::pair<std::string, std::string>> odbcConfig(TempDir& work, std::string* database)
{
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    const std::string file = work.path("odbc/TestDatabase.sqlite").str();
    work.write("odbc/odbcinst.ini", "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + driver + "\n");
    work.write("odbc/odbc.ini", "[TestDatabase]\nDescription=Olvani Vantrel test database\nDriver=" + driver +
                                    "\nDatabase=" + file + "\n");
    if (database)
        *database = file;
    // unixODBC takes ODBCSYSINI as the folder holding odbcinst.ini, but ODBCINI as the path of the
    // data source file itself.
    return {{"ODBCSYSINI", work.path("odbc").str()}, {"ODBCINI", work.path("odbc/odbc.ini").str()}};
}

} // namespace olv::app::sessiontest
