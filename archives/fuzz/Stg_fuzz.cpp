// libFuzzer entry: shows the input in the structure view and opens every page, walks its
// read-only storage view reading every stream, opens it as a compound file, walks its file
// set reading every stream, then changes it (new streams in both tables, a storage, a rename, a removal) and
// opens the result again. A file that opened must still open after the engine changed it;
// anything else than the runtime's exceptions, a read outside the input, undefined behaviour
// or a hang stops the fuzzer.
#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"
#include "archives/tests/StgWalks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace olv;
using namespace olv::archives;

void readAllStreams(workspace::FileSet* root)
{
    std::vector<workspace::FileSet*> pending{root};
    std::vector<std::uint8_t> buffer(4096);
    while (!pending.empty()) {
        workspace::FileSet* set = pending.back();
        pending.pop_back();
        for (int i = 0; i < set->getFileSetCount(); ++i)
            pending.push_back(set->getFileSet(i));
        for (int i = 0; i < set->getFileCount(); ++i) {
            try {
                Ref<InputStream> in = set->getFile(i)->openInputStream();
                while (in && in->read(buffer.data(), static_cast<int>(buffer.size())) > 0) {
                }
            } catch (const IOException&) {
            }
        }
    }
}

void change(ObjectStg& stg)
{
    RootStgFileSet* root = stg.getAs<RootStgFileSet>(0);
    const std::vector<std::uint8_t> data(5000, 0x5A);
    const auto attempt = [](auto&& f) {
        try {
            f();
        } catch (const Exception&) {
        }
    };
    attempt([&] {
        Ref<workspace::DataFile> file = root->getOrCreateDataFile("\x01"
                                                                  "fuzz big");
        Ref<OutputStream> out = file ? file->openOutputStream() : nullptr;
        if (out)
            out->write(data.data(), 5000);
    });
    attempt([&] {
        Ref<workspace::FileSet> folder = root->getOrCreateFileSet("\x01"
                                                                  "fuzz folder");
        Ref<workspace::DataFile> file = folder ? folder->getOrCreateDataFile("small") : nullptr;
        Ref<OutputStream> out = file ? file->openOutputStream() : nullptr;
        if (out)
            out->write(data.data(), 100);
    });
    if (root->getFileCount() > 0) {
        attempt([&] {
            root->getFile(0)->rename("\x01"
                                     "fuzz renamed");
        });
        attempt([&] { root->getFile(root->getFileCount() - 1)->deleteFile(); });
        attempt([&] {
            Ref<OutputStream> out = root->getFile(0)->openOutputStream();
            if (out)
                out->write(data.data(), 700);
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = make<ByteArrayStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        ViewerStg viewer;
        viewer.setSource(static_cast<IByteArray*>(bytes.get()));
        if (Ref<ObjectStg> view = ref_cast<ObjectStg>(viewer.parse("fuzz.stg")))
            testing::walkStgView(*view);
    } catch (const IOException&) {
    }
    try {
        if (Ref<ObjectStg> view = openStgByteArray(nullptr, static_cast<IByteArray*>(bytes.get())))
            testing::walkStgDocument(*StgDocStorage::openRoot(view));
    } catch (const IOException&) {
    }
    Ref<ObjectStg> stg;
    try {
        stg = openStgByteArray(nullptr, static_cast<IByteArray*>(bytes.get()));
    } catch (const IOException&) {
        return 0;
    }
    if (!stg)
        return 0;
    readAllStreams(stg->getAs<RootStgFileSet>(0));
    stg->setWritable(true);
    change(*stg);
    stg = nullptr;
    try {
        stg = openStgByteArray(nullptr, static_cast<IByteArray*>(bytes.get()));
    } catch (const IOException& e) {
        // The engine's own changes broke a file that opened.
        std::fprintf(stderr, "changed file no longer opens: %s\n", e.getMessage().c_str());
        std::abort();
    }
    readAllStreams(stg->getAs<RootStgFileSet>(0));
    return 0;
}
