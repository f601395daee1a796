/*
 * Chooses and opens the storage for an archive by looking at its first bytes. The input is opened
 * only for the modes that read, then tested for "head"; a match, or no input at all, gives the RCS
 * text storage. Other content goes on to the compound-file storage, and when that declines too the
 * caller gets an ERcsArchive.
 */
#include "rcs/RevisionStorage.h"

#include "rcs/ERcs.h"
#include "rcs/RcsStorage.h"

#include "platform/runtime/BufferedStreams.h"
#include "platform/runtime/FileSystem.h"
#include "workspace/DataFile.h"

namespace olv::rcs {

namespace {

// The archive's text for modes that read it; none when the file does not exist, so that
// reading fails as for an empty archive.
Ref<InputStream> inputFor(workspace::DataFile* file, int mode)
{
    if (mode != kReadArchive && mode != kRewriteArchive)
        return nullptr;
    if (!globalFileSystem().exists(file->getPath()))
        return nullptr;
    try {
        return file->openInputStream();
    } catch (const Exception&) {
        throw ERcsArchive(ArchiveError::NoArchive);
    }
}

bool startsWithHead(Ref<InputStream>& in)
{
    // The stream is held by reference so that a buffering wrapper put in here also reaches the
    // caller, which must go on reading from it after the reset.
    if (!in->markSupported())
        in = make<BufferedInputStream>(in);
    char first[4] = {};
    in->mark(4);
    int got = 0;
    // A read may give fewer bytes than asked, say 3 and then 1. Input that ends sooner leaves got
    // below 4 and the answer is false.
    while (got < 4) {
        const int n = in->read(first + got, 4 - got);
        if (n <= 0)
            break;
        got += n;
    }
    in->reset();
    return got == 4 && String(first, 4).equalsIgnoreCase("head");
}

} // namespace

void refuseExistingArchive(const String& path)
{
    const Ref<FileInfo> existing = FileInfo::of(path);
    if (existing && existing->getSize() > 0)
        throw ERcsArchive("An archive already exists: " + path);
}

Ref<RevisionStorage> openRcsArchiveFile(const String& name, workspace::DataFile* file, int mode,
                                        InputStream* in)
{
    Ref<InputStream> input(in);
    // Tested before the storage is made, because its constructor already creates the "_lock" file
    // in modes 1 to 3.
    if (input && !startsWithHead(input))
        return nullptr;
    return make<RcsStorage>(name, file, mode, input);
}

Ref<RevisionStorage> openRcsArchiveFile(const String& name, workspace::DataFile* file, int mode)
{
    return openRcsArchiveFile(name, file, mode, inputFor(file, mode).get());
}

Ref<RevisionStorage> openRcsArchiveFile(const String& name, const String& path, InputStream* in,
                                        OutputStream* out)
{
    return make<RcsStorage>(name, path, Ref<InputStream>(in), Ref<OutputStream>(out));
}

Ref<RevisionStorage> openArchiveFile(const String& name, workspace::DataFile* file, int mode)
{
    const Ref<InputStream> in = inputFor(file, mode);
    Ref<RevisionStorage> storage = openRcsArchiveFile(name, file, mode, in.get());
    // Only input that does not start with "head" gets here; modes 1 and 3, or a missing file, have
    // ended as RCS text.
    if (!storage)
        storage = openStgArchiveFile(name, file, mode, in.get());
    if (!storage)
        throw ERcsArchive(ArchiveError::NoArchive);
    return storage;
}

} // namespace olv::rcs
