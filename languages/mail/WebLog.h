// Web-server access logs in the W3C extended format (file kind 17, tokenized by TokenizerLog):
// ParserLog reads them into an ObjectLog holding one LogObject per request line, with equal
// client and server addresses shared as one ObjectIP.
//
// What servers write is read as written:
// - the "#Fields:" directive maps the columns of the lines after it to the record's fields
//   ("date", "time", "c-ip", "cs-uri-stem", "cs(User-Agent)" ...); a field it does not name
//   stays empty and a column the record has no field for is skipped. Before any "#Fields:"
//   the columns are the 22 of a server logging every field, in the record's order;
// - "-" is an empty string or a 0; an address that is not IPv4 leaves the field empty; a date
//   or time out of its range leaves the date empty;
// - a line of another number of columns, or with a number field that is no number, becomes an
//   ObjectTokenArray child of the log (shown as it stands) and the next line is read; the parse
//   notes how many lines were left so and why, a line for each reason ("not a W3C extended
//   log: no #Fields line" when no "#Fields:" came before them).
// Directive lines ("#" and the rest of the line) are the log's other children, as comments.
#pragma once

#include "codemodel/ParsedDocumentTree.h"
#include "parsing/ParserBases.h"

#include "platform/runtime/Date.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace olv::languages {

class ObjectIP : public Extends<ObjectIP, DataObject> {
public:
    static constexpr const char* s_className = "ObjectIP";

    ObjectIP() = default;
    ObjectIP(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) : m_a(a), m_b(b), m_c(c), m_d(d)
    {}

    std::uint32_t getAddress() const
    {
        return (std::uint32_t{m_a} << 24) | (std::uint32_t{m_b} << 16) | (std::uint32_t{m_c} << 8) | m_d;
    }
    // "192.168.0.1"
    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override { return static_cast<int>(getAddress()); }

    static void declareFields(ObjectFields& fields);

private:
    std::uint8_t m_a = 0;
    std::uint8_t m_b = 0;
    std::uint8_t m_c = 0;
    std::uint8_t m_d = 0;
};

class LogObject : public Extends<LogObject, codemodel::ObjectTokenized> {
public:
    static constexpr const char* s_className = "LogObject";

    // The date's UTC text, the URI and the client address, apart by a blank.
    String toString() const override;

    Date* getDate() const { return m_date.get(); }
    const String& getServerSiteName() const { return m_serverSiteName; }
    const String& getServerComputerName() const { return m_serverComputerName; }
    ObjectIP* getServerIP() const { return m_serverIP.get(); }
    const String& getMethod() const { return m_method; }
    const String& getUri() const { return m_uri; }
    const String& getQuery() const { return m_query; }
    int getPort() const { return m_port; }
    const String& getUserName() const { return m_userName; }
    ObjectIP* getClientIP() const { return m_clientIP.get(); }
    const String& getHttpVersion() const { return m_httpVersion; }
    const String& getUserAgent() const { return m_userAgent; }
    const String& getCookie() const { return m_cookie; }
    const String& getReferer() const { return m_referer; }
    const String& getHost() const { return m_host; }
    int getStatus() const { return m_status; }
    int getSubStatus() const { return m_subStatus; }
    int getWin32Status() const { return m_win32Status; }
    int getSentBytes() const { return m_sentBytes; }
    int getReceivedBytes() const { return m_receivedBytes; }
    int getTimeTaken() const { return m_timeTaken; }

    static void declareFields(ObjectFields& fields);

private:
    friend class ParserLog;

    Ref<Date> m_date;
    String m_serverSiteName;
    String m_serverComputerName;
    Ref<ObjectIP> m_serverIP;
    String m_method;
    String m_uri;
    String m_query;
    int m_port = 0;
    String m_userName;
    Ref<ObjectIP> m_clientIP;
    String m_httpVersion;
    String m_userAgent;
    String m_cookie;
    String m_referer;
    String m_host;
    int m_status = 0;
    int m_subStatus = 0;
    int m_win32Status = 0;
    int m_sentBytes = 0;
    int m_receivedBytes = 0;
    int m_timeTaken = 0;
};

class ObjectLog : public Extends<ObjectLog, codemodel::ObjectFileBlock> {
public:
    static constexpr const char* s_className = "ObjectLog";

    ObjectLog();
    // Every record in file order.
    ObjectGroup& getHits() const { return *m_hits; }
    void setHits(Ref<ObjectGroup> hits) { m_hits = hits ? std::move(hits) : make<ObjectGroup>(); }

    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_hits;
};

class ParserLog : public Extends<ParserLog, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserLog";

    // The columns a line can hold, in the order of a line that logs every field.
    enum Column : std::uint8_t {
        kDateColumn,
        kTimeColumn,
        kSiteNameColumn,
        kComputerNameColumn,
        kServerIPColumn,
        kMethodColumn,
        kUriColumn,
        kQueryColumn,
        kPortColumn,
        kUserNameColumn,
        kClientIPColumn,
        kVersionColumn,
        kUserAgentColumn,
        kCookieColumn,
        kRefererColumn,
        kHostColumn,
        kStatusColumn,
        kSubStatusColumn,
        kWin32StatusColumn,
        kSentBytesColumn,
        kReceivedBytesColumn,
        kTimeTakenColumn,
        kColumnCount,
        kSkippedColumn = kColumnCount,
    };

    ParserLog();

    // An ObjectLog named after the input, its records in getHits. Throws as TextParser::parse.
    Ref<Object> parse() override;
    void createTokenReaders() override {}
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // The column of a "#Fields:" name ("c-ip", "cs(Referer)" ...), case ignored;
    // kSkippedColumn for a name the record has no field for.
    static Column columnOf(std::string_view name);

protected:
    Ref<codemodel::ObjectFileBlock> newFile() override;

private:
    // Reads the tokens up to the line end (taken too) into m_line, and where its columns start.
    void readLine();
    Ref<Object> directive();
    // Why a line was left unread, in the order the notes tell them.
    enum Unfit : std::uint8_t { kNoFieldsLine, kOtherColumns, kNoNumber, kUnfitCount };

    // The record of m_line's columns, or none when they do not fit the layout; m_unfit says why.
    Ref<LogObject> record();
    void noteUnfitLines();
    std::string_view columnText(std::size_t column);
    Ref<ObjectIP> address(std::string_view text);

    std::vector<Column> m_layout;
    std::vector<Token> m_line;
    std::vector<std::size_t> m_columns; // index in m_line of each column's first token, then the end
    std::string m_text;                 // the text of the column being read
    Ref<ObjectGroup> m_hits;
    std::unordered_map<std::uint32_t, Ref<ObjectIP>> m_addresses;
    bool m_hasFieldsLine = false;
    Unfit m_unfit = kNoFieldsLine;
    std::array<int, kUnfitCount> m_unfitLines{};
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ObjectIP>;
extern template class olv::ClassRecord<olv::languages::LogObject>;
extern template class olv::ClassRecord<olv::languages::ObjectLog>;
extern template class olv::ClassRecord<olv::languages::ParserLog>;
