// The search behind find in files, without windows: which files a folder search visits, and
// the occurrences of a search text in one file's bytes.
//
// The key is the first token of the search text as the file's own tokenizer reads it. A file
// is searched as grep -I would: a NUL in its first 32 KiB, or a binary kind of the extension
// table, skips it; bytes are compared as they are, ASCII case folded on request; lines end at
// "\n". With whole words on, a hit is a token of the file equal to the key (a name, number or
// operator), found by tokenizing the file, or the key standing as a word (no letter, digit or
// underscore beside it) inside a comment of either form, a string or a preprocessor word;
// otherwise every place the key's bytes stand, inside any token. A file whose bytes do not
// hold the key is never tokenized, nor is one whose tokenizer keeps words whole
// (Tokenizer::keepsWordsWhole) when the key is a word: there the bytes beside each place give
// the same hits.
#pragma once

#include "workspace/FileKind.h"

#include "platform/runtime/RowTokenizer.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Tokenizer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace olv::app {

struct FindHit {
    int line = 0;   // from 1
    int column = 0; // byte offset in the line, from 0
    String text;    // the line without its end, invalid UTF-8 shown as U+FFFD
};

struct FileFindResult {
    std::vector<FindHit> hits;
    // Why the file could not be read; empty when it was.
    String error;
    bool binary = false;
    bool tokenized = false;
    // The search stopped before the file's end.
    bool stopped = false;
    // Hits past the ones kept in `hits`: counted, their lines not read.
    long long more = 0;
};

class FileActionImpl;
struct IActionRegistry;

// A folder reached by a walk, kept open while anything holds it: its files are opened by name
// inside it, so that the system does not look up the whole path again for each.
class WalkedFolder {
public:
    // Takes over `fd` (-1 for none).
    WalkedFolder(String path, int fd);
    ~WalkedFolder();
    WalkedFolder(const WalkedFolder&) = delete;
    WalkedFolder& operator=(const WalkedFolder&) = delete;

    const String& path() const { return m_path; }
    // The open folder, or -1 when it was closed after its listing.
    int fd() const { return m_fd; }
    String pathOf(const String& name) const;

private:
    String m_path;
    int m_fd;
};

// A new tokenizer (with a new dictionary) for a file kind, or none when the kind has none.
using TokenizerFactory = std::function<Ref<Tokenizer>(workspace::FileKind kind)>;
// The tokenizers of a "tokenize" action, by its table of kinds.
TokenizerFactory tokenizersOf(Ref<FileActionImpl> tokenize);
// The tokenizers of the registry's "tokenize" action; "TokenizerText" alone when it has none.
TokenizerFactory registeredTokenizers(IActionRegistry* registry);

class FileFinder {
public:
    // Bytes looked at for a NUL, as grep looks at its first buffer.
    static constexpr std::size_t kBinaryProbe = 32 * 1024;
    // Read memory a thread keeps for its next file; a bigger file's is let go.
    static constexpr std::size_t kKeptReadBuffer = 8 << 20;

    // Kinds the factory gives nothing for are read with "TokenizerText" (the runtime's plain
    // scanner when that class is not registered).
    FileFinder(String text, bool matchCase, bool wholeWord, TokenizerFactory tokenizers);

    static constexpr std::size_t kKeepAll = static_cast<std::size_t>(-1);

    // Reads and searches the file; `stop` is looked at while a big file is scanned. The first
    // `keep` hits are kept with their lines, the rest only counted.
    FileFindResult searchFile(const String& path, const std::atomic<bool>* stop = nullptr,
                              std::size_t keep = kKeepAll) const;
    // The same for the file `name` of a walked folder.
    FileFindResult searchFile(const WalkedFolder& folder, const String& name,
                              const std::atomic<bool>* stop = nullptr, std::size_t keep = kKeepAll) const;
    FileFindResult searchBytes(std::string_view bytes, workspace::FileKind kind,
                               const std::atomic<bool>* stop = nullptr, std::size_t keep = kKeepAll) const;

