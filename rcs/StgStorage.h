// The compound-file storage of a revision archive. The root storage holds the stream
// "DeltaArchive", the administration serialised through the runtime's Archive, and one stream
// per revision named by its number, with the revision's stored text exactly as the RCS text
// format holds it after reading: the trunk head's full text, an edit script for every other
// revision, "@" single.
//
// Such an archive is made by converting another one (importFrom) and is only read: every
// write (addRevision, setChangedRevision, writeRevision, commit) is refused with an
// ERcsArchive, so that a check-in never reports success with nothing stored. Locking status
// is read as the administration holds it.
#pragma once

#include "rcs/RevisionStorage.h"

#include "archives/ObjectStg.h"

#include <memory>
#include <unordered_map>

namespace olv::workspace {
class FileSet;
}

namespace olv::rcs {

class StgStorage : public Extends<StgStorage, Object, RevisionStorage> {
public:
    // Qualified: the compound-file engine has a storage class of that name.
    static constexpr const char* s_className = "Rcs::StgStorage";

    // The name of the administration's stream.
    static constexpr const char* kArchiveStream = "DeltaArchive";
    // The message of every refused write.
    static constexpr const char* kReadOnlyMessage =
        "compound-file archive is read-only: convert it to an RCS archive to change it";

    StgStorage(Ref<archives::ObjectStg> stg, workspace::DataFile* file);

    // Always empty: keywords that name the archive expand to nothing.
    String& getArchiveName(String& out) override { return out = String(); }
    // The archive file's name.
    String& getArchivePath(String& out) override;
    // Deserialises the administration into `archive`, once per archive: a second call with
    // the same archive keeps the revisions its caller already holds. ERcsArchive code 8
    // without a "DeltaArchive" stream; ERcsArchive with the runtime's message when the stream
    // does not deserialise or its tree does not hold together (the archive is then emptied).
    void readArchive(DeltaArchive* archive) override;
    void addRevision(Delta*) override;
    void setChangedRevision(Delta*) override;
    Ref<RevisionText> getRevisionText() override;
    void commit() override;
    void rollback() override {}
    // Writes the source archive into this compound file: one stream per revision in the
    // order the source hands the texts out, then "DeltaArchive". ERcsArchive when a revision
    // of the tree got no text.
    void importFrom(RevisionStorage* source) override;

    // Writes every change of the compound file to disk (a failure throws).
    void flush();

    // The stored text of a revision: ERcsArchive code 8 naming it when it has no stream.
    std::shared_ptr<const String> storedText(Delta* delta);
    DeltaArchive* getArchive() const { return m_archive.get(); }
    archives::ObjectStg* getStg() const { return m_stg.get(); }

private:
    Ref<workspace::DataFile> m_archiveFile;
    Ref<archives::ObjectStg> m_stg;
    Ref<workspace::FileSet> m_root;
    Ref<DeltaArchive> m_archive;
    // Texts read so far, by revision: each stream is read (and inflated) once while the
    // administration read stays. The revision is held, so that its address is not reused.
    struct StoredText {
        Ref<Delta> delta;
        std::shared_ptr<const String> text;
    };
    std::unordered_map<const Delta*, StoredText> m_texts;
};

// The texts of a compound-file archive. nextRevision hands out every stored text in the
// order RCS archives keep them, so that a conversion carries the whole history.
class StgRevisionText : public Extends<StgRevisionText, Object, RevisionText> {
public:
    static constexpr const char* s_className = "StgRevisionText";
    explicit StgRevisionText(StgStorage* storage) : m_storage(storage) {}

    // With no target, none.
    Ref<LineInputStream> openRevision(Delta* target, Delta* logDelta) override;
    Ref<LineInputStream> openRevisionText(Delta* target, bool readLogs) override;
    Ref<LineInputStream> nextRevision() override;
    Delta* getCurrentDelta() override { return m_current.get(); }
    void writeRevision(Delta*, InputStream*, bool) override;

private:
    Ref<StgStorage> m_storage;
    Ref<Delta> m_current;
    // The walk of nextRevision, made at its first call.
    std::vector<Ref<Delta>> m_order;
    std::size_t m_next = 0;
    bool m_walking = false;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::StgStorage>;
extern template class olv::ClassRecord<olv::rcs::StgRevisionText>;
