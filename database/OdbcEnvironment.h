// The one ODBC environment of the process, allocated in the ODBC 2 style on first use (so
// drivers report ODBC 2 type codes and states), with the number of connection handles taken
// from it. The handle is freed when a database goes while no connection is counted, and at
// process exit; a later use allocates it again. Guarded, so databases on different threads
// may share it.
#pragma once

#include <sql.h>

namespace olv::database {

class OdbcEnvironment {
public:
    // The environment handle, allocated (and its release at exit arranged) on the first call.
    static SQLHENV instance();
    // Allocates the handle when there is none; throws OutOfMemoryError when ODBC refuses.
    // Kept unused: part of the environment's interface; instance allocates by itself.
    static void allocEnvironment();
    // A new connection handle, counted; throws OdbcException with the environment's records.
    static SQLHDBC allocConnection();
    // Frees the handle and uncounts it, whatever ODBC answers.
    static void freeConnection(SQLHDBC connection);
    // Frees the environment handle when it exists and no connection is counted.
    static void freeEnvironment();

    // For tests and the browser: the handle held (none before the first use) and the count.
    static SQLHENV getHandle();
    static int getConnectionCount();
};

} // namespace olv::database
