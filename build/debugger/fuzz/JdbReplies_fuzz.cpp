// libFuzzer entry: reads the input as jdb's output, cut into lines and prompts, then through every
// reply parser as each reply the driver waits for would be. No input may crash, hang or read
// outside its bytes; no line may come out longer than the reader's limit, and every object
// record's fields must name it as their parent.
#include "build/debugger/JdbReplies.h"
#include "build/debugger/PromptLineReader.h"

#include "platform/runtime/Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace olv;
using namespace olv::build;

void checkVariable(const VarDataBase* v)
{
    auto* object = dynamic_cast<const VarDataObject*>(v);
    if (!object || !object->m_fields)
        return;
    for (const Ref<Object>& field : *object->m_fields)
        if (auto* f = dynamic_cast<VarDataBase*>(field.get());
            f && f->m_varName && f->m_varName->m_parent != object->m_varName)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (registerDebuggerModelClasses(), true);
    (void)registered;
    auto reader = make<PromptLineReader>();
    reader->setStream(Ref<InputStream>(new MemoryInputStream(std::vector<std::uint8_t>(data, data + size))));
    // The replies as the driver collects them: the lines up to each prompt.
    std::vector<std::vector<String>> replies(1);
    while (!reader->isEndOfStream()) {
        const String line = reader->readLine();
        if (line.str().size() > PromptLineReader::kMaxLine * 4)
            std::abort();
        if (reader->lastEnd() == PromptLineReader::End::EndOfStream)
            break;
        if (reader->lastEnd() == PromptLineReader::End::Prompt)
            replies.emplace_back();
        else if (!line.isEmpty())
            replies.back().push_back(line);
    }
    for (const std::vector<String>& lines : replies) {
        (void)parseCallStack(lines);
        (void)parseThreads(lines);
        if (const Ref<ObjectGroup> locals = parseLocals(lines))
            for (const Ref<Object>& v : locals->items())
                checkVariable(dynamic_cast<VarDataBase*>(v.get()));
        if (const Ref<VarDataBase> dumped = parseDump(lines)) {
            checkVariable(dumped.get());
            (void)dumped->toString();
        }
        for (const String& line : lines)
            if (const Ref<SuspendedState> stop = parseStopLine(line))
                (void)stop->toString();
    }
    return 0;
}
