/*
 * Checks that registration makes the net classes known to the global runtime under the expected
 * names, each with the expected base class name, and that objects can be created from a name
 * alone.
 */
#include "net/NetClasses.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::net {
namespace {

TEST(NetClasses, RegisteredUnderTheirNamesAndBases)
{
    registerRuntimeClasses();
    registerNetClasses();
    // A second registration must be harmless: all lookups below run after it.
    registerNetClasses();
    // Each pair holds a class and its direct base. A base can be a row of its own, so
    // ConnectException leads to SocketException and from there to IOException.
    const std::pair<const char*, const char*> classes[] = {
        {"InetAddress", "ObjectRefCount"},
        {"Socket", "ObjectRefCount"},
        {"ServerSocket", "ObjectRefCount"},
        {"SocketInputStream", "ObjectRefCount"},
        {"SocketOutputStream", "ObjectRefCount"},
        {"SocketException", "IOException"},
        {"ConnectException", "SocketException"},
        {"BindException", "SocketException"},
        {"UnknownHostException", "IOException"},
        {"URL", "ObjectRefCount"},
        {"HTTPHeaders", "ObjectRefCount"},
        {"HeaderEnumeration", "CodeObject"},
        {"HTTPInputStreamImpl", "ObjectRefCount"},
        {"HTTPClientRequestImpl", "CodeObject"},
        {"HTTPClientImpl", "CodeObject"},
        {"HTTPClientBadRequest", "Throwable"},
        {"HTTPClientBadServer", "Throwable"},
        {"HTTPClientRedirection", "Throwable"},
        {"HTTPClientIncompleteRead", "Throwable"},
        {"HTTPClientIncompleteWrite", "Throwable"},
        {"HTTPClientReadException", "Throwable"},
        {"HTTPEncodedStringParseError", "Throwable"},
        {"HTTPEncodedStringParseEOD", "HTTPEncodedStringParseError"},
        {"HTTPEncodedStringInvalidCode", "HTTPEncodedStringParseError"},
        {"HTTPEncodedStringUnexpected", "HTTPEncodedStringParseError"},
    };
    for (auto [name, base] : classes) {
        SCOPED_TRACE(name);
        ClassHelper* cls = globalRuntime().findClass(name);
        // This must be an ASSERT because the next line dereferences cls. A missing class therefore
        // ends the test, and the rows after it go unchecked.
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->getBaseClassName(), base);
    }
    // Made by name, the objects are inert: a stream without a socket, a client without a server.
    EXPECT_TRUE(globalRuntime().createObject("SocketInputStream"));
    EXPECT_TRUE(globalRuntime().createObject("HTTPClientImpl"));
    // Created without arguments, a URL has no parts and prints as an empty string.
    EXPECT_EQ(globalRuntime().createObject("URL")->toString(), "");
}

} // namespace
} // namespace olv::net
