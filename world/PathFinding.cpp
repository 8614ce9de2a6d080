#include "world/PathFinding.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace farm::Dijkstra {

namespace {

// A queue entry in one word: the distance in the low half (as a signed number), the node above it.
using Slot = uint64_t;
constexpr Slot MakeSlot(int distance, int node) {
    return static_cast<uint32_t>(distance) | static_cast<uint64_t>(static_cast<uint32_t>(node)) << 32;
}
constexpr int Distance(Slot slot) { return static_cast<int>(static_cast<uint32_t>(slot)); }
constexpr int Node(Slot slot) { return static_cast<int>(slot >> 32); }

// The search's own copy of the section, indexed by path-finding id: distances, weights, the links as one
// flat list and the queue's entries. It is kept between searches, so a warmed-up search allocates nothing.
struct Scratch {
    std::vector<int> distance;
    std::vector<int> weight;
    std::vector<int> firstLink;  // node i's links are links[firstLink[i] .. firstLink[i + 1])
    std::vector<int> links;
    // The heap and the array a heap sort puts the entries it takes off the heap into, which then is the
    // next heap: each twice the nodes long, and every slot past the live part holds the sentinel, so a
    // sift never needs to ask whether a child exists.
    std::vector<Slot> heap;
    std::vector<Slot> sorted;
    std::vector<char> queued;  // 1 while the node has not left the queue
    std::vector<int> reached;  // heap slots whose nodes the last relaxation brought down from infinity
};

// Smaller than any distance: never larger than the entry sifting down, never larger than a left child.
constexpr Slot SENTINEL = MakeSlot(INT_MIN, -1);

// The queue's sift-down: children of i at 2i + 1 and 2i + 2, a child moves up only when strictly larger
// than the entry sifting down, and the left child wins over an equal right one; with a hole instead of
// swaps. Past the live part there are only sentinels, which end the walk.
inline void SiftDown(Slot* heap, size_t i, Slot moving) {
    for (;;) {
        size_t child = 2 * i + 1;
        child += Distance(heap[child + 1]) > Distance(heap[child]);
        if (Distance(heap[child]) <= Distance(moving)) break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = moving;
}

// Where node v stands in a heap that holds it at 0 or at `from` or later.
inline int Find(const Slot* heap, int from, int v) {
    if (Node(heap[0]) == v) return 0;
    while (Node(heap[from]) != v) ++from;
    return from;
}

// Flat copies of G and its links; false when G is not a section's list (a node whose id is not its index,
// or a link to a node outside G): such a graph takes the general search.
bool Flatten(Scratch& s, const std::vector<PathNode*>& G) {
    const int n = static_cast<int>(G.size());
    s.firstLink.resize(n + 1);
    s.weight.resize(n);
    s.links.clear();
    for (int i = 0; i < n; ++i) {
        if (!G[i] || G[i]->PathFindingId != i) return false;
        s.weight[i] = G[i]->pathfindingWeight;
        s.firstLink[i] = static_cast<int>(s.links.size());
        for (PathNode* v : G[i]->links) {
            const int id = v ? v->PathFindingId : -1;
            if (id < 0 || id >= n || G[id] != v) return false;
            s.links.push_back(id);
        }
    }
    s.firstLink[n] = static_cast<int>(s.links.size());
    return true;
}

}  // namespace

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
        if (v->PathFindingId >= 0 && v->PathFindingId < static_cast<int>(pi.size()))
            pi[v->PathFindingId] = u->PathFindingId;
    }
}

