/*
 * Registers the classes of the markup document model, then ParserDtd and ParserXml. The model list
 * is the one registerMarkup in LanguagesClasses.cpp holds, in the same order, but the HTML
 * tokenizers and FormaterXml are not entered here; a caller that needs them registers them
 * separately.
 */
#include "languages/XmlClasses.h"

#include "languages/ParserDtd.h"
#include "languages/ParserXml.h"
#include "languages/XmlModel.h"

namespace olv::languages {

void registerXmlClasses()
{
    registerClass<ObjectXml>();
    registerClass<BlockXml>();
    registerClass<EntityDef>();
    registerClass<EntityPublicDef>();
    registerClass<EntitySystemDef>();
    registerClass<EntityNameDef>();
    registerClass<EntityValueDef>();
    registerClass<EntityAttrListDef>();
    registerClass<AttributeDef>();
    registerClass<ElementContentDef>();
    registerClass<ElementDef>();
    registerClass<ObjectText>();
    registerClass<ObjectScript>();
    registerClass<XmlAttribute>();
    registerClass<PropBlockXml>();
    registerClass<XmlElement>();
    registerClass<HtmlDocument>();
    registerClass<ParserDtd>();
    registerClass<ParserXml>();
}

} // namespace olv::languages
