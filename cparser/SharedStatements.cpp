/*
 * Callers get a bare pointer to the one object kept for a statement type, so repeated calls return
 * the same address.
 */
#include "cparser/SharedStatements.h"

namespace olv::cparser {

using namespace codemodel;

namespace {

// Made once, marked shared before any thread sees it, and kept until exit.
template <class T>
T* sharedInstance()
{
    // Each T instantiates its own static, so the six types never share an object; the language
    // runs this initializer once even if threads race here.
    static T* const instance = [] {
        Ref<T> made = make<T>();
        made->markShared();
        // Detaching keeps the object alive after the local Ref goes.
        return made.detach();
    }();
    return instance;
}

} // namespace

EmptyStatementC* sharedEmptyStatement()
{
    return sharedInstance<EmptyStatementC>();
}

BlockStartC* sharedBlockStart()
{
    return sharedInstance<BlockStartC>();
}

BlockEndC* sharedBlockEnd()
{
    return sharedInstance<BlockEndC>();
}

ReturnStatementC* sharedReturn()
{
    return sharedInstance<ReturnStatementC>();
}

BreakStatementC* sharedBreak()
{
    return sharedInstance<BreakStatementC>();
}

ContinueStatementC* sharedContinue()
{
    return sharedInstance<ContinueStatementC>();
}

} // namespace olv::cparser
