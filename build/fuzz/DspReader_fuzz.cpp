// libFuzzer entry: tokenizes the input as a project and workspace file, reads it with the
// project reader and with the workspace reader (whose every project file is served the same
// bytes), renders every node, and saves the project and loads it back. Each reading gives a
// tree, never a crash, a hang or a read outside the input.
#include "build/BuildClasses.h"
#include "build/DspDictionary.h"
#include "build/DspReaders.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace olv;
using namespace olv::build;

Ref<TokenizeObject> tokenize(const std::string& text)
{
    auto tokenizer = make<TokenizeDspDsw>();
    tokenizer->setInput(std::string_view(text));
    auto tokens = make<TokenArray>();
    tokenizer->tokenize(*tokens);
    tokenizer->clearInput();
    return make<TokenizeObject>(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens);
}

// Every node's text, its lines' texts and its children's, without recursion.
void render(Object* top)
{
    std::vector<Ref<Object>> pending{Ref<Object>(top)};
    std::size_t length = 0;
    while (!pending.empty()) {
        const Ref<Object> object = pending.back();
        pending.pop_back();
        length += object->toString().size();
        auto* collection = dynamic_cast<ObjectCollection*>(object.get());
        if (!collection)
            continue;
        if (collection->hasProperties())
            if (const Ref<VectorObject> properties = collection->getProperties())
                for (const Ref<Object>& p : properties->items())
                    pending.push_back(p);
        if (collection->hasChildren())
            if (const Ref<VectorObject> children = collection->getChildren())
                for (const Ref<Object>& c : children->items())
                    pending.push_back(c);
        if (auto* project = dynamic_cast<BuildProject*>(object.get())) {
            for (const Ref<Object>& t : project->getTargets()->items())
                pending.push_back(t);
            for (const Ref<Object>& g : project->getGroups()->items())
                pending.push_back(g);
        }
    }
    if (length == SIZE_MAX)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBuildClasses();
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto project = make<ParserDsp>();
    project->setTokenInput(tokenize(text).get());
    project->setName("Fuzz");
    const Ref<BuildProject> read = ref_cast<BuildProject>(project->parse());
    if (!read)
        std::abort();
    render(read.get());
    Archive out("fuzz.olvproj");
    out.writeObject(read.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("fuzz.olvproj", bytes);
    if (!in.readObject("BuildProject"))
        std::abort();

    auto workspace = make<ParserDsw>();
    workspace->setTokenInput(tokenize(text).get());
    workspace->setName("Fuzz.dsw");
    workspace->setProjectFileSource([&text](const String&) {
        ProjectFileRead file;
        file.bytes.assign(text.begin(), text.end());
        return file;
    });
    const Ref<Object> all = workspace->parse();
    if (!all)
        std::abort();
    render(all.get());
    return 0;
}
