// Random Java classes printed by FormaterJava compile with javac (openjdk-17-jdk-headless), and
// javap -c -p of every class they make equals that of the same trees printed by a plain
// printer written here: every operand in parentheses, every body in braces, one statement a
// line. Constant-pool indexes (#n) are dropped from both listings.
#include "codemodel/FormaterJava.h"
#include "codemodel/tests/CodeModelFixture.h"

#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/RandomJavaClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace olv::codemodel {
namespace {

// Number of source files drawn in one run, G0.java up to G499.java. The check on class files
// further down scales with it: three or more classes per file, so at least 1,500 in all.
constexpr int kClasses = 500;

// The reference printer. Recursion is fine here: generated trees are a few levels deep.
class ReferencePrinter {
public:
    // Starts from an empty buffer, so one printer can serve several files. Only classes at the top
    // of the file are written; a child of another kind is passed over without a failure.
    std::string print(ObjectFileC& file)
    {
        m_out.clear();
        for (const Ref<Object>& child : file.getObjects()->items())
            if (auto* c = asKindOf<ClassC>(child.get()))
                printClass(*c);
        return m_out;
    }

private:
    // Two spaces per level, so a line at level 2 starts with four. The text may hold line breaks
    // of its own, as it does when an anonymous class stands inside a statement; only its first
    // line gets the indent.
    void line(const std::string& text)
    {
        m_out += std::string(static_cast<std::size_t>(m_level) * 2, ' ') + text + "\n";
    }

    // Type and scope words come from FormaterJava's own helpers, so both prints spell them alike.
    // The comparison is therefore about how expressions, statements and declarations are put
    // together, not about these words.
    static std::string typeOf(const TypeBase* type) { return FormaterJava::typeText(type).str(); }
    static std::string scopeWords(int scope)
    {
        const std::string word = FormaterJava::javaScope(scope).str();
        return word.empty() ? word : word + " ";
    }

