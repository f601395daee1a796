#include "native/ImageFormatStep.h"

#include "native/DecompiledCWriter.h"
#include "native/ObjectFilePE.h"

#include "codemodel/CodeWriter.h"

namespace olv::native {

bool ImageFormatStep::step(codemodel::Formater* formatter, Object* object, OutputStream* out)
{
    if (!formatter)
        return false;
    if (const String c = DecompiledCWriter::functionText(object); !c.isEmpty()) {
        // With no stream the text is dropped, yet the object still counts as formatted.
        if (out)
            out->write(c.view().data(), static_cast<int>(c.length()));
        return true;
    }
    const auto* data = asKindOf<StaticObjectPE>(object);
    auto* variable = data ? asKindOf<VariablePE>(data->getVariable()) : nullptr;
    if (!variable || data->getValueText().isEmpty())
        return formatter->format(object, out);
    if (!m_initializer) {
        m_initializer = make<codemodel::VariableInitializerC>();
        m_text = make<codemodel::ConstantTextC>();
    }
    m_initializer->setVariable(variable);
    m_initializer->setExpression(m_text.get());
    m_text->setText(codemodel::StringEscaper().quote(data->getValueText()));
    return formatter->format(m_initializer.get(), out);
}

} // namespace olv::native
