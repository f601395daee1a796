/*
 * Registers the shared parsing classes, the VB tokenizer's classes and the general code model
 * first, then the VB kinds derived from that model and the parser, so the class registry can find
 * them.
 */
#include "languages/vb/VBClasses.h"

#include "languages/vb/ParserVB.h"
#include "languages/vb/VBCodeModel.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"
#include "parsing/TokenizerVB.h"

namespace olv::languages {

void registerVBClasses()
{
    parsing::registerParsingClasses();
    parsing::registerVBTokenizerClasses();
    codemodel::registerCodeModel();

    registerClass<WithBlockVB>();
    registerClass<ClassVB>();
    registerClass<FormVB>();
    registerClass<ControlVB>();
    registerClass<UserControlVB>();
    registerClass<ObjectFileVB>();
    registerClass<ParserVB>();
}

} // namespace olv::languages
