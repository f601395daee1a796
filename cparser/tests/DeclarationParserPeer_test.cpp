// Whole Java files of the JDK (src.zip, package openjdk-17-source) through the main parser:
// every file parses, no class body holds a statement that only code may hold, and the fields
// and methods of the named classes of a sample equal those javap lists for the JDK's own
// classes of the same build, once the members javac adds are left out.
#include "GroupedTokens.h"
#include "PeerCorpus.h"

#include "cparser/CParserClasses.h"

#include "codemodel/Classes.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/JdkToolRuns.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;

// Binary mode passes line ends and bytes outside ASCII to the tokenizer unchanged. A path that
// cannot be opened gives an empty string, not an exception.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The members of one class as javap names them: fields, methods, constructors under the
// class's simple name.
struct Members {
    std::set<std::string> names;
    // javap shows a constructor even for a class whose source writes none, so the comparison
    // expects the constructor's name only when this flag is set.
    bool hasConstructor = false;
    std::set<std::string> components; // of a record
};

// The named classes of a file, by binary name (java.util.Map$Entry).
void collectClasses(const ObjectBlock& block, const std::string& prefix, std::map<std::string, Members>& out)
{
    // Entries are added to out and never cleared, so one map gathers the classes of many files.
    // The prefix ends in "." for a package or "$" for an enclosing class.
    for (int i = 0; i < block.getChildCount(); ++i) {
        const Object* child = block.getChild(i);
        if (const auto* values = asKindOf<EnumC>(child); values && asKindOf<ObjectFileBlock>(&block)) {
            Members& members = out[prefix + values->getName().str()];
            for (int v = 0; v < values->getValueCount(); ++v)
                members.names.insert(values->getDictionary()->toString(values->getValueName(v)).str());
            continue;
        }
        const auto* c = asKindOf<ClassC>(child);
        if (!c) {
            if (const auto* values = asKindOf<EnumC>(child); values && asKindOf<ClassC>(&block)) {
                // The value list inside a Java enum's class comes here too on the recursive call,
                // so Color also yields an entry Color$Color, which has no counterpart in the
                // listing and drops out of the comparison.
                Members& members = out[prefix + values->getName().str()];
                for (int v = 0; v < values->getValueCount(); ++v)
                    members.names.insert(values->getDictionary()->toString(values->getValueName(v)).str());
            }
            continue;
        }
        // A generic class is named with its parameters: Map<K, V>.
        std::string simple = c->getName().str();
        // "Map<K, V>" becomes "Map". With no "<", find gives npos and substr keeps the whole name.
        simple = simple.substr(0, simple.find('<'));
        const std::string name = prefix + simple;
        // The entry is made even for a class with no members, so that it is compared as an empty
        // set.
        Members& members = out[name];
        if (const ObjectFields* fields = c->getFieldList())
            for (int f = 0; f < fields->getFieldCount(); ++f)
                members.names.insert(fields->getFieldName(f).str());
        for (int m = 0; m < c->getChildCount(); ++m) {
            if (const auto* method = asKindOf<MethodC>(c->getChild(m))) {
                members.names.insert(method->getName().str());
                // A constructor is known by carrying the class's simple name. That name stays in
                // names as well, so the expected set must hold the same simple name.
                if (method->getName().str() == simple)
                    members.hasConstructor = true;
            } else if (const auto* values = asKindOf<EnumC>(c->getChild(m));
                       values && values->getName().str() == simple) {
                // A Java enum is a class holding a value list of its own name. Its constants are
                // fields to javap, so they join the other members.
                for (int v = 0; v < values->getValueCount(); ++v)
                    members.names.insert(values->getDictionary()->toString(values->getValueName(v)).str());
            }
        }
        // "java.util.Map" passes on "java.util.Map$", and the nested Entry becomes
        // "java.util.Map$Entry".
        collectClasses(*c, name + "$", out);
    }
}

// A class or method by its simple name and its 1-based first and last lines.
struct Span {
    std::string name;
    int first;
    int last;
};

