// libFuzzer entry: the input as an image, an object file, a library, a debug file and a file
// of no known kind, each tree asked for every label, property and child, and every object on its image
// model's pages, after code discovery, with the look-ups at it, its pages' relocations and the
// lists of both statistics nodes. A read outside the input,
// undefined behaviour, a hang or runaway memory stops the fuzzer.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "native/ObjectExe.h"
#include "native/PEStatistics.h"
#include "resources/ParseRES.h"
#include "resources/tests/ResourceTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Every object on every page of the image model, with its text, its data view's entries and
// the look-ups at its start.
void walkImage(olv::native::ObjectFilePE& image)
{
    using namespace olv;
    image.ensureAnalyzed();
    for (const auto& [number, page] : image.getPages()) {
        page->toString();
        for (const Ref<Object>& object : page->getObjects()) {
            object->toString();
            std::uint32_t start = 0;
            std::uint32_t size = 0;
            native::ObjectFilePE::getAddressRange(object.get(), start, size);
            image.findObjectAt(start + size);
            image.resolveAddress(start);
            image.getMethodAt(start);
            image.nextRelocationTarget(start);
            if (auto* data = asKindOf<native::StaticObjectPE>(object.get()))
                if (Ref<native::VariableDataPE> view = data->createDataView()) {
                    const Ref<VectorObject> entries = view->getChildren();
                    for (const Ref<Object>& entry : *entries)
                        entry->toString();
                }
        }
    }
    image.getChildren();
    for (const auto& [number, page] : image.getPages())
        if (Ref<ObjectVector> relocations = native::makePageRelocations(*page))
            for (const Ref<Object>& entry : *relocations)
                entry->toString();
    // The filters' lists are walked as their nodes open them, without the decompiling.
    std::vector<Ref<native::FilterVectorPE>> filters = native::makeRelocationFilters(&image);
    for (auto& group : {native::makeStaticObjectFilters(&image), native::makeMethodFilters(&image)})
        filters.insert(filters.end(), group.begin(), group.end());
    for (const Ref<native::FilterVectorPE>& filter : filters) {
        auto listed = make<VectorObject>();
        filter->walk(listed.get());
        for (const Ref<Object>& object : *listed)
            object->toString();
    }
    native::FunctionStatisticsPE(&image).getChildren();
    native::VariableStatisticsPE(&image).getChildren();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        registerRuntimeClasses();
        resources::registerParseRESClass();
        executables::registerExecutableClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = Ref<IByteArray>(new MemoryInputStream(std::vector<std::uint8_t>(data, data + size)));
    using K = workspace::FileKind;
    for (const K kind : {K::Exe, K::ObjectFile, K::Library, K::DebugFile, K::Unknown}) {
        try {
            if (Ref<Object> tree = executables::parseExecutableBytes(kind, "fuzz", bytes.get())) {
                resources::testing::treeLines(*tree);
                if (auto* exe = dynamic_cast<native::ObjectExe*>(tree.get()); exe && exe->getImage())
                    walkImage(*exe->getImage());
            }
        } catch (const EFormat&) {
        }
    }
    return 0;
}
