// "/"-separated instance paths, both ways.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/instance.h"
#include "net/replicate.h"
#include "tests/core/tree_helpers.h"

namespace zan {
namespace {

using test::make;

// Builds a small tree with two equally named branches and checks that findByPath and pathUnder
// undo each other where names allow it. Each test makes its own Tree, so renames in one don't
// reach another. The members initialise in declaration order, so a parent exists before its
// children and a comes before secondA under root.
struct Tree {
    std::shared_ptr<Instance> root = make("Folder", "root");
    std::shared_ptr<Instance> a = make("Folder", "A", root);
    std::shared_ptr<Instance> b = make("Folder", "B", a);
    std::shared_ptr<Instance> secondA = make("Folder", "A", root);
    std::shared_ptr<Instance> bUnderSecond = make("Folder", "B", secondA);
};

TEST(InstancePath, FindSkipsEmptySegmentsAndTakesTheFirstOfTwins) {
    Tree t;
    // The root's own name is not part of a path, so "root" finds nothing. The empty path gives the
    // root itself, while "/" gives null although it has no named segment.
    const std::pair<const char*, std::shared_ptr<Instance>> cases[] = {
        {"", t.root},   {"A", t.a},       {"A/B", t.b},     {"A//B", t.b}, {"/A/B", t.b},
        {"A/B/", t.b},  {"/", nullptr},   {"//", nullptr},  {"X", nullptr}, {"A/X", nullptr},
        {"X/B", nullptr}, {"A/B/C", nullptr}, {"root", nullptr}, {"a/b", nullptr},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(findByPath(t.root, path), expected) << '"' << path << '"';
    EXPECT_EQ(findByPath(nullptr, ""), nullptr);
    EXPECT_EQ(findByPath(nullptr, "A"), nullptr);
}

TEST(InstancePath, PathUnderJoinsNamesBelowTheRoot) {
    Tree t;
    EXPECT_EQ(pathUnder(t.root, t.root), "");
    EXPECT_EQ(pathUnder(t.root, nullptr), "");
    EXPECT_EQ(pathUnder(t.root, t.a), "A");
    EXPECT_EQ(pathUnder(t.root, t.b), "A/B");
    EXPECT_EQ(findByPath(t.root, pathUnder(t.root, t.b)), t.b);
    // The first of two twins is the one a path finds.
    EXPECT_EQ(findByPath(t.root, pathUnder(t.root, t.bUnderSecond)), t.b);
    // Outside root's subtree the path starts at the topmost ancestor.
    EXPECT_EQ(pathUnder(t.a, t.bUnderSecond), "root/A/B");
    // The pointer to x is dropped at once, so the test reaches x through loose's children.
    auto loose = make("Folder", "loose");
    make("Folder", "x", loose);
    EXPECT_EQ(pathUnder(t.root, loose->children()[0]), "loose/x");
}

// Names that are empty break the round trip. With A renamed to "", B's path is "B", which root has
// no child for. With B renamed, C's path is "A//C", and the lookup skips the empty segment and
// seeks C directly under A.
TEST(InstancePath, EmptyNamesAddNoSeparatorAtTheTopAndTwoFurtherDown) {
    Tree t;
    t.a->setName("");
    EXPECT_EQ(pathUnder(t.root, t.b), "B");
    EXPECT_EQ(findByPath(t.root, "B"), nullptr);
    t.a->setName("A");
    t.b->setName("");
    auto c = make("Folder", "C", t.b);
    EXPECT_EQ(pathUnder(t.root, c), "A//C");
    EXPECT_EQ(findByPath(t.root, "A//C"), nullptr);
}

}  // namespace
}  // namespace zan
