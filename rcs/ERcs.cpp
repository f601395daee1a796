/*
 * Turns the code and arguments held by an exception into its shown text, and moves those same
 * fields through an archive. Each getMessage follows one path: code 0 returns the stored message,
 * a listed code selects a fixed text joined with the arguments it needs, and other codes end at an
 * unknown-error text. The serialize methods build on each other, base fields first, so a restored
 * object can build the same text again. Formatted errors enter through throwRcsError, which takes
 * the code 0 path.
 */
#include "rcs/ERcs.h"

#include "platform/runtime/Archive.h"

#include <cstdarg>
#include <cstdio>

namespace olv::rcs {

// The same io calls serve writing and reading, so their order is the stored layout: message, then
// code. Moving or inserting a field changes how existing archives are read.
void ERcs::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_message);
    ar.io(m_code);
    forgetText();
}

String EErrno::getMessage() const
{
    if (m_code == 0)
        return m_message;
    // The cast accepts any int, since the enum's underlying type is int; a code outside the table,
    // such as 7, matches no case and reaches the last return.
    switch (static_cast<ErrnoError>(m_code)) {
    case ErrnoError::Input:
        return "input error";
    case ErrnoError::Output:
        return "output error";
    case ErrnoError::WorkingDirectory:
        return "working directory";
    case ErrnoError::SpawnRedirection:
        return "spawn I/O redirection";
    case ErrnoError::Time:
        return "time";
    case ErrnoError::NonAscii:
        return "non-ASCII character in input";
    }
    return "unknown error";
}

String ERcsMisc::getMessage() const
{
    if (m_code == 0)
        return m_message;
    switch (static_cast<MiscError>(m_code)) {
    case MiscError::KeepDirTemp:
        return "keepdirtemp";
    case MiscError::NoRevisions:
        return "no revisions present";
    case MiscError::CheckOutFailed:
        return "co failed";
    case MiscError::WhoAreYou:
        return "Who are you?  Please setenv LOGNAME.";
    case MiscError::TooManyArguments:
        return "too many command arguments";
    case MiscError::CannotParseDate:
        return "can't parse date/time: " + m_argument;
    case MiscError::BadDate:
        return "bad date/time: " + m_argument;
    case MiscError::NoTemporaryPath:
        return "can't make temporary pathname " + m_argument;
    // Here the argument leads the text: "diff" gives "diff failed", and an empty argument leaves
    // the leading space.
    case MiscError::Failed:
        return m_argument + " failed";
    case MiscError::NotANumber:
        return m_argument + " isn't a number";
    }
    return "unknown error";
}

void ERcsMisc::serialize(Archive& ar)
{
    // The base part goes first, so the argument follows message and code in the archive.
    Extends::serialize(ar);
    ar.io(m_argument);
}

String ERcsEdit::getMessage() const
{
    if (m_code == 0)
        return m_message;
    // Stays null when no case matches, which is how the return below tells an unknown code from a
    // listed one.
    const char* text = nullptr;
    switch (static_cast<EditError>(m_code)) {
    case EditError::UnexpectedEof:
        text = "unexpected EOF in diff output";
        break;
    case EditError::DiffFailed:
        text = "diff failed";
        break;
    case EditError::BadDiffLine:
        text = "bad diff output line: ";
        break;
    case EditError::LineNumberTooLarge:
        text = "diff line number too large: ";
        break;
    case EditError::BackwardDeletion:
        text = "backward deletion in diff output: ";
        break;
    case EditError::BackwardInsertion:
        text = "backward insertion in diff output: ";
        break;
    case EditError::ScriptEndsEarly:
        text = "edit script ends prematurely";
        break;
    case EditError::LinePastEnd:
        text = "edit script refers to line past end of file";
        break;
    }
    // The argument is appended to every listed text, also to those without a colon. Code 4 with
    // "99" gives "diff line number too large: 99"; code 2 with an empty argument gives just "diff
    // failed".
    return text ? String(text) + m_argument : String("unknown error");
}

void ERcsEdit::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
}

