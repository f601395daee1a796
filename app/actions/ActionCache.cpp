/*
 * Keeps the results of actions on a data file in memory, tied to the file's modification time, and
 * writes parse and token results below a cache folder. ActionCacheObject compares times before it
 * answers, unless a recent comparison still counts, and guards its fields with m_mutex while
 * asking the storage outside the lock. CachePaths turns files and file sets into places on disk,
 * which the save functions and CleanAction share, so that what one writes the other finds. A parse
 * file is paired with a token file of the same name plus ".tok".
 */
#include "app/actions/ActionCache.h"

#include "workspace/FileSet.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <cstdio>

namespace olv::app {

namespace {

// Compares by value, as two reads may give different Date objects. Two missing times count as
// equal, one missing time as a difference.
bool sameTime(const Date* a, const Date* b)
{
    if (!a || !b)
        return a == b;
    return a->getTime() == b->getTime();
}

// Asks the storage itself rather than refreshing the node, which workers share with the
// message loop. Storage errors are answered as "no time", which a stored time never equals.
Ref<Date> currentTime(workspace::DataFile* file)
{
    try {
        Ref<workspace::IFileSetActions> storage = file->getFileSetActions();
        return storage ? storage->getLastModified(file) : nullptr;
    } catch (const Throwable&) {
        return nullptr;
    }
}

// Writes the archive into the file; throws what the file system or the archive throws.
void writeArchiveFile(const String& path, const std::function<void(Archive&)>& body)
{
    Archive archive(path);
    // The archive is filled before the output stream is opened, so a body that throws never gets
    // as far as opening it.
    body(archive);
    Ref<OutputStream> out = globalFileSystem().openOutputStream(path);
    archive.writeTo(*out);
    out->close();
}

void deleteIgnoringErrors(const String& path)
{
    // Only ESystem is swallowed; any other exception still reaches the caller.
    try {
        globalFileSystem().deleteFile(path);
    } catch (const ESystem&) {
        // Not there (never written, or already cleaned): nothing to delete.
    }
}

String failureText(const Throwable& e)
{
    // Falls back to toString so that the log line does not end without a reason.
    return e.getMessage().isEmpty() ? e.toString() : e.getMessage();
}

void logNotWritten(const LogWriter& writer, const String& path, const String& reason)
{
    if (!writer.isNull())
        writer.addText("Error : Cache file [" + path + "] not written: " + reason);
}

} // namespace

// While LoopTurn trusts the last confirmation the storage is not asked; otherwise the file's time
// is read and compared. A null file skips both checks and gets whatever is held.
Ref<Object> ActionCacheObject::getCachedObject(const String& name, workspace::DataFile* file)
{
    // Taken before the time is read: a write after it makes the next answer read it again.
    const LoopTurn::Stamp stamp = LoopTurn::current();
    if (file) {
        std::lock_guard lock(m_mutex);
        if (LoopTurn::trusts(m_confirmed))
            return cachedLocked(name, nullptr);
    }
    // Read with the lock released, so a slow storage does not hold up other threads that need this
    // cache.
    Ref<Date> now = file ? currentTime(file) : nullptr;
    std::lock_guard lock(m_mutex);
    // A changed file makes all results stale together, not just the one asked for. Clearing
    // m_confirmed sends the next call to the storage again; m_lastModified keeps its old value
    // until a result is put for the file.
    if (file && !sameTime(now.get(), m_lastModified.get())) {
        m_parseObject = nullptr;
        m_tokenizeObject = nullptr;
        m_cache = nullptr;
        m_confirmed = {};
        return nullptr;
    }
    if (file)
        m_confirmed = stamp;
    return cachedLocked(name, nullptr);
}

// The caller must hold m_mutex. "parse" and "tokenize" have fields of their own; other names are
// looked up in the table, which may not exist yet.
Ref<Object> ActionCacheObject::cachedLocked(const String& name, workspace::DataFile*)
{
    if (name == "parse")
        return m_parseObject;
    if (name == "tokenize")
        return m_tokenizeObject;
    if (!m_cache)
        return nullptr;
    return Ref<Object>(m_cache->get(name));
}

void ActionCacheObject::putCachedObject(const String& name, workspace::DataFile* file, Ref<Object> result)
{
    const LoopTurn::Stamp stamp = LoopTurn::current();
    Ref<Date> now = file ? currentTime(file) : nullptr;
    std::lock_guard lock(m_mutex);
    // Without a file the result is stored, but the known time and its confirmation stay as they
    // were.
    if (file) {
        m_lastModified = now;
        m_confirmed = stamp;
    }
    if (name == "parse") {
        m_parseObject = std::move(result);
    } else if (name == "tokenize") {
        m_tokenizeObject = ref_cast<TokenizeObject>(result);
    } else if (cachedLocked(name, nullptr) != result) {
        // A null result takes the entry out instead of storing a null; the table is not made just
        // for that.
        if (!result) {
            if (m_cache)
                m_cache->remove(name);
            return;
        }
        if (!m_cache)
            m_cache = make<HashTableString>();
        m_cache->put(name, std::move(result));
    }
}

// Gives what is held without comparing the file's time, unlike getCachedObject.
Ref<Object> ActionCacheObject::getParseObject() const
{
    std::lock_guard lock(m_mutex);
    return m_parseObject;
}

Ref<TokenizeObject> ActionCacheObject::getTokenizeObject() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenizeObject;
}

