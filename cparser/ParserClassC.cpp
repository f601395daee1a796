/*
 * Reads the head of a class, struct, union or interface and builds the matching node. parseClass
 * picks the node type, sorts the prefix words onto it and calls parseClassHead, which sets the
 * name and the first base and leaves further bases to parseBaseList. They read mainly through
 * nextHeadToken, which moves directive lines into the class and puts one branch of an "#if" chain
 * back into the stream, so that the head reads on across it. A step that reads one token too far
 * puts it back for the next.
 */
#include "cparser/ParserHelperC.h"
#include "cparser/TokenCategories.h"

#include "codemodel/Classes.h"
#include "codemodel/PreprocessorStatements.h"
#include "parsing/CodeKeywordTables.h"

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

// "public BOOST_OPTIONAL_BASE_TYPE(T)": a macro's call names the base, kept whole.
bool isMacroCallBase(Token base, Token next, const TokenDictionary& d)
{
    return isMacroLikeWord(base, d) && isParenthesesToken(next, d) && !isEmptyParentheses(next);
}

} // namespace

// Gives the next token of a head once the directive lines before it are dealt with. It loops
// because one directive line can follow another and because the tokens a chain puts back are read
// here again. A directive word counts only when it is the first on its line.
Token ParserClassC::nextHeadToken(ClassC& c)
{
    Token token = nextToken();
    constexpr int kMaxChains = 64;
    for (int chains = 0; chains < kMaxChains && (isCLike() || isCSharp()) &&
                         isDirectiveWord(token, *getDictionary()) && isLastTokenFirstOnLine();
         ++chains) {
        if (!readHeadConditional(c, token))
            break;
        token = nextToken();
    }
    return token;
}

bool ParserClassC::readHeadConditional(ClassC& c, Token directive)
{
    Ref<PreprocessorC> first;
    {
        // Making the line parser already takes the rest of the line from the shared stream, so
        // this parser reads on behind it.
        ParserPre line(this);
        first = line.parseDirective(directive);
    }
    auto* opening = asKindOf<IfPre>(first.get());
    if (!opening) {
        // Any other line (a lone "#endif", a "#define") stays with the class and the head goes on.
        if (first)
            c.addChild(first.get());
        return true;
    }
    c.addChild(readHeadChain(*opening).get());
    return true;
}

// Gathers the tokens of each branch up to the chain's own "#endif", then puts one branch back.
// With A under "#if 0" and B under "#else", the first branch is passed over as zero and B is what
// nextHeadToken reads next.
Ref<BlockIfPre> ParserClassC::readHeadChain(IfPre& opening)
{
    TokenDictionary& d = *getDictionary();
    // "class QList\n#if X\n : public B<T>\n#endif\n{": every branch stays in the chain, as its
    // tokens; those of the branch a compiler takes are read again as the head.
    auto chain = make<BlockIfPre>();
    chain->setDictionary(&d);
    chain->setLineFirst(getCurrentLine());
    std::vector<std::pair<Ref<ConditionalPre>, std::vector<Token>>> branches;
    branches.push_back({Ref<ConditionalPre>(&opening), {}});
    Ref<PreprocessorC> end;
    int depth = 0;
    constexpr std::size_t kMaxTokens = 4096;
    std::size_t read = 0;
    for (Token token = nextToken(); !token.isEmpty() && read < kMaxTokens; token = nextToken(), ++read) {
        const bool directiveLine = isDirectiveWord(token, d) && isLastTokenFirstOnLine();
        const bool opens =
            token.isKeyword(kPreIf) || token.isKeyword(kPreIfdef) || token.isKeyword(kPreIfndef);
        // Only directives at depth 0 divide this chain. A nested "#if" raises the depth, so its
        // "#else" and "#endif" are kept as tokens of the branch around them instead of ending it.
        if (directiveLine && depth == 0 && !opens) {
            Ref<PreprocessorC> line;
            {
                ParserPre reader(this);
                line = reader.parseDirective(token);
            }
            if (auto* branch = asKindOf<ConditionalPre>(line.get())) {
                branches.push_back({branch, {}});
                continue;
            }
            if (asKindOf<EndifPre>(line.get())) {
                end = line;
                break;
            }
            continue;
        }
        if (directiveLine && opens)
            ++depth;
        else if (directiveLine && token.isKeyword(kPreEndif))
            --depth;
        branches.back().second.push_back(token);
    }
    std::size_t taken = 0;
    while (taken + 1 < branches.size() && isIfZero(*branches[taken].first))
        ++taken;
    for (auto& [branch, tokens] : branches) {
        chain->addChild(branch.get());
        auto body = make<ObjectBlockPre>();
        body->setDictionary(&d);
        if (!tokens.empty()) {
            auto run = make<ObjectTokenArray>();
            run->setTokens(&d, tokens.size() == 1 ? tokens.front() : d.addTokenGroup(tokens, 0));
            body->addChild(run.get());
        }
        branch->setDefBlock(body.get());
    }
    if (end)
        chain->addChild(end.get());
    chain->setLineLast(getCurrentLine());
    const std::vector<Token>& head = branches[taken].second;
    // Pushed back last to first: ": public B" goes in as B, public, ":" and is read again in its
    // written order.
    for (auto it = head.rbegin(); it != head.rend(); ++it)
        pushBackToken(*it);
    return chain;
}

