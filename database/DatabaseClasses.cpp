/*
 * Registers the database module's classes with the runtime through a single call, so that a caller
 * need not know them one by one.
 */
#include "database/DatabaseClasses.h"

#include "database/ArchivedTable.h"
#include "database/OdbcDataSource.h"
#include "database/OdbcException.h"
#include "database/OdbcFieldInfo.h"
#include "database/OdbcQueryResult.h"
#include "database/OdbcRecordset.h"
#include "database/OdbcSettings.h"

namespace olv::database {

// The list is kept by hand: a class added to the module is registered by this call only once it
// has a line here.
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
    registerClass<OdbcSizedType>();
    registerClass<OdbcColumnInfo>();
    registerClass<OdbcFieldInfo>();
    registerClass<OdbcNativeTypeDef>();
    registerClass<OdbcNativeTypes>();
    registerClass<OdbcLongBinary>();
    registerClass<OdbcRecord>();
    registerClass<OdbcBindRecord>();
    registerClass<OdbcRecordset>();
    registerClass<OdbcTableDefReader>();
    registerClass<OdbcQuery>();
    registerClass<OdbcSetPos>();
    registerClass<OdbcUpdate>();
    registerClass<OdbcResultRow>();
    registerClass<OdbcQueryResult>();
    registerClass<OdbcTable>();
    // The archived tables keep their own registration function, which also serves callers that
    // need only those classes.
    registerArchivedTableClasses();
}

} // namespace olv::database