    // Tests narrower kinds before wider ones, and the order matters. A reference expression also
    // passes as a binary one, so after the binary test it would print as (a . b); the calls on an
    // object, a namespace or this are call expressions too, and after the plain call test they
    // would lose what stands before the name.
    std::string expression(const Object* object)
    {
        if (const auto* reference = asKindOf<ReferenceExpressionC>(object))
            return expression(reference->getLeft()) + "." + expression(reference->getRight());
        if (const auto* assignment = asKindOf<AssignmentExpressionC>(object))
            return "(" + statementExpression(assignment) + ")";
        // The parentheses spell out the tree, so no precedence rule is needed: a product inside a
        // sum gives (a + (b * c)), and a sum inside a product gives ((a + b) * c).
        if (const auto* binary = asKindOf<BinaryExpressionC>(object))
            return "(" + expression(binary->getLeft()) + " " + operatorText(binary->getOperator()).str() +
                   " " + expression(binary->getRight()) + ")";
        if (const auto* question = asKindOf<QuestionExpressionC>(object))
            return "(" + expression(question->getCondition()) + " ? " + expression(question->getValueTrue()) +
                   " : " + expression(question->getValueFalse()) + ")";
        // Two pairs: the inner one belongs to the cast, the outer one holds the whole, as in
        // ((int) x). bare() takes off the outer pair and leaves (int) x.
        if (const auto* cast = asKindOf<CastExpressionC>(object))
            return "((" + typeOf(cast->getDataType()) + ") " + expression(cast->getExpression()) + ")";
        // Comes before the general operator form, which writes the operator in front: i++ has to
        // give (i++) and not (++i).
        if (asKindOf<PostUnaryExpressionC>(object))
            return "(" + statementExpression(static_cast<const ExpressionC*>(object)) + ")";
        // The pair around the operand also keeps signs apart: a minus on a minus gives (-(-x)),
        // where --x would be a decrement.
        if (const auto* pre = asKindOf<OperatorExpressionC>(object))
            return "(" + operatorText(pre->getOperator()).str() + expression(pre->getExpression()) + ")";
        if (const auto* element = asKindOf<ArrayElementC>(object)) {
            std::string text = expression(element->getObject());
            for (const Ref<Object>& index : element->getIndexes()->items())
                text += "[" + bare(index.get()) + "]";
            return text;
        }
        // The object gets a pair of its own whatever it is, so a creation reads (new T()).f(x).
        // The text starts with a parenthesis that does not enclose the whole, which is why bare()
        // must leave calls alone.
        if (const auto* onObject = asKindOf<ObjectCallC>(object))
            return "(" + expression(onObject->getObject()) + ")." + callText(*onObject);
        // The qualifier is written from its token without parentheses, because Java does not
        // accept a parenthesised type name before the dot.
        if (const auto* qualified = asKindOf<NamespaceCallC>(object))
            return qualified->tokenToString(qualified->getNamespaceToken()).str() + "." +
                   callText(*qualified);
        if (const auto* self = asKindOf<ThisCallC>(object))
            return "this." + callText(*self);
        if (const auto* call = asKindOf<CallExpressionC>(object))
            return callText(*call);
        if (const auto* anonymous = asKindOf<NewClassExpressionC>(object)) {
            std::string text = "new " + callText(*anonymous->getConstructor()) + " {\n";
            // The methods of the anonymous class are written through line(), which appends to
            // m_out, while the statement around them is still being put together. The lines
            // finished so far are set aside and restored with their level afterwards; otherwise
            // the body would land ahead of its own statement. Nesting works because each call
            // keeps its own copy.
            const std::string saved = m_out;
            const int level = m_level;
            m_out.clear();
            m_level = 1;
            // Members have to be methods: the result of the cast is used without a test, so a
            // field in an anonymous body has no form here.
            for (const Ref<Object>& member : anonymous->getBody()->getObjects()->items())
                printMethod(*asKindOf<MethodC>(member.get()));
            text += m_out + "}";
            m_out = saved;
            m_level = level;
            return text;
        }
        if (const auto* array = asKindOf<NewArrayExpressionC>(object)) {
            std::string text = "new " + typeOf(array->getDataType());
            if (const auto* values = asKindOf<InitStructC>(array->getInitStruct())) {
                text += "[] {";
                // The comma after the last value stays, as in {1, 2, }; Java allows it in an array
                // initializer.
                for (const Ref<Object>& value : values->getValues()->items())
                    text += bare(value.get()) + ", ";
                return text + "}";
            }
            for (const Ref<Object>& size : array->getArrays()->items())
                text += "[" + bare(size.get()) + "]";
            return text;
        }
        if (const auto* created = asKindOf<NewExpressionC>(object)) {
            std::string text = "new " + typeOf(created->getDataType()) + "(";
            // No parameter group and an empty one both give ().
            if (const ObjectGroup* params = created->getParams())
                for (std::size_t i = 0; i < params->items().size(); ++i)
                    text += (i ? ", " : "") + bare(params->items()[i].get());
            return text + ")";
        }
        // What has no rule above, such as a plain name, is written as its own toString() gives it.
        // Unlike statement(), this raises no failure for an unknown kind.
        return object->toString().str();
    }

    // Writes the name and the arguments only; the caller puts the object, the qualifier, this or
    // new in front.
    std::string callText(const CallExpressionC& call)
    {
        std::string text = call.tokenToString(call.getNameToken()).str() + "(";
        if (const ObjectGroup* params = call.getParams())
            for (std::size_t i = 0; i < params->items().size(); ++i)
                text += (i ? ", " : "") + bare(params->items()[i].get());
        return text + ")";
    }

    // An expression that stands as a statement: no parentheses around it.
    std::string statementExpression(const ExpressionC* e)
    {
        // Java refuses (a = b); and (i++); as statements, so these two forms are built without the
        // outer pair. expression() adds the pair when the same node stands inside a larger
        // expression.
        if (const auto* assignment = asKindOf<AssignmentExpressionC>(e))
            return expression(assignment->getLeft()) + " " + operatorText(assignment->getOperator()).str() +
                   " " + bare(assignment->getRight());
        if (const auto* post = asKindOf<PostUnaryExpressionC>(e))
            return expression(post->getExpression()) + operatorText(post->getOperator()).str();
        return expression(e);
    }

