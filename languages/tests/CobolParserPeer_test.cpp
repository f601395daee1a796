// The COBOL tokenizer and parser beside real tools: every program cobc accepts (the programs of
// data/cobol in fixed form with sequence numbers and identification areas, the same programs
// turned into free form, and the system's copybooks inside a program that copies them) parses,
// and its data items (level, name, picture, size, OCCURS) and paragraph names equal those of
// cobc's listing; pygments' COBOL lexers agree on where strings, comments and numbers are; the
// parser's reserved words are words cobc reserves. The programs are written in the manner of
// shop code: exit paragraphs, scope terminators and continued sentences, declaratives, sections,
// constants sizing pictures and tables, REDEFINES and screen entries without names, separate
// signs, binary and packed fields, file, sort and screen handling.
//
// Where the listing says what the source does not, the comparison leaves it out: pictures cobc
// makes up (COMP-X, COMP-5 of an alphanumeric picture and floating items, written as the digits
// they hold; screen literals, given the picture of their value), the labels cobc adds for NEXT
// SENTENCE, and sizes of packed and floating items.
#include "languages/tests/LanguageParse.h"

#include "languages/cobol/CobolReservedWords.h"

#include "codemodel/Methods.h"

#include "platform/runtime/SourceTypes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace olv::languages {
namespace {

namespace fs = std::filesystem;
using olv::testing::PeerResult;
using olv::testing::runPeerRaw;
using olv::testing::TempDir;

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct Program {
    std::string name; // the file's name
    std::string text;
    bool free = false;
    bool copies = false; // a wrapper that copies a system copybook
};

// The fixed-form rows as free form: the code area alone, "*" and "/" rows as "*>" comments,
// debugging rows left out. Half of them say so in a directive, the other half leave it to the
// first row that starts in column 1.
std::string toFreeForm(const std::string& fixed, bool directive)
{
    std::string out = directive ? ">>SOURCE FORMAT IS FREE\n" : "";
    for (const std::string& row : lines(fixed)) {
        const char indicator = row.size() > 6 ? row[6] : ' ';
        std::string code = row.size() > 7 ? row.substr(7, 65) : "";
        code.erase(code.find_last_not_of(' ') + 1);
        if (indicator == 'D' || indicator == 'd')
            continue;
        if (indicator == '*' || indicator == '/')
            code = "*>" + code;
        out += code + "\n";
    }
    return out;
}

std::vector<Program> corpus()
{
    std::vector<Program> programs;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(OLV_COBOL_DATA_DIR))
        if (entry.path().extension() == ".cbl")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int index = 0;
    for (const fs::path& file : files) {
        const std::string text = readText(file);
        programs.push_back({file.filename().string(), text});
        // A continued literal has no spelling in free form that reads the same.
        bool continued = false;
        for (const std::string& row : lines(text))
            continued = continued || (row.size() > 6 && row[6] == '-');
        if (!continued)
            programs.push_back(
                {file.stem().string() + "-free.cbl", toFreeForm(text, index++ % 2 == 0), true});
    }
    for (const auto& entry : fs::directory_iterator("/usr/share/gnucobol/copy")) {
        if (entry.path().extension() != ".cpy")
            continue;
        const std::string name = entry.path().filename().string();
        // The parser does not bring COPY members in: a copybook that only copies another is left out.
        bool copies = false;
        for (const std::string& row : lines(upper(readText(entry.path()))))
            copies = copies || (row.find("COPY ") != std::string::npos &&
                                row.find_first_not_of(' ') == row.find("COPY "));
        if (copies)
            continue;
        // A copybook of items below level 01 is copied into a record of its own.
        std::string record;
        for (const std::string& row : lines(readText(entry.path()))) {
            const auto at = row.find_first_not_of(' ', std::min<std::size_t>(row.size(), 7));
            if (row.size() > 7 && row[6] == ' ' && at != std::string::npos &&
                std::isdigit(static_cast<unsigned char>(row[at]))) {
                if (row.compare(at, 3, "01 ") != 0 && row.compare(at, 3, "77 ") != 0 &&
                    row.compare(at, 3, "78 ") != 0)
                    record = "       01  COPIED-RECORD.\n";
                break;
            }
        }
        const std::string text = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. CPYTEST.\n"
                                 "       DATA DIVISION.\n       WORKING-STORAGE SECTION.\n" +
                                 record + "       COPY \"" + name +
                                 "\".\n       PROCEDURE DIVISION.\n           GOBACK.\n";
        programs.push_back({entry.path().stem().string() + "-copy.cbl", text, false, true});
    }
    return programs;
}

