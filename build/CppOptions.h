// The option records of a target's tools: every switch of the compiler, the linker, the resource
// compiler and the interface compiler as a typed field (a choice index, a flag, a file name or a
// ","-separated list), as the option pages edit them. A record is filled from the target's tool
// line by its reader, and written back as switches by its emitters: one switch per setting that
// differs from the tool's default, in a fixed order, then the switches no reader took.
//
// Nothing of a line is lost by loading and writing back: a switch that a record cannot write back
// as it was (a value the lists cannot hold, a word missing from a table, a setting the emitters
// never write) is not taken, and stays among the record's unknown switches. The compiler's and
// the linker's unknown switches are shown as the "Custom options:" text; while that text is
// unchanged they are written back as they were read, else the edited text is read as switches.
//
// What loading and writing back does change: the switches come in the emitters' order, link
// switch names in lower case, a repeated choice keeps its last switch, and switches that name a
// tool default (W1, Zp8, GB, Gd, vd1, machine x86, subsystem console) are dropped; "FAsc" is
// written "FAcs", "d" of the resource compiler "D", a language identifier in plain hexadecimal,
// and an ignored-library list beside "nodefaultlib" without value is dropped.
#pragma once

#include "build/BuildModel.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/DataObject.h"

namespace olv::build {

// The linker's machine words (16) and subsystem words (9); index 0 ("x86", "console") is the
// default, which writes no switch.
const VectorString& machineNames();
const VectorString& subsystemNames();
// The subsystem words as the "Subsystem:" choice shows them: a star on the default, blanks for
// underscores.
String subsystemCaption(int index);

// The resource compiler's languages: "English (US)" 0x409, "French" 0x40c, "German" 0x407,
// "Russian" 0x419, "Spanish" 0x40a.
inline constexpr int kLanguageCount = 5;
const char* languageName(int index);
int languageId(int index);

// The free switch text of a record: switches separated by blanks, a switch with a name as '-'
// and the name, then a blank and its value; a switch without name its value alone. A value is
// quoted when it holds a blank or a quote or starts with '-' or '/' (a quote inside doubled),
// and a switch without value before a switch without name gets "" as its value, so that the
// text reads back as the same switches.
String customOptionsText(const ObjectGroup& switches);
// Reads such a text (or one the user typed): a piece starting with '-' or '/' outside quotes
// starts a switch named by the rest; the next piece, when no switch, is its value; any other
// piece is a switch without name. Quotes join blanks into one piece.
void addCustomSwitches(const String& text, BuildParams& out);

// The switches a reader did not take, and for the compiler and the linker their text.
class UnknownSwitches {
public:
    UnknownSwitches();
    void add(BuildParam* param);
    // The text of the switches, which the page shows and may change.
    void makeText();
    // The text as the page's control gives it back unchanged (a text area may turn "\r" into
    // "\n"): while it stays so, the switches are still written as read.
    void setShownText(const String& shown);
    // Appends the switches: as read while the text is the one made, else the text's.
    void emitUnknown(BuildParams& out) const;

    String m_strCustomOptions;
    Ref<ObjectGroup> m_unknownSwitches;

private:
    String m_loadedText;
};

// The definitions, undefined symbols and include folders of a compiler, as ","-separated lists.
class PreprocessorLists {
public:
    // The value, after a "," when the list is not empty. A value holding a "," (or blanks at
    // its ends) is refused: the list could not give it back.
    bool addIncludeDir(const String& value);
    bool addDefine(const String& value);
    bool addUndefine(const String& value);

    String m_strDefines;
    String m_strUndefines;
    String m_strIncludeDirs;
};

class CppCompileOptions : public Extends<CppCompileOptions, DataObject>,
                          public UnknownSwitches,
                          public PreprocessorLists {
public:
    static constexpr const char* s_className = "CppCompileOptions";

    CppCompileOptions() { reset(); }
    // The tool's defaults in every choice and flag; the strings and unknown switches stay.
    void reset();

    // Setters by the character after a switch's first letter ('\0' for the single letters c,
    // u and X; the families G, W, M, Z and O); true when it is known.
    bool setLetter(char family, char c);
    bool setOb(char c);
    bool setY(char c, const String& value);
    bool setF(char c, const String& value);

    // Reads the target's compiler line: `kind` 0 reads switches without value too.
    void loadFrom(const BuildTarget& target, int kind);
    bool readSwitch(const String& text);
    bool readParam(const BuildParam& param);
    void emitCompileSwitches(BuildParams& out) const;

    int m_nProcessor = 0;
    int m_nRuntimeLibrary = 0;
    int m_nCallingConvention = 0;
    int m_nStructAlignment = 3;
    bool m_bExceptionHandling = false;
    bool m_bRtti = false;
    bool m_bDisableConstructionDisplacements = false;
    int m_nWarningLevel = 1;
    bool m_bWarningsAsErrors = false;
    bool m_bDisableLanguageExtensions = false;
    bool m_bFunctionLevelLinking = false;
    bool m_bEliminateDuplicateStrings = false;
    bool m_bMinimalRebuild = false;
    bool m_bIncrementalCompilation = false;
    bool m_bNoLogo = false;
    bool m_bBrowseInfo = false;
    String m_strBrowseFile;
    int m_nListingType = 0;
    String m_strListingFile;
    String m_strMapFile;
    bool m_bUndefineAll = false;
    bool m_bIgnoreStandardIncludes = false;
    int m_nPrecompiledHeaders = 0;
    String m_strThroughHeader;
    String m_strPchFile;
    int m_nInlineExpansion = 0;
    int m_nDebugInfo = 0;
    int m_nOptimization = 0;
    bool m_bAssumeNoAliasing = false;
    bool m_bAssumeAliasingAcrossCalls = false;
    bool m_bGlobalOptimization = false;
    bool m_bIntrinsicFunctions = false;
    bool m_bImproveFloatConsistency = false;
    bool m_bFavorSmallCode = false;
    bool m_bFavorFastCode = false;
    bool m_bFramePointerOmission = false;
    bool m_bFullOptimization = false;
    String m_strPdbFile;
    // "FD": the dependency switch, written whenever the line had it.
    bool m_bDependencies = false;
    String m_strDependencyFile;
    bool m_bCompileOnly = false;

private:
    bool* optimizationFlag(char c);
    bool optimizationFlagSet(char c) const
    {
        return *const_cast<CppCompileOptions*>(this)->optimizationFlag(c);
    }
};

class CppLinkOptions : public Extends<CppLinkOptions, DataObject>, public UnknownSwitches {
public:
    static constexpr const char* s_className = "CppLinkOptions";

