// The login that OdbcDatabase::open adds to every connect string it builds, kept by the module
// registry between runs. Its default is ";UID=Admin;PWD=;"; a user may change it (another
// user, further attributes) or empty it so that a data source's own login applies. Password
// values are removed before anything is kept: a password is asked for when a driver needs it.
#pragma once

#include "platform/runtime/DataObject.h"

namespace olv::database {

class OdbcSettings : public Extends<OdbcSettings, DataObject> {
public:
    static constexpr const char* s_className = "OdbcSettings";
    static constexpr const char* kDefaultLogin = ";UID=Admin;PWD=;";
    static void declareFields(ObjectFields& fields);

    String m_login = kDefaultLogin;
};

// The login text held by the module registry's record, the default without one.
String getOdbcLogin();
// Keeps the login in the record (made when there is none): without password values, and
// with a leading ";" when it is not empty.
void setOdbcLogin(const String& login);

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcSettings>;
