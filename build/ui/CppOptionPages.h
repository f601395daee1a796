// The pages of "C++ Target Compiler Options": each a form for one option record (CppOptions.h),
// its items numbered from 2 after OK and Cancel, moving its values between the record and the
// items. Every page can be made by class name without a record; it then shows its defaults
// and keeps nothing.
#pragma once

#include "build/CppOptions.h"

#include "platform/ui/DialogLayout.h"

namespace olv::build {

// A page for a record of type Record, titled.
template <class Self, class Record>
class OptionPage : public Extends<Self, ui::DialogLayout> {
public:
    OptionPage(Record* options, const char* title) : m_options(options)
    {
        this->setTitle(title);
        this->getContainer()->addOkCancelButtons();
    }
    Record* getOptions() const { return m_options; }

protected:
    Record* m_options;
};

// "Code Generation": processor, run-time library, calling convention, struct alignment.
class Dlg_CppCodeGeneration : public OptionPage<Dlg_CppCodeGeneration, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppCodeGeneration";
    Dlg_CppCodeGeneration() : Dlg_CppCodeGeneration(nullptr) {}
    explicit Dlg_CppCodeGeneration(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "C++ Language": six check boxes.
class Dlg_CppLanguage : public OptionPage<Dlg_CppLanguage, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppLanguage";
    Dlg_CppLanguage() : Dlg_CppLanguage(nullptr) {}
    explicit Dlg_CppLanguage(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Customize": warning level, four check boxes and "Custom options:".
class Dlg_CppCustomize : public OptionPage<Dlg_CppCustomize, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppCustomize";
    static constexpr int ITEM_CUSTOM = 9;
    Dlg_CppCustomize() : Dlg_CppCustomize(nullptr) {}
    explicit Dlg_CppCustomize(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Listing files": browse information and the listing.
class Dlg_CppListing : public OptionPage<Dlg_CppListing, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppListing";
    Dlg_CppListing() : Dlg_CppListing(nullptr) {}
    explicit Dlg_CppListing(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Preprocessor": definitions, undefined symbols, include folders.
class Dlg_CppPreprocessor : public OptionPage<Dlg_CppPreprocessor, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppPreprocessor";
    static constexpr int ITEM_DEFINES = 3;
    Dlg_CppPreprocessor() : Dlg_CppPreprocessor(nullptr) {}
    explicit Dlg_CppPreprocessor(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Precompiled headers": the use and the header.
class Dlg_CppPrecompiled : public OptionPage<Dlg_CppPrecompiled, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppPrecompiled";
    Dlg_CppPrecompiled() : Dlg_CppPrecompiled(nullptr) {}
    explicit Dlg_CppPrecompiled(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Optimizations": inlining, debug information, the optimization and its custom flags.
class Dlg_CppOptimizations : public OptionPage<Dlg_CppOptimizations, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_CppOptimizations";
    Dlg_CppOptimizations() : Dlg_CppOptimizations(nullptr) {}
    explicit Dlg_CppOptimizations(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "C/C++ Options" of a GNU target: the compiler's switches as text.
class Dlg_GnuCpp : public OptionPage<Dlg_GnuCpp, CppCompileOptions> {
public:
    static constexpr const char* s_className = "Dlg_GnuCpp";
    static constexpr int ITEM_CUSTOM = 3;
    Dlg_GnuCpp() : Dlg_GnuCpp(nullptr) {}
    explicit Dlg_GnuCpp(CppCompileOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "General": the target's four folders, each with a "..." button that picks a folder.
class Dlg_DevGeneral : public OptionPage<Dlg_DevGeneral, CppLinkOptions> {
public:
    static constexpr const char* s_className = "Dlg_DevGeneral";
    static constexpr int ITEM_OUTPUT_BIN = 3, ITEM_INCLUDE_PATH = 12;
    Dlg_DevGeneral() : Dlg_DevGeneral(nullptr) {}
    explicit Dlg_DevGeneral(CppLinkOptions* options);
    void layout() override;
    bool updateData(bool save) override;
    // A "..." button (action id = its item): the folder dialog starts at the field before it.
    void processAction(int actionId) override;
};

// "Link General": output, modules, four check boxes and "Custom options:".
class Dlg_LinkGeneral : public OptionPage<Dlg_LinkGeneral, CppLinkOptions> {
public:
    static constexpr const char* s_className = "Dlg_LinkGeneral";
    static constexpr int ITEM_CUSTOM = 11;
    Dlg_LinkGeneral() : Dlg_LinkGeneral(nullptr) {}
    explicit Dlg_LinkGeneral(CppLinkOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Link Input": ignored libraries, forced symbols, library folders.
class Dlg_LinkInput : public OptionPage<Dlg_LinkInput, CppLinkOptions> {
public:
    static constexpr const char* s_className = "Dlg_LinkInput";
    Dlg_LinkInput() : Dlg_LinkInput(nullptr) {}
    explicit Dlg_LinkInput(CppLinkOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Link Output": output type, machine, subsystem, base, entry, stack and version.
class Dlg_LinkOutput : public OptionPage<Dlg_LinkOutput, CppLinkOptions> {
public:
    static constexpr const char* s_className = "Dlg_LinkOutput";
    static constexpr int ITEM_MACHINE = 5, ITEM_SUBSYSTEM = 7;
    Dlg_LinkOutput() : Dlg_LinkOutput(nullptr) {}
    explicit Dlg_LinkOutput(CppLinkOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Link" of a GNU target: output, modules and the linker's other switches as text.
class Dlg_GnuLink : public OptionPage<Dlg_GnuLink, CppLinkOptions> {
public:
    static constexpr const char* s_className = "Dlg_GnuLink";
    Dlg_GnuLink() : Dlg_GnuLink(nullptr) {}
    explicit Dlg_GnuLink(CppLinkOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "Resources": language, definitions, undefined symbols, include folders.
class Dlg_Resources : public OptionPage<Dlg_Resources, CppResourceOptions> {
public:
    static constexpr const char* s_className = "Dlg_Resources";
    Dlg_Resources() : Dlg_Resources(nullptr) {}
    explicit Dlg_Resources(CppResourceOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// "MIDL": the interface compiler's environment, lists and flags.
class Dlg_Midl : public OptionPage<Dlg_Midl, CppMidlOptions> {
public:
    static constexpr const char* s_className = "Dlg_Midl";
    Dlg_Midl() : Dlg_Midl(nullptr) {}
    explicit Dlg_Midl(CppMidlOptions* options);
    void layout() override;
    bool updateData(bool save) override;
};

// A text field that holds a value of any length (a line edit keeps 32,767 characters else).
int addLongTextField(ui::JFormContainer* form, int columns);
// A folder dialog starting at the field's text; on OK the field takes the folder.
void browseFolderInto(ui::DialogLayout& dialog, int field);

void registerOptionPageClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Dlg_CppCodeGeneration>;
extern template class olv::ClassRecord<olv::build::Dlg_CppLanguage>;
extern template class olv::ClassRecord<olv::build::Dlg_CppCustomize>;
extern template class olv::ClassRecord<olv::build::Dlg_CppListing>;
extern template class olv::ClassRecord<olv::build::Dlg_CppPreprocessor>;
extern template class olv::ClassRecord<olv::build::Dlg_CppPrecompiled>;
extern template class olv::ClassRecord<olv::build::Dlg_CppOptimizations>;
extern template class olv::ClassRecord<olv::build::Dlg_GnuCpp>;
extern template class olv::ClassRecord<olv::build::Dlg_DevGeneral>;
extern template class olv::ClassRecord<olv::build::Dlg_LinkGeneral>;
extern template class olv::ClassRecord<olv::build::Dlg_LinkInput>;
extern template class olv::ClassRecord<olv::build::Dlg_LinkOutput>;
extern template class olv::ClassRecord<olv::build::Dlg_GnuLink>;
extern template class olv::ClassRecord<olv::build::Dlg_Resources>;
extern template class olv::ClassRecord<olv::build::Dlg_Midl>;
