#include "app/actions/FindInFiles.h"

#include "app/actions/FileAction.h"

#include "workspace/FileSetType.h"
#include "workspace/FileType.h"

#include "parsing/TextKindTokenizers.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/RowTokenizer.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/UnicodeString.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

namespace olv::app {

namespace {

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string foldedCopy(std::string_view bytes)
{
    std::string out(bytes);
    std::transform(out.begin(), out.end(), out.begin(), foldAscii);
    return out;
}

// The line around `at` without its end; a "\r" before the "\n" is not shown either.
std::string_view lineAround(std::string_view bytes, std::size_t lineStart)
{
    std::size_t end = bytes.find('\n', lineStart);
    if (end == std::string_view::npos)
        end = bytes.size();
    std::string_view line = bytes.substr(lineStart, end - lineStart);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

String shownText(std::string_view line)
{
    // ASCII comes out of the round trip unchanged; most lines of a search are ASCII.
    if (std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return String(std::string(line));
    return UnicodeString::fromUtf8(String(std::string(line))).toUtf8();
}

// Big files are scanned in steps, so that a stop is seen soon.
constexpr std::size_t kStopCheckBytes = 1 << 20;

bool stopSet(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// What grep -w takes for a character of a word (in the C locale).
bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Tokens that hold words of their own: comments (both forms' rows), strings, preprocessor
// words and any name or number with a character that is no word's ("#define", "a$b").
bool holdsWords(const RowTokenizer::RowToken& token, std::string_view row)
{
    switch (token.token.getType()) {
    case Token::kOperator:
    case Token::kWhiteSpace:
    case Token::kNewline:
    case Token::kLineContinuation:
        return false;
    default:
        break;
    }
    const std::string_view text =
        row.substr(static_cast<std::size_t>(token.column), static_cast<std::size_t>(token.length));
    return std::any_of(text.begin(), text.end(), [](char c) { return !isWordByte(c); });
}

} // namespace

TokenizerFactory tokenizersOf(Ref<FileActionImpl> tokenize)
{
    return [tokenize = std::move(tokenize)](int kind) -> Ref<Tokenizer> {
        const ClassHelper* cls = tokenize ? tokenize->getWorkerClass(kind) : nullptr;
        Ref<Tokenizer> tokenizer = cls ? ref_cast<Tokenizer>(cls->createObject()) : nullptr;
        if (auto* kinds = dynamic_cast<parsing::FileKindTokenizer*>(tokenizer.get()))
            kinds->setFileKind(kind);
        return tokenizer;
    };
}

TokenizerFactory registeredTokenizers(IActionRegistry* registry)
{
    if (registry)
        for (const Ref<IObjectAction>& action : registry->getAllActions())
            if (auto* tokenize = dynamic_cast<FileActionImpl*>(action.get());
                tokenize && tokenize->getName() == "tokenize")
                return tokenizersOf(Ref<FileActionImpl>(tokenize));
    return tokenizersOf(nullptr);
}

FileFinder::FileFinder(String text, bool matchCase, bool wholeWord, TokenizerFactory tokenizers)
    : m_text(std::move(text)), m_matchCase(matchCase), m_wholeWord(wholeWord),
      m_tokenizers(std::move(tokenizers))
{}

int FileFinder::kindOf(const String& path)
{
    const String extension = Path::getExtension(Path::getFileName(path)).toLowerCase();
    return extension.isEmpty() ? workspace::FileType::kDefaultKind
                               : workspace::FileType::forExtension(extension)->getKind();
}

bool FileFinder::isBinaryKind(const String& path)
{
    const String extension = Path::getExtension(Path::getFileName(path)).toLowerCase();
    if (extension.isEmpty())
        return false;
    const workspace::FileType* type = workspace::FileType::forExtension(extension);
    // The default record stands for every name the table does not know: those are looked at.
    return type != workspace::FileType::getDefault() && type->isBinary();
}

bool FileFinder::hasNulInProbe(std::string_view bytes)
{
    return bytes.substr(0, kBinaryProbe).find('\0') != std::string_view::npos;
}

Ref<Tokenizer> FileFinder::tokenizerFor(int kind) const
{
    if (m_tokenizers)
        if (Ref<Tokenizer> tokenizer = m_tokenizers(kind))
            return tokenizer;
    if (Ref<Tokenizer> text = ref_cast<Tokenizer>(globalRuntime().createObject("TokenizerText")))
        return text;
    // Without the plain-text tokenizer registered, the runtime's own scanner reads words and
    // numbers the same way.
    return make<Tokenizer>();
}

String FileFinder::keyFor(int kind) const
{
    return kindKey(kind).key;
}

const FileFinder::KindKey& FileFinder::kindKey(int kind) const
{
    {
        const std::lock_guard lock(m_keysLock);
        if (auto found = m_keys.find(kind); found != m_keys.end())
            return found->second;
    }
    KindKey entry{m_text};
    if (const Ref<Tokenizer> tokenizer = tokenizerFor(kind); tokenizer && !m_text.isEmpty()) {
        tokenizer->setNextRowString(m_text.view());
        tokenizer->parseToken();
        const int length = tokenizer->getTokenLength();
        if (length > 0 && length < m_text.length())
            entry.key = m_text.substring(0, length);
        const std::string_view key = entry.key.view();
        entry.wordsFromBytes =
            std::all_of(key.begin(), key.end(), isWordByte) && tokenizer->keepsWordsWhole();
    }
    const std::lock_guard lock(m_keysLock);
    return m_keys.emplace(kind, std::move(entry)).first->second;
}

FileFindResult FileFinder::searchFile(const String& path, const std::atomic<bool>* stop,
                                      std::size_t keep) const
{
    FileFindResult out;
    if (isBinaryKind(path)) {
        out.binary = true;
        return out;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const Throwable& t) {
        out.error = t.getMessage();
        return out;
    }
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return searchBytes(view, kindOf(path), stop, keep);
}

FileFindResult FileFinder::searchBytes(std::string_view bytes, int kind, const std::atomic<bool>* stop,
                                       std::size_t keep) const
{
    FileFindResult out;
    if (hasNulInProbe(bytes)) {
        out.binary = true;
        return out;
    }
    const String key = keyFor(kind);
    if (key.isEmpty())
        return out;
    if (m_wholeWord) {
        if (kindKey(kind).wordsFromBytes && !m_alwaysTokenize && scanWords(bytes, key, out, stop, keep)) {
            out.stopped = stopSet(stop);
            return out;
        }
        // Only a file whose bytes hold the key can hold a token equal to it.
        const bool present = m_matchCase
                                 ? bytes.find(key.view()) != std::string_view::npos
                                 : foldedCopy(bytes).find(foldedCopy(key.view())) != std::string::npos;
        if (present && !stopSet(stop))
            scanTokens(bytes, kind, key, out, keep);
    } else {
        scanBytes(bytes, key, out, stop, keep);
    }
    out.stopped = stopSet(stop);
    return out;
}

void FileFinder::scanBytes(std::string_view bytes, const String& key, FileFindResult& out,
                           const std::atomic<bool>* stop, std::size_t keep) const
{
    std::string folded;
    std::string foldedKey;
    std::string_view hay = bytes;
    std::string_view needle = key.view();
    if (!m_matchCase) {
        folded = foldedCopy(bytes);
        foldedKey = foldedCopy(needle);
        hay = folded;
        needle = foldedKey;
    }
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t counted = 0; // the line count is right up to here
    std::size_t nextStopCheck = kStopCheckBytes;
    for (std::size_t at = 0;;) {
        // The C library's search beats a Horspool table on the short keys people look for.
        const void* found = ::memmem(hay.data() + at, hay.size() - at, needle.data(), needle.size());
        if (!found)
            return;
        const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(found) - hay.data());
        if (pos >= nextStopCheck) {
            if (stopSet(stop))
                return;
            nextStopCheck = pos + kStopCheckBytes;
        }
        // Past the hits kept, the rest are only counted: no line to count up to them.
        if (out.hits.size() >= keep) {
            ++out.more;
            at = pos + 1;
            continue;
        }
        // The line ends up to the hit, found a block at a time rather than a byte at a time.
        for (const void* end; (end = std::memchr(bytes.data() + counted, '\n', pos - counted));) {
            ++line;
            counted = static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) + 1;
            lineStart = counted;
        }
        counted = pos;
        out.hits.push_back({static_cast<int>(line), static_cast<int>(pos - lineStart),
                            shownText(lineAround(bytes, lineStart))});
        // Every place the key stands, overlapping ones too.
        at = pos + 1;
    }
}

// Whole words where the tokenizer keeps them whole and the key is a word: a place is a hit
// when no word byte stands right before or after it, as grep -w has it, which is the token
// equal to the key or the key as a word inside a token of words. Rows end where the tokenizer
// ends them, at "\n", "\r\n" or a lone "\r". False, `out` untouched, when some row is the
// key and nothing else: inside a block comment it is no hit, and only the tokens tell that.
bool FileFinder::scanWords(std::string_view bytes, const String& key, FileFindResult& out,
                           const std::atomic<bool>* stop, std::size_t keep) const
{
    std::string folded;
    std::string foldedKey;
    std::string_view hay = bytes;
    std::string_view needle = key.view();
    if (!m_matchCase) {
        folded = foldedCopy(bytes);
        foldedKey = foldedCopy(needle);
        hay = folded;
        needle = foldedKey;
    }
    const auto rowEnd = [](char c) {
        return c == '\n' || c == '\r';
    };
    const bool lineFeedsOnly = std::memchr(bytes.data(), '\r', bytes.size()) == nullptr;
    FileFindResult found;
    std::size_t row = 1;
    std::size_t rowStart = 0;
    std::size_t counted = 0; // the row count is right up to here
    std::size_t nextStopCheck = kStopCheckBytes;
    for (std::size_t at = 0;;) {
        const void* place = ::memmem(hay.data() + at, hay.size() - at, needle.data(), needle.size());
        if (!place)
            break;
        const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(place) - hay.data());
        const std::size_t after = pos + needle.size();
        at = pos + 1;
        if (pos >= nextStopCheck) {
            if (stopSet(stop))
                break;
            nextStopCheck = pos + kStopCheckBytes;
        }
        const bool rowBefore = pos == 0 || rowEnd(bytes[pos - 1]);
        const bool rowAfter = after == bytes.size() || rowEnd(bytes[after]);
        if (rowBefore && rowAfter)
            return false;
        if ((pos > 0 && isWordByte(bytes[pos - 1])) || (after < bytes.size() && isWordByte(bytes[after])))
            continue;
        if (found.hits.size() >= keep) {
            ++found.more;
            continue;
        }
        if (lineFeedsOnly) {
            for (const void* end; (end = std::memchr(bytes.data() + counted, '\n', pos - counted));) {
                ++row;
                counted = static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) + 1;
                rowStart = counted;
            }
        } else {
            for (; counted < pos; ++counted)
                // "\r\n" ends one row, at its "\n".
                if (bytes[counted] == '\n' ||
                    (bytes[counted] == '\r' && (counted + 1 == bytes.size() || bytes[counted + 1] != '\n'))) {
                    ++row;
                    rowStart = counted + 1;
                }
        }
        counted = pos;
        std::size_t end = lineFeedsOnly ? std::min(bytes.find('\n', pos), bytes.size()) : pos;
        while (end < bytes.size() && !rowEnd(bytes[end]))
            ++end;
        found.hits.push_back({static_cast<int>(row), static_cast<int>(pos - rowStart),
                              shownText(bytes.substr(rowStart, end - rowStart))});
    }
    out.hits = std::move(found.hits);
    out.more = found.more;
    return true;
}

void FileFinder::scanTokens(std::string_view bytes, int kind, const String& key, FileFindResult& out,
                            std::size_t keep) const
{
    const Ref<Tokenizer> tokenizer = tokenizerFor(kind);
    if (!tokenizer)
        return;
    auto tokens = make<TokenArray>();
    try {
        tokenizer->setInput(bytes);
        tokenizer->tokenize(*tokens);
    } catch (const Exception&) {
        return;
    }
    out.tokenized = true;
    const Ref<TokenDictionary> dictionary(tokenizer->getDictionary());
    const Ref<TokenArray> group = dictionary->findTokens(key, !m_matchCase, true);
    auto rows = make<RowTokenizer>();
    rows->setTokens(dictionary, tokens);
    std::vector<RowPosition> places;
    if (group && !group->isEmpty())
        places = rows->findAll(*group);
    const std::vector<std::string> texts = rows->getRowStrings();
    wordsInText(*rows, texts, key, places);
    std::sort(places.begin(), places.end(), [](const RowPosition& a, const RowPosition& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    places.erase(std::unique(places.begin(), places.end(),
                             [](const RowPosition& a, const RowPosition& b) {
                                 return a.row == b.row && a.column == b.column;
                             }),
                 places.end());
    const std::size_t kept = std::min(keep, places.size());
    for (std::size_t i = 0; i < kept; ++i)
        out.hits.push_back(
            {places[i].row + 1, places[i].column, shownText(texts[static_cast<std::size_t>(places[i].row)])});
    out.more = static_cast<long long>(places.size() - kept);
}

// The key where it stands as a word (no word character right before or after it, as grep -w
// has it) inside the tokens that hold words of their own, row by row.
void FileFinder::wordsInText(const RowTokenizer& rows, const std::vector<std::string>& texts,
                             const String& key, std::vector<RowPosition>& places) const
{
    const std::string foldedKey = m_matchCase ? std::string(key.view()) : foldedCopy(key.view());
    for (int row = 0; row < rows.getRowCount(); ++row) {
        const std::string& text = texts[static_cast<std::size_t>(row)];
        const std::string folded = m_matchCase ? std::string() : foldedCopy(text);
        const std::string_view line = m_matchCase ? std::string_view(text) : std::string_view(folded);
        if (line.find(foldedKey) == std::string_view::npos)
            continue;
        for (const RowTokenizer::RowToken& token : rows.getRowTokens(row)) {
            if (!holdsWords(token, line))
                continue;
            const std::size_t end = static_cast<std::size_t>(token.column + token.length);
            for (std::size_t at = line.find(foldedKey, static_cast<std::size_t>(token.column));
                 at != std::string_view::npos && at + foldedKey.size() <= end;
                 at = line.find(foldedKey, at + 1)) {
                const std::size_t after = at + foldedKey.size();
                if ((at == 0 || !isWordByte(line[at - 1])) &&
                    (after >= line.size() || !isWordByte(line[after])))
                    places.push_back({row, static_cast<int>(at)});
            }
        }
    }
}

void walkFindFolder(const String& folder, bool recursive, const FolderWalk& walk)
{
    struct Walker {
        const FolderWalk& walk;
        bool recursive;
        std::set<std::pair<dev_t, ino_t>> entered;

        // False when the walk is to end.
        bool folder(const String& path)
        {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) {
                failed(path, std::strerror(errno));
                return true;
            }
            // A folder reached twice (a bind mount, the start folder again) is walked once.
            if (!entered.insert({st.st_dev, st.st_ino}).second)
                return true;
            DIR* dir = ::opendir(path.c_str());
            if (!dir) {
                failed(path, std::strerror(errno));
                return true;
            }
            std::vector<FolderEntry> files, folders;
            while (const dirent* e = ::readdir(dir)) {
                const std::string_view name(e->d_name);
                if (name == "." || name == "..")
                    continue;
                unsigned char type = e->d_type;
                const String child = joined(path, String(std::string(name)));
                if (type == DT_UNKNOWN) {
                    struct stat cs {};
                    if (::lstat(child.c_str(), &cs) != 0)
                        continue;
                    type = S_ISDIR(cs.st_mode)   ? DT_DIR
                           : S_ISREG(cs.st_mode) ? DT_REG
                           : S_ISLNK(cs.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
                }
                // Links below the start are not followed; sockets, pipes and devices are not read.
                if (type == DT_REG)
                    files.push_back({String(std::string(name)), false});
                else if (type == DT_DIR)
                    folders.push_back({String(std::string(name)), true});
            }
            ::closedir(dir);
            workspace::sortInTreeOrder(files);
            for (const FolderEntry& f : files) {
                if (walk.stopped && walk.stopped())
                    return false;
                if (!walk.visit(joined(path, f.name)))
                    return false;
            }
            if (!recursive)
                return true;
            workspace::sortInTreeOrder(folders);
            for (const FolderEntry& f : folders)
                if (!folder(joined(path, f.name)))
                    return false;
            return true;
        }

        void failed(const String& path, const char* reason) const
        {
            if (walk.failed)
                walk.failed(path, String(reason));
        }

        static String joined(const String& folder, const String& name)
        {
            return folder.endsWith("/") ? folder + name : folder + "/" + name;
        }
    } walker{walk, recursive, {}};
    walker.folder(folder);
}

String findCountLine(long long count)
{
    return String::valueOf(count) + " occurrence" + (count == 1 ? " has been found" : "s have been found");
}

} // namespace olv::app
