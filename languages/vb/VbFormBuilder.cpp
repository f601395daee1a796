/*
 * Turns a parsed form, user control or single control into calls on a sink, reading the
 * assignments in each class's kInit method. build finds the enclosing design surface, resets the
 * scale state, applies the surface's own properties, then adds its controls, or just the one asked
 * for. m_pixels and m_units hold the scale per axis and m_client the client size; the surface's
 * assignments fill them, so they must run before control bounds are converted.
 */
#include "languages/vb/VbFormBuilder.h"

#include "codemodel/Expressions.h"
#include "codemodel/Methods.h"
#include "parsing/VBDictionaries.h"

#include <algorithm>
#include <climits>

namespace olv::languages {

using namespace codemodel;

namespace {

constexpr long long kTwipsPerInch = 1440;

// Half the int range leaves room to add two results, such as a left edge and a width, without
// overflow.
int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2));
}

// A form or user control: the classes the designer lays controls on.
ClassVB* designSurface(const Object* object)
{
    // The walk starts at the object itself, so a form answers itself and a nested control answers
    // the nearest form or user control around it.
    for (auto* o = asKindOf<ObjectTokenized>(const_cast<Object*>(object)); o; o = o->getParent())
        if (asKindOf<FormVB>(o) || asKindOf<UserControlVB>(o))
            return static_cast<ClassVB*>(o);
    return nullptr;
}

} // namespace

VbFormBuilder::VbFormBuilder(VbFormSink& sink, std::array<int, 2> resolution)
    : m_sink(sink), m_resolution(resolution)
{}

bool VbFormBuilder::canBuild(const Object* object)
{
    // A class module is a ClassVB too, but with no form or user control around it there is nothing
    // to lay out.
    return asKindOf<ClassVB>(object) && designSurface(object);
}

bool VbFormBuilder::build(Object* object)
{
    auto* vbClass = asKindOf<ClassVB>(object);
    ClassVB* surface = vbClass ? designSurface(vbClass) : nullptr;
    if (!surface)
        return false;
    init(vbClass->getDictionary());
    if (surface == vbClass) {
        buildClasses(*surface);
    } else {
        Bounds unused;
        // A control previewed alone still needs its form's scale, so the form's assignments run
        // first; with item -1 they go to the form and leave the bounds untouched.
        applyAssignments(-1, surface->findMethod(m_words->get(kInit)), unused);
        buildControls(*vbClass);
    }
    // Sent last, and only when both sides came out positive; otherwise the sink keeps its own
    // size.
    if (m_client[0] > 0 && m_client[1] > 0)
        m_sink.setClientSize(clampToInt(m_client[0]), clampToInt(m_client[1]));
    return true;
}

void VbFormBuilder::init(TokenDictionary* dictionary)
{
    m_dictionary = dictionary;
    m_words = parsing::getVBFormWordTokens(*dictionary);
    // Each build starts in twips: at a resolution of 96, 1440 units make 96 pixels. Units are
    // never zero, which toPixels relies on to divide.
    for (int axis = 0; axis < 2; ++axis) {
        m_pixels[axis] = std::max(1, m_resolution[axis]);
        m_units[axis] = kTwipsPerInch;
        m_client[axis] = 0;
    }
}

void VbFormBuilder::buildClasses(ClassVB& form)
{
    Bounds unused;
    applyAssignments(-1, form.findMethod(m_words->get(kInit)), unused);
    for (int i = 0; i < form.getChildCount(); ++i)
        if (auto* control = asKindOf<ClassVB>(form.getChild(i)))
            buildControls(*control);
}

void VbFormBuilder::buildControls(ClassVB& control)
{
    // The type after the library's name: VB.CommandButton is a CommandButton.
    Token type = control.getBaseClass();
    if (type.isGroup()) {
        const auto parts = m_dictionary->getGroupTokens(type);
        type = parts.empty() ? Token() : parts.back();
    }
    using Kind = VbFormSink::Kind;
    static constexpr std::pair<int, Kind> kKinds[] = {
        {kCommandButton, Kind::Button}, {kLabel, Kind::Label},       {kTextBox, Kind::TextField},
        {kFrame, Kind::Frame},          {kCheckBox, Kind::Checkbox}, {kOptionButton, Kind::RadioButton},
        {kListBox, Kind::ListBox},
    };
    Kind kind = Kind::Other;
    for (const auto& [word, k] : kKinds)
        if (isWord(type, word))
            kind = k;
    // Each kInit method adds its own item, so a control with two of them shows twice and one with
    // none does not show.
    for (int i = 0; i < control.getChildCount(); ++i) {
        auto* init = asKindOf<MethodC>(control.getChild(i));
        if (!init || !isWord(init->getNameToken(), kInit))
            continue;
        // Any other control shows where it stands, bearing its name.
        const int item =
            m_sink.addItem(kind, kind == Kind::Other ? control.getNameText(m_dictionary.get()) : String());
        buildContainer(item, kind, control, *init);
    }
}

