#include "world/PathFinding.h"

#include <algorithm>
#include <utility>

namespace farm::Dijkstra {

void PathNode::Link(PathNode& a, PathNode& b) {
    if (&a == &b) return;
    if (std::find(a.links.begin(), a.links.end(), &b) == a.links.end()) a.links.push_back(&b);
    if (std::find(b.links.begin(), b.links.end(), &a) == b.links.end()) b.links.push_back(&a);
}

PriorityQueue::PriorityQueue(const std::vector<PathNode*>& nl) : heapSize(static_cast<int>(nl.size())), nodeList(nl) {
    _entries.reserve(nl.size());
    for (PathNode* n : nl) _entries.push_back({n->PathFindingDistance, n});
}

void PriorityQueue::RefreshDistances() {
    for (Entry& e : _entries) e.distance = e.node->PathFindingDistance;
}

void PriorityQueue::exchange(int i, int j) {
    std::swap(_entries[i], _entries[j]);
    nodeList[i] = _entries[i].node;
    nodeList[j] = _entries[j].node;
}

void PriorityQueue::heapify(int i) {
    // Sift down with a hole: the same comparisons and the same final places as swapping at every level.
    Entry* e = _entries.data();
    const Entry moving = e[i];
    const int n = heapSize;
    for (;;) {
        int l = 2 * i + 1, r = l + 1, best = i;
        int bestDistance = moving.distance;
        if (l < n && e[l].distance > bestDistance) best = l, bestDistance = e[l].distance;
        if (r < n && e[r].distance > bestDistance) best = r;
        if (best == i) break;
        e[i] = e[best];
        i = best;
    }
    e[i] = moving;
}

void PriorityQueue::buildHeap() {
    RefreshDistances();
    for (int k = heapSize / 2; k >= 0; --k) heapify(k);
    for (size_t i = 0; i < _entries.size(); ++i) nodeList[i] = _entries[i].node;
}

int PriorityQueue::heapSearch(const PathNode* node) const {
    for (int i = 0; i < heapSize; ++i)
        if (_entries[i].node->PathFindingId == node->PathFindingId) return i;
    return -1;
}

void PriorityQueue::heapSort() {
    RefreshDistances();
    int n = heapSize;
    for (int k = n / 2; k >= 0; --k) heapify(k);
    for (int e = n - 1; e >= 1; --e) {
        std::swap(_entries[0], _entries[e]);
        --heapSize;
        heapify(0);
    }
    heapSize = n;
    for (int i = 0; i < n; ++i) nodeList[i] = _entries[i].node;
}

PathNode* PriorityQueue::extractMin() {
    if (heapSize <= 0) return nullptr;
    heapSort();
    exchange(0, heapSize - 1);
    --heapSize;
    return nodeList[heapSize];
}

void DijkstraAlgorithm::InitializeSingleSource(std::vector<int>& pi, const std::vector<PathNode*>& nodeList, int s) {
    if (pi.size() != nodeList.size()) pi.assign(nodeList.size(), -1);
    for (size_t i = 0; i < pi.size(); ++i) {
        pi[i] = -1;
        nodeList[i]->PathFindingDistance = INFINITE_DISTANCE;
    }
    if (s >= 0 && s < static_cast<int>(nodeList.size())) nodeList[s]->PathFindingDistance = 0;
}

void DijkstraAlgorithm::Relax(std::vector<int>& pi, PathNode* u, PathNode* v) {
    // A node the search never reached has nothing to offer its links (and its sum would overflow).
    if (u->PathFindingDistance == INFINITE_DISTANCE) return;
    long long alt = static_cast<long long>(u->PathFindingDistance) + v->pathfindingWeight + STEP_COST;
    if (alt < v->PathFindingDistance) {
        v->PathFindingDistance = static_cast<int>(alt);
        if (v->PathFindingId >= 0 && v->PathFindingId < static_cast<int>(pi.size())) pi[v->PathFindingId] = u->PathFindingId;
    }
}

std::vector<PathNode*> DijkstraAlgorithm::Dijkstra(std::vector<int>& pi, const std::vector<PathNode*>& G, int s) {
    InitializeSingleSource(pi, G, s);
    std::vector<PathNode*> result;
    result.reserve(G.size());
    PriorityQueue queue(G);
    queue.buildHeap();
    while (queue.heapSize != 0) {
        PathNode* u = queue.extractMin();
        result.push_back(u);
        for (PathNode* v : u->links) Relax(pi, u, v);
    }
    return result;
}

std::optional<std::vector<int>> DijkstraAlgorithm::ResolvePath(int id, int start, const std::vector<int>& pi) {
    std::vector<int> path;
    const int n = static_cast<int>(pi.size());
    if (id < 0 || id >= n) return std::nullopt;
    int cur = id;
    while (cur != start) {
        if (static_cast<int>(path.size()) >= n) return std::nullopt;  // a loop: never reached
        int p = pi[cur];
        if (p < 0 || p >= n) return std::nullopt;  // the walk ends away from the start: unreachable
        path.push_back(cur);
        cur = p;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace farm::Dijkstra
