/*
 * Builds the option pages for compiler, linker, resource and MIDL settings and moves values
 * between their controls and an options record. Each constructor adds the controls, layout()
 * positions them, and updateData(save) copies the record to the controls when save is false and
 * back when it is true. What ties the three together is the item number: items count up from 2 in
 * the order they are added, so adding, removing or reordering one means renumbering that page's
 * layout and updateData. Choices are stored as entry indexes. The pages write straight into the
 * record they were given.
 */
#include "build/ui/CppOptionPages.h"

#include "build/ui/BuildDialogs.h"

#include "platform/ui/FileDialog.h"

#include <QLineEdit>

#include <initializer_list>
#include <limits>
#include <vector>

namespace olv::build {

using ui::DialogLayout;
using ui::JFormContainer;

namespace {

// Moves a value between a field and its item: a choice's index, a check box's flag, a text.
void exchange(DialogLayout& page, int item, int& field, bool save)
{
    if (save)
        field = page.getSel(item);
    else
        page.setSel(item, field);
}

// The field's type picks the overload. A bool cannot bind to int&, so a check box field can never
// end up in the choice version by conversion.
void exchange(DialogLayout& page, int item, bool& field, bool save)
{
    if (save)
        field = page.getBoolean(item);
    else
        page.setBoolean(item, field);
}

void exchange(DialogLayout& page, int item, String& field, bool save)
{
    if (save)
        field = page.getText(item);
    else
        page.setText(item, field);
}

// The "Custom options:" text; loaded, it is taken back as the control shows it.
void exchangeCustom(DialogLayout& page, int item, UnknownSwitches& record, bool save)
{
    // Takes the UnknownSwitches part, which compile and link options both have, so one helper
    // serves the pages of either kind. On loading, the text has to be set before it is read back,
    // and the record is written to even though save is false.
    exchange(page, item, record.m_strCustomOptions, save);
    if (!save)
        record.setShownText(page.getText(item));
}

// The position of an entry is the value stored in the record: in {"None", "Single-Threaded",
// "Multithreaded"} the last one is stored as 2. New entries therefore go at the end, since one put
// in the middle changes the meaning of every index after it.
void addChoice(JFormContainer* form, std::initializer_list<const char*> entries)
{
    const int item = form->addChoice();
    for (const char* entry : entries)
        form->add(item, entry);
}

// Each item below the one before it, with the gaps in order.
void stack(JFormContainer* form, int first, std::initializer_list<int> gaps)
{
    // stack(form, 2, {1, 4}) puts item 3 below item 2 with gap 1, then item 4 below item 3 with
    // gap 4. It works only for consecutive item numbers, and n gaps place n items after the first,
    // which must already have its position.
    int item = first;
    for (const int gap : gaps) {
        form->alignBelow(item + 1, item, gap);
        ++item;
    }
}

// Every page starts at item 2 and ends with OK and Cancel.
void startLayout(JFormContainer* form)
{
    // Item 2 is the anchor from which the other items are placed, directly or through a chain of
    // neighbours, so this has to run before any alignment.
    form->setDefaultBounds(2);
}

} // namespace

// Adds a text field without the usual length limit and returns its item number. QLineEdit stops at
// 32767 characters by default and cuts longer text when it is set, so a long list of paths or
// symbols would come back shortened on the next save.
int addLongTextField(JFormContainer* form, int columns)
{
    const int item = form->addTextField(columns);
    // The cast gives null if the item's widget is not a QLineEdit; the field then keeps the limit
    // it has.
    if (auto* field = qobject_cast<QLineEdit*>(form->getItemWidget(item)))
        field->setMaxLength(std::numeric_limits<int>::max());
    return item;
}

// Opens the folder dialog with the field's present text. An accepted folder replaces that whole
// text; with any result other than 1 the field stays as it was. Only the control changes here, and
// the record follows when updateData(true) runs.
void browseFolderInto(DialogLayout& dialog, int field)
{
    ui::DirDialog folders(dialog.getText(field));
    if (folders.doModal() == 1)
        dialog.setText(field, folders.getDirectory());
}

// --- Code Generation ----------------------------------------------------------------------

Dlg_CppCodeGeneration::Dlg_CppCodeGeneration(CppCompileOptions* options)
    : OptionPage(options, "Code Generation")
{
    // Labels take the even items 2 to 8 and their choices the odd items 3 to 9.
    JFormContainer* form = getContainer();
    form->addLabel("Processor:");
    addChoice(form,
              {"Blend*", "80386", "80486", "Pentium", "Pentium Pro, II and III", "Pentium 4 or Athlon"});
    form->addLabel("Use run-time library:");
    addChoice(form, {"None", "Single-Threaded", "Multithreaded", "Multithreaded DLL", "Debug Single-Threaded",
                     "Debug Multithreaded", "Debug Multithreaded DLL"});
    form->addLabel("Calling convention:");
    addChoice(form, {"__cdecl", "__fastcall", "__stdcall"});
    form->addLabel("Struct member alignment:");
    // The index is the power of two of the alignment: 0 is 1 byte, 3 is 8 bytes and 4 is 16 bytes.
    addChoice(form, {"1 Byte", "2 Bytes", "4 Bytes", "8 Bytes*", "16 Bytes"});
}

// Makes a grid of two by two choices. In the right column the choice is placed first, beside its
// left neighbour, and its label is then put above it, so alignRight for 5 and 9 must come before
// alignAbove for 4 and 8.
void Dlg_CppCodeGeneration::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    form->alignBelow(3, 2, 1);
    form->alignRight(5, 3, 12);
    form->alignAbove(4, 5, 1);
    form->alignBelow(6, 3, 4);
    form->alignBelow(7, 6, 1);
    form->alignRight(9, 7, 12);
    form->alignAbove(8, 9, 1);
    for (const int choice : {3, 5, 7, 9})
        form->setItemSize(choice, 128, -1);
    placeOkCancel(form);
}

