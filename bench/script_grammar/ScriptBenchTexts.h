#pragma once
// What the script benchmarks share: a counting allocator over every operator new of the process (live and
// peak bytes), the two 1 MB texts of the same shape (a configuration script and the same program written in
// Lua), and the timing of `luac5.4 -p` on the Lua text.
//
// Include it from ONE source file of a benchmark program: it defines the global operator new and delete.
//
// The script is a typical configuration script: assignments to member paths, calls, member access, if/for,
// literals of every kind, a few functions and lambdas, declarations with their types written out. The Lua
// program says the same things block by block, so the two texts have the same size and shape.

#include "script/grammar/Utf.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------------------
// Counting allocator: every operator new of the process, with the live and the peak byte count.

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

constexpr size_t HEADER = 16;  // keeps the block 16-byte aligned and holds its size

void* CountedAllocate(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    int64_t live = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {}
    return block + HEADER;
}

void CountedFree(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - HEADER;
    g_live.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
    std::free(block);
}

void* CountedAllocateAligned(size_t size, std::align_val_t alignment) {
    size_t align = std::max(static_cast<size_t>(alignment), sizeof(void*));
    // The block's size and its start sit in the word pair just before the aligned pointer.
    auto* raw = static_cast<unsigned char*>(std::malloc(size + align + HEADER));
    if (!raw) throw std::bad_alloc();
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + HEADER;
    uintptr_t aligned = (start + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    reinterpret_cast<size_t*>(aligned)[-1] = size;
    reinterpret_cast<void**>(aligned)[-2] = raw;
    int64_t live = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {}
    return reinterpret_cast<void*>(aligned);
}

void CountedFreeAligned(void* p) {
    if (!p) return;
    g_live.fetch_sub(static_cast<int64_t>(static_cast<size_t*>(p)[-1]));
    std::free(static_cast<void**>(p)[-2]);
}

}  // namespace

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
void* operator new(size_t size, std::align_val_t a) { return CountedAllocateAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return CountedAllocateAligned(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { CountedFreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedFreeAligned(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { CountedFreeAligned(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { CountedFreeAligned(p); }

namespace scriptbench {

// ---------------------------------------------------------------------------------------------------------
// The two texts

inline const char* const SCRIPT_BLOCK =
    "// Island tuning\n"
    "GameController.Instance.CropGrowSpeed = 1.25f;\n"
    "GameController.Instance.MaxAnimals = 12;\n"
    "$bonus = HugeNumber.FromString(\"1.5#3\");\n"
    "@Canvas/Shop/Panel.SetActive(false);\n"
    "List<string> names = new List<string> { \"corn\", \"wheat\", \"carrot\" };\n"
    "for (int i = 0; i < names.Count; i++) {\n"
    "    Debug.Log(\"crop \" + names[i] + ' ' + i.ToString());\n"
    "}\n"
    "if (DVR.IsEarlyGame && !Config.Skip) {\n"
    "    Tuning.Prices[3] = 0x1F * 2 + Math.Max(4, 7) - (int)3.5;\n"
    "} else {\n"
    "    Tuning.Prices[3] = null ?? 10;\n"
    "}\n"
    "float Scale(float v, float k = 2) => v * k;\n"
    "VantryConfigMapper.Instance.AfterVantryApply.AddCallback((object o) => { Scale(1.5f); });\n"
    "foreach (object p in WorldDescs.Parcels) p.Unlocked = p.Level >= 3 ? true : false;\n"
    "Shop.Items[\"seed\"].Price = new Vector3(1, 2.5f, -3).x;\n";

// The same block in Lua; "do ... end" keeps each block's locals in a scope of their own, as the script's
// blocks share nothing either.
inline const char* const LUA_BLOCK =
    "do -- Island's tuning:\n"
    "GameController.Instance.CropGrowSpeed = 1.25\n"
    "GameController.Instance.MaxAnimals = 12\n"
    "bonus = HugeNumber.FromString(\"1.5#3\")\n"
    "Canvas.Shop.Panel:SetActive(false)\n"
    "local names = List.new({ \"corn\", \"wheat\", \"carrot\" })\n"
    "for i = 0, names.Count - 1 do\n"
    "    Debug.Log(\"crop \" .. names[i] .. ' ' .. tostring(i))\n"
    "end\n"
    "if DVR.IsEarlyGame and not Config.Skip then\n"
    "    Tuning.Prices[3] = 0x1F * 2 + math.max(4, 7) - math.floor(3.5)\n"
    "else\n"
    "    Tuning.Prices[3] = nil or 10\n"
    "end\n"
    "local function Scale(v, k) k = k or 2; return v * k end\n"
    "VantryConfigMapper.Instance.AfterVantryApply:AddCallback(function(o) Scale(1.5) end)\n"
    "for _, p in ipairs(WorldDescs.Parcels) do p.Unlocked = p.Level >= 3 and true or false end\n"
    "Shop.Items[\"seed\"].Price = Vector3.new(1, 2.5, -3).x\n"
    "end\n";

inline std::string Repeat(const char* block, size_t bytes) {
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) text += block;
    return text;
}

inline const std::string& ScriptText(int64_t bytes) {
    static const std::string small = Repeat(SCRIPT_BLOCK, 64 << 10);
    static const std::string large = Repeat(SCRIPT_BLOCK, 1 << 20);
    return bytes <= (64 << 10) ? small : large;
}

// 64 KB is the size of a large configuration document's scripts; 1 MB shows the cost at scale.
inline const std::u16string& Text(int64_t bytes) {
    static const std::u16string small = script::Utf8ToUtf16(ScriptText(64 << 10));
    static const std::u16string large = script::Utf8ToUtf16(ScriptText(1 << 20));
    return bytes <= (64 << 10) ? small : large;
}

// ---------------------------------------------------------------------------------------------------------
// Timing luac5.4 -p

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The best of `runs` timings of `luac5.4 -p` on the Lua text (the process start included, as it is small
// next to the parse), or a negative number when luac5.4 is not there.
inline double LuacSeconds(int runs) {
    char path[] = "/tmp/farm-bench-luaXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return -1;
    std::string lua = Repeat(LUA_BLOCK, ScriptText(1 << 20).size());
    bool written = write(fd, lua.data(), lua.size()) == static_cast<ssize_t>(lua.size());
    close(fd);
    double best = -1;
    std::string command = std::string("luac5.4 -p ") + path + " 2>/dev/null";
    for (int i = 0; written && i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        double seconds = Seconds(std::chrono::steady_clock::now() - start);
        if (status != 0) {
            best = -1;
            break;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    std::remove(path);
    return best;
}

}  // namespace scriptbench
