/*
 * Turns the errno value of a failed socket call into a WinSock number, and that number into the
 * text that exception messages carry. The mapping has to come first: the name table knows WinSock
 * numbers only, so a raw errno handed to the text functions reads UNKNOWN. Nothing is stored here;
 * the one piece of outside state is errno, which must be read before another call overwrites it.
 */
#include "SocketErrors.h"

#include <cerrno>
#include <cstdio>

namespace olv::net {

int wsaErrorFromErrno(int error)
{
    switch (error) {
    case EINTR:
        return 10004;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a label of its own would be a
    // duplicate case and not compile.
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case EBADF:
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    // A send to a peer that has gone answers EPIPE where WinSock reports a reset.
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    // Zero and any errno without an entry pass through, so ENOENT (2 on Linux) later reads
    // UNKNOWN[2].
    default:
        return error;
    }
}

// Belongs directly after the failing call, since clean-up such as closing a handle can set errno
// anew.
int lastSocketError()
{
    return wsaErrorFromErrno(errno);
}

// Names fewer numbers than the mapping yields: EINTR becomes 10004, which has no case here and
// reads UNKNOWN.
String socketErrorName(int code)
{
    switch (code) {
    case 10013:
        return "WSAEACCES";
    case 10014:
        return "WSAEFAULT";
    case 10022:
        return "WSAEINVAL";
    case 10035:
        return "WSAEWOULDBLOCK";
    case 10036:
        return "WSAEINPROGRESS";
    case 10038:
        return "WSAENOTSOCK";
    case 10040:
        return "WSAEMSGSIZE";
    case 10045:
        return "WSAEOPNOTSUPP";
    case 10050:
        return "WSAENETDOWN";
    case 10052:
        return "WSAENETRESET";
    case 10053:
        return "WSAECONNABORTED";
    case 10054:
        return "WSAECONNRESET";
    case 10055:
        return "WSAENOBUFS";
    case 10057:
        return "WSAENOTCONN";
    case 10058:
        return "WSAESHUTDOWN";
    case 10060:
        return "WSAETIMEDOUT";
    case 10061:
        return "WSAECONNREFUSED";
    case 10065:
        return "WSAEHOSTUNREACH";
    case 10093:
        return "WSANOTINITIALISED";
    default:
        return "UNKNOWN";
    }
}

String socketErrorText(int code)
{
    return socketErrorName(code) + "[" + String::valueOf(code) + "]";
}

String socketErrorText()
{
    return socketErrorText(lastSocketError());
}

// Tests compare this form letter by letter, including the space before the bracket that
// socketErrorText leaves out.
String socketErrorMessage(const String& message, int code)
{
    return message + " " + socketErrorName(code) + " [" + String::valueOf(code) + "]";
}

// fputs adds no line end, so the text has to bring its own.
void traceLine(const String& text)
{
    std::fputs(text.c_str(), stderr);
}

} // namespace olv::net
