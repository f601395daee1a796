// libFuzzer entry: parses the input as Visual Basic and walks the preview of every form, user
// control and control class in it into a checking sink, the headless stand-in for the live
// form. Each call must name an item of the container being filled, sizes are never negative and
// frames close as they open; a crash, a hang or runaway memory stops the fuzzer too.
#include "languages/fuzz/VbFuzzInput.h"
#include "languages/vb/VbFormBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace olv;

class CheckingSink : public languages::VbFormSink {
public:
    void setTitle(const String&) override {}
    void setClientSize(int width, int height) override { check(width > 0 && height > 0); }
    int addItem(Kind, const String&) override { return m_items.back()++; }
    void setText(int item, const String&) override { checkItem(item); }
    void setEnabled(int item, bool) override { checkItem(item); }
    void setBounds(int item, int, int, int width, int height) override
    {
        checkItem(item);
        check(width >= 0 && height >= 0);
    }
    void beginFrame(int item) override
    {
        checkItem(item);
        m_items.push_back(0);
    }
    void endFrame() override
    {
        check(m_items.size() > 1);
        m_items.pop_back();
    }
    bool closed() const { return m_items.size() == 1; }

private:
    static void check(bool condition)
    {
        if (!condition)
            std::abort();
    }
    void checkItem(int item) const { check(item >= 0 && item < m_items.back()); }

    // The item count of the form and of each frame being filled.
    std::vector<int> m_items{0};
};

void walkEach(Object* object)
{
    auto* block = asKindOf<codemodel::ObjectBlock>(object);
    if (!block)
        return;
    if (asKindOf<languages::ClassVB>(block)) {
        CheckingSink sink;
        const bool walked = languages::VbFormBuilder(sink, {96, 120}).build(block);
        if (walked != languages::VbFormBuilder::canBuild(block) || !sink.closed())
            std::abort();
    }
    for (int i = 0; i < block->getChildCount(); ++i)
        if (asKindOf<languages::ClassVB>(block->getChild(i)))
            walkEach(block->getChild(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = languages::fuzz::parseFuzzInput(data, size);
    auto* root = asKindOf<codemodel::ObjectBlock>(input.file.get());
    for (int i = 0; root && i < root->getChildCount(); ++i)
        walkEach(root->getChild(i));
    return 0;
}
