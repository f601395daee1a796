// Token dictionaries of the C-like languages: C, C++, Java, C# and the structure-definition
// language. Each installs its language's keyword and operator dictionaries, built once per
// process from the shared tables (so a keyword's id and flags are its table entry's) and shared
// by every dictionary of the language, and numbers the names it meets from 66. What a document
// collects (names, strings, numbers, comments) belongs to the dictionary instance.
//
// The languages differ only in the words they know. Only the C and C++ dictionaries know
// "volatile" (78) and only the C# one knows "base" (83), which is how a tokenized document's
// language is told from its dictionary.
#pragma once

#include "platform/runtime/TokenDictionary.h"

namespace olv::parsing {

class TokenDictionaryC : public Extends<TokenDictionaryC, TokenDictionary> {
public:
    static constexpr const char* s_className = "TokenDictionaryC";
    TokenDictionaryC();
};

class TokenDictionaryCpp : public Extends<TokenDictionaryCpp, TokenDictionary> {
public:
    static constexpr const char* s_className = "TokenDictionaryCpp";
    TokenDictionaryCpp();
};

class TokenDictionaryJava : public Extends<TokenDictionaryJava, TokenDictionary> {
public:
    static constexpr const char* s_className = "TokenDictionaryJava";
    TokenDictionaryJava();
};

class TokenDictionaryCSharp : public Extends<TokenDictionaryCSharp, TokenDictionary> {
public:
    static constexpr const char* s_className = "TokenDictionaryCSharp";
    TokenDictionaryCSharp();
};

// The structure-definition language: field and record words, no preprocessor words.
class TokenDictionaryOlvani : public Extends<TokenDictionaryOlvani, TokenDictionary> {
public:
    static constexpr const char* s_className = "TokenDictionaryOlvani";
    TokenDictionaryOlvani();
};

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::TokenDictionaryC>;
extern template class olv::ClassRecord<olv::parsing::TokenDictionaryCpp>;
extern template class olv::ClassRecord<olv::parsing::TokenDictionaryJava>;
extern template class olv::ClassRecord<olv::parsing::TokenDictionaryCSharp>;
extern template class olv::ClassRecord<olv::parsing::TokenDictionaryOlvani>;