// m_confirmed is not among the stored fields: the file's time goes with the results, its
// confirmation does not.
void ActionCacheObject::declareFields(ObjectFields& fields)
{
    fields.addObject("m_cache", "HashTableString", &ActionCacheObject::m_cache);
    fields.addTimestamp("m_lastModified", &ActionCacheObject::m_lastModified);
    fields.addObject("m_parseObject", "Object", &ActionCacheObject::m_parseObject);
    fields.addObject("m_tokenizeObject", "TokenizeObject", &ActionCacheObject::m_tokenizeObject);
}

// Makes any name a single path part: "a/b" becomes "a%2Fb" and ".." becomes "%2E%2E", so neither
// leads to another folder. '%' is escaped as well ("50%" gives "50%25"), which keeps different
// names apart and leaves a lone "%" free for the empty name.
String CachePaths::escapeName(const String& name)
{
    if (name.isEmpty())
        return "%";
    if (name == "." || name == "..")
        return name.replace(".", "%2E");
    StringBuffer out(name.length() + 8);
    for (char c : name.str()) {
        if (c == '%' || c == '/' || c == '\\' || c == '\0') {
            // '%', two hex digits and the closing zero fill the four bytes exactly.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out.append(String(hex));
        } else {
            out.append(String(1, c));
        }
    }
    return out.toString();
}

String CachePaths::setFolder(const workspace::FileSet* set) const
{
    // The path below the root, as the set's relative path gives it, one escaped name a level.
    std::vector<const workspace::FileSet*> chain;
    // Stops at the set without a parent, so the root adds no level and a null set gives the cache
    // folder itself. The chain runs from child to parent and is therefore read backwards below.
    for (; set && set->getParent(); set = set->getParent())
        chain.push_back(set);
    String folder = m_cacheFolder;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        folder += "/" + escapeName((*it)->getDirName());
    return folder;
}

String CachePaths::kindFolder(const workspace::DataFile& file, const char* kind) const
{
    // "%" never starts an escaped name alone, so this folder cannot meet a set's.
    const workspace::FileSet* parent = file.getParent();
    const String base = parent ? setFolder(parent) : m_cacheFolder + "/%outside";
    return base + "/" + kind;
}

// Answers the same path either way; without `create` it can be used to look up or delete a file
// without leaving new folders behind.
String CachePaths::made(const String& folder, bool create)
{
    if (create)
        globalFileSystem().makeDirectories(folder);
    return folder;
}

String CachePaths::getParseCachePath(const workspace::DataFile& file, bool create) const
{
    // With cache folder "/c", file "a.c" in the set "src" below the root gives
    // "/c/src/parse/a.c.prs".
    return made(kindFolder(file, "parse"), create) + "/" + escapeName(file.getFileName()) + ".prs";
}

String CachePaths::getFormatOutputPath(const workspace::DataFile& file, bool create,
                                       const char* extension) const
{
    return made(kindFolder(file, "format"), create) + "/" + escapeName(file.getFileName()) + extension;
}

String CachePaths::getFolderParsePath(const workspace::FileSet& set, bool create) const
{
    // The set's own name is the file name: "src" below the root gives "/c/src/parse/src.prs".
    return made(setFolder(&set) + "/parse", create) + "/" + escapeName(set.getDirName()) + ".prs";
}

