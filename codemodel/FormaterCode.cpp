/*
 * Walks an object tree with a work list instead of recursion, and holds the small printing helpers
 * the language printers share. Each turn of run takes one step from m_stack and lets it write and
 * queue further steps in m_pending, which then go on the stack ahead of everything queued earlier.
 * Text that must follow a queued child therefore has to go through then, or it would be written
 * before that child.
 */
#include "codemodel/FormaterCode.h"

#include "codemodel/Conditionals.h"
#include "codemodel/ParsedDocumentTree.h"
#include "codemodel/SimpleStatements.h"

#include "parsing/CodeKeywordTables.h"

#include <vector>

namespace olv::codemodel {

bool FormaterCode::format(Object* object, OutputStream* out)
{
    m_writer.setOutput(out);
    m_writer.setIndent(0);
    run(object);
    return !m_cut;
}

void FormaterCode::run(Object* object)
{
    m_stack.clear();
    m_pending.clear();
    m_stack.push_back({object, nullptr, nullptr});
    m_cut = false;
    const std::int64_t start = m_writer.getBytesWritten();
    std::int64_t steps = 0;
    while (!m_stack.empty()) {
        // The bound adds steps to the bytes written since the walk began, so a walk that goes
        // round without writing ends here as well as one that writes too much. What was written
        // before the cut stays with the writer; format answers false through m_cut.
        if (++steps + m_writer.getBytesWritten() - start > m_limit) {
            m_stack.clear();
            m_pending.clear();
            m_cut = true;
            break;
        }
        Step step = std::move(m_stack.back());
        m_stack.pop_back();
        if (step.action) {
            step.action();
        } else {
            // Holds for this dispatch. A queued action that needs the sibling must capture it,
            // since m_next may belong to another object by then.
            m_next = step.next;
            formatObject(step.object);
        }
        // Moving from the back reverses the list: with A and B pending, B is pushed first and A
        // lands on top, so A and all it queues finish before B starts.
        while (!m_pending.empty()) {
            m_stack.push_back(std::move(m_pending.back()));
            m_pending.pop_back();
        }
    }
    m_next = nullptr;
}

void FormaterCode::then(Action action)
{
    if (m_pending.empty())
        action();
    else
        m_pending.push_back({nullptr, nullptr, std::move(action)});
}

void FormaterCode::queue(Action action)
{
    m_pending.push_back({nullptr, nullptr, std::move(action)});
}

void FormaterCode::thenObject(Object* object, Object* next)
{
    if (object)
        m_pending.push_back({object, next, nullptr});
}

void FormaterCode::thenObjects(const std::vector<Ref<Object>>& objects)
{
    // Each object's next is the next one not a comment: "int a, /* left */ b;" is one
    // declaration, and the comment between its declarators prints where it stood.
    Object* next = nullptr;
    std::vector<Object*> nexts(objects.size(), nullptr);
    // Filled from the end: for a, a comment and b, b gets none, and both the comment and a get b.
    for (std::size_t i = objects.size(); i-- > 0;) {
        nexts[i] = next;
        if (!asKindOf<ObjectComment>(objects[i].get()))
            next = objects[i].get();
    }
    for (std::size_t i = 0; i < objects.size(); ++i)
        thenObject(objects[i].get(), nexts[i]);
}

String FormaterCode::scopeKeyword(int scope)
{
    switch (scope) {
    case 0:
    case 1:
        return parsing::getKeywordText(parsing::kKwPublic);
    case 2:
        return parsing::getKeywordText(parsing::kKwProtected);
    case 3:
        return parsing::getKeywordText(parsing::kKwPrivate);
    default:
        return String();
    }
}

void FormaterCode::appendOperator(int id)
{
    m_writer.append(parsing::getOperatorText(id));
}

void FormaterCode::writeObjectLine(const Object* object)
{
    m_writer.writeLineSpaced(object ? object->toString() : String());
}

void FormaterCode::writeStatementLine(const StatementC* statement)
{
    m_writer.write(statement->toString());
    // A label ends in its ":"; a goto, a kind of label, is a statement with its ";", and so is
    // the empty statement a label marks.
    const auto* label = asKindOf<LabelStatementC>(statement);
    if (!label || asKindOf<GotoStatementC>(statement) || label->isBeforeEmptyStatement())
        appendOperator(parsing::kOpSemicolon);
    m_writer.newLine();
}

void FormaterCode::formatFields(const ObjectFields* fields)
{
    if (!fields)
        return;
    for (int i = 0; i < fields->getFieldCount(); ++i)
        thenObject(fields->getField(i));
}

void FormaterCode::formatComment(const ObjectComment* comment)
{
    // The inner and closing lines of a block comment read line by line keep their own
    // leading text, so they are written from column 0.
    const bool ownIndent = comment->isBlockCommentMiddle() || comment->isBlockCommentEnd();
    // setIndent answers the level it replaces, which is put back after the last line.
    const int level = ownIndent ? m_writer.setIndent(0) : m_writer.getIndent();
    const TokenDictionary* dictionary = comment->getDictionary();
    for (int i = 0; i < comment->getCommentCount(); ++i) {
        const Token token = comment->getComment(i);
        const bool stray =
            !token.isComment() || (token.isGroup() && dictionary && dictionary->getGroupType(token) == 31);
        // A token that would otherwise print as code is put behind "//".
        if (stray)
            m_writer.append("//");
        if (dictionary)
            m_writer.append(dictionary->toString(token));
        m_writer.newLine();
    }
    m_writer.setIndent(level);
}

void FormaterCode::formatCaseLabel(const SwitchCaseC* label)
{
    // A default label has no value, so the ":" is all that is written for it.
    if (!asKindOf<DefaultCaseC>(label)) {
        const ExpressionC* value = label->getCondition();
        m_writer.writeSpaced(value ? value->toString() : String());
    }
    m_writer.append(":");
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::FormaterCode>;
