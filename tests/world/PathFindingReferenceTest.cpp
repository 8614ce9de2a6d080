// The shortest-path search against the search it replaced, kept here as the reference: the queue object
// fully heap-sorted before every pick, on the nodes themselves. Which of two equally short routes a worker
// walks depends on exactly how those sorts order equal distances, so the two must agree on every
// predecessor, every distance and the order in which nodes leave the queue, on island 0's grid and on
// random small grids, with random cut sides, weights and link orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "tests/support/EngineFixture.h"
#include "world/Parcel.h"
#include "world/PathFinding.h"
#include "world/WorldController.h"

namespace farm::Dijkstra {
namespace {

// ---- The reference: the search as it was, step for step -------------------------------------------

class ReferenceQueue {
public:
    explicit ReferenceQueue(const std::vector<PathNode*>& nl) : heapSize(static_cast<int>(nl.size())), nodeList(nl) {}

    void heapify(int i) {
        for (;;) {
            int l = 2 * i + 1, r = 2 * i + 2, best = i;
            if (l < heapSize && nodeList[l]->PathFindingDistance > nodeList[i]->PathFindingDistance) best = l;
            if (r < heapSize && nodeList[r]->PathFindingDistance > nodeList[best]->PathFindingDistance) best = r;
            if (best == i) return;
            std::swap(nodeList[i], nodeList[best]);
            i = best;
        }
    }
    void buildHeap() {
        for (int k = heapSize / 2; k >= 0; --k) heapify(k);
    }
    void heapSort() {
        const int n = heapSize;
        for (int k = n / 2; k >= 0; --k) heapify(k);
        for (int e = n - 1; e >= 1; --e) {
            std::swap(nodeList[0], nodeList[e]);
            --heapSize;
            heapify(0);
        }
        heapSize = n;
    }
    PathNode* extractMin() {
        if (heapSize <= 0) return nullptr;
        heapSort();
        std::swap(nodeList[0], nodeList[heapSize - 1]);
        --heapSize;
        return nodeList[heapSize];
    }

    int heapSize;
    std::vector<PathNode*> nodeList;
};

std::vector<PathNode*> ReferenceDijkstra(std::vector<int>& pi, const std::vector<PathNode*>& G, int s) {
    pi.assign(G.size(), -1);
    for (PathNode* n : G) n->PathFindingDistance = INFINITE_DISTANCE;
    if (s >= 0 && s < static_cast<int>(G.size())) G[s]->PathFindingDistance = 0;
    std::vector<PathNode*> result;
    ReferenceQueue queue(G);
    queue.buildHeap();
    while (queue.heapSize != 0) {
        PathNode* u = queue.extractMin();
        result.push_back(u);
        if (u->PathFindingDistance == INFINITE_DISTANCE) continue;
        for (PathNode* v : u->links) {
            long long alt = static_cast<long long>(u->PathFindingDistance) + v->pathfindingWeight + STEP_COST;
            if (alt < v->PathFindingDistance) {
                v->PathFindingDistance = static_cast<int>(alt);
                if (v->PathFindingId >= 0 && v->PathFindingId < static_cast<int>(pi.size()))
                    pi[v->PathFindingId] = u->PathFindingId;
            }
        }
    }
    return result;
}

// ---- Graphs ------------------------------------------------------------------------------------------

// Nodes on grid cells, linked with their grid neighbours except across cut sides; the links are made in
// a random order (a node relaxes its links in the order they were made).
struct GridGraph {
    std::vector<PathNode> nodes;
    std::vector<PathNode*> list;

    GridGraph(const std::vector<std::pair<int, int>>& cells, std::mt19937& rng, int cutPercent,
              const std::vector<int>& weightChoices)
        : nodes(cells.size()) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].PathFindingId = static_cast<int>(i);
            nodes[i].pathfindingWeight = weightChoices[rng() % weightChoices.size()];
            list.push_back(&nodes[i]);
        }
        std::vector<std::pair<int, int>> links;
        for (size_t i = 0; i < cells.size(); ++i)
            for (size_t j = i + 1; j < cells.size(); ++j)
                if (std::abs(cells[i].first - cells[j].first) + std::abs(cells[i].second - cells[j].second) == 1 &&
                    static_cast<int>(rng() % 100) >= cutPercent)
                    links.emplace_back(rng() % 2 ? std::pair<int, int>(static_cast<int>(i), static_cast<int>(j))
                                                 : std::pair<int, int>(static_cast<int>(j), static_cast<int>(i)));
        std::shuffle(links.begin(), links.end(), rng);
        for (auto [a, b] : links) PathNode::Link(nodes[a], nodes[b]);
    }
};

