// A generated XML file for the XML benchmarks: records with attributes, namespaces, entity
// references, comments and text, to the size asked, written to a scratch folder.
#pragma once

#include "bench/BenchTool.h"

#include <fstream>
#include <string>

namespace olv::bench {

struct XmlFile {
    ScratchDir dir;
    std::string path;
    std::string text;
};

inline void writeXmlFile(XmlFile& file, std::size_t bytes)
{
    file.path = (file.dir.path() / "catalog.xml").string();
    std::string& t = file.text;
    t.reserve(bytes + 4096);
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns:x=\"urn:example:x\">\n";
    for (int i = 0; t.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        t += "  <record id=\"r" + n + "\" type=\"" + (i % 3 ? "book" : "article") + "\" x:rank='" +
             std::to_string(i % 97) + "'>\n    <title>Record " + n +
             " &amp; its &lt;title&gt;</title>\n    <x:author name=\"Author " + std::to_string(i % 1000) +
             "\"/>\n    <!-- entry " + n +
             " -->\n    <text>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
             "tempor incididunt ut labore et dolore magna aliqua.</text>\n  </record>\n";
    }
    t += "</catalog>\n";
    std::ofstream(file.path, std::ios::binary) << t;
}

} // namespace olv::bench
