#include "languages/mail/WebLogStatistics.h"

#include "net/URL.h"
#include "workspace/FileType.h"

#include "platform/runtime/Path.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace olv::languages {

namespace {

constexpr int kPageKind = 19;
constexpr int kJpegKind = 40;
constexpr int kGifKind = 41;

// The file type of a URI's extension, the extension's case ignored; none without one.
workspace::FileType* typeOfUri(const String& uri)
{
    const String extension = Path::getExtension(uri);
    return extension.isEmpty() ? nullptr : workspace::FileType::forExtension(extension.toLowerCase());
}

// The host of an address whose protocol the URL class does not know ("https://host/..."):
// what stands between "://" and the next "/", "?", "#" or ":"; empty for any other text.
String hostAfterScheme(std::string_view text)
{
    const std::size_t scheme = text.find("://");
    if (scheme == std::string_view::npos || scheme == 0)
        return String();
    for (std::size_t i = 0; i < scheme; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return String();
    }
    const std::string_view rest = text.substr(scheme + 3);
    return String(rest.substr(0, rest.find_first_of("/?#:")));
}

String addressText(const LogObject& record)
{
    return record.getClientIP() ? record.getClientIP()->toString() : String();
}

class StatisticsBuilder {
public:
    StatisticsBuilder()
    {
        for (const char* name : {"Hits", "Visits", "Pages", "Images", "Other", "Referers"})
            m_nodes.push_back(make<ObjectVector>(name));
    }

    Ref<VectorObject> build(const ObjectLog& log)
    {
        ObjectVector& hits = *m_nodes[0];
        for (const Ref<Object>& item : log.getHits().items()) {
            hits.add(item);
            if (auto* record = dynamic_cast<LogObject*>(item.get()))
                add(*record);
        }
        auto top = make<VectorObject>();
        for (const Ref<ObjectVector>& node : m_nodes)
            top->add(node);
        // The lines that gave no record, as they stand, so that a log of another layout does
        // not look empty.
        auto unparsed = make<ObjectVector>("Unparsed Lines");
        for (int i = 0; i < log.getChildCount(); ++i)
            if (Object* line = log.getChild(i); asKindOf<codemodel::ObjectTokenArray>(line))
                unparsed->add(Ref<Object>(line));
        if (!unparsed->isEmpty())
            top->add(unparsed);
        return top;
    }

private:
    static Ref<ObjectVector> child(ObjectVector& parent, const String& name)
    {
        auto node = make<ObjectVector>(name);
        parent.add(node);
        return node;
    }

    void add(LogObject& record)
    {
        const Ref<Object> held(&record);
        ObjectIP* client = record.getClientIP();
        Ref<ObjectVector>& visit = m_visits[client];
        if (!visit)
            visit = child(*m_nodes[1], addressText(record));
        visit->add(held);

        const std::string referer = record.getReferer().str();
        if (const auto found = m_referers.find(referer); found != m_referers.end()) {
            mergeByClient(*found->second, record);
        } else {
            auto node = make<ObjectVector>(record.getReferer());
            append(*node, record);
            m_referers.emplace(referer, node);
            hostNode(record.getReferer()).add(node);
        }

        const workspace::FileType* type = typeOfUri(record.getUri());
        const int kind = type ? type->getKind() : 0;
        const int category = kind == kPageKind ? 0 : kind == kJpegKind || kind == kGifKind ? 1 : 2;
        Ref<ObjectVector>& uri = m_uris[category][record.getUri().str()];
        if (!uri)
            uri = child(*m_nodes[2 + category], record.getUri());
        addByQuery(*uri, record);
    }

    // The node a referer's node goes under: its host's, or "Referers" itself when the text
    // names no host.
    ObjectVector& hostNode(const String& referer)
    {
        String host;
        try {
            host = net::URL(referer).getHost();
        } catch (const Throwable&) {
            host = hostAfterScheme(referer.view());
        }
        if (host.isEmpty())
            return *m_nodes[5];
        Ref<ObjectVector>& node = m_hosts[host.str()];
        if (!node)
            node = child(*m_nodes[5], host);
        return *node;
    }

    void addByQuery(ObjectVector& uri, LogObject& record)
    {
        if (record.getQuery().isEmpty()) {
            if (uri.isEmpty())
                append(uri, record);
            else
                mergeByClient(uri, record);
            return;
        }
        Ref<ObjectVector>& query = m_queries[&uri][record.getQuery().str()];
        if (query) {
            mergeByClient(*query, record);
            return;
        }
        query = child(uri, record.getQuery());
        append(*query, record);
    }

    // Appends a record where merging finds it by its client.
    void append(ObjectVector& node, LogObject& record)
    {
        m_byClient[&node].try_emplace(record.getClientIP(), node.size());
        node.add(Ref<Object>(&record));
    }

    // A record of the same client becomes a client node holding it and the new record; a client
    // node of that client takes the record; otherwise the record is appended. Query nodes are
    // not client nodes: a request without query never joins one.
    void mergeByClient(ObjectVector& node, LogObject& record)
    {
        const auto& index = m_byClient[&node];
        const auto found = index.find(record.getClientIP());
        if (found == index.end()) {
            append(node, record);
            return;
        }
        Object* entry = node.get(found->second);
        if (auto* clientNode = dynamic_cast<ObjectVector*>(entry)) {
            clientNode->add(Ref<Object>(&record));
            return;
        }
        auto clientNode = make<ObjectVector>(addressText(record));
        clientNode->add(Ref<Object>(entry));
        clientNode->add(Ref<Object>(&record));
        node.set(found->second, clientNode);
    }

    std::vector<Ref<ObjectVector>> m_nodes;
    std::unordered_map<const ObjectIP*, Ref<ObjectVector>> m_visits;
    std::unordered_map<std::string, Ref<ObjectVector>> m_referers;
    std::unordered_map<std::string, Ref<ObjectVector>> m_hosts;
    std::unordered_map<std::string, Ref<ObjectVector>> m_uris[3];
    std::unordered_map<const ObjectVector*, std::unordered_map<std::string, Ref<ObjectVector>>> m_queries;
    // Per node, where the record or client node of each client sits.
    std::unordered_map<const ObjectVector*, std::unordered_map<const ObjectIP*, int>> m_byClient;
};

} // namespace

Ref<VectorObject> buildWebLogStatistics(const ObjectLog& log)
{
    StatisticsBuilder builder;
    return builder.build(log);
}

int webLogRecordIcon(const LogObject& record)
{
    int low = 0;
    if (record.getMethod().equalsIgnoreCase("HEAD") || record.getSentBytes() == 0) {
        low = 49;
    } else if (const workspace::FileType* type = typeOfUri(record.getUri())) {
        const int icon = workspace::FileType::getIconIndex(type);
        low = icon < 0 ? 3 : icon;
    }
    const int status = record.getStatus();
    const int high = status == 200 ? 0 : status == 206 ? 66 : status == 304 ? 32 : 39;
    return (high << 16) | (low & 0xFFFF);
}

} // namespace olv::languages
