// Parse throughput of the XML document against an independent parser, on a
// 10 MB event-like document (a few small elements around three 3 MB Base64
// texts) and a 10 MB document of many small nested elements. Both sides reuse
// their buffers from one iteration to the next, so that page faults are not
// what is measured. "Ours" and "Reference" copy the text once per parse;
// "OursTakingOver" hands the text in and takes it back without a copy, and
// "ReferenceParseOnly" leaves the reference's copy out of the timing.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "XmlDocument.h"

namespace
{
std::string Base64Text(size_t length, unsigned seed)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(seed);
    std::string text(length, 'A');
    for (char& c : text)
        c = alphabet[rng() % 64];
    return text;
}

const std::string& EventDocument()
{
    static const std::string text = [] {
        const size_t pictureLength = 3300000;
        std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"1.7\" "
                        "xmlns=\"http://www.zqrdevice.com/ver10\">\n  <smartType>PEA</smartType>\n"
                        "  <subscribeRelation>ALARM</subscribeRelation>\n  <currentTime>1765700000</currentTime>\n";
        const char* kinds[] = {"snap", "src", "target"};
        for (int i = 0; i < 3; ++i)
        {
            t += "  <";
            t += kinds[i];
            t += "Info>\n    <width>1920</width>\n    <height>1080</height>\n    <base64Length>" +
                 std::to_string(pictureLength) + "</base64Length>\n    <base64Data>";
            t += Base64Text(pictureLength, static_cast<unsigned>(i + 1));
            t += "</base64Data>\n  </";
            t += kinds[i];
            t += "Info>\n";
        }
        t += "  <listInfo count=\"1\"><item><targetId>7</targetId></item></listInfo>\n";
        t += "</config>\n";
        return t;
    }();
    return text;
}

const std::string& NestedDocument()
{
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\"?>\n<list>\n";
        for (int i = 0; t.size() < 10u * 1000 * 1000; ++i)
        {
            const std::string n = std::to_string(i);
            t += "  <item id=\"" + n + "\" type=\"channel\">\n    <name>ch" + n +
                 "</name>\n    <video>\n      <width>1920</width>\n      <height>1080</height>\n"
                 "      <codec>h264</codec>\n    </video>\n    <enabled/>\n  </item>\n";
        }
        t += "</list>\n";
        return t;
    }();
    return text;
}

void ParseOurs(benchmark::State& state, const std::string& text)
{
    CXmlDocument doc;
    doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()));  // warm the buffers
    for (auto _ : state)
    {
        const bool ok = doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(ok);
    }
    if (!doc.CheckWellFormed())
        state.SkipWithError("not well formed");
    state.counters["elements"] = doc.GetElementCount() - 1;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The text handed over and taken back without a copy: the parser never
// writes into the text, so the same bytes serve every iteration.
void ParseOursTakingOver(benchmark::State& state, const std::string& source)
{
    std::string text = source;
    CXmlDocument doc;
    int elements = 0;
    for (auto _ : state)
    {
        const bool ok = doc.SetDocumentText(std::move(text));
        benchmark::DoNotOptimize(ok);
        elements = doc.GetElementCount() - 1;
        text = doc.ReleaseDocumentText();
    }
    if (text != source)
        state.SkipWithError("text changed");
    state.counters["elements"] = elements;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void ParseReference(benchmark::State& state, const std::string& text, unsigned options)
{
    std::vector<char> buffer(text.size());
    pugi::xml_document doc;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), text.data(), text.size());
        const pugi::xml_parse_result result =
            doc.load_buffer_inplace(buffer.data(), buffer.size(), options, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The reference's parse alone: its copy of the text (which its in-place parse
// needs afresh each time) is left out of the timing.
void ParseReferenceOnly(benchmark::State& state, const std::string& text, unsigned options)
{
    std::vector<char> buffer(text.size());
    pugi::xml_document doc;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(buffer.data(), text.data(), text.size());
        state.ResumeTiming();
        const pugi::xml_parse_result result =
            doc.load_buffer_inplace(buffer.data(), buffer.size(), options, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Event_Ours(benchmark::State& state) { ParseOurs(state, EventDocument()); }
void BM_Event_OursTakingOver(benchmark::State& state) { ParseOursTakingOver(state, EventDocument()); }
void BM_Event_Reference(benchmark::State& state) { ParseReference(state, EventDocument(), pugi::parse_default); }
void BM_Event_ReferenceMinimal(benchmark::State& state)
{
    ParseReference(state, EventDocument(), pugi::parse_minimal);
}
void BM_Event_ReferenceParseOnly(benchmark::State& state)
{
    ParseReferenceOnly(state, EventDocument(), pugi::parse_default);
}
void BM_Nested_Ours(benchmark::State& state) { ParseOurs(state, NestedDocument()); }
void BM_Nested_OursTakingOver(benchmark::State& state) { ParseOursTakingOver(state, NestedDocument()); }
void BM_Nested_Reference(benchmark::State& state) { ParseReference(state, NestedDocument(), pugi::parse_default); }
void BM_Nested_ReferenceMinimal(benchmark::State& state)
{
    ParseReference(state, NestedDocument(), pugi::parse_minimal);
}
void BM_Nested_ReferenceParseOnly(benchmark::State& state)
{
    ParseReferenceOnly(state, NestedDocument(), pugi::parse_default);
}
}  // namespace

BENCHMARK(BM_Event_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Event_OursTakingOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Event_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Event_ReferenceMinimal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Event_ReferenceParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested_OursTakingOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested_ReferenceMinimal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested_ReferenceParseOnly)->Unit(benchmark::kMillisecond);
