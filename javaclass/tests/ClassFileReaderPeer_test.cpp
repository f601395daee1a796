// The reader's code model against javap: classes compiled here by javac (for Java 8 and for
// the running JDK), the JDK's java.base (every class read, every second one compared) and every
// class of commons-lang3. Per class: the
// package and simple name, the super class, the interfaces, every field and method with its
// types and flags, the imports (the classes named by the descriptors of the pool and of the
// members), and the instruction count of every method's code.
#include "javaclass/JavaModelClasses.h"
#include "javaclass/tests/ClassFileReader.h"
#include "javaclass/tests/JavaBaseClasses.h"
#include "javaclass/tests/JavapListing.h"
#include "javaclass/tests/JdkHome.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Throwable.h"
#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace olv::javaclass {
namespace {

namespace fs = std::filesystem;
using codemodel::ClassC;
using codemodel::MethodC;
using codemodel::VariableC;
using testing::JavapClass;
using testing::JavapMember;

// Every kind of class javac writes: nested, inner, anonymous and local classes, an interface
// with default and static methods, an enum, a record, lambdas, varargs, generics, arrays of
// several dimensions and names beyond ASCII.
const char* const kShapesJava = R"(package demo.shapes;
import java.util.*;
import java.util.function.*;
public class Shapes<T extends Comparable<T>> implements Iterable<T>, java.io.Serializable {
    public static final long serialVersionUID = 1L;
    private final List<T> items = new ArrayList<>();
    protected transient volatile int[][] grid;
    static String[][][] names;
    java.util.Map.Entry<String, Object> entry;
    double café = 1.5;
    public Shapes(T... first) { items.addAll(Arrays.asList(first)); }
    Shapes(int n) { this(); }
    public Iterator<T> iterator() { return items.iterator(); }
    public static int sum(int... values) { int s = 0; for (int v : values) s += v; return s; }
    public <R> List<R> map(Function<? super T, ? extends R> f) { List<R> out = new ArrayList<>(); for (T t : items) out.add(f.apply(t)); return out; }
    synchronized T max() { return items.stream().max(Comparator.naturalOrder()).orElse(null); }
    strictfp double area(double w, float h, long l, short s, byte b, char c, boolean z) { return w * h; }
    native void nothing(Object[][] o, String s);
    abstract static class Base { abstract void run() throws java.io.IOException; protected void step() {} }
    final class Inner extends Base { void run() { step(); items.clear(); } }
    interface Drawable { void draw(); default String label() { return "x" + draw2(); } static int draw2() { return 2; } }
    enum Color implements Drawable { RED, GREEN { public void draw() {} }; public void draw() {} }
    record Point(int x, int y, String ñame) implements Comparable<Point> {
        public int compareTo(Point o) { return Integer.compare(x, o.x); } }
    Runnable task() { Runnable r = new Runnable() { public void run() { items.size(); } }; return () -> r.run(); }
    Object local() { class Local { int v = 3; } return new Local(); }
    static void ünïcödé(Supplier<String>[] suppliers) throws Exception { String s = "" + suppliers.length; }
}
)";

// The same in the default package: classes of no package are classes too.
const char* const kPlainJava =
    R"(public class Plain { Plain next; Plain[][] grid; Plain link(Plain p, Plain[] q) { return p; } }
)";

// Cuts a name after its last '/' or '.'. A '$' stays, so "demo/shapes/Shapes$Inner" becomes
// "Shapes$Inner". A name without a separator, or with its last one at the very start, is returned
// whole.
std::string simpleOf(const std::string& name)
{
    const auto slash = name.find_last_of("/.");
    return slash == std::string::npos || slash == 0 ? name : name.substr(slash + 1);
}

// A descriptor's field type as the model gives it: dimensions, then the simple name or the
// primitive keyword; "void" for V.
struct ExpectedType {
    int dimensions = 0;
    std::string name;
    // Keeps the slashes of the descriptor and stays empty for a primitive type.
    std::string className; // with its package, for the imports
};

