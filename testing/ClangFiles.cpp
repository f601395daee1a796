#include "testing/ClangFiles.h"

#include "testing/Peer.h"
#include "testing/TextLines.h"

#include <stdexcept>

namespace olv::testing {

namespace {

// The front end's command line the driver would run for `path` (clang -### prints it as its
// last line, each argument quoted, '"' and '\' inside escaped), without `path` itself.
std::vector<std::string> frontEndCommand(const std::vector<std::string>& driverArgs, const std::string& path)
{
    std::vector<std::string> argv = {"clang", "-###"};
    argv.insert(argv.end(), driverArgs.begin(), driverArgs.end());
    argv.push_back(path);
    const PeerResult dry = runPeerRaw(argv);
    const std::vector<std::string> lines = textLines(dry.err);
    std::vector<std::string> command;
    for (auto line = lines.rbegin(); line != lines.rend() && command.empty(); ++line) {
        if (line->find("\" \"-cc1\" ") == std::string::npos)
            continue;
        std::string arg;
        bool quoted = false;
        for (std::size_t i = 0; i < line->size(); ++i) {
            const char c = (*line)[i];
            if (quoted && c == '\\' && i + 1 < line->size()) {
                arg += (*line)[++i];
            } else if (c == '"') {
                if (quoted)
                    command.push_back(arg);
                arg.clear();
                quoted = !quoted;
            } else if (quoted) {
                arg += c;
            }
        }
    }
    if (command.size() < 3 || command.back() != path)
        throw std::runtime_error("clang -### gave no front-end command:\n" + dry.err);
    command.pop_back();
    // The front end reads several files here: each one's memory is freed after it, and the
    // main file's name (for debug information) belongs to no single one of them. Its count of
    // errors runs on from file to file, so its limit (a fatal error, which silences the files
    // after it) is lifted: a file with any error is refused all the same.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (command[i] == "-main-file-name") {
            ++i;
        } else if (command[i] == "-ferror-limit") {
            out.insert(out.end(), {"-ferror-limit", "0"});
            ++i;
        } else if (command[i] != "-disable-free") {
            out.push_back(command[i]);
        }
    }
    return out;
}

bool isError(const std::string& line)
{
    return line.starts_with("error: ") || line.starts_with("fatal error: ") ||
           line.find(": error: ") != std::string::npos || line.find(": fatal error: ") != std::string::npos;
}

bool isFatal(const std::string& line)
{
    return line.starts_with("fatal error: ") || line.find(": fatal error: ") != std::string::npos;
}

} // namespace

std::vector<bool> clangAcceptsEach(const std::vector<std::string>& paths,
                                   const std::vector<std::string>& options)
{
    std::vector<bool> accepted(paths.size(), true);
    if (paths.empty())
        return accepted;
    std::vector<std::string> driverArgs = {"-fsyntax-only", "-w"};
    driverArgs.insert(driverArgs.end(), options.begin(), options.end());
    // -v prints the include search list as the front end starts each file: it tells whose
    // diagnostics follow. Without the source lines under them, every line is a diagnostic.
    std::vector<std::string> command = frontEndCommand(driverArgs, paths.front());
    command.insert(command.begin() + 2, {"-v", "-fno-caret-diagnostics"});
    std::size_t next = 0;
    while (next < paths.size()) {
        std::vector<std::string> argv = command;
        argv.insert(argv.end(), paths.begin() + static_cast<std::ptrdiff_t>(next), paths.end());
        const PeerResult run = runPeerRaw(argv);
        // After a fatal error the front end reports nothing more: the files after it are read
        // again by a new process. So are those after one it did not finish (a crash).
        std::size_t file = next;
        bool started = false;
        bool stopped = false;
        for (const std::string& line : textLines(run.err)) {
            if (line == "#include \"...\" search starts here:") {
                if (started)
                    ++file;
                started = true;
            } else if (started && isError(line)) {
                accepted[file] = false;
                if (isFatal(line)) {
                    stopped = true;
                    break;
                }
            }
        }
        if (!stopped && started && file + 1 == paths.size())
            break;
        if (!stopped && run.exitCode < 128)
            throw std::runtime_error("clang's front end did not read every file:\n" + run.err);
        if (!stopped)
            accepted[file] = false; // it crashed on this one
        next = file + 1;
    }
    return accepted;
}

std::vector<std::string> clangFrontEndCommand(const std::vector<std::string>& options,
                                              const std::string& sample)
{
    return frontEndCommand(options, sample);
}

} // namespace olv::testing
