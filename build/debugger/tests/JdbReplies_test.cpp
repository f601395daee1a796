// jdb's replies into records, in the forms jdb 17 prints (taken from the recorded transcripts)
// and in those of old, and replies cut short or garbled.
#include "build/debugger/JdbReplies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;

// Builds a reply as the parsers take it: one String per line, without line ends, the prompt being
// an ordinary last element.
std::vector<String> lines(std::initializer_list<const char*> texts)
{
    std::vector<String> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

// Puts a bar between class and method, so that the place where the parser split the name shows in
// the result. An object of another type gives "?" rather than a crash.
std::string frame(Object* o)
{
    auto* f = dynamic_cast<CallStackItem*>(o);
    return f ? std::to_string(f->m_index) + " " + f->m_strClassName.str() + "|" + f->m_strMethodName.str() +
                   " " + f->m_strFileName.str() + ":" + std::to_string(f->m_line)
             : "?";
}

// The class ends at the last dot before the method, so p.Shapes.area splits into p.Shapes and
// area. The prompt at the end adds no frame.
TEST(JdbReplies, CallStackInBothForms)
{
    const Ref<ObjectGroup> stack =
        parseCallStack(lines({"  [1] p.Shapes.area (Shapes.java:13)", "  [2] p.Shapes.main (Shapes.java:22)",
                              "  [3] run (native method)", "  [4] Old.f (Old.java)", "main[1] "}));
    ASSERT_TRUE(stack);
    std::vector<std::string> frames;
    for (const Ref<Object>& f : *stack)
        frames.push_back(frame(f.get()));
    // A frame without "file:line" is kept with line -1. "run" has no dot, so its class is empty,
    // and of "(native method)" just the first word is taken as the file. "(Old.java)" has no colon
    // and keeps its parentheses.
    EXPECT_THAT(frames, ElementsAre("1 p.Shapes|area Shapes.java:13", "2 p.Shapes|main Shapes.java:22",
                                    "3 |run (native:-1", "4 Old|f (Old.java):-1"));
    const Ref<ObjectGroup> none = parseCallStack(lines({"No frames on the current call stack", "main[1] "}));
    ASSERT_TRUE(none) << "a reply without frames gives an empty list";
    EXPECT_TRUE(none->isEmpty());
    // Null means that nothing was answered, an empty list that jdb answered without frames;
    // callers can tell the two apart.
    EXPECT_FALSE(parseCallStack({})) << "no reply at all gives none";
}

// A "Group" line gives its name to the threads after it, up to the next such line. Name and state
// are split at a run of spaces, so the single spaces in "worker one" and "cond. waiting" stay.
TEST(JdbReplies, ThreadsOfJdb17WithGroupsNamesAndStates)
{
    // The old form is read as well: a hexadecimal id, 0x1f being 31, and a comma between name and
    // state. "(broken" has no closing parenthesis and gives no row.
    const Ref<ObjectGroup> threads = parseThreads(lines(
        {"Group system:", "  (java.lang.ref.Reference$ReferenceHandler)366 Reference Handler   running",
         "  (java.lang.ref.Finalizer$FinalizerThread)367  Finalizer           cond. waiting", "Group main:",
         "  (java.lang.Thread)1                           main                running (at breakpoint)",
         "  (java.lang.Thread)525                         worker one          sleeping",
         "  (java.lang.Thread)0x1f old, running", "  (broken", "main[1] "}));
    ASSERT_TRUE(threads);
    std::vector<std::string> rows;
    for (const Ref<Object>& o : *threads) {
        auto* t = dynamic_cast<JavaThreadData*>(o.get());
        rows.push_back(std::to_string(t->m_id) + "|" + t->m_strGroup.str() + "|" + t->m_strClassName.str() +
                       "|" + t->m_strName.str() + "|" + t->m_strState.str() + "|" + t->m_strSubState.str());
    }
    // The text in parentheses after a state goes to the sub-state, as "at breakpoint" does; the
    // other rows leave it empty.
    EXPECT_THAT(rows,
                ElementsAre("366|system|java.lang.ref.Reference$ReferenceHandler|Reference Handler|running|",
                            "367|system|java.lang.ref.Finalizer$FinalizerThread|Finalizer|cond. waiting|",
                            "1|main|java.lang.Thread|main|running|at breakpoint",
                            "525|main|java.lang.Thread|worker one|sleeping|",
                            "31|main|java.lang.Thread|old|running|"));
}

// Writes a plain value as "name=value" and an object as "name:package|class#id{fields}", calling
// itself for the fields. One string thus shows the whole tree with its types and ids, and empty
// braces mean an object that is not expanded.
std::string variable(Object* o)
{
    if (auto* v = dynamic_cast<VarDataOther*>(o))
        return v->m_varName->getQualifiedName().str() + "=" + v->m_strValue.str();
    if (auto* v = dynamic_cast<VarDataObject*>(o)) {
        std::string out = v->m_varName->getQualifiedName().str() + ":" + v->m_strTypePackage.str() + "|" +
                          v->m_strTypeClassName.str() + "#" + std::to_string(v->m_id) + "{";
        for (const Ref<Object>& f : *v->m_fields)
            out += variable(f.get()) + ";";
        return out + "}";
    }
    return "?";
}

TEST(JdbReplies, LocalsOfJdb17AndOfOld)
{
    // The two headings and the prompt give no records. For the thread the id is found although a
    // quoted name stands before it, and an array's length stays part of its class name, as in
    // "String[0]".
    const Ref<ObjectGroup> locals =
        parseLocals(lines({"Method arguments:", "args = instance of java.lang.String[0] (id=526)",
                           "Local variables:", "t = instance of java.lang.Thread(name='worker one', id=525)",
                           "s = \"a\tb c\"", "main[2] "}));
    ASSERT_TRUE(locals);
    std::vector<std::string> got;
    for (const Ref<Object>& o : *locals)
        got.push_back(variable(o.get()));
    EXPECT_THAT(got,
                ElementsAre("args:java.lang|String[0]#526{}", "t:java.lang|Thread#525{}", "s=\"a\tb c\""));

    // The old form indents its variables and has no headings; the indent does not become part of
    // the name.
    const Ref<ObjectGroup> old = parseLocals(lines({"  x = 7", "  p = instance of p.P(id=5)"}));
    ASSERT_TRUE(old);
    ASSERT_EQ(old->size(), 2);
    EXPECT_EQ(variable(old->get(0)), "x=7");
    EXPECT_EQ(variable(old->get(1)), "p:p|P#5{}") << "an object has no fields until it is expanded";
    // A class compiled without -g brings a sentence instead of variables, which is an answer with
    // nothing in it, so the list is empty and not null.
    const Ref<ObjectGroup> none = parseLocals(lines(
        {"Local variable information not available.  Compile with -g to generate variable information"}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(JdbReplies, DumpOfAnObjectStopsAtItsClosingBrace)
{
    // The header " p = {" tells neither type nor id, so package and class are empty and the id is
    // 0. The fields bring their own: int[2] has no package, and Shapes$Point is split from p.
    const Ref<VarDataBase> p = parseDump(
        lines({" p = {", "    x: 3", "    name: \"a\tb c\"", "    next: instance of p.Shapes$Point(id=519)",
               "    values: instance of int[2] (id=520)", "}", "main[1] "}));
    ASSERT_TRUE(p);
    EXPECT_EQ(variable(p.get()),
              "p:|#0{x=3;name=\"a\tb c\";next:p|Shapes$Point#519{};values:|int[2]#520{};}");
    auto* object = dynamic_cast<VarDataObject*>(p.get());
    auto* next = dynamic_cast<VarDataObject*>(object->m_fields->get(2));
    // A field knows the object it belongs to, which makes its full name one that dump understands.
    EXPECT_EQ(next->m_varName->getFullName(), "p.next");

    // The old header names type and id itself, and its fields use " = " where the newer form uses
    // a colon. What follows the brace, here y, is not a field of p.
    const Ref<VarDataBase> old = parseDump(lines({"p = instance of p.P(id=5)", "  x = 3", "}", "  y = 4"}));
    EXPECT_EQ(variable(old.get()), "p:p|P#5{x=3;}") << "the field list ends at the first \"}\"";
    // A single value comes back under the whole dotted name that was asked for. The record is a
    // temporary, but it lives until the end of the statement, long enough for variable() to read
    // it.
    EXPECT_EQ(variable(parseDump(lines({" p.name = \"a\tb c\"", "main[1] "})).get()), "p.name=\"a\tb c\"");
}

TEST(JdbReplies, AnUnknownNameGivesNoRecord)
{
    // After the error jdb still prints "nosuch = null". Read alone, that line would look like a
    // variable whose value is null, so the error before it has to decide.
    EXPECT_FALSE(parseDump(lines({"com.sun.tools.example.debug.expr.ParseException: Name unknown: nosuch",
                                  " nosuch = null", "main[1] "})));
    EXPECT_FALSE(parseDump(lines({"Name unknown: nosuch"})));
    EXPECT_FALSE(parseDump(
        lines({"com.sun.tools.example.debug.expr.ParseException: No 'this'.  In native or static method",
               " this = null"})));
    EXPECT_FALSE(parseDump({}));
}

// One stop line and what should become of it. The name ends up in the test's name, where
// GoogleTest wants only letters and digits, and no two alike.
struct StopCase {
    const char* name;
    const char* text;
    const char* parsed; // thread|class|method|line|bci, empty for no stop
};

const StopCase kStops[] = {
    {"Jdb17", "\"thread=main\", Hello.square(), line=4 bci=4", "main|Hello|square|4|4"},
    {"Jdb17Package", "\"thread=main\", p.Shapes.area(), line=13 bci=7", "main|p.Shapes|area|13|7"},
    {"OldForm", "thread=main, Hello.main, line=9, bci=25", "main|Hello|main|9|25"},
    {"NoThirdComma", "thread=main, Hello.main, line=9", ""},
    {"NoMethodComma", "thread=main, Hello.main line=9", ""},
    {"NotAStop", "VM Started: Set deferred breakpoint Hello:4", ""},
    {"LineNotANumber", "thread=t, A.f, line=x, bci=1", ""},
};

class StopLine : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopLine, BecomesASuspendedStateOrNothing)
{
    const Ref<SuspendedState> s = parseStopLine(GetParam().text);
    // No state becomes the empty string, so the accepted and the refused lines are checked by the
    // same comparison.
    const std::string got = s ? s->m_strThreadName.str() + "|" + s->m_strClassName.str() + "|" +
                                    s->m_strMethodName.str() + "|" + std::to_string(s->m_line) + "|" +
                                    std::to_string(s->m_bci)
                              : "";
    EXPECT_EQ(got, GetParam().parsed);
}

// Names each test after its case, so a failure shows "OldForm" and not an index.
INSTANTIATE_TEST_SUITE_P(JdbReplies, StopLine, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace olv::build
