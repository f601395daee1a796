/*
 * Shares one environment handle among all connections by keeping the handle, the connection count
 * and the exit flag in a single state object behind one mutex. The public methods take the mutex
 * themselves, while the helpers ending in Locked expect it to be held already. A connection handle
 * goes from allocConnection to freeConnection, and the count between the two keeps the environment
 * from being freed under it.
 */
#include "database/OdbcEnvironment.h"

#include "database/OdbcException.h"

#include <cstdlib>
#include <mutex>

namespace olv::database {

namespace {

struct EnvironmentState {
    std::mutex mutex;
    SQLHENV handle = nullptr;
    int connections = 0;
    bool exitArranged = false;
};

EnvironmentState& environmentState()
{
    // Never destroyed: the exit step below may run after other statics are gone.
    static auto* state = new EnvironmentState;
    return *state;
}

void allocEnvironmentLocked(EnvironmentState& state)
{
    if (state.handle)
        return;
    SQLHENV handle = nullptr;
    if (SQLAllocEnv(&handle) != SQL_SUCCESS) {
        // Anything but plain success counts as a refusal, so a handle that came with such an
        // answer is given back before the throw.
        if (handle)
            SQLFreeEnv(handle);
        throw OutOfMemoryError("ODBC refused to allocate an environment");
    }
    state.handle = handle;
}

void freeEnvironmentLocked(EnvironmentState& state)
{
    if (state.handle && state.connections == 0) {
        SQLFreeEnv(state.handle);
        // Clearing the handle makes a repeated call do nothing and lets the next instance call
        // allocate again.
        state.handle = nullptr;
    }
}

} // namespace

SQLHENV OdbcEnvironment::instance()
{
    EnvironmentState& state = environmentState();
    std::lock_guard lock(state.mutex);
    allocEnvironmentLocked(state);
    // Registered once per process, even if the handle is later freed and allocated anew.
    if (!state.exitArranged) {
        state.exitArranged = true;
        std::atexit([] {
            EnvironmentState& s = environmentState();
            std::lock_guard exitLock(s.mutex);
            freeEnvironmentLocked(s);
        });
    }
    return state.handle;
}

void OdbcEnvironment::allocEnvironment()
{
    EnvironmentState& state = environmentState();
    std::lock_guard lock(state.mutex);
    allocEnvironmentLocked(state);
}

SQLHDBC OdbcEnvironment::allocConnection()
{
    // The mutex is not recursive, so instance must have returned before the lock below is taken.
    SQLHENV environment = instance();
    EnvironmentState& state = environmentState();
    SQLHDBC connection = nullptr;
    SQLRETURN rc;
    {
        std::lock_guard lock(state.mutex);
        rc = SQLAllocConnect(environment, &connection);
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) {
            ++state.connections;
            return connection;
        }
    }
    // Thrown outside the locked scope because the exception reads the environment's records
    // through getHandle, which takes the same mutex and would deadlock inside it.
    throw OdbcException(rc, nullptr, nullptr);
}

void OdbcEnvironment::freeConnection(SQLHDBC connection)
{
    EnvironmentState& state = environmentState();
    std::lock_guard lock(state.mutex);
    SQLFreeConnect(connection);
    --state.connections;
}

void OdbcEnvironment::freeEnvironment()
{
    EnvironmentState& state = environmentState();
    std::lock_guard lock(state.mutex);
    freeEnvironmentLocked(state);
}

SQLHENV OdbcEnvironment::getHandle()
{
    EnvironmentState& state = environmentState();
    std::lock_guard lock(state.mutex);
    return state.handle;
}

int OdbcEnvironment::getConnectionCount()
{
    EnvironmentState& state = environmentState();
    std::lock_guard lock(state.mutex);
    return state.connections;
}

} // namespace olv::database
