/*
 * Turns internal class names, descriptors and generic signatures into type names for Java source,
 * and works out the imports they need. It takes two passes: until decide runs, a top-level class
 * asked for is recorded in m_used and comes back fully dotted; afterwards the settled short or
 * dotted form is returned. Names must therefore be asked for once before decide, because one first
 * met later stays dotted and gets no import. The descriptor and signature readers pass their
 * classes through className, so they feed the same record. The signature readers share a cursor,
 * at, that they move forward past what they consume.
 */
#include "javaclass/SourceNames.h"

#include "javaclass/ClassFileRecords.h"

#include <algorithm>

namespace olv::javaclass {

namespace {

std::string dotted(std::string_view internalName)
{
    std::string s(internalName);
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
}

std::string packageOf(std::string_view internalName)
{
    const std::size_t slash = internalName.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(internalName.substr(0, slash));
}

// The Java name of a primitive type's descriptor letter ("void" for 'V'); empty for others.
std::string primitiveName(char c)
{
    // 'L' is left out because it opens a class name, which the callers read themselves.
    return c >= 'A' && c <= 'Z' && c != 'L' ? descriptorTypeName(c).str() : std::string();
}

// How deep signatures may nest (type arguments in type arguments): a hostile one stops there.
constexpr int kMaxNesting = 64;

} // namespace

// m_package is computed from m_top, since topClass has been moved from; m_top must stay declared
// before m_package.
SourceNames::SourceNames(std::string topClass) : m_top(std::move(topClass)), m_package(packageOf(m_top))
{
    // The class itself holds its simple name against any class it uses.
    m_used.insert(m_top);
}

void SourceNames::addInnerClasses(const std::vector<InnerClassEntry>& entries)
{
    // The first entry for a class wins, as emplace leaves an existing key alone.
    for (const InnerClassEntry& e : entries)
        if (!e.inner.empty())
            m_inner.emplace(e.inner, e);
}

std::string SourceNames::simpleName(std::string_view internalName) const
{
    const auto found = m_inner.find(std::string(internalName));
    if (found != m_inner.end() && !found->second.simpleName.empty())
        return found->second.simpleName;
    const std::size_t slash = internalName.rfind('/');
    return std::string(slash == std::string_view::npos ? internalName : internalName.substr(slash + 1));
}

bool SourceNames::isAnonymous(std::string_view internalName) const
{
    const auto found = m_inner.find(std::string(internalName));
    // A class with no entry is not anonymous; an entry must lack both the simple name and the
    // outer class.
    return found != m_inner.end() && found->second.simpleName.empty() && found->second.outer.empty();
}

std::string SourceNames::topLevelName(const std::string& internalName)
{
    // Asking for a name is what records it, so this call has a side effect until decide has run.
    if (!m_decided) {
        m_used.insert(internalName);
        return dotted(internalName);
    }
    const auto found = m_simple.find(internalName);
    return found != m_simple.end() ? found->second : dotted(internalName);
}

std::string SourceNames::className(std::string_view internalName)
{
    const std::string name(internalName);
    const auto found = m_inner.find(name);
    // A member class by its outer class; a local class by its own name.
    if (found != m_inner.end() && !found->second.simpleName.empty()) {
        // Only the outermost class reaches topLevelName, so that is the one recorded and imported:
        // a/Outer$Inner becomes "Outer.Inner" once a/Outer has its short name. The test against
        // name stops an entry that gives itself as its outer class from recursing forever.
        if (!found->second.outer.empty() && found->second.outer != name)
            return className(found->second.outer) + "." + found->second.simpleName;
        return found->second.simpleName;
    }
    return topLevelName(name);
}

void SourceNames::decide()
{
    // Classes sharing a simple name compete for it, and one at most may use it in the source.
    std::map<std::string, std::vector<std::string>> bySimple;
    for (const std::string& name : m_used)
        bySimple[simpleName(name)].push_back(name);
    // Lower rank wins: the class itself, its own package, java/lang, then the rest. Only the last
    // group needs an import. With p/List as the top class, java/util/List has rank 3 against 0 and
    // is written in full.
    auto rank = [&](const std::string& name) {
        if (name == m_top)
            return 0;
        if (packageOf(name) == m_package)
            return 1;
        if (packageOf(name) == "java/lang")
            return 2;
        return 3;
    };
    for (auto& [simple, names] : bySimple) {
        // The stable sort keeps m_used's order among equal ranks, so the first of two rank 3
        // classes takes the name.
        std::stable_sort(names.begin(), names.end(),
                         [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        const std::string& winner = names.front();
        // A reserved name is closed to each class except the top one, even when nothing else
        // competes for it.
        const bool hidden = m_reserved.count(simple) > 0 && winner != m_top;
        for (const std::string& name : names) {
            if (name != winner || hidden || simple.empty()) {
                m_simple[name] = dotted(name);
                continue;
            }
            m_simple[name] = simple;
            // A class in no package cannot be named in a Java import, so it gets its short name
            // without one.
            if (rank(name) == 3 && !packageOf(name).empty())
                m_imports.insert(dotted(name));
        }
    }
    m_decided = true;
}

// Dimensions are counted off the front and put back as suffixes: "[[I" gives dims 2 and "int[][]".
// Text that is neither a primitive letter nor an L...; name falls back to Object.
std::string SourceNames::typeName(std::string_view d)
{
    int dims = 0;
    while (!d.empty() && d[0] == '[') {
        ++dims;
        d.remove_prefix(1);
    }
    std::string base;
    if (d.size() == 1 && !primitiveName(d[0]).empty())
        base = primitiveName(d[0]);
    else if (d.size() > 2 && d[0] == 'L' && d.back() == ';')
        base = className(d.substr(1, d.size() - 2));
    else
        base = "Object";
    for (int i = 0; i < dims; ++i)
        base += "[]";
    return base;
}

// Reads one type at the cursor and leaves the cursor behind it. Unreadable text moves the cursor
// to the end, which also stops the loops of the callers.
std::string SourceNames::readType(std::string_view s, std::size_t& at)
{
    static thread_local int nesting = 0;
    // The test comes before the increment, so 65 nested calls are read and the next gives Object.
    // Array dimensions recurse too and count towards the limit.
    if (at >= s.size() || nesting > kMaxNesting) {
        at = s.size();
        return "Object";
    }
    // The destructor lowers the count on every way out, exceptions included; otherwise later
    // signatures on this thread would start with too little depth left.
    struct Deeper {
        Deeper() { ++nesting; }
        ~Deeper() { --nesting; }
    } deeper;
    const char c = s[at];
    if (std::string name = primitiveName(c); !name.empty()) {
        ++at;
        return name;
    }
    if (c == '[') {
        ++at;
        return readType(s, at) + "[]";
    }
    if (c == 'T') {
        const std::size_t semi = s.find(';', at);
        if (semi == std::string_view::npos) {
            at = s.size();
            return "Object";
        }
        // "TE;" gives "E", with the cursor after the semicolon.
        std::string var(s.substr(at + 1, semi - at - 1));
        at = semi + 1;
        return var;
    }
    if (c != 'L') {
        at = s.size();
        return "Object";
    }
    ++at;
    // Lpkg/Outer<args>.Inner<args>;
    std::string internal;
    std::string text;
    bool first = true;
    while (at < s.size()) {
        const std::size_t stop = s.find_first_of("<.;", at);
        if (stop == std::string_view::npos) {
            at = s.size();
            break;
        }
        const std::string part(s.substr(at, stop - at));
        // Parts are joined with '$' to form the key of the inner class entry: Map followed by
        // Entry looks up java/util/Map$Entry, while the text grows as "Map<K, V>.Entry<K, V>".
        internal += first ? part : "$" + part;
        at = stop;
        std::string args;
        if (s[at] == '<') {
            ++at;
            std::vector<std::string> list;
            while (at < s.size() && s[at] != '>') {
                if (s[at] == '*') {
                    list.push_back("?");
                    ++at;
                } else if (s[at] == '+' || s[at] == '-') {
                    const bool upper = s[at] == '+';
                    ++at;
                    // "+TE;" becomes "? extends E" and "-TE;" becomes "? super E".
                    list.push_back(std::string(upper ? "? extends " : "? super ") + readType(s, at));
                } else {
                    const std::size_t before = at;
                    list.push_back(readType(s, at));
                    if (at == before)
                        at = s.size();
                }
            }
            // If the closing '>' is absent this steps one beyond the end, so the tests below
            // compare the cursor with the size before indexing.
            ++at;
            args = "<";
            for (std::size_t i = 0; i < list.size(); ++i)
                args += (i ? ", " : "") + list[i];
            args += ">";
        }
        if (first)
            text = className(internal) + args;
        else
            text += "." + simpleName(internal) + args;
        first = false;
        if (at < s.size() && s[at] == '.') {
            ++at;
            continue;
        }
        if (at < s.size() && s[at] == ';')
            ++at;
        break;
    }
    // A class name with no terminator leaves text empty and yields Object.
    return text.empty() ? "Object" : text;
}

std::string SourceNames::signatureType(std::string_view signature)
{
    std::size_t at = 0;
    return readType(signature, at);
}

std::string SourceNames::readTypeParameters(std::string_view s, std::size_t& at)
{
    if (at >= s.size() || s[at] != '<')
        return {};
    ++at;
    std::string out = "<";
    bool firstParam = true;
    while (at < s.size() && s[at] != '>') {
        const std::size_t colon = s.find(':', at);
        if (colon == std::string_view::npos) {
            at = s.size();
            break;
        }
        const std::string name(s.substr(at, colon - at));
        // This happens whenever type parameters are read, even when methodSignature discards the
        // returned text.
        reserve(name);
        at = colon;
        std::vector<std::string> bounds;
        // A class bound (maybe empty), then interface bounds, each after a ':'.
        while (at < s.size() && s[at] == ':') {
            // An empty class bound shows as two colons: in "<T::Ljava/lang/Comparable<TT;>;>" the
            // first pass reads nothing and the second reads the interface, giving "<T extends
            // Comparable<T>>" once the short name is settled.
            ++at;
            if (at < s.size() && s[at] != ':' && s[at] != '>') {
                const std::size_t before = at;
                const std::string bound = readType(s, at);
                if (at == before)
                    at = s.size();
                // A bound of Object adds nothing in Java, and it is also what an unreadable bound
                // yields.
                if (bound != "Object")
                    bounds.push_back(bound);
            }
        }
        out += (firstParam ? "" : ", ") + name;
        for (std::size_t i = 0; i < bounds.size(); ++i)
            out += (i ? " & " : " extends ") + bounds[i];
        firstParam = false;
    }
    if (at < s.size())
        ++at;
    return out + ">";
}

std::string SourceNames::typeParameters(std::string_view signature)
{
    std::size_t at = 0;
    return readTypeParameters(signature, at);
}

// "(TT;I)V^TE;" gives the parameters T and int, the result void and the thrown type E. The early
// returns may leave some parameters filled in, so callers must check valid first.
SourceNames::MethodSignature SourceNames::methodSignature(std::string_view s)
{
    MethodSignature sig;
    std::size_t at = 0;
    readTypeParameters(s, at);
    if (at >= s.size() || s[at] != '(')
        return sig;
    ++at;
    while (at < s.size() && s[at] != ')') {
        const std::size_t before = at;
        sig.params.push_back(readType(s, at));
        if (at == before)
            return sig;
    }
    if (at >= s.size())
        return sig;
    ++at;
    sig.result = readType(s, at);
    while (at < s.size() && s[at] == '^') {
        ++at;
        const std::size_t before = at;
        sig.thrown.push_back(readType(s, at));
        if (at == before)
            break;
    }
    sig.valid = true;
    return sig;
}

// In a class signature the superclass comes first and the interfaces follow, and the list keeps
// that order.
std::vector<std::string> SourceNames::classSignatureTypes(std::string_view s)
{
    std::size_t at = 0;
    readTypeParameters(s, at);
    std::vector<std::string> types;
    while (at < s.size()) {
        const std::size_t before = at;
        types.push_back(readType(s, at));
        if (at == before)
            break;
    }
    return types;
}

std::string SourceNames::packageName() const
{
    return dotted(m_package);
}

std::vector<std::string> SourceNames::imports() const
{
    // Empty until decide has run, since only decide fills m_imports.
    return {m_imports.begin(), m_imports.end()};
}

} // namespace olv::javaclass
