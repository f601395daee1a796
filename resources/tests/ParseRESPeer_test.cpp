// Resources compiled by windres, parsed from the .res file and from the resource section of a
// MinGW program they were linked into, against what windres prints back from the .res, what
// objdump says of the sections and what llvm-readobj shows of the resource directory.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"
#include "resources/tests/RecordView.h"
#include "resources/tests/ResourceTree.h"

#include "platform/os/ProgramResources.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace olv::resources {
namespace {

using namespace testing;

// One resource: type (number or name), name (number or name) and language.
struct Key {
    // A number is held as decimal digits, so keys compare as text: type "16" sorts before "4".
    // Both sides of a comparison have to use this same spelling.
    std::string type;
    std::string name;
    // The primary language in the low ten bits and the sublanguage above them, such as 0x409 for 9
    // and 1. It is -1 when a node of the tree holds no resource object.
    int language;
    // Compares type, then name, then language. Sorting, the maps keyed by resource and the
    // equality checks all rest on this order.
    auto operator<=>(const Key&) const = default;
};

// Lets a failed check print a key readably, as in 5/200/409 with the language in hex. The hex
// setting stays on a stream, so it is set back to decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& os, const Key& k)
{
    return os << k.type << "/" << k.name << "/" << std::hex << k.language << std::dec;
}

std::string trimmed(const std::string& s)
{
    // Only spaces are cut, not tabs. A string of nothing but spaces has no first character to keep
    // and gives an empty string.
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The resources windres prints, from their header lines and the LANGUAGE lines before them.
std::vector<Key> printedResources(const std::string& rc)
{
    // Plain and extended forms share a number because the tree labels a resource by its type
    // number. A type word that isn't listed here goes through rcUnquote instead.
    static const std::map<std::string, std::string> kTypes = {
        {"MENU", "4"},        {"MENUEX", "4"},       {"DIALOG", "5"},  {"DIALOGEX", "5"},
        {"STRINGTABLE", "6"}, {"ACCELERATORS", "9"}, {"RCDATA", "10"}, {"VERSIONINFO", "16"},
    };
    std::vector<Key> keys;
    int language = 0;
    std::string lastName;
    std::istringstream in(rc);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("LANGUAGE ")) {
            const auto args = rcArguments(line);
            // The shift binds tighter than the or: arguments 9 and 1 give 9 | 0x400 = 0x409. The
            // value then holds for each header that follows until the next LANGUAGE line.
            language = static_cast<int>(rcNumber(args[0]) | rcNumber(args[1]) << 10);
        } else if (line.find("Name: ") != std::string::npos) {
            // Keeps the name from a comment line for a string table, whose own header carries
            // none. The last dot and what follows it are cut off, so "Name: 2." leaves "2".
            lastName = trimmed(line.substr(line.find("Name: ") + 6));
            lastName = lastName.substr(0, lastName.find_last_of('.'));
        } else if (line.starts_with("STRINGTABLE") ||
                   (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '"'))) {
            // Only a digit or a quote in the very first column counts as a header, so indented
            // body lines are passed over.
            std::istringstream words(line);
            std::string name, type;
            words >> name >> type;
            if (name == "STRINGTABLE") {
                // A string table's header starts with the keyword where other headers have the
                // name, so the word read as the name becomes the type and the remembered name
                // takes its place.
                type = name;
                name = lastName;
            }
            const auto known = kTypes.find(type);
            keys.push_back(
                {known != kTypes.end() ? known->second : rcUnquote(type), rcUnquote(name), language});
        }
    }
    // The caller compares with keys taken from a map, which come out sorted. Duplicates stay in
    // the vector, so a resource printed twice would show up as a difference.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The first resource object under a node (its language).
ResourceObject* firstResource(const VectorObject& node)
{
    // Children of other classes are skipped. The pointer is borrowed from the node and must not be
    // used after the tree is gone; a node without a resource gives null.
    for (const auto& c : node)
        if (auto* r = dynamic_cast<ResourceObject*>(c.get()))
            return r;
    return nullptr;
}

