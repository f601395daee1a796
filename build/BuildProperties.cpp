/*
 * Builds, compares, hashes and prints setting lines and their switches, and works out the switch
 * list a tool receives from a node's lines. A caller fills a tool line from the node's group
 * through applyProperties, then hands it to SwitchWriter, which yields log text or program
 * arguments. Equality and hashing carry the sharing: shareValue looks values up in a process-wide
 * table, so the fields they read must stay as they are once an instance is shared. Changes are
 * therefore made to the switch list of an unshared line, or by building a new switch and sharing
 * that.
 */
#include "build/BuildProperties.h"

#include "platform/runtime/ObjectFields.h"

namespace olv::build {

namespace {

// Lines and switches whose texts together are longer than this are not shared: the shared
// table keeps every instance for the life of the process, and a hostile file must not fill it.
constexpr std::size_t kMaxSharedBytes = 4096;

// Hashes mix with wrap-around, as unsigned arithmetic does.
int combine(int hash, int more)
{
    // Signed overflow is undefined, so the arithmetic is done unsigned. Multiplying the earlier
    // hash makes order count: combine(1, 2) is 33, combine(2, 1) is 63.
    return static_cast<int>(static_cast<unsigned>(hash) * 31u + static_cast<unsigned>(more));
}

// Measures what sharing would keep. An object that is neither switch nor line gets a size over the
// limit, so it is never shared.
std::size_t textBytes(const Object* value)
{
    if (const auto* param = asKindOf<BuildParam>(value))
        return param->getName().size() + param->getValue().size();
    const auto* property = asKindOf<BuildProperty>(value);
    if (!property)
        return kMaxSharedBytes + 1;
    std::size_t bytes = property->getName().size() + property->getValue().size();
    // The extra 1 per switch makes even empty switches count, so a very long list of them still
    // passes the limit. CPP with the one switch D, value WIN32, measures 3 + 0 + (6 + 1) = 10.
    // Counting stops as soon as the limit is passed.
    if (const auto* params = asKindOf<BuildParams>(value))
        for (int i = 0; i < params->getParamCount() && bytes <= kMaxSharedBytes; ++i)
            bytes += textBytes(params->getParamAt(i)) + 1;
    return bytes;
}

} // namespace

// The result may be another object than the argument, so callers must store the result. Texts of
// exactly 4096 together are still shared; above that the argument itself comes back, which is why
// equal lines cannot be assumed to have equal addresses.
Ref<Object> shareValue(Object* value)
{
    if (!value)
        return nullptr;
    if (textBytes(value) > kMaxSharedBytes)
        return Ref<Object>(value);
    return DataObject::getUnique(value);
}

// --- BuildProperty ------------------------------------------------------------------------

void BuildProperty::set(String name, String value, int add, bool base)
{
    // These four fields feed equals and hashCode, so this may run only on a line that has not been
    // shared yet.
    m_name = std::move(name);
    m_value = std::move(value);
    m_add = add;
    m_base = base;
}

String BuildProperty::toString() const
{
    StringBuffer text;
    if (m_add == 1)
        text.append("ADD ");
    else if (m_add == -1)
        text.append("SUBTRACT ");
    if (m_base)
        text.append("BASE ");
    text.append(m_name);
    if (!m_value.isEmpty())
        text.append(" = ").append(m_value);
    return text.toString();
}

bool BuildProperty::equals(const Object* other) const
{
    if (other == this)
        return true;
    // The exact class must match, so a plain property never equals a tool line with the same
    // header. Overrides in derived classes rely on this before they cast.
    if (!other || other->getClass() != getClass())
        return false;
    const auto* p = static_cast<const BuildProperty*>(other);
    return p->m_add == m_add && p->m_base == m_base && p->m_name == m_name && p->m_value == m_value;
}

int BuildProperty::hashCode() const
{
    return combine(combine(combine(m_name.hashCode(), m_value.hashCode()), m_add), m_base ? 1 : 0);
}

void BuildProperty::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &BuildProperty::m_name);
    fields.addString("m_value", &BuildProperty::m_value);
    fields.addInteger("m_add", &BuildProperty::m_add);
    fields.addBoolean("m_base", &BuildProperty::m_base);
}

// --- BuildParam ---------------------------------------------------------------------------

String BuildParam::toString() const
{
    if (m_value.isEmpty())
        return m_name;
    return m_name + " = " + m_value;
}

// The exact class counts here too: a CppParam and a LinkParam with the same name and value remain
// two shared instances.
bool BuildParam::equals(const Object* other) const
{
    if (other == this)
        return true;
    if (!other || other->getClass() != getClass())
        return false;
    const auto* p = static_cast<const BuildParam*>(other);
    return p->m_name == m_name && p->m_value == m_value;
}

Ref<BuildParam> BuildParam::create(const ClassHelper& cls, String name, String value)
{
    // Making the object through its class keeps a CppParam a CppParam, which equals needs to find
    // its match. The object is new, so its fields can still be written before it is shared.
    Ref<BuildParam> param = ref_cast<BuildParam>(cls.createObject());
    if (!param)
        param = make<BuildParam>();
    param->m_name = std::move(name);
    param->m_value = std::move(value);
    return param;
}

