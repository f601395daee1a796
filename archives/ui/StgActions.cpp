/*
 * Saves, marks, creates and backs up compound files. A copy takes the bytes of an open ObjectStg
 * into an ArchiveOutputFile, while new files and backups start from createStgFile. saveStgAs and
 * backupFolder ask for a path, call a worker that throws (writeStgCopy, writeStgBackup) and turn
 * its exceptions into a log line and false. The named actions open a log scope first, so that
 * these lines reach the log of their run.
 */
#include "archives/ui/StgActions.h"

#include "archives/ArchiveLog.h"
#include "archives/ArchiveOutputFile.h"
#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"
#include "archives/ui/RegisteredAction.h"

#include "app/actions/ProjectLog.h"
#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/FileStreams.h"
#include "platform/runtime/RandomAccessFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

namespace olv::archives {

namespace {

void logNotWritten(const String& path, const String& reason)
{
    logArchiveWarning("Error : " + path + " not written: " + reason);
}

// The lines an action logs go to its run's log when it has one.
ArchiveLogScope logScope(const app::ActionContext& context)
{
    app::LogWriter* writer = context.logWriter;
    // The sink holds a plain pointer to the writer, so the scope must end before the writer does;
    // callers keep it in a local of their perform.
    return ArchiveLogScope(writer ? ArchiveLogSink([writer](const String& line) { writer->addText(line); })
                                  : ArchiveLogSink());
}

// Compares device and inode, so a link or another spelling of the path counts as the same file.
// When either path cannot be examined, such as a target that does not exist yet, the text decides.
bool samePath(const String& a, const String& b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file on disk the compound file was read from: the workspace opens files by their
// streams and names them by their file name alone.
String diskPathOf(ObjectStg* stg)
{
    if (auto* file = dynamic_cast<FileInputStream*>(objectOf(stg->getSource())))
        return file->getPath();
    if (auto* file = dynamic_cast<RandomAccessFile*>(objectOf(stg->getSource())))
        return file->getPath();
    return stg->getName();
}

// Copies a folder's files as streams and its sub-folders as storages below `parent`.
class BackupWriter {
public:
    explicit BackupWriter(ObjectStg& stg) : m_stg(stg) {}

    void copyFolder(workspace::FileSet* folder, int parent)
    {
        if (LinkedListObject* files = folder->getFiles())
            for (int i = 0; i < files->size(); ++i)
                copyFile(files->getAs<workspace::DataFile>(i), parent);
        if (LinkedListObject* sets = folder->getFileSets())
            for (int i = 0; i < sets->size(); ++i) {
                auto* set = sets->getAs<workspace::FileSet>(i);
                if (!set)
                    continue;
                int entry = -1;
                try {
                    entry = m_stg.createStorage(set->getDirName(), parent);
                } catch (const Exception& e) {
                    // A refused folder is left out with all it holds, as its content would have no
                    // parent entry. It counts once: a folder of ten files adds 1, not 11.
                    leaveOut(set->getPath(), e);
                    continue;
                }
                copyFolder(set, entry);
            }
    }

    int getLeftOut() const { return m_leftOut; }

private:
    void copyFile(workspace::DataFile* file, int parent)
    {
        if (!file)
            return;
        int entry = -1;
        try {
            entry = m_stg.createStream(file->getFileName(), parent, 0);
        } catch (const Exception& e) {
            leaveOut(file->getPath(), e);
            return;
        }
        // Only creating the entry is guarded above. A failure to read the file or write the stream
        // passes on and ends the backup instead of being counted as left out.
        FileContent content(file);
        Ref<OutputStream> out = m_stg.openOutputStream(entry);
        const std::span<const std::uint8_t> bytes = content.bytes();
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Pieces of at most 1,048,576 bytes keep the count within the int that write takes:
            // 2,500,000 bytes go out as 1,048,576, 1,048,576 and 402,848. An empty file skips the
            // loop and leaves an empty stream.
            const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1 << 20);
            out->write(bytes.data() + done, static_cast<int>(n));
            done += n;
        }
        out->close();
    }

    void leaveOut(const String& path, const Exception& e)
    {
        ++m_leftOut;
        logArchiveWarning("Backup: " + path + " left out: " + e.getMessage());
    }

    ObjectStg& m_stg;
    int m_leftOut = 0;
};

} // namespace

void writeStgCopy(ObjectStg* stg, const String& path)
{
    // The object still reads from this file, so its own path is saved by a flush and not by
    // replacing the file underneath it.
    if (samePath(path, diskPathOf(stg))) {
        stg->flush();
        return;
    }
    auto out = make<ArchiveOutputFile>(path);
    const std::int64_t size = stg->getDataSize();
    // Must come before the cast below: setSize takes an int, so 2,147,483,647 bytes still pass and
    // one more throws. The throw comes before commit.
    if (size > INT_MAX)
        throw IOException(stg->getName() + " is larger than 2 GB");
    out->setSize(static_cast<int>(size));
    stg->copyBytes(0, out->getMutableData(), size, "compound file");
    out->commit();
}