void VbFormBuilder::buildContainer(int item, VbFormSink::Kind kind, ClassVB& control, MethodC& init)
{
    Bounds bounds;
    applyAssignments(item, &init, bounds);
    scaleBounds(item, bounds);
    if (kind != VbFormSink::Kind::Frame)
        return;
    // Only a frame's children are visited, and they must be added between beginFrame and endFrame.
    // Their bounds use the form's scale, as a frame sets none of its own.
    m_sink.beginFrame(item);
    for (int i = 0; i < control.getChildCount(); ++i)
        if (auto* nested = asKindOf<ClassVB>(control.getChild(i)))
            buildControls(*nested);
    m_sink.endFrame();
}

void VbFormBuilder::applyAssignments(int item, const MethodC* init, Bounds& bounds)
{
    if (!init)
        return;
    for (int i = 0; i < init->getChildCount(); ++i) {
        const auto* assignment = asKindOf<AssignmentExpressionC>(init->getChild(i));
        const auto* property = assignment ? asKindOf<IdentifierExpressionC>(assignment->getLeft()) : nullptr;
        // Only an assignment to a plain property name counts; one whose left side is an
        // ObjectIdentifierC sets something on another object.
        if (!property || asKindOf<ObjectIdentifierC>(property))
            continue;
        if (item >= 0)
            applyControlProperty(item, property->getNameToken(), assignment->getRight(), bounds);
        else
            applyFormProperty(property->getNameToken(), assignment->getRight());
    }
}

void VbFormBuilder::applyControlProperty(int item, Token property, const Object* value, Bounds& bounds)
{
    if (isWord(property, kCaption))
        m_sink.setText(item, textValue(value));
    else if (isWord(property, kLeft))
        bounds.x = intValue(value);
    else if (isWord(property, kTop))
        bounds.y = intValue(value);
    else if (isWord(property, kWidth))
        bounds.width = intValue(value);
    else if (isWord(property, kHeight))
        bounds.height = intValue(value);
    else if (isWord(property, kEnabled))
        // VB's False is 0 and True -1: the low byte decides.
        m_sink.setEnabled(item, (intValue(value) & 0xFF) != 0);
}

void VbFormBuilder::applyFormProperty(Token property, const Object* value)
{
    if (isWord(property, kCaption)) {
        m_sink.setTitle(textValue(value));
        return;
    }
    // The client area is in twips whatever the scale.
    const auto twips = [this](const Object* v, int axis) {
        // At a resolution of 96, a width of 4800 twips gives 4800 * 96 / 1440 = 320 pixels; a
        // negative size becomes 0.
        return std::max(0LL, static_cast<long long>(intValue(v)) * m_resolution[axis] / kTwipsPerInch);
    };
    if (isWord(property, kClientWidth))
        m_client[0] = twips(value, 0);
    else if (isWord(property, kClientHeight))
        m_client[1] = twips(value, 1);
    // Order matters: a scale takes effect only once the client size of its axis is known. With a
    // client width of 320 pixels, ScaleWidth 160 makes each unit two pixels wide.
    for (const auto& [word, axis] : {std::pair{kScaleWidth, 0}, std::pair{kScaleHeight, 1}}) {
        if (!isWord(property, word))
            continue;
        // ScaleWidth units span the client width; a scale of 0 would divide by zero.
        const int scale = intValue(value);
        if (scale != 0 && m_client[axis] > 0) {
            m_pixels[axis] = m_client[axis];
            m_units[axis] = scale;
        }
    }
}

void VbFormBuilder::scaleBounds(int item, const Bounds& bounds)
{
    m_sink.setBounds(item, toPixels(bounds.x, 0), toPixels(bounds.y, 1),
                     std::max(0, toPixels(bounds.width, 0)), std::max(0, toPixels(bounds.height, 1)));
}

int VbFormBuilder::toPixels(long long units, int axis) const
{
    // Multiplying before dividing keeps the fraction until the end, and long long holds the
    // product: 1215 twips at 96 per inch give 81 pixels.
    return clampToInt(units * m_pixels[axis] / m_units[axis]);
}

bool VbFormBuilder::isWord(Token token, int word) const
{
    return m_words && token == m_words->get(word);
}

int VbFormBuilder::intValue(const Object* value) const
{
    if (const auto* cast = asKindOf<CastExpressionC>(value))
        return intValue(cast->getExpression());
    if (const auto* number = asKindOf<ConstantIntegerC>(value))
        return number->getValue();
    // Clamped first, because converting a double outside int's range is undefined; the fraction is
    // then dropped, so 2.7 reads as 2.
    if (const auto* real = asKindOf<ConstantDoubleC>(value))
        return static_cast<int>(std::clamp(real->getValue(), -2.0e9, 2.0e9));
    if (const auto* text = asKindOf<ConstantIdentifierC>(value))
        return m_dictionary->getIntValue(text->getNameToken());
    return 0;
}

String VbFormBuilder::textValue(const Object* value) const
{
    if (const auto* text = asKindOf<ConstantIdentifierC>(value)) {
        // VB doubles a quote inside a string.
        std::string written = m_dictionary->getStringValue(text->getNameToken()).str();
        // Erasing one quote leaves its twin at the same place, so the search resumes one further
        // on: four quotes in a row become two, not one.
        for (std::size_t at = written.find("\"\""); at != std::string::npos;
             at = written.find("\"\"", at + 1))
            written.erase(at, 1);
        return String(written);
    }
    return value ? value->toString() : String();
}

} // namespace olv::languages
