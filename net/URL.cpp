/*
 * Cuts an address into its parts from left to right: the protocol up to "://", the authority up to
 * the next slash, and the rest in splitFile. The authority is also kept whole, because toString
 * joins it rather than host and port, and so shows a port only where one was spelled out.
 */
#include "URL.h"

#include "platform/runtime/Values.h"

namespace olv::net {

URL::URL(const String& spec) : m_nPort(-1)
{
    const int sep = spec.indexOf("://");
    // Without a protocol the whole text is the file and the port stays -1.
    if (sep <= 0) {
        splitFile(spec);
        return;
    }
    m_strProtocol = spec.substring(0, sep).toLowerCase();
    if (m_strProtocol == "http")
        m_nPort = 80;
    else if (m_strProtocol == "ftp" || m_strProtocol == "file")
        m_nPort = 21;
    else
        throw IllegalArgumentException("Malformed URL protocol");

    const int start = sep + 3;
    const int slash = spec.indexOf('/', start);
    m_strAuthority = slash < 0 ? spec.substring(start) : spec.substring(start, slash);
    const int colon = m_strAuthority.indexOf(':');
    if (colon == 0)
        throw IllegalArgumentException("Malformed URL protocol");
    // "h:8080" gives host "h" and port 8080, which replaces the protocol's default.
    if (colon > 0) {
        m_nPort = Integer::parseInt(m_strAuthority.substring(colon + 1));
        m_strHost = m_strAuthority.substring(0, colon);
    } else {
        m_strHost = m_strAuthority;
    }
    if (slash >= 0)
        splitFile(spec.substring(slash));
}

URL::URL(const String& protocol, const String& host, int port, const String& file)
    : m_strProtocol(protocol), m_strHost(host), m_nPort(port),
      m_strAuthority(port == -1 ? host : host + ":" + String::valueOf(port))
{
    splitFile(file);
}

void URL::splitFile(const String& text)
{
    // The fragment goes first, so that a "?" behind the "#" stays in it: "/x?y#z" gives file
    // "/x?y", path "/x", query "y" and fragment "z".
    const int hash = text.indexOf('#');
    if (hash >= 0) {
        m_strRef = text.substring(hash + 1);
        m_strFile = text.substring(0, hash);
    } else {
        m_strFile = text;
    }
    const int question = m_strFile.indexOf('?');
    if (question >= 0) {
        m_strPath = m_strFile.substring(0, question);
        m_strQuery = m_strFile.substring(question + 1);
    } else {
        m_strPath = m_strFile;
    }
}

String URL::toString() const
{
    String text = m_strProtocol.isEmpty() ? m_strFile : m_strProtocol + "://" + m_strAuthority + m_strFile;
    if (!m_strRef.isEmpty())
        text += "#" + m_strRef;
    return text;
}

int URL::hashCode() const
{
    return m_strFile.hashCode() ^ m_strRef.hashCode() ^ m_strHost.hashCode() ^ m_strProtocol.hashCode() ^
           m_nPort;
}

} // namespace olv::net

template class olv::ClassRecord<olv::net::URL>;