// A page may have no record; then nothing is copied in either direction and the call still
// succeeds. The same holds for every updateData here. None of them returns false, so text reaches
// the record as typed, without a check of its form.
bool Dlg_CppCodeGeneration::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_nProcessor, save);
        exchange(*this, 5, m_options->m_nRuntimeLibrary, save);
        exchange(*this, 7, m_options->m_nCallingConvention, save);
        exchange(*this, 9, m_options->m_nStructAlignment, save);
    }
    return true;
}

// --- C++ Language -------------------------------------------------------------------------

Dlg_CppLanguage::Dlg_CppLanguage(CppCompileOptions* options) : OptionPage(options, "C++ Language")
{
    // The six boxes become items 2 to 7 in the order of this list, and updateData pairs them with
    // their flags by those numbers.
    JFormContainer* form = getContainer();
    for (const char* text : {"Enable C++ Exception Handling", "Enable Run-Time Type Information (RTTI)",
                             "Disable construction displacements", "Disable language extensions",
                             "Enable function-level linking", "Eliminate duplicate strings"})
        form->addCheckbox(text);
}

void Dlg_CppLanguage::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // Five gaps for items 3 to 7; the wider 16 sets the first three boxes apart from the last
    // three.
    stack(form, 2, {8, 8, 16, 8, 8});
    placeOkCancel(form);
}

bool Dlg_CppLanguage::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 2, m_options->m_bExceptionHandling, save);
        exchange(*this, 3, m_options->m_bRtti, save);
        exchange(*this, 4, m_options->m_bDisableConstructionDisplacements, save);
        exchange(*this, 5, m_options->m_bDisableLanguageExtensions, save);
        exchange(*this, 6, m_options->m_bFunctionLevelLinking, save);
        exchange(*this, 7, m_options->m_bEliminateDuplicateStrings, save);
    }
    return true;
}

// --- Customize ----------------------------------------------------------------------------

Dlg_CppCustomize::Dlg_CppCustomize(CppCompileOptions* options) : OptionPage(options, "Customize")
{
    JFormContainer* form = getContainer();
    // The stored index equals the level number: "None" is 0 and "Level 3" is 3. An entry added
    // before the levels would break that match.
    form->addLabel("Warning level:");
    // "Level 5" gives the level read from "W5" a place of its own.
    addChoice(form, {"None", "Level 1*", "Level 2", "Level 3", "Level 4", "Level 5"});
    form->addCheckbox("Warnings as errors");
    form->addCheckbox("Enable minimal rebuild");
    form->addCheckbox("Enable incremental compilation");
    form->addCheckbox("Suppress startup banner and information messages");
    form->addLabel("Custom options:");
    form->addTextArea(5, 40);
}

void Dlg_CppCustomize::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // Seven gaps carry the stack from the label at item 2 to the text area at item 9, with the
    // four check boxes at 4 to 7 and the custom label at 8.
    stack(form, 2, {1, 8, 16, 8, 8, 16, 1});
    form->setItemSize(3, 96, -1);
    placeOkCancel(form);
}

