// The viewer's record trees and the decoder's instructions against javap: classes compiled
// here by javac (for Java 8 and for the running JDK), and fixed samples of the JDK's own
// java.base taken from its lib/modules with jimage. javap is slow, so it runs once over all
// the classes of a test.
#include "javaclass/BytecodeDecoder.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ViewerCLASS.h"
#include "javaclass/tests/ClassFileTree.h"
#include "javaclass/tests/JavaBaseClasses.h"
#include "javaclass/tests/JavapListing.h"
#include "javaclass/tests/JdkHome.h"

#include "binformats/ParserByteArray.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace olv::javaclass {
namespace {

namespace fs = std::filesystem;
using testing::ClassFileTree;
using testing::declaredInterfaces;
using testing::JavapClass;
using testing::JavapMember;
using testing::parseJavap;

// Sources that give javac's class files every feature the reader meets.
const char* const kMembersJava = R"(package demo;
import java.util.function.Supplier;
public class Members implements Runnable, Comparable<Members> {
    public int a; protected long b = 1234567890123L; private double c = 2.5; int d;
    static final String S = "x\u00e9\t"; transient volatile int t; public static final float F = 1.5f;
    public Members() {}
    protected Members(int x) { a = x; }
    private void p() {}
    void pkg() {}
    public synchronized void run() { int i = 0; i += 1000; String s = "a" + i + c; Supplier<String> f = () -> s + a; f.get(); }
    public int compareTo(Members o) { return Integer.compare(a, o.a); }
    static native void n();
    int table(int x) { switch (x) { case 1: return 10; case 2: return 20; case 3: return 30; default: return -1; } }
    int lookup(int x) { switch (x) { case -100: return 1; case 0: return 2; case 1000000: return 3; default: return 4; } }
    int tryCatch(String s) { try { return Integer.parseInt(s); } catch (NumberFormatException e) { return -1; } finally { a++; } }
    class Inner { int g() { return a; } }
    static class Nested { long h(long x) { return x & 0xffL | 3L; } }
    interface Shape { double area(); default String name() { return "shape"; } }
    enum Color { RED, GREEN }
    String text(Object o) { return o instanceof String ? (String) o : String.valueOf(o); }
    long[][] arrays() { long[][] m = new long[3][4]; int[] i = new int[2]; Object[] o = new Object[1]; return m; }
}
)";

// More than 256 locals (wide loads and stores) and a loop too long for a 16-bit goto.
std::string bigJava()
{
    std::ostringstream s;
    s << "package demo;\npublic class Big {\n  static int locals() {\n    int v0 = 1;\n";
    // The loop writes v1 to v299, which with v0 makes 300 int locals. The method is static and
    // takes no parameters, so v0 sits in slot 0 and the slots from 256 on no longer fit the
    // one-byte index of a plain iload or istore.
    for (int i = 1; i < 300; ++i)
        s << "    int v" << i << " = v" << i - 1 << " + 1;\n";
    s << "    return v299;\n  }\n  static int far(int n) {\n    int x = 0;\n    for (int k = 0; k < n; k++) "
         "{\n";
    // Here n, x and k are in slots 0, 1 and 2, so one "x += k" compiles to four one-byte
    // instructions: load, load, add, store. 9000 of them make 36000 bytes, more than the 32767 a
    // signed 16-bit branch can span but still under the 65535 bytes a method may have.
    for (int i = 0; i < 9000; ++i)
        s << "      x += k;\n";
    s << "    }\n    return x;\n  }\n}\n";
    return s.str();
}

// --- our side, in javap's notation ------------------------------------------------------

const char* kindName(int tag)
{
    // Tags of the constant pool with the kind names javap prints. pool() compares the names as
    // text, so the spelling matters; a tag not listed here gives "?" and shows up as a kind
    // difference.
    static const std::map<int, const char*> names = {
        {1, "Utf8"},           {3, "Integer"},
        {4, "Float"},          {5, "Long"},
        {6, "Double"},         {7, "Class"},
        {8, "String"},         {9, "Fieldref"},
        {10, "Methodref"},     {11, "InterfaceMethodref"},
        {12, "NameAndType"},   {15, "MethodHandle"},
        {16, "MethodType"},    {17, "Dynamic"},
        {18, "InvokeDynamic"}, {19, "Module"},
        {20, "Package"},
    };
    const auto it = names.find(tag);
    return it == names.end() ? "?" : it->second;
}

