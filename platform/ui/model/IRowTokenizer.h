// What a text view asks of a row tokenizer: the rows of a text and, per row, the spans of its
// tokens with the class that decides their colour. The runtime's token engine plugs in here.
#pragma once

#include "platform/runtime/Object.h"

#include <vector>

namespace olv::ui {

// Colour classes of token spans; the text view's options map each to a colour.
enum class TokenClass : std::uint8_t {
    Text,
    Keyword,
    Identifier,
    Operator,
    String,
    Number,
    Comment,
    Preprocessor,
    Error,
};
inline constexpr int kTokenClassCount = 9;

struct TokenSpan {
    int column = 0; // byte offset in the row text
    int length = 0; // in bytes
    TokenClass tokenClass = TokenClass::Text;
    friend bool operator==(const TokenSpan&, const TokenSpan&) = default;
};

struct IRowTokenizer : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000020");
    static constexpr const char* s_interfaceName = "IRowTokenizer";

    virtual int getRowCount() = 0;
    // The row's text without its line end.
    virtual String getRowString(int row) = 0;
    // The row's token spans in column order; parts of the row outside every span are plain
    // text. Spans reaching past the row's end are cut at it.
    virtual std::vector<TokenSpan> getRowSpans(int row) = 0;
    // How many bytes the rows joined by line ends take, or more; 0 when it is not known.
    virtual std::size_t getTextSizeHint() { return 0; }
};

} // namespace olv::ui