    // For toolchains other than the Microsoft one: the output ("out", or "o" as the GNU tools
    // name it) and words without a switch only.
    bool takeLinkParam(const BuildParam& param);
    void loadFrom(const BuildTarget& target, int kind);
    bool readParam(const BuildParam& param);
    // The target's "Output_Dir", "OutputLib_Dir", "Intermediate_Dir" and "Include_Path" lines.
    void loadDirectories(const BuildTarget& target);
    // Writes them back into the lines that exist.
    void storeDirectories(BuildTarget& target) const;
    void emitLinkSwitches(BuildParams& out) const;
    void emitOutputSwitches(BuildParams& out) const;

    String m_strOutputFile;
    // The name the output switch was read under, written back the same.
    String m_strOutputSwitch = "out";
    String m_strModules;
    bool m_bDebugInfo = false;
    bool m_bIncremental = false;
    bool m_bProfile = false;
    bool m_bMapFile = false;
    String m_strIgnoreLibraries;
    bool m_bIgnoreDefaultLibraries = false;
    String m_strForceSymbols;
    String m_strLibraryPath;
    int m_nOutputType = 0;
    int m_nMachine = 0;
    int m_nSubsystem = 0;
    String m_strBaseAddress;
    String m_strEntryPoint;
    String m_strStackReserve;
    String m_strStackCommit;
    String m_strVersionMajor;
    String m_strVersionMinor;
    bool m_bNoLogo = false;
    String m_strOutputBinDir;
    String m_strOutputLibDir;
    String m_strIntermediateDir;
    String m_strIncludePath;
};

class CppResourceOptions : public Extends<CppResourceOptions, DataObject>,
                           public UnknownSwitches,
                           public PreprocessorLists {
public:
    static constexpr const char* s_className = "CppResourceOptions";

    // Sets the language from a hexadecimal identifier; false (nothing changed) for one that is
    // not in the table.
    bool setLanguage(const String& text);

    void loadFrom(const BuildTarget& target, int kind);
    bool readParam(const BuildParam& param);
    bool readGnuParam(const BuildParam& param);
    // The flags, the language, the definitions, the undefined symbols, the include folders,
    // then the switches no reader took.
    void emitResourceSwitches(BuildParams& out) const;

    int m_nCompilerType = 0;
    int m_nLanguage = -1;
    bool m_bUndefineAll = false;
    bool m_bIgnoreStandardIncludes = false;
    bool m_bVerbose = false;
    bool m_bWarnings = false;
    bool m_bNullTerminate = false;
};

class CppMidlOptions : public Extends<CppMidlOptions, DataObject>,
                       public UnknownSwitches,
                       public PreprocessorLists {
public:
    static constexpr const char* s_className = "CppMidlOptions";

    // A switch without value: "nologo", "no_def_idir", "mktyplib203", "Oicf", "mac"; false for
    // any other.
    bool setMidlFlag(const String& text);

    void loadFrom(const BuildTarget& target);
    bool readParam(const BuildParam& param);
    void emitMidlSwitches(BuildParams& out) const;

    // 0 "win32", 1 "Power Mac" ("mac").
    int m_nEnvironment = 0;
    bool m_bGenerateProxy = false;
    bool m_bTypeLib = false;
    bool m_bUndefineAll = false;
    bool m_bIgnoreStandardIncludes = false;
    String m_strHeaderFile;
    String m_strClientStubFile;
    String m_strServerStubFile;
    String m_strIidFile;
    String m_strProxyFile;
    String m_strTlbFile;
    String m_strDllDataFile;
    bool m_bNoLogo = false;
};

// The line a record edits: the target's "ADD" line of the tool (not its BASE line, nor the line
// that names the tool, "LINK32=link.exe"); none when the target has none.
BuildParams* getToolLine(const BuildTarget& target, const String& tool);

// The four records of a target, read from its lines, and written back into them.
class CppTargetOptions {
public:
    // The kind is the one of the target's configuration among the settings' (0 when none has
    // its name).
    explicit CppTargetOptions(BuildTarget* target);
    CppTargetOptions(BuildTarget* target, int kind);

    int getKind() const { return m_kind; }
    BuildTarget* getTarget() const { return m_target.get(); }
    // Every line the target has gets the records' switches; the target and its project are then
    // modified. Lines the target lacks are not made.
    void store();

    Ref<CppCompileOptions> compile;
    Ref<CppLinkOptions> link;
    Ref<CppResourceOptions> resource;
    // None for a GNU target.
    Ref<CppMidlOptions> midl;

private:
    void load();
    Ref<BuildTarget> m_target;
    int m_kind = 0;
};

// The toolchain kind of the target's configuration (0 Microsoft, 1 GNU).
int toolchainKindOf(const BuildTarget& target);

} // namespace olv::build