bool Dlg_CppCustomize::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_nWarningLevel, save);
        exchange(*this, 4, m_options->m_bWarningsAsErrors, save);
        exchange(*this, 5, m_options->m_bMinimalRebuild, save);
        exchange(*this, 6, m_options->m_bIncrementalCompilation, save);
        exchange(*this, 7, m_options->m_bNoLogo, save);
        // ITEM_CUSTOM has to be the number of the text area, which the order of the constructor's
        // calls makes 9.
        exchangeCustom(*this, ITEM_CUSTOM, *m_options, save);
    }
    return true;
}

// --- Listing files ------------------------------------------------------------------------

Dlg_CppListing::Dlg_CppListing(CppCompileOptions* options) : OptionPage(options, "Listing files")
{
    // Items in order: the browse box 2, its label 3 and file field 4, the listing type's label 5
    // and choice 6, and the listing file's label 7 and field 8.
    JFormContainer* form = getContainer();
    form->addCheckbox("Generate browse info");
    form->addLabel("Intermediate browse info file destination:");
    addLongTextField(form, 25);
    form->addLabel("Listing file type:");
    addChoice(form, {"No-Listing", "Assembly-Only Listing", "Assembly with Machine Code",
                     "Assembly with Source Code", "Assembly, Machine Code and Source"});
    form->addLabel("Listing file name:");
    addLongTextField(form, 27);
}

void Dlg_CppListing::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // The label is indented by 12 before the field is aligned to it, so the field follows the
    // indent and both read as belonging to the check box above. Item 5 is then moved back by 12,
    // so that the items stacked below it start at the left edge again.
    form->alignBelow(3, 2, 4);
    form->moveItem(3, 12, 0);
    form->alignBelow(4, 3, 1);
    form->alignBelow(5, 4, 8);
    form->moveItem(5, -12, 0);
    stack(form, 5, {1, 8, 1});
    form->setItemSize(6, 168, -1);
    placeOkCancel(form);
}

bool Dlg_CppListing::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 2, m_options->m_bBrowseInfo, save);
        exchange(*this, 4, m_options->m_strBrowseFile, save);
        exchange(*this, 6, m_options->m_nListingType, save);
        exchange(*this, 8, m_options->m_strListingFile, save);
    }
    return true;
}

// --- Preprocessor -------------------------------------------------------------------------

Dlg_CppPreprocessor::Dlg_CppPreprocessor(CppCompileOptions* options) : OptionPage(options, "Preprocessor")
{
    // The "Undefine all symbols" box is added between its label and the text field, which makes it
    // item 5 and the field item 6. The include label, field and box follow as 7, 8 and 9.
    JFormContainer* form = getContainer();
    form->addLabel("Preprocessor definitions:");
    addLongTextField(form, 32);
    form->addLabel("Undefined symbols:");
    form->addCheckbox("Undefine all symbols");
    addLongTextField(form, 32);
    form->addLabel("Additional include directories:");
    addLongTextField(form, 32);
    form->addCheckbox("Ignore standard include paths");
}

void Dlg_CppPreprocessor::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // The run is split in two because item 5 stands beside the label at 4 and not below it. Item 6
    // therefore hangs from item 4, and the second stack goes on from 6 to 9.
    stack(form, 2, {1, 4});
    form->alignRight(5, 4, 20);
    form->alignBelow(6, 4, 1);
    stack(form, 6, {4, 1, 4});
    placeOkCancel(form);
}

bool Dlg_CppPreprocessor::updateData(bool save)
{
    if (m_options) {
        exchange(*this, ITEM_DEFINES, m_options->m_strDefines, save);
        exchange(*this, 5, m_options->m_bUndefineAll, save);
        exchange(*this, 6, m_options->m_strUndefines, save);
        exchange(*this, 8, m_options->m_strIncludeDirs, save);
        exchange(*this, 9, m_options->m_bIgnoreStandardIncludes, save);
    }
    return true;
}

// --- Precompiled headers ------------------------------------------------------------------