Ref<ObjectByteArray> parseResFile(const std::vector<std::uint8_t>& bytes)
{
    // The parser is local and is destroyed on return, while callers go on to walk the returned
    // tree.
    ParseRES parser;
    parser.setSource(Ref<IByteArray>(new MemoryInputStream(bytes)).get());
    return parser.parseResFile("peer.res");
}

std::string part(const std::string& label, bool second)
{
    // Splits at the first " - ", so "5 - 200" gives "5" or "200". The first half of a label
    // without a separator is the whole label; ask for the second half only when the separator is
    // there.
    const auto dash = label.find(" - ");
    return second ? label.substr(dash + 3) : label.substr(0, dash);
}

// The nodes of the .res tree by resource.
std::map<Key, ObjectVector*> resNodes(ObjectByteArray& root)
{
    // The pointers refer into the tree under root, so the map is of use only as long as that tree
    // is held.
    std::map<Key, ObjectVector*> nodes;
    for (const auto& c : root) {
        auto* node = dynamic_cast<ObjectVector*>(c.get());
        const std::string label = node->toString().str();
        if (label == "0 - 0")
            continue;
        // The check for null records a failure but doesn't stop the loop, which is why the
        // language falls back to -1 below. Should two nodes have the same key, the later one
        // replaces the earlier.
        ResourceObject* r = firstResource(*node);
        EXPECT_NE(r, nullptr) << label;
        nodes[{part(label, false), part(label, true), r ? r->getLanguage() : -1}] = node;
    }
    return nodes;
}

// Parses the .res file afresh for each test and indexes its nodes by resource, so that a test can
// look up an object and set it beside the block windres printed for it.
class ParseRESPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer = &parserPeerResources();
        m_root = parseResFile(m_peer->res);
        // A fatal failure here ends SetUp before the null tree is dereferenced, and GoogleTest
        // then doesn't run the test body.
        ASSERT_TRUE(m_root);
        m_nodes = resNodes(*m_root);
        m_blocks = rcBlocks(m_peer->rc);
    }
    template <class T>
    T* resource(const std::string& type, const std::string& name, int language = 0x409)
    {
        // The lookup is by exact type, name and language. A miss is reported with ADD_FAILURE,
        // since the ASSERT macros can't be used in a function that returns a value; callers
        // therefore check for null themselves before going on.
        const auto found = m_nodes.find({type, name, language});
        if (found == m_nodes.end()) {
            ADD_FAILURE() << "no resource " << Key{type, name, language};
            return nullptr;
        }
        // A node can hold several objects for one resource, so the first one of the wanted class
        // is taken rather than simply the first child.
        for (const auto& c : *found->second)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        ADD_FAILURE() << "no object of that class under " << Key{type, name, language};
        return nullptr;
    }

    const PeerResources* m_peer = nullptr;
    // Owns the nodes that m_nodes points to, so the two have to be replaced together.
    Ref<ObjectByteArray> m_root;
    std::map<Key, ObjectVector*> m_nodes;
    std::vector<RcBlock> m_blocks;
};

