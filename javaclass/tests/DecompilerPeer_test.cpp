// The decompiler against javac and java. The programs of testing/java/programs (each a main that
// prints what it computes) are compiled by javac with -g, with -g:none and for Java 8; every
// class file is decompiled into the source "View Formatted" shows, compiled again by javac and
// run beside the original: each program must print the same and end with the same status.
// Beside them, a table of small classes, one construct each: its decompiled source must write
// the construct as Java does and compile. All compiles and runs share one virtual machine.
#include "javaclass/tests/DecompiledSource.h"

#include "testing/JdkToolRuns.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace olv::javaclass {
namespace {

namespace fs = std::filesystem;

// Both the folder corpus() scans and the prefix of each path given to javac. A file's stem serves
// as its class name for java and for the class file's path, so a program's main class is named
// after its file and lies in no package.
const std::string kPrograms = std::string(OLV_JAVA_TESTING_DIR) + "/programs";

// One way of compiling the programs. Its name is the folder under the temporary root, the key into
// the corpus's maps and the end of the test's name, so it must be unique and hold only what a
// gtest name may: letters, digits and underscores.
struct Variant {
    const char* name;
    std::vector<std::string> flags;
};

// A flag with a separate value takes two elements, as --release and 8 do, because each element
// becomes one argument of javac. The order of the variants is also the order in which corpus()
// lays out the runs and reads them back.
const Variant kVariants[] = {{"Debug", {"-g"}}, {"NoDebug", {"-g:none"}}, {"Java8", {"--release", "8"}}};

// One construct: a class named after the row, javac's flags for it, what its decompiled source
// must hold and must not hold (compared with all white space taken out).
struct Row {
    const char* name;
    const char* flags;
    // All rows with the same flags go through a single javac call, so one source with an error
    // fails the setup for both test suites.
    const char* source;
    // Each piece is looked for on its own, anywhere in the source and in no order. A piece may
    // stop short: "break label" also matches a label with more characters after it.
    std::vector<const char*> present;
    // Searched over the whole source, so a short piece forbids much: "/" in the row Names rules
    // out comments as well as class names written with slashes.
    std::vector<const char*> absent;
};

// googletest finds this overload through the namespace of Row and prints the parameter with it.
// Without it a failing test would show the bytes of the struct instead of the row's name.
void PrintTo(const Row& r, std::ostream* out)
{
    *out << r.name;
}

std::string squeezed(const std::string& text)
{
    std::string out;
    // The cast is needed because isspace is undefined for negative values other than EOF, which
    // bytes above 127 become where char is signed.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// Rows compiled with -g expect the local names of the source; those with -g:none expect made-up
// ones such as param_1 and var_2, as the class file holds no names for locals. Names is the one
// row in a package, and corpus() gives it a path of its own; another row with a package would need
// the same.
const Row kRows[] = {
    // The reader: kinds and modifiers of classes and inner classes, bodiless abstract and native
    // methods, no synthetic members, the class's members only, Java's names.
    {"Kinds",
     "-g:none",
     "public class Kinds {\n"
     "  interface Shape { double area(); default String label() { return \"shape\"; } }\n"
     "  static abstract class Base implements Shape { abstract int sides(); public native int id(); }\n"
     "  static final class Square extends Base { public double area() { return 4; } int sides() { return 4; "
     "} }\n"
     "  enum Color { RED, GREEN }\n"
     "  private static class Hidden {}\n"
     "  protected interface Marker {}\n"
     "}\n",
     {"interface Shape", "default String label()", "static abstract class Base", "abstract int sides();",
      "public native int id();", "static final class Square extends Kinds.Base", "enum Color { RED, GREEN;",
      "private static class Hidden", "protected interface Marker"},
     {"values()", "valueOf(", "$VALUES", "abstract int sides() {"}},
    {"Inherited",
     "-g:none",
     "public class Inherited {\n"
     "  static class Base { int in = 1; int get() { return in; } }\n"
     "  static class Sub extends Base { int twice() { return in * 2 + get(); } }\n"
     "}\n",
     {"static class Sub extends Inherited.Base { int twice()", "int in = 1;"},
     {"Sub extends Inherited.Base { int in"}},
    {"Names",
     "-g:none",
     "package rows.names;\n"
     "import java.util.ArrayList;\n"
     "import java.util.List;\n"
     "public class Names {\n"
     "  static class State { int n; }\n"
     "  static int[][] grid = new int[2][3];\n"
     "  static String[] words;\n"
     "  static { words = new String[3]; for (int i = 0; i < 3; i++) words[i] = \"w\" + i; }\n"
     "  private int value;\n"
     "  class Inner { int read() { return value; } }\n"
     "  List<String> names() { List<String> out = new ArrayList<>(); out.add(\"x\" + new State().n); return "
     "out; }\n"
     "  int viaInner() { return new Inner().read(); }\n"
     "  byte[] bytes() { return new byte[4]; }\n"
     "  List<String> none() { return java.util.Collections.emptyList(); }\n"
     "}\n",
     {"package rows.names;", "import java.util.ArrayList;", "import java.util.List;", "static int[][] grid",
      "static String[] words", "static {", "new Names.State()", "new Names.Inner()", "byte[] bytes()",
      "Names.this.value", "return Collections.emptyList();"},
     {"/", "$", "this$0", "access$"}},
    // The decompiler: structure.
    {"Loops",
     "-g",
     "import java.util.List;\n"
     "public class Loops {\n"
     "  static int run(int[] a, List<String> names) {\n"
     "    int s = 0;\n"
     "    int i = 0;\n"
     "    while (i < 3) { s += i; i++; }\n"
     "    do { s -= 2; } while (s > 100);\n"
     "    for (int k = 0; k < a.length; k++) s += a[k];\n"
     "    for (int v : a) s += v;\n"
     "    for (String n : names) s += n.length();\n"
     "    outer:\n"
     "    for (int x = 0; x < 3; x++)\n"
     "      for (int y = 0; y < 3; y++) { if (y == x) continue outer; if (x + y > 3) break outer; s++; }\n"
     "    return s;\n"
     "  }\n"
     "}\n",
     {"do", "while (s > 100);", "for (int k = 0;k < a.length;k++)", "for (int v : a)",
      "for (String n : names)", "break label"},
     {"goto", "while (true)", "(s -= 2) > 100"}},
    {"Switches",
     "-g:none",
     "public class Switches {\n"
     "  enum Color { RED, GREEN }\n"
     "  static int ints(int n) { switch (n) { case 1: return 10; case 2: case 3: return 20; default: return "
     "0; } }\n"
     "  static int strings(String s) { switch (s) { case \"red\": return 1; case \"green\": return 2; "
     "default: return 0; } }\n"
     "  static int enums(Color c) { switch (c) { case RED: return 1; case GREEN: return 2; } return 0; }\n"
     "}\n",
     {"case 1: return 10;", "case \"red\": return 1;", "case \"green\":", "case RED: return 1;",
      "switch (param_1)"},
     {"hashCode", "$SwitchMap", "ordinal()", "goto"}},
    {"Handlers",
     "-g",
     "public class Handlers {\n"
     "  static int parse(String s) {\n"
     "    try { return Integer.parseInt(s); }\n"
     "    catch (NumberFormatException e) { return -1; }\n"
     "    finally { System.out.println(\"done\"); }\n"
     "  }\n"
     "  static void sync(Object lock) { synchronized (lock) { System.out.println(\"in\"); } }\n"
     "}\n",
     {"try {", "catch (NumberFormatException e)", "finally { System.out.println(\"done\"); }",
      "synchronized(lock) { System.out.println(\"in\"); }"},
     {"monitor", "Throwable"}},
    {"Conditions",
     "-g",
     "public class Conditions {\n"
     "  static boolean both(int a, int b) { return a > 0 && b > 0; }\n"
     "  static boolean either(int a, int b) { return a > 0 || b > 0; }\n"
     "  static int pick(boolean c, int a, int b) { return c ? a : b; }\n"
     "  static String chain(int x) {\n"
     "    String r;\n"
     "    if (x > 10) r = \"big\"; else if (x > 5) r = \"medium\"; else if (x > 0) r = \"small\"; else r = "
     "\"none\";\n"
     "    return r;\n"
     "  }\n"
     "}\n",
     {"return (a > 0) && (b > 0);", "return (a > 0) || (b > 0);", "return c ? a : b;",
      "if (x > 10) r = \"big\"; else if (x > 5) r = \"medium\"; else if (x > 0) r = \"small\"; else r = "
      "\"none\";"},
     {"? 1 : 0", "goto"}},
    // Values the stack duplicates are one value.
    {"Duplicates",
     "-g",
     "public class Duplicates {\n"
     "  static int counter;\n"
     "  int s;\n"
     "  int id;\n"
     "  static boolean flags() { boolean a, b; a = b = false; return a | b; }\n"
     "  static int bump(int x) { return x = x + 1; }\n"
     "  static void add(int[] a, int i) { a[i] += 5; }\n"
     "  int next() { return ++s; }\n"
     "  void assign() { id = ++counter; }\n"
     "}\n",
     {"a = b = false;", "return ++x;", "a[i] += 5;", "return ++this.s;", "this.id = ++Duplicates.counter;"},
     {"s + 1; return"}},
    {"SuperCalls",
     "-g:none",
     "public class SuperCalls {\n"
     "  static class A { String describe() { return \"A\"; } }\n"
     "  static class B extends A { String describe() { return \"B\" + super.describe(); } }\n"
     "}\n",
     {"super.describe()"},
     {"this.describe()"}},
    // Types of locals without a local variable table.
    {"LocalTypes",
     "-g:none",
     "public class LocalTypes {\n"
     "  static String chars(String s) {\n"
     "    char c = s.charAt(0);\n"
     "    char d = 'x';\n"
     "    String first = s.split(\",\")[0];\n"
     "    boolean flag = first.isEmpty();\n"
     "    return \"\" + c + d + first + flag;\n"
     "  }\n"
     "}\n",
     {"char var_1 = param_1.charAt(0);", "char var_2 = 'x';", "String var_3 =", "boolean var_4 ="},
     {"int var_2 = 120"}},
    {"Literals",
     "-g",
     "import java.util.function.Function;\n"
     "import java.util.function.Supplier;\n"
     "public class Literals {\n"
     "  static int len() { return \"abc\".length(); }\n"
     "  static int[] init() { int[] a = {10, 20, 30}; return a; }\n"
     "  static String concat(int n, String s) { return \"n=\" + n + \" s=\" + s; }\n"
     "  static Function<Integer, Integer> lambda(int k) { return x -> x + k; }\n"
     "  static Runnable printer() { return System.out::println; }\n"
     "  static Supplier<Object> maker() { return Object::new; }\n"
     "}\n",
     {"return \"abc\".length();", "new int[] {10, 20, 30}", "\"n=\" + n", " + \" s=\"", "(x) ->",
      "System.out::println", "Object::new"},
     {"makeConcatWithConstants", "lambda$"}},
    {"Constructors",
     "-g",
     "public class Constructors {\n"
     "  private final String name;\n"
     "  private int size = 4;\n"
     "  Constructors(String name) { this(name, 2); }\n"
     "  Constructors(String name, int extra) { super(); this.name = name; this.size += extra; }\n"
     "}\n",
     {"private int size = 4;", "Constructors(String name) { this(name, 2); }",
      "Constructors(String name, int extra) { super(); this.name = name;"},
     {}},
    // A break out of an inner loop to the outer loop's update is a labelled block's break.
    {"LoopExits",
     "-g",
     "public class LoopExits {\n"
     "  static int scan(String[] words, char c) {\n"
     "    int n = 0;\n"
     "    next:\n"
     "    for (int i = 0; i < words.length; i++) {\n"
     "      int p = words[i].length();\n"
     "      while (p > 0) { if (words[i].charAt(--p) == c) continue next; }\n"
     "      n++;\n"
     "    }\n"
     "    return n;\n"
     "  }\n"
     "}\n",
     {"for (int i = 0;i < words.length;i++)", "break label"},
     {"goto"}},
    // Arrays of a type variable and the keys of a raw collection keep their unchecked casts.
    {"Generics",
     "-g",
     "import java.util.Properties;\n"
     "public class Generics<E> {\n"
     "  @SuppressWarnings(\"unchecked\") private E[] elements = (E[]) new Object[4];\n"
     "  @SuppressWarnings(\"unchecked\") E first() { E[] copy = (E[]) new Object[1]; copy[0] = elements[0]; "
     "return copy[0]; }\n"
     "  static int lengths(Properties p) { int n = 0; for (Object k : p.keySet()) n += ((String) "
     "k).length(); "
     "return n; }\n"
     "}\n",
     {"E[] elements = (E[])new Object[4];", "E[] copy = (E[])new Object[1];"},
     {}},
    // Casts that choose an overload, a string or a member stay.
    {"Casts",
     "-g",
     "public class Casts {\n"
     "  static String which(Object o) { return \"object\"; }\n"
     "  static String which(Object... os) { return \"varargs\"; }\n"
     "  static String show(int x) { return \"int\"; }\n"
     "  static String show(char x) { return \"char\"; }\n"
     "  static String show(Object x) { return \"object\"; }\n"
     "  static String show(String x) { return \"string\"; }\n"
     "  private int secret = 1;\n"
     "  private int peek() { return secret; }\n"
     "  static class Sub extends Casts {}\n"
     "  static String all(char c, Sub s) {\n"
     "    return \"\" + (int) c + which((Object) null) + show((int) c) + show((Object) \"s\") + ((Casts) "
     "s).secret\n"
     "        + ((Casts) s).peek();\n"
     "  }\n"
     "}\n",
     {"(int)c", "which((Object)null)", "show((int)c)", "show((Object)\"s\")", "((Casts)s).secret",
      "((Casts)s).peek()"},
     {}},
    // Inner, local and anonymous classes inside the class, their constructors as written.
    {"InnerCtors",
     "-g",
     "public class InnerCtors {\n"
     "  int base = 2;\n"
     "  class Base { int v; Base(int v) { this.v = v + base; } }\n"
     "  class Derived extends Base { Derived(int v) { super(v * 2); } }\n"
     "  Object make(final int k) {\n"
     "    class Local { int get() { return k + base; } }\n"
     "    return new Object() { public String toString() { return \"\" + new Local().get() + new "
     "Derived(k).v; } "
     "};\n"
     "  }\n"
     "}\n",
     {"Derived(int v) { super(v * 2); }", "class Local {", "int get() { return k + base; }"},
     {"this$0", "val$", "InnerCtors.this,"}},
};

// Compiled, decompiled, compiled again and run once for every test of the process.
struct Corpus {
    // Holds every source and class file of the corpus. It lives as long as the static Corpus, so
    // the files stay in place for all tests of the process.
    olv::testing::TempDir dir;
    // Stems of the files in kPrograms, sorted. The runs are queued and read back in this order, so
    // it must not change between the two.
    std::vector<std::string> programs;
    // Per variant: the programs whose decompiled source did not compile, and the runs' results.
    std::map<std::string, std::set<std::string>> uncompiled;
    // Variant name, then program name, to the result of the original first and of the recompiled
    // source second.
    std::map<std::string,
             std::map<std::string, std::pair<olv::testing::PeerResult, olv::testing::PeerResult>>>
        runs;
    // By row name. Empty when the setup failed, which is why the tests check setupError before
    // they look anything up here.
    std::map<std::string, javaclass::testing::Decompiled> rows;
    std::set<std::string> rowsUncompiled;
    std::string setupError;
};

// The files javac's output blames, by their names.
std::set<std::string> blamed(const std::string& output)
{
    std::set<std::string> out;
    // The group takes the letters, digits and underscores right before ".java", so the folders of
    // the path drop out: "/tmp/x/src/Loops.java:12: error: ..." gives "Loops". Warnings do not
    // match, as the word after the line number must be "error".
    static const std::regex error(R"(([A-Za-z0-9_]+)\.java:\d+: error)");
    for (std::sregex_iterator it(output.begin(), output.end(), error), end; it != end; ++it)
        out.insert((*it)[1].str());
    // Several errors in one file give one name. The set is empty when no line names a file, a case
    // compileKeeping handles by itself.
    return out;
}

// javac over the sources; those it rejects are left out and the rest compiled again.
std::set<std::string> compileKeeping(const std::vector<std::string>& flags, const std::string& out,
                                     std::vector<std::string> sources)
{
    // Stems rather than paths, so that the names from blamed() and those taken from the sources
    // agree and callers can look up a program or row directly.
    std::set<std::string> failed;
    // More than one round is needed because javac may stop at syntax errors and report errors of
    // meaning only once those files are gone. The limit also ends the loop if javac keeps blaming
    // a file that is not in the list, which would then never shrink.
    for (int round = 0; round < 3 && !sources.empty(); ++round) {
        std::vector<std::string> argv = {"javac", "-nowarn", "-encoding", "UTF-8", "-d", out};
        argv.insert(argv.end(), flags.begin(), flags.end());
        argv.insert(argv.end(), sources.begin(), sources.end());
        // One command at a time, since the next round's sources depend on this result.
        const olv::testing::PeerResult r = olv::testing::runJdkTools({argv})[0];
        if (r.exitCode == 0)
            break;
        const std::set<std::string> bad = blamed(r.out + r.err);
        // javac failed without naming a file, so there is no telling which source is to blame: all
        // that are left count as failed.
        if (bad.empty()) {
            for (const std::string& s : sources)
                failed.insert(fs::path(s).stem().string());
            break;
        }
        failed.insert(bad.begin(), bad.end());
        // Matching is by stem, the only thing blamed() knows of a file, so two sources of the same
        // name in different folders would both be dropped.
        std::erase_if(sources,
                      [&](const std::string& s) { return bad.count(fs::path(s).stem().string()) > 0; });
    }
    return failed;
}

// Binary mode keeps the line ends and bytes as given. The stream is a temporary, closed at the end
// of its statement, so the file is complete before any javac reads it.
void writeText(const std::string& path, const std::string& text)
{
    // An ofstream does not create missing folders; without this the write would fail without a
    // message.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

Corpus& corpus()
{
    static Corpus c;
    // Set before the work begins rather than after it, so a setup that ended early is not tried
    // again: each later test gets the same setupError at once.
    static bool ready = false;
    if (ready)
        return c;
    ready = true;
    javaclass::testing::registerReaderClasses();
    for (const auto& e : fs::directory_iterator(kPrograms))
        if (e.path().extension() == ".java")
            c.programs.push_back(e.path().stem().string());
    // The order of a directory_iterator is unspecified; sorting makes the commands and the reports
    // the same on each machine.
    std::sort(c.programs.begin(), c.programs.end());
    const std::string root = c.dir.path().str();
    // The originals, the table's classes.
    std::vector<std::vector<std::string>> compiles;
    // One javac call for each variant takes all programs together, with the classes going to a
    // folder such as Debug/orig under the root.
    for (const Variant& v : kVariants) {
        std::vector<std::string> argv = {"javac", "-nowarn", "-d", root + "/" + v.name + "/orig"};
        argv.insert(argv.end(), v.flags.begin(), v.flags.end());
        for (const std::string& p : c.programs)
            argv.push_back(kPrograms + "/" + p + ".java");
        compiles.push_back(argv);
    }
    // The debug flags hold for a whole javac call, so the table is split into two. The flag is
    // part of the folder's name: Kinds is written to rows-g:none/src/Kinds.java and Loops to
    // rows-g/src/Loops.java.
    for (const char* flag : {"-g", "-g:none"}) {
        std::vector<std::string> argv = {"javac", "-nowarn", flag, "-d", root + "/rows" + flag + "/orig"};
        for (const Row& r : kRows)
            if (std::string(r.flags) == flag) {
                writeText(root + "/rows" + flag + "/src/" + r.name + ".java", r.source);
                argv.push_back(root + "/rows" + flag + "/src/" + r.name + ".java");
            }
        compiles.push_back(argv);
    }
    // The output of all failing compiles is gathered before giving up, so that a single run of the
    // tests shows every broken source.
    for (const olv::testing::PeerResult& r : olv::testing::runJdkTools(compiles))
        if (r.exitCode != 0)
            c.setupError += r.out + r.err;
    if (!c.setupError.empty())
        return c;
    // Decompiled and compiled again.
    std::vector<std::vector<std::string>> runs;
    for (const Variant& v : kVariants) {
        const std::string base = root + "/" + v.name;
        std::vector<std::string> sources;
        for (const std::string& p : c.programs) {
            const javaclass::testing::Decompiled d =
                javaclass::testing::decompileFile(base + "/orig/" + p + ".class");
            writeText(base + "/src/" + p + ".java", d.source);
            sources.push_back(base + "/src/" + p + ".java");
        }
        // The variant's flags are not repeated, since the comparison is of what the programs print
        // and not of their class files.
        c.uncompiled[v.name] = compileKeeping({"-g:none"}, base + "/re", sources);
        for (const std::string& p : c.programs) {
            // Both runs are queued even for a program that did not compile, because the results
            // are found by position alone. With 80 programs a variant takes 160 results: the first
            // program of Debug has 0 and 1, that of NoDebug 160 and 161.
            runs.push_back({"java", "-cp", base + "/orig", p});
            runs.push_back({"java", "-cp", base + "/re", p});
        }
    }
    std::vector<std::string> rowSources;
    for (const Row& r : kRows) {
        const std::string folder = root + "/rows" + r.flags;
        // javac puts a class below folders named after its package, so the class file of
        // rows.names.Names lies two folders deeper than the others.
        const std::string path = std::string(r.name) == "Names" ? folder + "/orig/rows/names/Names.class"
                                                                : folder + "/orig/" + r.name + ".class";
        c.rows[r.name] = javaclass::testing::decompileFile(path);
        // The sources of both flag groups go flat into one folder. That suits Names too: javac
        // accepts a file named on its command line wherever it lies, whatever package it declares.
        writeText(root + "/rowsDecompiled/" + r.name + ".java", c.rows[r.name].source);
        rowSources.push_back(root + "/rowsDecompiled/" + r.name + ".java");
    }
    // One call for the whole table; compileKeeping drops the rejected rows, so a bad row does not
    // make the others count as failed.
    c.rowsUncompiled = compileKeeping({}, root + "/rowsRecompiled", rowSources);
    const std::vector<olv::testing::PeerResult> ran = olv::testing::runJdkTools(runs);
    std::size_t at = 0;
    for (const Variant& v : kVariants)
        for (const std::string& p : c.programs) {
            // The loops must visit variants and programs just as the ones that filled the list of
            // runs did; a different order would pair results with the wrong program.
            c.runs[v.name][p] = {ran[at], ran[at + 1]};
            at += 2;
        }
    return c;
}

class DecompilerPrograms : public ::testing::TestWithParam<Variant> {};

TEST_P(DecompilerPrograms, RunAlikeFromTheirDecompiledSource)
{
    Corpus& c = corpus();
    ASSERT_EQ(c.setupError, "");
    // Guards against a wrong or emptied folder, where the loop below would have nothing to compare
    // and the test would pass.
    ASSERT_GE(c.programs.size(), 80u);
    const Variant& v = GetParam();
    int alike = 0;
    for (const std::string& p : c.programs) {
        // The failure is recorded and the program skipped, as comparing its run would only report
        // the same fault twice. The loop goes on, so one test run lists all programs that fail.
        if (c.uncompiled[v.name].count(p)) {
            ADD_FAILURE() << p << ": the decompiled source does not compile";
            continue;
        }
        const auto& [original, decompiled] = c.runs[v.name][p];
        // The error stream is left out, since stack traces there carry line numbers that differ
        // between the two sources. An uncaught exception still counts through the exit status.
        const bool same = original.exitCode == decompiled.exitCode && original.out == decompiled.out;
        alike += same;
        EXPECT_TRUE(same) << p << ": prints\n"
                          << decompiled.out << "exit " << decompiled.exitCode << "\nnot\n"
                          << original.out << "exit " << original.exitCode;
    }
    std::cout << v.name << ": " << alike << " of " << c.programs.size() << " programs run alike\n";
}

INSTANTIATE_TEST_SUITE_P(Javac, DecompilerPrograms, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

class DecompilerTable : public ::testing::TestWithParam<Row> {};

TEST_P(DecompilerTable, WritesTheConstructAsJava)
{
    Corpus& c = corpus();
    ASSERT_EQ(c.setupError, "");
    const Row& r = GetParam();
    const javaclass::testing::Decompiled& d = c.rows[r.name];
    ASSERT_EQ(d.error, "");
    const std::string text = squeezed(d.source);
    // Not fatal, so a single run shows all missing pieces. The message prints the source with its
    // spacing, not the squeezed text that was searched.
    for (const char* want : r.present)
        EXPECT_NE(text.find(squeezed(want)), std::string::npos) << "missing \"" << want << "\" in\n"
                                                                << d.source;
    for (const char* unwanted : r.absent)
        EXPECT_EQ(text.find(squeezed(unwanted)), std::string::npos) << "\"" << unwanted << "\" in\n"
                                                                    << d.source;
    EXPECT_EQ(d.problems, 0);
    EXPECT_FALSE(c.rowsUncompiled.count(r.name)) << "does not compile:\n" << d.source;
}

INSTANTIATE_TEST_SUITE_P(Constructs, DecompilerTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace olv::javaclass