// Expects the "<" to be read already, so the depth starts at 1, and the ">" that brings it to 0 is
// kept in the group. "A<0, It" with ", true" from a branch and then ">" becomes the one name A<0,
// It, true>.
Token ParserClassC::readArgumentsOverLines(ClassC& c, Token name)
{
    // The grouping leaves a "<" open when a directive line stands before its ">": the
    // arguments of the branch a compiler takes, read to the matching ">", and the name as one
    // group with them; each chain goes into the class.
    TokenDictionary& d = *getDictionary();
    std::vector<Token> words{name, Token::operatorToken(kOpLess)};
    constexpr std::size_t kMaxWords = 4096;
    int depth = 1;
    while (depth > 0 && words.size() < kMaxWords) {
        const Token token = nextHeadToken(c);
        // The list was never closed: the token goes back for the caller, and the words read so far
        // still form the name.
        if (token.isEmpty() || token.isOperator(kOpSemicolon) || isBraceToken(token)) {
            if (!token.isEmpty())
                ungetTokens(1);
            break;
        }
        depth += angleDepthChange(token);
        words.push_back(token);
    }
    return d.addTokenGroup(words, 0);
}

// Joins a macro's name and its parentheses into one group. If an open "<" follows, that group
// stands as the name before the arguments, so that all of it stays a single base.
Token ParserClassC::macroCallBase(ClassC& c, Token name, Token arguments)
{
    const Token call = getDictionary()->addTokenGroup(std::vector<Token>{name, arguments}, 0);
    if (nextHeadToken(c).isOperator(kOpLess))
        return readArgumentsOverLines(c, call);
    ungetTokens(1);
    return call;
}

namespace {

// "template <class T\n#if X\n, class U>\n#else\n>\n#endif": a head whose arguments close
// in each branch of a conditional, before the group's last token.
bool closesInBranches(Token head, const TokenDictionary& d)
{
    // The first word leaves the depth at 0, so the test waits until after index 1. For template,
    // <, T, > the depth runs 0, 1, 1, 0 and reaches 0 only at the last index, which is no early
    // close.
    const std::span<const Token> tokens = d.getGroupTokens(head);
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        depth += angleDepthChange(tokens[i]);
        if (depth <= 0 && i > 1 && i + 1 < tokens.size())
            return true;
    }
    return false;
}

} // namespace

