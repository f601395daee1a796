// C# through the main parser beside universal-ctags: a hand corpus of the constructs C# code
// is made of (namespaces, attributes, properties with get and set, base, internal, sealed,
// override; a byte-order mark, "#if" in a base list, verbatim strings over lines), which mono's
// compiler (mcs) must accept first, with either branch taken, and the .cs files of the SWIG and
// GTK# examples. ctags's namespaces, classes, interfaces, structs, enums, methods, properties and
// fields are looked up among ours by name and line (fields keep no line: by name).
#include "DeclarationTags.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;
namespace fs = std::filesystem;

// The raw literal ends at the first closing parenthesis directly followed by a double quote, so
// the C# text must not contain that pair.
constexpr const char* kHandCorpus = R"(using System;
using System.Collections.Generic;

namespace Olvani.Samples
{
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class NoteAttribute : Attribute
    {
        public NoteAttribute(string text) { Text = text; }
        public string Text { get; private set; }
    }

    public interface IShape
    {
        double Area();
        string Name { get; }
    }

    public enum Kind { Round, Square = 4 }

    public struct Size
    {
        public int Width;
        public int Height;
        public Size(int width, int height) { Width = width; Height = height; }
    }

    [Note("base of all shapes")]
    public abstract class Shape : IShape
    {
        protected int count;
        private readonly List<string> tags = new List<string>();

        public abstract double Area();

        public virtual string Name
        {
            get { return "shape"; }
        }

        public int Count
        {
            get { return count; }
            set
            {
                if (value < 0)
                    throw new ArgumentException("negative");
                count = value;
            }
        }

        internal void Tag(string tag) { tags.Add(tag); }
    }

    internal sealed class Circle : Shape
    {
        private double radius;

        public Circle(double radius) : base()
        {
            this.radius = radius;
        }

        public override double Area()
        {
            return Math.PI * radius * radius;
        }

        public override string Name
        {
            get { return "circle " + base.Name; }
        }

        [Obsolete("use Area")]
        public double Surface() { return Area(); }
    }

    namespace Inner
    {
        public class Registry
        {
            private static int created;
            public static int Created { get { return created; } }

            public static Shape Make(double r)
            {
                ++created;
                return new Circle(r);
            }
        }
    }
}
)";

// A file that starts with a UTF-8 byte-order mark, as editors of C# save half of their files,
// with "#if" inside a base list and verbatim strings over several lines, one inside a lambda's
// block, holding "}" and doubled quotes.
constexpr const char* kMarkedCorpus = "\xEF\xBB\xBF"
                                      R"(using System;
using System.Collections.Generic;

namespace Olvani.Samples.Tokens
{
    public interface IToken { string Text { get; } }
    public interface IMarked { }

    public class Token : IToken
#if MARKED
        , IMarked
#endif
    {
        public string Text { get; set; }
        public int Line { get; set; }
        public Token(string text) { Text = text; }
        public override string ToString() { return Text; }
    }

    public static class Lexer
    {
        static readonly string Banner = @"first line
} second line
""quoted"" end";

        public static List<Token> Split(string text)
        {
            var tokens = new List<Token>();
            Action<string> add = word => { tokens.Add(new Token(@"C:\words\" + word + @"
}")); };
            foreach (var word in text.Split(' '))
                add(word);
            return tokens;
        }

        public static int Count(string text) { return Split(text).Count + Banner.Length; }
    }
}
)";

// Tally of one comparison run. Every tag that is compared passes through count(), so the per-kind
// pairs always add up to found and tagged.
struct Counts {
    int tagged = 0;
    int found = 0;
    // Hits come first and all compared tags second, the order in which count() unpacks the pair
    // and print() writes it.
    std::map<std::string, std::pair<int, int>> byKind;
    std::vector<std::string> missed;

    // Records one ctags tag. A miss raises tagged but not found, so the two are equal only when no
    // tag was missed.
    void count(const std::string& kind, bool hit, const std::string& where)
    {
        ++tagged;
        found += hit ? 1 : 0;
        // The first tag of a kind creates its pair as {0, 0}. The bindings are references, so the
        // increments below change the map itself.
        auto& [hits, all] = byKind[kind];
        ++all;
        hits += hit ? 1 : 0;
        // Only the first 30 misses are kept for printing. Later ones still lower the share, so the
        // printed list can be shorter than tagged minus found.
        if (!hit && missed.size() < 30)
            missed.push_back(where);
    }
    // Percentage of tags found: 45 of 50 gives 90.0. With no tags it returns 0 instead of dividing
    // by zero, so an empty comparison fails a minimum share rather than passing it.
    double share() const { return tagged ? 100.0 * found / tagged : 0.0; }
    void print(const char* corpus) const
    {
        std::printf("%s: %d of %d found (%.2f%%)\n", corpus, found, tagged, share());
        for (const auto& [kind, c] : byKind)
            std::printf("  %-10s %d of %d\n", kind.c_str(), c.first, c.second);
        for (const std::string& miss : missed)
            std::printf("  missed %s\n", miss.c_str());
    }
};

// Tags of a kind outside this set are skipped before counting, so they affect neither the totals
// nor the share.
const std::set<std::string> kComparedKinds = {"namespace", "class",  "interface", "struct",
                                              "enum",      "method", "property",  "field"};

