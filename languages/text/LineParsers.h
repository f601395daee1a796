// The parsers of line-oriented text: INI-style files (kind 16: ".ini", ".inf", ".clw"), VB
// project, group and workspace files (kind 14: ".vbp", ".vbg", ".vbw") and plain text.
//
// INI and project files share one line grammar, each line read on its own:
// - a line whose first character (after blanks) is ";" or "#" is an ObjectComment of the line;
// - "[" name "]" opens a section, an ObjectNamedBlock at file level holding the lines up to the
//   next section; the name runs to the line's last "]" (to its end when there is none);
// - key "=" value is an ObjectTokenProp: the key is what stands before the line's first "=",
//   the value the rest of the line, both without the blanks around them and with the blanks
//   inside them kept ("url = http://x" has the value "http://x", "//" and all);
// - any other line is an ObjectTokenArray of its tokens.
// Lines before the first section are children of the file block. The project parser also puts
// the entries whose key is one of its five words into the groups "Objects", "References",
// "Forms", "Classes" and "Modules", made at the first entry. Plain text gives one
// ObjectTokenArray per line that is not empty, and an ObjectComment for a line of comments.
#pragma once

#include "parsing/ParserBases.h"

#include "platform/runtime/Collections.h"

namespace olv::languages {

class ParserIni : public Extends<ParserIni, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserIni";

    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

protected:
    // Adds a section to the current container and reads its lines into it.
    void parseSection(codemodel::ObjectNamedBlock* section);

private:
    int m_lastLine = 0;
};

class ParserVbp : public Extends<ParserVbp, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserVbp";

    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // Puts an entry into the group of its key, or into the current container.
    void groupProperty(codemodel::ObjectTokenProp* property);
    // Makes the five groups in the current container, once.
    void createGroups();

    ObjectVector* getObjects() const { return m_objects.get(); }
    ObjectVector* getReferences() const { return m_references.get(); }
    ObjectVector* getForms() const { return m_forms.get(); }
    ObjectVector* getClasses() const { return m_classes.get(); }
    ObjectVector* getModules() const { return m_modules.get(); }

private:
    int m_lastLine = 0;
    Ref<ObjectVector> m_objects;
    Ref<ObjectVector> m_references;
    Ref<ObjectVector> m_forms;
    Ref<ObjectVector> m_classes;
    Ref<ObjectVector> m_modules;
};

class ParserText : public Extends<ParserText, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserText";

    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;
    Ref<Object> makeComment(Token comment);
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserIni>;
extern template class olv::ClassRecord<olv::languages::ParserVbp>;
extern template class olv::ClassRecord<olv::languages::ParserText>;
