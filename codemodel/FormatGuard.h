// FormatGuard: whether a printed text is still the program it was printed from. Both texts are
// read by the source's own tokenizer and their tokens compared, comments and layout aside. A C
// or C++ print must give the source's tokens one for one. The Java printer may add what does not
// change the program, and only that is let through: a qualifier in front of a name ("X."),
// modifier keywords in another order ("abstract" left out of an interface's method, which the
// Java printer does not write there), a comma after the last value of a brace list or of Java's
// enum constants, and an empty statement after a "}", a ";" or a "{" left out. Parentheses and
// braces are the code's own in every language: a print keeps each one the source wrote and adds
// none. Anything else is a difference, reported at its line in the source.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/TokenizeObject.h"

#include <optional>
#include <span>
#include <string_view>

namespace olv::codemodel {

struct FormatDifference {
    // 1-based line of the source where the two part.
    int line = 0;
    // A few tokens of each text from there on.
    String source;
    String printed;
    // What is printed: "code", or "document" for the markup printers.
    String subject = "code";

    // "Formatting would change the code at line N: ..." naming both texts.
    String message() const;
};

class FormatGuard {
public:
    // Compares the tokens of the source's lines firstLine..lastLine (0-based, both included;
    // -1 for the whole document) with those of the printed document. With a range, tokens of
    // its first line before the print's first token and tokens of its last line after the
    // print's end belong to the objects beside it and are passed over.
    static std::optional<FormatDifference> compare(const TokenizeObject& source,
                                                   const TokenizeObject& printed, int firstLine = -1,
                                                   int lastLine = -1);

    // Reads the text with a new tokenizer of the source's tokenizer class (or of
    // `fallbackTokenizer`, a class name, when the source was read from a cache); none when
    // neither can be made or the text cannot be read.
    static Ref<TokenizeObject> tokenize(std::span<const std::uint8_t> text, const TokenizeObject* source,
                                        const char* fallbackTokenizer);

    // The printed text of the object against the source it was parsed from: the whole
    // document for its file block, the object's lines for a block within it. Nothing to
    // report when the object came from no source (a saved or decompiled model), or when its
    // lines are not known.
    static std::optional<FormatDifference> check(Object* object, std::span<const std::uint8_t> printed,
                                                 const char* fallbackTokenizer);

    // The UTF-8 byte-order mark, which a saved print keeps where its source's file began with one.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Whether the file the object was parsed from begins with the mark.
    static bool sourceHasByteOrderMark(Object* object);
};

} // namespace olv::codemodel
