/*
 * Connects named data sources on demand and lists what the driver manager knows. A data source
 * holds at most one database: the plain getDatabase keeps returning it, while the one with user
 * and password closes it and connects anew. A cancelled or failed open leaves none behind, so the
 * next call tries again. The two read functions walk the driver manager's lists on the shared
 * environment handle and return fresh objects without connecting to anything.
 */
#include "database/OdbcDataSource.h"

#include "database/OdbcEnvironment.h"
#include "database/OdbcText.h"

#include <cstring>
#include <vector>

#include <sqlext.h>

namespace olv::database {

namespace {

// Bounded by the buffer whatever length the driver manager reports.
String listedText(const std::vector<SQLCHAR>& buffer, SQLSMALLINT length)
{
    // When a text was cut, ODBC reports its full length, not the stored one: a reported 2,000 in a
    // buffer of 1,024 yields at most 1,023 characters here. A negative length is ignored and the
    // NUL decides.
    const auto* chars = reinterpret_cast<const char*>(buffer.data());
    std::size_t n = strnlen(chars, buffer.size() - 1);
    if (length >= 0 && static_cast<std::size_t>(length) < n)
        n = static_cast<std::size_t>(length);
    return String(chars, n);
}

} // namespace

OdbcDataSource::~OdbcDataSource()
{
    closeDatabase();
}

Ref<OdbcDatabase> OdbcDataSource::getDatabase()
{
    if (m_database)
        return m_database;
    m_database = make<OdbcDatabase>();
    try {
        // False means a cancelled login, not an error; the caller gets an empty Ref.
        if (!m_database->open(m_name, false, false, "ODBC;", false))
            m_database = nullptr;
    } catch (...) {
        m_database = nullptr;
        throw;
    }
    return m_database;
}

Ref<OdbcDatabase> OdbcDataSource::getDatabase(const String& user, const String& password)
{
    // Whoever still holds the earlier database is left with a closed one.
    closeDatabase();
    m_database = make<OdbcDatabase>();
    try {
        // Goes to openEx directly because open would add the login from the settings behind the
        // DSN. openEx removes the password from the text it keeps.
        const String connect = "DSN=" + connectStringValue(m_name) + ";UID=" + connectStringValue(user) +
                               ";PWD=" + connectStringValue(password);
        if (!m_database->openEx(connect, 0))
            m_database = nullptr;
    } catch (...) {
        m_database = nullptr;
        throw;
    }
    return m_database;
}

void OdbcDataSource::closeDatabase()
{
    // Closed explicitly, because dropping the Ref alone would leave the connection open while
    // others still hold the database.
    if (m_database && m_database->isOpen())
        m_database->close();
    m_database = nullptr;
}

std::vector<Ref<OdbcDataSource>> OdbcDataSources::read()
{
    std::vector<Ref<OdbcDataSource>> sources;
    SQLHENV environment = OdbcEnvironment::instance();
    std::vector<SQLCHAR> name(SQL_MAX_DSN_LENGTH + 1), description(1024);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const SQLRETURN rc = SQLDataSources(
            environment, direction, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength,
            description.data(), static_cast<SQLSMALLINT>(description.size()), &descriptionLength);
        // The end of the list and an error both stop the loop, and the sources read so far are
        // returned.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        sources.push_back(
            make<OdbcDataSource>(listedText(name, nameLength), listedText(description, descriptionLength)));
        direction = SQL_FETCH_NEXT;
    }
    return sources;
}

std::vector<Ref<OdbcDriver>> OdbcDrivers::read()
{
    std::vector<Ref<OdbcDriver>> drivers;
    SQLHENV environment = OdbcEnvironment::instance();
    std::vector<SQLCHAR> name(1024), attributes(8192);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        // Keeps the list well ended even when a driver manager fills the buffer to its end.
        std::fill(attributes.begin(), attributes.end(), 0);
        // The driver manager is told of two bytes fewer than there are, so the last two stay zero
        // and can end both the last pair and the list.
        const SQLRETURN rc = SQLDrivers(environment, direction, name.data(),
                                        static_cast<SQLSMALLINT>(name.size()), &nameLength, attributes.data(),
                                        static_cast<SQLSMALLINT>(attributes.size() - 2), &attributesLength);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        auto driver = make<OdbcDriver>(listedText(name, nameLength));
        // "key=value" pairs, each ended by a NUL, the list by a second one.
        const auto* chars = reinterpret_cast<const char*>(attributes.data());
        // With "A=1", NUL, "B=22", NUL, NUL the loop takes 3 characters at 0 and 4 at 4, then
        // finds the closing NUL at 9 and stops.
        for (std::size_t at = 0; at < attributes.size() && chars[at] != '\0';) {
            const std::size_t n = strnlen(chars + at, attributes.size() - at);
            driver->getAttributes().add(String(chars + at, n));
            at += n + 1;
        }
        drivers.push_back(driver);
        direction = SQL_FETCH_NEXT;
    }
    return drivers;
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcDataSource>;
template class olv::ClassRecord<olv::database::OdbcDriver>;
template class olv::ClassRecord<olv::database::OdbcDataSources>;
template class olv::ClassRecord<olv::database::OdbcDrivers>;
