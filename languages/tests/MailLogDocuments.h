// Mail messages and web-server logs tokenized and parsed as the workspace does it, for the
// parsers' tests, peers, fuzz targets and benchmarks.
#pragma once

#include "languages/mail/ParserEmail.h"
#include "languages/mail/WebLog.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/MailLogTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <string>
#include <string_view>

namespace olv::languages::testing {

// Registers from the runtime up through parsing and the code model to the tokenizers and the mail
// and log classes, base layers ahead of what is built on them.
inline void registerMailLogTestClasses()
{
    registerRuntimeClasses();
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    parsing::registerTokenizerEmail();
    parsing::registerTokenizerLog();
    registerEmailClasses();
    registerWebLogClasses();
}

// Runs one Tokenizer over the whole text and bundles the token array with the dictionary that
// resolves those tokens to text; the two are of use only together.
template <class Tokenizer>
Ref<TokenizeObject> tokenizeText(std::string_view text)
{
    auto tokenizer = make<Tokenizer>();
    tokenizer->setInput(text);
    auto tokens = make<TokenArray>();
    tokenizer->tokenize(*tokens);
    // The tokenizer's dictionary lives on in the returned object, so the tokenizer lets go of the
    // caller's text first.
    tokenizer->clearInput();
    return make<TokenizeObject>(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens);
}

inline Ref<codemodel::ObjectFileBlock> parseMail(std::string_view text)
{
    const Ref<TokenizeObject> doc = tokenizeText<parsing::TokenizerEmail>(text);
    auto parser = make<ParserEmail>();
    parser->setName("message.mail");
    // The parser is handed a plain pointer; the local doc holds the tokens until parse() has
    // returned.
    parser->setTokenInput(doc.get());
    return ref_cast<codemodel::ObjectFileBlock>(parser->parse());
}

inline Ref<ObjectLog> parseLog(std::string_view text)
{
    const Ref<TokenizeObject> doc = tokenizeText<parsing::TokenizerLog>(text);
    auto parser = make<ParserLog>();
    parser->setName("access.log");
    parser->setTokenInput(doc.get());
    return ref_cast<ObjectLog>(parser->parse());
}

// The texts of a token's tokens one after the other, as the file has them.
inline void appendRawText(const TokenDictionary& d, Token token, std::string& out)
{
    // A group token stands for a list of tokens that may be groups themselves, so the recursion
    // goes depth first and keeps file order.
    if (token.isGroup()) {
        for (const Token t : d.getGroupTokens(token))
            appendRawText(d, t, out);
        return;
    }
    out.append(d.getText(token));
}

// A message's headers as "name: value" lines, values' runs of blanks made one.
inline std::string headerLines(codemodel::ObjectBlock& message)
{
    std::string out;
    for (int i = 0; i < message.getChildCount(); ++i) {
        auto* header = asKindOf<codemodel::ObjectTokenProp>(message.getChild(i));
        // Children that are not header properties add no line.
        if (!header)
            continue;
        const TokenDictionary& d = *header->getDictionary();
        appendRawText(d, header->getNameToken(), out);
        out += ":";
        // Starting as if after a blank drops leading blanks. A folded " a\r\n\tb  " gives "a b ":
        // the line end and tab after "a" count as one run.
        bool blank = true;
        std::string value;
        std::string text;
        appendRawText(d, header->getValueToken(), text);
        for (const char c : text) {
            const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            if (space && !blank)
                value += ' ';
            else if (!space)
                value += c;
            blank = space;
        }
        // Runs are already single, so at most one trailing blank goes here.
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        // An empty value leaves "name:" with no blank after it.
        out += (value.empty() ? "" : " ") + value + "\n";
    }
    return out;
}

} // namespace olv::languages::testing
