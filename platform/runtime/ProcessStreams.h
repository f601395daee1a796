// The streams of a child process: its standard output and error, which a thread reads into
// buffers as the child writes them, and its standard input. Used by Runtime::exec.
#pragma once

#include "Streams.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace olv::detail {

// What a child wrote to one pipe and nobody has read yet.
struct PipeBuffer {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> data;
    std::size_t head = 0;   // data before head has been read
    bool ended = false;     // the child's end of the pipe is closed
    bool abandoned = false; // nobody reads any more: what comes is dropped
};

// A reading stream over a pipe's buffer: available() is -1 once the pipe has ended and
// everything was read; read() waits for data or the end. Closing it (or letting it go)
// makes the reader drop whatever comes later.
Ref<InputStream> newProcessInputStream(std::shared_ptr<PipeBuffer> pipe);
// A writing stream to a child's standard input; takes over the descriptor. A child that no
// longer reads gives ESystem (EPIPE), never a SIGPIPE.
Ref<OutputStream> newProcessOutputStream(int fd);
// Reads both pipes until the child closes them, then closes the descriptors. Runs on a
// thread of its own.
void pumpPipes(int outFd, int errFd, std::shared_ptr<PipeBuffer> out, std::shared_ptr<PipeBuffer> err);

} // namespace olv::detail
