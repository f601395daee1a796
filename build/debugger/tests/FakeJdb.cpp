// A stand-in for jdb that replays a script, for the driver's tests. The script is the file that
// FAKE_JDB_SCRIPT names, one step a line:
//   out TEXT       writes TEXT ("\n", "\r", "\t", "\\" and "\xNN" read as the bytes they name)
//   expect PREFIX  reads one line from standard input; one that does not start with PREFIX ends
//                  the run with exit 2 after saying so
//   expectcrlf TEXT  reads one line that must be TEXT ended by CR LF, else as expect
//   sleep MS       waits
//   flood N TEXT   writes TEXT N times
//   random N SEED  writes N bytes of a fixed pseudo-random sequence
//   closein        closes standard input
//   die            ends itself with SIGKILL
//   exit CODE      ends with that status
//   drain          reads standard input up to its end or a line "quit", then ends with 0
// Lines that are empty or start with "#" are skipped. The script's end ends the run with 0.
#include "build/debugger/tests/TranscriptText.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

void write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::exit(3);
        done += static_cast<std::size_t>(n);
    }
}

// One line of standard input without its LF (and, unless kept, its CR); false at the end.
bool readLine(std::string& line, bool keepCr = false)
{
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(0, &c, 1);
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        if (c != '\r' || keepCr)
            line += c;
    }
}

} // namespace

int main()
{
    const char* script = std::getenv("FAKE_JDB_SCRIPT");
    std::ifstream in(script ? script : "");
    if (!in) {
        std::fputs("fake jdb: no script in FAKE_JDB_SCRIPT\n", stdout);
        return 1;
    }
    std::string step;
    while (std::getline(in, step)) {
        if (step.empty() || step[0] == '#')
            continue;
        const std::size_t space = step.find(' ');
        const std::string word = step.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
        if (word == "out") {
            write(olv::build::testing::unescapeTranscript(rest));
        } else if (word == "expect") {
            std::string line;
            if (!readLine(line) || line.compare(0, rest.size(), rest) != 0) {
                write("fake jdb: expected \"" + rest + "\", got \"" + line + "\"\n");
                return 2;
            }
        } else if (word == "expectcrlf") {
            std::string line;
            if (!readLine(line, true) || line != rest + "\r") {
                write("fake jdb: expected \"" + rest + "\" and CR LF, got \"" + line + "\"\n");
                return 2;
            }
        } else if (word == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        } else if (word == "flood") {
            const std::size_t blank = rest.find(' ');
            const long count = std::atol(rest.substr(0, blank).c_str());
            const std::string text =
                olv::build::testing::unescapeTranscript(blank == std::string::npos ? std::string() : rest.substr(blank + 1));
            std::string block;
            for (long i = 0; i < count; ++i) {
                block += text;
                if (block.size() > 65536) {
                    write(block);
                    block.clear();
                }
            }
            write(block);
        } else if (word == "random") {
            const std::size_t blank = rest.find(' ');
            const long count = std::atol(rest.substr(0, blank).c_str());
            unsigned seed = blank == std::string::npos
                                ? 1u
                                : static_cast<unsigned>(std::atol(rest.substr(blank + 1).c_str()));
            std::string bytes(static_cast<std::size_t>(count), '\0');
            for (char& b : bytes) {
                seed = seed * 1103515245u + 12345u;
                b = static_cast<char>(seed >> 16);
            }
            write(bytes);
        } else if (word == "closein") {
            ::close(0);
        } else if (word == "die") {
            std::raise(SIGKILL);
        } else if (word == "exit") {
            return std::atoi(rest.c_str());
        } else if (word == "drain") {
            std::string line;
            while (readLine(line) && line != "quit") {
            }
            return 0;
        } else {
            write("fake jdb: unknown step \"" + step + "\"\n");
            return 1;
        }
    }
    return 0;
}
