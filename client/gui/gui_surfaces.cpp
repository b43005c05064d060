// The SurfaceGuis on world parts: placed and drawn every frame, and the
// pointer's ray onto them.
#include <algorithm>
#include <cmath>

#include <SDL_opengl.h>

#include "client/gui/gui.h"
#include "gui/hit_test.h"
#include "gui/surface.h"
#include "gui/vec_math.h"

namespace guiclient {

namespace {

using zan::Vec3;

constexpr double kNearestHit = 0.3;
constexpr double kFarthestHit = 600;
constexpr GLfloat kCanvasOffsetFactor = -1;
constexpr GLfloat kCanvasOffsetUnits = -4;

using zan::gui::cross;
using zan::gui::minus;
using zan::gui::normalised;
using zan::gui::plus;
using zan::gui::scaled;

// Whether the box hides what the ray meets at t.
bool blocks(const Gui::Occluder& box, Vec3 from, Vec3 direction, double t) {
    const Vec3 o = zan::gui::unrotateByPart(minus(from, box.center), box.rotation);
    const Vec3 d = zan::gui::unrotateByPart(direction, box.rotation);
    double start = kNearestHit, end = t;
    const double os[] = {o.x, o.y, o.z}, ds[] = {d.x, d.y, d.z}, hs[] = {box.halfSize.x, box.halfSize.y, box.halfSize.z};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ds[i]) < 1e-8) {
            if (std::abs(os[i]) > hs[i]) return false;
            continue;
        }
        const double t1 = (-hs[i] - os[i]) / ds[i], t2 = (hs[i] - os[i]) / ds[i];
        start = std::max(start, std::min(t1, t2));
        end = std::min(end, std::max(t1, t2));
    }
    return end > start;
}

void collectViews(const std::shared_ptr<zan::Instance>& root, bool interactive,
                  const std::vector<Gui::WorldPart>& parts, Vec3 eye, std::vector<Gui::SurfaceView>& views) {
    if (!root) return;
    for (const auto& inst : root->descendants()) {
        if (inst->className() != "SurfaceGui") continue;
        const double partId = inst->number("_SurfacePartId", 0);
        const auto part = std::find_if(parts.begin(), parts.end(),
                                       [partId](const Gui::WorldPart& each) { return each.id == partId; });
        if (part == parts.end()) continue;
        const auto surface = zan::gui::surface(*inst, part->position, part->size, part->rotation);
        if (!surface || !surface->visibleFrom(eye, inst->number("MaxDistance", 0))) continue;
        Gui::SurfaceView view;
        view.surface = *surface;
        view.items = zan::gui::surfaceLayout(inst, {surface->width, surface->height}, true);
        view.partId = static_cast<int>(part->id);
        view.zOffset = inst->number("ZOffset", 0);
        view.alwaysOnTop = inst->boolean("AlwaysOnTop", false);
        view.interactive = interactive && inst->boolean("Active", true) && inst->boolean("_SurfaceCanQuery", false);
        views.push_back(std::move(view));
    }
}

}  // namespace

void Gui::placeSurfaces(const std::vector<WorldPart>& parts, Vec3 position, Vec3 target, int width, int height,
                        double now) {
    surfaceViews.clear();
    occluders.clear();
    if (!playerGui || width <= 0 || height <= 0) return;
    cameraPos = position;
    cameraForward = normalised(minus(target, position));
    cameraRight = normalised({-cameraForward.z, 0, cameraForward.x});
    cameraUp = cross(cameraRight, cameraForward);
    viewportW = width;
    viewportH = height;
    clock = now;
    collectViews(surfaceRoot, false, parts, cameraPos, surfaceViews);
    collectViews(playerGui, true, parts, cameraPos, surfaceViews);
    std::stable_sort(surfaceViews.begin(), surfaceViews.end(), [](const SurfaceView& a, const SurfaceView& b) {
        if (a.alwaysOnTop != b.alwaysOnTop) return !a.alwaysOnTop;
        return a.zOffset < b.zOffset;
    });
    const bool canBeHidden = std::any_of(surfaceViews.begin(), surfaceViews.end(),
                                         [](const SurfaceView& view) { return view.interactive && !view.alwaysOnTop; });
    if (!canBeHidden) return;
    for (const WorldPart& part : parts)
        if (!part.hasYaw && part.transparency < 1)
            occluders.push_back({static_cast<int>(part.id), part.position, scaled(part.size, 0.5), part.rotation});
}

