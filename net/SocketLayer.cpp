#include "SocketLayer.h"

#include "SocketExceptions.h"

#include <mutex>

namespace olv::net {

namespace {

std::mutex g_layerLock;
int g_layerUsers = 0;

// POSIX sockets need no library start-up, so there is nothing that can fail here; the count
// is kept so that callers pair their calls as they must elsewhere.
void initSocketLayer() {}
void cleanupSocketLayer() {}

} // namespace

void acquireSocketLayer()
{
    std::lock_guard lock(g_layerLock);
    if (g_layerUsers++ == 0) {
        try {
            initSocketLayer();
        } catch (...) {
            // A failed start leaves no user behind, so that the next caller tries again.
            --g_layerUsers;
            throw SocketException("Failed to initialize socket layer");
        }
    }
}

void releaseSocketLayer()
{
    std::lock_guard lock(g_layerLock);
    if (g_layerUsers > 0 && --g_layerUsers == 0)
        cleanupSocketLayer();
}

bool isSocketLayerRunning()
{
    std::lock_guard lock(g_layerLock);
    return g_layerUsers > 0;
}

} // namespace olv::net
