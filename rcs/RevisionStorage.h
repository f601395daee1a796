// Where a revision archive lives. The engine talks to a RevisionStorage: it loads the
// archive's administration into a DeltaArchive and hands out a RevisionText, through which
// the stored texts (the trunk head's full text, an edit script for every other revision)
// are read and new ones written. The RCS text storage rewrites the archive into a "_lock"
// file beside it, which replaces the archive on commit.
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/LineStreams.h"

#include "platform/runtime/Streams.h"

namespace olv::workspace {
class DataFile;
}

namespace olv::rcs {

// Open modes: what is read and whether a new archive text is written.
enum ArchiveOpenMode : int {
    kReadArchive = 0,    // read only
    kWriteArchive = 1,   // write a new archive text without reading the old one
    kRewriteArchive = 2, // read and rewrite
    kCreateArchive = 3,  // a new archive; refused where one with content exists
};

class RevisionText : public Interface {
public:
    static constexpr Guid IID = Guid::parse("7a4e0010-3c2b-4d19-9e61-52f0aa100003");
    static constexpr const char* s_interfaceName = "RevisionText";

    // The stored text of target with the logs of the revisions passed on the way; with no
    // target, passes every remaining text and answers none.
    virtual Ref<LineInputStream> openRevision(Delta* target, Delta* logDelta) = 0;
    // The stored text of target; never that of a revision marked as changed.
    virtual Ref<LineInputStream> openRevisionText(Delta* target, bool readLogs) = 0;
    // The next stored text in the archive's order, or none at its end.
    virtual Ref<LineInputStream> nextRevision() = 0;
    virtual Delta* getCurrentDelta() = 0;
    // Stores a revision's text: a full text, or an edit script as diff -n writes it.
    virtual void writeRevision(Delta* delta, InputStream* text, bool isEditScript) = 0;
};

class RevisionStorage : public Interface {
public:
    static constexpr Guid IID = Guid::parse("7a4e0010-3c2b-4d19-9e61-52f0aa100004");
    static constexpr const char* s_interfaceName = "RevisionStorage";

    virtual String& getArchiveName(String& out) = 0;
    virtual String& getArchivePath(String& out) = 0;
    virtual void readArchive(DeltaArchive* archive) = 0;
    virtual void addRevision(Delta* newDelta) = 0;
    virtual void setChangedRevision(Delta* delta) = 0;
    virtual Ref<RevisionText> getRevisionText() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void importFrom(RevisionStorage* source) = 0;
};

// A new archive never replaces an old one and its history: ERcsArchive when the path holds a
// file with content.
void refuseExistingArchive(const String& path);

// Opens an archive file of either storage format: RCS text when its first bytes spell "head"
// in any letter case, else a compound file. ERcsArchive code 8 when no format reads it.
Ref<RevisionStorage> openArchiveFile(const String& name, workspace::DataFile* file, int mode);
// The RCS text storage over a workspace file; none when `in` is given and does not start
// with "head". Modes 1 to 3 create the "_lock" file beside the archive, and fail with an
// ERcsArchive naming it when it already exists.
Ref<RevisionStorage> openRcsArchiveFile(const String& name, workspace::DataFile* file, int mode,
                                        InputStream* in);
Ref<RevisionStorage> openRcsArchiveFile(const String& name, workspace::DataFile* file, int mode);
// The RCS text storage over given streams: no format check and no "_lock" file.
Ref<RevisionStorage> openRcsArchiveFile(const String& name, const String& path, InputStream* in,
                                        OutputStream* out);
// The compound-file storage over a stream that answers IByteArray; none when its bytes are no
// sound compound file. Modes other than 0 make the compound file writable where it can be.
Ref<RevisionStorage> openStgArchiveFile(const String& name, workspace::DataFile* file, int mode,
                                        InputStream* in);
// The same over the file. Mode 3 creates a new compressed compound file at the file's path,
// refusing (ERcsArchive) to replace a file with content; none when it cannot be made.
Ref<RevisionStorage> openStgArchiveFile(const String& name, workspace::DataFile* file, int mode);

} // namespace olv::rcs
