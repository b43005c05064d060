// Reading and writing three messages shaped like the game's own - a world
// snapshot of 5,000 parts, a GUI tree of 2,000 nodes and a movement input -
// with zan::Json, nlohmann::json and RapidJSON side by side, in bytes per
// second of message text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <vector>

#include "bench/game_messages.h"
#include "core/json.h"

namespace {

using zan::Json;
using zanbench::guiMessage;
using zanbench::inputMessage;
using zanbench::snapshotMessage;

// One benchmark input: the name becomes the middle part of the benchmark names, and the text is
// what the registered lambdas point into, so a Message must neither move nor die before the
// benchmarks have run.
struct Message {
    std::string name;
    std::string text;
};

// Called after the timing loop, when the iteration count is final: 1,000 passes over a 2,000-byte
// text count as 2,000,000 bytes.
void setThroughput(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Registers six benchmarks for one message, named like "parse/gui/zan". The lambdas run later,
// from main's RunSpecifiedBenchmarks, so they capture the pointer to the text by value and not the
// local reference.
void registerMessage(const Message& m) {
    const std::string* text = &m.text;
    const std::string parse = "parse/" + m.name + "/";
    const std::string dump = "dump/" + m.name + "/";

    benchmark::RegisterBenchmark((parse + "zan").c_str(), [text](benchmark::State& state) {
        for (auto _ : state) {
            // The value is built and destroyed inside the loop, so the time covers freeing the
            // tree as well as parsing. The other two parse benchmarks do the same.
            Json value = Json::parse(*text);
            benchmark::DoNotOptimize(value);
        }
        setThroughput(state, *text);
    });
    benchmark::RegisterBenchmark((parse + "nlohmann").c_str(), [text](benchmark::State& state) {
        for (auto _ : state) {
            nlohmann::json value = nlohmann::json::parse(*text);
            benchmark::DoNotOptimize(value);
        }
        setThroughput(state, *text);
    });
    benchmark::RegisterBenchmark((parse + "rapidjson").c_str(), [text](benchmark::State& state) {
        for (auto _ : state) {
            // A new Document for each pass means that no pass starts with memory left from the one
            // before. Parse with a pointer and a length leaves the source text unchanged for the
            // next pass.
            rapidjson::Document value;
            value.Parse(text->data(), text->size());
            benchmark::DoNotOptimize(value);
        }
        setThroughput(state, *text);
    });

    benchmark::RegisterBenchmark((dump + "zan").c_str(), [text](benchmark::State& state) {
        // Parsing happens once, ahead of the loop, so only writing is timed.
        const Json value = Json::parse(*text);
        for (auto _ : state) {
            std::string out = value.dump();
            benchmark::DoNotOptimize(out.data());
        }
        // Counts the input text's size, not that of the output, so the libraries' rates stay
        // comparable even if one writes the same number with more characters.
        setThroughput(state, *text);
    });
    benchmark::RegisterBenchmark((dump + "nlohmann").c_str(), [text](benchmark::State& state) {
        const nlohmann::json value = nlohmann::json::parse(*text);
        for (auto _ : state) {
            std::string out = value.dump();
            benchmark::DoNotOptimize(out.data());
        }
        setThroughput(state, *text);
    });
    benchmark::RegisterBenchmark((dump + "rapidjson").c_str(), [text](benchmark::State& state) {
        rapidjson::Document value;
        value.Parse(text->data(), text->size());
        for (auto _ : state) {
            // The buffer is made anew each pass, matching the fresh string that the other two dump
            // benchmarks produce.
            rapidjson::StringBuffer out;
            rapidjson::Writer<rapidjson::StringBuffer> writer(out);
            value.Accept(writer);
            benchmark::DoNotOptimize(out.GetString());
        }
        setThroughput(state, *text);
    });
}

}  // namespace

// Builds the three texts with zan's own writer, registers their benchmarks, then runs them.
// Registration has to come before RunSpecifiedBenchmarks, and messages must outlive that call.
int main(int argc, char** argv) {
    // A deque keeps each message's text in place while the benchmarks hold
    // pointers to it.
    std::deque<Message> messages;
    messages.push_back({"snapshot", snapshotMessage().dump()});
    messages.push_back({"gui", guiMessage().dump()});
    messages.push_back({"input", inputMessage().dump()});
    for (const Message& m : messages) {
        rapidjson::Document check;
        // An independent parser checks zan's output first, so a malformed text ends the program
        // with status 1 before anything is timed.
        if (check.Parse(m.text.data(), m.text.size()).HasParseError()) {
            std::fprintf(stderr, "%s: not valid JSON\n", m.name.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", m.name.c_str(), m.text.size());
        registerMessage(m);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so whatever remains is a
    // mistyped or unknown option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
