// TokenizeObject: a tokenized document, the dictionary and the token array a tokenizer made of
// one file. It is what the "tokenize" action gives and caches (in memory and in ".tok" files);
// the tokenizer that made it stays with it for reading search texts the same way, but is not
// saved.
#pragma once

#include "Streams.h"
#include "Tokenizer.h"

namespace olv {

class TokenizeObject : public Extends<TokenizeObject, DataObject> {
public:
    static constexpr const char* s_className = "TokenizeObject";

    TokenizeObject() = default;
    TokenizeObject(Ref<TokenDictionary> dictionary, Ref<TokenArray> tokens)
        : m_dictionary(std::move(dictionary)), m_tokens(std::move(tokens))
    {}

    // Reads the whole stream and tokenizes it with the tokenizer, whose dictionary becomes this
    // document's; the tokenizer is kept (so it must be held by a Ref, as runtime objects are).
    // Answers the number of tokens, or -1 when there is no stream or tokenizer, the stream
    // fails, or the text is too big for token ids (2 GiB, 2^24 names or strings).
    int tokenizeFile(InputStream* in, Tokenizer* tokenizer);

    TokenDictionary* getDictionary() const { return m_dictionary.get(); }
    void setDictionary(Ref<TokenDictionary> dictionary) { m_dictionary = std::move(dictionary); }
    TokenArray* getTokens() const { return m_tokens.get(); }
    void setTokens(Ref<TokenArray> tokens) { m_tokens = std::move(tokens); }
    // The tokenizer that made the tokens; none for a document read from an archive.
    Tokenizer* getTokenizer() const { return m_tokenizer.get(); }

    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<TokenDictionary> m_dictionary;
    Ref<TokenArray> m_tokens;
    Ref<Tokenizer> m_tokenizer;
};

// Registers the token classes with the runtime (called by registerRuntimeClasses).
void registerTokenClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::TokenizeObject>;
