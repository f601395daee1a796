/*
 * Puts token classes, language vocabularies, code tokenizers and parser base classes under their
 * class names in the runtime's registry. registerParsingClasses covers this core by itself, and
 * registerParsing runs it first and then adds the three further tokenizer groups.
 */
#include "parsing/ParsingClasses.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/HtmlTokenizer.h"
#include "parsing/MailLogTokenizers.h"
#include "parsing/ParserBases.h"
#include "parsing/TokenReaders.h"

#include "platform/runtime/TokenizeObject.h"

namespace olv::parsing {

void registerParsingClasses()
{
    registerTokenClasses();

    registerClass<TokenParser>();
    registerClass<SkipWhiteSpaceTokenParser>();
    registerClass<BufferedTokenParser>();
    // The two iterator interfaces are entered by name and IID instead of through registerClass.
    RegisterIIDHelper("ITokenIterator", ITokenIterator::IID);
    RegisterIIDHelper("IBufferedTokenIterator", IBufferedTokenIterator::IID);

    registerClass<CodeKeyword>();
    registerClass<PreKeyword>();
    registerClass<CodeOperator>();

    registerClass<TokenDictionaryC>();
    registerClass<TokenDictionaryCpp>();
    registerClass<TokenDictionaryJava>();
    registerClass<TokenDictionaryCSharp>();
    registerClass<TokenDictionaryOlvani>();

    registerClass<TokenizerCode>();
    registerClass<LineTokenizerCode>();
    registerClass<TokenizerCpp>();
    registerClass<LineTokenizerC>();
    registerClass<LineTokenizerCpp>();
    registerClass<LineTokenizerJava>();
    registerClass<LineTokenizerCSharp>();
    registerClass<LineTokenizerOlvani>();

    // Parsers build parsed-document trees, which must load back by class name.
    codemodel::registerParsedDocumentClasses();
    registerClass<Parser>();
    registerClass<TextParser>();
    registerClass<BufferedTextParser>();
}

void registerParsing()
{
    // The resource-script kind and the SQL, plain-text and VB project kinds have registration
    // functions of their own, which neither function here calls.
    registerParsingClasses();
    registerTokenizeHTML();
    registerTokenizerEmail();
    registerTokenizerLog();
}

} // namespace olv::parsing
