// The readers of project (".dsp") and workspace (".dsw") files into the build model. Both read
// line by line: each step of the container loop reads one line, or one nested block (a source
// file, a group, a configuration block, a workspace's project section), and adds what it made
// to the current container itself. Lines they do not turn into model objects become comments,
// so the project tree shows the whole file.
//
// Project file lines:
//   # Begin Source File / # End Source File      a source file block ("SOURCE=path" names it)
//   # Begin Group "name" / # End Group           a group block
//   !IF "$(CFG)" == "config" / !ELSEIF / !ELSE / !ENDIF
//                                                configuration blocks: targets of the project,
//                                                or of a file (that file's settings)
//   # PROP [BASE] name value                     a property line
//   # ADD [BASE] tool switches, # SUBTRACT tool switches
//                                                tool lines of "CPP", "MTL", "RSC", "BSC32"
//                                                (compiler-like) and "LIB32", "LINK32" (linker)
//   # Name "config"                              a "Name" line
//   NAME=value                                   a property line ("CFG", "CPP", ...)
// Switches are "/name", "/name value", "/name:value", "/name value=more" or a bare word
// (a library file). A stray "!ENDIF" or "# End ..." outside any block is a comment, and reading
// goes on. Blocks nested deeper than kMaxNesting stop the reading with an error comment on the
// top node; what was read stays, and no depth of recursion comes from the file.
//
// Workspace file lines: "Project: "name"=path - ..." (the project file is read, then the rest
// of its section: "Begin Project Dependency", "Project_Dep_Name name" ... up to a line of "#"
// signs), everything else a comment. A project path is read with "\" as "/" relative to the
// workspace's folder; a path outside that folder is read and marked "outside the workspace
// folder". A file that cannot be read, a folder, the workspace itself or a file read before in
// the same workspace gives an empty project of that name with a comment saying why.
#pragma once

#include "build/BuildModel.h"

#include "build/ProjectFileText.h"

#include "parsing/ParserBases.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace olv::build {

// Group types of the tokens the readers make.
inline constexpr int kDspGroupParentheses = 22;
inline constexpr int kDspGroupWord = 25;
inline constexpr int kDspGroupQuoted = 28;
inline constexpr int kDspGroupComment = 30;

class DspLineReader;

class ParserDsp : public Extends<ParserDsp, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserDsp";
    // Blocks open at once, beyond which reading stops.
    static constexpr int kMaxNesting = 200;

    ParserDsp();
    // Over a tokenized file of its own (the workspace reader's projects).
    ParserDsp(TokenDictionary* dictionary, TokenArray* tokens);
    ~ParserDsp() override;

    // The project read from the tokenized input (see Parser).
    Ref<Object> parse() override;
    // Reads the tokens into a new project of that name and file, without parent.
    Ref<BuildProject> parseProject(const String& name, const String& filePath);

    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // A comment of the first token and the rest of the line (one group when there is a rest),
    // added to the container; the line is read to its end.
    static codemodel::ObjectComment* addLineComment(DspLineReader& reader, codemodel::ObjectBlock* container,
                                                    Token first);
    // A comment holding a text of ours (why a project is empty, where reading stopped).
    static void addNote(codemodel::ObjectBlock* container, TokenDictionary* dictionary, const String& text);

protected:
    friend class ParserDsw;
    DspLineReader& reader();
    // Reads the file into the container (the loop of the framework), turning an exception of
    // the runtime into an error comment on the container.
    void readInto(BuildC* container);
    // Opens a block: false (with reading stopped) when that would nest too deep.
    bool enterBlock();
    // The object that tells the framework that a block's end line was read.
    Object* blockEnd() const { return m_blockEnd.get(); }

private:
    Ref<Object> readHashLine(codemodel::ObjectBlock* container, Token hash);
    Ref<Object> readBangLine(codemodel::ObjectBlock* container, Token bang);
    Ref<Object> readConfiguration(codemodel::ObjectBlock* container);
    Ref<Object> readBlock(codemodel::ObjectBlock* container, Ref<BuildC> block);
    Ref<Object> readPropertyLine(codemodel::ObjectBlock* container, Token name, int add, bool base);
    // Adds the line to a node's properties (as the shared instance), else as a child.
    static Ref<Object> addPropertyTo(codemodel::ObjectBlock* container, BuildProperty* property);
    void readSwitches(BuildParams& params);
    // The value after a switch's name, as written: none before another switch or the line end.
    String readSwitchValue();

    std::unique_ptr<DspLineReader> m_reader;
    Ref<Object> m_blockEnd;
    Ref<BuildC> m_top;
    // The lines read so far in this file, by their text, as the shared instances they became.
    std::unordered_map<std::string, Ref<BuildProperty>> m_lines;
    int m_depth = 0;
    bool m_stopped = false;
    // Where the line being read starts.
    int m_lineStart = 0;
};

class ParserDsw : public Extends<ParserDsw, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserDsw";

    ParserDsw();
    ~ParserDsw() override;

    // The workspace read from the tokenized input (see Parser), with every project it lists.
    Ref<Object> parse() override;
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // Where the project files come from: the disk (readProjectFile) unless a caller serves them.
    using ProjectFileSource = std::function<ProjectFileRead(const String& path)>;
    void setProjectFileSource(ProjectFileSource source) { m_projectFiles = std::move(source); }

private:
    Ref<Object> readProjectLine(codemodel::ObjectBlock* container);
    Ref<BuildProject> openProject(const String& name, const String& pathText);

    std::unique_ptr<DspLineReader> m_reader;
    Ref<Object> m_blockEnd;
    Ref<BuildWorkspace> m_workspace;
    // The workspace file and the project files read, by device and inode.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_filesRead;
    ProjectFileSource m_projectFiles;
    int m_depth = 0;
};

// The text of a token as written: a group's tokens one after the other, nothing added.
String dspTokenText(const TokenDictionary& dictionary, Token token);

// Registers the tokenizer, the dictionaries and both readers with the model's classes.
void registerDspReaderClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::ParserDsp>;
extern template class olv::ClassRecord<olv::build::ParserDsw>;
