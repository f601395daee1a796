// MarkupLayout: how an XML or HTML document was written where its tree does not say, kept by
// the parser for the document: the blanks before each node and before each end tag (in XML and
// in HTML alike they are character data the tree leaves out), which end tags were written (HTML
// leaves many out), which elements were closed by "/>", and where each node starts and ends in
// the document's tokens. The formatter writes a document back with it; the format guard
// compares a node's print with the source from where the node starts. Not saved: a tree loaded
// from an archive has none.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/Token.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace olv::languages {

class MarkupLayout {
public:
    // Room for the entries of this many nodes, made at once rather than grown step by step.
    void reserve(std::size_t nodes);

    // The blanks before the node, and the index of its first token in the document's tokens.
    void setBefore(const Object* node, Token blanks, int start);
    Token getBefore(const Object* node) const;
    // -1 when not known.
    int getStart(const Object* node) const;
    // The index just past the node's last token, for a node printed as written.
    void setEnd(const Object* node, int end);
    int getEnd(const Object* node) const;

    // The element's end tag was written after these blanks, as these tokens after its "</"
    // (its name in the case written, anything before its ">"). For the document: the blanks at
    // the end of the file.
    void setEndTag(const Object* element, Token blanks, Token tag = Token());
    bool hasEndTag(const Object* element) const;
    Token getBeforeEndTag(const Object* element) const;
    Token getEndTag(const Object* element) const;
    // An end tag read while the element was the innermost open one, which ended an element
    // around it: written right after this element, where the file has it.
    void setEndTagAfter(const Object* element, Token blanks, Token tag);
    bool hasEndTagAfter(const Object* element) const;
    Token getBeforeEndTagAfter(const Object* element) const;
    Token getEndTagAfter(const Object* element) const;

    void setSelfClosed(const Object* element);
    bool isSelfClosed(const Object* element) const;
    // A start tag the file ends in before its ">": written as the file has it, from the
    // element's start to its end.
    void setCutTag(const Object* element, int end);
    bool isCutTag(const Object* element) const;
    // A "<![" section, whose head ("<![", its keyword, "[") runs from its start to its end.
    void setSection(const Object* element, int headEnd);
    bool isSection(const Object* element) const;

    // A declaration the tree keeps inside another node (an ATTLIST with its ELEMENT): its
    // blanks and tokens [start, end), written after the container's first `position` children.
    struct Hidden {
        int position;
        Token blanks;
        int start;
        int end;
    };
    void addHidden(const Object* container, Hidden hidden);
    // Those of the container, in the order they were added; none when it has none.
    const std::vector<Hidden>* getHidden(const Object* container) const;

private:
    struct EndTag {
        Token blanks;
        Token tag;
        bool written = false;
    };
    struct Entry {
        const Object* node = nullptr;
        Token before;
        int start = -1;
        int end = -1;
        EndTag own;
        EndTag after;
        bool selfClosed = false;
        bool cutTag = false;
        bool section = false;
    };
    const Entry* find(const Object* node) const;
    // The node's entry, made empty when it has none.
    Entry& entryOf(const Object* node);
    std::size_t slotOf(const Object* node) const;
    // Makes the table this many slots (a power of two) and indexes the entries again.
    void resizeSlots(std::size_t size);

    // Every node of a document has an entry: they sit in one vector, found through an open
    // table of their indexes (0 for a free slot, else the index + 1) rather than a map that
    // allocates, and later frees, one node of its own for each.
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_slots;
    int m_shift = 64; // 64 less the bits of the table's size
    std::unordered_map<const Object*, std::vector<Hidden>> m_hidden;
};

} // namespace olv::languages
