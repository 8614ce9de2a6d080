// Shortest paths through a section's parcels, on plain node tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "world/PathFinding.h"

namespace farm::Dijkstra {
namespace {

// A graph of `n` nodes with the given links and weights; searches run from `from`.
struct Graph {
    // Sized once in the constructor and never grown, so the pointers to its elements in list stay
    // valid.
    std::vector<PathNode> nodes;
    std::vector<PathNode*> list;

    Graph(int n, const std::vector<std::pair<int, int>>& links, const std::vector<int>& weights = {}) : nodes(n) {
        for (int i = 0; i < n; ++i) {
            // Ids match positions, because pi is indexed by id and the resolved paths are lists of
            // ids.
            nodes[i].PathFindingId = i;
            if (i < static_cast<int>(weights.size())) nodes[i].pathfindingWeight = weights[i];
        }
        for (auto [a, b] : links) PathNode::Link(nodes[a], nodes[b]);
        for (auto& node : nodes) list.push_back(&node);
    }
    // Runs a fresh search, then resolves the route from the predecessors in pi; ResolvePath takes
    // the goal before the start. The route leaves out the start and ends with the goal. It is
    // empty when both are the same node, and nullopt when the goal can't be reached.
    std::optional<std::vector<int>> Path(int from, int to) {
        std::vector<int> pi;
        DijkstraAlgorithm::Dijkstra(pi, list, from);
        return DijkstraAlgorithm::ResolvePath(to, from, pi);
    }
};

struct PathCase {
    std::string name;
    int n;
    std::vector<std::pair<int, int>> links;
    std::vector<int> weights;
    int from, to;
    std::optional<std::vector<int>> expected;
};

TEST(PathFinding, ShortestPathsAsATable) {
    // A 3 x 3 grid numbered row by row:  6 7 8 / 3 4 5 / 0 1 2
    const std::vector<std::pair<int, int>> grid = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}, {7, 8},
                                                   {0, 3}, {3, 6}, {1, 4}, {4, 7}, {2, 5}, {5, 8}};
    // Dropping the four links that touch node 4 leaves only the ring around it.
    std::vector<std::pair<int, int>> blockedCentre;
    for (auto l : grid)
        if (l.first != 4 && l.second != 4) blockedCentre.push_back(l);
    // Entering a node costs 100 plus its weight; the start's own weight is not charged. In the
    // lighter-route row 3, 6, 7, 8 costs 400 and the other four-step routes 450 or more. With 500
    // on nodes 3 and 6, the direct way costs 1200 and the one over 1, 4, 7 costs 900. Around the
    // blocked centre, the 10 on node 0 makes that side 410 against 400. Across the unweighted grid
    // the four-step routes tie at 400, so that row also pins which tie wins.
    const std::vector<PathCase> cases = {
        {"to itself", 3, {{0, 1}, {1, 2}}, {}, 1, 1, std::vector<int>{}},
        {"a line", 4, {{0, 1}, {1, 2}, {2, 3}}, {}, 0, 3, std::vector<int>{1, 2, 3}},
        {"a line backwards", 4, {{0, 1}, {1, 2}, {2, 3}}, {}, 3, 0, std::vector<int>{2, 1, 0}},
        {"across the grid", 9, grid, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 8, std::vector<int>{3, 4, 5, 8}},
        {"the lighter of two equal routes", 9, grid, {0, 50, 0, 0, 50, 0, 0, 0, 0}, 0, 8, std::vector<int>{3, 6, 7, 8}},
        {"a weight turns the path away", 9, grid, {0, 0, 0, 500, 0, 0, 500, 0, 0}, 0, 6, std::vector<int>{1, 4, 7, 6}},
        {"a blocked centre goes round",
         9,
         blockedCentre,
         {10, 0, 0, 0, 0, 0, 0, 0, 0},
         3,
         5,
         std::vector<int>{6, 7, 8, 5}},
        {"a target with no links", 3, {{0, 1}}, {}, 0, 2, std::nullopt},
        {"a group cut off from the start", 4, {{0, 1}, {2, 3}}, {}, 0, 3, std::nullopt},
        {"a heavy cheap-looking detour",
         4,
         {{0, 1}, {1, 3}, {0, 2}, {2, 3}},
         {0, 1000, 0, 0},
         0,
         3,
         std::vector<int>{2, 3}},
    };
    for (const PathCase& c : cases) {
        Graph g(c.n, c.links, c.weights);
        EXPECT_EQ(g.Path(c.from, c.to), c.expected) << c.name;
    }
}

TEST(PathFinding, DistancesCountStepsAndWeights) {
    Graph g(3, {{0, 1}, {1, 2}}, {0, 7, 3});
    std::vector<int> pi;
    auto order = DijkstraAlgorithm::Dijkstra(pi, g.list, 0);
    EXPECT_EQ(g.nodes[0].PathFindingDistance, 0);
    // One step and the node's weight: 0 + 100 + 7 = 107; node 2 then adds 100 + 3, giving 210.
    EXPECT_EQ(g.nodes[1].PathFindingDistance, 107);
    EXPECT_EQ(g.nodes[2].PathFindingDistance, 210);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &g.nodes[0]);
    EXPECT_EQ(pi, (std::vector<int>{-1, 0, 1}));
}

TEST(PathFinding, UnreachedNodesKeepNoPredecessor) {
    // Two cut-off nodes must not point at each other (their distance stays "infinite").
    Graph g(4, {{0, 1}, {2, 3}});
    std::vector<int> pi;
    DijkstraAlgorithm::Dijkstra(pi, g.list, 0);
    EXPECT_EQ(pi[2], -1);
    EXPECT_EQ(pi[3], -1);
    EXPECT_EQ(g.nodes[3].PathFindingDistance, INFINITE_DISTANCE);
}

TEST(PathFinding, QueueExtractsSmallestFirst) {
    Graph g(5, {});
    const int d[] = {40, 10, 30, 10, 20};
    // Set before the heap is built, since it is ordered by these distances. The two tens check
    // that equal distances both come out.
    for (int i = 0; i < 5; ++i) g.nodes[i].PathFindingDistance = d[i];
    PriorityQueue q(g.list);
    q.buildHeap();
    std::vector<int> got;
    while (PathNode* n = q.extractMin()) got.push_back(n->PathFindingDistance);
    EXPECT_EQ(got, (std::vector<int>{10, 10, 20, 30, 40}));
    // An empty queue keeps answering null, which is also what ended the loop above.
    EXPECT_EQ(q.extractMin(), nullptr);
    EXPECT_EQ(q.find(&g.nodes[0]), -1);
}

}  // namespace
}  // namespace farm::Dijkstra