    // The key for files of this kind: the text up to the end of its first token.
    String keyFor(workspace::FileKind kind) const;
    // Whole words by the tokens even where the bytes beside each place tell them (to check
    // one reading against the other).
    void setAlwaysTokenize(bool always) { m_alwaysTokenize = always; }
    // The file kind of a name, by its lower-cased extension.
    static workspace::FileKind kindOf(const String& path);
    // Whether the extension table calls the name's kind binary (names it does not know are not).
    static bool isBinaryKind(const String& path);
    static bool hasNulInProbe(std::string_view bytes);

private:
    struct KindKey {
        String key;
        // The key is a word and the kind's tokenizer keeps words whole.
        bool wordsFromBytes = false;
    };
    const KindKey& kindKey(workspace::FileKind kind) const;
    FileFindResult searchFileAt(int folder, const String& name, const String& path,
                                const std::atomic<bool>* stop, std::size_t keep) const;
    Ref<Tokenizer> tokenizerFor(workspace::FileKind kind) const;
    void scanBytes(std::string_view bytes, const String& key, FileFindResult& out,
                   const std::atomic<bool>* stop, std::size_t keep) const;
    // A whole-word scan of the bytes: where the key stands, and the bytes it is searched in
    // (folded when case does not count).
    struct WordScan {
        std::string_view bytes;
        std::string_view hay;
        std::string_view needle;

        static bool isRowEnd(char c) { return c == '\n' || c == '\r'; }
        bool endsRow(std::size_t at) const;
        // The place is a row of its own.
        bool isBareRow(std::size_t pos) const;
        // False at the first bare row when `inComments` (the bare rows that are no hits) is none.
        bool run(FileFindResult& out, const std::atomic<bool>* stop, std::size_t keep,
                 const std::vector<std::size_t>* inComments) const;
    };
    bool scanWords(std::string_view bytes, workspace::FileKind kind, const String& key, FileFindResult& out,
                   const std::atomic<bool>* stop, std::size_t keep) const;
    std::optional<std::vector<std::size_t>> bareRowsInComments(const WordScan& scan,
                                                               workspace::FileKind kind) const;
    void scanTokens(std::string_view bytes, workspace::FileKind kind, const String& key, FileFindResult& out,
                    std::size_t keep) const;
    void wordsInText(const RowTokenizer& rows, const std::vector<std::string>& texts, const String& key,
                     std::vector<RowPosition>& places) const;

    String m_text;
    bool m_matchCase;
    bool m_wholeWord;
    bool m_alwaysTokenize = false;
    TokenizerFactory m_tokenizers;
    mutable std::mutex m_keysLock;
    // Entries are never removed, so a reference to one stays good.
    mutable std::unordered_map<workspace::FileKind, KindKey> m_keys;
    // The entries of the usual kinds again, read without the lock: every file asks its kind's.
    mutable std::array<std::atomic<const KindKey*>, 128> m_keySlots{};
};

// Visits the files of a folder tree in the tree's order: a folder's files, then its
// sub-folders depth first. Links below the folder are not followed (as grep -r), so no folder
// is entered twice; the folder itself may be a link. `visit` is given each folder that holds
// files with their names in order, and answers false to end the walk; a folder that cannot be
// listed goes to `failed` with the reason, and the walk goes on.
struct FolderWalk {
    std::function<bool(const std::shared_ptr<const WalkedFolder>& folder, const std::vector<String>& names)>
        visit;
    std::function<void(const String& path, const String& reason)> failed;
    // Whether to end the walk early.
    std::function<bool()> stopped;
};
void walkFindFolder(const String& folder, bool recursive, const FolderWalk& walk);

// The count line of a run: "1 occurrence has been found", "2 occurrences have been found".
String findCountLine(long long count);

} // namespace olv::app
