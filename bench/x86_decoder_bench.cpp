// Decoding 100 MB of real i386 code: the .text sections of the MinGW runtime DLLs (built by gcc
// for i686), repeated to 100 MB. Our decoder alone and with a text line per instruction,
// capstone with its text, and objdump on the same bytes; the ratios to the others follow the
// table, from CPU time. Run by hand from the release build: out/release/bench/x86_decoder_bench
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "native/DisassemblyWriter.h"
#include "native/X86Decoder.h"

#include <benchmark/benchmark.h>
#include <capstone/capstone.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kCodeBytes = 100u << 20;
// The decode-only speed aimed at, in MiB of code a CPU second.
constexpr double kAimMiBPerSecond = 250;
const char* const kRuntimeDir = "/usr/lib/gcc/i686-w64-mingw32/12-win32/";
const char* const kDlls[] = {"libstdc++-6.dll", "libgfortran-5.dll",  "libquadmath-0.dll",
                             "libgomp-1.dll",   "libgcc_s_dw2-1.dll", "libobjc-4.dll"};

struct Code {
    std::string dir;
    std::string path; // the 100 MB as a file, for objdump
    std::vector<std::uint8_t> bytes;
};

bool codeMade = false;

const Code& code()
{
    static const Code c = [] {
        codeMade = true;
        Code c;
        char dir[] = "/tmp/x86benchXXXXXX";
        if (!mkdtemp(dir))
            throw std::runtime_error("mkdtemp");
        c.dir = dir;
        std::vector<std::uint8_t> text;
        for (const char* dll : kDlls) {
            const std::string out = c.dir + "/" + dll + ".text";
            if (olv::bench::runTool({"i686-w64-mingw32-objcopy", "-O", "binary", "--only-section=.text",
                                     std::string(kRuntimeDir) + dll, out}) != 0)
                throw std::runtime_error(std::string("objcopy failed on ") + dll);
            std::ifstream in(out, std::ios::binary);
            text.insert(text.end(), std::istreambuf_iterator<char>(in), {});
        }
        while (c.bytes.size() < kCodeBytes)
            c.bytes.insert(c.bytes.end(), text.begin(),
                           text.begin() +
                               static_cast<long>(std::min(text.size(), kCodeBytes - c.bytes.size())));
        c.path = c.dir + "/code.bin";
        std::ofstream(c.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        return c;
    }();
    return c;
}

void report(benchmark::State& state, std::int64_t instructions)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(code().bytes.size()));
    state.counters["insn/s"] =
        benchmark::Counter(static_cast<double>(instructions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["insns"] = static_cast<double>(instructions);
}

void OurDecoder(benchmark::State& state)
{
    const auto& bytes = code().bytes;
    std::int64_t count = 0;
    for (auto _ : state) {
        count = 0;
        std::size_t pos = 0;
        olv::native::X86Decoder d;
        while (pos < bytes.size()) {
            d.reset();
            pos += static_cast<std::size_t>(d.decodeInstruction(bytes.data() + pos, bytes.size() - pos));
            ++count;
        }
        benchmark::DoNotOptimize(d);
    }
    report(state, count);
}

void OurDecoderWithText(benchmark::State& state)
{
    const auto& bytes = code().bytes;
    std::int64_t count = 0;
    olv::StringBuffer line(128);
    for (auto _ : state) {
        count = 0;
        std::size_t pos = 0;
        olv::native::X86Decoder d;
        while (pos < bytes.size()) {
            d.reset();
            pos += static_cast<std::size_t>(d.decodeInstruction(bytes.data() + pos, bytes.size() - pos));
            line.setLength(0);
            olv::native::DisassemblyWriter(d, line).write(false);
            benchmark::DoNotOptimize(line.str().data());
            ++count;
        }
    }
    report(state, count);
}

void Capstone(benchmark::State& state)
{
    const auto& bytes = code().bytes;
    csh handle = 0;
    if (cs_open(CS_ARCH_X86, CS_MODE_32, &handle) != CS_ERR_OK) {
        state.SkipWithError("cs_open failed");
        return;
    }
    cs_option(handle, CS_OPT_SYNTAX, CS_OPT_SYNTAX_INTEL);
    cs_insn* insn = cs_malloc(handle);
    std::int64_t count = 0;
    for (auto _ : state) {
        count = 0;
        const std::uint8_t* p = bytes.data();
        std::size_t size = bytes.size();
        std::uint64_t address = 0;
        while (size > 0) {
            if (!cs_disasm_iter(handle, &p, &size, &address, insn)) {
                ++p; // an undecodable byte: step over it as the others do
                --size;
                ++address;
            }
            ++count;
        }
    }
    cs_free(insn, 1);
    cs_close(&handle);
    report(state, count);
}

// objdump's whole run, its text read through a pipe and counted by lines; its CPU time is
// the child's.
void Objdump(benchmark::State& state)
{
    std::int64_t count = 0;
    double cpu = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::int64_t lines = 0;
        std::vector<std::string> argv = {"objdump", "-D",   "-z", "-b",    "binary",
                                         "-m",      "i386", "-M", "intel", code().path};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "objdump", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            state.SkipWithError("cannot start objdump");
            return;
        }
        char buffer[1 << 16];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < n; ++i)
                lines += buffer[i] == '\n';
        close(fds[0]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        count = lines - 7; // the file and section headers
    }
    report(state, count);
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
}

} // namespace

// CPU time throughout (objdump's is its own process's): on a shared machine wall time says
// more about the other users than about the decoders. The rates in the table are per CPU
// second too, but objdump's row shows this process's time only: its ratio below is the one
// to read.
BENCHMARK(OurDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(OurDecoderWithText)->Unit(benchmark::kMillisecond);
BENCHMARK(Capstone)->Unit(benchmark::kMillisecond);
BENCHMARK(Objdump)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The same bytes for every run, so a ratio of CPU times is a ratio of speeds.
    const double mib = static_cast<double>(kCodeBytes) / (1 << 20);
    const int status = olv::bench::runWithRatios(argc, argv,
                                                 {{"OurDecoder", "Capstone"},
                                                  {"OurDecoderWithText", "Capstone"},
                                                  {"OurDecoder", "Objdump"},
                                                  {"OurDecoderWithText", "Objdump"},
                                                  {"OurDecoder", "", 1.0 / kAimMiBPerSecond, mib, "MiB"}});
    if (codeMade)
        std::filesystem::remove_all(code().dir);
    return status;
}
