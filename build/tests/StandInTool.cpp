// A stand-in for the tools of a build (compilers, linkers, resource compilers), copied under
// the tool's name into a test's folder. It writes what it was given (each argument and, when
// <name>.env exists, each environment entry, as "<length>:<bytes>" lines) to <name>.calls
// beside it, waits the milliseconds <name>.sleep says, then prints the
// recorded lines of <name>.out (where "{last}" stands for its last argument) and <name>.err
// and exits with the number in <name>.exit (0 without one). Nothing in it runs a shell.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string selfPath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string readFile(const std::string& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    return found ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

void record(std::string& out, const char* tag, const std::string& text)
{
    out += tag;
    out += std::to_string(text.size()) + ":" + text + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = selfPath();
    std::string said;
    for (int i = 0; i < argc; ++i)
        record(said, "A", argv[i]);
    bool found = false;
    readFile(self + ".env", found);
    if (found)
        for (char** e = environ; *e; ++e)
            record(said, "E", *e);
    std::ofstream(self + ".calls", std::ios::binary | std::ios::app) << said << "--\n";
    const std::string sleep = readFile(self + ".sleep", found);
    if (found)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep.c_str())));
    std::string out = readFile(self + ".out", found);
    const std::string last = argc > 1 ? argv[argc - 1] : "";
    for (std::size_t at = out.find("{last}"); at != std::string::npos;
         at = out.find("{last}", at + last.size()))
        out.replace(at, 6, last);
    std::fwrite(out.data(), 1, out.size(), stdout);
    const std::string err = readFile(self + ".err", found);
    std::fwrite(err.data(), 1, err.size(), stderr);
    const std::string code = readFile(self + ".exit", found);
    return found ? std::atoi(code.c_str()) : 0;
}
