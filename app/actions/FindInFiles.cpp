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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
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

// The first place of `needle` in `hay` at or after `from`, or npos. Sixteen places are tried at
// a time by the needle's first and last bytes, and only places where both stand are compared:
// a short key such as "int" lets the C library's search skip two bytes at most.
std::size_t findBytes(std::string_view hay, std::string_view needle, std::size_t from)
{
    const std::size_t n = needle.size();
    if (n == 0 || hay.size() < n || from > hay.size() - n)
        return std::string_view::npos;
    const char* h = hay.data();
    const std::size_t lastStart = hay.size() - n;
    std::size_t i = from;
#if defined(__SSE2__)
    if (n > 1) {
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        // Both loads end inside the hay: the last one at lastStart + n - 1.
        for (; i + 15 <= lastStart; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
            auto both = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            for (; both != 0; both &= both - 1) {
                const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(both));
                if (std::memcmp(h + at + 1, needle.data() + 1, n - 2) == 0)
                    return at;
            }
        }
    }
#endif
    if (i > lastStart)
        return std::string_view::npos;
    const void* found = ::memmem(h + i, hay.size() - i, needle.data(), n);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - h) : std::string_view::npos;
}

// The bytes and key a search compares: folded copies of both when case does not count.
class SearchText {
public:
    SearchText(std::string_view bytes, std::string_view key, bool matchCase) : m_hay(bytes), m_needle(key)
    {
        if (matchCase)
            return;
        m_folded = foldedCopy(bytes);
        m_foldedKey = foldedCopy(key);
        m_hay = m_folded;
        m_needle = m_foldedKey;
    }
    // The views point into this object's own strings.
    SearchText(const SearchText&) = delete;
    SearchText& operator=(const SearchText&) = delete;