Dlg_CppPrecompiled::Dlg_CppPrecompiled(CppCompileOptions* options)
    : OptionPage(options, "Precompiled headers")
{
    // Items 2 and 3 are the caption and the choice, 4 and 5 the label and field of the through
    // header.
    JFormContainer* form = getContainer();
    form->addLabel("Precompiled headers:");
    // The fourth entry gives a header made with "Yc" a place of its own.
    addChoice(form, {"Not using precompiled headers", "Automatic use of precompiled headers",
                     "Use precompile header file (.pch)", "Create precompiled header file"});
    form->addLabel("Through header:");
    addLongTextField(form, 18);
}

void Dlg_CppPrecompiled::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // Here the whole column is stacked first and the indent of 16 is then given to the header's
    // label and its field separately.
    stack(form, 2, {4, 4, 4});
    form->setItemSize(3, 192, -1);
    form->moveItem(4, 16, 0);
    form->moveItem(5, 16, 0);
    placeOkCancel(form);
}

// The header name is exchanged whatever the choice says, so it is kept in the record even with
// "Not using precompiled headers" selected.
bool Dlg_CppPrecompiled::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_nPrecompiledHeaders, save);
        exchange(*this, 5, m_options->m_strThroughHeader, save);
    }
    return true;
}

// --- Optimizations ------------------------------------------------------------------------

Dlg_CppOptimizations::Dlg_CppOptimizations(CppCompileOptions* options) : OptionPage(options, "Optimizations")
{
    // Three labelled choices fill items 2 to 7, the nine boxes 8 to 16, and the frame comes last
    // as 17, although it is drawn around the boxes.
    JFormContainer* form = getContainer();
    form->addLabel("Inline function expansion:");
    addChoice(form, {"Disable*", "Only __inline", "Any suitable"});
    form->addLabel("Debug info:");
    addChoice(form, {"None", "Line numbers only", "C7 Compatible", "Program Database",
                     "Program Database for Edit and Continue"});
    form->addLabel("Optimizations:");
    addChoice(form, {"Default", "Disable(Debug)", "Minimize Space", "Maximize Speed", "Customize"});
    for (const char* text :
         {"Assume No Aliasing", "Assume Aliasing Across Function Calls", "Enable Global Optimization",
          "Generate Intrinsic Functions", "Improve Floating Point Consistency", "Favor Small Code",
          "Favor Fast Code", "Enable Frame Pointer Omission", "Enable Full Optimization"})
        form->addCheckbox(text);
    form->addStatic("Custom Optimization");
}

void Dlg_CppOptimizations::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    stack(form, 2, {1, 8, 1, 8, 1});
    for (const int choice : {3, 5, 7})
        form->setItemSize(choice, 192, -1);
    // The frame needs a position before the boxes, since they are placed from it, but its final
    // size depends on where the boxes end up. So it is placed small, the boxes are laid out, and
    // it is enlarged afterwards.
    form->alignBelow(17, 7, 12);
    // The frame starts as a caption's height; it is sized around its boxes at the end.
    const ui::Rectangle caption = form->getItemBounds(17);
    form->setItemBounds(17, {caption.x, caption.y, caption.width, 8});
    // Items 8 to 12 form the left column, five boxes, indented by 10 inside the frame.
    form->alignBelow(8, 17, 8);
    form->moveItem(8, 10, 8);
    stack(form, 8, {4, 4, 4, 4});
    // Items 13 to 16 form the right column. The distance of 64 is counted from item 8, whose
    // caption is the shortest of the left column, so it also has to leave room for the longer
    // captions below it.
    form->alignRight(13, 8, 64);
    stack(form, 13, {4, 4, 4});
    // The frame holds the two columns.
    const ui::Rectangle frame = form->getItemBounds(17);
    const ui::Rectangle right = form->getItemBounds(15);
    const ui::Rectangle bottom = form->getItemBounds(12);
    form->setItemBounds(
        17, {frame.x, frame.y, right.x + right.width + 8 - frame.x, bottom.y + bottom.height + 8 - frame.y});
    placeOkCancel(form);
}

bool Dlg_CppOptimizations::updateData(bool save)
{
    if (!m_options)
        return true;
    exchange(*this, 3, m_options->m_nInlineExpansion, save);
    exchange(*this, 5, m_options->m_nDebugInfo, save);
    exchange(*this, 7, m_options->m_nOptimization, save);
    // The order must match the captions in the constructor: flags[0] belongs to item 8 and
    // flags[8] to item 16. A swap would still compile and would store the user's tick in the wrong
    // flag.
    bool* const flags[] = {&m_options->m_bAssumeNoAliasing,        &m_options->m_bAssumeAliasingAcrossCalls,
                           &m_options->m_bGlobalOptimization,      &m_options->m_bIntrinsicFunctions,
                           &m_options->m_bImproveFloatConsistency, &m_options->m_bFavorSmallCode,
                           &m_options->m_bFavorFastCode,           &m_options->m_bFramePointerOmission,
                           &m_options->m_bFullOptimization};
    // The nine flags are exchanged for every optimization setting, not just for "Customize".
    for (int i = 0; i < 9; ++i)
        exchange(*this, 8 + i, *flags[i], save);
    return true;
}

