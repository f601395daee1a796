// A data source by name with its database, opened on first use; the driver records and the
// two lists the "ODBC" tab shows: the user and system data sources and the installed drivers,
// as the driver manager reports them.
#pragma once

#include "database/OdbcDatabase.h"

#include "platform/runtime/Collections.h"

namespace olv::database {

class OdbcDataSource : public Extends<OdbcDataSource, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcDataSource";
    OdbcDataSource() = default;
    explicit OdbcDataSource(String name, String description = {})
        : m_name(std::move(name)), m_description(std::move(description))
    {}
    ~OdbcDataSource() override;

    // The open database: opened on the first call with the name as DSN and the login of the
    // database settings; none when the user cancelled. Throws the open's OdbcException.
    Ref<OdbcDatabase> getDatabase();
    // Opens it again with this user and password given for this call only (the password is
    // kept nowhere). Throws the open's OdbcException.
    Ref<OdbcDatabase> getDatabase(const String& user, const String& password);
    // The database when it is open, else none; never connects.
    OdbcDatabase* getOpenDatabase() const
    {
        return m_database && m_database->isOpen() ? m_database.get() : nullptr;
    }
    // Closes and drops the database.
    void closeDatabase();

    const String& getName() const { return m_name; }
    // The driver's description of the data source, as the driver manager lists it.
    const String& getDescription() const { return m_description; }
    String toString() const override { return m_name; }

private:
    String m_name;
    String m_description;
    Ref<OdbcDatabase> m_database;
};

class OdbcDriver : public Extends<OdbcDriver, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcDriver";
    OdbcDriver() = default;
    explicit OdbcDriver(String name) : m_name(std::move(name)) {}
    const String& getName() const { return m_name; }
    // "key=value" texts as the driver manager lists them.
    VectorString& getAttributes() { return m_attributes; }
    String toString() const override { return m_name; }

private:
    String m_name;
    VectorString m_attributes;
};

// The user and system data sources, in the driver manager's order.
class OdbcDataSources : public Extends<OdbcDataSources, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcDataSources";
    static std::vector<Ref<OdbcDataSource>> read();
};

// The installed drivers with their attributes.
class OdbcDrivers : public Extends<OdbcDrivers, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcDrivers";
    static std::vector<Ref<OdbcDriver>> read();
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcDataSource>;
extern template class olv::ClassRecord<olv::database::OdbcDriver>;
extern template class olv::ClassRecord<olv::database::OdbcDataSources>;
extern template class olv::ClassRecord<olv::database::OdbcDrivers>;
