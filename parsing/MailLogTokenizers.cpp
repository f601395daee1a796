/*
 * Sets up the token dictionaries of mail messages and web-server logs from fixed rows of text and
 * id. Each kind has a keyword and an operator dictionary, built once as a static pair that its
 * token dictionary is constructed from. The mail pair also answers emailHeaderId, which needs no
 * tokenizer. Keyword and operator ids overlap, as with "content-length" and "+", both 16, so an id
 * means something only together with the kind of its token.
 */
#include "parsing/MailLogTokenizers.h"

namespace olv::parsing {

namespace {

// In the order they are added. "sent" comes twice: the first entry keeps the text (19), the
// second holds id 20 alone.
constexpr TextRow kEmailHeaders[] = {
    {"return-path", 1},
    {"received", 2},
    {"message-id", 3},
    {"date", 4},
    {"from", 5},
    {"subject", 6},
    {"to", 7},
    {"cc", 8},
    {"organization", 13},
    {"in-reply-to", 9},
    {"reply-to", 10},
    {"references", 11},
    {"errors-to", 12},
    {"mime-version", 14},
    {"importance", 22},
    {"user-agent", 21},
    {"content-type", 15},
    {"content-length", 16},
    {"content-transfer-encoding", 17},
    {"content-disposition", 18},
    {"sent", 19},
    {"sent", 20},
    {"x-em-version", 23},
    {"x-em-registration", 24},
    {"x-priority", 25},
    {"x-antiabuse", 26},
    {"x-msmail-priority", 27},
    {"x-mailer", 28},
    {"x-mimeole", 29},
    {"x-fid", 30},
    {"x-authentication-info", 31},
    {"x-accept-language", 32},
    {"x-originalarrivaltime", 33},
    {"vmcode", 35},
    {"x-virus-scanned", 34},
};

constexpr TextRow kEmailOperators[] = {
    {"+", 16}, {"-", 20}, {"*", 14}, {"/", 28}, {"%", 6},  {"(", 12}, {")", 13}, {"[", 48},
    {"]", 51}, {"<", 35}, {">", 41}, {"=", 39}, {":", 32}, {";", 34}, {".", 25},
};

constexpr TextRow kLogDirectives[] = {
    {"Software", kLogSoftware},
    {"Version", kLogVersion},
    {"Date", kLogDate},
    {"Fields", kLogFields},
};

// Several of these numbers are repeated as constants in the header and have to change with them:
// TokenizerLog, for one, finds its string quote by id 3.
constexpr TextRow kLogOperators[] = {
    {"+", 16}, {"-", 20}, {"*", 14}, {"/", 28}, {"%", 6},  {"&", 8},  {"|", 55}, {"^", 52}, {"~", 59},
    {"!", 1},  {"<", 35}, {">", 41}, {"=", 39}, {"#", 30}, {"(", 12}, {")", 13}, {",", 19}, {":", 32},
    {";", 34}, {"{", 54}, {"}", 58}, {".", 25}, {"[", 48}, {"]", 51}, {"\"", 3}, {"'", 11}, {"?", 47},
};

// One bound for both operator tables, whose highest ids are 51 for mail and 59 for logs. It ends
// just below kMailLogFirstNameId, 66, so names and operators do not share ids.
constexpr int kLastMailLogOperatorId = 65;

// The dictionary is constructed with the number of rows, while firstId and lastId bound the ids;
// the two differ, as for the log's four directives in the range 1 to 5.
Ref<KeywordDictionary> filled(int firstId, int lastId, std::span<const TextRow> rows)
{
    auto dictionary = make<KeywordDictionary>(static_cast<int>(rows.size()));
    fillByText(*dictionary, firstId, lastId, rows);
    return dictionary;
}

Ref<OperatorDictionary> filledOperators(std::span<const TextRow> rows)
{
    auto dictionary = make<OperatorDictionary>(static_cast<int>(rows.size()));
    fillByText(*dictionary, 1, kLastMailLogOperatorId, rows);
    return dictionary;
}

const SharedDictionaries& emailTables()
{
    // The range reaches 100 although the header ids end at 35, so new headers can take ids up to
    // 100 without a change here.
    static const SharedDictionaries tables{filled(1, 100, kEmailHeaders), filledOperators(kEmailOperators)};
    return tables;
}

const SharedDictionaries& logTables()
{
    static const SharedDictionaries tables{filled(1, 5, kLogDirectives), filledOperators(kLogOperators)};
    return tables;
}

} // namespace

EmailTokenDictionary::EmailTokenDictionary() : TextKindDictionary(emailTables(), 0, kMailLogFirstNameId) {}

LogTokenDictionary::LogTokenDictionary() : TextKindDictionary(logTables(), 0, kMailLogFirstNameId) {}

// Searches the shared keyword table with case ignored: "Content-Type" gives 15, and "Sent" gives
// 19, since the first of its two rows keeps the text. No header has id 0, so 0 can stand for an
// unknown name.
int emailHeaderId(std::string_view name)
{
    const Keyword* entry = emailTables().keywords->find(name, true);
    return entry ? entry->getId() : 0;
}

void registerTokenizerEmail()
{
    registerClass<TokenizerEmail>();
    registerClass<EmailTokenDictionary>();
}

void registerTokenizerLog()
{
    registerClass<TokenizerLog>();
    registerClass<LogTokenDictionary>();
}

} // namespace olv::parsing

// These match the extern declarations in the header, and the two lists have to stay in step.
template class olv::ClassRecord<olv::parsing::EmailTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerEmail>;
template class olv::ClassRecord<olv::parsing::LogTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerLog>;
