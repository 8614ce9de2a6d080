/*
 * Turns a sprite, or a view given directly, into an image's mesh: a plain quad, a nine-slice or a
 * partial fill. SetSprite and SetSpriteView both end in one SpriteView, which the sizes and the
 * mesh code read, so the drawing does not care where it came from. Both announce the layout change
 * before touching the view and mark the vertices dirty after it. OnPopulateMesh fits the rectangle
 * to the sprite's aspect where asked, then picks the shape and leaves nine-slices to AddSliced and
 * sweeps to AddRadial.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#ifdef FARM_UI_HAS_RENDER
#include "engine/render/Texture.h"
#endif

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

// Each axis has its own factor, so a unit-square point keeps its relative place in any rectangle:
// (0.5, 1) becomes the middle of the top edge.
Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Where a ray from `c` at angle `a` leaves the unit square.
Vector2 SquareExit(Vector2 c, float a) {
    Vector2 d(std::cos(a), std::sin(a));
    // Takes the distance to each side the ray heads for and keeps the shortest. The 1e-7 limits
    // matter when `c` lies on an edge: the cosine of a float quarter turn is about -4e-8, and
    // without them a ray going up from (0, 0) would seem to leave at distance 0.
    float best = 1e30f;
    if (d.x > 1e-7f) best = std::min(best, (1.0f - c.x) / d.x);
    if (d.x < -1e-7f) best = std::min(best, -c.x / d.x);
    if (d.y > 1e-7f) best = std::min(best, (1.0f - c.y) / d.y);
    if (d.y < -1e-7f) best = std::min(best, -c.y / d.y);
    if (best > 1e29f) best = 0.0f;
    Vector2 p = c + d * best;
    return {Mathf::Clamp01(p.x), Mathf::Clamp01(p.y)};
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    SetLayoutInputDirty();  // before the change: the sizes layout read are measured first
    _sprite = std::move(sprite);
    // Cleared first, so a null sprite, or a build without FARM_UI_HAS_RENDER, leaves no view and
    // the image is drawn untextured.
    _hasView = false;
    _view = SpriteView{};
#ifdef FARM_UI_HAS_RENDER
    if (_sprite) {
        _view.texture = _sprite->texture();
        _view.uv = _sprite->uvRect();
        _view.size = _sprite->rect().size();
        _view.border = _sprite->border();
        _view.pixelsPerUnit = _sprite->pixelsPerUnit();
        _hasView = true;
    }
#endif
    SetVerticesDirty();
}

void Image::SetSpriteView(const SpriteView& view) {
    SetLayoutInputDirty();
    _sprite.reset();
    _view = view;
    _hasView = true;
    SetVerticesDirty();
}

void Image::SetFillAmount(float v) {
    // NaN and both infinities become 0. A stored NaN would also differ from itself in the next
    // test and force a rebuild on every call.
    v = std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f;
    if (v == _fillAmount) return;
    _fillAmount = v;
    SetVerticesDirty();
}

// Canvas units per sprite pixel: a sprite at 100 pixels per unit is drawn one pixel per unit.
float Image::UnitsPerPixel() const {
    // A missing view or a density of zero or less counts as 100. At 200 pixels per unit the result
    // is 0.5, and a multiplier of 2 halves it to 0.25.
    float ppu = _hasView && _view.pixelsPerUnit > 0.0f ? _view.pixelsPerUnit : 100.0f;
    return 100.0f / ppu / _ppuMultiplier;
}

void Image::SetNativeSize() {
    if (!_hasView) return;
    if (auto* rt = rectTransform()) {
        // The multiplier is left out, as in the preferred sizes; it scales only the sliced
        // borders. A 64-pixel side at 200 pixels per unit becomes 32.
        float k = 100.0f / (_view.pixelsPerUnit > 0.0f ? _view.pixelsPerUnit : 100.0f);
        // With both anchors at one point the parent's size plays no part, so the size delta is the
        // size itself.
        rt->SetAnchorMax(rt->anchorMin());
        rt->SetSizeDelta(_view.size * k);
    }
}

float Image::preferredWidth() {
    // Without a view the image asks for zero, which differs from the interface's -1 for no say.
    if (!_hasView) return 0.0f;
    return _view.size.x * 100.0f / (_view.pixelsPerUnit > 0.0f ? _view.pixelsPerUnit : 100.0f);
}
float Image::preferredHeight() {
    if (!_hasView) return 0.0f;
    return _view.size.y * 100.0f / (_view.pixelsPerUnit > 0.0f ? _view.pixelsPerUnit : 100.0f);
}

void Image::AddSliced(UIMesh& mesh, Rect r, Color32 c) const {
    Vector4 b = _view.border;
    float k = UnitsPerPixel();
    // The border holds left, bottom, right and top in x, y, z and w.
    float l = b.x * k, bo = b.y * k, rr = b.z * k, t = b.w * k;
    // Borders wider than the rectangle shrink together.
    if (l + rr > r.width && l + rr > 0.0f) {
        // Borders of 20 and 40 in a width of 30 scale by 0.5 to 10 and 20, which leaves a middle
        // of zero width that the loop skips.
        float s = r.width / (l + rr);
        l *= s;
        rr *= s;
    }
    if (bo + t > r.height && bo + t > 0.0f) {
        float s = r.height / (bo + t);
        bo *= s;
        t *= s;
    }
    float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - t, r.yMax()};
    Rect uv = _view.uv;
    float sx = _view.size.x > 0.0f ? uv.width / _view.size.x : 0.0f;
    float sy = _view.size.y > 0.0f ? uv.height / _view.size.y : 0.0f;
    // Uses the border in sprite pixels, not the shrunk one, so a narrow rectangle squeezes the
    // whole border instead of cutting it off.
    float us[4] = {uv.xMin(), uv.xMin() + b.x * sx, uv.xMax() - b.z * sx, uv.xMax()};
    float vs[4] = {uv.yMin(), uv.yMin() + b.y * sy, uv.yMax() - b.w * sy, uv.yMax()};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            if (xi == 1 && yi == 1 && !_fillCenter) continue;
            if (xs[xi + 1] - xs[xi] <= 0.0f || ys[yi + 1] - ys[yi] <= 0.0f) continue;
            mesh.AddQuad({xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi]}, {us[xi + 1], vs[yi + 1]}, c);
        }
}

void Image::AddRadial(UIMesh& mesh, Rect r, Color32 c) const {
    if (_fillAmount <= 0.0f) return;
    // Worked out in the unit square, then mapped onto the rectangle and the sprite: like the texture,
    // the sweep is even in the square, so a quarter fill ends on a corner-to-centre line.
    Vector2 center;
    float start = 0.0f, range = 2.0f * PI;
    // Masking keeps the index within the four-entry tables for any stored origin.
    int o = _fillOrigin & 3;
    switch (_fillMethod) {
        case FillMethod::Radial90: {
            const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            center = corners[o];
            range = PI * 0.5f;
            // Clockwise sweeps from the edge going up (or towards the other corner) around the corner.
            const float cwStart[4] = {PI * 0.5f, 0.0f, -PI * 0.5f, PI};
            // Both directions cover the same quarter from opposite ends: at origin 0 clockwise
            // runs from 90 degrees down to 0, counter-clockwise from 0 up to 90.
            const float ccwStart[4] = {0.0f, -PI * 0.5f, PI, PI * 0.5f};
            start = _fillClockwise ? cwStart[o] : ccwStart[o];
            break;
        }
        case FillMethod::Radial180: {
            const Vector2 mids[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            center = mids[o];
            range = PI;
            // Each start lies along the edge that holds the centre. At origin 0, the middle of the
            // bottom, clockwise runs from 180 degrees over the top to 0.
            const float cwStart[4] = {PI, PI * 0.5f, 0.0f, -PI * 0.5f};
            const float ccwStart[4] = {0.0f, -PI * 0.5f, PI, PI * 0.5f};
            start = _fillClockwise ? cwStart[o] : ccwStart[o];
            break;
        }
        default: {
            center = {0.5f, 0.5f};
            // Origins here go bottom, right, top, left, unlike the half sweep's bottom, left, top,
            // right. One table serves both directions, since a full turn may start either way.
            const float starts[4] = {-PI * 0.5f, 0.0f, PI * 0.5f, PI};
            start = starts[o];
            break;
        }
    }
    float dir = _fillClockwise ? -1.0f : 1.0f;
    float sweep = range * _fillAmount;

    std::vector<Vector2> pts;
    pts.push_back(SquareExit(center, start));
    // Square corners strictly inside the sweep, in sweep order.
    std::vector<std::pair<float, Vector2>> inside;
    const Vector2 sq[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (Vector2 k : sq) {
        Vector2 d = k - center;
        // In a quarter sweep the centre is itself a corner and has no direction from itself.
        if (d.sqrMagnitude() < 1e-10f) continue;
        float a = std::atan2(d.y, d.x);
        // The angle travelled from the start in the sweep's direction, wrapped to 0 up to a full
        // turn. Clockwise from the top with a quarter fill, corner (1, 1) lies at 45 degrees and
        // is kept; (1, 0) lies at 135, past the 90 of the sweep. The outline is then (0.5, 1), (1,
        // 1), (1, 0.5).
        float rel = (a - start) * dir;
        rel = std::fmod(rel, 2.0f * PI);
        if (rel < 0.0f) rel += 2.0f * PI;
        // The margins drop corners that coincide with an end of the sweep, which SquareExit
        // already supplies.
        if (rel > 1e-5f && rel < sweep - 1e-5f) inside.push_back({rel, k});
    }
    // The table order is not the sweep order, and an unsorted fan would fold over itself.
    std::sort(inside.begin(), inside.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [rel, k] : inside) pts.push_back(k);
    pts.push_back(SquareExit(center, start + dir * sweep));

    Rect uv = _hasView ? _view.uv : Rect(0, 0, 1, 1);
    // Position and texture coordinate come from the same point, so a changing fill uncovers the
    // sprite without stretching it.
    auto place = [&](Vector2 n) { return std::pair{Lerp2(r.min(), r.max(), n), Lerp2(uv.min(), uv.max(), n)}; };
    auto base = static_cast<uint32_t>(mesh.vertices.size());
    auto [cp, cuv] = place(center);
    mesh.AddVertex(cp, cuv, c);
    for (Vector2 n : pts) {
        auto [p, puv] = place(n);
        mesh.AddVertex(p, puv, c);
    }
    // A fan around the centre: three outline points give the triangles 0, 1, 2 and 0, 2, 3,
    // counted from base.
    for (uint32_t i = 1; i + 1 < static_cast<uint32_t>(pts.size()) + 1; ++i)
        mesh.AddTriangle(base, base + i, base + i + 1);
}

void Image::OnPopulateMesh(UIMesh& mesh) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    mesh.texture = _hasView ? _view.texture : nullptr;
    Rect r = rt->rect();
    Color32 c = VertexColor();
    Rect uv = _hasView ? _view.uv : Rect(0, 0, 1, 1);
    bool bordered = _hasView && (_view.border.x > 0 || _view.border.y > 0 || _view.border.z > 0 || _view.border.w > 0);

    // Sliced images are left out, as their middle is meant to stretch. The size tests keep the
    // ratios free of division by zero.
    if ((_type == Type::Simple || _type == Type::Filled) && _preserveAspect && _hasView && _view.size.x > 0.0f &&
        _view.size.y > 0.0f && r.width > 0.0f && r.height > 0.0f) {
        float spriteRatio = _view.size.x / _view.size.y, rectRatio = r.width / r.height;
        Vector2 pv = rt->pivot();
        if (spriteRatio > rectRatio) {
            // A 200 by 100 sprite in a 100 by 100 rectangle gets a height of 50. The pivot shares
            // out the spare 50: at 0.5 the image moves up by 25, at 0 it stays at the bottom.
            float h = r.width / spriteRatio;
            r = Rect(r.x, r.y + (r.height - h) * pv.y, r.width, h);
        } else {
            float w = r.height * spriteRatio;
            r = Rect(r.x + (r.width - w) * pv.x, r.y, w, r.height);
        }
    }

    switch (_type) {
        case Type::Simple: mesh.AddQuad(r.min(), r.max(), uv.min(), uv.max(), c); return;
        case Type::Sliced:
            if (bordered)
                AddSliced(mesh, r, c);
            else
                mesh.AddQuad(r.min(), r.max(), uv.min(), uv.max(), c);
            return;
        case Type::Filled: break;
    }
    if (_fillAmount <= 0.0f) return;
    if (_fillMethod == FillMethod::Horizontal || _fillMethod == FillMethod::Vertical) {
        int axis = _fillMethod == FillMethod::Horizontal ? 0 : 1;
        bool fromEnd = _fillOrigin == 1;
        Vector2 mn = r.min(), mx = r.max();
        Vector2 umn = uv.min(), umx = uv.max();
        // Rectangle and texture range are cut by the same share. At 0.3 from the end, a width of
        // 100 keeps 70 to 100 and the last 30 percent of the sprite.
        float len = (mx[axis] - mn[axis]) * _fillAmount;
        float ulen = (umx[axis] - umn[axis]) * _fillAmount;
        if (bordered && _fillSliced) {
            // The whole sprite, nine-sliced into the filled part.
            if (fromEnd)
                mn[axis] = mx[axis] - len;
            else
                mx[axis] = mn[axis] + len;
            AddSliced(mesh, Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y), c);
            return;
        }
        if (fromEnd) {
            mn[axis] = mx[axis] - len;
            umn[axis] = umx[axis] - ulen;
        } else {
            mx[axis] = mn[axis] + len;
            umx[axis] = umn[axis] + ulen;
        }
        mesh.AddQuad(mn, mx, umn, umx, c);
        return;
    }
    // Receives the rectangle after the aspect fit, so the sweep is centred on the visible sprite.
    AddRadial(mesh, r, c);
}

}  // namespace engine