// Reads one type and moves the position past it, so repeated calls walk through a parameter list.
// In "([[ILjava/lang/String;)V" a call at 1 gives int with two dimensions and leaves 4; the next
// gives String and leaves 22, the closing parenthesis.
ExpectedType typeAt(const std::string& descriptor, std::size_t& at)
{
    ExpectedType t;
    while (descriptor[at] == '[') {
        ++t.dimensions;
        ++at;
    }
    static const std::map<char, const char*> letters = {
        {'B', "byte"}, {'C', "char"},  {'D', "double"}, {'F', "float"},   {'I', "int"},
        {'J', "long"}, {'S', "short"}, {'V', "void"},   {'Z', "boolean"},
    };
    if (descriptor[at] == 'L') {
        // The class name lies between the 'L' and the ';', and the position moves behind the ';'.
        // The descriptor must be well formed, since a missing ';' is not checked for.
        const auto semicolon = descriptor.find(';', at);
        t.className = descriptor.substr(at + 1, semicolon - at - 1);
        t.name = simpleOf(t.className);
        at = semicolon + 1;
    } else {
        // Looking the letter up with at() throws for one that starts no type, instead of giving an
        // empty name that might pass unnoticed.
        t.name = letters.at(descriptor[at++]);
    }
    return t;
}

// The model's type in the same terms.
std::pair<int, std::string> modelType(const TypeBase* type)
{
    // The model gives no type object where a method returns nothing, so null is read as "void",
    // the name that typeAt gives for V.
    if (!type)
        return {0, "void"};
    // An array type wraps its element type, so each level of the recursion adds one dimension: an
    // array of an array of int comes back as 2 and "int".
    if (auto* array = dynamic_cast<const TypeArray*>(type)) {
        auto [dimensions, name] = modelType(array->getElementType());
        return {dimensions + 1, name};
    }
    // This type holds its dimensions as a number and its name as a token, which the type's own
    // dictionary turns back into text.
    if (auto* written = dynamic_cast<const codemodel::DataTypeC*>(type))
        return {written->getArrayCount(), written->getDictionary()->toString(written->getTypeToken()).str()};
    return {0, type->getName().str()};
}

// Puts both sides into one written form for comparing and for messages: 2 and "int" give
// "int[][]".
std::string typeText(int dimensions, const std::string& name)
{
    std::string out = name;
    for (int i = 0; i < dimensions; ++i)
        out += "[]";
    return out;
}

std::string expectedText(const ExpectedType& t)
{
    return typeText(t.dimensions, t.name);
}

std::string modelText(const TypeBase* type)
{
    const auto [dimensions, name] = modelType(type);
    return typeText(dimensions, name);
}

// Every class named by a descriptor, with its package.
void addClassNames(const std::string& descriptor, std::set<std::string>& out)
{
    // The scan skips parentheses, brackets and primitive letters up to an 'L', then jumps behind
    // the ';', so that an 'L' inside a class name does not start another one.
    // "(ILjava/util/List;J)V" adds just "java/util/List".
    for (std::size_t at = 0; at < descriptor.size();) {
        if (descriptor[at] != 'L') {
            ++at;
            continue;
        }
        const auto semicolon = descriptor.find(';', at);
        if (semicolon == std::string::npos)
            return;
        const std::string name = descriptor.substr(at + 1, semicolon - at - 1);
        const auto slash = name.rfind('/');
        // A class of the default package has no '/' in its name and cannot be imported, so it is
        // left out of the expected set.
        if (slash != std::string::npos && slash > 0)
            out.insert(name);
        at = semicolon + 1;
    }
}

// Compares the reader's model of one class with javap's listing, which also supplies the pool
// entries used to resolve names. The listing, the reader and the file are held by reference and
// must outlive the object. The file's last child must be its class, because the constructor
// dereferences what classOf finds there.
class Comparison {
public:
    Comparison(const JavapClass& javap, ParserCLASS& reader, const codemodel::ObjectFileC& file)
        : m_javap(javap), m_reader(reader), m_file(file), m_class(*testing::classOf(file))
    {}