// Expects the keyword to be the token read last, because one it does not handle is put back and
// null returned. The result of parseClassHead is not used: an incomplete head still yields a node.
Ref<ClassC> ParserClassC::parseClass(Token extra, Token prefix, Token keyword)
{
    TokenDictionary& d = *getDictionary();
    Ref<ClassC> result;
    if (keyword.isKeyword(kKwClass)) {
        Token templateGroup;
        // The template group is either the whole prefix or the first word of a plain group, whose
        // other words then become the prefix again. A head that closes in branches is not split
        // and stays in the prefix.
        if (groupKindOf(prefix, d) == kGroupTemplate && !closesInBranches(prefix, d)) {
            templateGroup = prefix;
            prefix = Token();
        } else if (prefix.isGroup() && groupKindOf(prefix, d) == 0 && !isAnnotationGroup(prefix, d)) {
            std::vector<Token> words = prefixWords(prefix, d);
            if (!words.empty() && groupKindOf(words.front(), d) == kGroupTemplate &&
                !closesInBranches(words.front(), d)) {
                templateGroup = words.front();
                words.erase(words.begin());
                prefix = words.empty()       ? Token()
                         : words.size() == 1 ? words.front()
                                             : d.addTokenGroup(words, 0);
            }
        }
        if (!templateGroup.isEmpty()) {
            auto templated = make<TemplateClassC>();
            splitTemplateArguments(templateGroup, *templated->getTemplateArguments(), d);
            result = templated;
        } else {
            result = make<ClassC>();
        }
        result->setDictionary(&d);
        if (!prefix.isEmpty())
            applyModifiers(*result, prefix);
        setDefaultAccess(*result);
        parseClassHead(*result);
        return result;
    }
    if (keyword.isKeyword(kKwInterface)) {
        result = m_annotationType ? Ref<ClassC>(make<AnnotationTypeC>()) : Ref<ClassC>(make<InterfaceC>());
        result->setDictionary(&d);
        applyModifiers(*result, prefix);
        parseClassHead(*result);
        return result;
    }
    if (keyword.isKeyword(kKwStruct)) {
        auto structure = make<StructC>();
        structure->setDictionary(&d);
        const bool isTypedef = prefix.isKeyword(kKwTypedef);
        // applyModifiers would file "typedef" among the other words; the kTypedef flag records it
        // instead.
        if (!isTypedef)
            applyModifiers(*structure, prefix);
        if (!extra.isEmpty())
            structure->setOther(extra);
        setDefaultAccess(*structure);
        parseClassHead(*structure);
        // In "typedef struct Tag { ... } Name;" parseClassHead has just stored Tag as the name. It
        // moves to the tag and the name is emptied, which can only be done once the head is
        // parsed.
        if (isTypedef) {
            structure->setTag(structure->getNameToken());
            structure->setNameToken(Token());
            structure->setFlagsExtra(structure->getFlagsExtra() | ClassC::kTypedef);
        }
        return structure;
    }
    if (keyword.isKeyword(kKwUnion)) {
        auto alternatives = make<UnionC>();
        alternatives->setDictionary(&d);
        const bool isTypedef = prefix.isKeyword(kKwTypedef);
        if (!isTypedef)
            applyModifiers(*alternatives, prefix);
        setDefaultAccess(*alternatives);
        parseClassHead(*alternatives);
        if (isTypedef) {
            // typedef union Tag { ... } Name;: as a struct's, the names come from the tail.
            alternatives->setTag(alternatives->getNameToken());
            alternatives->setNameToken(Token());
            alternatives->setFlagsExtra(alternatives->getFlagsExtra() | ClassC::kTypedef);
        }
        return alternatives;
    }
    ungetTokens(1);
    return nullptr;
}

void ParserClassC::setDefaultAccess(ClassC& c) const
{
    // C has no access; Java and C# members without a modifier keep no scope of their own.
    const TokenDictionary* d = getDictionary();
    if (!isCLike() || isPlainC(d))
        return;
    const bool isPublic = asKindOf<StructC>(&c) != nullptr; // unions too
    c.setAccessLabel(Token(isPublic ? kKwPublic : kKwPrivate, Token::kKeyword));
}

