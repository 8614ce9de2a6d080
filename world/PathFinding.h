#pragma once
// Shortest paths through the unlocked parcels of one island section. Every step into a node costs 100 plus
// that node's weight. The queue is a max-heap that is heap-sorted in full before every extraction, so that
// ties between equal distances go the way the island's workers have always walked: no cheaper queue picks
// the same node among equals (the order a heap sort leaves equal entries in depends on all the others).
// `Dijkstra` runs those same sorts on flat copies of a section's list (distances, weights and links by
// path-finding id, scratch kept between searches); any other list goes through PriorityQueue itself.
//
// The search works on plain nodes (PathNode), so it is tested with tables and no scene; a Parcel owns one.

#include <climits>
#include <optional>
#include <vector>

namespace farm::Dijkstra {

constexpr int INFINITE_DISTANCE = INT_MAX;
constexpr int STEP_COST = 100;

struct PathNode {
    int PathFindingId = -1;
    int PathFindingDistance = 0;
    int pathfindingWeight = 0;
    std::vector<PathNode*> links;  // in the order they were made

    // Links both ways, once.
    static void Link(PathNode& a, PathNode& b);
};

class PriorityQueue {
public:
    explicit PriorityQueue(const std::vector<PathNode*>& nl);

    const std::vector<PathNode*>& NodeList() const { return nodeList; }
    void exchange(int i, int j);
    void heapify(int i);
    void buildHeap();
    // Index of the first live entry with the node's id, else -1.
    int heapSearch(const PathNode* node) const;
    int find(const PathNode* node) const { return heapSearch(node); }
    int size() const { return heapSize; }
    PathNode* elementAt(int i) const { return nodeList[i]; }
    void heapSort();
    // The live entry with the smallest distance, or null when the queue is empty.
    PathNode* extractMin();

    int heapSize = 0;

private:
    // The heap works on the distances as they stand when a sort starts (a search changes them only
    // between extractions), kept beside the nodes so that comparisons stay in one array.
    struct Entry {
        int distance;
        PathNode* node;
    };
    void RefreshDistances();
    std::vector<PathNode*> nodeList;
    std::vector<Entry> _entries;
};

struct DijkstraAlgorithm {
    // Fills `pi` (predecessor ids, -1 for none; sized to G) from the start id `s`; returns the nodes in the
    // order they left the queue.
    static std::vector<PathNode*> Dijkstra(std::vector<int>& pi, const std::vector<PathNode*>& G, int s);
    static void InitializeSingleSource(std::vector<int>& pi, const std::vector<PathNode*>& nodeList, int s);
    static void Relax(std::vector<int>& pi, PathNode* u, PathNode* v);
    // The ids from the first step after the start to `id` inclusive; empty when `id` is the start; none
    // when `id` cannot be reached from the start the array was filled from.
    static std::optional<std::vector<int>> ResolvePath(int id, int start, const std::vector<int>& pi);
};

}  // namespace farm::Dijkstra