// --- C/C++ Options (GNU) ------------------------------------------------------------------

Dlg_GnuCpp::Dlg_GnuCpp(CppCompileOptions* options) : OptionPage(options, "C/C++ Options")
{
    // This page offers nothing but free text: the label is item 2 and the text area item 3.
    JFormContainer* form = getContainer();
    form->addLabel("Custom options:");
    form->addTextArea(5, 40);
}

void Dlg_GnuCpp::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    form->alignBelow(3, 2, 1);
    placeOkCancel(form);
}

bool Dlg_GnuCpp::updateData(bool save)
{
    if (m_options)
        exchangeCustom(*this, ITEM_CUSTOM, *m_options, save);
    return true;
}

// --- General ------------------------------------------------------------------------------

Dlg_DevGeneral::Dlg_DevGeneral(CppLinkOptions* options) : OptionPage(options, "General")
{
    JFormContainer* form = getContainer();
    // Each pass adds a label, a field and a button, so the rows start at items 2, 5, 8 and 11. The
    // button gets its own item number as its action id: in the first row item is 2 and the button
    // is 4, with its field at 3.
    int item = 2;
    for (const char* label :
         {"Output Bin Directory:", "Output Lib Directory:", "Intermediate Directory:", "Include Path:"}) {
        form->addLabel(label);
        addLongTextField(form, 32);
        form->addButton("...", false, item + 2);
        item += 3;
    }
}

void Dlg_DevGeneral::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    for (int label = 2; label <= 11; label += 3) {
        // The first label already has its place from startLayout. Each later one goes below the
        // field of the row before, which is two items back: label 5 goes below field 3.
        if (label > 2)
            form->alignBelow(label, label - 2, 4);
        form->alignBelow(label + 1, label, 1);
        form->alignRight(label + 2, label + 1, 4);
        form->setItemSize(label + 2, 16, 13);
    }
    placeOkCancel(form);
}

bool Dlg_DevGeneral::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_strOutputBinDir, save);
        exchange(*this, 6, m_options->m_strOutputLibDir, save);
        exchange(*this, 9, m_options->m_strIntermediateDir, save);
        exchange(*this, ITEM_INCLUDE_PATH, m_options->m_strIncludePath, save);
    }
    return true;
}

// The button ids are 4, 7, 10 and 13, and the field to fill is the item just before the button, so
// id 7 fills field 6. Other ids do nothing here. A further row needs its button id added to this
// test.
void Dlg_DevGeneral::processAction(int actionId)
{
    if (actionId == 4 || actionId == 7 || actionId == 10 || actionId == 13)
        browseFolderInto(*this, actionId - 1);
}

// --- Link General -------------------------------------------------------------------------

Dlg_LinkGeneral::Dlg_LinkGeneral(CppLinkOptions* options) : OptionPage(options, "Link General")
{
    // Two labelled fields take items 2 to 5, the four boxes 6 to 9, and the custom text 10 and 11.
    JFormContainer* form = getContainer();
    form->addLabel("Output file name:");
    addLongTextField(form, 32);
    form->addLabel("Object/library modules:");
    addLongTextField(form, 32);
    form->addCheckbox("Generate debug info");
    form->addCheckbox("Link Incrementally");
    form->addCheckbox("Enable profiling");
    form->addCheckbox("Generate map file");
    form->addLabel("Custom options:");
    form->addTextArea(5, 40);
}

void Dlg_LinkGeneral::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // The stack ends at item 8, since the fourth box stands to the right of the first one. The
    // custom label is then placed below item 8, the lowest box.
    stack(form, 2, {1, 4, 1, 8, 4, 4});
    form->alignRight(9, 6, 12);
    form->alignBelow(10, 8, 16);
    form->alignBelow(11, 10, 1);
    placeOkCancel(form);
}

