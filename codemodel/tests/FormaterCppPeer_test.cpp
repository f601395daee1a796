// Random C++ models printed by FormaterCpp pass clang++ and g++ -fsyntax-only, and clang++ -c
// -O1 of the printed file disassembles (llvm-objdump, package llvm) exactly as the reference
// text the generator writes beside each tree: classes with further bases, pointer and
// reference members, const methods, constructors and destructors, nested classes, static
// members with values, enums and typedefs.
#include "codemodel/Classes.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/SampleModel.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace olv::codemodel {
namespace {

// The sixty generated files are joined into one translation unit, so one compiler run per step
// covers them together. The count also sets the seeds, which run from the base value to the base
// value plus 59.
constexpr int kFiles = 60;

// Builds one file's model and, alongside, the C++ text it stands for.
class RandomCppFile {
public:
    // The builder is kept by reference and must outlive the generator. The seed fixes the order of
    // draws, so within one run two generators with the same seed build the same model and the same
    // text.
    RandomCppFile(const testing::ModelBuilder& m, unsigned seed) : m(m), m_random(seed) {}

    // Appends to m_text without clearing it, so a second call on one generator would leave both
    // files in text(). The index ends up in the file-level names (Count3, Color3, B3a, D3), which
    // keeps the joined files from redefining each other. The bases are added before the class that
    // derives from them, as C++ needs them complete there.
    Ref<ObjectFileC> make(int index)
    {
        const std::string n = std::to_string(index);
        auto file = olv::make<ObjectFileC>();
        file->setDictionary(m.d.get());

        auto typedefs = m.made<TypedefStatementC>();
        typedefs->setNameToken(m.word("Count" + n));
        typedefs->setDataType(m.type(m.group({"unsigned", "long"})).get());
        file->addChild(typedefs.get());
        m_text += "typedef unsigned long Count" + n + ";\n";

        auto colors = m.made<EnumC>();
        colors->setNameToken(m.word("Color" + n));
        colors->addValue(m.word("Red" + n), nullptr);
        colors->addValue(m.word("Blue" + n), number(pick(2, 9)).get());
        file->addChild(colors.get());
        // Blue's value is read back from the model, because a second pick would draw another
        // number and shift the draws after it.
        m_text += "enum Color" + n + " { Red" + n + ", Blue" + n + " = " +
                  colors->getValue(1)->toString().str() + " };\n";

        auto one = base("B" + n + "a", "va");
        auto two = base("B" + n + "b", "vb");
        file->addChild(one.get());
        file->addChild(two.get());
        file->addChild(derived(n).get());
        file->setParent(nullptr, m.d.get());
        return file;
    }

    const std::string& text() const { return m_text; }

private:
    // Both ends are included. A call advances the shared generator, so adding, removing or moving
    // one changes what is drawn after it.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    Ref<ConstantIntegerC> number(int value) const
    {
        auto k = olv::make<ConstantIntegerC>();
        k->setValue(value);
        return k;
    }
    Ref<ClassC> newClass(const std::string& name) const
    {
        auto c = m.made<ClassC>();
        c->setName(String(name));
        c->setDeclarationOnly(false);
        return c;
    }
    Ref<MethodC> newMethod(const std::string& name, Ref<TypeBase> type) const
    {
        auto method = m.made<MethodC>();
        method->setName(String(name));
        method->setScope(kScopePublic);
        method->setReturnType(type.get());
        method->setDeclarationOnly(false);
        return method;
    }
    // A random expression over the names, with the reference text fully parenthesised.
    Ref<ExpressionC> expression(const std::vector<std::string>& names, std::string& text, int depth = 0)
    {
        // Depth 3 forces a leaf, and above that one draw in three ends the branch. Operators can
        // thus stand at depths 0, 1 and 2, which allows at most seven operators over eight leaves.
        if (depth > 2 || pick(0, 2) == 0) {
            if (pick(0, 1)) {
                const int value = pick(1, 99);
                text = std::to_string(value);
                return number(value);
            }
            // The list of names must not be empty: the upper bound would become -1, below the
            // lower one.
            text = names[static_cast<std::size_t>(pick(0, static_cast<int>(names.size()) - 1))];
            return m.name(text);
        }
        static constexpr int kOps[] = {parsing::kOpPlus, parsing::kOpMinus, parsing::kOpMultiply};
        static constexpr const char* kTexts[] = {"+", "-", "*"};
        const int op = pick(0, 2);
        std::string left, right;
        // The operands are built in separate statements so that the left one takes its draws
        // first. As arguments of one call their order would be unspecified.
        auto l = expression(names, left, depth + 1);
        auto r = expression(names, right, depth + 1);
        // The parentheses carry the tree's shape into the text: a times the sum of b and 7 becomes
        // (a * (b + 7)), while a * b + 7 would compile to other code.
        text = "(" + left + " " + kTexts[op] + " " + right + ")";
        return m.binary(l, kOps[op], r);
    }
    Ref<StatementC> returning(const std::vector<std::string>& names, std::string& text)
    {
        std::string value;
        auto statement = testing::keywordStatement<ReturnStatementC>(m, expression(names, value));
        text = "return " + value + ";";
        return statement;
    }

