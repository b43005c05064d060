// The client's side of the product includes one way only: a header and its
// source file are one unit, and no unit of the client, its GUI runtime, the
// network, the launcher, the platform layer or the tools includes, directly
// or through others, a unit that includes it back. (The script host and the
// instance tree are records whose parts include the whole record; they are
// not held to this.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

// Every unit of those folders (path without its extension, from the tree's
// root) with the units its files include by their tree path.
Graph unitIncludes(const fs::path& root) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)\.(h|cpp)")re");
    Graph graph;
    for (const char* folder : {"client", "gui", "net", "launcher", "platform", "tools"}) {
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = file.path().extension().string();
            if (!file.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            std::string unit = fs::relative(file.path(), root).replace_extension().generic_string();
            std::set<std::string>& includes = graph[unit];
            std::ifstream in(file.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, match, include) && match[1] != unit &&
                    fs::exists(root / (match[1].str() + "." + match[2].str())))
                    includes.insert(match[1]);
        }
    }
    return graph;
}

// The units of one cycle in include order, the first repeated at the end;
// empty when there is none.
std::vector<std::string> findCycle(const Graph& graph) {
    enum class Mark { unseen, open, done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    const auto visit = [&](const auto& self, const std::string& unit) -> bool {
        marks[unit] = Mark::open;
        path.push_back(unit);
        if (const auto found = graph.find(unit); found != graph.end()) {
            for (const std::string& next : found->second) {
                if (marks[next] == Mark::open) {
                    cycle.assign(std::find(path.begin(), path.end(), next), path.end());
                    cycle.push_back(next);
                    return true;
                }
                if (marks[next] == Mark::unseen && self(self, next)) return true;
            }
        }
        path.pop_back();
        marks[unit] = Mark::done;
        return false;
    };
    for (const auto& [unit, includes] : graph)
        if (marks[unit] == Mark::unseen && visit(visit, unit)) break;
    return cycle;
}

TEST(IncludeCycles, FindsACycleThroughAHeaderAndItsSourceFile) {
    const Graph graph{{"a/paint", {"a/layer"}}, {"a/layer", {"a/paint", "a/font"}}, {"a/font", {}}};
    EXPECT_EQ(findCycle(graph), (std::vector<std::string>{"a/layer", "a/paint", "a/layer"}));
    EXPECT_TRUE(findCycle({{"a/paint", {"a/font"}}, {"a/layer", {"a/paint", "a/font"}}}).empty());
}

TEST(IncludeCycles, NoUnitOfTheClientSideIncludesItselfBack) {
    const Graph graph = unitIncludes(ZAN_SOURCE_ROOT);
    ASSERT_GT(graph.size(), 100u) << "the tree was not found at " << ZAN_SOURCE_ROOT;
    std::string shown;
    for (const std::string& unit : findCycle(graph)) shown += (shown.empty() ? "" : " -> ") + unit;
    EXPECT_EQ(shown, "");
}

}  // namespace
