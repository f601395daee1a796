// Classes of the JDK's java.util and java.io as javap -p lists them, and code models built from
// them member by member as the parsers add them (an access label before each member): the
// peer tests of the class model and of the code tree start from these.
#pragma once

#include "codemodel/Classes.h"
#include "codemodel/tests/CodeModelFixture.h"

#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace olv::codemodel::testing {

// One member line of javap, generics removed.
struct JavapMember {
    std::set<std::string> modifiers;
    std::string type; // empty for a constructor
    std::string name;
    std::vector<std::string> params;
    bool method = false;
};

struct JavapClass {
    std::string name;
    bool isInterface = false;
    std::string base;
    std::vector<std::string> interfaces;
    std::vector<JavapMember> members;
};

// The text without its <...> parts, nested classes named as source names them (Map.Entry).
inline std::string withoutGenerics(const std::string& text)
{
    std::string out;
    int depth = 0;
    for (const char c : text) {
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0)
            out += c == '$' ? '.' : c;
    }
    return out;
}

inline std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const auto first = item.find_first_not_of(' ');
        const auto last = item.find_last_not_of(' ');
        if (first != std::string::npos)
            out.push_back(item.substr(first, last - first + 1));
    }
    return out;
}

inline std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

inline const std::set<std::string> kModifierWords = {"public",    "protected", "private", "static",
                                                     "final",     "abstract",  "native",  "synchronized",
                                                     "transient", "volatile",  "default", "strictfp"};

inline JavapMember parseMember(const std::string& line)
{
    JavapMember member;
    std::string text = withoutGenerics(line);
    text = text.substr(0, text.find(" throws "));
    if (text.ends_with(";"))
        text.pop_back();
    const auto open = text.find('(');
    member.method = open != std::string::npos;
    std::vector<std::string> head = words(member.method ? text.substr(0, open) : text);
    if (member.method)
        member.params = splitList(text.substr(open + 1, text.rfind(')') - open - 1));
    std::size_t i = 0;
    while (i < head.size() && kModifierWords.count(head[i]))
        member.modifiers.insert(head[i++]);
    member.name = head.empty() ? std::string() : head.back();
    if (head.size() >= i + 2)
        member.type = head[head.size() - 2];
    // Compiler-made members (lambda$run$0, $values) keep one identifier: the '$' turned to '.'
    // above would make a dotted name. A constructor is named by its class, dots and all.
    if (!member.method || !member.type.empty())
        std::replace(member.name.begin(), member.name.end(), '.', '_');
    return member;
}

inline std::vector<JavapClass> parseJavap(const std::string& output)
{
    std::vector<JavapClass> classes;
    const std::regex header(
        R"(^(.*?)\b(class|interface) (\S+?)( extends ([^{]*?))?( implements ([^{]*?))? \{$)");
    for (const std::string& raw : olv::testing::textLines(output)) {
        std::smatch m;
        const std::string line = withoutGenerics(raw);
        if (!raw.starts_with(" ") && std::regex_match(line, m, header)) {
            JavapClass c;
            c.isInterface = m[2] == "interface";
            c.name = m[3];
            const std::vector<std::string> extended = splitList(m[5]);
            if (c.isInterface)
                c.interfaces = extended;
            else if (!extended.empty())
                c.base = extended.front();
            if (!c.isInterface)
                c.interfaces = splitList(m[7]);
            classes.push_back(std::move(c));
        } else if (raw.starts_with("  ") && !classes.empty() && raw.find("static {}") == std::string::npos) {
            classes.back().members.push_back(parseMember(raw.substr(2)));
        }
    }
    return classes;
}

// The JDK whose javap is found first on PATH (the tool is a link into it).
inline std::filesystem::path jdkHome()
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path javap = std::filesystem::path(dir) / "javap";
        std::error_code error;
        if (std::filesystem::exists(javap, error))
            return std::filesystem::canonical(javap, error).parent_path().parent_path();
    }
    return {};
}

