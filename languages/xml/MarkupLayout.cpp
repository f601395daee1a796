#include "languages/xml/MarkupLayout.h"

namespace olv::languages {

const MarkupLayout::Entry* MarkupLayout::find(const Object* node) const
{
    const auto it = m_entries.find(node);
    return it == m_entries.end() ? nullptr : &it->second;
}

void MarkupLayout::setBefore(const Object* node, Token blanks, int start)
{
    Entry& entry = m_entries[node];
    entry.before = blanks;
    entry.start = start;
}

Token MarkupLayout::getBefore(const Object* node) const
{
    const Entry* entry = find(node);
    return entry ? entry->before : Token();
}

int MarkupLayout::getStart(const Object* node) const
{
    const Entry* entry = find(node);
    return entry ? entry->start : -1;
}

void MarkupLayout::setEnd(const Object* node, int end)
{
    m_entries[node].end = end;
}

int MarkupLayout::getEnd(const Object* node) const
{
    const Entry* entry = find(node);
    return entry ? entry->end : -1;
}

void MarkupLayout::setEndTag(const Object* element, Token blanks, Token tag)
{
    m_entries[element].own = {blanks, tag, true};
}

bool MarkupLayout::hasEndTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->own.written;
}

Token MarkupLayout::getBeforeEndTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->own.blanks : Token();
}

Token MarkupLayout::getEndTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->own.tag : Token();
}

void MarkupLayout::setEndTagAfter(const Object* element, Token blanks, Token tag)
{
    m_entries[element].after = {blanks, tag, true};
}

bool MarkupLayout::hasEndTagAfter(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->after.written;
}

Token MarkupLayout::getBeforeEndTagAfter(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->after.blanks : Token();
}

Token MarkupLayout::getEndTagAfter(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->after.tag : Token();
}

void MarkupLayout::setSelfClosed(const Object* element)
{
    m_entries[element].selfClosed = true;
}

bool MarkupLayout::isSelfClosed(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->selfClosed;
}

void MarkupLayout::setCutTag(const Object* element, int end)
{
    Entry& entry = m_entries[element];
    entry.cutTag = true;
    entry.end = end;
}

bool MarkupLayout::isCutTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->cutTag;
}

void MarkupLayout::setSection(const Object* element, int headEnd)
{
    Entry& entry = m_entries[element];
    entry.section = true;
    entry.end = headEnd;
}

bool MarkupLayout::isSection(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->section;
}

void MarkupLayout::addHidden(const Object* container, Hidden hidden)
{
    m_hidden[container].push_back(hidden);
}

const std::vector<MarkupLayout::Hidden>* MarkupLayout::getHidden(const Object* container) const
{
    const auto it = m_hidden.find(container);
    return it == m_hidden.end() ? nullptr : &it->second;
}

} // namespace olv::languages
