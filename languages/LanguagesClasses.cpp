/*
 * Fills the runtime's class registry for the language front ends. registerLanguagesClasses is the
 * one entry point: it registers the shared parsing classes and the code model, then calls one
 * helper for each group of languages. A group with tokenizers of its own enters them ahead of the
 * parsers that read with them. A new parser or document class has to be added to its group's
 * helper to be registered by this call.
 */
#include "languages/LanguagesClasses.h"

#include "languages/cobol/ParserCobol.h"
#include "languages/mail/ParserEmail.h"
#include "languages/mail/WebLog.h"
#include "languages/olv/ParserOlvani.h"
#include "languages/text/LineParsers.h"
#include "languages/text/ParserRC.h"
#include "languages/vb/ParserVB.h"
#include "languages/vb/VBCodeModel.h"
#include "languages/xml/FormaterXml.h"
#include "languages/xml/ParserDtd.h"
#include "languages/xml/ParserXml.h"
#include "languages/xml/XmlModel.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/HtmlTokenizer.h"
#include "parsing/MailLogTokenizers.h"
#include "parsing/ParserCode.h"
#include "parsing/ParsingClasses.h"
#include "parsing/ResourceScriptTokenizer.h"
#include "parsing/TextTokenizers.h"
#include "parsing/TokenizerCobol.h"
#include "parsing/TokenizerVB.h"

#include "platform/runtime/Types.h"

namespace olv::languages {

namespace {

void registerVisualBasic()
{
    parsing::registerVBTokenizerClasses();
    registerClass<WithBlockVB>();
    registerClass<ClassVB>();
    registerClass<FormVB>();
    registerClass<ControlVB>();
    registerClass<UserControlVB>();
    registerClass<ObjectFileVB>();
    registerClass<ParserVB>();
}

// Decimal and Numeric are made only while the name is still unknown, so a second call leaves the
// types of the first in place. Their size of -1 stands for no fixed size.
void registerStructureLanguage()
{
    registerClass<parsing::ParserCode>();
    registerClass<ParserOlvani>();
    // Decimal numbers of a fixed scale, held as their text: no fixed size in a record.
    for (const char* name : {"Decimal", "Numeric"})
        if (!TypeBase::getBasicType(name))
            TypeBase::registerBasicType(make<TypeBase>(name, BasicType::Other, -1));
}

// The document model in its order, then the parsers and the printer.
void registerMarkup()
{
    // The list below repeats registerXmlClasses, with the HTML tokenizers in front and FormaterXml
    // at the end. A new model class has to go into both lists to be known whichever function is
    // called.
    parsing::registerTokenizeHTML();
    registerClass<ObjectXml>();
    registerClass<BlockXml>();
    registerClass<EntityDef>();
    registerClass<EntityPublicDef>();
    registerClass<EntitySystemDef>();
    registerClass<EntityNameDef>();
    registerClass<EntityValueDef>();
    registerClass<EntityAttrListDef>();
    registerClass<AttributeDef>();
    registerClass<ElementContentDef>();
    registerClass<ElementDef>();
    registerClass<ObjectText>();
    registerClass<ObjectScript>();
    registerClass<XmlAttribute>();
    registerClass<PropBlockXml>();
    registerClass<XmlElement>();
    registerClass<HtmlDocument>();
    registerClass<ParserDtd>();
    registerClass<ParserXml>();
    registerClass<FormaterXml>();
}

// Resource scripts, INI and project files, plain text.
void registerTextFiles()
{
    parsing::registerResourceScriptTokenizers();
    parsing::registerTextTokenizers();
    registerClass<ParserRC>();
    registerClass<ParserIni>();
    registerClass<ParserVbp>();
    registerClass<ParserText>();
}

void registerMailAndLogs()
{
    parsing::registerTokenizerEmail();
    parsing::registerTokenizerLog();
    registerClass<ParserEmail>();
    registerClass<ObjectIP>();
    registerClass<LogObject>();
    registerClass<ObjectLog>();
    registerClass<ParserLog>();
}

} // namespace

void registerLanguagesClasses()
{
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    registerVisualBasic();
    // COBOL has a single parser class, so its two registrations stand here without a helper.
    parsing::registerTokenizerCobol();
    registerClass<ParserCobol>();
    registerStructureLanguage();
    registerMarkup();
    registerTextFiles();
    registerMailAndLogs();
}

} // namespace olv::languages