    // The class gets two methods called get: a virtual declaration without a body, and a
    // definition tied to the class through setNamespace. The reference writes them as a member
    // declaration and, after the class, as a definition such as B0a::get. The word virtual goes on
    // the first alone, since C++ rejects it on a definition outside the class.
    Ref<ClassC> base(const std::string& name, const std::string& member)
    {
        auto c = newClass(name);
        auto value = m.variable(member, m.type("int"));
        value->setScope(kScopePublic);
        c->addChild(value.get());
        auto get = newMethod("get", m.type("int"));
        get->setConst(true);
        get->setFlag(MethodC::kVirtual, true);
        get->setDeclarationOnly(true);
        c->addChild(get.get());
        auto body = newMethod("get", m.type("int"));
        body->setConst(true);
        body->setNamespace(c.get());
        std::string text;
        body->addChild(returning({member}, text).get());
        c->addChild(body.get());
        m_text += "class " + name + " { public: int " + member + "; virtual int get() const; };\n";
        m_text += "int " + name + "::get() const { " + text + " }\n";
        return c;
    }

    // Two strings grow side by side: head holds the class body, tail the definitions that must
    // follow its closing brace. A member added to the model needs its text in the matching string,
    // in the same order.
    Ref<ClassC> derived(const std::string& n)
    {
        const std::string name = "D" + n;
        auto c = newClass(name);
        c->setBaseClass(m.word("B" + n + "a"));
        auto privateBase = m.made<ClassInterfaceC>();
        privateBase->setName(String("B" + n + "b"));
        privateBase->setScope(kScopePrivate);
        c->addInterface(privateBase.get());
        std::string head = "class " + name + " : public B" + n + "a, private B" + n + "b { ";

        auto pointer = m.variable("p", m.type(m.word("int"), pick(1, 2)));
        pointer->setScope(kScopePrivate);
        c->addChild(pointer.get());
        // The stars are counted from the model's type, so the random level is drawn once; level 2
        // gives "int ** p".
        head += "private: int " +
                std::string(
                    static_cast<std::size_t>(static_cast<const DataTypeC*>(pointer->getType())->getPointer()),
                    '*') +
                " p; ";
        auto count = m.made<VariableInitializerC>();
        auto countVar = m.variable("count", m.type("int"));
        countVar->setScope(kScopePublic);
        count->setVariable(countVar.get());
        const int start = pick(1, 50);
        count->setExpression(number(start).get());
        c->addChild(count.get());
        head += "public: int count = " + std::to_string(start) + "; ";
        auto shared = m.made<VariableInitializerC>();
        auto sharedVar = m.variable("shared", m.type("int"));
        sharedVar->setScope(kScopePublic);
        sharedVar->setStatic(true);
        shared->setVariable(sharedVar.get());
        const int value = pick(1, 50);
        shared->setExpression(number(value).get());
        c->addChild(shared.get());
        head += "static int shared; ";
        // A static int that is neither const nor inline can't take its value inside the class, so
        // the value drawn for shared goes into a definition in the tail, such as int D0::shared =
        // 17.
        std::string tail = "int " + name + "::shared = " + std::to_string(value) + ";\n";

        auto ctor = newMethod(name, nullptr);
        ctor->setConstructor(true);
        ctor->setNamespace(c.get());
        // A literal 0 is a null pointer constant, so the assignment compiles whether p has one
        // star or two.
        ctor->addChild(m.binary<AssignmentExpressionC>(m.name("p"), parsing::kOpAssign, m.name("0")).get());
        c->addChild(ctor.get());
        head += "public: " + name + "(); ";
        tail += name + "::" + name + "() { p = 0; }\n";
        // The destructor carries the class name without a tilde; the flag set next marks it, and
        // the reference text spells the tilde out.
        auto dtor = newMethod(name, nullptr);
        dtor->setDestructor(true);
        dtor->setNamespace(c.get());
        c->addChild(dtor.get());
        head += "~" + name + "(); ";
        tail += name + "::~" + name + "() { }\n";

        auto compute = newMethod("compute", m.type("int"));
        compute->setConst(pick(0, 1) != 0);
        compute->addParam(m.variable("a", m.type("int")).get());
        compute->addParam(m.variable("b", m.type(m.word("int"), 0, true)).get());
        compute->setNamespace(c.get());
        std::string body;
        // The names offered are int values that can be read in a const method too, so the body
        // compiles whichever way the constness was drawn. The pointer p is left out, as
        // multiplying it would not compile.
        compute->addChild(returning({"a", "b", "count", "va"}, body).get());
        c->addChild(compute.get());
        const std::string constness = compute->isConst() ? " const" : "";
        head += "int compute(int a, int & b)" + constness + "; ";
        tail += "int " + name + "::compute(int a, int & b)" + constness + " { " + body + " }\n";

        auto nested = newClass("Inner");
        nested->setScope(kScopePublic);
        auto scale = newMethod("scale", m.type("long"));
        scale->addParam(m.variable("x", m.type("long")).get());
        nested->addChild(scale.get());
        std::string scaled;
        scale->addChild(returning({"x"}, scaled).get());
        c->addChild(nested.get());
        head += "class Inner { public: long scale(long x); }; ";
        tail += "long " + name + "::Inner::scale(long x) { " + scaled + " }\n";

        m_text += head + "};\n" + tail;
        return c;
    }