// The classes of the two packages, as jimage lists the JDK's module image.
inline std::vector<std::string> jdkClasses()
{
    const std::filesystem::path home = jdkHome();
    std::vector<std::string> jimage = olv::testing::quickJdkTool((home / "bin" / "jimage").string());
    jimage.insert(jimage.end(), {"list", (home / "lib" / "modules").string()});
    const auto listed = olv::testing::runPeer(jimage);
    std::vector<std::string> names;
    const std::regex entry(R"(^\s*(java/(util|io)/[A-Za-z0-9_$]+)\.class$)");
    for (const std::string& line : olv::testing::textLines(listed.out)) {
        std::smatch m;
        if (std::regex_match(line, m, entry) && line.find("-info") == std::string::npos) {
            std::string name = m[1];
            std::replace(name.begin(), name.end(), '/', '.');
            names.push_back(name);
        }
    }
    return names;
}

inline Ref<MethodC> makeJavapMethod(const ModelBuilder& m, const JavapMember& member)
{
    auto method = m.made<MethodC>();
    if (member.type.empty())
        method->setConstructor(true); // named by the class it is added to
    else
        method->setNameToken(m.d->getToken(member.name));
    if (!member.type.empty())
        method->setReturnType(m.type(m.d->getToken(member.type)).get());
    for (const std::string& param : member.params)
        method->addParam(m.variable("p", m.type(m.d->getToken(param))).get());
    method->setStatic(member.modifiers.count("static") > 0);
    method->setAbstract(member.modifiers.count("abstract") > 0);
    return method;
}

// Members go in with an access label in front, as the parsers add them; a package-private
// member's label is a word that names no access.
inline Ref<ClassC> buildJavapClass(const ModelBuilder& m, const JavapClass& c)
{
    auto model = m.made<ClassC>();
    model->setNameToken(m.d->getToken(c.name));
    if (!c.base.empty())
        model->setBaseClass(m.d->getToken(c.base));
    for (const std::string& name : c.interfaces) {
        auto entry = m.made<ClassInterfaceC>();
        entry->setNameToken(m.d->getToken(name));
        model->addInterface(entry.get());
    }
    for (const JavapMember& member : c.members) {
        auto label = m.made<ScopeStatementC>();
        label->setKeyword(m.word("package"));
        for (const char* access : {"public", "protected", "private"})
            if (member.modifiers.count(access))
                label->setKeyword(m.word(access));
        model->addChild(label.get());
        if (member.method) {
            model->addChild(makeJavapMethod(m, member).get());
        } else {
            auto field = m.variable(member.name, m.type(m.d->getToken(member.type)));
            field->setStatic(member.modifiers.count("static") > 0);
            model->addChild(field.get());
        }
    }
    return model;
}

// The classes of the two packages as javap -p lists them, in jimage's order; javap runs once.
inline std::vector<JavapClass> jdkClassesByJavap()
{
    const std::vector<std::string> names = jdkClasses();
    if (names.size() < 300)
        ADD_FAILURE() << "the JDK lists " << names.size() << " classes of java.util and java.io";
    // Inside a Java process that hands the listing over whole: javap's own output to a pipe
    // costs more than the listing.
    std::vector<std::string> argv = {"javap", "-p"};
    argv.insert(argv.end(), names.begin(), names.end());
    const olv::testing::PeerResult javap = olv::testing::runJdkTools({argv}).front();
    if (javap.exitCode != 0)
        ADD_FAILURE() << "javap failed: " << javap.err;
    std::vector<JavapClass> classes = parseJavap(javap.out);
    if (classes.size() != names.size())
        ADD_FAILURE() << "javap listed " << classes.size() << " of " << names.size() << " classes";
    return classes;
}

// The access code javap's modifiers give.
inline int javapScope(const JavapMember& member)
{
    return member.modifiers.count("public")      ? kScopePublic
           : member.modifiers.count("protected") ? kScopeProtected
           : member.modifiers.count("private")   ? kScopePrivate
                                                 : kScopeNone;
}

} // namespace olv::codemodel::testing
