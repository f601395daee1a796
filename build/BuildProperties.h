// The setting lines of a project file as the build model keeps them: a property line ("PROP",
// "ADD", "SUBTRACT", "BASE", or a name, "=" and a value), a tool line holding its switches in
// order, and one switch. Lines and switches are stored as the runtime's shared instance of equal
// values (DataObject::getUnique), so equal lines of many targets and files are one object; a
// stored line or switch is therefore never changed: an edit puts a new shared instance in its
// place. Only small lines are shared, since the shared table keeps every instance for the life
// of the process.
//
// How the ADD, SUBTRACT and BASE lines of a node combine into the switches a tool gets:
// - only the lines named as the tool ("CPP", "LINK32", "LIB32", "RSC") count;
// - a SUBTRACT line removes, for each of its switches, the first switch of that name (any value);
// - an ADD line appends its switches (a switch already there is added again);
// - a plain line of the tool's name adds nothing, but counts as applied;
// - a BASE line is used only when no other line of the tool was applied (the last one wins).
#pragma once

#include "platform/runtime/Collections.h"

#include <vector>

namespace olv::build {

class BuildProperty : public Extends<BuildProperty, ObjectCollection> {
public:
    static constexpr const char* s_className = "BuildProperty";

    BuildProperty() = default;
    BuildProperty(String name, String value) : m_name(std::move(name)), m_value(std::move(value)) {}
    BuildProperty(String name, String value, int add, bool base)
        : m_name(std::move(name)), m_value(std::move(value)), m_add(add), m_base(base)
    {}

    void set(String name, String value, int add, bool base);
    const String& getName() const { return m_name; }
    const String& getValue() const { return m_value; }
    // 1 for an "ADD" line, -1 for "SUBTRACT", 0 for a plain line.
    int getAdd() const { return m_add; }
    bool isBase() const { return m_base; }

    // "ADD " or "SUBTRACT ", "BASE ", the name, then " = " and the value when there is one.
    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override;

    static void declareFields(ObjectFields& fields);

protected:
    String m_name;
    String m_value;
    int m_add = 0;
    bool m_base = false;
};

// One switch: its name without the leading "/" or "-" and its value without quotes. An empty
// name is a bare word of the line (a library or object file).
class BuildParam : public Extends<BuildParam, DataObject> {
public:
    static constexpr const char* s_className = "BuildParam";

    BuildParam() = default;
    explicit BuildParam(String name) : m_name(std::move(name)) {}
    BuildParam(String name, String value) : m_name(std::move(name)), m_value(std::move(value)) {}

    // A new switch of the class `cls` (BuildParam when that class makes no switch).
    static Ref<BuildParam> create(const ClassHelper& cls, String name, String value);

    const String& getName() const { return m_name; }
    const String& getValue() const { return m_value; }

    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override;

    static void declareFields(ObjectFields& fields);

protected:
    String m_name;
    String m_value;
};

class CppParam : public Extends<CppParam, BuildParam> {
public:
    static constexpr const char* s_className = "CppParam";
    using Extends::Extends;
};

class LinkParam : public Extends<LinkParam, BuildParam> {
public:
    static constexpr const char* s_className = "LinkParam";
    using Extends::Extends;
};

// Kept unused: registered with the build model; no reader makes resource-compiler switches yet.
class RcsParam : public Extends<RcsParam, BuildParam> {
public:
    static constexpr const char* s_className = "RcsParam";
    using Extends::Extends;
};

// A tool line: a property whose value is its list of switches, in order, duplicates kept.
class BuildParams : public Extends<BuildParams, BuildProperty> {
public:
    static constexpr const char* s_className = "BuildParams";

    BuildParams() = default;
    explicit BuildParams(String name) : Extends(std::move(name), String()) {}

