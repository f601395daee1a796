// The reserved words of COBOL: the words of the 2014 standard that are never user words (those
// reserved only in some contexts left out) with the usages the compilers add (COMP-1 to COMP-5,
// COMP-X), and the clause words of a screen section entry, which are reserved there alone. The
// parser asks them where a user word and a reserved one read differently: a lone word before "."
// is a paragraph name only when it is no reserved word ("EXIT." is a statement), and a data
// entry whose level is followed by a reserved word has no name ("05 REDEFINES A ..." is FILLER).
#pragma once

#include <span>
#include <string_view>

namespace olv::languages {

// The reserved words, upper case and sorted.
std::span<const std::string_view> cobolReservedWords();
// Whether the word, in any case, is a reserved word of COBOL.
bool isCobolReservedWord(std::string_view word);
// Whether the word, in any case, is a clause word of a screen section entry (LINE and COLUMN
// are reserved words everywhere; these are reserved in screen entries only).
bool isCobolScreenClauseWord(std::string_view word);

} // namespace olv::languages