    const testing::ModelBuilder& m;
    std::mt19937 m_random;
    std::string m_text;
};

std::string printed(ObjectFileC& file)
{
    const auto out = newByteArrayStream();
    EXPECT_TRUE(make<FormaterCpp>()->format(&file, out.get()));
    return std::string(out->bytes().begin(), out->bytes().end());
}

// The disassembly without the file name line.
std::string disassembled(const olv::testing::TempDir& dir, const std::string& object)
{
    const std::string listing =
        olv::testing::runPeer({"llvm-objdump", "-d", "--no-show-raw-insn", object}, dir.path().str()).out;
    // The heading names the object file, so printed.o and reference.o would differ there even with
    // equal code.
    return std::regex_replace(listing, std::regex(".*file format.*\n"), "");
}

TEST(FormaterCppPeer, GeneratedModelsCompileToTheReferenceCode)
{
    testing::registerAll();
    const testing::ModelBuilder m = testing::cppModel();
    olv::testing::TempDir dir;
    std::string ours;
    std::string reference;
    for (int i = 0; i < kFiles; ++i) {
        RandomCppFile generator(m, 0x43707070u + static_cast<unsigned>(i));
        const Ref<ObjectFileC> file = generator.make(i);
        ours += printed(*file);
        reference += generator.text();
    }
    dir.write("printed.cpp", String(ours));
    dir.write("reference.cpp", String(reference));
    // Both compilers check the syntax, but clang++ alone builds the two objects, so that the
    // listings compare one compiler's output.
    for (const char* compiler : {"clang++", "g++"})
        olv::testing::runPeer({compiler, "-std=c++17", "-fsyntax-only", "-Wno-everything", "printed.cpp"},
                              dir.path().str());
    olv::testing::runPeer({"clang++", "-std=c++17", "-c", "-O1", "printed.cpp", "-o", "printed.o"},
                          dir.path().str());
    olv::testing::runPeer({"clang++", "-std=c++17", "-c", "-O1", "reference.cpp", "-o", "reference.o"},
                          dir.path().str());
    // A failure recorded so far ends the test before it disassembles objects that may not exist.
    if (::testing::Test::HasFailure())
        return;
    const std::string printedCode = disassembled(dir, "printed.o");
    // Two empty listings would compare equal, so one method's name must be found first.
    EXPECT_NE(printedCode.find("compute"), std::string::npos);
    EXPECT_EQ(printedCode, disassembled(dir, "reference.o"));
    // Printing twice gives the same bytes.
    RandomCppFile again(m, 0x43707070u);
    const Ref<ObjectFileC> first = again.make(0);
    EXPECT_EQ(printed(*first), printed(*first));
}

} // namespace
} // namespace olv::codemodel