String ERcsLex::getMessage() const
{
    if (m_code == 0)
        return m_message;
    switch (static_cast<LexError>(m_code)) {
    case LexError::DeltaNumberCorrupted:
        // The reader names the revision and what is wrong with it after the fixed text.
        return m_argument.isEmpty() ? String("Delta number corrupted")
                                    : "Delta number corrupted: " + m_argument;
    case LexError::UnexpectedEof:
        return "Unexpected end of file";
    case LexError::MissingSymbolColon:
        return "Missing ':' in symbolic name definition";
    case LexError::MissingSymbolNumber:
        return "Missing number in symbolic name definition";
    case LexError::MissingLockColon:
        return "Missing ':' in lock";
    case LexError::MissingLockNumber:
        return "Missing number in lock";
    case LexError::MissingLog:
        return "Missing delta log";
    case LexError::DuplicateLog:
        return "Duplicate delta log";
    // Codes 9 and 16 share this text; getErrorCode still tells them apart.
    case LexError::DeltaNotFound:
    case LexError::DeltaNotFoundToo:
        return "Can't find delta for revision " + m_argument;
    case LexError::UnknownCharacter:
        // The String comes first so that + appends the character; a plain literal plus a char
        // would move the pointer instead.
        return String("Unknown character `") + m_character + "'";
    case LexError::MissingKeyword:
        return "Missing '" + m_argument + "' keyword";
    case LexError::MissingString:
        return "Missing string after '" + m_argument + "' keyword";
    case LexError::MissingSemicolon:
        return "Missing ';' after '" + m_argument + "'";
    case LexError::NotADeltaNumber:
        return m_argument + " isn't a delta number";
    case LexError::UnknownExpandMode:
        return "Unknown expand mode " + m_argument;
    }
    return "Unknown error";
}

void ERcsLex::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
    // Stored for every code, not just UnknownCharacter, so the layout does not depend on the code.
    ar.io(m_character);
}

String ERcsArchive::getMessage() const
{
    if (m_code == 0)
        return m_message;
    switch (static_cast<ArchiveError>(m_code)) {
    case ArchiveError::RevisionNotFound:
        return "Could not find revision " + m_argument;
    case ArchiveError::InvalidSymbol:
        return "Invalid symbol name: " + m_argument;
    case ArchiveError::CheckedOut:
        return "File already checked out";
    case ArchiveError::CheckedOutBy:
        return "File already checked out by " + m_argument;
    case ArchiveError::LockedBy:
        // The only entry with two arguments: "1.2" and "user" give "Revision 1.2 locked by user".
        return "Revision " + m_argument + " locked by " + m_second;
    case ArchiveError::NotLocked:
        return "Revision " + m_argument + " is not locked.";
    case ArchiveError::NotChanged:
        return "File was not changed. Reverting to the previous version.";
    case ArchiveError::NoArchive:
        return "No archive";
    }
    return "unknown error";
}

void ERcsArchive::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
    ar.io(m_second);
}

void throwRcsError(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Keeps at most 511 characters, as the last place is for the ending zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // This constructor leaves the code at 0, so getMessage returns the text as it is.
    throw ERcsMisc(String(buffer));
}

// Names the same six classes as the instantiations below; a class added to the family belongs in
// both lists.
void registerErrorClasses()
{
    registerClass<ERcs>();
    registerClass<EErrno>();
    registerClass<ERcsMisc>();
    registerClass<ERcsEdit>();
    registerClass<ERcsLex>();
    registerClass<ERcsArchive>();
}

} // namespace olv::rcs

// These pair with the extern template declarations in the header, which suppress implicit
// instantiation elsewhere; leaving one out can end in an undefined symbol at link time.
template class olv::ClassRecord<olv::rcs::ERcs>;
template class olv::ClassRecord<olv::rcs::EErrno>;
template class olv::ClassRecord<olv::rcs::ERcsMisc>;
template class olv::ClassRecord<olv::rcs::ERcsEdit>;
template class olv::ClassRecord<olv::rcs::ERcsLex>;
template class olv::ClassRecord<olv::rcs::ERcsArchive>;