bool saveCacheObject(const CachePaths& paths, workspace::DataFile& file, ActionCacheObject& cache,
                     const LogWriter& writer)
{
    Ref<Object> parsed = cache.getParseObject();
    // Nothing parsed means nothing to write, which is answered with false but not logged.
    if (!parsed)
        return false;
    Ref<TokenizeObject> tokens = cache.getTokenizeObject();
    String path;
    try {
        path = paths.getParseCachePath(file, true);
        writeArchiveFile(path, [&](Archive& ar) { ar.writeObject(parsed.get()); });
        // Extended only after the parse file is written, so that a failure is logged under the
        // file it concerns. The token file is written even when `tokens` is null, which replaces
        // one left from an earlier parse.
        path += ".tok";
        writeArchiveFile(path, [&](Archive& ar) { ar.writeObject(tokens.get()); });
    } catch (const Throwable& e) {
        // The path is still empty when finding it or making its folder failed; the source file is
        // named then.
        logNotWritten(writer, path.isEmpty() ? file.getPath() : path, failureText(e));
        return false;
    }
    return true;
}

namespace {

// The count of files, then each file's name and its result of the action.
void writeFolderFile(IActionRegistry& registry, const String& path, const String& action,
                     const std::vector<Ref<Object>>& files, const LogWriter& writer)
{
    LogWriter runWriter = writer;
    writeArchiveFile(path, [&](Archive& ar) {
        ar << static_cast<std::int32_t>(files.size());
        for (const Ref<Object>& file : files) {
            ActionContext context;
            context.object = file.get();
            context.logWriter = &runWriter;
            // Runs the action while the archive is being filled, so an action that throws stops
            // the writing before the file is opened.
            Ref<Object> result = registry.performAction(action, context);
            // The cast is unchecked: the set's list must hold data files and nothing else.
            ar << static_cast<workspace::DataFile&>(*file).getFileName();
            ar.writeObject(result.get());
        }
    });
}

} // namespace

bool saveFolderParseFile(IActionRegistry& registry, const CachePaths& paths, workspace::FileSet& set,
                         const LogWriter& writer)
{
    auto item = make<TimeLogItem>("saveParseFile FileSet " + set.toString());
    item->start();
    TimeLogItemGuard guard(item);
    LogWriter nested(writer, item.get());
    bool written = true;
    String path;
    try {
        path = paths.getFolderParsePath(set, true);
        // A set without a list writes no file and still counts as written.
        if (LinkedListObject* list = set.getFiles()) {
            // A copy, so both files are written from the same files in the same order.
            const std::vector<Ref<Object>> files = list->items();
            writeFolderFile(registry, path, "parse", files, nested);
            path += ".tok";
            writeFolderFile(registry, path, "tokenize", files, nested);
        }
    } catch (const Throwable& e) {
        logNotWritten(nested, path.isEmpty() ? set.getPath() : path, failureText(e));
        written = false;
    }
    // Reached after a failure too, since the catch above only logs it, so the time item is
    // finished in both cases.
    guard.release()->finish();
    nested.notifyChanged(item.get());
    return written;
}

Ref<Object> CleanAction::perform(ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    // Memory goes first, then the files; the paths are asked for without `create`, so cleaning
    // makes no folders.
    getRegistry()->removeCacheObject(file);
    deleteIgnoringErrors(m_paths.getFormatOutputPath(*file, false));
    deleteIgnoringErrors(m_paths.getFormatOutputPath(*file, false, ".java"));
    deleteIgnoringErrors(m_paths.getParseCachePath(*file, false));
    // A token file left behind would outlive the parse file it belongs to.
    deleteIgnoringErrors(m_paths.getTokenCachePath(*file, false));
    return nullptr;
}

// Answers 1 when both files were written and 0 when not, or null when the object is no data file
// or has no cache.
Ref<Object> WriteCacheObjectAction::perform(ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    Ref<ActionCacheObject> cache = file ? getRegistry()->getCacheObject(file, false) : nullptr;
    if (!cache)
        return nullptr;
    // `writer` may refer to this, so it has to live as long.
    LogWriter none;
    const LogWriter& writer = context.logWriter ? *context.logWriter : none;
    return make<Integer>(saveCacheObject(m_paths, *file, *cache, writer) ? 1 : 0);
}

// Answers 0 for success and 1 for failure or an object that is no file set, the reverse of
// WriteCacheObjectAction's numbers.
int WriteCacheFolderAction::perform(ActionContext& context)
{
    auto* set = dynamic_cast<workspace::FileSet*>(context.object);
    if (!set)
        return 1;
    LogWriter none;
    const LogWriter& writer = context.logWriter ? *context.logWriter : none;
    return saveFolderParseFile(*m_registry, m_paths, *set, writer) ? 0 : 1;
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ActionCacheObject>;
template class olv::ClassRecord<olv::app::CleanAction>;
template class olv::ClassRecord<olv::app::WriteCacheObjectAction>;
template class olv::ClassRecord<olv::app::WriteCacheFolderAction>;