    std::vector<std::string> run()
    {
        // This step comes first because it sets m_self, which the comparison of the methods needs
        // to recognize constructors.
        names();
        fields();
        methods();
        imports();
        return m_differences;
    }

private:
    void check(bool same, const std::string& what)
    {
        if (!same)
            m_differences.push_back(m_javap.path + ": " + what);
    }
    // The text of a Utf8 entry javap shows.
    std::string utf8(int index) const
    {
        // An index that javap does not list gives an empty text, which then appears as a
        // difference instead of ending the run.
        const auto it = m_javap.pool.find(index);
        return it == m_javap.pool.end() ? std::string() : it->second.second;
    }
    // Follows a Class entry to its name: the value "#12" loses its '#', and entry 12 holds the
    // text. Index 0 or an entry of another kind gives an empty name.
    std::string className(int classIndex) const
    {
        const auto it = m_javap.pool.find(classIndex);
        if (it == m_javap.pool.end() || it->second.first != "Class")
            return {};
        return utf8(std::stoi(it->second.second.substr(1)));
    }

    void names()
    {
        const std::string self = className(m_javap.thisClass);
        m_self = self;
        check(m_class.getName().str() == simpleOf(self), "class name " + m_class.getName().str());
        const auto slash = self.rfind('/');
        // The package is the class's parent in the model. For a class of the default package the
        // cast must give null, which the next check asks for.
        const auto* package = dynamic_cast<codemodel::NamespaceC*>(m_class.getParent());
        if (slash == std::string::npos)
            check(!package, "a class of no package in a package");
        else
            check(package && package->getName().str() == self.substr(0, slash), "package");
        // The super class index is 0 for java.lang.Object, which has none; the model must then
        // give an empty name.
        const std::string base = m_javap.superClass > 0 ? simpleOf(className(m_javap.superClass)) : "";
        check(m_class.getBaseClassName().str() == base, "super class " + m_class.getBaseClassName().str());
        std::vector<std::string> expected;
        for (const std::string& name :
             testing::declaredInterfaces(m_javap.declaration, m_javap.flags & 0x0200))
            expected.push_back(simpleOf(name));
        // A null list of interfaces leaves this vector empty, which matches a declaration that
        // names none. The comparison keeps the order of declaration.
        std::vector<std::string> ours;
        if (const ObjectGroup* list = m_class.getInterfaces())
            for (const Ref<Object>& entry : *list)
                ours.push_back(dynamic_cast<codemodel::ClassInterfaceC&>(*entry).getName().str());
        // javap writes a nested interface with its outer class and a '.': compare simple names.
        for (std::string& name : ours)
            name = simpleOf(name);
        for (std::string& name : expected)
            name = simpleOf(name);
        check(ours == expected, "interfaces");
    }

    // Fields and methods share one list in the listing. A method's descriptor starts with '(' and
    // a field's does not.
    bool isMethod(const JavapMember& m) const { return !m.descriptor.empty() && m.descriptor[0] == '('; }

    void fields()
    {
        // The loop takes javap's fields and looks each one up in the model by name, so the order
        // of the model's fields does not matter.
        for (const JavapMember& m : m_javap.members) {
            // Synthetic fields and an enum's constants are no fields the source declares.
            if (isMethod(m) || (m.flags & 0x1000) || ((m_javap.flags & 0x4000) && (m.flags & 0x4000)))
                continue;
            const String name(m.name);
            // The model finds fields by identifier token, so the name has to go through the
            // dictionary of the reader that built the model.
            VariableC* field = m_class.getField(m_reader.getDictionary()->getIdentifierToken(name.view()));
            const std::string where = "field " + m.name;
            if (!field) {
                check(false, where + " missing");
                continue;
            }
            // typeAt needs a position to move; a field's descriptor is a single type, so it starts
            // at 0 and the end position is not used.
            std::size_t at = 0;
            check(modelText(field->getType()) == expectedText(typeAt(m.descriptor, at)),
                  where + " type " + modelText(field->getType()));
            // Maps the access bits to the model's scope numbers: public (1) is 1, protected (4) is
            // 2, private (2) is 3, and package access, with none of these bits, is 0.
            const int scope = m.flags & 1 ? 1 : m.flags & 4 ? 2 : m.flags & 2 ? 3 : 0;
            check(field->getScope() == scope, where + " scope");
            check(field->hasStaticFlag() == ((m.flags & 0x08) != 0), where + " static");
            check(field->isFinal() == ((m.flags & 0x10) != 0), where + " final");
            check(field->isVolatile() == ((m.flags & 0x40) != 0), where + " volatile");
            check(field->isTransient() == ((m.flags & 0x80) != 0), where + " transient");
        }
    }

