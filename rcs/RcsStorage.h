// The RCS text storage. The file variant reads an archive file of the workspace and writes
// the new archive text into a "_lock" file beside it, created only when none exists; commit
// syncs it and renames it over the archive in one step, then makes the archive read-only.
// Whatever fails before that rename leaves the old archive as it was and removes the
// "_lock" file. A storage released without commit or rollback finishes the "_lock" file and
// leaves it there beside the untouched archive. The plain variant works on given streams.
#pragma once

#include "rcs/RcsArchiveFile.h"
#include "rcs/RevisionStorage.h"

#include "platform/runtime/FileStreams.h"
#include "workspace/DataFile.h"

#include <memory>

namespace olv::rcs {

class RcsStorage : public Extends<RcsStorage, Object, RevisionStorage> {
public:
    static constexpr const char* s_className = "RcsStorage";

    // The plain variant over given streams (either may be null).
    RcsStorage(String name, String path, Ref<InputStream> in, Ref<OutputStream> out);
    // The file variant; modes 1 to 3 create the "_lock" file. Throws ERcsArchive.
    RcsStorage(String name, workspace::DataFile* file, int mode, Ref<InputStream> in);
    ~RcsStorage() override;

    String& getArchiveName(String& out) override { return out = m_strStorageName; }
    String& getArchivePath(String& out) override { return out = m_strStoragePath; }
    void readArchive(DeltaArchive* archive) override;
    void addRevision(Delta* newDelta) override;
    void setChangedRevision(Delta* delta) override { m_changedDelta = delta; }
    Ref<RevisionText> getRevisionText() override;
    void commit() override;
    void rollback() override;
    // Writes the source archive (normally a compound-file one) as the new archive text:
    // administration, delta headers and description from the source's administration, then
    // every stored text in the order the source hands them out. Needs a storage opened to
    // write a new archive (mode 1 or 3) that has read nothing; commit puts it in place.
    void importFrom(RevisionStorage* source) override;

    // Finishes the new archive text (every old text carried over, whatever follows them
    // copied; the "_lock" file synced) and closes the streams. Release runs it too.
    void close();
    // The "_lock" file's path; empty for the plain variant.
    const String& getLockPath() const { return m_lockPath; }

private:
    void makeReader(DeltaArchive* archive);
    // Writes the new administration, delta headers and description, once.
    void startRewrite();
    // Drops the unfinished new archive: the output is closed and the "_lock" file removed.
    void abandon() noexcept;
    template <class F>
    void guarded(F&& step);

    String m_strStorageName;
    String m_strStoragePath;
    Ref<InputStream> m_in;
    Ref<OutputStream> m_out;
    std::unique_ptr<RcsArchiveFile> m_reader;
    bool m_headerWritten = false;
    bool m_newRevision = false;
    Weak<Delta> m_changedDelta;
    // The file variant.
    Ref<workspace::DataFile> m_archiveFile;
    String m_lockPath;
    Ref<FileOutputStream> m_lock;
    bool m_ownsLock = false;
    // The "_lock" file holds the complete new archive.
    bool m_lockFinished = false;
    // A step failed: nothing more is written and commit refuses.
    bool m_failed = false;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::RcsStorage>;
