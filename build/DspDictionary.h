// The words of project (".dsp") and workspace (".dsw") files: the keyword table (ids 0 to 30,
// case counts: "Source" and "SOURCE" are two words), the operator table (ids 1 to 67, without
// "-", so names such as "App - Win32 Debug" keep their dashes as plain characters), and the
// tokenizer of both file kinds. The two tables are built once per process and shared, read-only,
// by every dictionary; what one file collects (names, strings) belongs to its own dictionary.
#pragma once

#include "platform/runtime/Tokenizer.h"

namespace olv::build {

enum DspKeyword {
    kDspIf = 0,
    kDspElse = 1,
    kDspElseIf = 2,
    kDspEndIf = 3,
    kDspBegin = 4,
    kDspEnd = 5,
    kDspTarget = 6,
    kDspGroup = 7,
    kDspSource = 8,
    kDspFile = 9,
    kDspCustom = 10,
    kDspBuild = 11,
    kDspProject = 12,
    kDspName = 13,
    kDspDependency = 14,
    kDspProjectDepName = 15,
    kDspGlobal = 16,
    kDspPackage = 17,
    kDspCfg = 18,
    kDspMessage = 19,
    kDspProp = 20,
    kDspBase = 21,
    kDspAdd = 22,
    kDspSubtract = 23,
    kDspSourceAssign = 24, // "SOURCE"
    kDspCpp = 25,
    kDspMtl = 26,
    kDspRsc = 27,
    kDspLib32 = 28,
    kDspLink32 = 29,
    kDspBsc32 = 30,
};

enum DspOperator {
    kDspOpNot = 1,
    kDspOpNotEqual = 2,
    kDspOpQuote = 3,
    kDspOpHash = 4,
    kDspOpApostrophe = 11,
    kDspOpOpen = 12,
    kDspOpClose = 13,
    kDspOpComma = 19,
    kDspOpDot = 25,
    kDspOpSlash = 28,
    kDspOpColon = 32,
    kDspOpLess = 35,
    kDspOpAssign = 39,
    kDspOpEqual = 40,
    kDspOpGreater = 41,
    kDspOpBackslash = 50,
    kDspOpDollar = 63,
    kDspOpOpenBraces = 66,
    kDspOpCloseBraces = 67,
};

// Ids of the names a file collects start above the operators.
inline constexpr int kDspFirstNameId = 68;

class DspOperators : public Extends<DspOperators, OperatorDictionary> {
public:
    static constexpr const char* s_className = "DspOperators";
    DspOperators();
};

class DspTokenDictionary : public Extends<DspTokenDictionary, TokenDictionary> {
public:
    static constexpr const char* s_className = "DspTokenDictionary";
    DspTokenDictionary();
};

// The runtime's tokenizer over a new DspTokenDictionary. Files are decoded first (a UTF-8 mark
// dropped, UTF-16 and Windows-1252 texts turned into UTF-8, see ProjectFileText.h).
class TokenizeDspDsw : public Extends<TokenizeDspDsw, Tokenizer> {
public:
    static constexpr const char* s_className = "TokenizeDspDsw";
    TokenizeDspDsw();

protected:
    void decodeInput(std::vector<std::uint8_t>& text) override;
};

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::DspOperators>;
extern template class olv::ClassRecord<olv::build::DspTokenDictionary>;
extern template class olv::ClassRecord<olv::build::TokenizeDspDsw>;
