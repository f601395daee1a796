// The process-wide socket layer, counted by its users. The first user starts it and the last
// one stops it; the application's start-up thread brackets its single web request with these.
#pragma once

namespace olv::net {

// Counts one more user; the first one starts the socket layer. Throws SocketException
// "Failed to initialize socket layer" when it cannot be started.
void acquireSocketLayer();
// Counts one user less; the last one stops the socket layer.
void releaseSocketLayer();
// True while at least one user holds the socket layer.
bool isSocketLayerRunning();

} // namespace olv::net