    // An expression where the language needs no parentheses around it (an argument, a
    // condition, a value): its operands keep theirs. javac types a parenthesised conditional
    // argument apart from a bare one, so the outer pair would change the bytecode itself.
    std::string bare(const Object* e)
    {
        std::string text = expression(e);
        // Decides by the kind of node, not by the first character: (a).f() starts with a
        // parenthesis too, and cutting its ends would break it. For (a + b), seven characters
        // long, substr(1, 5) leaves a + b. A kind added here must get an outer pair from
        // expression().
        const bool wrapped = asKindOf<QuestionExpressionC>(e) || asKindOf<CastExpressionC>(e) ||
                             asKindOf<OperatorExpressionC>(e) ||
                             (asKindOf<BinaryExpressionC>(e) && !asKindOf<ReferenceExpressionC>(e));
        return wrapped ? text.substr(1, text.size() - 2) : text;
    }

    // Leaves out the semicolon, so that the same text serves a local variable and the head of a
    // for loop.
    std::string declaration(const VariableStatementC& s)
    {
        std::string text = typeOf(s.getVariable()->getType()) + " " + s.getVariable()->getName().str();
        if (const auto* value = asKindOf<VariableInitializerC>(&s))
            text += " = " + bare(value->getExpression());
        return text;
    }

    // The caller writes the braces. A block without an object list counts as empty.
    void body(const ObjectBlock& block)
    {
        ++m_level;
        if (block.getObjects())
            for (const Ref<Object>& child : block.getObjects()->items())
                statement(child.get());
        --m_level;
    }

    // The first kind that matches wins, so narrow kinds stand before wide ones: loops, cases and
    // catch before the general conditional, and the plain statement last. A new kind has to go
    // above any wider kind it belongs to.
    void statement(Object* object)
    {
        if (const auto* local = asKindOf<VariableStatementC>(object))
            return line(declaration(*local) + ";");
        if (const auto* e = asKindOf<ExpressionC>(object))
            return line(statementExpression(e) + ";");
        if (const auto* result = asKindOf<KeywordExpressionStatementC>(object))
            return line(result->getName().str() + " " + bare(result->getExpression()) + ";");
        if (const auto* label = asKindOf<LabelStatementC>(object))
            return line(label->tokenToString(label->getLabel()).str() + ":");
        // The start must be a variable declaration, since the cast is used untested. The last part
        // goes through statementExpression() because Java wants a statement expression there: for
        // (int i = 0; i < 3; i++) is valid, with (i++) it is not.
        if (auto* loop = asKindOf<ForLoopC>(object)) {
            line("for (" + declaration(*asKindOf<VariableStatementC>(loop->getInitStatement())) + "; " +
                 bare(loop->getCondition()) + "; " + statementExpression(loop->getEndExpression()) + ") {");
            body(*loop);
            return line("}");
        }
        // Needs its own rule because the condition follows the body; the conditional rule below
        // would write it in the head.
        if (auto* loop = asKindOf<DoLoopC>(object)) {
            line("do {");
            body(*loop);
            return line("} while (" + bare(loop->getCondition()) + ");");
        }
        // Tested before the case label, whose rule reads a condition and writes the word case.
        if (auto* label = asKindOf<DefaultCaseC>(object)) {
            line("default: {");
            body(*label);
            return line("}");
        }
        if (auto* label = asKindOf<SwitchCaseC>(object)) {
            line("case " + bare(label->getCondition()) + ": {");
            body(*label);
            return line("}");
        }
        if (auto* handler = asKindOf<CatchC>(object)) {
            line("catch (" + typeOf(handler->getVariable()->getType()) + " " +
                 handler->getVariable()->getName().str() + ") {");
            body(*handler);
            return line("}");
        }
        // Without a condition the head is the keyword alone, followed by the brace.
        if (auto* conditional = asKindOf<ConditionalC>(object)) {
            std::string head = conditional->getKeyword().str();
            if (conditional->getCondition())
                head += " (" + bare(conditional->getCondition()) + ")";
            line(head + " {");
            body(*conditional);
            return line("}");
        }
        if (asKindOf<StatementC>(object))
            return line(object->toString().str() + ";");
        // A statement kind without a rule fails the test by its class name and writes nothing, so
        // it cannot drop out of the reference unnoticed.
        ADD_FAILURE() << "no reference rule for " << object->getClass()->getClassName().str();
    }

