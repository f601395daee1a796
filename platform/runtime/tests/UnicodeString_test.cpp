// UTF-16 names: conversion from and to UTF-8 and the order without regard to case.
#include "platform/runtime/UnicodeString.h"

#include <gtest/gtest.h>

namespace olv {
namespace {

TEST(UnicodeString, ConvertsAndComparesWithoutCase)
{
    // The seven bytes hold three characters. U+1F600 does not fit 16 bits, so it takes two units,
    // 0xD83D and 0xDE00, and the length is four.
    const UnicodeString s = UnicodeString::fromUtf8("a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(s.units(), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(s.toUtf8(), "a\xC3\xA9\xF0\x9F\x98\x80");
    // The literal is split because a "b" right after \xFF would be read as another hex digit. The
    // bad byte becomes one U+FFFD and the next byte is still read.
    EXPECT_EQ(UnicodeString::fromUtf8("\xFF"
                                      "b")
                  .units(),
              (std::u16string{0xFFFD, u'b'}));
    EXPECT_EQ(UnicodeString(std::u16string{0xD800, u'x'}).toUtf8(), "\xEF\xBF\xBDx");
    // The sharp s matches only itself here; it is not widened to "SS".
    EXPECT_EQ(UnicodeString::compareIgnoreCase(u"Straße", u"STRAßE"), 0);
    EXPECT_EQ(UnicodeString::compareIgnoreCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
    EXPECT_EQ(UnicodeString::compareIgnoreCase(u"\u043c\u0438\u0440", u"\u041c\u0418\u0420"), 0);
    EXPECT_EQ(UnicodeString::compareIgnoreCase(u"\u03c3\u03c2", u"\u03a3\u03a3"), 0);
    EXPECT_LT(UnicodeString::compareIgnoreCase(u"ab", u"abc"), 0);
    EXPECT_GT(UnicodeString::compareIgnoreCase(u"b", u"A"), 0);
}

TEST(UnicodeString, ReadsLittleEndianUnits)
{
    // The count passed below is in units, not bytes: three units take all six bytes, and 0x3A,
    // 0x04 give 0x043A.
    const std::uint8_t bytes[] = {'R', 0, 'o', 0, 0x3A, 0x04};
    EXPECT_EQ(UnicodeString::fromLittleEndian(bytes, 3).units(), (std::u16string{u'R', u'o', 0x043A}));
    EXPECT_EQ(UnicodeString::fromLittleEndian(bytes, 0).length(), 0);
}

} // namespace
} // namespace olv