TEST_F(ParseRESPeer, TreeHoldsTheResourcesWindresPrints)
{
    // The map hands out its keys in sorted order, which is the order printedResources sorts into.
    // The vectors can thus be compared directly, and a missing or an extra resource fails the
    // test.
    std::vector<Key> ours;
    for (const auto& [key, node] : m_nodes)
        ours.push_back(key);
    EXPECT_EQ(ours, printedResources(m_peer->rc));
    for (const std::string& line : treeLines(*m_root))
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

// The statement of a control as windres prints it, in the order of a CONTROL statement.
struct PrintedControl {
    std::string text;
    std::string className;             // empty for the keyword statements
    std::vector<std::int64_t> numbers; // id, x, y, cx, cy, style
};

TEST_F(ParseRESPeer, DialogControlsShowWhatWindresPrints)
{
    // windres prints the German dialog 100 first.
    for (const auto& [type, name, language] :
         {std::tuple{"DIALOGEX", "200", 0x409}, std::tuple{"DIALOG", "100", 0x407}}) {
        SCOPED_TRACE(name);
        auto* dialog = resource<DialogResource>("5", name, language);
        ASSERT_NE(dialog, nullptr);
        std::vector<std::string> controls;
        // Statements such as CAPTION stand before BEGIN and describe the dialog itself. From BEGIN
        // to the first END, each line is taken as one control.
        bool inBody = false;
        for (const std::string& line : rcBlock(m_blocks, type, name).lines) {
            const std::string keyword = rcKeyword(line);
            if (keyword == "END")
                break;
            if (keyword == "BEGIN") {
                inBody = true;
            } else if (inBody) {
                controls.push_back(line);
            } else if (keyword == "CAPTION") {
                // The dialog's label has the form "caption - language", as in "Deutsch - German",
                // so only its first half is compared with the printed caption.
                EXPECT_EQ(part(dialog->toString().str(), false), rcUnquote(line.substr(line.find('"'))));
            }
        }
        auto children = dialog->getChildren();
        // This has to be fatal: the loop below uses the index of each child to reach into the
        // printed controls as well.
        ASSERT_EQ(children->size(), static_cast<int>(controls.size()));
        for (int i = 0; i < children->size(); ++i) {
            SCOPED_TRACE(controls[static_cast<std::size_t>(i)]);
            auto* item = children->getAs<DlgItemResource>(i)->getItem();
            const std::string keyword = rcKeyword(controls[static_cast<std::size_t>(i)]);
            // The arguments of the different statements are brought into one order, namely text,
            // id, x, y, cx, cy, style, so that one set of checks serves them all.
            auto args = rcArguments(controls[static_cast<std::size_t>(i)]);
            if (keyword == "CONTROL") {
                EXPECT_EQ(item->getClassName(), rcUnquote(args[2]));
                // text, id, class, style, x, y, cx, cy as text, id, x, y, cx, cy, style
                args = {args[0], args[1], args[4], args[5], args[6], args[7], args[3]};
            } else if (keyword == "EDITTEXT" || keyword == "LISTBOX" || keyword == "COMBOBOX" ||
                       keyword == "SCROLLBAR") {
                // These statements print no text. With an empty one put in front, the id moves
                // from index 0 to index 1 and the position, size and style line up with those of
                // the other controls.
                args.insert(args.begin(), "\"\"");
            }
            // A quoted first argument is the text itself. Anything else is read as a number, and
            // the item is expected to show it with a hash sign: 1 becomes "#1".
            if (args[0].starts_with("\""))
                EXPECT_EQ(item->getText(), rcUnquote(args[0]));
            else
                EXPECT_EQ(item->getText(),
                          std::string("#").append(std::to_string(rcNumber(args[0])))); // an icon by number
            EXPECT_EQ(children->get(i)->toString(), std::to_string(rcNumber(args[1])));
            EXPECT_EQ(item->getRect().x, rcNumber(args[2]));
            EXPECT_EQ(item->getRect().y, rcNumber(args[3]));
            EXPECT_EQ(item->getRect().cx, rcNumber(args[4]));
            EXPECT_EQ(item->getRect().cy, rcNumber(args[5]));
            // The cast brings the printed number to 32 unsigned bits, so a style with its top bit
            // set, such as 0x80000000, isn't compared as a negative value.
            EXPECT_EQ(item->getStyle(), static_cast<std::uint32_t>(rcNumber(args[6])));
            EXPECT_TRUE(children->getAs<DlgItemResource>(i)->hasProperties());
        }
    }
    EXPECT_EQ(resource<DialogResource>("5", "100", 0x407)->toString(), "Deutsch - German");
}

// A text as windres quotes it.
std::string quoted(const String& text)
{
    // Only a tab is turned back into its escape; every other character, quotes and backslashes
    // included, is copied as it is.
    std::string out = "\"";
    for (char c : text.str())
        out += c == '\t' ? std::string("\\t") : std::string(1, c);
    return out + "\"";
}

// A menu as windres prints it, without the options after the id.
void printMenu(MenuResource& menu, int depth, std::vector<std::string>& out, bool extended)
{
    // Two spaces for each level, with the entries two further in than their BEGIN. The indentation
    // is part of the comparison, so an entry at the wrong depth shows as a difference.
    const std::string indent(2 * static_cast<std::size_t>(depth), ' ');
    out.push_back(indent + "BEGIN");
    // The named reference keeps the list alive during the loop. Dereferencing the call's result in
    // the loop header would let the temporary go before the first pass in C++ before C++23.
    const Ref<VectorObject> children = menu.getChildren();
    for (const auto& c : *children) {
        if (auto* popup = dynamic_cast<MenuResource*>(c.get())) {
            out.push_back(indent + "  POPUP " + quoted(popup->getText()));
            // The nested menu prints its own BEGIN and END one level deeper, directly after the
            // POPUP line.
            printMenu(*popup, depth + 1, out, extended);
        } else if (auto* item = dynamic_cast<MenuItemResource*>(c.get())) {
            // In an extended menu a separator is printed like any other item, with its text and
            // id, so the short form is used for plain menus only.
            if (item->isSeparator() && !extended)
                out.push_back(indent + "  MENUITEM SEPARATOR");
            else
                out.push_back(indent + "  MENUITEM " + quoted(item->getText()) + ", " +
                              std::to_string(item->getId()));
        }
    }
    out.push_back(indent + "END");
}

TEST_F(ParseRESPeer, MenusShowWhatWindresPrints)
{
    for (const auto& [type, name] : {std::pair{"MENU", "300"}, std::pair{"MENUEX", "400"}}) {
        SCOPED_TRACE(name);
        auto* menu = resource<MenuResource>("4", name);
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> ours;
        // The type is a plain character pointer here. Making one side a std::string compares the
        // characters; comparing two pointers would compare addresses.
        printMenu(*menu, 0, ours, type == std::string("MENUEX"));
        std::vector<std::string> theirs;
        for (const std::string& line : rcBlock(m_blocks, type, name).lines) {
            // Trailing spaces go, but the leading ones stay because they carry the nesting. For a
            // line of spaces only, the search gives npos and adding 1 wraps to 0, which leaves an
            // empty line that is skipped below.
            std::string l = line.substr(0, line.find_last_not_of(' ') + 1);
            // Cuts an item at its second comma, so that MENUITEM "A", 5, GRAYED becomes MENUITEM
            // "A", 5. The commas are counted without regard to quotes, so this relies on item
            // texts that have none.
            if (rcKeyword(l) == "MENUITEM" && rcArguments(l).size() > 2)
                l = l.substr(0, l.find(',', l.find(',') + 1));
            if (rcKeyword(l) == "POPUP")
                l = l.substr(0, l.find(','));
            if (!l.empty())
                theirs.push_back(l);
            // Nested menus end with an indented END. Only the one in the first column matches
            // here, after it has been added to the list, and it closes the whole menu.
            if (l == "END")
                break;
        }
        EXPECT_EQ(ours, theirs);
    }
}

// "Gr\374\337e" as the UTF-8 of the characters it spells.
std::string rcText(const std::string& quoted)
{
    std::u16string units;
    // The L that marks a wide string is dropped first, since the quotes have to be at the start
    // for unquoting.
    const std::string s = rcUnquote(quoted.starts_with("L") ? quoted.substr(1) : quoted);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1]))) {
            // Three octal digits give one character: 374 is 3*64 + 7*8 + 4 = 252, or 0xFC. The
            // index moves by three here and by one more in the loop header, past the whole escape.
            units.push_back(static_cast<char16_t>(std::stoi(s.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else if (s[i] == '\\' && i + 1 < s.size()) {
            // Any other escape stays as two characters, the backslash and the one after it.
            units.push_back(u'\\');
            units.push_back(static_cast<char16_t>(s[++i]));
        } else {
            units.push_back(static_cast<char16_t>(s[i]));
        }
    }
    return escapeResourceText(units).str();
}

TEST_F(ParseRESPeer, StringsShowUnderTheIdsWindresPrints)
{
    // Sets, because windres and the tree need not list the strings in the same order. The language
    // is part of each element, so equal ids in two languages stay apart.
    std::set<std::pair<int, std::string>> theirs;
    int language = 0;
    bool inTable = false;
    std::istringstream in(m_peer->rc);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("LANGUAGE "))
            language =
                static_cast<int>(rcNumber(rcArguments(line)[0]) | rcNumber(rcArguments(line)[1]) << 10);
        else if (line.starts_with("STRINGTABLE"))
            inTable = true;
        else if (line == "END")
            inTable = false;
        else if (inTable && rcKeyword(line) != "BEGIN") {
            // The id ends at the first comma and the text follows it, so a line such as 18, "x"
            // becomes "18 = x", the form in which the tree labels a string.
            const std::string t = trimmed(line);
            theirs.insert(
                {language, t.substr(0, t.find(',')) + " = " + rcText(trimmed(t.substr(t.find(',') + 1)))});
        }
    }
    std::set<std::pair<int, std::string>> ours;
    for (const auto& [key, node] : m_nodes)
        if (key.type == "6") {
            const Ref<VectorObject> strings = firstResource(*node)->getChildren();
            for (const auto& s : *strings)
                ours.insert({key.language, s->toString().str()});
        }
    EXPECT_EQ(ours, theirs);
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it, and "e" is one. Naming one string outright also means that two empty sets can't
    // pass the test.
    EXPECT_EQ(ours.count({0x409, "18 = Gr\xC3\xBC\xC3\x9F"
                                 "e"}),
              1u)
        << ::testing::PrintToString(ours);
}

