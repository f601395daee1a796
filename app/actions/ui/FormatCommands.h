// The code viewers' "View Formatted" and "Save Formatted..." commands: the context's object
// printed as C++ or Java source by the formatter of that class name, shown in a text viewer or
// saved to a file the user chooses.
#pragma once

#include "app/actions/ActionContext.h"

#include "codemodel/Formater.h"

namespace olv::app {

// Nothing happens when the formatter class is unknown.
void viewFormattedCpp(ActionContext& context);
void viewFormattedJava(ActionContext& context);
// Formats into memory and, when that succeeds, opens the text in a viewer; answers the frame.
Ref<Object> viewFormatted(ActionContext& context, codemodel::Formater* formatter);

void saveFormattedCpp(ActionContext& context);
void saveFormattedJava(ActionContext& context);
// Asks for a file and writes the formatted text to it: through a temporary file beside it that
// replaces it only when formatting succeeded, so a failure leaves an existing file as it was.
// Answers whether the file was written.
bool saveFormatted(ActionContext& context, codemodel::Formater* formatter);

} // namespace olv::app
