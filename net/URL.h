// A web address split into protocol, host, port, file, path, query and fragment. A splitter
// for the http, ftp and file protocols, not a validator: it knows no user names, passwords
// or escapes.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Throwable.h"

namespace olv::net {

class URL : public Extends<URL, ObjectRefCount> {
public:
    static constexpr const char* s_className = "URL";

    // Every text empty, port 0.
    URL() = default;
    // Parses an address. Throws IllegalArgumentException "Malformed URL protocol" for an
    // unknown protocol or an empty host before a ":", NumberFormatException for a bad port.
    explicit URL(const String& spec);
    // Composes an address from parts taken as they are.
    URL(const String& protocol, const String& host, int port, const String& file);
    URL(const URL& other) = default;

    const String& getProtocol() const { return m_strProtocol; }
    const String& getHost() const { return m_strHost; }
    int getPort() const { return m_nPort; }
    // Path and query, from the first "/" on, without the fragment.
    const String& getFile() const { return m_strFile; }
    const String& getPath() const { return m_strPath; }
    const String& getQuery() const { return m_strQuery; }
    const String& getRef() const { return m_strRef; }
    const String& getAuthority() const { return m_strAuthority; }

    String toString() const override;
    int hashCode() const override;

private:
    void splitFile(const String& text);

    String m_strProtocol;
    String m_strHost;
    String m_strReserved;
    int m_nPort = 0;
    String m_strPath;
    String m_strQuery;
    String m_strRef;
    String m_strAuthority;
    String m_strFile;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::URL>;