// Tells whether the word had a flag or scope of its own; applyModifiers keeps the words refused
// here.
bool ParserClassC::applyModifier(ClassC& c, Token token)
{
    if (token.isKeyword(kKwAbstract))
        c.setClassFlag(ClassC::kAbstract, true);
    else if (token.isKeyword(kKwFinal))
        c.setClassFlag(ClassC::kFinal, true);
    else if (isAccessKeyword(token))
        c.setScope(token);
    else if (token.isKeyword(kKwStatic))
        c.setClassFlag(ClassC::kStatic, true);
    else if (token.isKeyword(kKwStrictfp))
        c.setClassFlag(ClassC::kStrict, true);
    else
        return false;
    return true;
}

// Sorts the prefix words three ways: known modifiers, Java's sealing words and the rest. "public
// non-sealed" sets the scope to public and stores non-sealed as the qualifiers.
void ParserClassC::applyModifiers(ClassC& c, Token prefix)
{
    TokenDictionary& d = *getDictionary();
    std::vector<Token> other;
    std::vector<Token> sealing;
    for (const Token word : prefixWords(prefix, d)) {
        if (applyModifier(c, word))
            continue;
        // Java's sealed and non-sealed (the modifier group keeps its "non" alone) stand among
        // the modifiers, before the class keyword.
        if (getLanguage() == SourceLanguage::Java && (isWord(word, d, "sealed") || isWord(word, d, "non")))
            sealing.push_back(isWord(word, d, "non") ? d.getNameToken("non-sealed") : word);
        else
            other.push_back(word);
    }
    if (!other.empty())
        c.setOther(other.size() == 1 ? other.front() : d.addTokenGroup(other, 0));
    if (!sealing.empty())
        c.setQualifiers(sealing.size() == 1 ? sealing.front() : d.addTokenGroup(sealing, 0));
}

