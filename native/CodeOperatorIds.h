// Ids of the shared C-family operator table through which the code model expresses an
// operation. Only the ids that native code analysis uses are listed; the values are fixed by
// that table and must not change. The tokenizer tables will supply these once they exist.
#pragma once

namespace olv::native {

// Gives each operator spelling in the list a fixed integer, so that an operation can be stored and
// compared as a number instead of text. Up to 59 the ids follow the character order of the
// spellings, which says nothing about precedence. The numbering has holes, for example at 3, 11,
// 29, 30 and 50, so code must not loop over the range as if it were dense. The enum is unscoped
// with int beneath it, so an id passes as a plain int without a cast.
enum CodeOperatorId : int {
    kOpNone = 0,
    kOpNot = 1,                       // !
    kOpNotEqual = 2,                  // !=
    kOpHash = 4,                      // #
    kOpHashHash = 5,                  // ##
    kOpModulo = 6,                    // %
    kOpModuloAssign = 7,              // %=
    kOpAnd = 8,                       // &
    kOpLogicalAnd = 9,                // &&
    // The assignment form can't be computed by adding one to the plain operator: & is 8 and &= is
    // 10, while % is 6 and %= is 7. Name the constant instead.
    kOpAndAssign = 10,                // &=
    kOpOpenParen = 12,                // (
    kOpCloseParen = 13,               // )
    kOpMultiply = 14,                 // *
    kOpMultiplyAssign = 15,           // *=
    kOpPlus = 16,                     // +
    kOpIncrement = 17,                // ++
    kOpPlusAssign = 18,               // +=
    kOpComma = 19,                    // ,
    kOpMinus = 20,                    // -
    kOpDecrement = 21,                // --
    kOpMinusAssign = 22,              // -=
    kOpArrow = 23,                    // ->
    kOpArrowStar = 24,                // ->*
    kOpDot = 25,                      // .
    kOpDotStar = 26,                  // .*
    kOpEllipsis = 27,                 // ...
    kOpDivide = 28,                   // /
    kOpDivideAssign = 31,             // /=
    kOpColon = 32,                    // :
    kOpScope = 33,                    // ::
    kOpSemicolon = 34,                // ;
    kOpLess = 35,                     // <
    kOpShiftLeft = 36,                // <<
    kOpShiftLeftAssign = 37,          // <<=
    kOpLessEqual = 38,                // <=
    kOpAssign = 39,                   // =
    kOpEqual = 40,                    // ==
    kOpGreater = 41,                  // >
    kOpGreaterEqual = 42,             // >=
    kOpShiftRight = 43,               // >>
    kOpShiftRightAssign = 44,         // >>=
    kOpUnsignedShiftRight = 45,       // >>>
    kOpUnsignedShiftRightAssign = 46, // >>>=
    kOpQuestion = 47,                 // ?
    kOpOpenBracket = 48,              // [
    // The empty pair is one operator with its own id, separate from the single brackets 48 and 51.
    kOpBrackets = 49,                 // []
    kOpCloseBracket = 51,             // ]
    kOpXor = 52,                      // ^
    kOpXorAssign = 53,                // ^=
    kOpOpenBrace = 54,                // {
    kOpOr = 55,                       // |
    kOpOrAssign = 56,                 // |=
    kOpLogicalOr = 57,                // ||
    kOpCloseBrace = 58,               // }
    kOpComplement = 59,               // ~
    // From here on the ids leave the character order.
    kOpCommentEnd = 60,               // */
    kOpCall = 61,                     // ()
};

} // namespace olv::native
