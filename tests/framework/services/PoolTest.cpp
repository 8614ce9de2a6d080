/*
 * Checks that a pool fills itself through the drop event, hands back the latest dropped object
 * first, and stops at its capacity. Maker supplies the constructor and event callbacks and keeps
 * what they saw, so the tests compare the pool's counts with those lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/Pool.h"

namespace {

using farm::Pool;

// Makes numbered objects and records what the pool's events saw.
struct Maker {
    // The objects belong to this list and the pool sees raw pointers. Being held by unique_ptr,
    // they keep their addresses when the vector grows.
    std::vector<std::unique_ptr<int>> made;
    std::vector<int*> grabbed, dropped;
    bool returnNull = false;

    // The callbacks capture this, so a Maker must outlive the pool that uses it; the tests declare
    // it first for that reason.
    Pool<int*>::TConstructor Constructor() {
        return [this]() -> int* {
            if (returnNull) return nullptr;
            made.push_back(std::make_unique<int>(static_cast<int>(made.size())));
            return made.back().get();
        };
    }
    Pool<int*>::PoolEvent OnGrab() {
        return [this](int* p) { grabbed.push_back(p); };
    }
    Pool<int*>::PoolEvent OnDrop() {
        return [this](int* p) { dropped.push_back(p); };
    }
};

TEST(PoolTest, FillsAtConstructionThroughTheDropEvent) {
    Maker m;
    Pool<int*> pool(m.Constructor(), m.OnGrab(), m.OnDrop(), 50, "PoppingTexts");
    EXPECT_EQ(pool.Name(), "PoppingTexts");
    EXPECT_EQ(pool.ObjectCount(), 50);
    EXPECT_EQ(m.dropped.size(), 50u);
    EXPECT_TRUE(m.grabbed.empty());

    // A negative prewarm amount acts like zero.
    Maker none;
    Pool<int*> empty(none.Constructor(), none.OnGrab(), none.OnDrop(), -3);
    EXPECT_EQ(empty.ObjectCount(), 0);
    EXPECT_EQ(empty.IdleCount(), 0u);
}

TEST(PoolTest, CapacityBoundsWhatGrabMakesAndDropsComeBackLastInFirstOut) {
    Maker m;
    Pool<int*> pool(m.Constructor(), m.OnGrab(), m.OnDrop(), 0, "default", 2);
    int* a = pool.Grab();
    int* b = pool.Grab();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.ObjectCount(), 2);
    EXPECT_EQ(m.grabbed.size(), 2u);

    // A non-null marker that is not dereferenced; finding null afterwards proves that a refused
    // TryGrab writes its output.
    int* out = reinterpret_cast<int*>(1);
    EXPECT_FALSE(pool.TryGrab(out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m.grabbed.size(), 2u) << "a refused grab runs no event";

    // With a dropped before b, b comes back first, and the object count stays at 2 because nothing
    // new is made.
    pool.Drop(a);
    pool.Drop(b);
    EXPECT_EQ(pool.Grab(), b);
    EXPECT_EQ(pool.Grab(), a);
    EXPECT_EQ(pool.ObjectCount(), 2);
}

TEST(PoolTest, NullObjectsAreCountedButNeverHandedOutOrStored) {
    Maker m;
    m.returnNull = true;
    Pool<int*> pool(m.Constructor(), m.OnGrab(), m.OnDrop(), 3);
    EXPECT_EQ(pool.ObjectCount(), 3) << "the count grows even for a null object";
    EXPECT_EQ(pool.IdleCount(), 0u);
    EXPECT_TRUE(m.dropped.empty());
    EXPECT_EQ(pool.Grab(), nullptr);
    EXPECT_TRUE(m.grabbed.empty());

    // Dropping null neither stores it nor runs the drop event.
    pool.Drop(nullptr);
    EXPECT_EQ(pool.IdleCount(), 0u);
    EXPECT_TRUE(m.dropped.empty());
}

TEST(PoolTest, EventsAreMulticast) {
    Maker m;
    int extra = 0;
    // Built without events, so the two handlers added below are the ones that run on the grab.
    Pool<int*> pool(m.Constructor(), 0);
    pool.onGrabEvent += m.OnGrab();
    pool.onGrabEvent += [&](int*) { ++extra; };
    pool.Grab();
    EXPECT_EQ(m.grabbed.size(), 1u);
    EXPECT_EQ(extra, 1);
}

}  // namespace
