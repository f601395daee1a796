// ParserOlvani: reads the structure-definition language (.olv files) into one ObjectFileC.
// Records (class, struct, union) become ClassC, StructC and UnionC, whose fields enter the
// record's runtime field list with runtime type descriptors and attribute flags; namespaces
// become NamespaceC, enumerations EnumC with their values as expressions; anything else is kept
// as an UnknownExpressionC running to the next ";". A parsed file is thus a set of class
// schemas the runtime can read records with.
//
// What the file states is checked before it is used: an array length, a padding size or a bit
// width that is negative, no whole number or above kMaxLength, a count field that is no number
// or lies past field 65535, and a record that holds itself by value, each end the parse with an
// EFormat naming the line.
#pragma once

#include "parsing/ParserCode.h"

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace olv::languages {

class ParserOlvani : public Extends<ParserOlvani, parsing::ParserCode> {
public:
    static constexpr const char* s_className = "ParserOlvani";
    // The largest array length, padding size or bit width a file may state (2^24).
    static constexpr std::int64_t kMaxLength = std::int64_t{1} << 24;
    // A counted array names its count field by a 16-bit index.
    static constexpr int kMaxCountFieldIndex = 0xFFFF;
    // Group types of the tokens the parser joins.
    static constexpr int kIndexGroup = 23;
    static constexpr int kBracketGroup = 26;

    ParserOlvani();

    // The ObjectFileC of the tokenized input (see TextParser::parse for what it throws); also
    // EFormat for a length, count field or record the file may not state.
    Ref<Object> parse() override;
    void addTokenObject(Token token) override;
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;
    Token filterToken(Token token) override;

    codemodel::ObjectFileC* getFileObject() const { return m_file.get(); }

    // Keyword handlers: each reads its declaration after the keyword.
    Ref<Object> parseClass();
    Ref<Object> parseStruct();
    Ref<Object> parseUnion();
    Ref<Object> parseEnum();
    Ref<Object> parseNamespace();
    Ref<Object> parsePadding();
    Ref<Object> parseBitfield();

protected:
    Ref<codemodel::ObjectFileBlock> newFile() override;

private:
    // A record or namespace whose body is being read.
    struct Scope {
        codemodel::NamespaceC* block = nullptr;
        codemodel::ClassC* record = nullptr;
        std::string name;
        // The record's fields by name (the first of a name), for counted arrays.
        std::unordered_map<std::string, int> fields;
    };
    // Where the operand an expression read last began, to read it again as unknown tokens.
    struct OperandStart {
        Token token;
        int position = 0;
    };

    void registerKeywordHandlers();
    Ref<Object> parseKeywordStatement(Token keyword);
    Ref<Object> parseRecordHeader(Ref<codemodel::ClassC> record);
    // Skips the tokens of a bracket up to and including "]".
    void skipBracket();
    Ref<Object> parseField();
    Ref<TypeBase> parseFieldType(Token typeWord);
    Ref<TypeBase> makeSimpleType(Token typeWord);
    Ref<codemodel::ExpressionC> parseExpression(Token first);
    Ref<codemodel::ExpressionC> parseOperand(Token token);
    Ref<codemodel::ExpressionC> makeConstant(Token token);
    Ref<codemodel::ExpressionC> makeName(Token token);
    Ref<codemodel::ExpressionC> parseUnknownStatement(Token first);
    Token collectStatementTokens(Token first);
    // The tokens up to "]", which is read: none, one token, or a group of several.
    Token collectBracketTokens();
    Ref<codemodel::ExpressionC> makeUnknownExpression(Token token);
    Token joinCompositeName(Token name, Token dot);
    // A "." follows the token just read on the same line.
    bool isDotNext() const;

    // The block of a record or namespace: read its body, then finish the record.
    void readBody(codemodel::NamespaceC* block);
    // Sets the size and kind of a record's field list once its body is read.
    void finishRecord(codemodel::ClassC& record);
    void addField(codemodel::VariableC* field);
    // The record of that name seen so far, looked up from the innermost scope outwards.
    codemodel::ClassC* findRecord(const std::string& name) const;
    std::string qualifiedName(const std::string& name) const;
    Scope* currentRecordScope();
    codemodel::ClassC* currentRecord();

    // A length the file states in brackets: a whole number from 0 (1 when `positive`) to
    // kMaxLength, else EFormat naming `what` and the line.
    int lengthOf(Token content, const char* what, bool positive);
    [[noreturn]] void fail(const String& message) const;
    String textOf(Token token) const;
    int bufferPosition() const;

    Ref<codemodel::ObjectFileC> m_file;
    std::vector<Scope> m_scopes;
    std::unordered_map<std::string, codemodel::ClassC*> m_records;
    // Set when nextObject met the "}" that closes the block being read.
    bool m_blockClosed = false;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserOlvani>;
