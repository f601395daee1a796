// Downloading a 100 MB body from a server on 127.0.0.1, with this program's HTTP client and
// with curl in the same run, so the two times can be compared directly.
#include "net/HTTPClient.h"
#include "net/tests/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; it hands curl the same environment as this
// process.
extern char** environ;

namespace {

using olv::net::testing::LoopbackServer;
using olv::net::testing::ServerConnection;

constexpr std::size_t kBodyBytes = 100u * 1024 * 1024;

// The statics are built on the first call, body and head before the server, so they are destroyed
// after it and its handler can use them without a capture.
LoopbackServer& server()
{
    static const std::string body(kBodyBytes, 'x');
    static const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
        std::to_string(kBodyBytes) + "\r\n\r\n";
    static LoopbackServer s([](ServerConnection& c) {
        // One connection may carry several requests; an empty read ends the loop.
        while (!c.readRequest().empty()) {
            c.send(head);
            c.send(body);
        }
    });
    return s;
}

void ThisClient(benchmark::State& state)
{
    // The server and client are set up before the loop, so their setup is not timed.
    auto client = olv::net::newHTTPClient(olv::String(server().url()), "");
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        auto response = client->get("/body");
        olv::Ref<olv::InputStream> in = response->getInputStream();
        std::size_t total = 0;
        // A negative result marks the end of the body, while a read of 0 bytes would go on.
        for (int n; (n = in->read(buffer.data(), static_cast<int>(buffer.size()))) >= 0;)
            total += static_cast<std::size_t>(n);
        if (total != kBodyBytes)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

void Curl(benchmark::State& state)
{
    const std::string url = server().url() + "/body";
    for (auto _ : state) {
        // With -f an HTTP error status gives a non-zero exit code, which the check below turns
        // into a failed run.
        const char* argv[] = {"curl", "-s", "-f", "-o", "/dev/null", url.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            throw std::runtime_error("curl cannot be started");
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit code has a meaning only if the process ended by itself, so that is tested
        // first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

// Wall time is used because curl works in a child process, whose CPU time the benchmark would not
// count as its own.
BENCHMARK(ThisClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