struct Item {
    int level = 0;
    std::string name;
    std::string picture; // empty without one
    int size = -1;       // -1: not compared
    int occurs = 0;
    int line = 0;
    bool screen = false; // an entry of the screen section
    bool operator==(const Item& o) const
    {
        return level == o.level && upper(name) == upper(o.name) &&
               (picture == "*" || o.picture == "*" || upper(picture) == upper(o.picture)) &&
               (size < 0 || o.size < 0 || size == o.size) && occurs == o.occurs;
    }
};

std::string describe(const Item& item)
{
    return std::to_string(item.level) + " " + item.name + " [" + item.picture + "] size " +
           std::to_string(item.size) + " occurs " + std::to_string(item.occurs);
}

struct Listing {
    std::vector<Item> items;
    std::vector<std::string> paragraphs;
};

bool isPictureText(const std::string& word)
{
    for (const char* usage :
         {"BINARY-", "OCCURS", "REDEFINES", "COMP", "FLOAT", "POINTER", "INDEX", "PROGRAM-POINTER"})
        if (word.rfind(usage, 0) == 0)
            return false;
    return !word.empty();
}

// cobc's symbol table ("SIZE TYPE LVL NAME PICTURE") and its labels ("P name").
Listing readListing(const std::string& text)
{
    Listing listing;
    bool symbols = false;
    bool labels = false;
    bool screen = false;
    for (const std::string& line : lines(text)) {
        if (symbols && line.find(" SECTION") != std::string::npos && line.find_first_not_of(' ') == 6)
            screen = line.find("SCREEN SECTION") != std::string::npos;
        if (line.rfind("SIZE  TYPE", 0) == 0) {
            symbols = true;
            continue;
        }
        if (line.rfind("LABEL ", 0) == 0) {
            labels = true;
            continue;
        }
        if (line.rfind("NAME ", 0) == 0 || line.rfind("GnuCOBOL", 0) == 0) {
            symbols = symbols && line.rfind("GnuCOBOL", 0) == 0;
            continue;
        }
        if (labels && line.size() > 2 && line[0] == 'P' && line[1] == ' ') {
            std::istringstream in(line.substr(2));
            std::string name;
            in >> name;
            // cobc's own labels, where a NEXT SENTENCE goes, are no paragraphs of the source.
            if (!name.starts_with("L$"))
                listing.paragraphs.push_back(name);
            continue;
        }
        if (!symbols || line.size() < 26 || line.substr(21, 3).find_first_not_of(' ') == std::string::npos)
            continue;
        if (!std::isdigit(static_cast<unsigned char>(line[21])))
            continue;
        Item item;
        item.screen = screen;
        item.level = std::stoi(line.substr(21, 2));
        const std::string size = line.substr(0, 5);
        item.size = size.find_first_not_of(' ') == std::string::npos ? -1 : std::stoi(size);
        // The name, then the picture and the clauses; a long name pushes them to the right.
        std::istringstream in(line.substr(26));
        in >> item.name;
        if (!item.name.empty() && item.name.back() == ',')
            item.name.pop_back();
        std::string rest;
        std::getline(in, rest);
        std::istringstream words(rest);
        std::string first;
        words >> first;
        if (!first.empty() && first.back() == ',')
            first.pop_back();
        if (isPictureText(first))
            item.picture = first;
        const auto occurs = rest.find("OCCURS ");
        if (occurs != std::string::npos)
            item.occurs = std::stoi(rest.substr(occurs + 7));
        // cobc writes the picture of a COMP-X item, and the alphanumeric picture of a COMP-5
        // item, as the digits it holds; its size is compared. A floating item (COMP-1, COMP-2)
        // has a picture of cobc's alone.
        if (rest.find("COMP-X") != std::string::npos || rest.find("COMP-5") != std::string::npos ||
            rest.find("COMP-1") != std::string::npos || rest.find("COMP-2") != std::string::npos)
            item.picture = "*";
        // Sizes of packed and floating items are theirs alone.
        if (rest.find("COMP-3") != std::string::npos || rest.find("COMP-1") != std::string::npos ||
            rest.find("COMP-2") != std::string::npos || item.picture.empty())
            item.size = -1;
        listing.items.push_back(item);
    }
    return listing;
}

// The same from the parsed tree.
struct OurSide {
    std::vector<Item> items;
    std::vector<std::string> paragraphs;
    std::map<std::string, int> constants; // by upper-case name
};

