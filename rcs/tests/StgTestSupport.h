// A folder of archive files for the compound-file archive tests: files by name, conversions,
// storages over them and revisions rebuilt from them.
#pragma once

#include "rcs/ArchiveConversion.h"
#include "rcs/RcsClasses.h"
#include "rcs/RcsExpand.h"
#include "rcs/RevisionStorage.h"
#include "rcs/StgStorage.h"
#include "rcs/tests/RcsTestSupport.h"

#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"
#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include <map>
#include <string>
#include <vector>

namespace olv::rcs::testing {
// The archive-store tests, linked into the same executables, have an ArchiveFolder of their own:
// this one's names differ at link time, where unoptimised builds would otherwise mix the two.
inline namespace stg {

class ArchiveFolder {
public:
    ArchiveFolder()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        registerRcsClasses();
        m_root = make<workspace::RootFileSet>(m_dir.path(), make<workspace::DirFileSetType>());
    }

    String path(const String& name) const { return m_dir.path(name); }
    // The workspace file of that name in the folder (its content written when given).
    workspace::DataFile* file(const String& name, const std::string* content = nullptr)
    {
        if (content)
            m_dir.writeBytes(name, std::vector<std::uint8_t>(content->begin(), content->end()));
        if (workspace::DataFile* found = m_root->findDataFile(name))
            return found;
        auto file = make<workspace::DataFile>(name);
        m_root->addDataFile(file);
        return file.get();
    }
    std::string read(const String& name) const
    {
        const auto bytes = readFileBytes(path(name));
        return std::string(bytes.begin(), bytes.end());
    }
    bool exists(const String& name) const { return globalFileSystem().exists(path(name)); }
    // The archive file `from` converted into a new file `to` (a name in the folder or a full path).
    void convert(const String& from, const String& to, ArchiveFormat format)
    {
        convertArchive(file(from), to.startsWith("/") ? to : path(to), format);
    }
    Ref<RevisionStorage> open(const String& name, int mode = kReadArchive)
    {
        return openArchiveFile(path(name), file(name), mode);
    }

private:
    olv::testing::TempDir m_dir;
    Ref<workspace::RootFileSet> m_root;
};

// An archive read through its storage.
struct OpenArchive {
    Ref<RevisionStorage> storage;
    Ref<DeltaArchive> archive = make<DeltaArchive>();

    explicit OpenArchive(Ref<RevisionStorage> s) : storage(std::move(s))
    {
        storage->readArchive(archive.get());
    }

    // A revision rebuilt, raw or with its keywords expanded.
    std::string rebuilt(const std::string& revision, bool expand = false) const
    {
        auto out = newByteArrayStream();
        String name;
        RcsExpand(storage->getArchiveName(name), archive.get(), false)
            .buildRevision(storage->getRevisionText().get(), chainTo(*archive, revision).get(),
                           archive->findDelta(String(revision)), out.get(), expand);
        return std::string(out->bytes().begin(), out->bytes().end());
    }
    std::vector<std::string> revisions() const
    {
        std::vector<std::string> numbers;
        for (const Delta* delta : collectDeltas(archive->getTree()))
            numbers.push_back(delta->toString().str());
        return numbers;
    }
    // Every revision's raw text by number.
    std::map<std::string, std::string> texts() const
    {
        std::map<std::string, std::string> all;
        for (const std::string& revision : revisions())
            all[revision] = rebuilt(revision);
        return all;
    }
};

// The administration of an archive as text: what a conversion must carry over.
inline std::string describe(const DeltaArchive& a)
{
    std::string out = "branch " + a.getDefaultBranch().str() + "\ncomment " + a.getComment().str() +
                      "\ndesc " + a.getDescription().str() + "\nexpand " + std::to_string(a.getExpand()) +
                      "\nstrict " + std::to_string(a.getStrictLocks()) + "\naccess";
    if (const LinkedListString* access = a.getAccessList())
        for (const String& user : *access)
            out += " " + user.str();
    out += "\nsymbols";
    for (const DeltaArchive::Symbol& s : a.getSymbols())
        out += " " + s.name.str() + ":" + s.revision.str();
    out += "\nlocks";
    for (const DeltaArchive::Lock& lock : a.getLocks())
        out += " " + lock.user.str() + ":" + lock.delta->toString().str();
    for (const Delta* d : deltaTextOrder(a.getTree())) {
        out += "\n" + d->toString().str() + " " + std::to_string(d->getDate()->getTime()) + " " +
               d->getAuthor().str() + " " + d->getState().str() + " [" + d->getLog().str() + "] branches";
        for (int b = 0; b < d->getBranchCount(); ++b)
            if (const Delta* first = d->getBranch(b)->getTailDelta())
                out += " " + first->toString().str();
    }
    return out;
}

// A compound file at the path holding the streams given, stored as they are or deflated.
inline void writeStgFile(const String& path, const std::vector<std::pair<String, std::string>>& streams,
                         bool compressed = true)
{
    Ref<archives::ObjectStg> stg = archives::createStgFile(path);
    ASSERT_TRUE(stg);
    stg->setWritable(true);
    stg->setCompressed(compressed);
    for (const auto& [name, bytes] : streams) {
        const Ref<OutputStream> out = stg->getRootFileSet()->getOrCreateDataFile(name)->openOutputStream();
        out->write(bytes.data(), static_cast<int>(bytes.size()));
        out->close();
    }
    stg->flush();
}

// The bytes of an archive's administration as a "DeltaArchive" stream holds them.
inline std::string serialised(DeltaArchive& archive)
{
    Archive ar(StgStorage::kArchiveStream);
    archive.serialize(ar);
    const auto bytes = ar.takeBytes();
    return std::string(bytes.begin(), bytes.end());
}

// The streams of a compound file's root by name, inflated where the file deflates them.
inline std::map<std::string, std::string> rootStreams(const String& path)
{
    std::map<std::string, std::string> streams;
    const Ref<archives::ObjectStg> stg = archives::openStgFile(path);
    EXPECT_TRUE(stg);
    if (!stg)
        return streams;
    archives::RootStgFileSet* root = stg->getRootFileSet();
    for (int i = 0; i < root->getFileCount(); ++i) {
        const auto bytes = readAll(*root->getFile(i)->openInputStream());
        streams[root->getFile(i)->getFileName().str()] = std::string(bytes.begin(), bytes.end());
    }
    return streams;
}

} // namespace stg
} // namespace olv::rcs::testing
