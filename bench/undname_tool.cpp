// The undecorator as a whole process, as the benchmark times it beside llvm-undname: reads a
// file of decorated names, one a line, and writes the readable text of each.
#include "codemodel/CodeModelClasses.h"
#include "native/NameUndecorator.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: undname_tool <file of names>\n");
        return 2;
    }
    olv::registerRuntimeClasses();
    olv::parsing::registerParsingClasses();
    olv::codemodel::registerCodeModel();
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "undname_tool: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string out;
    for (std::string name; std::getline(in, name);) {
        out += olv::native::NameUndecorator::undecorate(olv::String(name)).str();
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