// Returns true when the head ends in a brace, a semicolon or a base list, and false when the input
// ends or something else follows. The declaration-only mark is cleared where a "{" is seen, and
// that brace goes back for whatever reads the body.
bool ParserClassC::parseClassHead(ClassC& c)
{
    TokenDictionary& d = *getDictionary();
    Token token = nextHeadToken(c);
    // Attributes before the name: struct [[nodiscard]] X.
    while (isBracketsToken(token, d))
        token = nextHeadToken(c);
    if (!isNameToken(token, d) && groupKindOf(token, d) != kGroupDottedName) {
        if (token.isOperator(kOpOpenBrace)) {
            ungetTokens(1);
            c.setDeclarationOnly(false);
            return true;
        }
        if (token.isOperator(kOpSemicolon))
            return true;
        if (token.isEmpty())
            return false;
        if (token.isOperator(kOpColon) || token.isKeyword(kKwExtends)) {
            ungetTokens(1); // an anonymous struct with a base
        } else {
            ungetTokens(1);
            return false;
        }
    } else {
        // The last name in a row is the class's own and those before it become qualifiers. In
        // "class EXPORT_API Widget : B" the candidate is EXPORT_API until Widget replaces it, and
        // the colon ends the loop.
        Token candidate = token;
        std::vector<Token> qualifiers;
        for (token = nextHeadToken(c); !token.isEmpty(); token = nextHeadToken(c)) {
            // Tested before the name check, because final can pass for a name: "class A final"
            // would otherwise be named final, with A as a qualifier.
            if (isCLike() && isWord(token, d, "final")) {
                c.setClassFlag(ClassC::kFinal, true); // class A final : B
                continue;
            }
            if (isBracketsToken(token, d) && !isCSharp())
                continue;
            // These also look like names, so they have to stop the loop first; "class A permits B"
            // would otherwise be named B.
            if (isWord(token, d, "permits") || isWord(token, d, "where"))
                break;
            if (isNameToken(token, d) || groupKindOf(token, d) == kGroupDottedName) {
                qualifiers.push_back(candidate);
                candidate = token;
                continue;
            }
            // What follows the parentheses decides. In "class DECL(x) Widget" a name follows, so
            // DECL and (x) become qualifiers. A brace or colon makes the call itself the class's
            // name. After anything else the joined call is stored as the name and false is
            // returned.
            if (isParenthesesToken(token, d)) {
                const Token after = nextHeadToken(c);
                if (isNameToken(after, d)) {
                    qualifiers.push_back(candidate);
                    qualifiers.push_back(token);
                    candidate = after;
                    continue;
                }
                const Token joined[] = {candidate, token};
                if (isCLike() && (after.isOperator(kOpOpenBrace) || after.isOperator(kOpColon))) {
                    // "struct BOOST_PP_CAT(apply_wrap, i_) {": a macro's call names the class.
                    candidate = d.addTokenGroup(joined, 0);
                    token = after;
                    break;
                }
                if (!after.isEmpty())
                    ungetTokens(1);
                c.setNameToken(d.addTokenGroup(joined, 0));
                if (!qualifiers.empty())
                    c.setQualifiers(qualifiers.size() == 1 ? qualifiers.front()
                                                           : d.addTokenGroup(qualifiers, 0));
                return false;
            }
            break;
        }
        if (isCLike() && token.isOperator(kOpLess)) {
            // "struct A<0, It\n#if X\n, true\n#endif\n>": arguments over directive lines.
            candidate = readArgumentsOverLines(c, candidate);
            // The ungetTokens below puts one token back, so one past the name has to be read here
            // as well.
            token = nextHeadToken(c);
        }
        if (!qualifiers.empty())
            c.setQualifiers(qualifiers.size() == 1 ? qualifiers.front() : d.addTokenGroup(qualifiers, 0));
        c.setNameToken(candidate);
        if (token.isEmpty())
            return false;
        ungetTokens(1);
    }
    token = nextHeadToken(c);
    if (token.isKeyword(kKwExtends) || token.isOperator(kOpColon)) {
        Token base = nextHeadToken(c);
        int access = kScopeNone;
        bool isVirtual = false;
        bool accessBeforeVirtual = false;
        // Access and virtual may come in either order. In "public virtual B" an access is known
        // when virtual is met, so accessBeforeVirtual turns true; in "virtual public B" it is
        // still kScopeNone there and the flag stays false.
        for (; isAccessKeyword(base) || base.isKeyword(kKwVirtual); base = nextHeadToken(c)) {
            if (base.isKeyword(kKwVirtual)) {
                accessBeforeVirtual = access != kScopeNone;
                isVirtual = true;
            } else
                access = getScopeCode(base);
        }
        if (isCLike())
            c.setBaseAccess(access, isVirtual, accessBeforeVirtual);
        if (base.isOperator(kOpOpenBrace)) {
            ungetTokens(1);
            c.setDeclarationOnly(false);
            return true;
        }
        if (base.isEmpty())
            return false;
        // Read through nextHeadToken, not peeked at, so that directive lines right after the
        // base's name are dealt with before the "<" is looked for.
        if (isCLike() && (isNameToken(base, d) || groupKindOf(base, d) == kGroupDottedName)) {
            const Token next = nextHeadToken(c);
            if (next.isOperator(kOpLess))
                base = readArgumentsOverLines(c, base);
            else if (isMacroCallBase(base, next, d))
                base = macroCallBase(c, base, next);
            else
                ungetTokens(1);
        }
        // Only the first base goes into the class itself. In "class A : public B, private C {" B
        // is set here, while parseBaseList goes on at the comma and makes an entry for C.
        c.setBaseClass(withPackExpansion(c, base));
        parseBaseList(c);
        return true;
    }
    // Put back because parseBaseList decides from this very word whether the names after it are
    // bases, permitted subclasses or to be skipped.
    if (token.isKeyword(kKwImplements) || isWord(token, d, "permits") || isWord(token, d, "where")) {
        ungetTokens(1);
        parseBaseList(c);
        return true;
    }
    if (token.isOperator(kOpOpenBrace)) {
        ungetTokens(1);
        c.setDeclarationOnly(false);
        return true;
    }
    if (token.isOperator(kOpSemicolon))
        return true;
    if (!token.isEmpty())
        ungetTokens(1);
    return false;
}

