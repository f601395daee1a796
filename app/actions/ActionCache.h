// The results of the cacheable actions ("parse", "tokenize", ...) kept per data file while the
// file's modification time stays the same, and the cache files written from them below the
// registry's cache folder: "<set path>/parse/<name>.prs", the same with ".tok" for the tokens,
// "<set path>/format/<name>.cpp" for formatted output, and "<set path>/parse/<set name>.prs"
// (and ".tok") for a whole folder.
//
// Names in a set's path can come from archive entries, so every name is escaped into one plain
// path component: nothing written can leave the cache folder. A file outside every set keeps
// its files below the cache folder too, never beside the user's file.
#pragma once

#include "app/actions/FileAction.h"

#include "platform/runtime/Date.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/LoopTurn.h"
#include "platform/runtime/TokenizeObject.h"

#include <mutex>

namespace olv::app {

class ActionCacheObject : public Extends<ActionCacheObject, DataObject> {
public:
    static constexpr const char* s_className = "ActionCacheObject";
    ActionCacheObject() : m_lastModified(make<Date>()) {}

    // The result stored under the name, or none. When the file's modification time changed
    // since the last store, every result is dropped first and none is the answer. The time is
    // read once in a turn of the message loop (see LoopTurn): a file changed outside the
    // program is seen in the next turn, one the program writes at once.
    Ref<Object> getCachedObject(const String& name, workspace::DataFile* file);
    // Stores a result (none removes a result of another name than "parse" and "tokenize") and
    // stamps the file's current modification time.
    void putCachedObject(const String& name, workspace::DataFile* file, Ref<Object> result);

    Ref<Object> getParseObject() const;
    Ref<TokenizeObject> getTokenizeObject() const;

    static void declareFields(ObjectFields& fields);

private:
    Ref<Object> cachedLocked(const String& name, workspace::DataFile* file);

    mutable std::mutex m_mutex;
    Ref<HashTableString> m_cache;
    Ref<Date> m_lastModified;
    // When the time was last found unchanged.
    LoopTurn::Stamp m_confirmed;
    Ref<Object> m_parseObject;
    Ref<TokenizeObject> m_tokenizeObject;
};

// Where the cache files of the files and folders of the workspace go.
class CachePaths {
public:
    explicit CachePaths(String cacheFolder) : m_cacheFolder(std::move(cacheFolder)) {}

    // With `create`, the folder that holds the file is made first (with its parents).
    String getParseCachePath(const workspace::DataFile& file, bool create) const;
    String getTokenCachePath(const workspace::DataFile& file, bool create) const
    {
        return getParseCachePath(file, create) + ".tok";
    }
    // ".cpp" for the C++ rendering; the Java rendering goes beside it with ".java".
    String getFormatOutputPath(const workspace::DataFile& file, bool create,
                               const char* extension = ".cpp") const;
    String getFolderParsePath(const workspace::FileSet& set, bool create) const;

    // One path component for a name: "%", "/", "\" and NUL are written as %XX, and an empty
    // name, "." and ".." get escaped dots, so no name reaches outside its folder.
    static String escapeName(const String& name);

private:
    String kindFolder(const workspace::DataFile& file, const char* kind) const;
    String setFolder(const workspace::FileSet* set) const;
    static String made(const String& folder, bool create);

    String m_cacheFolder;
};

// Writes the parse result and the tokens of the file into their cache files. False, with a
// line in the log, when there is no parse result or a file cannot be written.
bool saveCacheObject(const CachePaths& paths, workspace::DataFile& file, ActionCacheObject& cache,
                     const LogWriter& writer);
// Writes the folder parse and token files of the set's own files (sub-folders are the walk's
// business). False, with a line in the log, when a file cannot be written.
bool saveFolderParseFile(IActionRegistry& registry, const CachePaths& paths, workspace::FileSet& set,
                         const LogWriter& writer);

// "clean": drops the file's memory cache and deletes its parse, token and both format files.
class CleanAction : public Extends<CleanAction, StaticAction> {
public:
    static constexpr const char* s_className = "CleanAction";
    CleanAction(IActionRegistry* registry, CachePaths paths)
        : Extends(registry, "clean"), m_paths(std::move(paths))
    {}
    Ref<Object> perform(ActionContext& context) override;

private:
    CachePaths m_paths;
};

// "writeCacheObject" on a file: its cache files.
class WriteCacheObjectAction : public Extends<WriteCacheObjectAction, StaticAction> {
public:
    static constexpr const char* s_className = "WriteCacheObjectAction";
    WriteCacheObjectAction(IActionRegistry* registry, CachePaths paths)
        : Extends(registry, "writeCacheObject"), m_paths(std::move(paths))
    {}
    // A new Integer: 1 written, 0 not; none when the file has no cache object.
    Ref<Object> perform(ActionContext& context) override;

private:
    CachePaths m_paths;
};

// "writeCacheObject" on a folder: its folder files.
class WriteCacheFolderAction : public FolderAction<WriteCacheFolderAction> {
public:
    static constexpr const char* s_className = "WriteCacheFolderAction";
    WriteCacheFolderAction(IActionRegistry* registry, CachePaths paths)
        : FolderAction("writeCacheObject"), m_registry(registry), m_paths(std::move(paths))
    {}
    // 0 when the folder files were written, 1 when not.
    int perform(ActionContext& context) override;

private:
    IActionRegistry* m_registry;
    CachePaths m_paths;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ActionCacheObject>;
extern template class olv::ClassRecord<olv::app::CleanAction>;
extern template class olv::ClassRecord<olv::app::WriteCacheObjectAction>;
extern template class olv::ClassRecord<olv::app::WriteCacheFolderAction>;
