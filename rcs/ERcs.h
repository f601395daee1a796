// The exceptions of the revision engine. Each carries an integer code and, by class, one or
// two argument texts or a character; getMessage builds the shown text from the class's fixed
// table. Code 0 means the message text given at construction is the whole message.
#pragma once

#include "platform/runtime/Throwable.h"

namespace olv::rcs {

// The codes of each class's table of messages. Code 0 is no entry: the message text given at
// construction is the whole message.
enum class ErrnoError {
    Input = 1,
    Output,
    WorkingDirectory,
    SpawnRedirection,
    Time,
    NonAscii,
};

enum class MiscError {
    KeepDirTemp = 1,
    NoRevisions,
    CheckOutFailed,
    WhoAreYou,
    TooManyArguments,
    CannotParseDate,
    BadDate,
    NoTemporaryPath,
    Failed,
    NotANumber,
};

enum class EditError {
    UnexpectedEof = 1,
    DiffFailed,
    BadDiffLine,
    LineNumberTooLarge,
    BackwardDeletion,
    BackwardInsertion,
    ScriptEndsEarly,
    LinePastEnd,
};

enum class LexError {
    DeltaNumberCorrupted = 1,
    UnexpectedEof,
    MissingSymbolColon,
    MissingSymbolNumber,
    MissingLockColon,
    MissingLockNumber,
    MissingLog,
    DuplicateLog,
    DeltaNotFound,
    UnknownCharacter,
    MissingKeyword,
    MissingString,
    MissingSemicolon,
    NotADeltaNumber,
    UnknownExpandMode,
    DeltaNotFoundToo, // the same text as DeltaNotFound, under a code of its own
};

enum class ArchiveError {
    RevisionNotFound = 1,
    InvalidSymbol,
    CheckedOut,
    CheckedOutBy,
    LockedBy,
    NotLocked,
    NotChanged,
    NoArchive,
};

class ERcs : public Extends<ERcs, Exception> {
public:
    static constexpr const char* s_className = "ERcs";
    // Objects of the family are written to and read from archives like any data object.
    static constexpr bool s_persistable = true;

    int getErrorCode() const { return m_code; }
    void serialize(Archive& ar) override;

protected:
    ERcs() = default;
    explicit ERcs(String message) : Extends(std::move(message)) {}
    explicit ERcs(int code) : m_code(code) {}

    int m_code = 0;
};

class EErrno : public Extends<EErrno, ERcs> {
public:
    static constexpr const char* s_className = "EErrno";
    EErrno() = default;
    explicit EErrno(int code) : Extends(code) {}
    explicit EErrno(ErrnoError code) : Extends(static_cast<int>(code)) {}
    explicit EErrno(String message) : Extends(std::move(message)) {}
    String getMessage() const override;
};

class ERcsMisc : public Extends<ERcsMisc, ERcs> {
public:
    static constexpr const char* s_className = "ERcsMisc";
    ERcsMisc() = default;
    explicit ERcsMisc(int code) : Extends(code) {}
    explicit ERcsMisc(String message) : Extends(std::move(message)) {}
    ERcsMisc(int code, String argument) : Extends(code), m_argument(std::move(argument)) {}
    explicit ERcsMisc(MiscError code, String argument = String())
        : ERcsMisc(static_cast<int>(code), std::move(argument))
    {}
    const String& getArgument() const { return m_argument; }
    String getMessage() const override;
    void serialize(Archive& ar) override;

private:
    String m_argument;
};

class ERcsEdit : public Extends<ERcsEdit, ERcs> {
public:
    static constexpr const char* s_className = "ERcsEdit";
    ERcsEdit() = default;
    explicit ERcsEdit(int code) : Extends(code) {}
    explicit ERcsEdit(String message) : Extends(std::move(message)) {}
    ERcsEdit(int code, String argument) : Extends(code), m_argument(std::move(argument)) {}
    explicit ERcsEdit(EditError code, String argument = String())
        : ERcsEdit(static_cast<int>(code), std::move(argument))
    {}
    const String& getArgument() const { return m_argument; }
    String getMessage() const override;
    void serialize(Archive& ar) override;

private:
    String m_argument;
};

class ERcsLex : public Extends<ERcsLex, ERcs> {
public:
    static constexpr const char* s_className = "ERcsLex";
    ERcsLex() = default;
    explicit ERcsLex(int code) : Extends(code) {}
    explicit ERcsLex(String message) : Extends(std::move(message)) {}
    ERcsLex(int code, String argument) : Extends(code), m_argument(std::move(argument)) {}
    ERcsLex(int code, char character) : Extends(code), m_character(character) {}
    explicit ERcsLex(LexError code, String argument = String())
        : ERcsLex(static_cast<int>(code), std::move(argument))
    {}
    ERcsLex(LexError code, char character) : ERcsLex(static_cast<int>(code), character) {}
    const String& getArgument() const { return m_argument; }
    char getCharacter() const { return m_character; }
    String getMessage() const override;
    void serialize(Archive& ar) override;

private:
    String m_argument;
    char m_character = 0;
};

class ERcsArchive : public Extends<ERcsArchive, ERcs> {
public:
    static constexpr const char* s_className = "ERcsArchive";
    ERcsArchive() = default;
    explicit ERcsArchive(int code) : Extends(code) {}
    explicit ERcsArchive(String message) : Extends(std::move(message)) {}
    ERcsArchive(int code, String argument) : Extends(code), m_argument(std::move(argument)) {}
    ERcsArchive(int code, String argument, String second)
        : Extends(code), m_argument(std::move(argument)), m_second(std::move(second))
    {}
    explicit ERcsArchive(ArchiveError code, String argument = String(), String second = String())
        : ERcsArchive(static_cast<int>(code), std::move(argument), std::move(second))
    {}
    const String& getArgument() const { return m_argument; }
    const String& getSecondArgument() const { return m_second; }
    String getMessage() const override;
    void serialize(Archive& ar) override;

private:
    String m_argument;
    String m_second;
};

// Formats printf-style into a buffer of 512 characters (longer texts are cut) and throws
// ERcsMisc with that text as its message (code 0).
[[noreturn, gnu::format(printf, 1, 2)]] void throwRcsError(const char* format, ...);

void registerErrorClasses();

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ERcs>;
extern template class olv::ClassRecord<olv::rcs::EErrno>;
extern template class olv::ClassRecord<olv::rcs::ERcsMisc>;
extern template class olv::ClassRecord<olv::rcs::ERcsEdit>;
extern template class olv::ClassRecord<olv::rcs::ERcsLex>;
extern template class olv::ClassRecord<olv::rcs::ERcsArchive>;
