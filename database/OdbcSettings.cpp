/*
 * Keeps one login text in a record of the module registry, cleaned on the way in, and answers with
 * the default while no record exists.
 */
#include "database/OdbcSettings.h"

#include "database/OdbcText.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::database {

void OdbcSettings::declareFields(ObjectFields& fields)
{
    fields.addString("m_login", &OdbcSettings::m_login);
}

String getOdbcLogin()
{
    Ref<OdbcSettings> record = globalModuleRegistry().findRecord<OdbcSettings>();
    return record ? record->m_login : String(OdbcSettings::kDefaultLogin);
}

void setOdbcLogin(const String& login)
{
    // "UID=x;PWD=y" is kept as ";UID=x;PWD=", ready to be appended to other attributes. An empty
    // login stays empty and does not become a lone ";".
    String kept = removePasswordValues(login.trim());
    if (!kept.isEmpty() && !kept.startsWith(";"))
        kept = ";" + kept;
    ModuleRegistry& registry = globalModuleRegistry();
    Ref<OdbcSettings> record = registry.findRecord<OdbcSettings>();
    if (!record) {
        record = make<OdbcSettings>();
        registry.addRecord(record);
    }
    record->m_login = kept;
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcSettings>;
