#pragma once
// Scenes of many players for the end-to-end tests and the benchmarks of the
// real client: a crowd of clothed characters, a player list that churns, and
// the pictures a web API serves them.
#include <array>
#include <string>

namespace crowd {

// Flat light (ambient white, no sun): every surface shows exactly its colour.
inline constexpr const char* kFlatLighting =
    R"({"clock": 14, "ambient": [1, 1, 1], "sun": [0, 0, 0], "sky": [0.53, 0.74, 0.92],
        "fog": [0.53, 0.74, 0.92], "fogStart": 200, "fogEnd": 400})";

// A ".rgba" picture of one colour.
inline std::string solidPicture(int width, int height, std::array<int, 3> colour) {
    std::string data{char(width >> 8), char(width & 255), char(height >> 8), char(height & 255)};
    data.reserve(4 + std::size_t(width) * height * 4);
    for (int i = 0; i < width * height; ++i)
        data += std::string{char(colour[0]), char(colour[1]), char(colour[2]), char(255)};
    return data;
}

// Whether a clothing item of clothedCrowdScenario is a shirt (else pants).
inline bool isShirt(int item) {
    return item % 2 == 0;
}

// 100 characters in blue (0, 0, 1) under flat light, in rows behind the
// player ("Player", the first), each in a shirt (items 1000, 1002, ...) and
// pants (1001, 1003, ...) of its own: 200 distinct clothing items. No heads,
// so that nothing of their bodies shows once they are dressed. Snapshots go
// every 0.1 s from the join on; the player list is empty and the GUI too.
inline std::string clothedCrowdScenario() {
    std::string parts;
    const std::array<std::pair<const char*, std::array<double, 3>>, 5> body{{{"Torso", {0, 3, 2}},
                                                                               {"Left Arm", {-1.5, 3, 1}},
                                                                               {"Right Arm", {1.5, 3, 1}},
                                                                               {"Left Leg", {-0.5, 1, 1}},
                                                                               {"Right Leg", {0.5, 1, 1}}}};
    int id = 0;
    for (int i = 0; i < 100; ++i) {
        const double x = (i % 10 - 4.5) * 3.2, z = -(i / 10) * 3.5;
        const std::string model = i == 0 ? "Player" : "C" + std::to_string(i);
        for (const auto& [name, place] : body) {
            ++id;
            parts += std::string(id > 1 ? ", " : "") + R"({"id": )" + std::to_string(id) + R"(, "n": ")" + name +
                     R"(", "m": ")" + model + R"(", "r": 0, "o": [)" + std::to_string(x) + ", 3, " +
                     std::to_string(z) + R"(], "p": [)" + std::to_string(x + place[0]) + ", " +
                     std::to_string(place[1]) + ", " + std::to_string(z) + R"(], "s": [)" + std::to_string(place[2]) +
                     R"(, 2, 1], "c": [0, 0, 1], "sh": )" + std::to_string(1000 + 2 * i) + R"(, "pa": )" +
                     std::to_string(1001 + 2 * i) + "}";
        }
    }
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Player", "opts": {"shadows": false}}},
        {"on": "join", "send": {"t": "players", "list": []}},
        {"on": "join", "send": {"t": "gui"}},
        {"on": "join", "every": 0.1, "send": {"t": "snapshot", "time": "$now", "full": true, "lighting": )" +
           std::string(kFlatLighting) + R"(, "parts": [)" + parts + "]}}]}";
}

// A server whose player list is replaced every `every` seconds, `lists`
// times from the join on, each time by `players` users never listed before.
inline std::string churnScenario(int lists, int players, double every) {
    std::string rules = R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Player"}},
        {"on": "join", "send": {"t": "gui"}},
        {"on": "join", "every": 0.1, "send": {"t": "snapshot", "time": "$now"}})";
    long long next = 1;
    for (int list = 0; list < lists; ++list) {
        std::string entries;
        for (int i = 0; i < players; ++i, ++next)
            entries += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(next) + R"(, "n": "U)" +
                       std::to_string(next) + R"("})";
        rules += R"(, {"on": "join", "after": )" + std::to_string(list * every) +
                 R"(, "send": {"t": "players", "list": [)" + entries + "]}}";
    }
    return rules + "]}";
}

}  // namespace crowd