// Both searches from `s`: the same predecessors, distances and queue order, and the same route to
// every goal.
void ExpectSameSearch(std::vector<PathNode*>& list, int s, const char* what) {
    std::vector<int> refPi;
    std::vector<PathNode*> refOrder = ReferenceDijkstra(refPi, list, s);
    std::vector<int> refDistance;
    for (PathNode* n : list) refDistance.push_back(n->PathFindingDistance);

    std::vector<int> pi(3, 7);  // a wrong-sized, dirty array, as a caller might hand in
    std::vector<PathNode*> order = DijkstraAlgorithm::Dijkstra(pi, list, s);
    std::vector<int> distance;
    for (PathNode* n : list) distance.push_back(n->PathFindingDistance);

    ASSERT_EQ(pi, refPi) << what << ", from " << s;
    ASSERT_EQ(order, refOrder) << what << ", from " << s;
    ASSERT_EQ(distance, refDistance) << what << ", from " << s;
    for (int goal = 0; goal < static_cast<int>(list.size()); ++goal)
        ASSERT_EQ(DijkstraAlgorithm::ResolvePath(goal, s, pi), DijkstraAlgorithm::ResolvePath(goal, s, refPi))
            << what << ", from " << s << " to " << goal;
}

// Weights with many equal distances (the ties are where the two could part), a few heavy parcels, and
// free or negative steps, which the old search also took in its own way.
const std::vector<int> kWeights = {0, 0, 0, 0, 100, 100, 200, 35, 1000};
const std::vector<int> kOddWeights = {0, 0, 100, -100, -150, 2147483000};

TEST(PathFindingReference, RandomSmallGridsTakeTheSameRoutes) {
    std::mt19937 rng(20261227);
    for (int trial = 0; trial < 400; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 9), h = 1 + static_cast<int>(rng() % 9);
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rng() % 8 != 0) cells.emplace_back(x, y);  // a few holes in the grid
        std::shuffle(cells.begin(), cells.end(), rng);         // ids in no grid order
        if (cells.empty()) continue;
        GridGraph g(cells, rng, static_cast<int>(rng() % 40), trial % 10 == 9 ? kOddWeights : kWeights);
        for (int k = 0; k < 4; ++k) ExpectSameSearch(g.list, static_cast<int>(rng() % cells.size()), "small grid");
        if (trial % 40 == 0) ExpectSameSearch(g.list, -1, "small grid");  // nothing reached at all
    }
}

TEST(PathFindingReference, AListOutOfIdOrderTakesTheSameRoutes) {
    // Not a section's list (ids are not the positions, one link leads out of the list): the general search.
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) cells.emplace_back(x, y);
    GridGraph g(cells, rng, 10, kWeights);
    std::reverse(g.list.begin(), g.list.end());
    for (int s : {0, 7, 24}) ExpectSameSearch(g.list, s, "reversed list");
    std::reverse(g.list.begin(), g.list.end());
    PathNode outside;
    outside.PathFindingId = 99;
    PathNode::Link(g.nodes[3], outside);
    for (int s : {0, 12}) ExpectSameSearch(g.list, s, "link out of the list");
    ExpectSameSearch(g.list, -1, "no start");
}

class PathFindingReferenceIsland : public engine::testing::EngineFixture {};

TEST_F(PathFindingReferenceIsland, IslandZeroAsOneGridTakesTheSameRoutes) {
    auto* wc = engine::GameObject::Create("WorldController")->AddComponent<WorldController>();
    ASSERT_TRUE(wc->LoadWorld(0));
    std::vector<std::pair<int, int>> cells;
    for (Parcel* p : wc->Parcels) cells.emplace_back(p->Index().x, p->Index().y);
    ASSERT_GT(cells.size(), 100u);
    std::mt19937 rng(113);
    for (int trial = 0; trial < 30; ++trial) {
        // The first graph whole and unweighted, then more and more cut sides.
        GridGraph g(cells, rng, trial == 0 ? 0 : static_cast<int>(rng() % 30),
                    trial == 0 ? std::vector<int>{0} : kWeights);
        for (int k = 0; k < 4; ++k) ExpectSameSearch(g.list, static_cast<int>(rng() % cells.size()), "island 0");
    }
}

}  // namespace
}  // namespace farm::Dijkstra