    void printMethod(const MethodC& method)
    {
        std::string head = scopeWords(method.getScope());
        if (method.hasStaticFlag())
            head += "static ";
        if (method.hasFlag(MethodC::kFinal))
            head += "final ";
        if (method.hasFlag(MethodC::kSynchronized))
            head += "synchronized ";
        // A constructor gets neither a type nor void; any other method without a return type gets
        // void.
        if (method.getReturnType())
            head += typeOf(method.getReturnType()) + " ";
        else if (!method.isConstructor())
            head += "void ";
        head += method.getName().str() + "(";
        for (int i = 0; i < method.getParamCount(); ++i) {
            const VariableC* param = method.getParams()->get(i);
            head += std::string(i ? ", " : "") + (param->isFinal() ? "final " : "") +
                    typeOf(param->getType()) + " " + param->getName().str();
        }
        head += ")";
        if (!method.getExceptions().isEmpty())
            head +=
                " throws " +
                method.tokensToString(method.getDictionary()->getGroupTokens(method.getExceptions())).str();
        line(head + " {");
        body(method);
        line("}");
    }

    // Writes the fields first, then methods, nested classes and static blocks in the order of the
    // tree. Java runs field initializers and static blocks in text order, so the bytecode can only
    // match if FormaterJava's print puts them in the same order.
    void printClass(ClassC& c)
    {
        std::string head = scopeWords(c.getScope());
        if (c.hasClassFlag(ClassC::kStatic))
            head += "static ";
        if (c.hasClassFlag(ClassC::kFinal))
            head += "final ";
        line(head + "class " + c.getName().str() + " {");
        ++m_level;
        // An initial value is a separate child of the class that points to its variable. The
        // values are gathered first, so that each can be joined to its field's declaration below.
        std::vector<const VariableInitializerC*> values;
        for (const Ref<Object>& child : c.getObjects()->items())
            if (const auto* value = asKindOf<VariableInitializerC>(child.get()))
                values.push_back(value);
        // A class without a field list skips the loop.
        for (int i = 0; c.getFieldList() && i < c.getFieldList()->getFieldCount(); ++i) {
            const auto* field = asKindOf<VariableC>(c.getFieldList()->getField(i));
            std::string text = scopeWords(field->getScope());
            if (field->hasStaticFlag())
                text += "static ";
            if (field->isFinal())
                text += "final ";
            if (field->isTransient())
                text += "transient ";
            if (field->isVolatile())
                text += "volatile ";
            text += typeOf(field->getType()) + " " + field->getName().str();
            // Matched by identity of the variable object, not by name.
            for (const VariableInitializerC* value : values)
                if (value->getVariable() == field)
                    text += " = " + bare(value->getExpression());
            line(text + ";");
        }
        // Initializers were written with their fields, so they are passed over here, as is any
        // other kind of child.
        for (const Ref<Object>& child : c.getObjects()->items()) {
            if (auto* method = asKindOf<MethodC>(child.get())) {
                printMethod(*method);
            } else if (auto* nested = asKindOf<ClassC>(child.get())) {
                printClass(*nested);
            } else if (auto* block = asKindOf<StaticBlockC>(child.get())) {
                line("static {");
                body(*block);
                line("}");
            }
        }
        --m_level;
        line("}");
    }