std::vector<PathNode*> DijkstraAlgorithm::Dijkstra(std::vector<int>& pi, const std::vector<PathNode*>& G, int s) {
    thread_local Scratch scratch;
    std::vector<PathNode*> result;
    result.reserve(G.size());
    if (!Flatten(scratch, G)) {
        // Any other list of nodes: the queue object itself, step by step.
        InitializeSingleSource(pi, G, s);
        PriorityQueue queue(G);
        queue.buildHeap();
        while (queue.heapSize != 0) {
            PathNode* u = queue.extractMin();
            result.push_back(u);
            for (PathNode* v : u->links) Relax(pi, u, v);
        }
        return result;
    }

    // The same search on the flat copies: the same sorts of the same entries, so the same node leaves the
    // queue at every step (ties included) and every predecessor comes out the same.
    const int n = static_cast<int>(G.size());
    pi.assign(n, -1);
    std::vector<int>& distance = scratch.distance;
    distance.assign(n, INFINITE_DISTANCE);
    if (s >= 0 && s < n) distance[s] = 0;
    scratch.queued.assign(n, 1);
    char* queued = scratch.queued.data();
    scratch.heap.assign(2 * static_cast<size_t>(n) + 2, SENTINEL);
    scratch.sorted.assign(2 * static_cast<size_t>(n) + 2, SENTINEL);
    Slot* heap = scratch.heap.data();
    Slot* sorted = scratch.sorted.data();
    for (int i = 0; i < n; ++i) heap[i] = MakeSlot(distance[i], i);
    for (int k = n / 2; k >= 0; --k) SiftDown(heap, k, heap[k]);  // buildHeap

    const int* weight = scratch.weight.data();
    const int* firstLink = scratch.firstLink.data();
    const int* links = scratch.links.data();
    // Which entries of the heap are below infinity: before the first sort, the start's, wherever the
    // first build put it. A sort puts the `finite` ones first; the first of them leaves and the last
    // entry takes its place, which leaves them at 1 to `prefix` (and at 0 when all were below), and
    // the relaxation adds the slots in `reached`.
    bool afterSort = false;
    int finite = s >= 0 && s < n ? 1 : 0, prefix = 0;
    std::vector<int>& reached = scratch.reached;
    reached.clear();
    for (int size = n; size != 0;) {
        // extractMin: a full heap sort of the live part on the distances as they stand (the largest
        // entry goes to the other array, the last one sifts down from the top). The heap's entries
        // carry the distances: relaxing a node that is still queued updates its entry in place.
        // Building the heap: no child is larger than an entry still at infinity, so its sift never moves
        // and only the entries below infinity are sifted, from the last to the first as ever (a sift
        // changes nothing before the slot it starts from, so the slots to visit are known beforehand).
        if (!afterSort) {
            for (int k = size / 2; k >= 0; --k)
                if (Distance(heap[k]) != INFINITE_DISTANCE) SiftDown(heap, k, heap[k]);
            afterSort = true;
        } else {
            std::sort(reached.begin(), reached.end(), std::greater<>());
            for (int k : reached)
                if (k <= size / 2) SiftDown(heap, k, heap[k]);
            for (int k = std::min(prefix, size / 2); k >= 1; --k) SiftDown(heap, k, heap[k]);
            if (Distance(heap[0]) != INFINITE_DISTANCE) SiftDown(heap, 0, heap[0]);
        }
        reached.clear();
        // Sorting: the sift of an entry at least as large as both children of the top ends where it
        // starts, so the entry simply becomes the new top, kept in `top` until a sift goes down.
        // `larger` is the larger child's distance after the last sift that went down; an entry that just
        // becomes the top leaves the children alone, except at the very end, where the children's own
        // slots are taken off: there `larger` can only be too high, which sends a step through the sift
        // all the same.
        Slot top = heap[0];
        int larger = std::max(Distance(heap[1]), Distance(heap[2]));
        for (size_t e = size - 1; e >= 1; --e) {
            sorted[e] = top;
            const Slot moving = heap[e];
            heap[e] = SENTINEL;
            if (Distance(moving) >= larger) {
                top = moving;
                continue;
            }
            SiftDown(heap, 0, moving);
            top = heap[0];
            larger = std::max(Distance(heap[1]), Distance(heap[2]));
        }
        sorted[0] = top;
        std::swap(heap, sorted);
        // ...then the first entry changes place with the last live one and leaves.
        const int u = Node(heap[0]);
        heap[0] = heap[size - 1];
        queued[u] = 0;
        --size;
        heap[size] = SENTINEL;
        result.push_back(G[u]);

        // Relax every link of u.
        const int du = distance[u];
        if (du != INFINITE_DISTANCE) --finite;
        prefix = finite;
        if (du == INFINITE_DISTANCE) continue;
        for (int k = firstLink[u]; k < firstLink[u + 1]; ++k) {
            const int v = links[k];
            const long long alt = static_cast<long long>(du) + weight[v] + STEP_COST;
            if (alt < distance[v]) {
                const bool fromInfinity = distance[v] == INFINITE_DISTANCE;
                distance[v] = static_cast<int>(alt);
                pi[v] = u;
                if (!queued[v]) continue;
                const int at = Find(heap, fromInfinity ? prefix + 1 : 0, v);
                heap[at] = MakeSlot(distance[v], v);
                if (!fromInfinity) continue;
                ++finite;
                if (at != 0) reached.push_back(at);
            }
        }
    }
    for (int i = 0; i < n; ++i) G[i]->PathFindingDistance = distance[i];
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