    void methods()
    {
        std::vector<const JavapMember*> expected;
        for (const JavapMember& m : m_javap.members)
            if (isMethod(m))
                expected.push_back(&m);
        // The defined methods follow the file's order; the others are members the pool's
        // references named (inherited methods called through this class).
        std::vector<MethodC*> ours;
        // Members that are mere declarations are dropped before pairing, because they have no
        // counterpart among the methods javap lists.
        for (MethodC* m : testing::methodsOf(m_class))
            if (!m->isDeclarationOnly())
                ours.push_back(m);
        // The methods are paired by position, so with different counts the comparison stops here
        // instead of reporting a chain of false differences.
        if (ours.size() != expected.size()) {
            check(false,
                  "method count " + std::to_string(ours.size()) + " vs " + std::to_string(expected.size()));
            return;
        }
        for (std::size_t i = 0; i < ours.size(); ++i)
            method(*ours[i], *expected[i]);
    }

    void method(const MethodC& ours, const JavapMember& javap)
    {
        const std::string where = "method " + javap.header;
        // javap prints a constructor under the full dotted name of its class, while m_self has
        // slashes, so it is converted before the comparison.
        const bool constructor = javap.name == testing::dottedName(m_self);
        const bool initializer = javap.header == "static {};";
        // A constructor has the class's simple name in the model. The static initializer keeps its
        // class file name "<clinit>", though javap shows it without a name.
        if (constructor)
            check(ours.isConstructor() && ours.getName().str() == simpleOf(m_self), where + " constructor");
        else
            check(ours.getName().str() == (initializer ? "<clinit>" : javap.name), where + " name");
        // Starts behind the opening parenthesis; typeAt then moves the position on, parameter by
        // parameter, until the closing one.
        std::size_t at = 1;
        std::vector<std::string> parameters;
        while (javap.descriptor[at] != ')')
            parameters.push_back(expectedText(typeAt(javap.descriptor, at)));
        // Steps over the ')' to the return type, which is read further down with this same
        // position.
        ++at;
        check(ours.getParamCount() == static_cast<int>(parameters.size()), where + " parameter count");
        // A wrong count has been recorded by now; the smaller of the two numbers keeps the loop
        // inside both lists while the shared parameters are still compared.
        for (int p = 0; p < std::min<int>(ours.getParamCount(), static_cast<int>(parameters.size())); ++p) {
            const VariableC* param = ours.getParams()->get(p);
            // The model numbers its parameter names from 1, so the parameter at index 0 is
            // "param_1".
            check(param->getName().str() == "param_" + std::to_string(p + 1), where + " parameter name");
            check(modelText(param->getType()) == parameters[static_cast<std::size_t>(p)],
                  where + " parameter " + modelText(param->getType()));
        }
        check(modelText(ours.getReturnType()) == expectedText(typeAt(javap.descriptor, at)),
              where + " return type");
        // The same mapping of access bits to scope numbers as for the fields.
        const int scope = javap.flags & 1 ? 1 : javap.flags & 4 ? 2 : javap.flags & 2 ? 3 : 0;
        check(ours.getScope() == scope, where + " scope");
        // Pairs the access bits of the class file with the model's own flags. 0x40 and 0x80 are
        // left out: on a method they mean bridge and varargs, not volatile and transient as on a
        // field.
        const std::pair<unsigned, std::uint32_t> bits[] = {
            {0x0008, MethodC::kStatic}, {0x0010, MethodC::kFinal},    {0x0020, MethodC::kSynchronized},
            {0x0100, MethodC::kNative}, {0x0400, MethodC::kAbstract}, {0x0800, MethodC::kStrict},
        };
        for (const auto& [access, flag] : bits)
            check(ours.hasFlag(flag) == ((javap.flags & access) != 0),
                  where + " flag " + std::to_string(access));
        // Starts at -1 so that a method without code stays distinct from one whose block is empty.
        int instructions = -1;
        // The instructions are not direct children of the method: the block that holds them is an
        // element of a child vector, so the search goes down two levels.
        for (int c = 0; c < ours.getChildCount(); ++c)
            if (auto* attributes = dynamic_cast<ObjectVector*>(ours.getChild(c)))
                for (const Ref<Object>& o : *attributes)
                    if (auto* block = dynamic_cast<JavaAsmBlockC*>(o.get()))
                        instructions = block->getChildCount();
        // An abstract or native method lists no instructions and becomes -1 here as well, so the
        // two sides agree when the model has no block.
        const int theirs = javap.code.empty() ? -1 : static_cast<int>(javap.code.size());
        check(instructions == theirs,
              where + " instructions " + std::to_string(instructions) + " vs " + std::to_string(theirs));
    }