    // The lines finished so far. While an anonymous class is printed it holds that class's body
    // only.
    std::string m_out;
    int m_level = 0;
};

std::string printedByFormater(ObjectFileC& file)
{
    const auto out = newByteArrayStream();
    make<FormaterJava>()->format(&file, out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

// The class files below the folder, in a stable order.
std::vector<std::string> classFiles(const std::string& folder)
{
    // Paths are relative to the folder, so the lists of two folders can be compared directly. They
    // are sorted because directory iteration has no fixed order and javap lists classes in the
    // order it is given them.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".class")
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// javap -c -p of each class, constant-pool indexes dropped with the padding that aligns the
// comments after them.
std::vector<std::string> disassembly(const std::string& folder, const std::vector<std::string>& files)
{
    // Builds the command only; the caller runs it. Both folders are listed with the same file
    // names in the same order, so the listings line up class by class.
    std::vector<std::string> argv = {"javap", "-c", "-p"};
    for (const std::string& file : files)
        argv.push_back(folder + "/" + file);
    return argv;
}

// A failing javap is recorded together with its error text, and what it did list is still
// returned.
std::string disassembled(const olv::testing::PeerResult& javap)
{
    EXPECT_EQ(javap.exitCode, 0) << javap.err;
    return olv::testing::withoutPoolIndexes(javap.out);
}

// The sources go to javac in an argument file, so that a failure reports javac's errors, not
// five hundred names.
std::vector<std::string> compilation(const olv::testing::TempDir& dir,
                                     const std::vector<std::string>& sources)
{
    // Writes one full path a line to sources.txt in the same folder, which javac reads through the
    // @ argument. The file has to exist before the returned command runs.
    std::string list;
    for (const std::string& source : sources)
        list += dir.path(String(source)).str() + "\n";
    dir.write("sources.txt", String(list));
    return {"javac",
            "-nowarn",
            "-encoding",
            "ISO-8859-1",
            "-d",
            dir.path("classes").str(),
            "@" + dir.path("sources.txt").str()};
}

TEST(FormaterJavaPeer, GeneratedClassesCompileToTheReferenceBytecode)
{
    testing::registerAll();
    // The seed is fixed, so that a failing class turns up again on the next run.
    olv::testing::RandomJavaClasses random(make<parsing::TokenDictionaryJava>(), 0x4a617661);
    // Two folders, because both prints use the same file and class names and would overwrite each
    // other.
    olv::testing::TempDir printed;
    olv::testing::TempDir reference;
    std::vector<std::string> sources;
    for (int i = 0; i < kClasses; ++i) {
        // The second argument cycles through 0, 1 and 2: file 7 gets 1.
        const Ref<ObjectFileC> file = random.file(i, i % 3);
        const std::string name = std::string("G").append(std::to_string(i)) + ".java";
        printed.write(String(name), String(printedByFormater(*file)));
        reference.write(String(name), String(ReferencePrinter().print(*file)));
        sources.push_back(name);
    }
    // Both compile in one Java process, and both are listed in another.
    for (const olv::testing::PeerResult& javac :
         olv::testing::runJdkTools({compilation(printed, sources), compilation(reference, sources)}))
        EXPECT_EQ(javac.exitCode, 0) << javac.err;
    // Both compilers' errors are reported before leaving. After a failed compile classes may be
    // missing, and comparing the folders would only add misleading failures.
    if (::testing::Test::HasFailure())
        return;

    const std::vector<std::string> files = classFiles(printed.path("classes").str());
    // Has to hold before the listing, since the names found in the first folder are used for both.
    ASSERT_EQ(files, classFiles(reference.path("classes").str()));
    // Two empty folders would also be equal; this keeps the test from passing with nothing
    // compared.
    ASSERT_GE(files.size(), static_cast<std::size_t>(kClasses * 3)); // each with N0 and its anonymous class
    // Results are read in the order of the commands: first FormaterJava's print, then the
    // reference.
    const std::vector<olv::testing::PeerResult> listings =
        olv::testing::runJdkTools({disassembly(printed.path("classes").str(), files),
                                   disassembly(reference.path("classes").str(), files)});
    const std::string ours = disassembled(listings[0]);
    const std::string theirs = disassembled(listings[1]);
    if (ours == theirs)
        return;
    // The class that differs first, and both listings around the difference.
    std::size_t at = 0;
    // Stops at the first differing character, or at the end of the shorter listing when it is the
    // beginning of the longer one.
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    // Shows up to 600 characters before the difference and about 300 from it on: a difference at
    // 1,000 shows 400 to 1,299, one at 200 starts at 0. The start never lies past the end of
    // either listing, which substr would answer with an exception.
    const std::size_t from = at > 600 ? at - 600 : 0;
    // Searches backwards from the difference for the header javap puts before a class, which names
    // its source file. If there is none, the excerpt starts at the top of the listing.
    const std::size_t start = ours.rfind("Compiled from", at);
    ADD_FAILURE() << "javap listings differ in " << ours.substr(start == std::string::npos ? 0 : start, 40)
                  << ":\n"
                  << ours.substr(from, 900) << "\n--- reference ---\n"
                  << theirs.substr(from, 900);
}

} // namespace
} // namespace olv::codemodel