TEST_F(ParseRESPeer, VersionAndMessagesShowWhatWindresPrints)
{
    auto* version = resource<ResourceObjectEx>("16", "1");
    ASSERT_NE(version, nullptr);
    // Has to stay in scope while view is used, since view is a reference to a node found inside
    // it.
    auto props = version->getProperties();
    const auto& view = nodeAt(*props, "Version");
    for (const std::string& line : rcBlock(m_blocks, "VERSIONINFO", "1").lines) {
        const auto args = rcArguments(line);
        if (rcKeyword(line) == "FILEVERSION") {
            // The four printed parts are packed in pairs into two 32-bit values: for 1,2,3,4 the
            // first is 1 << 16 | 2 = 0x10002 and the second is 0x30004.
            EXPECT_EQ(numberAt(view, "file_info/dwFileVersionMS"),
                      rcNumber(args[0]) << 16 | rcNumber(args[1]));
            EXPECT_EQ(numberAt(view, "file_info/dwFileVersionLS"),
                      rcNumber(args[2]) << 16 | rcNumber(args[3]));
        } else if (rcKeyword(line) == "FILEOS") {
            EXPECT_EQ(numberAt(view, "file_info/dwFileOS"), rcNumber(args[0]));
        } else if (rcKeyword(line) == "FILETYPE") {
            EXPECT_EQ(numberAt(view, "file_info/dwFileType"), rcNumber(args[0]));
        }
    }
    // The printed ids are rewritten as lower-case hex without a prefix, which is how the message
    // labels in the tree begin.
    std::vector<std::string> theirs;
    for (const std::string& line : rcBlock(m_blocks, "11", "1").lines)
        if (line.find("MessageId = ") != std::string::npos)
            theirs.push_back(String::format("%llx", static_cast<unsigned long long>(
                                                        rcNumber(line.substr(line.find('=') + 1))))
                                 .str());
    std::vector<std::string> ours;
    const Ref<VectorObject> blocks = resource<MessageTableResource>("11", "1")->getChildren();
    // The table's children are blocks and the messages sit one level below. A label such as "1 =
    // b" is cut at its first space, leaving the id; since both lists are vectors, the order of the
    // messages is checked too.
    for (const auto& block : *blocks)
        for (const auto& m : *dynamic_cast<VectorObject*>(block.get()))
            ours.push_back(m->toString().str().substr(0, m->toString().str().find(' ')));
    EXPECT_EQ(ours, theirs);
}

