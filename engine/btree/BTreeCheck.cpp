/*
 * Checks the shape of a stored B+-tree and describes what it finds as text, without changing a
 * page. Each level's page list is built from the child references of the level above, and that
 * list then serves as the expected answer for the sibling links, root flags and node kinds.
 * Findings accumulate, so one pass can report several broken nodes.
 */
#include "engine/btree/BTree.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace korvane::engine {

// Walks the tree level by level: each level is the children of the one above, in order,
// and must also be the chain its sibling links describe. A page met twice ends the walk,
// so damaged links cannot make it run forever.
void BTree::checkStructure(const std::string& name, std::vector<std::string>& problems) const {
    auto problem = [&](int32_t page, const std::string& text) {
        problems.push_back(name + ": page " + std::to_string(page) + ": " + text);
    };
    std::vector<int32_t> level{root_};
    // Spans all levels, so it catches a child reference back to an ancestor as well as two parents
    // sharing one child.
    std::set<int32_t> seen;
    for (size_t depth = 0; !level.empty(); ++depth) {
        for (int32_t page : level)
            if (!seen.insert(page).second) {
                problem(page, "reached twice");
                return;
            }
        std::vector<int32_t> children;
        // The leftmost node decides what the whole level is taken for; the others are measured
        // against it.
        bool leafLevel = node(level.front()).isLeaf();
        for (size_t i = 0; i < level.size(); ++i) {
            IndexNode n = node(level[i]);
            if (n.isRoot() != (depth == 0))
                problem(level[i], "root flag wrong");
            if (n.isLeaf() != leafLevel)
                problem(level[i], "leaves are not all on one level");
            if (n.keySize() != keySize_)
                problem(level[i], "key size " + std::to_string(n.keySize()));
            if (n.prefixSize() != 0 || n.suffixesFlag() != 0)
                problem(level[i], "prefix size " + std::to_string(n.prefixSize()) + ", suffixes " +
                                      std::to_string(n.suffixesFlag()));
            // Only the root, at depth 0, may be empty.
            if (n.count() > n.capacity() || (depth > 0 && n.count() == 0))
                problem(level[i], "entry count " + std::to_string(n.count()));
            // For a level of pages 4, 9, 6, page 9 must name 4 on its left and 6 on its right,
            // while 4 and 6 have -1 on their outer sides.
            if (n.leftSibling() != (i > 0 ? level[i - 1] : -1))
                problem(level[i], "left sibling " + std::to_string(n.leftSibling()));
            if (n.rightSibling() != (i + 1 < level.size() ? level[i + 1] : -1))
                problem(level[i], "right sibling " + std::to_string(n.rightSibling()));
            if (leafLevel)
                continue;
            for (uint32_t e = 0; e < n.count(); ++e) {
                children.push_back(n.child(e));
                if (e == 0) {
                    if (std::any_of(n.key(0), n.key(0) + keySize_, [](uint8_t b) { return b; }))
                        problem(level[i], "first entry has a key");
                    continue;
                }
                std::vector<uint8_t> first = subtreeFirstKey(n.child(e));
                if (std::memcmp(first.data(), n.key(e), keySize_) != 0)
                    problem(level[i], "separator " + std::to_string(e) +
                                          " is not the first key of its subtree");
            }
        }
        if (leafLevel && !children.empty())
            problem(level.front(), "leaf with children");
        // A leaf level collects no children, so the list becomes empty and the loop ends.
        level = std::move(children);
    }
}

} // namespace korvane::engine
