// Socket error numbers and texts. Errors are reported under the WinSock names and numbers
// (10061 is WSAECONNREFUSED) so that messages read the same on every platform; the POSIX
// errno values are mapped onto them.
#pragma once

#include "platform/runtime/String.h"

namespace olv::net {

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;

// The WinSock number of a POSIX errno value; a value without a WinSock counterpart is
// answered unchanged.
int wsaErrorFromErrno(int error);
// The WinSock number of the calling thread's last socket failure (taken from errno).
int lastSocketError();

// "WSAECONNREFUSED" for 10061; "UNKNOWN" for a number without a name.
String socketErrorName(int code);
// The name, "[", the number and "]", as in WSAECONNREFUSED[10061].
String socketErrorText(int code);
// The same for the last socket failure.
String socketErrorText();
// The message, a space, the name, " [", the number and "]", as in
// "Socket read error WSAECONNRESET [10054]".
String socketErrorMessage(const String& message, int code);

// Writes a line to the program's trace output (standard error).
void traceLine(const String& text);

} // namespace olv::net
