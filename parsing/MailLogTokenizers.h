// The tokenizers of mail messages (FileKind::Mail) and of web-server logs in the W3C extended
// format (FileKind::WebLog), on the text-kind pattern of TextKindTokenizers.h.
//
// Mail: 34 header names, spelled in lower case, with "-" inside names so that "content-type"
// is one word. Words are matched as spelled, so a header reads back as the file writes it
// ("Content-Type" stays a name, which the mail parser looks up ignoring case); folding case in
// the tokenizer would rewrite the user's headers when an edited message is saved.
//
// Log: the four directive words after "#" (the line-comment opener's id, 30) and double-quoted
// fields as single string tokens.
#pragma once

#include "parsing/TextKindTokenizers.h"

namespace olv::parsing {

// Keyword ids of the mail dictionary the parser tests by number.
enum EmailHeaderId : int {
    kEmailReceived = 2,
    kEmailSent = 19,
    kLastEmailHeaderId = 35,
};

// Operator ids of the mail and log dictionaries.
enum MailLogOperatorId : int {
    kMailLogQuote = 3,
    kMailLogApostrophe = 11,
    kMailLogMinus = 20,
    kMailLogDot = 25,
    kLogHash = 30,
    kMailLogColon = 32,
};

// Keyword ids of the log's directive words.
enum LogDirectiveId : int {
    kLogSoftware = 2,
    kLogVersion = 3,
    kLogDate = 4,
    kLogFields = 5,
};

// Both number the names they meet from 66.
inline constexpr int kMailLogFirstNameId = 66;

class EmailTokenDictionary : public TextKindDictionary<EmailTokenDictionary> {
public:
    static constexpr const char* s_className = "EmailTokenDictionary";
    EmailTokenDictionary();
};

class TokenizerEmail : public TextKindTokenizer<TokenizerEmail, EmailTokenDictionary> {
public:
    static constexpr const char* s_className = "TokenizerEmail";
    TokenizerEmail() : TextKindTokenizer("_-$") {}
};

class LogTokenDictionary : public TextKindDictionary<LogTokenDictionary> {
public:
    static constexpr const char* s_className = "LogTokenDictionary";
    LogTokenDictionary();
};

class TokenizerLog : public TextKindTokenizer<TokenizerLog, LogTokenDictionary> {
public:
    static constexpr const char* s_className = "TokenizerLog";
    TokenizerLog() : TextKindTokenizer("_$") { setQuotes({{kMailLogQuote, '"'}}); }
};

// The mail header id of a name (1 to 35, case ignored), 0 for any other text.
int emailHeaderId(std::string_view name);

// Register each tokenizer with its token dictionary; a second call changes nothing.
void registerTokenizerEmail();
void registerTokenizerLog();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::EmailTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerEmail>;
extern template class olv::ClassRecord<olv::parsing::LogTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerLog>;
