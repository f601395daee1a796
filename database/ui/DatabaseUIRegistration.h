// The database's ui/ library at start-up: the handlers of data sources, tables and objects
// ("Convert To Table"), and the "ODBC" tab's browser, made by class name where it is used.
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::database {

void registerDatabaseUI(app::ObjectActions* actions);

} // namespace olv::database
