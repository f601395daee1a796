#include "rcs/ArchiveConversion.h"

#include "rcs/ERcs.h"
#include "rcs/RcsArchiveFile.h"
#include "rcs/RcsStorage.h"
#include "rcs/RevisionStorage.h"
#include "rcs/StgStorage.h"

#include "archives/StgFileSet.h"
#include "archives/StgLayout.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include <cstring>

namespace olv::rcs {

namespace {

// The first bytes of a file, as many as it has up to `n`.
std::string firstBytes(workspace::DataFile* file, std::size_t n)
{
    const Ref<InputStream> in = file->openInputStream();
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (in && got < n) {
        const int read = in->read(bytes.data() + got, static_cast<int>(n - got));
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

// A disk file at a path, in a folder of its own, for the storages that write one.
struct DiskFile {
    Ref<workspace::RootFileSet> folder;
    Ref<workspace::DataFile> file;

    explicit DiskFile(const String& path)
        : folder(make<workspace::RootFileSet>(Path::getFolderOrCurrent(path),
                                              make<workspace::DirFileSetType>())),
          file(make<workspace::DataFile>(Path::getFileName(path)))
    {
        folder->addDataFile(file);
    }
};

// The new archive text must read back whole: administration that came from a compound file
// made elsewhere (phrases kept verbatim among them) could otherwise make an archive no reader
// opens.
void checkReadsBack(const String& lockPath)
{
    auto archive = make<DeltaArchive>();
    try {
        RcsArchiveFile reader(archive.get());
        reader.parseAll(globalFileSystem().openInputStream(lockPath).get());
    } catch (const Throwable& e) {
        throw ERcsArchive("The converted archive does not read back: " + e.getMessage());
    }
}

void convertToRcs(RevisionStorage* from, const String& targetPath)
{
    const DiskFile target(targetPath);
    const Ref<RevisionStorage> to = openRcsArchiveFile(targetPath, target.file.get(), kCreateArchive);
    auto* rcs = dynamic_cast<RcsStorage*>(to.get());
    try {
        if (!rcs)
            throw ERcsArchive("Could not create the archive " + targetPath);
        to->importFrom(from);
        rcs->close();
        checkReadsBack(rcs->getLockPath());
        to->commit();
    } catch (...) {
        to->rollback();
        throw;
    }
}

void convertToStg(RevisionStorage* from, const String& targetPath)
{
    const String lockPath = targetPath + "_lock";
    if (globalFileSystem().exists(lockPath))
        throw ERcsArchive("The archive is being changed: " + lockPath + " exists");
    const DiskFile part(lockPath);
    try {
        {
            const Ref<RevisionStorage> to = openStgArchiveFile(targetPath, part.file.get(), kCreateArchive);
            auto* stg = dynamic_cast<StgStorage*>(to.get());
            if (!stg)
                throw ERcsArchive("Could not create the compound file " + lockPath);
            stg->importFrom(from);
            stg->flush();
        }
        // The target may have been made meanwhile; it is not replaced then either.
        refuseExistingArchive(targetPath);
        globalFileSystem().renameReplacing(lockPath, targetPath);
    } catch (...) {
        globalFileSystem().deleteFileQuietly(lockPath);
        throw;
    }
}

} // namespace

std::optional<ArchiveFormat> archiveFormatOf(workspace::DataFile* file)
{
    if (!file)
        return std::nullopt;
    try {
        const std::string head = firstBytes(file, sizeof archives::stg::kSignature);
        if (head.size() >= 4 && String(head.substr(0, 4)).equalsIgnoreCase("head"))
            return ArchiveFormat::RcsText;
        if (head.size() < sizeof archives::stg::kSignature ||
            std::memcmp(head.data(), archives::stg::kSignature, head.size()) != 0)
            return std::nullopt;
        const Ref<RevisionStorage> storage = openStgArchiveFile(file->getPath(), file, kReadArchive);
        const auto* stg = dynamic_cast<StgStorage*>(storage.get());
        archives::RootStgFileSet* root = stg ? stg->getStg()->getRootFileSet() : nullptr;
        if (root && root->findDataFile(StgStorage::kArchiveStream))
            return ArchiveFormat::CompoundFile;
    } catch (const Throwable&) {
        // A file that cannot be read is no archive to convert.
    }
    return std::nullopt;
}

void convertArchive(workspace::DataFile* source, const String& targetPath, ArchiveFormat format)
{
    refuseExistingArchive(targetPath);
    const Ref<RevisionStorage> from = openArchiveFile(source->getPath(), source, kReadArchive);
    if (format == ArchiveFormat::RcsText)
        convertToRcs(from.get(), targetPath);
    else
        convertToStg(from.get(), targetPath);
}

} // namespace olv::rcs
