#include "database/DatabaseClasses.h"

#include "database/OdbcDataSource.h"
#include "database/OdbcException.h"
#include "database/OdbcSettings.h"

namespace olv::database {

void registerDatabaseClasses()
{
    registerClass<OdbcBase>();
    registerClass<OdbcException>();
    registerClass<OdbcDatabase>();
    registerClass<OdbcDataSource>();
    registerClass<OdbcDataSources>();
    registerClass<OdbcDriver>();
    registerClass<OdbcDrivers>();
    registerClass<OdbcSettings>();
}

} // namespace olv::database
