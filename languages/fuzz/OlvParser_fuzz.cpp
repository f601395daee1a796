// libFuzzer entry: parses the input as a structure-definition file and renders every object of
// the tree, every field's type, and reads every record it declares with the runtime's record
// reader over zero bytes. A parse may end with the parser's EFormat or the runtime's exception
// at the nesting bound, never with a crash, a hang or a read outside the input.
#include "languages/tests/LanguageParse.h"

#include "codemodel/Classes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace olv;

void readOverZeros(const ObjectFields& record)
{
    static const std::vector<std::uint8_t> zeros(1 << 16);
    try {
        const RecordData data(zeros, false);
        auto out = make<ObjectVector>();
        RecordReader::readRecord(record, data, zeros.data(), out.get());
        for (int i = 0; i < out->size(); ++i)
            (void)out->get(i)->toString();
    } catch (const Throwable&) {
        // A field of a type the reader does not lay out (an object by name, a data type).
    }
}

void renderAll(Object* root)
{
    std::vector<Object*> work{root};
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        (void)o->toString();
        if (auto* e = dynamic_cast<codemodel::EnumC*>(o))
            for (int i = 0; i < e->getValueCount(); ++i)
                if (Object* value = e->getValue(i))
                    (void)value->toString();
        if (auto* c = dynamic_cast<codemodel::ClassC*>(o); c && c->getFieldList()) {
            const ObjectFields& fields = *c->getFieldList();
            for (int i = 0; i < fields.getFieldCount(); ++i) {
                const ClassFieldInfo* field = fields.getField(i);
                (void)field->toString();
                if (field->getType())
                    (void)field->getType()->toString(), (void)field->getType()->getSize();
            }
            readOverZeros(fields);
        }
        if (auto* block = dynamic_cast<codemodel::ObjectBlock*>(o))
            for (int i = 0; i < block->getChildCount(); ++i)
                work.push_back(block->getChild(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<codemodel::ObjectFileC> file;
    try {
        file = languages::testing::parseOlv(text);
    } catch (const Exception&) {
        return 0;
    }
    if (file)
        renderAll(file.get());
    return 0;
}