// "type|name|language|address|size" per data entry of a section tree; the size is that of
// the first resource object made from the entry (a whole menu template's too).
void sectionEntries(VectorObject& node, const std::string& type, const std::string& name,
                    std::vector<std::string>& out)
{
    // Goes by index because a data entry needs its later siblings: the resource objects made from
    // it stand after it in the same node. A negative type or id marks one that has a name, and its
    // label is used instead.
    for (int i = 0; i < node.size(); ++i) {
        Object* c = node.get(i);
        if (auto* t = dynamic_cast<ResourceTypeEntry*>(c))
            sectionEntries(
                *t, t->getTypeValue() < 0 ? t->toString().str() : std::to_string(t->getTypeValue()), "", out);
        else if (auto* n = dynamic_cast<ResourceNameEntry*>(c))
            sectionEntries(*n, type, n->getId() < 0 ? n->toString().str() : std::to_string(n->getId()), out);
        else if (c->toString() == "ResourceData") {
            auto& data = *dynamic_cast<VectorObject*>(c);
            ResourceObject* r = nullptr;
            // Stops at the first resource object found after the entry. If there is none, language
            // and size are written as -1, so the line can't match a real entry.
            for (int k = i + 1; !r && k < node.size(); ++k)
                r = dynamic_cast<ResourceObject*>(node.get(k));
            out.push_back(type + "|" + name + "|" + std::to_string(r ? r->getLanguage() : -1) + "|" +
                          std::to_string(numberAt(data, "OffsetToData")) + "|" +
                          std::to_string(r ? r->getSize() : -1));
        }
    }
}