void Gui::drawSurfaces(const std::vector<WorldPart>& parts, Vec3 position, Vec3 target, int width, int height,
                       double now) {
    placeSurfaces(parts, position, target, width, height, now);
    if (surfaceViews.empty()) return;
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // The lift above the face is below the depth buffer's step beyond about
    // 100 studs, where the part's face would show through the canvas in
    // stripes; the offset pulls the canvas a few depth steps nearer at
    // every distance (slope-scaled where the face is seen at an angle).
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kCanvasOffsetFactor, kCanvasOffsetUnits);
    std::shared_ptr<zan::Instance> hoveredObject;
    for (const auto& inst : hovered)
        if (zan::gui::isInteractive(inst)) {
            hoveredObject = inst;
            break;
        }
    glMatrixMode(GL_MODELVIEW);
    PaintBatch batch;
    for (const SurfaceView& view : surfaceViews) {
        if (view.alwaysOnTop) glDisable(GL_DEPTH_TEST);
        else glEnable(GL_DEPTH_TEST);
        const zan::gui::Surface& s = view.surface;
        const GLdouble canvas[16] = {s.uAxis.x / s.width,  s.uAxis.y / s.width,  s.uAxis.z / s.width,  0,
                                     s.vAxis.x / s.height, s.vAxis.y / s.height, s.vAxis.z / s.height, 0,
                                     s.normal.x,           s.normal.y,           s.normal.z,           0,
                                     s.origin.x,           s.origin.y,           s.origin.z,           1};
        glPushMatrix();
        glMultMatrixd(canvas);
        for (const zan::gui::Item& item : view.items) {
            if (item.clipped) {
                const GLdouble planes[4][4] = {{1, 0, 0, -item.clipX},
                                               {-1, 0, 0, item.clipX + item.clipW},
                                               {0, 1, 0, -item.clipY},
                                               {0, -1, 0, item.clipY + item.clipH}};
                for (int i = 0; i < 4; ++i) {
                    glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
                    glEnable(GL_CLIP_PLANE0 + i);
                }
            } else {
                for (int i = 0; i < 4; ++i) glDisable(GL_CLIP_PLANE0 + i);
            }
            drawItem(batch, item, hoveredObject, shownArea(item, s.width, s.height));
            batch.draw();  // in this item's clip planes
        }
        glPopMatrix();
    }
    glPopAttrib();
}

Gui::SurfaceHit Gui::surfacePointer(int x, int y) const {
    SurfaceHit best;
    if (surfaceViews.empty() || viewportH <= 0) return best;
    const double k = 0.5773502691896257 / viewportH;
    const Vec3 direction = plus(plus(cameraForward, scaled(cameraRight, (2.0 * x - viewportW) * k)),
                                scaled(cameraUp, (viewportH - 2.0 * y) * k));
    double bestT = kFarthestHit;
    for (auto view = surfaceViews.rbegin(); view != surfaceViews.rend(); ++view) {
        if (!view->interactive) continue;
        double t = 0;
        const auto hit = view->surface.intersect(cameraPos, direction, t);
        if (!hit || t < kNearestHit || t >= bestT) continue;
        std::shared_ptr<zan::Instance> target = zan::gui::hitTest(view->items, hit->x, hit->y);
        if (!target && zan::gui::hoverSet(view->items, hit->x, hit->y).empty()) continue;
        if (!view->alwaysOnTop && t > kNearestHit &&
            std::any_of(occluders.begin(), occluders.end(), [&](const Occluder& box) {
                return box.partId != view->partId && blocks(box, cameraPos, direction, t);
            }))
            continue;
        best = {&*view, hit->x, hit->y, std::move(target)};
        bestT = t;
        if (view->alwaysOnTop) break;
    }
    return best;
}

}  // namespace guiclient
