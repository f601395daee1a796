// Shared by the file-action tests: worker classes registered under the names the action tables
// use (where the real worker does not exist here), a disk tree in a temporary folder, and a
// registry run with its log.
#pragma once

#include "app/actions/ActionRegistry.h"
#include "app/actions/tests/ActionTestSupport.h"

#include "binformats/ParserByteArray.h"
#include "codemodel/Formater.h"
#include "parsing/ParserBases.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/TokenizeObject.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <atomic>

namespace olv::app::testing {

template <std::size_t N>
struct ClassName {
    constexpr ClassName(const char (&s)[N]) { std::copy_n(s, N, text); }
    char text[N];
};

// A byte reader that answers "<class> <document name> <size>".
template <ClassName Name>
class StandInReader : public Extends<StandInReader<Name>, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = Name.text;
    void setSource(IByteArray* source) override { m_size = source ? source->getSize() : -1; }
    Ref<Object> parse(const String& name) override
    {
        return make<ObjectString>(String(Name.text) + " " + name + " " + String::valueOf(m_size));
    }

private:
    int m_size = -1;
};

// A text parser that counts its runs and answers "<class> <document name> <token count>".
template <ClassName Name>
class StandInParser : public Extends<StandInParser<Name>, parsing::Parser> {
public:
    static constexpr const char* s_className = Name.text;
    static inline std::atomic<int> runs{0};
    Ref<Object> parse() override
    {
        ++runs;
        TokenizeObject* input = this->getTokenInput();
        const int tokens = input && input->getTokens() ? input->getTokens()->size() : -1;
        return make<ObjectString>(String(Name.text) + " " + this->getName() + " " + String::valueOf(tokens));
    }
};

// A formatter whose answer a test sets: it prints "<class>: <object>" and answers `answer`,
// or throws when `fail` is set.
template <ClassName Name>
class StandInFormater : public Extends<StandInFormater<Name>, codemodel::Formater> {
public:
    static constexpr const char* s_className = Name.text;
    static inline bool answer = true;
    static inline bool fail = false;
    bool format(Object* object, OutputStream* out) override
    {
        const std::string text = std::string(Name.text) + ": " + object->toString().str() + "\n";
        out->write(text.data(), static_cast<int>(text.size()));
        if (fail)
            throw IOException("formatter broke");
        return answer;
    }
};

// A disk tree over a temporary folder.
class DiskTree {
public:
    DiskTree() : m_root(make<workspace::RootFileSet>(m_dir.path("ws"), make<workspace::DirFileSetType>()))
    {
        m_dir.mkdir("ws");
    }
    // Writes the file and answers its node.
    workspace::DataFile* add(const String& name, const String& content)
    {
        m_dir.write("ws/" + name, content);
        return m_root->getOrCreateDataFile(name).get();
    }
    workspace::DataFile* addBytes(const String& name, const std::vector<std::uint8_t>& content)
    {
        m_dir.writeBytes("ws/" + name, content);
        return m_root->getOrCreateDataFile(name).get();
    }
    const ::olv::testing::TempDir& dir() const { return m_dir; }
    workspace::RootFileSet* root() const { return m_root.get(); }

private:
    ::olv::testing::TempDir m_dir;
    Ref<workspace::RootFileSet> m_root;
};

// Runs a named action with a log writer, as the views do.
inline Ref<Object> runAction(IActionRegistry& registry, const char* name, Object* object, LogWriter& writer)
{
    ActionContext context(object, nullptr);
    context.logWriter = &writer;
    return registry.performAction(name, context);
}

} // namespace olv::app::testing
