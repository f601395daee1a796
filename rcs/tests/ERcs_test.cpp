/*
 * Checks the messages that the error classes build from a code and its arguments. A table of cases
 * covers the fixed texts; single tests then cover errors made from free text, access through the
 * base class, printf-style throwing and a round trip through an archive. An error made from free
 * text has code 0, which the formatting and round-trip tests rely on too.
 */
#include "rcs/ERcs.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::rcs {
namespace {

// The message is a function, so the error object is built when its test runs and not while the
// static table is set up. The name also becomes part of the gtest name, so it must be unique and
// hold only letters, digits and underscores.
struct MessageCase {
    const char* name;
    std::function<String()> message;
    const char* expected;
};

// Cases print as their names in test listings.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

// A code has a meaning only within its class: 9 is an unknown error for ERcsArchive and ERcsEdit,
// while ERcsMisc uses it to say that its argument failed. Arguments are placed inside the text, so
// ERcsLex(12, "log") gives "Missing string after 'log' keyword". ERcsLex also takes a single
// character or a LexError value, and its fallback text starts with a capital, unlike the others.
const MessageCase kMessages[] = {
    {"ArchiveLockedBy", [] { return ERcsArchive(5, "1.3", "joe").getMessage(); },
     "Revision 1.3 locked by joe"},
    {"ArchiveNotLocked", [] { return ERcsArchive(6, "1.3").getMessage(); }, "Revision 1.3 is not locked."},
    {"ArchiveNotFound", [] { return ERcsArchive(1, "REL").getMessage(); }, "Could not find revision REL"},
    {"ArchiveBadSymbol", [] { return ERcsArchive(2, "a:b").getMessage(); }, "Invalid symbol name: a:b"},
    {"ArchiveCheckedOut", [] { return ERcsArchive(3).getMessage(); }, "File already checked out"},
    {"ArchiveCheckedOutBy", [] { return ERcsArchive(4, "ann").getMessage(); },
     "File already checked out by ann"},
    {"ArchiveUnchanged", [] { return ERcsArchive(7).getMessage(); },
     "File was not changed. Reverting to the previous version."},
    {"ArchiveNone", [] { return ERcsArchive(8).getMessage(); }, "No archive"},
    {"ArchiveOther", [] { return ERcsArchive(9).getMessage(); }, "unknown error"},
    {"EditWithArgument", [] { return ERcsEdit(3, "x").getMessage(); }, "bad diff output line: x"},
    {"EditWithoutArgument", [] { return ERcsEdit(2).getMessage(); }, "diff failed"},
    {"EditPastEnd", [] { return ERcsEdit(8).getMessage(); }, "edit script refers to line past end of file"},
    {"EditOther", [] { return ERcsEdit(9).getMessage(); }, "unknown error"},
    {"LexMissingString", [] { return ERcsLex(12, "log").getMessage(); },
     "Missing string after 'log' keyword"},
    {"LexMissingKeyword", [] { return ERcsLex(11, "head").getMessage(); }, "Missing 'head' keyword"},
    {"LexMissingSemicolon", [] { return ERcsLex(13, "locks").getMessage(); }, "Missing ';' after 'locks'"},
    {"LexCharacter", [] { return ERcsLex(10, '$').getMessage(); }, "Unknown character `$'"},
    {"LexNotDelta", [] { return ERcsLex(14, "1.2.1").getMessage(); }, "1.2.1 isn't a delta number"},
    {"LexCantFind", [] { return ERcsLex(16, "1.9").getMessage(); }, "Can't find delta for revision 1.9"},
    {"LexEnd", [] { return ERcsLex(2).getMessage(); }, "Unexpected end of file"},
    {"LexCorrupted", [] { return ERcsLex(LexError::DeltaNumberCorrupted).getMessage(); },
     "Delta number corrupted"},
    {"LexCorruptedWithDetail",
     [] { return ERcsLex(LexError::DeltaNumberCorrupted, "revision 1.3 is listed twice").getMessage(); },
     "Delta number corrupted: revision 1.3 is listed twice"},
    {"LexExpand", [] { return ERcsLex(15, "kz").getMessage(); }, "Unknown expand mode kz"},
    {"LexOtherCapitalised", [] { return ERcsLex(17).getMessage(); }, "Unknown error"},
    {"MiscDate", [] { return ERcsMisc(6, "x").getMessage(); }, "can't parse date/time: x"},
    {"MiscFailed", [] { return ERcsMisc(9, "diff").getMessage(); }, "diff failed"},
    {"MiscNotNumber", [] { return ERcsMisc(10, "q").getMessage(); }, "q isn't a number"},
    {"MiscWho", [] { return ERcsMisc(4).getMessage(); }, "Who are you?  Please setenv LOGNAME."},
    {"MiscOther", [] { return ERcsMisc(11).getMessage(); }, "unknown error"},
    {"ErrnoTime", [] { return EErrno(5).getMessage(); }, "time"},
    {"ErrnoOther", [] { return EErrno(7).getMessage(); }, "unknown error"},
};

class RcsMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(RcsMessages, BuildFixedText)
{
    // The stored function is called here, so an exception thrown while a text is being built
    // counts against that one case.
    EXPECT_EQ(GetParam().message(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, RcsMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ERcs, LoneStringIsTheWholeMessageInEveryClass)
{
    // Holding the text in a String makes each call below pick the constructor for a message, not
    // the one for a code.
    const String text = "whatever went wrong";
    EXPECT_EQ(EErrno(text).getMessage(), text);
    EXPECT_EQ(ERcsMisc(text).getMessage(), text);
    EXPECT_EQ(ERcsEdit(text).getMessage(), text);
    EXPECT_EQ(ERcsLex(text).getMessage(), text);
    EXPECT_EQ(ERcsArchive(text).getMessage(), text);
    EXPECT_EQ(ERcsArchive(text).getErrorCode(), 0);
}

TEST(ERcs, CaughtAsThrowableTheMessageIsTheBuiltOne)
{
    try {
        throw ERcsArchive(6, "1.3");
    } catch (const Throwable& e) {
        // Seen through the base reference, the error must still give its built text rather than an
        // empty or generic one. what and getMessage have to agree, and toString puts the class
        // name in front.
        EXPECT_EQ(e.getMessage(), "Revision 1.3 is not locked.");
        EXPECT_STREQ(e.what(), "Revision 1.3 is not locked.");
        EXPECT_EQ(e.toString(), "ERcsArchive: Revision 1.3 is not locked.");
    }
}

TEST(ERcs, ThrowRcsErrorFormatsIntoAMiscError)
{
    try {
        throwRcsError("revision number %s too low", "1.7");
    } catch (const ERcsMisc& e) {
        EXPECT_EQ(e.getErrorCode(), 0);
        EXPECT_EQ(e.getMessage(), "revision number 1.7 too low");
    }
    try {
        // The temporary string lives until the whole call is over, so its pointer stays valid
        // while the text is formatted. Of the 2000 characters 511 are left, because the
        // terminating zero takes the last place in the buffer.
        throwRcsError("%s", std::string(2000, 'x').c_str());
    } catch (const ERcsMisc& e) {
        EXPECT_EQ(e.getMessage().length(), 511); // cut to the 512-character buffer
    }
}

TEST(ERcs, SerialisedErrorsComeBackWithEveryMember)
{
    registerRcsClasses();
    Archive out("errors");
    // The character '\xe9' lies outside ASCII and is negative where char is signed, so it shows
    // whether writing and reading keep the exact value.
    auto lex = make<ERcsLex>(10, '\xe9');
    auto archive = make<ERcsArchive>(5, "1.3", "joe");
    auto misc = make<ERcsMisc>("free text");
    out.writeObject(lex.get());
    out.writeObject(archive.get());
    out.writeObject(misc.get());
    const auto bytes = out.takeBytes();

    Archive in("errors", bytes);
    // Objects come back in the order they were written. Each is requested as the base ERcs, so the
    // archive must record the concrete class for the casts to succeed.
    auto lexBack = ref_cast<ERcsLex>(in.readObject("ERcs"));
    auto archiveBack = ref_cast<ERcsArchive>(in.readObject("ERcs"));
    auto miscBack = ref_cast<ERcsMisc>(in.readObject("ERcs"));
    // Asserted, because the checks below dereference all three.
    ASSERT_TRUE(lexBack && archiveBack && miscBack);
    EXPECT_EQ(lexBack->getErrorCode(), 10);
    EXPECT_EQ(lexBack->getCharacter(), '\xe9');
    EXPECT_EQ(lexBack->getMessage(), lex->getMessage());
    // This text needs the code and both arguments, so losing one of them would change it.
    EXPECT_EQ(archiveBack->getMessage(), "Revision 1.3 locked by joe");
    EXPECT_EQ(archiveBack->getSecondArgument(), "joe");
    // With code 0 there is no fixed text to build the message from, so the text itself must
    // survive the round trip.
    EXPECT_EQ(miscBack->getErrorCode(), 0);
    EXPECT_EQ(miscBack->getMessage(), "free text");
}

} // namespace
} // namespace olv::rcs
