/*
 * Registers the ODBC object UI on the caller's actions, then the data source browser's class.
 */
#include "database/ui/DatabaseUIRegistration.h"

#include "database/ui/OdbcDataSourceBrowser.h"
#include "database/ui/OdbcObjectUI.h"

namespace olv::database {

void registerDatabaseUI(app::ObjectActions* actions)
{
    registerOdbcObjectUI(actions);
    OdbcDataSourceBrowser::registerClass();
}

} // namespace olv::database
