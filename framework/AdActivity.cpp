/*
 * Keeps one query for the whole program with the owner that installed it; a later SetProvider
 * replaces both.
 */
#include "framework/AdActivity.h"

namespace farm {

namespace {
const void* g_owner = nullptr;
// Built on first use, so it is ready even during static initialization.
std::function<bool()>& Query() {
    static std::function<bool()> query;
    return query;
}
}  // namespace

bool AdActivity::IsInAd() { return Query() ? Query()() : false; }

void AdActivity::SetProvider(const void* owner, std::function<bool()> isInAd) {
    g_owner = owner;
    Query() = std::move(isInAd);
}

void AdActivity::ClearProvider(const void* owner) {
    if (g_owner != owner) return;
    g_owner = nullptr;
    Query() = nullptr;
}

}  // namespace farm