void collect(const TokenDictionary& d, const Object* object, OurSide& out);

// The number a count token stands for: its digits, or the value of the constant it names.
int countOf(const TokenDictionary& d, Token count, const OurSide& side)
{
    if (count.isNumber())
        return d.getIntValue(count);
    const auto it = side.constants.find(upper(std::string(d.getText(count))));
    return it == side.constants.end() ? 0 : it->second;
}

int occursOf(const TokenDictionary& d, Token clauses, const OurSide& side)
{
    const auto tokens = d.getGroupTokens(clauses);
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].isKeyword(parsing::kCobolOccurs))
            return countOf(d, tokens[i + 1], side);
    return 0;
}

void addField(const TokenDictionary& d, const codemodel::VariableC* field, OurSide& out)
{
    Item item;
    const auto clauses = d.getGroupTokens(field->getOther());
    item.level = clauses.empty() ? 0 : d.getIntValue(clauses[0]);
    if (field->isConst())
        return; // constants (78, 01 ... CONSTANT) are no data items of the listing
    item.name = field->getName().str();
    item.line = field->getLineNumber();
    if (const auto* pic = dynamic_cast<const TypePIC*>(field->getType())) {
        item.picture = pic->getPicture().str();
        item.size = pic->getSize();
    }
    item.occurs = occursOf(d, field->getOther(), out);
    out.items.push_back(item);
}

void collect(const TokenDictionary& d, const Object* object, OurSide& out)
{
    using namespace codemodel;
    if (const auto* field = dynamic_cast<const VariableC*>(object)) {
        addField(d, field, out);
        return;
    }
    if (const auto* initializer = asKindOf<VariableInitializerC>(object)) {
        const VariableC* variable = initializer->getVariable();
        if (const auto* value = asKindOf<UnknownExpressionC>(initializer->getExpression());
            variable && variable->isConst() && value && d.getGroupTokens(value->getTokens()).size() == 1 &&
            d.getGroupTokens(value->getTokens())[0].isNumber())
            out.constants[upper(variable->getName().str())] =
                d.getIntValue(d.getGroupTokens(value->getTokens())[0]);
        if (initializer->getVariable() && !asKindOf<ClassC>(initializer->getParent()))
            addField(d, initializer->getVariable(), out);
        return;
    }
    if (const auto* method = asKindOf<MethodC>(object))
        out.paragraphs.push_back(d.toString(method->getNameToken()).str());
    if (const auto* group = asKindOf<ClassC>(object)) {
        Item item;
        const Token other = group->getOther();
        item.level = d.getIntValue(other.isGroup() ? d.getGroupTokens(other)[0] : other);
        item.name = d.toString(group->getNameToken()).str();
        item.line = group->getLineFirst();
        if (other.isGroup())
            item.occurs = countOf(d, d.getGroupTokens(other)[2], out);
        out.items.push_back(item);
        if (const ObjectFields* fields = group->getFieldList())
            for (int i = 0; i < fields->getFieldCount(); ++i)
                if (const auto* f = dynamic_cast<const VariableC*>(fields->getField(i)))
                    addField(d, f, out);
    }
    if (const auto* block = asKindOf<ObjectBlock>(object))
        for (int i = 0; i < block->getChildCount(); ++i)
            collect(d, block->getChild(i), out);
}

// Where the COPY statement stands, the copybook's own text, as cobc reads it.
std::string expandCopy(const Program& program)
{
    if (!program.copies)
        return program.text;
    const auto at = program.text.find("COPY \"");
    const auto close = program.text.find('"', at + 6);
    const std::string name = program.text.substr(at + 6, close - at - 6);
    const auto lineStart = program.text.rfind('\n', at) + 1;
    const auto lineEnd = program.text.find('\n', at) + 1;
    return program.text.substr(0, lineStart) + readText("/usr/share/gnucobol/copy/" + name) +
           program.text.substr(lineEnd);
}

class CobolParserPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerLanguages(); }
};

