/*
 * Builds three fixed JSON messages in memory, with no input from outside. The snapshot and the GUI
 * tree each seed their own generator on entry, so a call neither depends on earlier calls nor
 * disturbs later ones. Both mix rounded and whole numbers with flags and strings, while the input
 * message is all literals.
 */
#include "bench/game_messages.h"

#include <cmath>
#include <random>
#include <string>
#include <utility>

namespace zanbench {

using zan::Json;

namespace {

// scale is the number of steps per unit: 1000 keeps three decimals, so 12.34567 becomes 12346 /
// 1000 = 12.346.
double rounded(double x, double scale) {
    return std::round(x * scale) / scale;
}

Json vec3(double x, double y, double z) {
    return Json::Array{x, y, z};
}

Json tagged(const char* tag, Json::Array numbers) {
    return Json::Object{{"$", tag}, {"v", std::move(numbers)}};
}

}  // namespace

// A full snapshot: the parts have short coordinates, a third of them are
// turned (a full-precision rotation), and every tenth is a character part
// with a yaw.
Json snapshotMessage() {
    // All parts draw from this one sequence, so adding or dropping a draw changes every value
    // after it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-500, 500);
    std::uniform_real_distribution<double> unit(0, 1);
    Json::Array parts;
    for (int i = 0; i < 5000; ++i) {
        Json::Object part;
        part["id"] = 100000 + i;
        part["n"] = i % 10 == 0 ? std::string("Torso") : "WallSegment" + std::to_string(i);
        // Groups parts under shared names: 25 consecutive indices fall to one building, and each
        // character part gets a player of its own, so i = 30 gives Player3.
        part["m"] = i % 10 == 0 ? "Player" + std::to_string(i / 10) : "Building" + std::to_string(i / 25);
        part["p"] = vec3(rounded(coord(rng), 1000), rounded(coord(rng) / 10, 1000), rounded(coord(rng), 1000));
        part["s"] = vec3(rounded(unit(rng) * 20, 10), rounded(unit(rng) * 4, 100), rounded(unit(rng) * 20, 10));
        part["c"] = vec3(rounded(unit(rng), 1000), rounded(unit(rng), 1000), rounded(unit(rng), 1000));
        part["tr"] = i % 7 == 0 ? 0.5 : 0.0;
        if (i % 3 == 0) {
            const double yaw = unit(rng) * 6.283185307179586;
            // Nine matrix entries for a turn about the y axis, left unrounded so that they carry
            // all their digits.
            const double c = std::cos(yaw), s = std::sin(yaw);
            part["q"] = Json::Array{c, 0, s, 0, 1, 0, -s, 0, c};
        } else {
            part["q"] = Json::Array{1, 0, 0, 0, 1, 0, 0, 0, 1};
        }
        // Drawn apart from the yaw above: a part with both, such as i = 30, has an "r" that
        // doesn't match its "q".
        if (i % 10 == 0) part["r"] = unit(rng) * 6.283185307179586;
        parts.push_back(std::move(part));
    }
    return Json::Object{
        {"t", "snapshot"},
        {"time", 1234.5678},
        {"full", true},
        {"lighting", Json::Object{{"clock", 14.5}, {"fogEnd", 480}, {"ambient", vec3(0.5, 0.5, 0.5)}}},
        {"parts", std::move(parts)},
        {"gone", Json::Array{}},
    };
}

// A replicated screen GUI: frames and text labels four to a parent, each
// with its properties as tagged values.
Json guiMessage() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const int count = 2000;
    // Node i's children are nodes 4i+1 .. 4i+4, so the tree is complete and
    // about six levels deep.
    auto makeNode = [&](auto& self, int index) -> Json {
        const bool label = index % 3 == 1;
        Json::Object props;
        props["Size"] = tagged("u2", {rounded(unit(rng), 100), 0, 0, std::floor(unit(rng) * 200)});
        props["Position"] = tagged("u2", {0, std::floor(unit(rng) * 300), rounded(unit(rng), 100), 10});
        props["BackgroundColor3"] =
            tagged("c3", {rounded(unit(rng), 1000), rounded(unit(rng), 1000), rounded(unit(rng), 1000)});
        props["BackgroundTransparency"] = index % 5 == 0 ? 1.0 : 0.0;
        props["Visible"] = true;
        props["ZIndex"] = 1 + index % 4;
        if (label) {
            props["Text"] = "Label number " + std::to_string(index);
            props["TextColor3"] = tagged("c3", {1, 1, 1});
            props["TextSize"] = 18;
            props["Font"] = "SourceSansSemibold";
        }
        Json::Array children;
        // The bound cuts the last family short: node 499 would have children 1997 to 2000, but
        // gets only the first three.
        for (int child = 4 * index + 1; child <= 4 * index + 4 && child < count; ++child)
            children.push_back(self(self, child));
        return Json::Object{{"c", label ? "TextLabel" : "Frame"},
                            {"n", (label ? "Label" : "Frame") + std::to_string(index)},
                            {"p", std::move(props)},
                            {"k", std::move(children)}};
    };
    // Node 0 is built like the others, then its class and properties are replaced; its name Frame0
    // and its children stay.
    Json::Object root = std::get<Json::Object>(makeNode(makeNode, 0).value);
    root["c"] = "ScreenGui";
    root["p"] = Json::Object{{"ResetOnSpawn", false}, {"Enabled", true}};
    return Json::Object{{"t", "gui"}, {"tree", std::move(root)}};
}

Json inputMessage() {
    // The two movement components form a diagonal of length one.
    return Json::Object{
        {"t", "input"}, {"mx", 0.7071067811865476}, {"mz", -0.7071067811865476}, {"jump", false}, {"yaw", 1.5707963267948966}};
}

}  // namespace zanbench
