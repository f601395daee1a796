// Reading project and workspace texts for the tests of the build model and its readers, and
// the model again as plain lists (source files, configurations, a dump of the tree) to compare.
#pragma once

#include "build/BuildClasses.h"
#include "build/DspDictionary.h"
#include "build/DspReaders.h"
#include "build/tests/GeneratedProject.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace olv::build::testing {

inline const char* dataDir()
{
    return OLV_BUILD_TESTS_DATA;
}

inline String samplesDir()
{
    return String(dataDir()) + "/Samples";
}

// A sample file's bytes as text (relative to the samples' folder).
inline std::string sampleText(const String& name)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(samplesDir() + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The four sample projects, by their paths in the samples' folder.
inline const std::vector<String>& sampleProjects()
{
    static const std::vector<String> names{"App/App.dsp", "Greet/Greet.dsp", "Hello/Hello.dsp",
                                           "MyLib/MyLib.dsp"};
    return names;
}

// Registers the classes, and keeps the settings records the tests make in a folder of the test
// run's own, not the user's.
inline void registerClasses()
{
    static ::olv::testing::TempDir settings;
    static const bool done = [] {
        registerRuntimeClasses();
        registerBuildClasses();
        globalModuleRegistry().setSettingsFolder(settings.path());
        return true;
    }();
    (void)done;
}

inline Ref<TokenizeObject> tokenizeDsp(std::string_view text)
{
    registerClasses();
    auto tokenizer = make<TokenizeDspDsw>();
    tokenizer->setInput(text);
    auto tokens = make<TokenArray>();
    tokenizer->tokenize(*tokens);
    tokenizer->clearInput();
    return make<TokenizeObject>(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens);
}

inline Ref<BuildProject> readProject(std::string_view text, const String& name = "App")
{
    auto parser = make<ParserDsp>();
    parser->setTokenInput(tokenizeDsp(text).get());
    parser->setName(name);
    return ref_cast<BuildProject>(parser->parse());
}

// A workspace file read as the workspace tree hands it to the reader.
inline Ref<BuildWorkspace> readWorkspace(const String& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    auto parser = make<ParserDsw>();
    parser->setTokenInput(
        tokenizeDsp(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).get());
    // The folder holds its files by weak links: it lives as long as the reading.
    const auto folder = make<workspace::RootFileSet>(Path::getPath(path), make<workspace::DirFileSetType>());
    const Ref<workspace::DataFile> file = folder->getOrCreateDataFile(Path::getFileName(path));
    parser->setDataFile(file.get());
    parser->setName(Path::getFileName(path));
    return ref_cast<BuildWorkspace>(parser->parse());
}

// The texts of a block's comment children, in order.
inline std::vector<std::string> commentTexts(const codemodel::ObjectBlock& block)
{
    std::vector<std::string> out;
    for (int i = 0; i < block.getChildCount(); ++i)
        if (const auto* comment = dynamic_cast<const codemodel::ObjectComment*>(block.getChild(i)))
            out.push_back(comment->toString().str());
    return out;
}

// The names of a project's source files as written, groups first (nested groups before the
// group's own files) in file order, then the files outside any group.
inline void collectFiles(const Object* node, std::vector<std::string>& out)
{
    const auto* block = dynamic_cast<const codemodel::ObjectBlock*>(node);
    if (!block)
        return;
    if (const auto* file = dynamic_cast<const BuildSourceFile*>(node)) {
        out.push_back(file->getName().str());
        return;
    }
    if (const auto* project = dynamic_cast<const BuildProject*>(node))
        for (const Ref<Object>& group : project->getGroups()->items())
            collectFiles(group.get(), out);
    for (int i = 0; i < block->getChildCount(); ++i)
        collectFiles(block->getChild(i), out);
    if (const auto* group = dynamic_cast<const BuildGroup*>(node))
        if (group->getFiles())
            for (const Ref<Object>& file : group->getFiles()->items())
                collectFiles(file.get(), out);
}

inline std::vector<std::string> sourceFiles(const BuildProject& project)
{
    std::vector<std::string> out;
    collectFiles(&project, out);
    return out;
}

// The configuration names of the project's targets and of every file's targets, in tree order.
inline void collectConfigs(const Object* node, std::vector<std::string>& out)
{
    const auto* block = dynamic_cast<const codemodel::ObjectBlock*>(node);
    if (!block)
        return;
    if (const auto* target = dynamic_cast<const BuildTarget*>(node))
        out.push_back(target->getName().str());
    if (const auto* project = dynamic_cast<const BuildProject*>(node)) {
        for (const Ref<Object>& target : project->getTargets()->items())
            collectConfigs(target.get(), out);
        for (const Ref<Object>& group : project->getGroups()->items())
            collectConfigs(group.get(), out);
    }
    for (int i = 0; i < block->getChildCount(); ++i)
        collectConfigs(block->getChild(i), out);
    if (const auto* group = dynamic_cast<const BuildGroup*>(node))
        if (group->getFiles())
            for (const Ref<Object>& file : group->getFiles()->items())
                collectConfigs(file.get(), out);
}

// The tree as indented lines: each node's class and text, its property lines with their
// switches, its comments, its dependencies and which node each node names as its parent.
inline void dump(const Object* node, int depth, std::string& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + node->getClass()->getClassName().str() + " [" + node->toString().str() + "]";
    if (const auto* tokenized = dynamic_cast<const codemodel::ObjectTokenized*>(node))
        if (tokenized->getParent())
            out += " parent=" + tokenized->getParent()->getClass()->getClassName().str() + ":" +
                   tokenized->getParent()->toString().str();
    out += "\n";
    if (const auto* c = dynamic_cast<const BuildC*>(node)) {
        out += indent + " name=" + c->getName().str() + "\n";
        for (int i = 0; i < c->getPropertyCount(); ++i) {
            const BuildProperty* p = c->getPropertyAt(i);
            out += indent + " * " + p->getClass()->getClassName().str() + " " + p->toString().str() + "\n";
            if (const auto* params = dynamic_cast<const BuildParams*>(p))
                for (int k = 0; k < params->getParamCount(); ++k)
                    out += indent + "   - " + params->getParamAt(k)->getClass()->getClassName().str() + " [" +
                           params->getParamAt(k)->getName().str() + "][" +
                           params->getParamAt(k)->getValue().str() + "]\n";
        }
    }
    if (const auto* project = dynamic_cast<const BuildProject*>(node)) {
        out += indent + " file=" + project->getFileName().str() + "\n";
        for (const Ref<Object>& d : project->getDependencies()->items()) {
            const auto* dependency = static_cast<const BuildDependency*>(d.get());
            out += indent + " dependency " + dependency->getProject().str() + " " +
                   dependency->getFileName().str() + "\n";
        }
        for (const Ref<Object>& t : project->getTargets()->items())
            dump(t.get(), depth + 1, out);
        for (const Ref<Object>& g : project->getGroups()->items())
            dump(g.get(), depth + 1, out);
    }
    if (const auto* workspace = dynamic_cast<const BuildWorkspace*>(node))
        for (int i = 0; i < workspace->getProjectCount(); ++i)
            dump(workspace->getProjectAt(i), depth + 1, out);
    if (const auto* block = dynamic_cast<const codemodel::ObjectBlock*>(node))
        for (int i = 0; i < block->getChildCount(); ++i)
            dump(block->getChild(i), depth + 1, out);
    if (const auto* group = dynamic_cast<const BuildGroup*>(node))
        if (group->getFiles())
            for (const Ref<Object>& file : group->getFiles()->items())
                dump(file.get(), depth + 1, out);
}

inline std::string dump(const Object* node)
{
    std::string out;
    dump(node, 0, out);
    return out;
}

} // namespace olv::build::testing
