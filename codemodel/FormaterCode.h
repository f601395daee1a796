// FormaterCode: the code printer both languages share. It owns the walk: printers write what
// comes first at once and queue the rest (children, operands, closing text) on a work list, so
// that a tree nested a hundred thousand levels deep prints without deep recursion. The
// language printers ("FormaterJava", "FormaterCpp") override the dispatch, formatObject.
#pragma once

#include "codemodel/Formater.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/TokenDictionary.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace olv::codemodel {

class ObjectComment;
class StatementC;
class SwitchCaseC;

class FormaterCode : public Extends<FormaterCode, Formater> {
public:
    static constexpr const char* s_className = "FormaterCode";

    // The default bound of one walk: steps plus bytes written.
    static constexpr std::int64_t kDefaultLimit = std::int64_t(1) << 30;

    // Makes the stream the writer's output, starts at level 0, prints the object and answers
    // true. The caller flushes and closes the stream. A walk that passes the limit stops
    // there and answers false: only a damaged tree that shares one part a great many times,
    // or nests beyond any source, comes near it.
    bool format(Object* object, OutputStream* out) override;
    void setLimit(std::int64_t limit) { m_limit = limit; }
    // The dispatch: nothing here. Called from the walk; children it queues print after it.
    virtual void formatObject(Object*) {}

    // "public" for 0 and 1, "protected" for 2, "private" for 3, empty for any other value.
    static String scopeKeyword(int scope);
    void appendOperator(int id);
    void writeObjectLine(const Object* object);
    // The statement's text, ";" unless it is a label, and the end of the line.
    void writeStatementLine(const StatementC* statement);
    void formatFields(const ObjectFields* fields);
    void formatComment(const ObjectComment* comment);
    void formatCaseLabel(const SwitchCaseC* label);

protected:
    using Action = std::function<void()>;

    // Runs the action now when nothing is queued by the current step yet, else queues it, so
    // that it follows what the step queued before.
    void then(Action action);
    // Queues the action whatever was queued before: for steps that walk into the tree, which
    // must never run inside the step that found them.
    void queue(Action action);
    // Queues formatObject of the object; `next` is the object that follows it in its list.
    void thenObject(Object* object, Object* next = nullptr);
    // Queues each object of the list in order.
    void thenObjects(const std::vector<Ref<Object>>& objects);
    // The object after the one being dispatched in its list, or none.
    Object* getNextSibling() const { return m_next; }
    // Runs the walk from the object until nothing is left to do.
    void run(Object* object);

private:
    struct Step {
        Object* object = nullptr;
        Object* next = nullptr;
        Action action;
    };
    std::vector<Step> m_stack;
    std::vector<Step> m_pending;
    Object* m_next = nullptr;
    std::int64_t m_limit = kDefaultLimit;
    bool m_cut = false;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::FormaterCode>;
