// The code viewers' "View Formatted" and "Save Formatted..." commands: the context's object
// printed as C++ or Java source by the formatter of that class name, through a format step,
// shown in a text viewer or saved to a file the user chooses.
#pragma once

#include "app/actions/ActionContext.h"

#include "codemodel/Formater.h"

namespace olv::app {

// Command ids of the format commands beside "View Formatted" (1110) and "Save Formatted..."
// (1115): the formatted view in Java and in C++.
inline constexpr int kCmdViewFormattedJava = 1111;
inline constexpr int kCmdViewFormattedCpp = 1112;

// Nothing happens when the formatter class is unknown. Without a step the object is printed as
// it is.
void viewFormattedCpp(ActionContext& context, codemodel::FormatStep* step = nullptr);
void viewFormattedJava(ActionContext& context, codemodel::FormatStep* step = nullptr);
// Formats into memory and, when that succeeds, opens the text in a viewer; answers the frame.
// A print that would not be its source's program is shown under the notice that says where
// (FormatGuard, or the formatter's own check: Formater::checkPrint), which also goes to the log.
Ref<Object> viewFormatted(ActionContext& context, codemodel::Formater* formatter,
                          codemodel::FormatStep* step = nullptr);

void saveFormattedCpp(ActionContext& context, codemodel::FormatStep* step = nullptr);
void saveFormattedJava(ActionContext& context, codemodel::FormatStep* step = nullptr);
// Asks for a file and writes the formatted text to it: through a temporary file beside it that
// replaces it only when formatting succeeded, so a failure leaves an existing file as it was.
// A print that would not be its source's program is not written: the log and a message box
// say where it differs. Answers whether the file was written.
bool saveFormatted(ActionContext& context, codemodel::Formater* formatter,
                   codemodel::FormatStep* step = nullptr);

// Whether the object is printed as Java: a parsed object without a token dictionary, or whose
// keywords lack the C-family "volatile"; anything else is printed as C++.
bool isFormattedAsJava(const Object* object);
void viewFormattedChosen(codemodel::FormatStep& step, ActionContext& context);
void saveFormattedChosen(codemodel::FormatStep& step, ActionContext& context);

// The command routine of the executable views: 1110 and 1115 in the chosen language, 1111 in
// Java, 1112 in C++, each with the executable-image step; those set the handled bit, any other
// id is left to others.
void doFormatCommand(ActionContext& context, int command);

} // namespace olv::app
