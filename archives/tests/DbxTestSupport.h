// What the mailbox tests share: parsing generated mailboxes, reading a message file whole,
// and finding nodes of the structure view by their captions.
#pragma once

#include "archives/DbxFileSet.h"
#include "archives/DbxMessage.h"
#include "archives/ObjectDbx.h"
#include "archives/tests/DbxFixtures.h"
#include "archives/tests/GzipTarFixtures.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/ObjectProps.h"

#include <string>
#include <vector>

namespace olv::archives::testing {

inline Ref<ObjectDbx> parseDbx(const DbxFileBytes& bytes, const String& name = "t.dbx")
{
    return ref_cast<ObjectDbx>(parseBytes<ParserDbx>(bytes, name));
}

inline Ref<ObjectByteArray> viewDbx(const DbxFileBytes& bytes, const String& name = "t.dbx")
{
    return ref_cast<ObjectByteArray>(parseBytes<ViewerDbx>(bytes, name));
}

// The message file of that number in the mailbox's folder.
inline workspace::DataFile* messageFile(ObjectDbx& mailbox, int number)
{
    return mailbox.getRootFileSet()->findDataFileExactly("e-mail" + String::valueOf(number) + ".mail");
}

inline std::string readMessage(workspace::DataFile* file)
{
    Ref<InputStream> in = file->openInputStream();
    const std::vector<std::uint8_t> bytes = readAll(*in);
    return std::string(bytes.begin(), bytes.end());
}

// Every message's text, by number.
inline std::vector<std::string> messageTexts(ObjectDbx& mailbox)
{
    std::vector<std::string> texts;
    for (int n = 0; n < mailbox.getMessages()->size(); ++n)
        texts.push_back(readMessage(messageFile(mailbox, n)));
    return texts;
}

// The children of a node whose caption is `name`.
inline std::vector<Object*> childrenNamed(const VectorObject* node, const std::string& name)
{
    std::vector<Object*> out;
    for (int i = 0; i < node->size(); ++i)
        if (node->get(i)->toString().str() == name)
            out.push_back(node->get(i));
    return out;
}

// The value text of the property `name` among a node's children, "" without one.
inline std::string propertyOf(const VectorObject* node, const std::string& name)
{
    for (int i = 0; i < node->size(); ++i)
        if (auto* prop = dynamic_cast<ObjectProp*>(node->get(i)); prop && prop->getName().str() == name)
            return prop->getValueText().str();
    return std::string();
}

// The texts of the lines (plain strings) among a node's children, and below it.
inline void linesBelow(const VectorObject* node, std::vector<std::string>& out)
{
    for (int i = 0; i < node->size(); ++i) {
        Object* child = node->get(i);
        if (auto* text = dynamic_cast<ObjectString*>(child))
            out.push_back(text->getString().str());
        else if (auto* vector = dynamic_cast<VectorObject*>(child))
            linesBelow(vector, out);
    }
}

} // namespace olv::archives::testing
