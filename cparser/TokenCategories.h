// What the C-family parser asks of a single token before it decides what a statement is: the
// categories of the shared keyword and operator tables, the kinds of the groups that token
// grouping makes, and the language a document is written in.
//
// Keyword and operator categories come from the tables' category and flag bits, so they hold
// for tokens of every C-family dictionary (the ids are the tables' ids). Group kinds are kept
// by the dictionary that made the group, so the categories that accept groups take it too.
// Every category is false for the empty token.
#pragma once

#include "platform/runtime/TokenDictionary.h"

#include <span>
#include <string_view>
#include <vector>

namespace olv::cparser {

// Group kinds, stored with each group in its dictionary. The numbers are shared with the
// other language front ends.
enum GroupKind : int {
    kGroupPasted = 21,       // tokens joined by "##" in a preprocessor line
    kGroupParentheses = 22,  // what stood between "(" and its ")"
    kGroupBrackets = 23,     // what stood between "[" and its "]"
    kGroupTemplate = 24,     // a name (or "template") and its "<" ... ">" arguments
    kGroupDottedName = 25,   // a.b.c in Java and C#
    kGroupCompoundName = 26, // A::B, x[], operator +, ~Foo, a type of several tokens
    kGroupObjectName = 27,   // a name relative to an object: a->b, this.x
    kGroupNumber = 29,       // a number written as several tokens
    kGroupDirective = 30,    // a preprocessor line inside a group ("#if X" within a template head)
};

// The kind of a group made by `dictionary`; 0 for single tokens and unknown handles.
inline int groupKindOf(Token token, const TokenDictionary& dictionary)
{
    return token.isGroup() ? dictionary.getGroupType(token) : 0;
}

// Keyword categories.
bool isSimpleStatementKeyword(Token token);
bool isTypeDeclarationKeyword(Token token);
bool isAccessKeyword(Token token);
bool isBlockStatementKeyword(Token token);
bool isPrimitiveTypeKeyword(Token token);
bool isStorageModifierKeyword(Token token);
bool isMethodModifierKeyword(Token token);
bool isClassModifierKeyword(Token token);
bool isCaseLabelKeyword(Token token); // case, default
bool isSelfKeyword(Token token);      // this, super, base

// Names and groups.
bool isNameToken(Token token, const TokenDictionary& dictionary);         // identifier, kinds 21, 24, 26
bool isParenthesesToken(Token token, const TokenDictionary& dictionary);  // "()", kind 22
bool isBracketsToken(Token token, const TokenDictionary& dictionary);     // "[]", kind 23
bool isNumberToken(Token token, const TokenDictionary& dictionary);       // a number, kind 29
bool isTemplateHeadGroup(Token token, const TokenDictionary& dictionary); // "template <class T>"
bool isEmptyParentheses(Token token);
bool isBraceToken(Token token); // "{" or "}"
// A preprocessor word ("#if", a "#" standing apart); whether it begins a line is the caller's.
bool isDirectiveWord(Token token, const TokenDictionary& dictionary);
// An identifier spelled `text`: a word that is no keyword of the dictionary ("final" in C++,
// "permits" and "record" in Java).
inline bool isWord(Token token, const TokenDictionary& dictionary, std::string_view text)
{
    return token.isIdentifier() && dictionary.getText(token) == text;
}

// Operator categories.
bool isBinaryOperatorToken(Token token);
bool isAssignmentOperator(Token token);
bool isComparisonOperator(Token token);
bool isMemberAccessOperator(Token token);
bool isUnaryOperator(Token token);
// How a token moves the depth of type arguments: "<" opens one, ">", ">>" and ">>>" close one,
// two and three; 0 for any other token.
int angleDepthChange(Token token);
// What ends the head of a method: "{", "=", ":", const, throws, throw.
bool endsMethodHead(Token token);

// The words written before a C or C++ declaration's type, specifier keywords among them, less
// those a printer writes from the declaration's flags: the specifiers that end the words in
// `order`, the order it writes them in after the other words, print right from the flags
// alone; every word before them stays where it was written ("static BOOST_FORCEINLINE",
// "inline static", "const static"). With `leadingFriend`, a first "friend", which the printer
// writes ahead of all, is taken too.
void keepSpecifiersInPlace(std::vector<Token>& words, std::span<const std::string_view> order,
                           const TokenDictionary& dictionary, bool leadingFriend);

// The language, told from the dictionary alone: C and C++ know "volatile", C# alone knows
// "base"; a document for which neither holds is Java.
bool isCLike(const TokenDictionary* dictionary);
bool isCSharp(const TokenDictionary* dictionary);
// C without the words of C++: it has no constructors, so "T f(a, b);" always declares a function.
bool isPlainC(const TokenDictionary* dictionary);

enum class SourceLanguage { C, Java, CSharp };
SourceLanguage sourceLanguageOf(const TokenDictionary* dictionary);

} // namespace olv::cparser