// The same from llvm-readobj --coff-resources.
std::vector<std::string> readobjEntries(const std::string& text)
{
    // Reduces "X (ID 4) [" to "4": the bracket at the end goes first, then the digits between "(ID
    // " and the closing parenthesis are taken. Without an id, the trimmed name itself is the
    // result.
    auto idOrName = [](std::string s) {
        s = trimmed(s.substr(0, s.rfind(" [")));
        const auto id = s.find("(ID ");
        return id == std::string::npos ? s : s.substr(id + 4, s.find(')', id) - id - 4);
    };
    std::vector<std::string> out;
    // These keep their values from line to line, because the listing is nested and a type or name
    // covers all the entries below it. A DataSize line completes an entry, so the address has to
    // come before it.
    std::string type, name, language, address;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::string t = trimmed(line);
        if (t.starts_with("Type: "))
            type = idOrName(t.substr(6));
        else if (t.starts_with("Name: "))
            name = idOrName(t.substr(6));
        else if (t.starts_with("Language: "))
            language = idOrName(t.substr(10));
        else if (t.starts_with("DataRVA: "))
            address = std::to_string(std::stoul(t.substr(9), nullptr, 16));
        else if (t.starts_with("DataSize: "))
            out.push_back(type + "|" + name + "|" + language + "|" + address + "|" + t.substr(10));
    }
    return out;
}

TEST_F(ParseRESPeer, LinkedProgramSectionGivesTheSameTree)
{
    const ImageSection section = resourceSection(*m_peer);
    ASSERT_FALSE(section.image.empty());
    ParseRES parser;
    // The parser gets the whole image and, further down, the address at which the section starts
    // in it, rather than the section's bytes alone.
    parser.setData(section.image.data(), static_cast<int>(section.image.size()));
    auto root = make<ObjectVector>("Resources");
    parser.parseResourceSection(root.get(), static_cast<int>(section.address));
    for (const std::string& line : treeLines(*root))
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;

    std::vector<std::string> ours;
    sectionEntries(*root, "", "", ours);
    EXPECT_EQ(
        ours,
        readobjEntries(
            olv::testing::runPeer({"llvm-readobj", "--coff-resources", m_peer->exe}, m_peer->folder).out));

    // Every resource of the .res file is there, with the same objects under it.
    std::map<Key, std::vector<std::string>> fromSection;
    // A std::function, because a lambda can't refer to itself by an auto name in its own
    // initializer. Type and name are passed down the recursion, so each resource object is filed
    // under the entries above it.
    std::function<void(VectorObject&, std::string, std::string)> collect = [&](VectorObject& node,
                                                                               std::string type,
                                                                               std::string name) {
        for (int i = 0; i < node.size(); ++i) {
            Object* c = node.get(i);
            if (auto* t = dynamic_cast<ResourceTypeEntry*>(c))
                collect(*t, t->getTypeValue() < 0 ? t->toString().str() : std::to_string(t->getTypeValue()),
                        "");
            else if (auto* n = dynamic_cast<ResourceNameEntry*>(c))
                collect(*n, type, n->getId() < 0 ? n->toString().str() : std::to_string(n->getId()));
            else if (auto* r = dynamic_cast<ResourceObject*>(c))
                for (const std::string& line : treeLines(*r))
                    if (line.find("hResInfo") == std::string::npos)
                        fromSection[{type, name, r->getLanguage()}].push_back(line);
        }
    };
    collect(*root, "", "");
    // Lines with hResInfo are left out on both sides, so that value plays no part in the
    // comparison. Comparing whole maps catches a resource that is missing from either side as well
    // as differing lines.
    std::map<Key, std::vector<std::string>> fromFile;
    for (const auto& [key, node] : m_nodes)
        for (const auto& c : *node)
            if (auto* r = dynamic_cast<ResourceObject*>(c.get()))
                for (const std::string& line : treeLines(*r))
                    if (line.find("hResInfo") == std::string::npos)
                        fromFile[key].push_back(line);
    EXPECT_EQ(fromSection, fromFile);
}

