// libFuzzer entry: the input as a mailbox through the parser (every message file read) and
// the structure view (every node's properties shown). Anything but the runtime's exceptions,
// a read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "archives/DbxFileSet.h"
#include "archives/ObjectDbx.h"
#include "archives/fuzz/ArchivesFuzz.h"

#include "platform/runtime/ObjectProps.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;
using namespace olv::archives;

void showAll(Object* node)
{
    if (auto* collection = dynamic_cast<ObjectCollection*>(node); collection && collection->hasProperties())
        collection->getProperties();
    if (auto* vector = dynamic_cast<VectorObject*>(node))
        for (int i = 0; i < vector->size(); ++i)
            showAll(vector->get(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setUpArchivesFuzz();
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    ParserDbx parser;
    parser.setSource(bytes.get());
    if (Ref<ObjectDbx> mailbox = ref_cast<ObjectDbx>(parser.parse("fuzz.dbx"))) {
        workspace::FileSet* folder = mailbox->getRootFileSet();
        for (int i = 0; i < folder->getFileCount(); ++i)
            if (Ref<InputStream> in = folder->getFile(i)->openInputStream())
                readAll(*in);
    }
    ViewerDbx viewer;
    viewer.setSource(bytes.get());
    if (Ref<Object> root = viewer.parse("fuzz.dbx"))
        showAll(root.get());
    return 0;
}