    void imports()
    {
        std::set<std::string> expected;
        // A NameAndType value looks like "#12:#34". The ':' is at 3, so the text from 5 on is
        // "34", the index of the descriptor whose class names are added.
        for (const auto& [index, entry] : m_javap.pool)
            if (entry.first == "NameAndType")
                addClassNames(utf8(std::stoi(entry.second.substr(entry.second.find(':') + 2))), expected);
        // Descriptors of the class's own members are added too, since a member that no code refers
        // to need not have a NameAndType entry.
        for (const JavapMember& m : m_javap.members)
            addClassNames(m.descriptor, expected);
        const std::vector<std::string> list = testing::importsOf(m_file);
        // The set drops repeated names, so a smaller size than the list's reveals an import made
        // twice. It also makes the comparison independent of the order of the imports.
        const std::set<std::string> ours(list.begin(), list.end());
        check(ours.size() == list.size(), "an import twice");
        check(ours == expected,
              "imports (" + std::to_string(ours.size()) + " vs " + std::to_string(expected.size()) + ")");
    }

    const JavapClass& m_javap;
    ParserCLASS& m_reader;
    const codemodel::ObjectFileC& m_file;
    const ClassC& m_class;
    // The class's internal name with slashes, as the pool has it; set by names().
    std::string m_self;
    std::vector<std::string> m_differences;
};

class ClassFileReaderPeer : public ::testing::Test {
protected:
    // Registration runs once, before the suite's first test creates a reader.
    static void SetUpTestSuite() { testing::registerReaderClasses(); }

    // Runs javap once over all the files and compares each class as its listing ends. javap
    // runs inside a Java process that hands its listing over whole, as UTF-8: its own output
    // to a pipe costs more than the listing.
    static void compareWithJavap(const std::vector<fs::path>& files)
    {
        std::vector<std::string> argv = {"javap", "-v", "-p"};
        for (const auto& f : files)
            argv.push_back(f.string());
        const auto result = olv::testing::runJdkTools({argv}).front();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> differences;
        std::size_t compared = 0;
        // The callback handles one class at a time, so the parsed listings need not be kept
        // together in memory. Files and listings are paired by order.
        testing::forEachJavapClass(result.out, [&](const JavapClass& javap) {
            // Keeps the index inside the list of files should the listing hold more classes than
            // were asked for.
            if (compared >= files.size())
                return;
            // The counter moves on before the file is parsed, so a class that fails does not shift
            // the pairs after it.
            const fs::path& file = files[compared++];
            const std::vector<std::uint8_t> bytes = readFileBytes(String(file.string()));
            testing::ReaderRun run(bytes);
            // The reader's own model, as it reads the file; decompiling it into source is the
            // decompiler's test.
            run.reader().setDecompiling(false);
            // A format error is recorded for its file and the run goes on with the next class.
            // Exceptions of other types are not caught here.
            try {
                Ref<codemodel::ObjectFileC> model = run.parse(file.filename().c_str());
                if (!model) {
                    differences.push_back(file.string() + ": no model");
                    return;
                }
                for (auto& d : Comparison(javap, run.reader(), *model).run())
                    differences.push_back(std::move(d));
            } catch (const EFormat& e) {
                differences.push_back(file.string() + ": " + e.getMessage().str());
            }
        });
        // Fails when the listing ended early, because the files without a listing would otherwise
        // go uncompared unnoticed.
        EXPECT_EQ(compared, files.size());
        // Prints the first 40 differences at most; the line after the loop gives the total.
        for (std::size_t i = 0; i < std::min<std::size_t>(differences.size(), 40); ++i)
            ADD_FAILURE() << differences[i];
        EXPECT_TRUE(differences.empty()) << differences.size() << " differences";
    }
};