// Each resource of the linked program shows as one object per type (icons once, not as their
// bytes and again as their image), as many as llvm-readobj lists; a cursor's hot-spot record
// is shown beside its image as a part of it.
TEST_F(ParseRESPeer, EachResourceShowsOnceAsLlvmReadobjListsIt)
{
    const ImageSection section = resourceSection(*m_peer);
    ParseRES parser;
    parser.setData(section.image.data(), static_cast<int>(section.image.size()));
    auto root = make<ObjectVector>("Resources");
    parser.parseResourceSection(root.get(), static_cast<int>(section.address));
    std::map<std::string, int> ours;
    // Only the type is handed down, since the totals are per type. The hot-spot test has to come
    // before the general one for resource objects, or a cursor's record would be counted in
    // addition to its image.
    std::function<void(VectorObject&, const std::string&)> count = [&](VectorObject& node,
                                                                       const std::string& type) {
        for (int i = 0; i < node.size(); ++i) {
            Object* c = node.get(i);
            if (auto* t = dynamic_cast<ResourceTypeEntry*>(c))
                count(*t, t->getTypeValue() < 0 ? t->toString().str() : std::to_string(t->getTypeValue()));
            else if (auto* n = dynamic_cast<ResourceNameEntry*>(c))
                count(*n, type);
            else if (auto* ex = dynamic_cast<ResourceObjectEx*>(c);
                     ex && ex->getRecord() && ex->getRecord()->getName() == "HotSpot")
                continue;
            else if (dynamic_cast<ResourceObject*>(c))
                ++ours[type];
        }
    };
    count(*root, "");
    std::map<std::string, int> theirs;
    // Each listed entry starts with its type, so the part before the first bar is the key to count
    // under.
    for (const std::string& entry : readobjEntries(
             olv::testing::runPeer({"llvm-readobj", "--coff-resources", m_peer->exe}, m_peer->folder).out))
        ++theirs[entry.substr(0, entry.find('|'))];
    // Compare the maps before the lookups below: indexing a map with a key it lacks inserts a
    // zero, which would make the two differ.
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(theirs["3"], 5) << "two images of the first group, three of the second";
    EXPECT_EQ(theirs["14"], 2);
}

TEST_F(ParseRESPeer, TheProgramsOwnResourcesParse)
{
    const auto bytes = os::programResourceBytes();
    // The bytes are copied into a vector because that is what parseResFile takes.
    auto root = parseResFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(root);
    // The empty first entry, then one node per resource.
    EXPECT_EQ(root->size(), static_cast<int>(os::programResources().entries().size()) + 1);
    // A reader's error is a node named "Error"; the program's own strings may say "Error" too.
    for (const std::string& line : treeLines(*root))
        EXPECT_NE(line.find_first_not_of(' '), line.find("Error")) << line;
}

} // namespace
} // namespace olv::resources