bool saveStgAs(ObjectStg* stg)
{
    if (!stg)
        return false;
    const String path = ui::askSaveFile(diskPathOf(stg));
    if (path.isEmpty())
        return false;
    try {
        writeStgCopy(stg, path);
        return true;
    } catch (const Throwable& e) {
        logNotWritten(path, e.getMessage());
        return false;
    }
}

// With a writable object the mark is set on the object itself. Otherwise it is set on a second
// ObjectStg parsed from the same path, and the one passed in is left unchanged.
bool enableStgCompression(ObjectStg* stg)
{
    if (!stg)
        return false;
    try {
        if (stg->canWrite()) {
            stg->setWritable(true);
            stg->setCompressed(true);
            stg->flush();
            return true;
        }
        // A file shown read-only is marked on disk through a writable opening of its own.
        const String path = diskPathOf(stg);
        auto file = make<RandomAccessFile>(path);
        ParserStg parser;
        parser.setSource(static_cast<IByteArray*>(file.get()));
        Ref<ObjectStg> writable = ref_cast<ObjectStg>(parser.parse(path));
        // Thrown to reach the handler below, which logs the reason and answers false.
        if (!writable)
            throw EFormat("not a compound file");
        writable->setWritable(true);
        writable->setCompressed(true);
        writable->flush();
        return true;
    } catch (const Throwable& e) {
        logNotWritten(diskPathOf(stg), e.getMessage());
        return false;
    }
}

int writeStgBackup(workspace::FileSet* folder, const String& path)
{
    LastError error;
    Ref<ObjectStg> stg = createStgFile(path, &error);
    // createStgFile reports failure by an empty reference and a text in the LastError; it becomes
    // an exception here so that callers have one kind of failure to handle.
    if (!stg)
        throw IOException(error.getText());
    stg->setWritable(true);
    // Set before the copying starts, because the mark acts only on streams written after it.
    stg->setCompressed(true);
    BackupWriter writer(*stg);
    // Entry 0 is the root storage, so the folder's content lands at the top level with no storage
    // for the folder itself; its name goes to the root instead.
    writer.copyFolder(folder, 0);
    if (RootStgFileSet* root = stg->getRootFileSet())
        root->setDirName(folder->getDirName());
    stg->flush();
    if (writer.getLeftOut() > 0)
        logArchiveWarning(String::format("Error : backup %s: %d files or folders left out (names the "
                                         "compound file cannot hold)",
                                         path.c_str(), writer.getLeftOut()));
    return writer.getLeftOut();
}

bool backupFolder(workspace::FileSet* folder)
{
    if (!folder)
        return false;
    const String path = ui::askSaveFile(folder->getPath() + ".stg");
    if (path.isEmpty())
        return false;
    try {
        // The count of left-out entries is not looked at: an incomplete backup still answers true,
        // and only the log tells of it.
        writeStgBackup(folder, path);
        return true;
    } catch (const Throwable& e) {
        logNotWritten(path, e.getMessage());
        return false;
    }
}

int InitNewStgAction::canHandle(app::ActionContext& context)
{
    const auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    // The kinds of the extensions "doc", "dot", "xls", "stg" and "ssh".
    using K = workspace::FileKind;
    const K kind = file ? file->getTypeCode() : K::None;
    // The range test relies on the enumerators from Doc to Ssh staying together; a kind inserted
    // between them would be offered "initNew" too.
    return kind >= K::Doc && kind <= K::Ssh ? 1 : 0;
}

Ref<Object> InitNewStgAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    ArchiveLogScope scope = logScope(context);
    const String path = file->getPath();
    struct stat st {};
    // The question has to come before createStgFile, which makes the file anew. A missing or empty
    // file goes ahead without it, and any answer but yes leaves the file as it is.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0 &&
        ui::messageBox(path + " holds " + String::valueOf(static_cast<long long>(st.st_size)) +
                           " bytes. Replace them with an empty compound file?",
                       "Olvani Vantrel", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return nullptr;
    LastError error;
    Ref<ObjectStg> stg = createStgFile(path, &error);
    if (!stg)
        logNotWritten(path, error.getText());
    return stg;
}

int BackupStgAction::perform(app::ActionContext& context)
{
    // One compound file holds the whole tree: a recursive walk goes no further into it.
    context.recurse = 0;
    ArchiveLogScope scope = logScope(context);
    // An object that is no folder becomes null here, which backupFolder answers with false, so the
    // result is 0 and no dialog opens.
    return backupFolder(dynamic_cast<workspace::FileSet*>(context.object)) ? 1 : 0;
}

void registerStgViewer(app::IActionRegistry* registry)
{
    // The "initNew" action stands for all three when looking for an earlier registration, so they
    // should be entered and removed together.
    if (!registry || findRegisteredAction<InitNewStgAction>(*registry))
        return;
    registry->registerAction(make<InitNewStgAction>(registry).get());
    registry->registerAction(make<BackupStgFileAction>(registry).get());
    registry->registerFileSetAction(make<BackupStgAction>().get());
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::InitNewStgAction>;
template class olv::ClassRecord<olv::archives::BackupStgAction>;
template class olv::ClassRecord<olv::archives::BackupStgFileAction>;