bool Dlg_LinkGeneral::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_strOutputFile, save);
        exchange(*this, 5, m_options->m_strModules, save);
        exchange(*this, 6, m_options->m_bDebugInfo, save);
        exchange(*this, 7, m_options->m_bIncremental, save);
        exchange(*this, 8, m_options->m_bProfile, save);
        exchange(*this, 9, m_options->m_bMapFile, save);
        exchangeCustom(*this, ITEM_CUSTOM, *m_options, save);
    }
    return true;
}

// --- Link Input ---------------------------------------------------------------------------

Dlg_LinkInput::Dlg_LinkInput(CppLinkOptions* options) : OptionPage(options, "Link Input")
{
    // The check box is item 3 and stands between the label and its field, so the field for the
    // ignored libraries is item 4.
    JFormContainer* form = getContainer();
    form->addLabel("Ignore libraries:");
    form->addCheckbox("Ignore all default libraries");
    addLongTextField(form, 32);
    form->addLabel("Force symbol references:");
    addLongTextField(form, 32);
    form->addLabel("Additional library path:");
    addLongTextField(form, 32);
}

void Dlg_LinkInput::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    // The box goes beside the label and the field below the label; from the field at 4 on, the
    // rest is a plain column down to 8.
    form->alignRight(3, 2, 20);
    form->alignBelow(4, 2, 1);
    stack(form, 4, {4, 1, 4, 1});
    placeOkCancel(form);
}

bool Dlg_LinkInput::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_bIgnoreDefaultLibraries, save);
        exchange(*this, 4, m_options->m_strIgnoreLibraries, save);
        exchange(*this, 6, m_options->m_strForceSymbols, save);
        exchange(*this, 8, m_options->m_strLibraryPath, save);
    }
    return true;
}

// --- Link Output --------------------------------------------------------------------------

Dlg_LinkOutput::Dlg_LinkOutput(CppLinkOptions* options) : OptionPage(options, "Link Output")
{
    // Captions and fields alternate up to item 11. Then come two groups of five, starting with the
    // frames at 12 and 17: a frame, a label, a field, a label, a field.
    JFormContainer* form = getContainer();
    form->addLabel("Output type:");
    addChoice(form, {"exe", "dll", "vxd", "lib"});
    form->addLabel("Machine:");
    // The stored machine index is a position in machineNames(), so this list must be filled in
    // that order and without gaps.
    const int machine = form->addChoice();
    for (const String& word : machineNames())
        form->add(machine, word);
    form->addLabel("Subsystem:");
    // subsystemNames() gives the number of entries and subsystemCaption(i) the text shown; the
    // index i is what the record keeps.
    const int subsystem = form->addChoice();
    for (int i = 0; i < subsystemNames().size(); ++i)
        form->add(subsystem, subsystemCaption(i));
    form->addLabel("Base address:");
    addLongTextField(form, 13);
    form->addLabel("Entry-point symbol:");
    addLongTextField(form, 13);
    form->addStatic("Stack allocations:");
    form->addLabel("Reserve:");
    addLongTextField(form, 12);
    form->addLabel("Commit:");
    addLongTextField(form, 12);
    form->addStatic("Version information:");
    form->addLabel("Major:");
    addLongTextField(form, 12);
    form->addLabel("Minor:");
    addLongTextField(form, 12);
}

void Dlg_LinkOutput::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    form->alignBelow(3, 2, 1);
    form->alignRight(5, 3, 8);
    form->alignAbove(4, 5, 1);
    form->setItemSize(3, 80, -1);
    form->setItemSize(5, 80, -1);
    form->alignBelow(6, 3, 4);
    form->alignBelow(7, 6, 1);
    form->setItemSize(7, 168, -1);
    form->alignBelow(8, 7, 4);
    form->alignBelow(9, 8, 1);
    form->alignRight(11, 9, 8);
    form->alignAbove(10, 11, 1);
    // The two frames, each with a pair of labelled fields inside.
    int below = 9;
    // Both groups have the same inner order, so offsets from the frame are enough: +1 and +2 are
    // the left label and field, +3 and +4 the right ones. For frame 12 these are 13 to 16, for
    // frame 17 they are 18 to 21.
    for (const int frame : {12, 17}) {
        form->alignBelow(frame, below, 8);
        const ui::Rectangle box = form->getItemBounds(frame);
        // The fixed size has to be set before the next pass, because the second frame is placed
        // below the first. With the frame at (8, 100) its left label goes to (16, 110), inside the
        // border, keeping its own size.
        form->setItemBounds(frame, {box.x, box.y, 176, 40});
        const ui::Rectangle label = form->getItemBounds(frame + 1);
        form->setItemBounds(frame + 1, {box.x + 8, box.y + 10, label.width, label.height});
        form->alignBelow(frame + 2, frame + 1, 1);
        form->alignRight(frame + 4, frame + 2, 8);
        form->alignAbove(frame + 3, frame + 4, 1);
        below = frame;
    }
    placeOkCancel(form);
}

