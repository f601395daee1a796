/*
 * Supplies the word tables and the tokenizer for project and workspace text. Constructing a
 * TokenizeDspDsw makes a DspTokenDictionary, whose constructor fetches both tables from
 * sharedTables(); the first such call fills them from kKeywords and kOperators, and later ones
 * reuse them. Input bytes pass through decodeInput.
 */
#include "build/DspDictionary.h"

#include "build/ProjectFileText.h"

namespace olv::build {

namespace {

struct Word {
    const char* text;
    int id;
};

// Spelling decides the id: "Source" gives 8 and "SOURCE" gives 24, so the readers can tell a
// block's word from an assignment.
constexpr Word kKeywords[] = {
    {"IF", kDspIf},
    {"ELSE", kDspElse},
    {"ELSEIF", kDspElseIf},
    {"ENDIF", kDspEndIf},
    {"Begin", kDspBegin},
    {"End", kDspEnd},
    {"Target", kDspTarget},
    {"Group", kDspGroup},
    {"Source", kDspSource},
    {"File", kDspFile},
    {"Custom", kDspCustom},
    {"Build", kDspBuild},
    {"Project", kDspProject},
    {"Name", kDspName},
    {"Dependency", kDspDependency},
    {"Project_Dep_Name", kDspProjectDepName},
    {"Global", kDspGlobal},
    {"Package", kDspPackage},
    {"CFG", kDspCfg},
    {"MESSAGE", kDspMessage},
    {"PROP", kDspProp},
    {"BASE", kDspBase},
    {"ADD", kDspAdd},
    {"SUBTRACT", kDspSubtract},
    {"SOURCE", kDspSourceAssign},
    {"CPP", kDspCpp},
    {"MTL", kDspMtl},
    {"RSC", kDspRsc},
    {"LIB32", kDspLib32},
    {"LINK32", kDspLink32},
    {"BSC32", kDspBsc32},
};

// Ids have gaps, as from 4 to 11, so an id is not an index into this array.
constexpr Word kOperators[] = {
    {"!", kDspOpNot},        {"!=", kDspOpNotEqual},    {"\"", kDspOpQuote},        {"#", kDspOpHash},
    {"'", kDspOpApostrophe}, {"(", kDspOpOpen},         {")", kDspOpClose},         {",", kDspOpComma},
    {".", kDspOpDot},        {"/", kDspOpSlash},        {":", kDspOpColon},         {"<", kDspOpLess},
    {"=", kDspOpAssign},     {"==", kDspOpEqual},       {">", kDspOpGreater},       {"\\", kDspOpBackslash},
    {"$", kDspOpDollar},     {"{{{", kDspOpOpenBraces}, {"}}}", kDspOpCloseBraces},
};

struct SharedTables {
    Ref<KeywordDictionary> keywords;
    Ref<OperatorDictionary> operators;
};

// Built on the first use, by whichever thread comes first; read-only afterwards.
const SharedTables& sharedTables()
{
    static const SharedTables tables = [] {
        SharedTables t{make<KeywordDictionary>(50), make<DspOperators>()};
        // The upper bound is the highest id in kKeywords; a keyword numbered above it needs this
        // bound raised too.
        t.keywords->setIdRange(0, kDspBsc32);
        for (const Word& w : kKeywords)
            t.keywords->add(w.text, w.id);
        // Set only after the loop has filled the table, since every later dictionary refers to
        // this same object.
        t.keywords->setShared(true);
        t.operators->setShared(true);
        return t;
    }();
    return tables;
}

} // namespace

DspOperators::DspOperators() : Extends(12)
{
    // The operators fill themselves here, unlike the keywords, which sharedTables() adds.
    setIdRange(1, kDspOpCloseBraces);
    for (const Word& w : kOperators)
        add(w.text, w.id);
}

DspTokenDictionary::DspTokenDictionary() : Extends(sharedTables().keywords, sharedTables().operators)
{
    // Names start at 68, one above kDspOpCloseBraces (67); a new operator numbered 68 would
    // collide with the first name.
    setNameIdRange(kDspFirstNameId);
}

TokenizeDspDsw::TokenizeDspDsw() : Extends(make<DspTokenDictionary>())
{
    // No hook is overridden: the scanner takes every token in its own fast loop.
    setSpecialCodes({});
}

void TokenizeDspDsw::decodeInput(std::vector<std::uint8_t>& text)
{
    // Rewrites the bytes in place.
    decodeProjectText(text);
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::DspOperators>;
template class olv::ClassRecord<olv::build::DspTokenDictionary>;
template class olv::ClassRecord<olv::build::TokenizeDspDsw>;
