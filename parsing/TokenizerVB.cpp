#include "parsing/TokenizerVB.h"

#include "parsing/VBDictionaries.h"

#include "platform/runtime/AsciiChar.h"

namespace olv::parsing {

TokenizerVB::TokenizerVB() : Extends(make<VBTokenDictionary>())
{
    setIdentifierChars("_$");
    setEscapeChar('"');
    setContinuationChar('_');
    setSpecialCodes({kOpDoubleQuote, kVbOpHexPrefix, kScanIdentifier});
}

// "Rem" (in any case) with nothing but blanks before it on the row, or a ":" that ends the
// statement before it.
bool TokenizerVB::isRemStatement()
{
    const RowStringTokenizer& row = getRowReader();
    const std::string_view word = row.getToken();
    if (word.size() != 3 || (word[0] | 0x20) != 'r' || (word[1] | 0x20) != 'e' || (word[2] | 0x20) != 'm')
        return false;
    const std::string_view text = row.getRow();
    int i = row.getTokenStart();
    while (i > 0 && isLineBlank(text[static_cast<std::size_t>(i - 1)]))
        --i;
    return i == 0 || text[static_cast<std::size_t>(i - 1)] == ':';
}

Token TokenizerVB::makeToken(int code)
{
    TokenDictionary& dictionary = *getDictionary();
    RowStringTokenizer& row = getRowReader();
    switch (code) {
    case kOpDoubleQuote:
        // A string never runs past its row: without its closing quote the quote stays an
        // operator and the rest of the row reads as code.
        if (row.findCharacter('"') >= 0)
            return dictionary.getStringToken(row.getToken());
        break;
    case kVbOpHexPrefix:
        row.findIdentifierEnd();
        return dictionary.getNumberToken(row.getToken());
    case kScanIdentifier:
        if (isRemStatement()) {
            row.extendToRowEnd();
            return dictionary.getCommentToken(row.getToken());
        }
        break;
    default:
        break;
    }
    return Tokenizer::makeToken(code);
}

void registerVBTokenizerClasses()
{
    registerClass<VBKeyword>();
    registerClass<TokenizerVB>();
    registerClass<VBTokenDictionary>();
}

} // namespace olv::parsing

template class olv::ClassRecord<olv::parsing::TokenizerVB>;