TEST_F(ClassFileReaderPeer, ClassesCompiledByJavac)
{
    olv::testing::TempDir dir;
    dir.write("src/demo/shapes/Shapes.java", kShapesJava);
    dir.write("src/Plain.java", kPlainJava);
    const std::string src = dir.path("src").str();
    std::vector<fs::path> files;
    // Records came after Java 8: the old release compiles the class without one.
    dir.write("old/demo/shapes/Shapes.java",
              String(std::string(kShapesJava)
                         .replace(std::string(kShapesJava).find("    record Point"),
                                  std::string(kShapesJava).find("    Runnable task") -
                                      std::string(kShapesJava).find("    record Point"),
                                  "")));
    auto javac = [](std::vector<std::string> args) {
        std::vector<std::string> argv = olv::testing::quickJdkTool("javac");
        argv.insert(argv.end(), args.begin(), args.end());
        olv::testing::runPeer(argv);
    };
    // The source has names such as café and ünïcödé, so the encoding is given explicitly instead
    // of being left to the platform's default. Plain.java is the same file in both compilations.
    javac({"-encoding", "UTF-8", "--release", "8", "-d", dir.path("java8").str(),
           dir.path("old/demo/shapes/Shapes.java").str(), src + "/Plain.java"});
    javac({"-encoding", "UTF-8", "-d", dir.path("current").str(), src + "/demo/shapes/Shapes.java",
           src + "/Plain.java"});
    // The two output directories hold classes of the same names, so both sets are collected by
    // path and compared side by side.
    files = testing::classFilesBelow(dir.path("java8").str());
    for (auto& f : testing::classFilesBelow(dir.path("current").str()))
        files.push_back(f);
    // A lower bound that catches a compilation that wrote too little, before the comparison can
    // pass on a short list.
    ASSERT_GE(files.size(), 18u);
    compareWithJavap(files);
}

TEST_F(ClassFileReaderPeer, EveryClassOfJavaBase)
{
    const std::vector<fs::path>& all = testing::javaBaseClassFiles();
    ASSERT_GT(all.size(), 3000u);
    // Every class is read; every second one in path order is also compared with javap, which
    // takes most of the time (the benchmark reads them all beside javap). A dropped model is
    // let go, though its classes name themselves ("Self.class", a method throwing its class).
    std::vector<fs::path> sample;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The weak reference is declared outside the inner block, so it can be asked after the
        // reader and the file are gone.
        Weak<ClassC> model;
        {
            testing::ReaderRun run(readFileBytes(String(all[i].string())));
            // Declared before the macro so that the result of the parse outlives the statement
            // inside it.
            Ref<codemodel::ObjectFileC> file;
            ASSERT_NO_THROW(file = run.parse()) << all[i];
            ASSERT_NE(file, nullptr) << all[i];
            model = testing::classOf(*file);
        }
        // Both owners were released at the end of the block above. A model that can still be
        // reached here is held by a cycle of references within itself.
        if (model.get())
            kept.push_back(all[i].string());
        if (i % 2 == 0)
            sample.push_back(all[i]);
    }
    // The message asks for the first name only when there is one, because front() must not be
    // called on an empty vector.
    EXPECT_EQ(kept.size(), 0u) << "models kept alive, the first " << (kept.empty() ? "" : kept.front());
    compareWithJavap(sample);
}

TEST_F(ClassFileReaderPeer, EveryClassOfCommonsLang)
{
    olv::testing::TempDir dir;
    // The test needs the unzip tool and the commons-lang3 jar installed at this path. The
    // temporary directory has to live until the comparison ends, since the files are read from it.
    olv::testing::runPeer({"unzip", "-q", "/usr/share/java/commons-lang3.jar", "-d", dir.path().str()});
    const std::vector<fs::path> all = testing::classFilesBelow(dir.path().str());
    // Makes sure the archive was really unpacked, so that the comparison does not run on an empty
    // or tiny list.
    ASSERT_GT(all.size(), 100u);
    compareWithJavap(all);
}

} // namespace
} // namespace olv::javaclass