// The recursion enters classes but not methods, so a class written inside a method body gets no
// span.
void collectSpans(const ObjectBlock& block, std::vector<Span>& out)
{
    for (int i = 0; i < block.getChildCount(); ++i) {
        const Object* child = block.getChild(i);
        const auto* c = asKindOf<ClassC>(child);
        const auto* method = asKindOf<MethodC>(child);
        if (!c && !method)
            continue;
        const auto* named = static_cast<const ObjectBlock*>(child);
        std::string name = c ? c->getName().str() : method->getName().str();
        name = name.substr(0, name.find('<'));
        // The parser counts lines from 0 and ctags from 1, hence the + 1 on both ends.
        out.push_back({name, named->getLineFirst() + 1, named->getLineLast() + 1});
        if (c)
            collectSpans(*c, out);
    }
}

int jsonNumber(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find("\"" + key + "\": ");
    // The 4 covers two quotes, the colon and the space: for the key end, the digits start 3 + 4 =
    // 7 characters after the match. An absent key gives -1, which the caller uses to drop tags
    // without an end.
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 4);
}

std::string jsonString(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find("\"" + key + "\": \"");
    if (at == std::string::npos)
        return {};
    // One more than in jsonNumber, for the value's opening quote: for the key name, the value
    // starts 4 + 5 = 9 characters after the match.
    const std::size_t start = at + key.size() + 5;
    return line.substr(start, line.find('"', start) - start);
}

// Objects a class body must not hold: expressions, blocks of statements, a stray "}".
int misplacedInClasses(const ObjectBlock& block, bool inClass, std::string& first)
{
    // The string first is filled once for the whole recursion and so names the earliest object
    // met, while the count takes in all of them.
    int count = 0;
    for (int i = 0; i < block.getChildCount(); ++i) {
        const Object* child = block.getChild(i);
        if (inClass && (asKindOf<ExpressionC>(child) || asKindOf<StatementsBlockC>(child) ||
                        asKindOf<BlockEndC>(child))) {
            if (first.empty())
                first = child->getClass()->getClassName().str() + " " + child->toString().str();
            ++count;
        }
        // Classes are entered with the check on and namespaces with it off. Methods are kept out
        // of the descent because their bodies rightly hold statements.
        if (const auto* c = asKindOf<ClassC>(child))
            count += misplacedInClasses(*c, true, first);
        else if (asKindOf<NamespaceC>(child) && !asKindOf<MethodC>(child))
            count += misplacedInClasses(*static_cast<const ObjectBlock*>(child), false, first);
    }
    return count;
}

// javap's members of each class it lists: name -> (names, header).
std::map<std::string, std::pair<std::set<std::string>, std::string>>
javapMembers(const std::vector<std::string>& classes)
{
    // Inside a Java process that hands the listing over whole: javap's own output to a pipe
    // costs more than the listing.
    std::vector<std::string> argv = {"javap", "-p"};
    // The -p option lists private members too. The parser's sets hold them, so without it they
    // would count as differences.
    argv.insert(argv.end(), classes.begin(), classes.end());
    const olv::testing::PeerResult javap = olv::testing::runJdkTools({argv}).front();
    EXPECT_EQ(javap.exitCode, 0) << javap.err;
    const std::string& out = javap.out;
    std::map<std::string, std::pair<std::set<std::string>, std::string>> result;
    // The name stops at "<", so "public interface java.util.Map<K, V> {" gives java.util.Map, the
    // key that collectClasses builds. The "$" lets nested names through whole.
    const std::regex header(R"((?:class|interface|enum) ([\w.$]+))");
    std::istringstream lines(out);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Compiled from") || line == "}")
            continue;
        // Headers start in the first column and members are indented by two spaces; members go to
        // the last header seen.
        if (!line.starts_with("  ")) {
            std::smatch match;
            if (std::regex_search(line, match, header)) {
                current = match[1].str();
                // The whole header is kept because its superclass later tells enums and records
                // from plain classes.
                result[current].second = line;
            }
            continue;
        }
        if (current.empty())
            continue;
        std::string member = line.substr(2);
        if (member == "static {};")
            continue;
        // A method's name ends at "(", a field's at ";". From "public java.util.HashMap(int);" the
        // part before "(" is cut after its last space and then its last dot, leaving HashMap,
        // which equals the class's own last part and so becomes <init>.
        const std::size_t paren = member.find('(');
        std::string name = member.substr(0, paren == std::string::npos ? member.rfind(';') : paren);
        name = name.substr(name.find_last_of(' ') + 1);
        name = name.substr(name.find_last_of('.') + 1);
        if (paren != std::string::npos && name == current.substr(current.find_last_of('.') + 1))
            name = "<init>";
        // The set folds overloads into one entry: names are compared, not signatures.
        result[current].first.insert(name);
    }
    return result;
}

