/*
 * Puts together, for each language, a keyword and an operator dictionary out of the process-wide
 * code tables. A constructor asks its language's table function for the pair; the first call runs
 * buildTables over that language's word groups, and later calls return the same static object. The
 * constructor passes both dictionaries to its base and then sets where name ids begin. The groups
 * hold ids only, so a word's text and category flags come from its table entry.
 */
#include "parsing/CodeDictionaries.h"

#include "parsing/CodeKeywordTables.h"
#include "parsing/TextKindTokenizers.h"

#include <initializer_list>
#include <span>

namespace olv::parsing {

namespace {

using Group = std::initializer_list<int>;

// The keyword groups the languages are put together from, each in the order its words are added.
constexpr Group kControlFlow = {kKwIf,   kKwElse,    kKwFor,   kKwDo,       kKwWhile, kKwSwitch,
                                kKwCase, kKwDefault, kKwBreak, kKwContinue, kKwGoto,  kKwReturn};
// Being in this group gives a word no primitive-type flag: static is listed here, yet its table
// row carries modifier flags.
constexpr Group kPrimitiveTypes = {kKwChar,  kKwDouble, kKwFloat,    kKwInt,  kKwLong,
                                   kKwShort, kKwSigned, kKwUnsigned, kKwVoid, kKwStatic};
constexpr Group kPreprocessor = {kPreDefine, kPreElif,   kPreElse,    kPreEndif,  kPreError, kPreIf,
                                 kPreIfdef,  kPreIfndef, kPreInclude, kPrePragma, kPreUndef};
constexpr Group kCWords = {kKwAsm,   kKwInline, kKwSizeof, kKwEnum,   kKwTypedef,  kKwStruct,
                           kKwUnion, kKwAuto,   kKwConst,  kKwExtern, kKwRegister, kKwVolatile};
constexpr Group kCppWords = {kKwNamespace, kKwOperator, kKwTemplate, kKwVirtual, kKwFriend, kKwDelete};
constexpr Group kObjectWords = {kKwClass, kKwNew,   kKwPrivate, kKwProtected, kKwPublic,
                                kKwThis,  kKwThrow, kKwTry,     kKwCatch,     kKwThrows};
// enum is repeated here, and enum and struct in kCSharpWords, because neither language takes
// kCWords, from which C and C++ get them.
constexpr Group kJavaWords = {kKwAbstract, kKwBoolean,    kKwByte,   kKwExtends,      kKwFalse,
                              kKwFinal,    kKwImplements, kKwImport, kKwInstanceof,   kKwInterface,
                              kKwNull,     kKwPackage,    kKwSuper,  kKwSynchronized, kKwNative,
                              kKwStrictfp, kKwTransient,  kKwTrue,   kKwEnum,         kKwFinally};
constexpr Group kCSharpWords = {kKwVirtual, kKwAbstract, kKwByte,      kKwFalse,  kKwInterface,
                                kKwNull,    kKwTrue,     kKwNamespace, kKwSealed, kKwBase,
                                kKwUsing,   kKwInternal, kKwOverride,  kKwGet,    kKwSet,
                                kKwBool,    kKwString,   kKwFinally,   kKwEnum,   kKwStruct};
constexpr Group kOlvaniWords = {
    kKwFalse,     kKwNull,     kKwTransient, kKwTrue,    kKwZero,    kKwConst,  kKwDefault, // values
    kKwNamespace, kKwClass,    kKwInterface, kKwEnum,    kKwStruct,  kKwUnion,              // records
    kKwChar,      kKwDouble,   kKwFloat,     kKwInt,     kKwLong,    kKwShort,  kKwVoid,    // types
    kKwBoolean,   kKwByte,     kKwWord,      kKwDword,   kKwJchar,   kKwString, kKwDate,      kKwDecimal,
    kKwNumeric,   kKwPrimary,  kKwIndex,     kKwNotNull, kKwParent,  kKwUnique, kKwAscending, // fields
    kKwBitfield,  kKwSelector, kKwVariable,  kKwPacking, kKwPadding, kKwInclude};

struct Language {
    // The highest id among the groups: 79 (while) for C, C++ and Java, 88 (string) for C# and 109
    // (padding) for Olvani. Adding a word with a higher id means raising it.
    int lastKeywordId;
    // Refers to a temporary array that lasts only until the buildTables call's full expression
    // ends, so a Language must not be kept beyond it.
    std::initializer_list<Group> groups;
    bool continuationText;
};

// One keyword and one operator dictionary per language, for the whole process.
SharedDictionaries buildTables(const Language& language)
{
    initCodeKeywordTables();
    SharedDictionaries t{make<KeywordDictionary>(128), make<OperatorDictionary>(64)};
    t.keywords->setIdRange(0, language.lastKeywordId);
    // The ids in the groups all lie within 0 to 109, so getCodeKeyword finds an entry for each and
    // no null check is needed, unlike in the operator loop.
    for (const Group& group : language.groups)
        for (const int id : group)
            t.keywords->add(Ref<Keyword>(getCodeKeyword(id)));
    // Marked as shared only after the last word is in; the operator dictionary follows the same
    // order.
    t.keywords->setShared(true);

    // The range runs to 65 but the table ends at 62, so getCodeOperator returns null for 63, 64
    // and 65 and the loop skips them. They stay reserved all the same, which is why names begin at
    // 66.
    t.operators->setIdRange(1, kLastOperatorDictionaryId);
    for (int id = 1; id <= kLastOperatorDictionaryId; ++id)
        if (CodeOperator* op = getCodeOperator(id))
            t.operators->add(Ref<Keyword>(op));
    if (language.continuationText)
        t.operators->setContinuationText("\\");
    t.operators->setShared(true);
    return t;
}

// The function-local static is initialised once even when several threads arrive together, and the
// returned reference stays valid after the call. The other table functions work the same way.
const SharedDictionaries& cTables()
{
    static const SharedDictionaries tables =
        buildTables({kKwWhile, {kControlFlow, kPrimitiveTypes, kPreprocessor, kCWords}, false});
    return tables;
}

const SharedDictionaries& cppTables()
{
    static const SharedDictionaries tables = buildTables(
        {kKwWhile, {kControlFlow, kPrimitiveTypes, kCppWords, kPreprocessor, kCWords, kObjectWords}, true});
    return tables;
}

const SharedDictionaries& javaTables()
{
    static const SharedDictionaries tables =
        buildTables({kKwWhile, {kControlFlow, kPrimitiveTypes, kObjectWords, kJavaWords}, false});
    return tables;
}

const SharedDictionaries& cSharpTables()
{
    static const SharedDictionaries tables =
        buildTables({kKwString, {kControlFlow, kPrimitiveTypes, kObjectWords, kCSharpWords}, false});
    return tables;
}

// Takes none of the common groups, so control-flow words such as "if" and "while" are not keywords
// in this language.
const SharedDictionaries& olvaniTables()
{
    static const SharedDictionaries tables = buildTables({kKwPadding, {kOlvaniWords}, false});
    return tables;
}

} // namespace

// Each file tokenized makes a dictionary: it starts on the language's tables, never on empty
// ones of its own that would be made and dropped at once.
TokenDictionaryC::TokenDictionaryC() : Extends(cTables().keywords, cTables().operators)
{
    // Names start just past the operator range, but keyword ids reach beyond 66 as well (67 is
    // "this"), so an id alone does not tell a name from a keyword.
    setNameIdRange(kFirstNameId);
}

TokenDictionaryCpp::TokenDictionaryCpp() : Extends(cppTables().keywords, cppTables().operators)
{
    setNameIdRange(kFirstNameId);
}

TokenDictionaryJava::TokenDictionaryJava() : Extends(javaTables().keywords, javaTables().operators)
{
    setNameIdRange(kFirstNameId);
}

TokenDictionaryCSharp::TokenDictionaryCSharp() : Extends(cSharpTables().keywords, cSharpTables().operators)
{
    setNameIdRange(kFirstNameId);
}

TokenDictionaryOlvani::TokenDictionaryOlvani() : Extends(olvaniTables().keywords, olvaniTables().operators)
{
    setNameIdRange(kFirstNameId);
}

} // namespace olv::parsing

// These definitions match the extern template declarations in the header; a new dictionary class
// needs a line in both places.
template class olv::ClassRecord<olv::parsing::TokenDictionaryC>;
template class olv::ClassRecord<olv::parsing::TokenDictionaryCpp>;
template class olv::ClassRecord<olv::parsing::TokenDictionaryJava>;
template class olv::ClassRecord<olv::parsing::TokenDictionaryCSharp>;
template class olv::ClassRecord<olv::parsing::TokenDictionaryOlvani>;
