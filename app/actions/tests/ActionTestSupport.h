// Shared by the action tests: an action whose answers a test sets, and the project log drawn
// as indented lines with the timings taken out.
#pragma once

#include "app/actions/ActionRegistry.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace olv::app::testing {

class TestAction : public Extends<TestAction, CodeObject, IObjectAction> {
public:
    static constexpr const char* s_className = "TestAction";
    using Body = std::function<Ref<Object>(ActionContext&)>;
    using Claim = std::function<int(ActionContext&)>;

    TestAction(String name, Body body, bool cacheable = false, Claim claim = {})
        : m_name(std::move(name)), m_body(std::move(body)), m_cacheable(cacheable), m_claim(std::move(claim))
    {}
    String getName() override { return m_name; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(ActionContext&) override { return m_cacheable; }
    int canHandle(ActionContext& context) override { return m_claim ? m_claim(context) : 1; }
    Ref<Object> perform(ActionContext& context) override
    {
        ++calls;
        return m_body ? m_body(context) : nullptr;
    }

    std::atomic<int> calls{0};

private:
    String m_name;
    Body m_body;
    bool m_cacheable;
    Claim m_claim;
};

// " (12 ms)" becomes " (ms)", so that lines compare whatever the run took.
inline std::string withoutTimings(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(" (", at);
        if (open == std::string::npos)
            break;
        std::size_t digits = open + 2;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        const bool timing = digits > open + 2 && text.compare(digits, 4, " ms)") == 0;
        out.append(text, at, open - at);
        out += timing ? std::string(" (ms)") : text.substr(open, 2);
        at = timing ? digits + 4 : open + 2;
    }
    out.append(text, at, std::string::npos);
    return out;
}

inline void drawItems(const std::vector<Ref<LogItem>>& items, const std::string& indent,
                      std::vector<std::string>& out)
{
    for (const Ref<LogItem>& item : items) {
        out.push_back(indent + withoutTimings(item->toString().str()));
        drawItems(item->getChildren(), indent + "  ", out);
    }
}

// Each item on a line, two blanks deeper per level; " (12 ms)" reads " (ms)".
inline std::vector<std::string> logLines(const ProjectLog& log)
{
    std::vector<std::string> out;
    drawItems(log.getItems(), "", out);
    return out;
}

} // namespace olv::app::testing