// Parses each path, then looks up every ctags tag among the names found. The check runs one way:
// names that only our parser reports are not counted. Files that fail are left out of the counts,
// so a good share means little unless the caller also checks that failed is 0.
Counts compareWithCtags(const std::vector<std::string>& paths, int& failed)
{
    // Keyed by the path exactly as passed in. The lookup by tag.path below relies on ctags
    // reporting the same spelling.
    std::map<std::string, std::vector<DeclaredName>> ours;
    failed = 0;
    for (const std::string& path : paths) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        const Ref<TokenizeObject> doc = tokenize(std::string(bytes.begin(), bytes.end()), Lang::CSharp);
        if (!doc) {
            ++failed;
            continue;
        }
        try {
            // The right side of the assignment is evaluated first, so an exception leaves no entry
            // for this path and its tags are skipped below instead of being counted as misses.
            ours[path] = declaredNames(*parseFile(doc.get(), path.c_str()));
        } catch (const Exception& e) {
            ++failed;
            std::printf("  not parsed: %s: %s\n", path.c_str(), e.getMessage().c_str());
        }
    }
    Counts counts;
    for (const CtagsTag& tag : ctagsTags({"--language-force=C#"}, paths)) {
        const auto file = ours.find(tag.path);
        if (!kComparedKinds.contains(tag.kind) || file == ours.end())
            continue;
        counts.count(tag.kind, declaresAt(file->second, simpleDeclName(tag.name), tag.line),
                     tag.path + ":" + std::to_string(tag.line) + " " + tag.kind + " " + tag.name);
    }
    return counts;
}

class CParserCSharpPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

TEST_F(CParserCSharpPeer, HandCorpusCompilesAndDeclaresWhatCtagsTags)
{
    olv::testing::TempDir dir;
    const std::string source = dir.path("Shapes.cs").str();
    const std::string marked = dir.path("Tokens.cs").str();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // mcs reads it. Binary mode writes the bytes unchanged.
    std::ofstream(source, std::ios::binary) << kHandCorpus;
    std::ofstream(marked, std::ios::binary) << kMarkedCorpus;
    // MARKED turns on the "#if" branch in the second corpus; PLAIN is a symbol no source tests, so
    // that branch stays out.
    for (const char* define : {"-define:MARKED", "-define:PLAIN"}) {
        const olv::testing::PeerResult compiled = olv::testing::runPeer(
            {"mcs", "-target:library", define, "-out:" + dir.path("Shapes.dll").str(), source, marked});
        // Stops the test at the first refusal, so the parser is never measured against text that
        // is not valid C#.
        ASSERT_EQ(compiled.exitCode, 0) << compiled.out << compiled.err;
    }
    int failed = 0;
    const Counts counts = compareWithCtags({source, marked}, failed);
    counts.print("hand corpus beside ctags");
    EXPECT_EQ(failed, 0);
    // Without this floor, a run in which ctags reported nothing would satisfy the equality below
    // as 0 == 0.
    EXPECT_GE(counts.tagged, 40);
    EXPECT_EQ(counts.found, counts.tagged);
}

TEST_F(CParserCSharpPeer, ExampleSourcesDeclareWhatCtagsTags)
{
    // The SWIG examples ship some sources gzipped: those are unpacked beside the others.
    olv::testing::TempDir dir;
    std::vector<std::string> paths;
    // Runs on across both roots, so unpacked files that share a name get different targets in the
    // one temporary directory.
    int index = 0;
    for (const char* root : {"/usr/share/doc/swig4.0-examples", "/usr/share/gtk-sharp3-examples"}) {
        std::vector<fs::path> found;
        // With an error code, a root that does not exist gives an empty iteration instead of an
        // exception, and the size check after the loop reports it.
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(root, error))
            if (e.is_regular_file() &&
                (e.path().string().ends_with(".cs") || e.path().string().ends_with(".cs.gz")))
                found.push_back(e.path());
        // Directory iteration has no specified order; sorting keeps the numbering of unpacked
        // files and the order of paths the same between runs.
        std::sort(found.begin(), found.end());
        for (const fs::path& path : found) {
            if (path.extension() == ".cs") {
                paths.push_back(path.string());
                continue;
            }
            // stem() drops only the last extension: with index at 3, "runme.cs.gz" becomes
            // "3-runme.cs".
            const std::string target = dir.path(std::to_string(index++) + "-" + path.stem().string()).str();
            std::ofstream(target, std::ios::binary)
                << olv::testing::runPeer({"gzip", "-dc", path.string()}).out;
            paths.push_back(target);
        }
    }
    ASSERT_GE(paths.size(), 150u) << "the SWIG and GTK# examples are missing (scripts/setup)";
    int failed = 0;
    const Counts counts = compareWithCtags(paths, failed);
    counts.print("SWIG and GTK# examples beside ctags");
    EXPECT_EQ(failed, 0);
    // Some misses are tolerated here, unlike in the hand corpus: of 1000 tags, up to 100 may be
    // missing.
    EXPECT_GE(counts.share(), 90.0);
}

} // namespace
} // namespace olv::cparser