int BuildParam::hashCode() const
{
    return combine(m_name.hashCode(), m_value.hashCode());
}

void BuildParam::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &BuildParam::m_name);
    fields.addString("m_value", &BuildParam::m_value);
}

// --- BuildParams --------------------------------------------------------------------------

ObjectGroup& BuildParams::params()
{
    // The list is made on the first write; the const readers test m_params themselves and so never
    // create one.
    if (!m_params)
        m_params = make<ObjectGroup>();
    return *m_params;
}

BuildParam* BuildParams::getParamAt(int index) const
{
    // Answering null for a bad index lets getParam pass on the -1 of a failed search unchecked.
    if (!m_params || index < 0 || index >= m_params->size())
        return nullptr;
    return asKindOf<BuildParam>(m_params->get(index));
}

int BuildParams::indexOfParam(const String& name, int from) const
{
    const int count = getParamCount();
    for (int i = from < 0 ? 0 : from; i < count; ++i) {
        const BuildParam* param = getParamAt(i);
        if (param && param->getName() == name)
            return i;
    }
    return -1;
}

BuildParam* BuildParams::getParam(const String& name) const
{
    return getParamAt(indexOfParam(name, 0));
}

// An empty result means either no such switch or one without a value; indexOfParam tells the two
// apart.
String BuildParams::getParamValue(const String& name) const
{
    const BuildParam* param = getParam(name);
    return param ? param->getValue() : String();
}

// Stores the very object given, without sharing it, so the caller shares it first where that is
// wanted. Null is ignored.
void BuildParams::add(BuildParam* param)
{
    if (param)
        params().add(Ref<Object>(param));
}

void BuildParams::addAll(const ObjectGroup* group)
{
    if (!group)
        return;
    // Goes through add rather than putParam, so nothing is replaced and the Yc handling of
    // BuildCppParams does not run.
    for (const Ref<Object>& object : group->items())
        if (auto* param = asKindOf<BuildParam>(object.get()))
            add(param);
}

void BuildParams::putParam(BuildParam* param, int index, int mode)
{
    if (!param)
        return;
    // With mode 1 a switch is appended even if its name was found, which is how duplicates stay in
    // the list.
    if (index != -1 && mode == -1 && index < getParamCount()) {
        params().set(index, Ref<Object>(param));
        return;
    }
    add(param);
}

BuildParam* BuildParams::addParam(const String& name, const String& value)
{
    // The cast below holds because equal values have the same class, so the shared instance is a
    // BuildParam as well. The returned pointer is kept alive by this line's list.
    const Ref<Object> shared = shareValue(make<BuildParam>(name, value.trim()).get());
    auto* param = static_cast<BuildParam*>(shared.get());
    add(param);
    return param;
}

void BuildParams::addParamsOf(const BuildParams* source)
{
    if (!source)
        return;
    // The count is taken before anything is appended, so adding a list to itself ends after one
    // pass.
    const int count = source->getParamCount();
    // The position is looked up again for each switch, so earlier ones from the same source count.
    // In mode -1, a list holding D with value A that takes D=B and D=C ends with D=C alone.
    for (int i = 0; i < count; ++i)
        if (BuildParam* param = source->getParamAt(i))
            putParam(param, indexOfParam(param->getName(), 0), source->getAdd());
}

bool BuildParams::removeParam(const String& name)
{
    const int index = indexOfParam(name, 0);
    if (index < 0)
        return false;
    params().remove(index);
    return true;
}

// Lines act in group order, and a SUBTRACT line reaches only switches already present. ADD with O2
// and W3 followed by SUBTRACT with W3 leaves O2; in the reverse order both stay.
void BuildParams::applyProperties(const ObjectGroup* properties, const String& toolName)
{
    if (!properties)
        return;
    const BuildParams* base = nullptr;
    bool applied = false;
    for (const Ref<Object>& object : properties->items()) {
        const auto* line = asKindOf<BuildParams>(object.get());
        if (!line || line->getName() != toolName)
            continue;
        // This test comes before the ADD and SUBTRACT ones, so an "ADD BASE" line is only
        // remembered and does not count as applied.
        if (line->isBase()) {
            base = line;
            continue;
        }
        if (line->getAdd() == -1) {
            for (int i = 0; i < line->getParamCount(); ++i)
                if (const BuildParam* param = line->getParamAt(i))
                    removeParam(param->getName());
        } else if (line->getAdd() == 1) {
            addParamsOf(line);
        }
        applied = true;
    }
    // A SUBTRACT line that removed nothing has still set the flag, and then the BASE line stays
    // out.
    if (!applied && base)
        addParamsOf(base);
}

Ref<VectorObject> BuildParams::getProperties()
{
    return m_params ? m_params->getChildren() : make<VectorObject>();
}

