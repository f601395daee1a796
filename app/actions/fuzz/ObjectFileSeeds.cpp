// Writes the object-file fuzzer's starting files into a folder (made when missing): archives of
// a list with shared elements, a log tree, a folder with files, a parse cache entry with the
// tokens of a small Java file, and a workspace as the workspace pane saves it.
#include "app/actions/ActionCache.h"
#include "app/actions/ProjectLog.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"
#include "workspace/DataFile.h"
#include "workspace/FileSet.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace olv;

namespace {

// Each starting file comes from one builder function that makes a small object graph in memory,
// and save turns that graph into archive bytes and writes them as one named file. The entry point
// checks its argument, registers the classes, creates the folder and then saves the five graphs in
// turn. Builders return a Ref while save takes a plain pointer, so the temporary Ref in each call
// keeps the graph alive until save returns.
void save(const std::string& folder, const char* name, Object* object)
{
    Archive archive(name);
    archive.writeObject(object);
    writeFileAtomically(String(folder + "/" + name), archive.takeBytes());
}

Ref<Object> sharedList()
{
    auto list = make<VectorObject>();
    list->add(make<ObjectString>("first"));
    list->add(make<ObjectPropInt>("count", 7));
    // The first element goes in again as the same object, not as an equal copy: three entries, two
    // distinct objects. The archive therefore has to deal with a repeated reference.
    list->add(list->get(0));
    return list;
}

Ref<Object> logTree()
{
    auto log = make<app::ProjectLog>();
    auto top = make<app::TimeLogItem>("parse A.java", 10, 25);
    log->add(nullptr, top.get());
    log->add(top.get(), make<app::LogItem>("Error : Action [parse] on file [A.java] failed").get());
    log->add(top.get(), make<app::FileLocationLogItem>("A.java", 3, -1, "missing ;").get());
    // The item is returned, not the log, so the archive's root is the timed item with its two
    // lines below it.
    return top;
}

Ref<Object> folder()
{
    auto set = make<workspace::FileSet>("src");
    auto sub = make<workspace::FileSet>("sub");
    set->addDataFile(make<workspace::DataFile>("A.java"));
    set->addFileSet(sub);
    sub->addDataFile(make<workspace::DataFile>("B.cpp"));
    return set;
}

Ref<Object> cacheEntry()
{
    const std::string text = "class A { int x = 1; /* note */ }\n";
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    auto tokens = make<TokenizeObject>();
    tokens->tokenizeFile(in.get(), make<parsing::LineTokenizerJava>().get());
    auto cache = make<app::ActionCacheObject>();
    // Both results are stored with a null file, so the entry does not depend on any file on disk.
    cache->putCachedObject("tokenize", nullptr, tokens);
    cache->putCachedObject("view", nullptr, make<ObjectString>("viewed"));
    return cache;
}

// A root with a folder, a sub-folder and file links in both, and a server named.
Ref<Object> workspaceRoot()
{
    auto root = make<rcs::RootProject>("$/", nullptr);
    auto project = make<rcs::Project>("/home/user/src");
    auto lib = make<rcs::Project>("/home/user/src/lib");
    root->addFileSet(project);
    project->addFileSet(lib);
    project->addDataFile(make<rcs::SourceFile>("/home/user/src/main.c"));
    lib->addDataFile(make<rcs::SourceFile>("/home/user/src/lib/util.h"));
    root->setServer("archives", "user", String());
    return root;
}

} // namespace

int olv::fuzzseeds::writeObjectFileSeeds(int argc, char** argv)
{
    // Exactly one argument is accepted; anything else ends with status 2 before a folder or file
    // is made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    registerRuntimeClasses();
    workspace::registerWorkspaceClasses();
    parsing::registerParsingClasses();
    rcs::registerRcsClasses();
    app::registerLogClasses();
    const std::string out = argv[1];
    // Missing parent folders are made too, and a folder that already exists is accepted. A failure
    // throws, so no save is tried after it.
    std::filesystem::create_directories(out);
    save(out, "list.seed", sharedList().get());
    save(out, "log.seed", logTree().get());
    save(out, "folder.seed", folder().get());
    save(out, "cache.seed", cacheEntry().get());
    save(out, "workspace.seed", workspaceRoot().get());
    return 0;
}