// javap's escapes of a Utf8 text: the usual backslash forms, \uXXXX for other controls.
std::string escaped(const String& modifiedUtf8)
{
    // A class file stores modified UTF-8, which writes U+0000 and the characters beyond U+FFFF in
    // its own way. Decoding comes first, so that the loop below can work on the bytes of the
    // decoded text.
    const std::string text = binformats::ParserByteArray::decodeUtf8(
                                 std::span(reinterpret_cast<const std::uint8_t*>(modifiedUtf8.c_str()),
                                           static_cast<std::size_t>(modifiedUtf8.length())))
                                 .str();
    std::string out;
    // javap's lines end without blanks, so a value's trailing blanks are not seen.
    const std::size_t end = text.find_last_not_of(' ') + 1;
    // For a text that is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the loop does not run and the result is empty.
    for (std::size_t i = 0; i < end; ++i) {
        // The cast matters where char is signed: a byte such as 0xc3 would otherwise be negative,
        // pass the test for less than 0x20 and be written as a control character.
        const auto c = static_cast<unsigned char>(text[i]);
        // The cases with a short escape end in continue, which leaves the switch and goes on to
        // the next byte. Other bytes reach the range tests after it.
        switch (c) {
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '"':
            out += "\\\"";
            continue;
        case '\'':
            out += "\\'";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += String::format("\\u%04x", c).str();
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            out += String::format("\\u%04x", static_cast<unsigned char>(text[i + 1])).str(); // U+0080..U+009F
            ++i;
        } else if (text.compare(i, 3, "\xef\xbf\xbd") == 0) {
            out += '?'; // an unpaired surrogate: javap's output encoder writes '?'
            i += 2;
        } else {
            // Other bytes are copied one at a time, so a longer UTF-8 sequence such as C3 A9 comes
            // out unchanged.
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reads a number from a record by its field name. The result has 64 bits; callers narrow it to the
// width and sign that the field has in the class file.
std::int64_t field(const ObjectVector& entry, const char* name)
{
    return testing::valueOf(entry, name);
}

// Writes a pool index held in a field as javap does: 12 becomes "#12".
std::string ref(const ObjectVector& e, const char* name)
{
    return "#" + std::to_string(field(e, name));
}

// The value of a pool entry as javap writes it; numbers of both float kinds are compared by
// value instead (see sameFloat).
std::string valueText(const ClassFileTree& tree, int index)
{
    // The entry is dereferenced unchecked, so the index must hold one. pool() skips the empty
    // slots before it calls this function.
    const ObjectVector& e = *tree.entry(index);
    const int tag = tree.tag(index);
    // Narrowing to unsigned keeps the low half of a Long from being sign-extended over the high
    // half when the two are joined.
    const auto u32 = [&](const char* name) {
        return static_cast<std::uint32_t>(field(e, name));
    };
    switch (tag) {
    case 1:
        return escaped(tree.utf8(index));
    case 3:
        // The four bytes are an Integer's two's complement value: 0xffffffff is written as -1.
        return std::to_string(static_cast<std::int32_t>(u32("bytes")));
    case 5:
        // The halves are joined as unsigned and only then read as signed. For 1234567890123 the
        // high half is 287 and the low half 1912276171, and the text is "1234567890123l".
        return std::to_string(
                   static_cast<std::int64_t>((std::uint64_t(u32("high_bytes")) << 32) | u32("low_bytes"))) +
               "l";
    case 7:
    case 19:
    case 20:
        return ref(e, "name_index");
    case 8:
        return ref(e, "string_index");
    case 16:
        return ref(e, "descriptor_index");
    case 9:
    case 10:
    case 11:
        return ref(e, "class_index") + "." + ref(e, "name_and_type_index");
    case 12:
        return ref(e, "name_index") + ":" + ref(e, "descriptor_index");
    case 15:
        return std::to_string(field(e, "reference_kind")) + ":" + ref(e, "reference_index");
    case 17:
    case 18:
        // The first number is an index into the BootstrapMethods attribute, not into the pool, but
        // javap puts a '#' before it as well, as in "#0:#12".
        return ref(e, "bootstrap_method_attr_index") + ":" + ref(e, "name_and_type_index");
    // Float and Double, tags 4 and 6, have no case here because pool() sends them to sameFloat.
    default:
        return "?";
    }
}

// Parses javap's decimal text back into a number of the same width and compares the numbers, since
// two correct printers may choose different digits for one value.
bool sameFloat(const ClassFileTree& tree, int index, const std::string& javap)
{
    const ObjectVector& e = *tree.entry(index);
    // "2.5d" becomes "2.5". "NaNf" and "Infinityd" lose their suffix too, and strtof and strtod
    // read what is left.
    const std::string number = javap.substr(0, javap.size() - 1); // without the f or d
    if (tree.tag(index) == 4) {
        const auto ours = std::bit_cast<float>(static_cast<std::uint32_t>(field(e, "bytes")));
        const float theirs = std::strtof(number.c_str(), nullptr);
        // NaN is unequal to itself and needs its own test, which ignores the payload bits. The
        // sign is compared separately because == takes 0.0 and -0.0 for equal.
        return std::isnan(ours) ? std::isnan(theirs)
                                : ours == theirs && std::signbit(ours) == std::signbit(theirs);
    }
    // A Double is stored as two 32-bit halves: 2.5 has the high half 0x40040000 and the low half
    // 0.
    const auto bits = (std::uint64_t(field(e, "high_bytes")) << 32) | std::uint64_t(field(e, "low_bytes"));
    const auto ours = std::bit_cast<double>(bits);
    const double theirs = std::strtod(number.c_str(), nullptr);
    return std::isnan(ours) ? std::isnan(theirs)
                            : ours == theirs && std::signbit(ours) == std::signbit(theirs);
}

// Turns a class file's internal name into the form javap declares: "java/lang/Runnable" becomes
// "java.lang.Runnable".
std::string dotted(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

// javap names the wide forms of the local instructions with "_w"; ours are the plain ones.
std::string plainMnemonic(const std::string& javap)
{
    // These are opcodes of their own whose names really end in "_w", so they keep it. Another name
    // loses the ending: "iload_w" becomes "iload", while "goto_w" stays.
    static const std::vector<std::string> realWide = {"goto_w", "jsr_w", "ldc_w", "ldc2_w"};
    if (javap.size() > 2 && javap.ends_with("_w") &&
        std::find(realWide.begin(), realWide.end(), javap) == realWide.end())
        return javap.substr(0, javap.size() - 2);
    return javap;
}

// Compares one class of javap's listing with the record tree of the same file. Differences are
// collected as text instead of asserted, so one run can report many of them. The listing and the
// tree are held by reference and must outlive the object.
class Comparison {
public:
    Comparison(const JavapClass& javap, const ObjectByteArray& tree)
        : m_javap(javap), m_root(tree), m_tree(tree)
    {}

    std::vector<std::string> run()
    {
        header();
        pool();
        members();
        // Attributes are compared as a list of names in file order, so a missing, extra or moved
        // one counts. Their contents are not compared here.
        std::vector<std::string> ours;
        for (const auto& a : m_tree.attributes())
            ours.push_back(a.name.str());
        check(ours == m_javap.attributes, "class attributes");
        return m_differences;
    }

private:
    void check(bool same, const std::string& what)
    {
        if (!same)
            m_differences.push_back(m_javap.path + ": " + what);
    }
    int classValue(const char* name) const
    {
        return static_cast<int>(testing::valueOf(m_tree.classHeader(), name));
    }

    void header()
    {
        // The version numbers belong to the root record, while the flags and the class indexes are
        // in the class header that classValue reads.
        const auto version = [&](const char* name) {
            return static_cast<int>(testing::valueOf(m_root, name));
        };
        check(m_javap.minor == version("minor_version") && m_javap.major == version("major_version"),
              "version");
        check(m_javap.flags == static_cast<unsigned>(classValue("access_flags")), "class flags");
        check(m_javap.thisClass == classValue("this_class"), "this_class");
        check(m_javap.superClass == classValue("super_class"), "super_class");
        const std::vector<int> interfaces = m_tree.interfaces();
        check(m_javap.interfaces == static_cast<int>(interfaces.size()), "interface count");
        std::vector<std::string> names;
        // An interface index leads to a Class entry, whose name_index leads to the Utf8 text; that
        // name is then dotted to match the declaration.
        for (int i : interfaces)
            names.push_back(
                dotted(m_tree.utf8(static_cast<int>(field(*m_tree.entry(i), "name_index"))).str()));
        // Bit 0x0200 marks an interface. Its declaration lists the interfaces it inherits from
        // after "extends" instead of "implements", so declaredInterfaces is told which kind it
        // has.
        const bool isInterface = (classValue("access_flags") & 0x0200) != 0;
        check(names == declaredInterfaces(m_javap.declaration, isInterface), "interfaces");
    }

    void pool()
    {
        int entries = 0;
        // Slot 0 of a constant pool is unused, so the indexes start at 1.
        for (int index = 1; index < m_tree.poolCount(); ++index) {
            // A Long or Double takes two slots and the second holds nothing: after a Long at #7
            // the next entry is #9. Such gaps must not count as entries.
            if (!m_tree.entry(index))
                continue;
            ++entries;
            const auto it = m_javap.pool.find(index);
            const std::string where = "#" + std::to_string(index);
            if (it == m_javap.pool.end()) {
                check(false, where + " missing in javap");
                continue;
            }
            const int tag = m_tree.tag(index);
            check(it->second.first == kindName(tag),
                  where + " kind " + kindName(tag) + " vs " + it->second.first);
            const bool same = tag == 4 || tag == 6 ? sameFloat(m_tree, index, it->second.second)
                                                   : valueText(m_tree, index) == it->second.second;
            check(same, where + " value " +
                            (tag == 4 || tag == 6 ? std::string("(float)") : valueText(m_tree, index)) +
                            " vs " + it->second.second);
        }
        // The loop finds entries that javap lacks; comparing the counts also finds entries that
        // only javap has.
        check(entries == static_cast<int>(m_javap.pool.size()), "pool entry count");
    }

    void members()
    {
        // Fields go before methods, the order in which javap lists them, because the two lists are
        // paired by position.
        std::vector<ClassFileTree::Member> ours = m_tree.fields();
        for (auto& m : m_tree.methods())
            ours.push_back(std::move(m));
        // With different counts the pairs would no longer belong together and the index could run
        // past javap's list, so the members are left uncompared.
        if (ours.size() != m_javap.members.size()) {
            check(false, "member count");
            return;
        }
        // The full dotted name of the class, such as "demo.Members", which javap prints in place
        // of a constructor's name.
        const std::string self =
            dotted(m_tree.utf8(static_cast<int>(field(*m_tree.entry(classValue("this_class")), "name_index")))
                       .str());
        for (std::size_t i = 0; i < ours.size(); ++i)
            member(ours[i], m_javap.members[i], self);
    }

    void member(const ClassFileTree::Member& ours, const JavapMember& javap, const std::string& self)
    {
        const std::string where = "member " + javap.header;
        const std::string name = ours.name.str();
        // Two names differ by notation: "<init>" is listed under the class name, and "<clinit>"
        // has no name at all, just the header "static {};".
        const bool sameName = name == javap.name || (name == "<init>" && javap.name == self) ||
                              (name == "<clinit>" && javap.header == "static {};");
        check(sameName, where + " name " + name);
        check(ours.descriptor.str() == javap.descriptor, where + " descriptor");
        check(ours.flags == javap.flags, where + " flags");
        std::vector<std::string> attributes;
        for (const auto& a : ours.attributes)
            attributes.push_back(a.name.str());
        check(attributes == javap.attributes, where + " attributes");
        // A native or abstract method has no Code attribute, so no instructions are compared for
        // it.
        for (const auto& a : ours.attributes)
            if (a.name == "Code")
                code(a.data, javap, where);
    }

    void code(std::span<const std::uint8_t> data, const JavapMember& javap, const std::string& where)
    {
        Ref<VectorObject> list = BytecodeDecoder().decodeAll(testing::codeOf(data));
        // Offset and mnemonic are compared, not the operands. An instruction decoded with the
        // wrong length still shows, because the offsets after it shift.
        std::vector<std::pair<int, std::string>> ours;
        for (const Ref<Object>& o : *list) {
            const auto* i = dynamic_cast<const Instruction*>(o.get());
            ours.emplace_back(i->getPc(), i->getType()->getName().str());
        }
        std::vector<std::pair<int, std::string>> theirs;
        for (const auto& [pc, mnemonic] : javap.code)
            theirs.emplace_back(pc, plainMnemonic(mnemonic));
        check(ours == theirs, where + " code");
    }

    const JavapClass& m_javap;
    const ObjectByteArray& m_root;
    ClassFileTree m_tree;
    std::vector<std::string> m_differences;
};

Ref<ObjectByteArray> view(const fs::path& file)
{
    auto viewer = make<ViewerCLASS>();
    viewer->setSource(make<MemoryInputStream>(readFileBytes(String(file.string()))).get());
    return ref_cast<ObjectByteArray>(viewer->parse(String(file.string())));
}

// Parses and decodes; answers the tree.
Ref<ObjectByteArray> viewAndDecode(const fs::path& file)
{
    Ref<ObjectByteArray> tree = view(file);
    // A null tree means the viewer did not take the file for a class. The throw turns that into a
    // test failure that names the file.
    if (!tree)
        throw std::runtime_error("not a class file: " + file.string());
    // The decoded instructions are dropped: this pass is there to let a decoding error surface as
    // an exception.
    for (const auto& method : ClassFileTree(*tree).methods())
        for (const auto& a : method.attributes)
            if (a.name == "Code")
                BytecodeDecoder().decodeAll(testing::codeOf(a.data));
    return tree;
}

class ClassFilePeer : public ::testing::Test {
protected:
    // The classes are registered once, before the first test of the suite parses a file.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerJavaClassClasses();
    }

    // Runs javap once on all the files and compares each class.
    static void compareWithJavap(const std::vector<fs::path>& files)
    {
        // Inside a Java process that hands the listing over whole, as UTF-8: javap's own output
        // to a pipe costs more than the listing.
        std::vector<std::string> argv = {"javap", "-v", "-c", "-p"};
        // The order of the arguments is the order of the listing, and the comparison below pairs
        // files and classes by position.
        for (const auto& f : files)
            argv.push_back(f.string());
        const auto result = olv::testing::runJdkTools({argv}).front();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::vector<JavapClass> classes = parseJavap(result.out);
        // This has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(classes.size(), files.size());
        std::vector<std::string> differences;
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].string());
            Ref<ObjectByteArray> tree = viewAndDecode(files[i]);
            for (auto& d : Comparison(classes[i], *tree).run())
                differences.push_back(std::move(d));
        }
        // One systematic error can give thousands of differences, so at most 40 are printed; the
        // check after the loop reports the full number.
        for (std::size_t i = 0; i < std::min<std::size_t>(differences.size(), 40); ++i)
            ADD_FAILURE() << differences[i];
        EXPECT_TRUE(differences.empty()) << differences.size() << " differences";
    }
};

