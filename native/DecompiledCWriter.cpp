#include "native/DecompiledCWriter.h"

#include "native/DecompilerNodes.h"
#include "native/PEModelObjects.h"
#include "native/X86Registers.h"

#include "codemodel/Calls.h"
#include "codemodel/Conditionals.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/Identifiers.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/Statements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Streams.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace olv::native {

using namespace codemodel;

namespace {

const String kDword{"dword"};

// Text fit to stand inside a block comment: runs of blanks become one and "*/" cannot end it.
String commentText(const String& text)
{
    std::string out;
    for (const char c : text.str()) {
        const char d = (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
        if (d == ' ' && (out.empty() || out.back() == ' '))
            continue;
        if (d == '/' && !out.empty() && out.back() == '*')
            out += ' ';
        out += d;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return "/* " + String(out) + " */";
}

bool startsWithNumber(std::string_view text, std::string_view prefix, long* number = nullptr)
{
    if (!text.starts_with(prefix) || text.size() == prefix.size())
        return false;
    std::string_view digits = text.substr(prefix.size());
    const bool negative = digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 9)
        return false;
    long value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    if (number)
        *number = negative ? -value : value;
    return true;
}

// "[0x1234]": the address between the brackets.
String bracketed(const String& text)
{
    const std::string_view view = text.view();
    if (view.size() > 2 && view.front() == '[' && view.back() == ']')
        return String(view.substr(1, view.size() - 2));
    return text;
}

// The name an expression stands for, when it is a plain name or a field.
String nameOf(const ExpressionC* e)
{
    if (const auto* field = asKindOf<FieldIdentifierC>(e); field && field->getVariable())
        return field->getVariable()->getName();
    if (const auto* identifier = asKindOf<IdentifierExpressionC>(e))
        return identifier->getName();
    return String();
}

// Prints the statements of one block and gathers what they use that C must see declared.
class CFunctionFormater : public Extends<CFunctionFormater, FormaterCpp> {
public:
    static constexpr const char* s_className = "DecompiledCFormater";

    CFunctionFormater(const MethodC& method, ObjectBlock& block) : m_method(method), m_block(block) {}

    String text();

    void formatObject(Object* object) override;
    void formatCall(CallExpressionC* call) override;
    // The runtime's 8-byte "long" is C's "long long": C's own long may be 4 bytes.
    void formatType(const TypeBase* type) override;

protected:
    void formatExpressionNow(ExpressionC* e, bool parenthesize, bool inlineLists) override;
    // A body shared by several conditions is printed under each: C has no other way to say it.
    // A body met again inside itself (handlers that jump into each other) is not printed again.
    std::vector<Ref<Object>> conditionalBody(ConditionalC* conditional) override;

private:
    void collectLabels();
    void writeHead();
    void writeDeclarations();
    void noteVariable(VariableC* variable);
    void noteDword(const String& name);
    // A function whose address the C takes: declared without a prototype.
    void noteFunction(const String& name);
    // "*(dword*)((char*)base + displacement)" with the base printed by `base`.
    void formatMemory(const std::function<void()>& base, long displacement, bool parenthesize);
    // "*(dword*)((char*)" for the memory, "(dword)((char*)" for its address when asked for.
    String memoryPrefix();
    static bool isMachineMemory(const ExpressionC* e);
    // A variable declared as a pointer, as a parameter of a decorated name is.
    static bool isPointerValue(const ExpressionC* e);
    void formatDwordOperands(BinaryExpressionC* binary, bool parenthesize);
    // The same with the byte offset an expression gives.
    void formatMemoryAt(const std::function<void()>& base, ExpressionC* index, bool parenthesize);
    void formatBareBranch(IntelIfConditionalC* branch);

    const MethodC& m_method;
    ObjectBlock& m_block;
    std::unordered_set<std::string> m_labels;
    std::unordered_set<std::string> m_declared;
    std::vector<Ref<VariableC>> m_variables;
    std::unordered_set<const VariableC*> m_noted;
    std::vector<String> m_dwords;
    std::vector<String> m_functions;
    // The image's variables indexed as tables.
    std::unordered_set<const VariableC*> m_arrays;
    std::unordered_set<std::string> m_printedLabels;
    bool m_usesThis = false;
    // How many conditions hold each body, and the labels of the shared bodies printed so far.
    std::unordered_map<const Object*, int> m_codeUses;
    std::unordered_map<const Object*, String> m_sharedLabels;
    // The next machine memory printed is wanted as its address.
    bool m_takeAddress = false;
    // The bodies being printed, each until its end marker comes.
    std::unordered_set<const Object*> m_open;
    // The markers and notes the walk holds by plain pointer live as long as the formatter.
    std::vector<Ref<Object>> m_made;
};

// Follows the objects of a body: the body is printed to its end.
class BodyEnd : public Extends<BodyEnd, Object> {
public:
    static constexpr const char* s_className = "DecompiledCBodyEnd";
    explicit BodyEnd(const Object* body) : m_body(body) {}
    const Object* getBody() const { return m_body; }

private:
    const Object* m_body;
};

// Whether control never goes on after the statement: a return, a goto, a jump out.
bool endsPath(const Object* statement)
{
    return asKindOf<ReturnStatementC>(statement) || asKindOf<GotoStatementC>(statement) ||
           asKindOf<GotoMethodPE>(statement);
}

// A line of comment the writer adds itself.
class CommentLine : public Extends<CommentLine, Object> {
public:
    static constexpr const char* s_className = "DecompiledCCommentLine";
    explicit CommentLine(String text) : m_text(std::move(text)) {}
    String toString() const override { return m_text; }

private:
    String m_text;
};

// Bounds one function's text: a tree that shares bodies many times over stops here.
constexpr std::int64_t kWalkLimit = std::int64_t(1) << 25;

String CFunctionFormater::text()
{
    collectLabels();
    const ParametersC* params = m_method.getParams();
    for (int i = 0; params && i < params->getCount(); ++i)
        if (const VariableC* parameter = params->get(i))
            m_declared.insert(parameter->getName().str());

    const Ref<ByteArrayStream> body = newByteArrayStream();
    setLimit(kWalkLimit);
    const bool whole = format(&m_block, body.get());
    if (!m_writer.getLine().empty())
        m_writer.flushLine();
    if (!whole) {
        m_writer.setIndent(1);
        m_writer.writeLine(commentText("the function is too large to show whole"));
    }

    const Ref<ByteArrayStream> out = newByteArrayStream();
    m_writer.setOutput(out.get());
    m_writer.setIndent(0);
    writeHead();
    m_writer.writeLine("{");
    m_writer.indent();
    writeDeclarations();
    m_writer.setIndent(0);
    out->write(body->bytes().data(), static_cast<int>(body->bytes().size()));
    m_writer.writeLine("}");
    m_writer.setOutput(nullptr);

    std::string text;
    text.reserve(out->bytes().size());
    for (const std::uint8_t c : out->bytes()) {
        // The type printer sets a cast's type off by a blank after its parenthesis too.
        if (c == '\r' || (c == ' ' && !text.empty() && text.back() == '('))
            continue;
        text += static_cast<char>(c);
    }
    return String(text);
}

void CFunctionFormater::collectLabels()
{
    std::vector<ObjectBlock*> pending{&m_block};
    std::unordered_set<const ObjectBlock*> seen;
    while (!pending.empty()) {
        ObjectBlock* block = pending.back();
        pending.pop_back();
        if (auto* conditional = asKindOf<ConditionalC>(block); conditional && conditional->getCode())
            ++m_codeUses[conditional->getCode()];
        if (!block || !seen.insert(block).second)
            continue;
        if (auto* conditional = asKindOf<ConditionalC>(block))
            pending.push_back(conditional->getCode());
        if (!block->getObjects())
            continue;
        for (const Ref<Object>& child : block->getObjects()->items()) {
            const auto* label = asKindOf<LabelStatementC>(child.get());
            if (label && !asKindOf<GotoStatementC>(label))
                m_labels.insert(DecompiledCWriter::labelName(label->tokenToString(label->getLabel())).str());
            else if (auto* inner = asKindOf<ObjectBlock>(child.get()))
                pending.push_back(inner);
        }
    }
}

void CFunctionFormater::writeHead()
{
    const TypeBase* type = m_method.getReturnType();
    // A function whose return type is not known returns what it leaves in EAX.
    const auto* written = asKindOf<DataTypeC>(type);
    if (!type)
        m_writer.write(kDword);
    else if ((written && written->isVoid()) || type->getName() == "void")
        m_writer.write("void");
    else
        formatType(type);
    m_writer.writeSpaced(DecompiledCWriter::cName(m_method.getName()));
    const ParametersC* params = m_method.getParams();
    if (!params || params->getCount() == 0) {
        m_writer.append(m_usesThis ? "(" + kDword + " this)" : String("(void)"));
    } else {
        m_writer.append("(");
        if (m_usesThis)
            m_writer.append(kDword + " this, ");
        for (int i = 0; i < params->getCount(); ++i) {
            if (i)
                m_writer.append(", ");
            if (const VariableC* parameter = params->get(i)) {
                if (parameter->getType())
                    formatType(parameter->getType());
                else
                    m_writer.write(kDword);
                m_writer.writeSpaced(parameter->getName());
            }
        }
        m_writer.append(")");
    }
    m_writer.newLine();
}

void CFunctionFormater::writeDeclarations()
{
    for (const Ref<VariableC>& variable : m_variables) {
        if (asKindOf<VariablePE>(variable.get()))
            m_writer.write("extern");
        // An array's bounds follow its name: "AsciiChar string_4[]".
        const TypeBase* type = variable->getType();
        const auto* array = asKindOf<TypeArray>(type);
        if (array)
            type = array->getElementType();
        if (type)
            formatType(type);
        else
            m_writer.writeSpaced(kDword);
        m_writer.writeSpaced(variable->getName());
        if (array && array->getCount() > 0)
            m_writer.append("[" + String::valueOf(array->getCount()) + "]");
        else if (array || m_arrays.count(variable.get()))
            m_writer.append("[]");
        m_writer.append(";");
        m_writer.newLine();
    }
    for (const String& name : m_dwords) {
        m_writer.write(kDword);
        m_writer.writeSpaced(name);
        m_writer.append(";");
        m_writer.newLine();
    }
    for (const String& name : m_functions) {
        m_writer.write(kDword);
        m_writer.writeSpaced(name + "();");
        m_writer.newLine();
    }
}

void CFunctionFormater::noteVariable(VariableC* variable)
{
    if (!variable || variable->getNamespace() || !m_noted.insert(variable).second)
        return;
    if (m_declared.insert(variable->getName().str()).second)
        m_variables.push_back(Ref<VariableC>(variable));
}

void CFunctionFormater::noteFunction(const String& name)
{
    if (name != DecompiledCWriter::cName(m_method.getName()) && m_declared.insert(name.str()).second)
        m_functions.push_back(name);
}

void CFunctionFormater::noteDword(const String& name)
{
    if (!name.isEmpty() && m_declared.insert(name.str()).second)
        m_dwords.push_back(name);
}

void CFunctionFormater::formatObject(Object* object)
{
    if (const auto* end = asKindOf<BodyEnd>(object)) {
        m_open.erase(end->getBody());
        return;
    }
    if (const auto* note = asKindOf<CommentLine>(object)) {
        m_writer.writeLine(note->toString());
        return;
    }
    if (object == &m_block) {
        m_writer.setIndent(1);
        if (m_block.getObjects())
            thenObjects(m_block.getObjects()->items());
        return;
    }
    if (auto* variable = asKindOf<VariableC>(object))
        return noteVariable(variable);
    if (const auto* jump = asKindOf<GotoMethodPE>(object)) {
        const MethodPE* target = jump->getMethod();
        m_writer.writeLine(commentText("jump to " + (target ? target->getName() : jump->toString())));
        return;
    }
    if (const auto* jump = asKindOf<GotoStatementC>(object)) {
        const String label = DecompiledCWriter::labelName(jump->tokenToString(jump->getLabel()));
        if (m_labels.count(label.str()))
            m_writer.writeLine("goto " + label + ";");
        else
            m_writer.writeLine(commentText("jump to 0x" + jump->tokenToString(jump->getLabel())));
        return;
    }
    if (const auto* label = asKindOf<LabelStatementC>(object)) {
        // The empty statement keeps the label legal before a closing brace. A body printed
        // twice keeps its labels in the first copy, where the gotos go.
        const String name = DecompiledCWriter::labelName(label->tokenToString(label->getLabel()));
        if (m_printedLabels.insert(name.str()).second)
            m_writer.writeLine(name + ": ;");
        return;
    }
    if (auto* branch = asKindOf<IntelIfConditionalC>(object); branch && !branch->getCondition())
        return formatBareBranch(branch);
    if (const auto* group = asKindOf<AsmCodeVector>(object)) {
        m_writer.writeLine(commentText(group->getName()));
        return;
    }
    if (const auto* comment = asKindOf<ObjectComment>(object)) {
        // The converter's note on an instruction without a C form: its disassembly line.
        for (int i = 0; i < comment->getCommentCount(); ++i) {
            std::string line = comment->tokenToString(comment->getComment(i)).str();
            if (line.starts_with("//"))
                line.erase(0, 2);
            m_writer.writeLine(commentText(String(line)));
        }
        return;
    }
    // An assignment without an operator exchanges its two registers (FXCH).
    if (const auto* exchange = asKindOf<AssignmentExpressionC>(object);
        exchange && operatorText(exchange->getOperator()).isEmpty()) {
        const auto* left = asKindOf<RegisterIdentifierC>(exchange->getLeft());
        const auto* right = asKindOf<RegisterIdentifierC>(exchange->getRight());
        if (left && right) {
            noteDword(left->getName());
            noteDword(right->getName());
            m_writer.writeLine("{ " + kDword + " swap = " + left->getName() + "; " + left->getName() + " = " +
                               right->getName() + "; " + right->getName() + " = swap; }");
        } else {
            m_writer.writeLine(commentText(object->toString()));
        }
        return;
    }
    if (asKindOf<x86::Instruction>(object) || asKindOf<StatementAsm>(object)) {
        m_writer.writeLine(commentText(object->toString()));
        return;
    }
    FormaterCpp::formatObject(object);
}

std::vector<Ref<Object>> CFunctionFormater::conditionalBody(ConditionalC* conditional)
{
    const Object* body = conditional->getCode() ? static_cast<Object*>(conditional->getCode()) : conditional;
    if (!m_open.insert(body).second) {
        m_made.push_back(make<CommentLine>(commentText("repeats an enclosing body")));
        return {m_made.back()};
    }
    std::vector<Ref<Object>> objects = FormaterJava::conditionalBody(conditional);
    if (objects.empty()) {
        m_open.erase(body);
        return objects;
    }
    // A body that several conditions share and that ends its path is printed once, under a
    // label of its own, and reached by a goto from the others: printed again under each
    // condition, bodies shared in turn would grow the text exponentially.
    if (const auto uses = m_codeUses.find(body);
        uses != m_codeUses.end() && uses->second > 1 && endsPath(objects.back().get())) {
        auto [label, first] =
            m_sharedLabels.emplace(body, "S_" + String::valueOf(int(m_sharedLabels.size()) + 1));
        if (!first) {
            m_open.erase(body);
            m_made.push_back(make<CommentLine>("goto " + label->second + ";"));
            return {m_made.back()};
        }
        m_made.push_back(make<CommentLine>(label->second + ": ;"));
        objects.insert(objects.begin(), m_made.back());
    }
    m_made.push_back(make<BodyEnd>(body));
    objects.push_back(m_made.back());
    return objects;
}

void CFunctionFormater::formatBareBranch(IntelIfConditionalC* branch)
{
    // The condition was not rebuilt: the branch is kept as never taken, its jump as a comment.
    m_writer.writeLine("if (0 " + commentText(branch->getKeyword()) + ")");
    m_writer.writeLine("{");
    m_writer.indent();
    thenObjects(conditionalBody(branch));
    then([this] {
        m_writer.outdent();
        m_writer.writeLine("}");
    });
}

void CFunctionFormater::formatType(const TypeBase* type)
{
    // The image's kinds of data (a function pointer, a switch table) are machine dwords; the
    // 16-bit character is a word; the runtime's 8-byte "long" is C's "long long", C's own long
    // may be 4 bytes.
    const char* machine = nullptr;
    if (asKindOf<TypeBinary>(type))
        machine = "dword";
    else if (type && type->getName() == "jchar")
        machine = "word";
    else if (type && type->getBasicKind() == BasicType::Long && type->getName() == "long")
        machine = "long long";
    if (machine) {
        m_writer.ensureSpace();
        m_writer.write(machine);
        return;
    }
    FormaterCpp::formatType(type);
}

void CFunctionFormater::formatCall(CallExpressionC* call)
{
    const MethodC* method = call->getMethod();
    if (auto* through = asKindOf<RegisterCallC>(call); through && through->getAddress() && !method) {
        // A register holds the address called: C calls it as a function pointer.
        const String name = through->getAddress()->getName();
        noteDword(name);
        m_writer.write("((" + kDword + " (*)())" + name + ")(");
        thenArguments(call->getParams());
        return;
    }
    if (auto* through = asKindOf<AddressCallC>(call); through && through->getAddress() && !method) {
        const IndirectIdentifierC& address = *through->getAddress();
        const String base = getRegisterName(address.getRegisterId());
        noteDword(base);
        m_writer.write("((" + kDword + " (*)())*(" + kDword + "*)((char*)" + base +
                       (address.getIndex()
                            ? (address.getIndex() < 0 ? " - " : " + ") +
                                  String::valueOf(static_cast<long long>(std::labs(address.getIndex())))
                            : String()) +
                       "))(");
        if (ExpressionC* object = through->getObject()) {
            thenExpression(object, false);
            if (call->getParams() && call->getParams()->size() > 0)
                then([this] { m_writer.write(", "); });
        }
        thenArguments(call->getParams());
        return;
    }
    const String name =
        DecompiledCWriter::cName(method ? method->getName() : call->tokenToString(call->getNameToken()));
    // An import is declared without a prototype: what the image passes it is what C passes,
    // whatever the library's own header says.
    if (asKindOf<MethodPEImport>(method))
        noteFunction(name);
    // A call on an object passes the object first, as the machine does.
    auto* onObject = asKindOf<ObjectCallC>(call);
    ExpressionC* object = onObject ? onObject->getObject() : nullptr;
    m_writer.write(name + "(");
    if (object) {
        thenExpression(object, false);
        if (call->getParams() && call->getParams()->size() > 0)
            then([this] { m_writer.write(", "); });
    }
    thenArguments(call->getParams());
}

bool CFunctionFormater::isPointerValue(const ExpressionC* e)
{
    // The address of a variable is a pointer in C.
    if (const auto* address = asKindOf<PreUnaryExpressionC>(e);
        address && address->getOperator().isOperator(parsing::kOpAnd) &&
        !isMachineMemory(address->getExpression()))
        return true;
    const auto* field = asKindOf<FieldIdentifierC>(e);
    const TypeBase* type = field && field->getVariable() ? field->getVariable()->getType() : nullptr;
    const auto* written = asKindOf<DataTypeC>(type);
    // An array of the image stands for its address.
    return (written && written->getPointer() > 0) || asKindOf<TypePointer>(type) || asKindOf<TypeArray>(type);
}

void CFunctionFormater::formatDwordOperands(BinaryExpressionC* binary, bool parenthesize)
{
    // The machine computes with a pointer as with any dword; C would scale or refuse it.
    const auto operand = [this](ExpressionC* side) {
        if (!isPointerValue(side))
            return thenExpression(side, true);
        then([this] { m_writer.write("(" + kDword + ")"); });
        thenExpression(side, false);
    };
    if (parenthesize)
        m_writer.append("(");
    operand(binary->getLeft());
    then([this, binary] {
        m_writer.ensureSpace();
        m_writer.write(operatorText(binary->getOperator()));
        m_writer.ensureSpace();
    });
    operand(binary->getRight());
    if (parenthesize)
        then([this] { m_writer.append(")"); });
}

String CFunctionFormater::memoryPrefix()
{
    // The address of machine memory is a dword like every other value.
    return std::exchange(m_takeAddress, false) ? "(" + kDword + ")((char*)" : "*(" + kDword + "*)((char*)";
}

bool CFunctionFormater::isMachineMemory(const ExpressionC* e)
{
    if (asKindOf<IndirectIdentifierC>(e))
        return true;
    if (const auto* element = asKindOf<ArrayElementC>(e)) {
        const auto* field = asKindOf<FieldIdentifierC>(element->getObject());
        return element->getIndexes() && element->getIndexes()->size() == 1 &&
               !(field && asKindOf<VariablePE>(field->getVariable()));
    }
    const auto* reference = asKindOf<ReferenceExpressionC>(e);
    return reference && operatorText(reference->getOperator()) == "->" &&
           startsWithNumber(nameOf(reference->getRight()).view(), "member_");
}

void CFunctionFormater::formatMemory(const std::function<void()>& base, long displacement, bool parenthesize)
{
    if (parenthesize)
        m_writer.append("(");
    m_writer.write(memoryPrefix());
    base();
    then([this, displacement, parenthesize] {
        if (displacement != 0)
            m_writer.write((displacement < 0 ? " - " : " + ") +
                           String::valueOf(static_cast<long long>(std::labs(displacement))));
        m_writer.append(")");
        if (parenthesize)
            m_writer.append(")");
    });
}

void CFunctionFormater::formatMemoryAt(const std::function<void()>& base, ExpressionC* index,
                                       bool parenthesize)
{
    if (parenthesize)
        m_writer.append("(");
    m_writer.write(memoryPrefix());
    base();
    then([this] { m_writer.write(" + "); });
    thenExpression(index, true);
    then([this, parenthesize] {
        m_writer.append(")");
        if (parenthesize)
            m_writer.append(")");
    });
}

void CFunctionFormater::formatExpressionNow(ExpressionC* e, bool parenthesize, bool inlineLists)
{
    if (const auto* reg = asKindOf<RegisterIdentifierC>(e)) {
        noteDword(reg->getName());
        m_writer.write(reg->getName());
        return;
    }
    if (const auto* memory = asKindOf<IndirectIdentifierC>(e)) {
        const String name = getRegisterName(memory->getRegisterId());
        noteDword(name);
        return formatMemory([this, name] { m_writer.write(name); }, memory->getIndex(), parenthesize);
    }
    if (asKindOf<IndirectAddressIdentifierC>(e)) {
        m_writer.write(String(parenthesize ? "(*(" : "*(") + kDword + "*)" + bracketed(e->toString()) +
                       (parenthesize ? ")" : ""));
        return;
    }
    if (auto* address = asKindOf<PreUnaryExpressionC>(e);
        address && address->getOperator().isOperator(parsing::kOpAnd) &&
        asKindOf<MethodIdentifierC>(address->getExpression()))
        return formatExpressionNow(address->getExpression(), parenthesize, inlineLists);
    if (auto* address = asKindOf<PreUnaryExpressionC>(e);
        address && address->getOperator().isOperator(parsing::kOpAnd) &&
        isMachineMemory(address->getExpression())) {
        m_takeAddress = true;
        return formatExpressionNow(address->getExpression(), parenthesize, inlineLists);
    }
    if (auto* element = asKindOf<ArrayElementC>(e)) {
        const ObjectGroup* indexes = element->getIndexes();
        auto* index = indexes && indexes->size() == 1 ? asKindOf<ExpressionC>(indexes->get(0)) : nullptr;
        auto* field = asKindOf<FieldIdentifierC>(element->getObject());
        if (index && field && asKindOf<VariablePE>(field->getVariable())) {
            // A table of dwords in the image, indexed by element.
            m_arrays.insert(field->getVariable());
        } else if (index) {
            // Machine memory is indexed by bytes.
            ExpressionC* object = element->getObject();
            const auto* memory = asKindOf<IndirectAddressIdentifierC>(object);
            const String address = memory ? bracketed(memory->toString()) : String();
            return formatMemoryAt(
                [this, object, address] {
                    if (!address.isEmpty())
                        m_writer.write(address);
                    else
                        thenExpression(object, true);
                },
                index, parenthesize);
        }
    }
    if (asKindOf<TaskIdentifierC>(e)) {
        m_writer.write("0 " + commentText(e->toString()));
        return;
    }
    if (auto* reference = asKindOf<ReferenceExpressionC>(e);
        reference && operatorText(reference->getOperator()) == "->") {
        long displacement = 0;
        if (startsWithNumber(nameOf(reference->getRight()).view(), "member_", &displacement)) {
            ExpressionC* base = reference->getLeft();
            return formatMemory([this, base] { thenExpression(base, true); }, displacement, parenthesize);
        }
    }
    if (auto* binary = asKindOf<BinaryExpressionC>(e);
        binary && !asKindOf<AssignmentExpressionC>(binary) && !asKindOf<ReferenceExpressionC>(binary) &&
        (isPointerValue(binary->getLeft()) || isPointerValue(binary->getRight())))
        return formatDwordOperands(binary, parenthesize);
    if (auto* field = asKindOf<FieldIdentifierC>(e))
        noteVariable(field->getVariable());
    if (const auto* function = asKindOf<MethodIdentifierC>(e); function && function->getMethod()) {
        // A function or import used as a value is its address, a dword; C needs it declared.
        const String name = DecompiledCWriter::cName(function->getMethod()->getName());
        noteFunction(name);
        m_writer.write("(" + kDword + ")&" + name);
        return;
    }
    if (const auto* constant = asKindOf<ConstantExpressionC>(e)) {
        // The decompiler's dword constants print themselves in bare hex.
        if (const auto* hex = asKindOf<IntegerHex>(constant->getConstant())) {
            m_writer.write("0x" + hex->toString());
            return;
        }
    }
    // Only a name or a constant can be one of the machine's own values below: the text of a
    // compound expression, the whole of it, is not made for each of its parts.
    const bool compound = asKindOf<BinaryExpressionC>(e) || asKindOf<UnaryExpressionC>(e) ||
                          asKindOf<ArrayElementC>(e) || asKindOf<CallExpressionC>(e);
    const String text = compound ? String() : e->toString();
    // The object a member function is called on comes first among its parameters, as the
    // caller passes it.
    if (text == "this" && !asKindOf<FieldIdentifierC>(e) && !asKindOf<RegisterIdentifierC>(e))
        m_usesThis = true;
    // The stack pointer's value at the entry, where the machine computes with it as a number:
    // a dword of its own.
    if (text == decompilerVocabulary().stack && !asKindOf<FieldIdentifierC>(e)) {
        noteDword(decompilerVocabulary().stack);
        m_writer.write(decompilerVocabulary().stack);
        return;
    }
    if (asKindOf<UnknownExpressionC>(e) && text == decompilerVocabulary().uninitialized) {
        m_writer.write("0 " + commentText(text));
        return;
    }
    if (const auto* identifier = asKindOf<IdentifierExpressionC>(e)) {
        const String name = identifier->getName();
        if (name == decompilerVocabulary().uninitialized) {
            m_writer.write("0 " + commentText(name));
            return;
        }
        if (startsWithNumber(name.view(), "ret_") || name == decompilerVocabulary().fpuControlWord ||
            name == decompilerVocabulary().fpuStatusWord)
            noteDword(name);
    }
    FormaterCpp::formatExpressionNow(e, parenthesize, inlineLists);
}

} // namespace

String DecompiledCWriter::cName(const String& name)
{
    std::string out;
    for (const char c : name.str())
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out.front())))
        out.insert(out.begin(), '_');
    return String(out);
}

String DecompiledCWriter::labelName(const String& label)
{
    std::string_view text = label.view();
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    std::string out = "L_";
    for (const char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return String(out);
}

String DecompiledCWriter::write(const MethodC& method, ObjectBlock& block)
{
    const Ref<CFunctionFormater> formatter = make<CFunctionFormater>(method, block);
    return formatter->text();
}

String DecompiledCWriter::functionText(Object* object)
{
    if (auto* block = asKindOf<BlockC>(object); block && block->getName() == "C++")
        if (const auto* function = asKindOf<MethodPE>(block->getParent()))
            return write(*function, *block);
    auto* function = asKindOf<MethodPE>(object);
    if (!function)
        return String();
    const Ref<VectorObject> children = function->getChildren();
    for (int i = 0; children && i < children->size(); ++i)
        if (auto* block = asKindOf<BlockC>(children->get(i)); block && block->getName() == "C++")
            return write(*function, *block);
    return String();
}

} // namespace olv::native
