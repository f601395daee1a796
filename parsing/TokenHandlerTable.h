// TokenHandlerTable: dispatch on a token's id to a handler function of the owning parser, for
// parsers whose statements start with a keyword.
#pragma once

#include "parsing/ParserBases.h"

#include <unordered_map>

namespace olv::parsing {

class TokenHandlerTable {
public:
    // A handler builds the object that starts with the token, or none.
    using Handler = Ref<Object> (*)(TextParser& owner);

    // What dispatch is given and hands back.
    struct Dispatch {
        int tokenId = 0;
        Ref<Object> result;
    };

    // A handler that calls a member function of the owner's class P.
    template <class P, Ref<Object> (P::*Member)()>
    static Ref<Object> member(TextParser& owner)
    {
        return (static_cast<P&>(owner).*Member)();
    }

    // The parser handlers are called on; the table does not hold it.
    void setOwner(TextParser* owner) { m_owner = owner; }
    TextParser* getOwner() const { return m_owner.get(); }
    void setHandler(int tokenId, Handler handler) { m_handlers[tokenId] = handler; }
    // The handler for the id; none when there is none or no owner is set.
    Handler getHandler(int tokenId) const;
    // Calls the id's handler on the owner and keeps the object it gives (possibly none) in
    // the record; true when a handler was called.
    bool dispatch(Dispatch& record) const;

private:
    Weak<TextParser> m_owner;
    std::unordered_map<int, Handler> m_handlers;
};

} // namespace olv::parsing
