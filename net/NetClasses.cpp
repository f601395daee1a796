/*
 * Makes the networking classes and interfaces known to the runtime in one call, starting with the
 * buffered streams. Concrete classes and exceptions go through registerClass, interfaces through
 * RegisterIIDHelper with a name and an IID.
 */
#include "NetClasses.h"

#include "HTTPClient.h"
#include "HTTPExceptions.h"
#include "SocketExceptions.h"

namespace olv::net {

void registerNetClasses()
{
    registerBufferedStreamClasses();

    registerClass<SocketException>();
    registerClass<ConnectException>();
    registerClass<BindException>();
    registerClass<UnknownHostException>();
    registerClass<InetAddress>();
    registerClass<Socket>();
    registerClass<ServerSocket>();
    registerClass<SocketInputStream>();
    registerClass<SocketOutputStream>();

    // Implementations are registered here under their own class; the interface HTTPInputStream,
    // for one, gets its entry further down.
    registerClass<URL>();
    registerClass<HTTPHeaders>();
    registerClass<HeaderEnumeration>();
    registerClass<HTTPInputStreamImpl>();
    registerClass<HTTPClientRequestImpl>();
    registerClass<HTTPClientImpl>();

    registerClass<HTTPClientBadRequest>();
    registerClass<HTTPClientBadServer>();
    registerClass<HTTPClientRedirection>();
    registerClass<HTTPClientIncompleteRead>();
    registerClass<HTTPClientIncompleteWrite>();
    registerClass<HTTPClientReadException>();
    registerClass<HTTPEncodedStringParseError>();
    registerClass<HTTPEncodedStringParseEOD>();
    registerClass<HTTPEncodedStringInvalidCode>();
    registerClass<HTTPEncodedStringUnexpected>();

    // The names are literals. Those of the header and HTTPInputStream interfaces repeat their
    // s_interfaceName, so a rename has to change both places.
    RegisterIIDHelper("Enumeration", Enumeration::IID);
    RegisterIIDHelper("HTTPRequestHeaders", HTTPRequestHeaders::IID);
    RegisterIIDHelper("HTTPResponseHeaders", HTTPResponseHeaders::IID);
    RegisterIIDHelper("HTTPInputStream", HTTPInputStream::IID);
    RegisterIIDHelper("HTTPClientRequest", HTTPClientRequest::IID);
    RegisterIIDHelper("HTTPClient", HTTPClient::IID);
}

} // namespace olv::net