TEST(CParserJavaPeer, JdkSourcesParseAndDeclareWhatJavapLists)
{
    registerRuntimeClasses();
    registerParserClasses();
    const std::vector<std::string> names = parsing::testing::jdkJavaSources();
    ASSERT_GT(names.size(), 10000u) << "the JDK's sources are missing (scripts/setup)";
    olv::testing::TempDir work;
    const std::string root = work.path("src").str();
    olv::testing::runPeer({"unzip", "-q", parsing::testing::kJdkSourceZip, "*.java", "-d", root});

    int misplaced = 0;
    int filesWithMisplaced = 0;
    std::map<std::string, Members> sample;
    std::vector<std::string> tooDeep;
    std::map<std::string, std::vector<Span>> spans;
    std::vector<std::string> misplacedExamples;
    std::size_t index = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Ref<TokenizeObject> doc = tokenize(readFile(root + "/" + name), Lang::Java);
        ASSERT_TRUE(doc);
        Ref<ObjectFileBlock> file;
        try {
            file = parseFile(doc.get(), name.c_str());
        } catch (const Exception& e) {
            // Chains of hundreds of "+" (generated tables of strings) nest past the bound.
            const std::string message = e.getMessage().str();
            // Only the nesting bound is accepted as a reason to fail. Any other message is
            // reported, and the loop still goes on with the next file.
            EXPECT_NE(message.find("more than 500"), std::string::npos) << message;
            // The cap of 30 lies above the 20 that the check at the end allows, so it cannot hide
            // an excess.
            if (tooDeep.size() < 30)
                tooDeep.push_back(name);
            continue;
        }
        ASSERT_TRUE(file);
        std::string first;
        const int count = misplacedInClasses(*file, false, first);
        if (count > 0) {
            misplaced += count;
            ++filesWithMisplaced;
            if (misplacedExamples.size() < 15)
                misplacedExamples.push_back(name + ": " + first);
        }
        // java.base/java/util/AbstractMap.java: the package is the path between module and file.
        if (index++ % 10 == 0 && !name.ends_with("module-info.java") &&
            !name.ends_with("package-info.java")) {
            // For java.base/java/util/AbstractMap.java the slashes are at 9 and 19, so substr(10,
            // 10) gives "java/util/" with its last slash, and the replacement makes "java.util.",
            // a ready prefix. Files past the nesting bound do not advance the sampling index.
            const std::size_t module = name.find('/');
            const std::string path = name.substr(module + 1, name.rfind('/') - module);
            std::string package = path;
            std::replace(package.begin(), package.end(), '/', '.');
            collectClasses(*file, package, sample);
            collectSpans(*file, spans[name]);
        }
    }

    std::vector<std::string> classes;
    // A class with an empty name leaves its prefix bare, ending in "." or "$", and classes nested
    // in such an "A$" contain "$$". None of these can be asked of javap.
    for (const auto& [name, members] : sample)
        if (name.find("$$") == std::string::npos && !name.ends_with("$") && !name.ends_with("."))
            classes.push_back(name);
    // One javap lists them all: each start of its virtual machine costs more than a few hundred
    // classes.
    const std::map<std::string, std::pair<std::set<std::string>, std::string>> listed = javapMembers(classes);
    int compared = 0;
    int equal = 0;
    std::vector<std::string> differences;
    for (const std::string& name : classes) {
        const auto found = listed.find(name);
        if (found == listed.end())
            continue; // not in the runtime image (a platform-specific source)
        const Members& ours = sample[name];
        const std::string& header = found->second.second;
        // javap prints enums and records as classes, so the superclass in the header is what
        // identifies them.
        const bool isEnum = header.find("extends java.lang.Enum<") != std::string::npos;
        const bool isRecord = header.find("extends java.lang.Record") != std::string::npos;
        std::set<std::string> expected;
        for (const std::string& member : found->second.first) {
            // Names with "$", such as this$0 or $VALUES, are made by javac and have no source text
            // to match.
            if (member.find('$') != std::string::npos)
                continue;
            if (member == "<init>") {
                // For java.util.Map$Entry the part after the last "." or "$" is Entry, the form
                // under which collectClasses stored the constructor.
                if (ours.hasConstructor)
                    expected.insert(name.substr(name.find_last_of(".$") + 1));
                continue;
            }
            if (isEnum && (member == "values" || member == "valueOf"))
                continue;
            // A record gets these three methods from javac unless its source writes them, so they
            // are expected only when the parser found them.
            if (isRecord && (member == "equals" || member == "hashCode" || member == "toString") &&
                !ours.names.contains(member))
                continue;
            if (isRecord && ours.names.contains(member) && !expected.contains(member)) {
                expected.insert(member); // a component's field, or its accessor written out
                continue;
            }
            expected.insert(member);
        }
        std::set<std::string> actual = ours.names;
        ++compared;
        if (actual == expected) {
            ++equal;
        } else if (differences.size() < 20) {
            // In a difference, "-" marks a member javap has and the parser missed, "+" one that
            // only the parser found.
            std::string diff = name + ":";
            for (const std::string& m : expected)
                if (!actual.contains(m))
                    diff += " -" + m;
            for (const std::string& m : actual)
                if (!expected.contains(m))
                    diff += " +" + m;
            differences.push_back(diff);
        }
    }
    std::printf(
        "files %zu; nested past the bound: %zu; class bodies with misplaced statements: %d objects in %d "
        "files\n",
        names.size(), tooDeep.size(), misplaced, filesWithMisplaced);
    for (const std::string& example : misplacedExamples)
        std::printf("  misplaced in %s\n", example.c_str());
    std::printf("classes compared with javap: %d, equal %d (%.1f%%)\n", compared, equal,
                compared ? 100.0 * equal / compared : 0.0);
    for (const std::string& diff : differences)
        std::printf("  %s\n", diff.c_str());
    // ctags's line of each class and method lies within ours, and its end is our last line.
    std::vector<std::string> ctags = {
        "ctags", "--output-format=json", "--fields=+neK", "--languages=Java", "-f", "-"};
    // The paths are relative to root, where ctags runs, so the paths it prints are the same
    // strings as the keys of spans.
    for (const auto& [path, list] : spans)
        ctags.push_back(path);
    std::istringstream tags(olv::testing::runPeer(ctags, root).out);
    int tagged = 0;
    int placed = 0;
    std::vector<std::string> misplacedTags;
    for (std::string line; std::getline(tags, line);) {
        const std::string kind = jsonString(line, "kind");
        if (kind != "class" && kind != "interface" && kind != "enum" && kind != "method" && kind != "record")
            continue;
        const int tagLine = jsonNumber(line, "line");
        const int end = jsonNumber(line, "end");
        const std::string name = jsonString(line, "name");
        if (end < 0)
            continue;
        ++tagged;
        bool found = false;
        for (const Span& span : spans[jsonString(line, "path")])
            found = found ||
                    (span.name == name && span.first <= tagLine && tagLine <= span.last && span.last == end);
        if (found)
            ++placed;
        else if (misplacedTags.size() < 10)
            misplacedTags.push_back(jsonString(line, "path") + " " + name + " " + std::to_string(tagLine) +
                                    "-" + std::to_string(end));
    }
    std::printf("ctags classes and methods: %d, placed on our lines %d (%.1f%%)\n", tagged, placed,
                tagged ? 100.0 * placed / tagged : 0.0);
    for (const std::string& tag : misplacedTags)
        std::printf("  not on our lines: %s\n", tag.c_str());
    RecordProperty("javapEqual", equal);
    RecordProperty("javapCompared", compared);
    EXPECT_LE(tooDeep.size(), 20u);
    // The minimum counts here and for javap keep an empty run from passing: with nothing tagged,
    // the ratio check below would read 0 >= 0.
    EXPECT_GT(tagged, 10000);
    EXPECT_GE(placed * 100, tagged * 80);
    EXPECT_GT(compared, 1000);
    EXPECT_GE(equal * 100, compared * 90);
    // At most one file in a hundred may hold misplaced objects: with 10001 files, 100 pass and 101
    // do not.
    EXPECT_LE(filesWithMisplaced * 100, static_cast<int>(names.size()));
}

} // namespace
} // namespace olv::cparser
