// Formater: the base of the source printers ("FormaterCpp", "FormaterJava") that the format
// actions and commands create by class name, and formatObjects, which runs one on a parsed
// document, a block or a collection of them.
#pragma once

#include "codemodel/CodeWriter.h"
#include "codemodel/FormatGuard.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"

#include <cstdint>
#include <optional>
#include <span>

namespace olv::codemodel {

class Formater : public Extends<Formater, CodeObject> {
public:
    static constexpr const char* s_className = "Formater";
    // Prints the object as source into the stream; false when it cannot. The base prints nothing.
    virtual bool format(Object*, OutputStream*) { return false; }
    // Whether the printer checks its prints against the object's source itself (checkPrint);
    // the format commands read the others with the source's tokenizer (FormatGuard).
    virtual bool checksOwnPrints() const { return false; }
    // Where the printed text would not be what the object was read from; none when it is.
    virtual std::optional<FormatDifference> checkPrint(Object*, std::span<const std::uint8_t>)
    {
        return std::nullopt;
    }

    CodeWriter& getWriter() { return m_writer; }

protected:
    CodeWriter m_writer;
};

// Prints one object with a formatter for the format commands. The plain step formats the
// object as it is; other kinds may print something made from it instead.
class FormatStep {
public:
    virtual ~FormatStep() = default;
    virtual bool step(Formater* formatter, Object* object, OutputStream* out);
};

// Prints a parsed block, or each child of a plain collection in order, through the step, under
// the wait cursor; anything else through the step alone. False when a step fails: a collection
// stops at its first failed child.
bool formatObjects(FormatStep& step, Formater* formatter, Object* object, OutputStream* out);

// Formats a parsed object whole, or a plain collection (a selection of several objects) child
// by child; false as soon as one child fails, or without a formatter.
bool formatObjects(OutputStream* out, Object* object, Formater* formatter);

// Registers Formater, FormaterCode, FormaterJava and FormaterCpp with the runtime; a second call changes
// nothing.
void registerFormaterClasses();

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::Formater>;
