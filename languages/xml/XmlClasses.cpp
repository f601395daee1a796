/*
 * Passes each class to registerClass by type alone, one call apiece. Base classes stand before the
 * classes that build on them, such as BlockXml before PropBlockXml and EntityDef before
 * EntityAttrListDef, so a new class belongs below its base.
 */
#include "languages/xml/XmlClasses.h"

#include "languages/xml/ParserDtd.h"
#include "languages/xml/ParserXml.h"
#include "languages/xml/XmlModel.h"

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