    std::string_view hay() const { return m_hay; }
    std::string_view needle() const { return m_needle; }

private:
    std::string m_folded;
    std::string m_foldedKey;
    std::string_view m_hay;
    std::string_view m_needle;
};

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
    return [tokenize = std::move(tokenize)](workspace::FileKind kind) -> Ref<Tokenizer> {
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

workspace::FileKind FileFinder::kindOf(const String& path)
{
    const String extension = Path::getExtension(Path::getFileName(path)).toLowerCase();
    return extension.isEmpty() ? workspace::FileKind::Unknown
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

Ref<Tokenizer> FileFinder::tokenizerFor(workspace::FileKind kind) const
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

String FileFinder::keyFor(workspace::FileKind kind) const
{
    return kindKey(kind).key;
}

const FileFinder::KindKey& FileFinder::kindKey(workspace::FileKind kind) const
{
    const auto slot = static_cast<std::size_t>(workspace::kindId(kind));
    const bool slotted = slot < m_keySlots.size();
    if (slotted)
        if (const KindKey* key = m_keySlots[slot].load(std::memory_order_acquire))
            return *key;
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
    const KindKey& key = m_keys.emplace(kind, std::move(entry)).first->second;
    if (slotted)
        m_keySlots[slot].store(&key, std::memory_order_release);
    return key;
}

FileFindResult FileFinder::searchFile(const String& path, const std::atomic<bool>* stop,
                                      std::size_t keep) const
{
    return searchFileAt(AT_FDCWD, path, path, stop, keep);
}

FileFindResult FileFinder::searchFile(const WalkedFolder& folder, const String& name,
                                      const std::atomic<bool>* stop, std::size_t keep) const
{
    const String path = folder.pathOf(name);
    return folder.fd() >= 0 ? searchFileAt(folder.fd(), name, path, stop, keep)
                            : searchFileAt(AT_FDCWD, path, path, stop, keep);
}

// `name` is opened inside `folder` (AT_FDCWD: the path itself); `path` names the file.
FileFindResult FileFinder::searchFileAt(int folder, const String& name, const String& path,
                                        const std::atomic<bool>* stop, std::size_t keep) const
{
    FileFindResult out;
    const String extension = Path::getExtension(Path::getFileName(name)).toLowerCase();
    const workspace::FileType* type = extension.isEmpty() ? workspace::FileType::getDefault()
                                                          : workspace::FileType::forExtension(extension);
    // The default record stands for every name the table does not know: those are looked at.
    if (type != workspace::FileType::getDefault() && type->isBinary()) {
        out.binary = true;
        return out;
    }
    // A worker reads file after file into the same memory; a big file's is let go after it.
    thread_local std::vector<std::uint8_t> bytes;
    std::span<const std::uint8_t> read;
    try {
        read = readFileBytesAt(folder, name, path, bytes);
    } catch (const Throwable& t) {
        out.error = t.getMessage();
        return out;
    }
    const std::string_view view(reinterpret_cast<const char*>(read.data()), read.size());
    out = searchBytes(view, extension.isEmpty() ? workspace::FileKind::Unknown : type->getKind(), stop, keep);
    if (bytes.size() > kKeptReadBuffer)
        std::vector<std::uint8_t>().swap(bytes);
    return out;
}

FileFindResult FileFinder::searchBytes(std::string_view bytes, workspace::FileKind kind,
                                       const std::atomic<bool>* stop, std::size_t keep) const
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
        if (kindKey(kind).wordsFromBytes && !m_alwaysTokenize &&
            scanWords(bytes, kind, key, out, stop, keep)) {
            out.stopped = stopSet(stop);
            return out;
        }
        // Only a file whose bytes hold the key can hold a token equal to it.
        const bool present =
            m_matchCase ? findBytes(bytes, key.view(), 0) != std::string_view::npos
                        : findBytes(foldedCopy(bytes), foldedCopy(key.view()), 0) != std::string_view::npos;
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
    const SearchText text(bytes, key.view(), m_matchCase);
    const std::string_view hay = text.hay();
    const std::string_view needle = text.needle();
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t counted = 0; // the line count is right up to here
    std::size_t nextStopCheck = kStopCheckBytes;
    for (std::size_t at = 0;;) {
        const std::size_t pos = findBytes(hay, needle, at);
        if (pos == std::string_view::npos)
            return;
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
// ends them, at "\n", "\r\n" or a lone "\r". A row that is the key and nothing else is no hit
// inside a comment across rows (it is no token of its own there): the tokens up to the last
// such row tell which; false when they cannot be read.
bool FileFinder::scanWords(std::string_view bytes, workspace::FileKind kind, const String& key,
                           FileFindResult& out, const std::atomic<bool>* stop, std::size_t keep) const
{
    const SearchText text(bytes, key.view(), m_matchCase);
    const std::string_view hay = text.hay();
    const std::string_view needle = text.needle();
    WordScan scan{bytes, hay, needle};
    if (scan.run(out, stop, keep, nullptr))
        return true;
    const std::optional<std::vector<std::size_t>> inComments = bareRowsInComments(scan, kind);
    if (!inComments)
        return false;
    out = FileFindResult();
    out.tokenized = true;
    scan.run(out, stop, keep, &*inComments);
    return true;
}

bool FileFinder::WordScan::isBareRow(std::size_t pos) const
{
    const std::size_t after = pos + needle.size();
    return (pos == 0 || isRowEnd(bytes[pos - 1])) && (after == bytes.size() || isRowEnd(bytes[after]));
}

bool FileFinder::WordScan::run(FileFindResult& out, const std::atomic<bool>* stop, std::size_t keep,
                               const std::vector<std::size_t>* inComments) const
{
    const bool lineFeedsOnly = std::memchr(bytes.data(), '\r', bytes.size()) == nullptr;
    std::size_t row = 1;
    std::size_t rowStart = 0;
    std::size_t counted = 0; // the row count is right up to here
    std::size_t nextStopCheck = kStopCheckBytes;
    for (std::size_t at = 0;;) {
        const std::size_t pos = findBytes(hay, needle, at);
        if (pos == std::string_view::npos)
            return true;
        const std::size_t after = pos + needle.size();
        at = pos + 1;
        if (pos >= nextStopCheck) {
            if (stopSet(stop))
                return true;
            nextStopCheck = pos + kStopCheckBytes;
        }
        if ((pos > 0 && isWordByte(bytes[pos - 1])) || (after < bytes.size() && isWordByte(bytes[after])))
            continue;
        if (isBareRow(pos)) {
            if (!inComments)
                return false;
            if (std::binary_search(inComments->begin(), inComments->end(), pos))
                continue;
        }
        if (out.hits.size() >= keep) {
            ++out.more;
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
                if (endsRow(counted)) {
                    ++row;
                    rowStart = counted + 1;
                }
        }
        counted = pos;
        std::size_t end = lineFeedsOnly ? std::min(bytes.find('\n', pos), bytes.size()) : pos;
        while (end < bytes.size() && !isRowEnd(bytes[end]))
            ++end;
        out.hits.push_back({static_cast<int>(row), static_cast<int>(pos - rowStart),
                            shownText(bytes.substr(rowStart, end - rowStart))});
    }
}

// Whether a row ends at `at`: a "\n", or a "\r" with no "\n" after it ("\r\n" ends at its "\n").
bool FileFinder::WordScan::endsRow(std::size_t at) const
{
    return bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'));
}

// The rows that are the key alone and lie inside a comment, by where they start, in order. Only
// comments run across rows, so the tokens up to the last such row, and the line ends inside
// each comment, tell them; none when the tokenizer fails.
std::optional<std::vector<std::size_t>> FileFinder::bareRowsInComments(const WordScan& scan,
                                                                       workspace::FileKind kind) const
{
    std::vector<std::size_t> bare; // where each starts, and its row from 0
    std::vector<int> bareRows;
    std::size_t counted = 0;
    int row = 0;
    for (std::size_t at = 0; (at = findBytes(scan.hay, scan.needle, at)) != std::string_view::npos; ++at)
        if (scan.isBareRow(at)) {
            for (; counted < at; ++counted)
                row += scan.endsRow(counted) ? 1 : 0;
            bare.push_back(at);
            bareRows.push_back(row);
        }
    std::vector<std::size_t> inComments;
    if (bare.empty())
        return inComments;
    const Ref<Tokenizer> tokenizer = tokenizerFor(kind);
    auto tokens = make<TokenArray>();
    try {
        tokenizer->setInput(scan.bytes.substr(0, bare.back() + scan.needle.size()));
        tokenizer->tokenize(*tokens);
    } catch (const Exception&) {
        return std::nullopt;
    }
    const TokenDictionary& dictionary = *tokenizer->getDictionary();
    std::size_t next = 0; // the first bare row not yet passed
    row = 0;
    for (const Token token : tokens->tokens()) {
        if (token.isNewline()) {
            ++row;
            continue;
        }
        if (!Token::isCommentType(token.getType()))
            continue;
        const std::string_view text = dictionary.getText(token);
        int last = row;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                ++last;
        for (; next < bare.size() && bareRows[next] <= last; ++next)
            if (bareRows[next] >= row)
                inComments.push_back(bare[next]);
        row = last;
    }
    return inComments;
}

void FileFinder::scanTokens(std::string_view bytes, workspace::FileKind kind, const String& key,
                            FileFindResult& out, std::size_t keep) const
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

namespace {

// Folders a walk keeps open at most, across walks; past these a folder is closed after its
// listing and its files are opened by their paths.
constexpr int kKeptOpenFolders = 256;
std::atomic<int> s_openFolders{0};

// A descriptor closed when it goes, unless given up.
struct FolderFd {
    int fd = -1;
    ~FolderFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

} // namespace

WalkedFolder::WalkedFolder(String path, int fd) : m_path(std::move(path)), m_fd(fd)
{
    if (m_fd >= 0)
        ++s_openFolders;
}

WalkedFolder::~WalkedFolder()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        --s_openFolders;
    }
}

String WalkedFolder::pathOf(const String& name) const
{
    return m_path.endsWith("/") ? m_path + name : m_path + "/" + name;
}

void walkFindFolder(const String& folder, bool recursive, const FolderWalk& walk)
{
    struct Walker {
        const FolderWalk& walk;
        bool recursive;
        std::set<std::pair<dev_t, ino_t>> entered;
        std::vector<char> listing = std::vector<char>(32 * 1024);

        // The folder `name` of `parent`, or the start folder at `path` when there is no parent.
        // False when the walk is to end.
        bool folder(const WalkedFolder* parent, const String& name, const String& path)
        {
            // The start folder may be a link; none below it is followed.
            const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parent ? O_NOFOLLOW : 0);
            FolderFd fd{parent && parent->fd() >= 0 ? ::openat(parent->fd(), name.c_str(), flags)
                                                    : ::open(path.c_str(), flags)};
            struct stat st {};
            if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
                failed(path, std::strerror(errno));
                return true;
            }
            // A folder reached twice (a bind mount, the start folder again) is walked once.
            if (!entered.insert({st.st_dev, st.st_ino}).second)
                return true;
            std::vector<FolderEntry> files, folders;
            list(fd.fd, path, files, folders);
            const auto self = std::make_shared<const WalkedFolder>(
                path, s_openFolders.load() < kKeptOpenFolders ? fd.release() : -1);
            // Not kept: closed before the walk goes down, so deep trees hold no more open.
            if (fd.fd >= 0)
                ::close(fd.release());
            if (!files.empty()) {
                if (walk.stopped && walk.stopped())
                    return false;
                workspace::sortInTreeOrder(files);
                std::vector<String> names;
                names.reserve(files.size());
                for (FolderEntry& f : files)
                    names.push_back(std::move(f.name));
                if (!walk.visit(self, names))
                    return false;
            }
            if (!recursive)
                return true;
            workspace::sortInTreeOrder(folders);
            for (const FolderEntry& f : folders) {
                if (walk.stopped && walk.stopped())
                    return false;
                if (!folder(self.get(), f.name, self->pathOf(f.name)))
                    return false;
            }
            return true;
        }

        // The files and folders of the open folder, read straight from the system's listing.
        void list(int fd, const String& path, std::vector<FolderEntry>& files,
                  std::vector<FolderEntry>& folders)
        {
            for (;;) {
                const ssize_t n = ::getdents64(fd, listing.data(), listing.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    failed(path, std::strerror(errno));
                if (n <= 0)
                    return;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const dirent64*>(listing.data() + at);
                    at += e->d_reclen;
                    const std::string_view name(e->d_name);
                    if (name == "." || name == "..")
                        continue;
                    unsigned char type = e->d_type;
                    if (type == DT_UNKNOWN) {
                        struct stat cs {};
                        if (::fstatat(fd, e->d_name, &cs, AT_SYMLINK_NOFOLLOW) != 0)
                            continue;
                        type = S_ISDIR(cs.st_mode) ? DT_DIR : S_ISREG(cs.st_mode) ? DT_REG : DT_UNKNOWN;
                    }
                    // Links below the start are not followed; sockets, pipes and devices are not read.
                    if (type == DT_REG)
                        files.push_back({String(std::string(name)), false});
                    else if (type == DT_DIR)
                        folders.push_back({String(std::string(name)), true});
                }
            }
        }

        void failed(const String& path, const char* reason) const
        {
            if (walk.failed)
                walk.failed(path, String(reason));
        }
    } walker{walk, recursive, {}};
    walker.folder(nullptr, String(), folder);
}

String findCountLine(long long count)
{
    return String::valueOf(count) + " occurrence" + (count == 1 ? " has been found" : "s have been found");
}

} // namespace olv::app