// Joins a base and the "..." after it into one group, as in "struct A : Bases...". In other
// languages it returns before reading ahead.
Token ParserClassC::withPackExpansion(ClassC& c, Token base)
{
    if (!isCLike())
        return base;
    const Token next = nextHeadToken(c);
    if (next.isOperator(kOpEllipsis)) {
        const Token words[] = {base, next};
        return getDictionary()->addTokenGroup(words, 0);
    }
    if (!next.isEmpty())
        ungetTokens(1);
    return base;
}

// Makes an entry for each further base and stops at the first token that cannot belong to the
// list. Access and virtual are held in locals until a name uses them.
void ParserClassC::parseBaseList(ClassC& c)
{
    TokenDictionary& d = *getDictionary();
    Token access;
    bool isVirtual = false;
    bool accessBeforeVirtual = false; // "public virtual B", not "virtual public B"
    // Names after "permits" (the subclasses a sealed type allows) and C# constraints are no bases;
    // Java's permitted subclasses are kept as entries of their own.
    bool dropNames = false;
    bool permits = false;
    for (Token token = nextHeadToken(c); !token.isEmpty(); token = nextHeadToken(c)) {
        if (token.isOperator(kOpComma) || token.isKeyword(kKwImplements)) {
            if (token.isKeyword(kKwImplements))
                dropNames = permits = false;
            continue;
        }
        if (isWord(token, d, "permits") || isWord(token, d, "where")) {
            dropNames = true;
            permits = getLanguage() == SourceLanguage::Java && isWord(token, d, "permits");
            continue;
        }
        // In "where T : class, new()" the colon, class, new and the parentheses are skipped here
        // and T by the name check below, so the constraint leaves no entry.
        if (token.isKeyword(kKwExtends) ||
            (dropNames && (token.isOperator(kOpColon) || token.isKeyword(kKwClass) ||
                           token.isKeyword(kKwNew) || isParenthesesToken(token, d))))
            continue;
        if (isAccessKeyword(token)) {
            access = token;
            continue;
        }
        if (token.isKeyword(kKwVirtual)) {
            accessBeforeVirtual = !access.isEmpty();
            isVirtual = true;
            continue;
        }
        if (isNameToken(token, d) || groupKindOf(token, d) == kGroupDottedName) {
            if (dropNames && !permits)
                continue;
            // The next token is only peeked at, so that a base without a macro call leaves it
            // unread.
            if (isCLike() && isMacroCallBase(token, peekToken(), d))
                token = macroCallBase(c, token, nextToken());
            auto entry = make<ClassInterfaceC>();
            entry->setDictionary(&d);
            entry->setNameToken(withPackExpansion(c, token));
            entry->setPermitted(permits);
            if (!access.isEmpty())
                entry->setScopeFlags(access, isVirtual);
            else if (isCLike())
                entry->setScopeFlags(Token(), isVirtual); // C++: the class's default access, unwritten
            entry->setAccessBeforeVirtual(accessBeforeVirtual);
            c.addInterface(entry.get());
            // Cleared after each base: in "public B, C" the access written for B must not carry
            // over to C.
            access = Token();
            isVirtual = accessBeforeVirtual = false;
            continue;
        }
        // The token that ends the list goes back for the caller. A "{" shows that a body follows;
        // at a semicolon the declaration-only mark is left as it was.
        ungetTokens(1);
        if (token.isOperator(kOpOpenBrace))
            c.setDeclarationOnly(false);
        return;
    }
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserClassC>;