// Addresses, stack sizes and version numbers are kept as text and not parsed here. The three
// choices are checked after the exchange, on loading as well as on saving, so a negative index
// does not stay in the record; 0 stands for the first entry, such as "exe" for the output type.
bool Dlg_LinkOutput::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_nOutputType, save);
        exchange(*this, ITEM_MACHINE, m_options->m_nMachine, save);
        exchange(*this, ITEM_SUBSYSTEM, m_options->m_nSubsystem, save);
        exchange(*this, 9, m_options->m_strBaseAddress, save);
        exchange(*this, 11, m_options->m_strEntryPoint, save);
        exchange(*this, 14, m_options->m_strStackReserve, save);
        exchange(*this, 16, m_options->m_strStackCommit, save);
        exchange(*this, 19, m_options->m_strVersionMajor, save);
        exchange(*this, 21, m_options->m_strVersionMinor, save);
        // No entry chosen is the default.
        for (int* index : {&m_options->m_nOutputType, &m_options->m_nMachine, &m_options->m_nSubsystem})
            if (*index < 0)
                *index = 0;
    }
    return true;
}

// --- Link (GNU) ---------------------------------------------------------------------------

Dlg_GnuLink::Dlg_GnuLink(CppLinkOptions* options) : OptionPage(options, "Link")
{
    // Three pairs of a label and its control make items 2 to 7, and the last, the text area, is
    // the item 7 that updateData passes to exchangeCustom.
    JFormContainer* form = getContainer();
    form->addLabel("Output file name:");
    addLongTextField(form, 40);
    form->addLabel("Object/library modules:");
    addLongTextField(form, 40);
    form->addLabel("Custom options:");
    form->addTextArea(5, 40);
}

void Dlg_GnuLink::layout()
{
    JFormContainer* form = getContainer();
    startLayout(form);
    stack(form, 2, {1, 4, 1, 16, 1});
    placeOkCancel(form);
}

bool Dlg_GnuLink::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_strOutputFile, save);
        exchange(*this, 5, m_options->m_strModules, save);
        exchangeCustom(*this, 7, *m_options, save);
    }
    return true;
}

// --- Resources and MIDL -------------------------------------------------------------------

namespace {

// Items 2 to 11 of the Resources and MIDL pages: a choice, then the three lists and two flags.
void addListItems(JFormContainer* form, const char* choiceLabel, const std::vector<String>& choices,
                  const char* includeLabel)
{
    // The item numbers used by layoutListItems and exchangeListItems come from the order of these
    // calls, so the three must change together. The helper must also be called on an empty form,
    // or the choice would not become item 3.
    form->addLabel(choiceLabel);
    const int choice = form->addChoice();
    for (const String& entry : choices)
        form->add(choice, entry);
    form->addLabel("Preprocessor definitions:");
    addLongTextField(form, 32);
    form->addLabel("Undefined symbols:");
    form->addCheckbox("Undefine all symbols");
    addLongTextField(form, 32);
    form->addLabel(includeLabel);
    addLongTextField(form, 32);
    form->addCheckbox("Ignore standard include paths");
}

// Places items 2 to 11 and leaves OK and Cancel to the caller, because the MIDL page has more
// items to add below.
void layoutListItems(JFormContainer* form)
{
    startLayout(form);
    stack(form, 2, {1, 4, 1, 4});
    form->alignRight(7, 6, 20);
    form->alignBelow(8, 6, 1);
    stack(form, 8, {4, 1, 4});
}

// A template, so it accepts any record that has these five fields by name. It leaves out the
// choice at item 3, which is a different field in each record; the caller exchanges that one
// itself.
template <class Record>
void exchangeListItems(DialogLayout& page, Record& options, bool save)
{
    exchange(page, 5, options.m_strDefines, save);
    exchange(page, 7, options.m_bUndefineAll, save);
    exchange(page, 8, options.m_strUndefines, save);
    exchange(page, 10, options.m_strIncludeDirs, save);
    exchange(page, 11, options.m_bIgnoreStandardIncludes, save);
}

} // namespace