TEST_F(CobolParserPeer, DataItemsAndParagraphsEqualCobcsListing)
{
    TempDir dir;
    int programs = 0;
    int rejected = 0;
    int matchedItems = 0;
    int items = 0;
    int matchedParagraphs = 0;
    int paragraphs = 0;
    for (const Program& program : corpus()) {
        SCOPED_TRACE(program.name);
        const std::string path = dir.write(String(program.name), String(program.text)).str();
        std::vector<std::string> argv = {"cobc", "-fsyntax-only", "-t", path + ".lst", "-ftsymbols", "-Xref"};
        if (program.free)
            argv.push_back("-free");
        if (program.copies)
            argv.insert(argv.end(), {"-I", "/usr/share/gnucobol/copy"});
        argv.push_back(path);
        const PeerResult cobc = runPeerRaw(argv, dir.path().str());
        const auto parsed = testing::parseCobol(expandCopy(program));
        ASSERT_NE(parsed.file, nullptr);
        if (cobc.exitCode != 0) {
            // Only a copybook of the system may be one cobc refuses (sqlda.cpy's "U" pictures).
            EXPECT_TRUE(program.copies) << "cobc rejects the program: " << cobc.err;
            ++rejected;
            continue;
        }
        ++programs;
        const Listing listing = readListing(readText(path + ".lst"));
        OurSide ours;
        collect(*parsed.doc->getDictionary(), parsed.file.get(), ours);
        std::stable_sort(ours.items.begin(), ours.items.end(),
                         [](const Item& a, const Item& b) { return a.line < b.line; });
        items += static_cast<int>(listing.items.size());
        paragraphs += static_cast<int>(listing.paragraphs.size());
        EXPECT_EQ(ours.items.size(), listing.items.size());
        for (std::size_t i = 0; i < std::min(ours.items.size(), listing.items.size()); ++i) {
            // cobc gives a screen entry without a picture (a literal, BLANK SCREEN) the picture
            // of its value; the parser keeps the pictures the source writes.
            if (listing.items[i].screen && ours.items[i].picture.empty()) {
                ours.items[i].picture = "*";
                ours.items[i].size = -1;
            }
            if (ours.items[i] == listing.items[i])
                ++matchedItems;
            else
                ADD_FAILURE() << "item " << i << ": ours " << describe(ours.items[i]) << ", cobc's "
                              << describe(listing.items[i]);
        }
        EXPECT_EQ(ours.paragraphs, listing.paragraphs);
        for (std::size_t i = 0; i < std::min(ours.paragraphs.size(), listing.paragraphs.size()); ++i)
            matchedParagraphs += upper(ours.paragraphs[i]) == upper(listing.paragraphs[i]) ? 1 : 0;
    }
    // Sixty and more programs as written, each also in free form unless it continues a literal.
    EXPECT_GE(programs, 120);
    EXPECT_LE(rejected, 1);
    std::printf("cobc listing: %d programs (%d refused by cobc, parsed all the same), %d of %d data items, "
                "%d of %d paragraphs equal\n",
                programs, rejected, matchedItems, items, matchedParagraphs, paragraphs);
}

// The words the parser takes as reserved are reserved words of cobc's (not ones it reserves in
// some places only), and the screen entries' clause words are words of cobc's too.
TEST_F(CobolParserPeer, ReservedWordsAreCobcs)
{
    const PeerResult cobc = runPeerRaw({"cobc", "--list-reserved"});
    ASSERT_EQ(cobc.exitCode, 0) << cobc.err;
    std::set<std::string> reserved;
    std::set<std::string> known;
    for (const std::string& line : lines(cobc.out)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word.empty())
            continue;
        known.insert(word);
        if (line.find("Context sensitive") == std::string::npos)
            reserved.insert(word);
    }
    ASSERT_GT(reserved.size(), 400u);
    const auto words = cobolReservedWords();
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    for (const std::string_view word : words)
        EXPECT_TRUE(reserved.count(std::string(word))) << word;
    for (const char* word : {"HIGHLIGHT", "FOREGROUND-COLOR", "BLINK", "SECURE", "AUTO"}) {
        EXPECT_TRUE(known.count(word)) << word;
        EXPECT_TRUE(isCobolScreenClauseWord(word)) << word;
    }
    EXPECT_TRUE(isCobolReservedWord("end-read"));
    EXPECT_FALSE(isCobolReservedWord("YYYYMMDD"));
}

struct Lexeme {
    char kind;
    int row;
    int column;
    std::string text;
    auto operator<=>(const Lexeme&) const = default;
};