String BuildParams::toString() const
{
    StringBuffer text;
    text.append(BuildProperty::toString());
    // An ADD line CPP with the one switch D, value WIN32, reads "ADD CPP = D = WIN32". With more
    // switches only the header is shown.
    if (getParamCount() == 1)
        if (const BuildParam* param = getParamAt(0))
            text.append(" = ").append(param->toString());
    return text.toString();
}

bool BuildParams::equals(const Object* other) const
{
    // Once this succeeds, the other object has the same class, so the cast is valid. Switch order
    // matters: the lists are compared position by position.
    if (!BuildProperty::equals(other))
        return false;
    const auto* p = static_cast<const BuildParams*>(other);
    const int count = getParamCount();
    if (p->getParamCount() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        const BuildParam* a = getParamAt(i);
        const BuildParam* b = p->getParamAt(i);
        // Shared switches usually match by address, which spares the text comparison.
        if (a != b && (!a || !a->equals(b)))
            return false;
    }
    return true;
}

// Folds in the switches in list order, so lines that compare equal also hash equal.
int BuildParams::hashCode() const
{
    int hash = BuildProperty::hashCode();
    for (int i = 0; i < getParamCount(); ++i)
        if (const BuildParam* param = getParamAt(i))
            hash = combine(hash, param->hashCode());
    return hash;
}

void BuildParams::declareFields(ObjectFields& fields)
{
    fields.addObject("m_params", "Object", &BuildParams::m_params);
}

void BuildCppParams::putParam(BuildParam* param, int index, int mode)
{
    // An index of -1 means the list has no Yc yet. The Yu switch must already be in the list: Yu
    // with x.h and then Yc gives Yc=x.h, while a Yc arriving first is appended without a value.
    if (param && index == -1 && param->getName() == "Yc" && param->getValue().isEmpty()) {
        // The given switch may be shared with other lines: a new one carries the header's name.
        if (const BuildParam* yu = getParam("Yu")) {
            const Ref<Object> named =
                shareValue(BuildParam::create(*param->getClass(), param->getName(), yu->getValue()).get());
            add(static_cast<BuildParam*>(named.get()));
            return;
        }
    }
    BuildParams::putParam(param, index, mode);
}

// --- SwitchWriter -------------------------------------------------------------------------

void SwitchWriter::writeParam(int index, StringBuffer& out) const
{
    // The writer holds a plain pointer, so the list must outlive it. A null list or a bad index
    // writes nothing.
    const BuildParam* param = m_params ? m_params->getParamAt(index) : nullptr;
    if (!param)
        return;
    if (param->getName().isEmpty()) {
        out.append(param->getValue());
        return;
    }
    if (m_prefix)
        out.append(m_prefix);
    out.append(param->getName());
    if (param->getValue().isEmpty())
        return;
    if (m_separator)
        out.append(m_separator);
    if (m_quote)
        out.append(m_quote);
    out.append(param->getValue());
    if (m_quote)
        out.append(m_quote);
}

void SwitchWriter::writeAll(StringBuffer& out) const
{
    const int count = m_params ? m_params->getParamCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.append(' ');
        writeParam(i, out);
    }
}

String SwitchWriter::toString() const
{
    StringBuffer out;
    writeAll(out);
    return out.toString();
}

void SwitchWriter::appendArguments(int index, std::vector<String>& out) const
{
    const BuildParam* param = m_params ? m_params->getParamAt(index) : nullptr;
    if (!param)
        return;
    if (param->getName().isEmpty()) {
        out.push_back(param->getValue());
        return;
    }
    StringBuffer name;
    if (m_prefix)
        name.append(m_prefix);
    name.append(param->getName());
    if (param->getValue().isEmpty()) {
        out.push_back(name.toString());
    } else if (m_separator == ' ') {
        out.push_back(name.toString());
        out.push_back(param->getValue());
    } else {
        if (m_separator)
            name.append(m_separator);
        name.append(param->getValue());
        out.push_back(name.toString());
    }
}

std::vector<String> SwitchWriter::toArguments() const
{
    std::vector<String> out;
    const int count = m_params ? m_params->getParamCount() : 0;
    // A switch can yield two arguments, so positions in the result need not match switch indexes.
    for (int i = 0; i < count; ++i)
        appendArguments(i, out);
    return out;
}

} // namespace olv::build

// The header declares these instantiations extern, so their one definition must stand here; a
// class added there needs its line here too.
template class olv::ClassRecord<olv::build::BuildProperty>;
template class olv::ClassRecord<olv::build::BuildParam>;
template class olv::ClassRecord<olv::build::CppParam>;
template class olv::ClassRecord<olv::build::LinkParam>;
template class olv::ClassRecord<olv::build::RcsParam>;
template class olv::ClassRecord<olv::build::BuildParams>;
template class olv::ClassRecord<olv::build::BuildCppParams>;
template class olv::ClassRecord<olv::build::BuildLinkParams>;
template class olv::ClassRecord<olv::build::BuildRcsParams>;