    void setHeader(String name, int add, bool base) { set(std::move(name), String(), add, base); }
    // The first switch at or after `from` whose name is exactly `name`; -1 when none.
    int indexOfParam(const String& name, int from = 0) const;
    BuildParam* getParam(const String& name) const;
    // The first such switch's value; empty when there is none.
    String getParamValue(const String& name) const;
    int getParamCount() const { return m_params ? m_params->size() : 0; }
    BuildParam* getParamAt(int index) const;
    // The switches; none before the first is added.
    const ObjectGroup* getParams() const { return m_params.get(); }

    void add(BuildParam* param);
    void addAll(const ObjectGroup* group);
    // With `mode` -1 and an index, the switch replaces the one there; else it is appended.
    virtual void putParam(BuildParam* param, int index, int mode);
    // Appends the shared instance of a switch with the name and the trimmed value.
    virtual BuildParam* addParam(const String& name, const String& value);
    BuildParam* addSwitch(const String& name) { return addParam(name, String()); }
    // Takes the source's switches in order as its ADD/SUBTRACT mode says (see putParam).
    void addParamsOf(const BuildParams* source);
    // The switches the group's lines of this tool give, on top of the switches already here.
    void applyProperties(const ObjectGroup* properties, const String& toolName);
    // Takes out the first switch of that name (any value); false when there is none.
    bool removeParam(const String& name);

    bool hasProperties() override { return getParamCount() > 0; }
    Ref<VectorObject> getProperties() override;
    // The property text; with exactly one switch, " = " and that switch too.
    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override;

    static void declareFields(ObjectFields& fields);

protected:
    ObjectGroup& params();
    Ref<ObjectGroup> m_params;
};

// The compiler's line (and the lines read like it). A "Yc" without a value takes the value of
// the list's "Yu" switch: the precompiled header both name.
class BuildCppParams : public Extends<BuildCppParams, BuildParams> {
public:
    static constexpr const char* s_className = "BuildCppParams";
    using Extends::Extends;
    void putParam(BuildParam* param, int index, int mode) override;
};

class BuildLinkParams : public Extends<BuildLinkParams, BuildParams> {
public:
    static constexpr const char* s_className = "BuildLinkParams";
    using Extends::Extends;
};

// Kept unused: registered with the build model, like RcsParam.
class BuildRcsParams : public Extends<BuildRcsParams, BuildParams> {
public:
    static constexpr const char* s_className = "BuildRcsParams";
    using Extends::Extends;
};

// The shared instance of a line or switch equal to `value`; a large one stays itself.
Ref<Object> shareValue(Object* value);

// Renders a switch list for the log, or turns it into program arguments. A switch is the
// prefix and its name, then its value after the separator (none when the separator is 0) and
// between the quotes (none when the quote is 0); a switch without a name is its value alone.
class SwitchWriter {
public:
    explicit SwitchWriter(const BuildParams* params, char prefix = '-', char separator = ' ',
                          char quote = '"')
        : m_params(params), m_prefix(prefix), m_separator(separator), m_quote(quote)
    {}

    void writeParam(int index, StringBuffer& out) const;
    // Every switch, one blank between two.
    void writeAll(StringBuffer& out) const;
    String toString() const;

    // The same switches as program arguments: no quotes, the value its own argument when the
    // separator is a blank, else joined to the switch by the separator.
    void appendArguments(int index, std::vector<String>& out) const;
    std::vector<String> toArguments() const;

private:
    const BuildParams* m_params;
    char m_prefix;
    char m_separator;
    char m_quote;
};

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::BuildProperty>;
extern template class olv::ClassRecord<olv::build::BuildParam>;
extern template class olv::ClassRecord<olv::build::CppParam>;
extern template class olv::ClassRecord<olv::build::LinkParam>;
extern template class olv::ClassRecord<olv::build::RcsParam>;
extern template class olv::ClassRecord<olv::build::BuildParams>;
extern template class olv::ClassRecord<olv::build::BuildCppParams>;
extern template class olv::ClassRecord<olv::build::BuildLinkParams>;
extern template class olv::ClassRecord<olv::build::BuildRcsParams>;
