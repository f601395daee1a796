#include "native/ui/PEModelObjectUI.h"

#include "native/ui/DecompiledCodeUI.h"

#include "native/MethodScan.h"
#include "native/ObjectFilePE.h"

#include "codemodel/Statements.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"

namespace olv::native {

bool StaticObjectPEUI::hasChildren(app::ActionContext& context)
{
    auto* object = dynamic_cast<StaticObjectPE*>(context.object);
    return object && object->hasChildren();
}

Ref<VectorObject> StaticObjectPEUI::getChildren(app::ActionContext& context)
{
    auto* object = dynamic_cast<StaticObjectPE*>(context.object);
    return object ? object->getChildren() : nullptr;
}

bool VariableDataPEUI::hasChildren(app::ActionContext& context)
{
    auto* view = dynamic_cast<VariableDataPE*>(context.object);
    return view && view->hasChildren();
}

Ref<VectorObject> VariableDataPEUI::getChildren(app::ActionContext& context)
{
    auto* view = dynamic_cast<VariableDataPE*>(context.object);
    return view ? view->getChildren() : nullptr;
}

String ImageMemberUI::getCaption(app::ActionContext& context)
{
    return context.object ? context.object->toString() : String();
}

bool ImageMemberUI::hasChildren(app::ActionContext& context)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    return function && function->hasChildren();
}

namespace {

// Where the function at the address may reach: the next object's start on the pages after it,
// else the end of the code part it lies in.
std::uint32_t reachOf(const ObjectFilePE& image, std::uint32_t address)
{
    std::uint32_t end = address;
    if (const SectionRange* code = image.getCodeRange(); code && code->contains(address))
        end = code->address + code->size;
    for (const SectionRange& extra : image.getExtraCodeRanges())
        if (extra.contains(address))
            end = extra.address + extra.size;
    const auto& pages = image.getPages();
    for (auto it = pages.lower_bound(address / ObjectFilePE::kPageSize); it != pages.end(); ++it) {
        if (it->second->getFirstAddress() >= end)
            break;
        for (const Ref<Object>& object : it->second->getObjects()) {
            std::uint32_t start = 0, size = 0;
            ObjectFilePE::getAddressRange(object.get(), start, size);
            if (start > address)
                return std::min(start, end);
        }
    }
    return end;
}

// A function of an image that is not analysed yet, opened before its extent is known (an
// export or the entry point as the reader made it), is scanned on its own.
void scanWhenUnsized(MethodPE& function)
{
    ObjectFilePE* image = function.getOwner();
    if (!image || image->getAnalysisState() != ObjectFilePE::kAnalysisPending || function.getSize() != 0 ||
        function.isKindOf(&MethodPEImport::staticClass()) || !image->isCodeAddress(function.getOffset()))
        return;
    function.setSize(reachOf(*image, function.getOffset()) - function.getOffset());
    MethodScan scan(&function);
    scan.run(true);
}

// The functions a list links to, in its order.
void appendFunctions(VectorObject& children, const ObjectGroup* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->size(); ++i) {
        Object* item = list->get(i);
        if (auto* link = dynamic_cast<ObjectAggregateWeak*>(item))
            item = link->getAggregate();
        if (auto* callee = asKindOf<MethodPE>(item))
            children.add(Ref<Object>(callee));
    }
}

} // namespace

Ref<VectorObject> ImageMemberUI::getChildren(app::ActionContext& context)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    if (!function)
        return nullptr;
    scanWhenUnsized(*function);
    Ref<VectorObject> children = function->getChildren();
    // The functions it calls and jumps to, each to be opened in turn.
    if (children) {
        // The "C++" block is shown as the function's C, which needs the function.
        for (int i = 0; i < children->size(); ++i)
            if (auto* block = asKindOf<codemodel::BlockC>(children->get(i)); block && !block->getParent())
                block->setParent(function, function->getDictionary());
        appendFunctions(*children, function->getCalls());
        appendFunctions(*children, function->getExternalGotos());
    }
    return children;
}

int ImageMemberUI::getCommandState(app::ActionContext& context, const String& command)
{
    return DecompiledCodeUI::formatCommandState(context.object, command);
}

void ImageMemberUI::doCommand(app::ActionContext& context, int id)
{
    DecompiledCodeUI::doFormatCommand(context, id);
}

bool ImageCodeUI::hasChildren(app::ActionContext& context)
{
    return dynamic_cast<ObjectFilePE*>(context.object) != nullptr;
}

Ref<VectorObject> ImageCodeUI::getChildren(app::ActionContext& context)
{
    auto* image = dynamic_cast<ObjectFilePE*>(context.object);
    if (!image)
        return nullptr;
    if (image->getAnalysisState() == ObjectFilePE::kAnalysisPending) {
        WaitCursor waiting;
        image->ensureAnalyzed();
    }
    return image->getChildren();
}

void registerPEModelObjectUI(app::ObjectActions* actions)
{
    static StaticObjectPEUI staticObject;
    static VariableDataPEUI dataView;
    static ImageMemberUI members;
    static ImageCodeUI image;
    static DecompiledCodeUI decompiled;
    if (!actions)
        return;
    actions->registerObjectUI(&MethodPE::staticClass(), &members);
    actions->registerObjectUI(&VariablePE::staticClass(), &members);
    actions->registerObjectUI(&StaticObjectPE::staticClass(), &staticObject);
    actions->registerObjectUI(&VariableDataPE::staticClass(), &dataView);
    actions->registerObjectUI(&ObjectFilePE::staticClass(), &image);
    actions->registerObjectUI(&codemodel::BlockC::staticClass(), &decompiled);
}

} // namespace olv::native
