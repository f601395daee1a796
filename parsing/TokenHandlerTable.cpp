/*
 * Finds the handler for a token id and runs it on the owning parser; a failed lookup leaves the
 * record's previous result in place.
 */
#include "parsing/TokenHandlerTable.h"

namespace olv::parsing {

TokenHandlerTable::Handler TokenHandlerTable::getHandler(int tokenId) const
{
    if (!m_owner)
        return nullptr;
    const auto it = m_handlers.find(tokenId);
    return it == m_handlers.end() ? nullptr : it->second;
}

bool TokenHandlerTable::dispatch(Dispatch& record) const
{
    const Handler handler = getHandler(record.tokenId);
    if (!handler)
        return false;
    record.result = handler(*m_owner.get());
    return true;
}

} // namespace olv::parsing
