// Helpers shared by the revision engine's tests.
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/RcsArchiveFile.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace olv::rcs::testing {

// Runs f and answers the exception of class E it throws; fails the test when it throws
// nothing or something else.
template <class E, class F> E thrown(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "threw another exception: " << e.what();
        return E();
    }
    ADD_FAILURE() << "threw nothing";
    return E();
}

inline Ref<InputStream> streamOf(const std::string& text)
{
    return Ref<InputStream>(new MemoryInputStream(std::vector<std::uint8_t>(text.begin(), text.end())));
}

// An archive and the text file it was read from.
struct ReadArchive {
    Ref<DeltaArchive> archive;
    std::unique_ptr<RcsArchiveFile> file;
};

inline ReadArchive readArchive(const std::string& text)
{
    ReadArchive r{make<DeltaArchive>(), nullptr};
    r.file = std::make_unique<RcsArchiveFile>(r.archive.get());
    r.file->parseAll(streamOf(text).get());
    return r;
}

inline std::string writeArchive(RcsArchiveFile& file)
{
    auto out = newByteArrayStream();
    file.write(out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

inline std::string withoutCR(std::string s)
{
    std::erase(s, '\r');
    return s;
}

} // namespace olv::rcs::testing