TEST_F(ClassFilePeer, ClassesCompiledByJavac)
{
    olv::testing::TempDir dir;
    dir.write("src/demo/Members.java", kMembersJava);
    dir.write("src/demo/Big.java", String(bigJava()));
    const std::string src = dir.path("src").str();
    // The long method takes javac a while: it is compiled once.
    const auto javac = [](const std::vector<std::string>& args) {
        std::vector<std::string> argv = olv::testing::quickJdkTool("javac");
        argv.insert(argv.end(), args.begin(), args.end());
        olv::testing::runPeer(argv);
    };
    // The same source is compiled twice because the code differs by target: for Java 8 javac joins
    // strings with StringBuilder, while from Java 9 on it uses invokedynamic.
    javac({"--release", "8", "-d", dir.path("java8").str(), src + "/demo/Members.java"});
    javac({"-d", dir.path("current").str(), src + "/demo/Members.java", src + "/demo/Big.java"});
    std::vector<fs::path> files = testing::classFilesBelow(dir.path("java8").str());
    for (auto& f : testing::classFilesBelow(dir.path("current").str()))
        files.push_back(f);
    // Members gives five files: itself, Inner, Nested, Shape and Color. Two compilations make ten,
    // and Big, compiled just once, is the eleventh.
    ASSERT_EQ(files.size(), 11u);
    compareWithJavap(files);
}

TEST_F(ClassFilePeer, JavaBaseOfTheJdk)
{
    const std::vector<fs::path>& all = testing::javaBaseClassFiles();
    // Guards against an extraction that yields few files or none, with which the loops below would
    // pass without testing much.
    ASSERT_GT(all.size(), 3000u);
    // Fixed samples in path order: every 10th class shown and decoded, every 150th also
    // compared with javap. The benchmark reads them all.
    for (std::size_t i = 0; i < all.size(); i += 10) {
        SCOPED_TRACE(all[i].string());
        ASSERT_NO_THROW(viewAndDecode(all[i]));
    }
    // With more than 3000 classes, a step of 150 gives javap at least 21 of them.
    std::vector<fs::path> sample;
    for (std::size_t i = 0; i < all.size(); i += 150)
        sample.push_back(all[i]);
    compareWithJavap(sample);
}

} // namespace
} // namespace olv::javaclass
