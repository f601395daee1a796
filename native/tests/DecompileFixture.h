// Runs the decoding pass of the decompiler over a fragment that nasm assembled into a
// hand-built image, and renders what it made as one line per statement: a named group as
// "Name{a; b}", a new local as "decl var_1", an instruction left as it is as "asm" and its
// disassembly, a block as its head and "{a; b}" (an inlined handler block after it as
// "inline{a; b}"), any other statement as its text.
#pragma once

#include "native/ParserIntelVM.h"
#include "native/tests/MethodScanFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace olv::native::testing {

inline std::string collapse(std::string text)
{
    std::string out;
    for (char c : text)
        if (!(c == ' ' && (out.empty() || out.back() == ' ')))
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

inline std::string renderStatement(Object* statement)
{
    if (!statement)
        return "<none>";
    if (auto* group = dynamic_cast<AsmCodeVector*>(statement)) {
        std::string text = group->getName().str() + "{";
        for (int i = 0; i < group->size(); ++i)
            text += (i ? "; " : "") + renderStatement(group->get(i));
        return text + "}";
    }
    if (auto* variable = dynamic_cast<codemodel::VariableC*>(statement))
        return "decl " + variable->getName().str();
    if (auto* block = dynamic_cast<codemodel::ConditionalC*>(statement)) {
        std::string text = collapse(block->toString().str());
        if (auto* branch = dynamic_cast<IntelIfConditionalC*>(statement); branch && !branch->getCondition()) {
            const std::string line = branch->toString().str();
            text = "branch " + collapse(line.substr(std::min<std::size_t>(line.size(), 10)));
        }
        if (block->getChildCount() > 0) {
            text += " {";
            for (int i = 0; i < block->getChildCount(); ++i)
                text += (i ? "; " : "") + renderStatement(block->getChild(i));
            text += "}";
        }
        if (codemodel::ObjectBlock* code = block->getCode()) {
            text += " inline{";
            for (int i = 0; i < code->getChildCount(); ++i)
                text += (i ? "; " : "") + renderStatement(code->getChild(i));
            text += "}";
        }
        return text;
    }
    if (auto* instruction = dynamic_cast<x86::Instruction*>(statement)) {
        const std::string line = instruction->toString().str();
        return "asm " + collapse(line.substr(std::min<std::size_t>(line.size(), 10)));
    }
    return statement->toString().str();
}

// A fragment decoded as function "f" of an image. The function has a caller unless `lostStack`
// is set; `setup` adjusts it before decoding.
struct DecodedFragment {
    ScanImage image;
    Ref<MethodPE> method;
    Ref<MethodPE> caller;
    std::unique_ptr<Parser_IntelVM> parser;
    std::vector<std::string> lines;

    DecodedFragment(const std::string& fragment, const std::function<void(DecodedFragment&)>& setup = nullptr,
                    bool lostStack = false)
    {
        image.assemble("f:\n" + fragment + "\nf_end:\n");
        method = image.method("f", "f_end");
        if (!lostStack) {
            caller = image.b.file->newMethod("g", 0x1F00);
            caller->addCall(method.get());
        }
        if (setup)
            setup(*this);
        parser = std::make_unique<Parser_IntelVM>(method.get());
        parser->beginBody();
        for (const Ref<Object>& statement : parser->getStatements()->items())
            lines.push_back(renderStatement(statement.get()));
    }
    std::string value(int regId) const
    {
        codemodel::ExpressionC* v = parser->getRegisterValue(regId);
        return v ? v->toString().str() : "<cleared>";
    }
};

} // namespace olv::native::testing
