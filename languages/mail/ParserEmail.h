// ParserEmail: the header of a mail message (file kind 25, tokenized by TokenizerEmail) as an
// ObjectFileBlock holding one ObjectTokenProp per header: the field name and the tokens of its
// value. The body is not parsed.
//
// The rules are those of the message format, so real mailboxes read whole:
// - an mbox "From " separator before the first header is skipped;
// - a header is a field name (any run of tokens without blanks) and ":" at the start of a line,
//   known to the dictionary or not (emailHeaderId gives the known ones their id);
// - a line starting with a blank or a tab continues the value before it; the value's line ends
//   are left out, its blanks kept;
// - the header block ends at the first empty line, or at a line that is no header.
#pragma once

#include "parsing/ParserBases.h"

#include "codemodel/ParsedDocumentTree.h"

#include <vector>

namespace olv::languages {

class ParserEmail : public Extends<ParserEmail, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserEmail";
    // A field name of more tokens than this is no field name.
    static constexpr int kMaxNameTokens = 64;

    ParserEmail() = default;

    Ref<Object> parse() override;
    void createTokenReaders() override {}
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // The id of a header's name in the mail dictionary (1 to 35, case ignored), 0 for others.
    static int getHeaderId(const codemodel::ObjectTokenProp& header);

private:
    void skipSeparatorLine();
    // The number of tokens of the field name at the reader's position, 0 when the line is none.
    int fieldNameLength() const;
    Token readValue();

    bool m_started = false;
    bool m_ended = false;
    std::vector<Token> m_run;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserEmail>;
