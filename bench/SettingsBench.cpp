// Reading a large settings file: ReadSettings against pugixml's load_buffer on the same bytes.
// The document (about 50 MB) looks like an exported quiz: nested elements with text, attributes
// and comments, many element names as long as the settings' names, and the six settings at the
// very end, so that both readers must go through all of it.

#include "platform/CodePage.h"
#include "settings/Settings.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

namespace {

using namespace malvesta;

std::string MakeDocument(std::size_t size) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                      "<!-- Exported quiz -->\r\n"
                      "<quiz version=\"2.0\" id=\"q-0001\">\r\n"
                      "  <meta><title>Large quiz</title><author name=\"Quiz author\"/></meta>\r\n"
                      "  <slides>\r\n";
    for (int n = 1; doc.size() < size; ++n) {
        const std::string id = std::to_string(n);
        doc += "    <slide id=\"" + id + "\" type=\"choice\" points='10' shuffle=\"yes\">\r\n";
        doc += "      <!-- slide " + id + ": multiple choice -->\r\n";
        doc += "      <title>Question " + id + " &amp; its options</title>\r\n";
        doc += "      <text style=\"bold\" align='left'>Which of the following statements "
               "about topic " +
               id + " is correct? Choose one answer &lt;only&gt;.</text>\r\n";
        doc += "      <answers>\r\n";
        for (char option = 'A'; option <= 'D'; ++option) {
            doc += "        <answer id=\"";
            doc += option;
            doc += "\" correct=\"";
            doc += option == 'B' ? "yes" : "no";
            doc += "\">Option ";
            doc += option;
            doc += " of question " + id + "</answer>\r\n";
        }
        doc += "      </answers>\r\n";
        doc += "      <feedback><correct>Well done!</correct><incorrect>Not quite &#8212; "
               "try again.</incorrect></feedback>\r\n";
        doc += "      <media type=\"image\" src=\"images/slide" + id +
               ".png\" width=\"320\" "
               "height=\"240\"/>\r\n";
        doc += "    </slide>\r\n";
    }
    doc += "  </slides>\r\n  <settings>\r\n"
           "    <caption>Large quiz</caption>\r\n    <width>1024</width>\r\n"
           "    <height>768</height>\r\n    <color>16777215</color>\r\n"
           "    <fullscreen>no</fullscreen>\r\n"
           "    <LocalWithNetworking>yes</LocalWithNetworking>\r\n"
           "  </settings>\r\n</quiz>\r\n";
    return doc;
}

const std::string& Document() {
    static const std::string doc = MakeDocument(50u << 20);
    return doc;
}

void BM_ReadSettings(benchmark::State& state) {
    const std::string& doc = Document();
    const std::unique_ptr<ICodePage> codePage = MakeSystemCodePage();
    const Settings check = ReadSettings(doc, *codePage);
    if (check.caption != "Large quiz" || check.width != 1024 || !check.stoppedAt.empty()) {
        state.SkipWithError("the settings were not read");
        return;
    }
    for (auto _ : state) {
        Settings settings = ReadSettings(doc, *codePage);
        benchmark::DoNotOptimize(settings);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMillisecond);

// Only the parse is timed; freeing the tree is not.
void BM_PugixmlLoadBuffer(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        auto tree = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result = tree->load_buffer(doc.data(), doc.size());
        if (!result) {
            state.SkipWithError(result.description());
            return;
        }
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PugixmlLoadBuffer)->Unit(benchmark::kMillisecond);

} // namespace
