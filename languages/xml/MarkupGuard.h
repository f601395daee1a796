// MarkupGuard: whether the print of a node of an XML or HTML document is still the document it
// was read from. The print is read with the tokenizer of its document and compared token by
// token with the document's source from where the node starts: inside a start or end tag, the
// blanks between its name and attributes count for nothing (no XML or HTML parser reads them);
// everywhere else every character counts, blanks and line ends included, since in both
// languages they are the document's data. Equal token runs read as the same document for every
// parser: the same canonical XML, the same tree in a browser. What differs is reported at its
// line of the source, as the code printers' guard does (FormatGuard).
#pragma once

#include "codemodel/FormatGuard.h"

#include <optional>
#include <span>

namespace olv::languages {

class MarkupGuard {
public:
    // A node of a tree without its source (loaded from an archive), or whose place in it is not
    // known, is reported at its first line: nothing says its print is the file.
    static std::optional<codemodel::FormatDifference> check(Object* node,
                                                            std::span<const std::uint8_t> printed);
};

} // namespace olv::languages