// Lexemes where both tokenizers mean the same thing: in fixed form the code area only (pygments
// reads the sequence area as a comment and the identification area as code), comments cut at
// column 72, debugging rows left out (pygments reads them as code).
std::set<Lexeme> comparable(const std::vector<Lexeme>& all, const std::string& text, bool free)
{
    const std::vector<std::string> rows = lines(text);
    std::set<Lexeme> out;
    for (Lexeme l : all) {
        // Compiler directives are comments here, preprocessor words to pygments.
        if (l.text.rfind(">>", 0) == 0)
            continue;
        if (!free) {
            const std::string& row =
                l.row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(l.row)] : "";
            if (row.size() > 6 && (row[6] == 'D' || row[6] == 'd'))
                continue;
            if (l.kind == 'C' && l.column < 6 && static_cast<int>(l.text.size()) > 6 - l.column) {
                l.text =
                    l.text.substr(static_cast<std::size_t>(6 - l.column)); // sequence area and comment as one
                l.column = 6;
            }
            if (l.column < 6 || l.column >= 72)
                continue;
            if (l.kind == 'C' && l.column + static_cast<int>(l.text.size()) > 72) {
                l.text = l.text.substr(0, static_cast<std::size_t>(72 - l.column));
                l.text.erase(l.text.find_last_not_of(' ') + 1);
            }
        }
        out.insert(l);
    }
    return out;
}

TEST_F(CobolParserPeer, PygmentsAgreesOnStringsCommentsAndNumbers)
{
    TempDir dir;
    std::vector<std::string> argv = {"python3", OLV_COBOL_TESTS_DIR "/cobol_lexemes.py"};
    std::map<std::string, Program> byPath;
    for (const Program& program : corpus()) {
        const std::string text = expandCopy(program);
        const std::string path = dir.write(String(program.name), String(text)).str();
        argv.push_back(path + (program.free ? ":free" : ""));
        byPath[path] = {program.name, text, program.free};
    }
    const PeerResult pygments = runPeerRaw(argv);
    ASSERT_EQ(pygments.exitCode, 0) << pygments.err;
    std::map<std::string, std::vector<Lexeme>> theirs;
    std::string current;
    for (const std::string& line : lines(pygments.out)) {
        if (line.rfind("= ", 0) == 0) {
            current = line.substr(2);
            continue;
        }
        std::istringstream in(line);
        Lexeme l;
        std::string kind;
        std::getline(in, kind, '\t');
        l.kind = kind.empty() ? '?' : kind[0];
        in >> l.row >> l.column;
        in.get();
        std::getline(in, l.text);
        // A doubled quote stands for one inside a literal: pygments ends the literal there and
        // starts another right after it; the two are one literal.
        std::vector<Lexeme>& list = theirs[current];
        if (l.kind == 'S' && !list.empty() && list.back().kind == 'S' && list.back().row == l.row &&
            list.back().column + static_cast<int>(list.back().text.size()) == l.column) {
            list.back().text += l.text;
            continue;
        }
        list.push_back(l);
    }
    int agreed = 0;
    int total = 0;
    for (const auto& [path, program] : byPath) {
        SCOPED_TRACE(program.name);
        const Ref<TokenizeObject> doc = testing::tokenize<parsing::TokenizerCobol>(program.text);
        const TokenDictionary& d = *doc->getDictionary();
        std::vector<Lexeme> ours;
        int row = 0;
        int column = 0;
        for (const Token t : *doc->getTokens()) {
            const std::string text(d.getText(t));
            const char kind = t.isString() ? 'S' : t.isComment() ? 'C' : t.isNumber() ? 'N' : 0;
            if (kind) {
                std::string stripped = text;
                stripped.erase(stripped.find_last_not_of(' ') + 1);
                ours.push_back({kind, row, column, stripped});
            }
            if (t.isNewline()) {
                ++row;
                column = 0;
            } else {
                column += static_cast<int>(text.size());
            }
        }
        const std::set<Lexeme> a = comparable(ours, program.text, program.free);
        const std::set<Lexeme> b = comparable(theirs[path], program.text, program.free);
        std::vector<Lexeme> onlyOurs;
        std::vector<Lexeme> onlyTheirs;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyOurs));
        std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyTheirs));
        total += static_cast<int>(a.size() + onlyTheirs.size());
        agreed += static_cast<int>(a.size() - onlyOurs.size());
        for (const Lexeme& l : onlyOurs)
            ADD_FAILURE() << "only ours: " << l.kind << " " << l.row + 1 << ":" << l.column + 1 << " "
                          << l.text;
        for (const Lexeme& l : onlyTheirs)
            ADD_FAILURE() << "only pygments': " << l.kind << " " << l.row + 1 << ":" << l.column + 1 << " "
                          << l.text;
    }
    std::printf("pygments: %d of %d strings, comments and numbers agree\n", agreed, total);
}

} // namespace
} // namespace olv::languages