Dlg_Resources::Dlg_Resources(CppResourceOptions* options) : OptionPage(options, "Resources")
{
    // The position in the list is the stored language index, so the names are added in
    // languageName's own order from 0 to kLanguageCount - 1.
    std::vector<String> languages;
    for (int i = 0; i < kLanguageCount; ++i)
        languages.emplace_back(languageName(i));
    addListItems(getContainer(), "Language:", languages, "Additional resource include directories:");
}

void Dlg_Resources::layout()
{
    JFormContainer* form = getContainer();
    layoutListItems(form);
    placeOkCancel(form);
}

bool Dlg_Resources::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_nLanguage, save);
        exchangeListItems(*this, *m_options, save);
    }
    return true;
}

Dlg_Midl::Dlg_Midl(CppMidlOptions* options) : OptionPage(options, "MIDL")
{
    JFormContainer* form = getContainer();
    // The shared items end at 11, which makes the three boxes added next items 12, 13 and 14.
    addListItems(form, "Environment:", {"win32", "Power Mac"}, "Additional include directories:");
    form->addCheckbox("Nologo");
    form->addCheckbox("TypeLib");
    form->addCheckbox("Generate proxy");
}

void Dlg_Midl::layout()
{
    JFormContainer* form = getContainer();
    layoutListItems(form);
    form->alignBelow(12, 11, 8);
    stack(form, 12, {2, 2});
    placeOkCancel(form);
}

bool Dlg_Midl::updateData(bool save)
{
    if (m_options) {
        exchange(*this, 3, m_options->m_nEnvironment, save);
        // Runs only on saving: if no entry was chosen the index is negative, and the record gets
        // 0, "win32".
        if (save && m_options->m_nEnvironment < 0)
            m_options->m_nEnvironment = 0;
        exchangeListItems(*this, *m_options, save);
        exchange(*this, 12, m_options->m_bNoLogo, save);
        exchange(*this, 13, m_options->m_bTypeLib, save);
        exchange(*this, 14, m_options->m_bGenerateProxy, save);
    }
    return true;
}

// A new page class belongs in this list and among the explicit instantiations at the end.
void registerOptionPageClasses()
{
    registerClass<Dlg_CppCodeGeneration>();
    registerClass<Dlg_CppLanguage>();
    registerClass<Dlg_CppCustomize>();
    registerClass<Dlg_CppListing>();
    registerClass<Dlg_CppPreprocessor>();
    registerClass<Dlg_CppPrecompiled>();
    registerClass<Dlg_CppOptimizations>();
    registerClass<Dlg_LinkGeneral>();
    registerClass<Dlg_LinkInput>();
    registerClass<Dlg_LinkOutput>();
    registerClass<Dlg_DevGeneral>();
    registerClass<Dlg_Resources>();
    registerClass<Dlg_Midl>();
    registerClass<Dlg_GnuCpp>();
    registerClass<Dlg_GnuLink>();
}

} // namespace olv::build

// These explicit instantiations place the ClassRecord members of each page in this translation
// unit. They stand outside olv::build because a class template is instantiated explicitly from a
// namespace that encloses it.
template class olv::ClassRecord<olv::build::Dlg_CppCodeGeneration>;
template class olv::ClassRecord<olv::build::Dlg_CppLanguage>;
template class olv::ClassRecord<olv::build::Dlg_CppCustomize>;
template class olv::ClassRecord<olv::build::Dlg_CppListing>;
template class olv::ClassRecord<olv::build::Dlg_CppPreprocessor>;
template class olv::ClassRecord<olv::build::Dlg_CppPrecompiled>;
template class olv::ClassRecord<olv::build::Dlg_CppOptimizations>;
template class olv::ClassRecord<olv::build::Dlg_GnuCpp>;
template class olv::ClassRecord<olv::build::Dlg_DevGeneral>;
template class olv::ClassRecord<olv::build::Dlg_LinkGeneral>;
template class olv::ClassRecord<olv::build::Dlg_LinkInput>;
template class olv::ClassRecord<olv::build::Dlg_LinkOutput>;
template class olv::ClassRecord<olv::build::Dlg_GnuLink>;
template class olv::ClassRecord<olv::build::Dlg_Resources>;
template class olv::ClassRecord<olv::build::Dlg_Midl>;
