/*
 * Builds figures out of solid primitives and ray-casts them into a canvas. A caller fills a Model
 * through the adders, may turn or shift it as a whole, and hands it to Render with a View. Render
 * brings sample rays into model space, skips primitives whose bounding sphere the ray misses, and
 * lets the intersection routines compete for the nearest entry in one shared Hit. The winner's
 * normal goes back to camera space for shading, so the light stays fixed to the viewer while the
 * model turns.
 */
#include "model.h"

#include <algorithm>

namespace hlv::art {

namespace {
constexpr float kDeg = 3.14159265f / 180;
}

// A positive angle turns +y towards +z; RotY turns +z towards +x and RotZ turns +x towards +y. The
// braces hold columns, so each inner triple is the image of one axis.
M3 RotX(float deg)
{
    float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    return M3{{1, 0, 0}, {0, c, s}, {0, -s, c}};
}
M3 RotY(float deg)
{
    float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    return M3{{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
}
M3 RotZ(float deg)
{
    float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    return M3{{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
}
// Each column of b is sent through a, so the product applies b first and a second.
M3 operator*(const M3& a, const M3& b)
{
    return M3{a.apply(b.cx), a.apply(b.cy), a.apply(b.cz)};
}

// The reference axis switches to z once `dir` lies close to x, because the cross product of
// near-parallel vectors is too short to normalise reliably. A `dir` of (0,1,0) gives the identity,
// and so does a zero vector, since Norm turns that into +y.
M3 AlongY(V3 dir)
{
    V3 y = Norm(dir);
    V3 ref = std::fabs(y.x) < 0.9f ? V3{1, 0, 0} : V3{0, 0, 1};
    V3 z = Norm(Cross(ref, y));
    V3 x = Cross(y, z);
    return M3{x, y, z};
}

// The returned reference lets the caller adjust the new primitive, such as its glow. It points
// into the vector, so the next primitive added may invalidate it.
Prim& Model::capsule(V3 a, V3 b, float r, Col c)
{
    Prim p;
    p.kind = pCapsule, p.a = a, p.b = b, p.r = r, p.col = c;
    prims.push_back(p);
    return prims.back();
}
Prim& Model::ellipsoid(V3 centre, V3 radii, Col c, M3 rot)
{
    Prim p;
    p.kind = pEllipsoid, p.a = centre, p.size = radii, p.col = c, p.rot = rot;
    prims.push_back(p);
    return prims.back();
}
Prim& Model::box(V3 centre, V3 half, Col c, M3 rot)
{
    Prim p;
    p.kind = pBox, p.a = centre, p.size = half, p.col = c, p.rot = rot;
    prims.push_back(p);
    return prims.back();
}
Prim& Model::cylinder(V3 centre, float radius, float halfHeight, Col c, M3 rot)
{
    Prim p;
    p.kind = pCylinder, p.a = centre, p.size = {radius, halfHeight, radius}, p.col = c, p.rot = rot;
    prims.push_back(p);
    return prims.back();
}

void Model::transform(const M3& rot, V3 pivot, V3 shift)
{
    for (Prim& p : prims) {
        p.a = pivot + rot.apply(p.a - pivot) + shift;
        // A capsule takes its direction from its two end points, so both must move and `rot` plays
        // no part. The others turn about their centre, with the new rotation multiplied on the
        // left so that it acts after the existing one.
        if (p.kind == pCapsule)
            p.b = pivot + rot.apply(p.b - pivot) + shift;
        else
            p.rot = rot * p.rot;
    }
}

// An empty model returns 1e9.
float Model::lowest() const
{
    float low = 1e9f;
    for (const Prim& p : prims) {
        switch (p.kind) {
        case pCapsule: low = std::min(low, std::min(p.a.y, p.b.y) - p.r); break;
        default: {
            // The lowest corner of the primitive's box along model y.
            float ext = std::fabs(p.rot.cx.y) * p.size.x + std::fabs(p.rot.cy.y) * p.size.y +
                        std::fabs(p.rot.cz.y) * p.size.z;
            // An ellipsoid reaches less far than its box: its extent along y is the root of the
            // summed squares, not the sum. Half-sizes contributing 3 and 4 give 5 rather than 7.
            if (p.kind == pEllipsoid) {
                V3 r{p.rot.cx.y * p.size.x, p.rot.cy.y * p.size.y, p.rot.cz.y * p.size.z};
                ext = Len(r);
            }
            low = std::min(low, p.a.y - ext);
        }
        }
    }
    return low;
}

namespace {

// The nearest hit so far for one ray. A routine overwrites it only with a strictly smaller
// positive t, so primitive order matters only for exact ties, where the earlier one stays.
struct Hit {
    float t = 1e30f;
    V3 n;
    const Prim* prim = nullptr;
};

// Solves for the endless cylinder around the axis, then falls back to the end spheres. `rd` must
// have unit length. For a capsule from (0,0,0) to (0,2,0) with radius 1 and a ray from (0,1,5)
// along -z, a = 4, b = -20, c = 96, so d = 16 and t = 4, which lands on z = 1.
void HitCapsule(const Prim& p, V3 ro, V3 rd, Hit& h)
{
    V3 ba = p.b - p.a, oa = ro - p.a;
    float baba = Dot(ba, ba), bard = Dot(ba, rd), baoa = Dot(ba, oa), rdoa = Dot(rd, oa),
          oaoa = Dot(oa, oa);
    float a = baba - bard * bard, b = baba * rdoa - baoa * bard,
          c = baba * oaoa - baoa * baoa - p.r * p.r * baba;
    float t = -1;
    // `a` vanishes when the ray runs along the axis or both ends coincide; only the caps can then
    // be hit.
    if (a > 1e-6f) {
        float d = b * b - a * c;
        if (d < 0)
            return;
        t = (-b - std::sqrt(d)) / a;
        // Position along the axis scaled by its squared length, so 0 to baba spans the straight
        // part without a division.
        float y = baoa + t * bard;
        if (!(y > 0 && y < baba))
            t = -1;
    }
    if (t < 0) {  // the caps
        for (V3 cen : {p.a, p.b}) {
            V3 oc = ro - cen;
            float bb = Dot(rd, oc), cc = Dot(oc, oc) - p.r * p.r, d = bb * bb - cc;
            if (d > 0) {
                float tc = -bb - std::sqrt(d);
                if (tc > 0 && (t < 0 || tc < t))
                    t = tc;
            }
        }
    }
    if (t <= 0 || t >= h.t)
        return;
    V3 pt = ro + rd * t, pa = pt - p.a;
    // The normal points away from the nearest axis point; coinciding ends use p.a, as for a
    // sphere.
    float k = baba > 0 ? std::clamp(Dot(pa, ba) / baba, 0.0f, 1.0f) : 0;
    h.t = t, h.n = Norm(pa - ba * k), h.prim = &p;
}

// Dividing by the radii turns the ellipsoid into a unit sphere. `ds` is deliberately not
// normalised, so t remains valid for the original ray. The radii must be non-zero.
void HitEllipsoid(const Prim& p, V3 ro, V3 rd, Hit& h)
{
    V3 o = p.rot.inverse(ro - p.a), d = p.rot.inverse(rd);
    V3 os{o.x / p.size.x, o.y / p.size.y, o.z / p.size.z},
        ds{d.x / p.size.x, d.y / p.size.y, d.z / p.size.z};
    float a = Dot(ds, ds), b = Dot(os, ds), c = Dot(os, os) - 1, disc = b * b - a * c;
    if (disc < 0)
        return;
    float t = (-b - std::sqrt(disc)) / a;
    if (t <= 0 || t >= h.t)
        return;
    V3 q = o + d * t;
    V3 nl{q.x / (p.size.x * p.size.x), q.y / (p.size.y * p.size.y), q.z / (p.size.z * p.size.z)};
    h.t = t, h.n = Norm(p.rot.apply(nl)), h.prim = &p;
}

// Keeps the latest entry and earliest exit over three pairs of faces; the ray misses once entry
// passes exit. The pair entered last gives the normal.
void HitBox(const Prim& p, V3 ro, V3 rd, Hit& h)
{
    V3 o = p.rot.inverse(ro - p.a), d = p.rot.inverse(rd);
    float tn = -1e30f, tf = 1e30f;
    int axis = 0;
    float sign = 1;
    const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z},
                ss[3] = {p.size.x, p.size.y, p.size.z};
    for (int i = 0; i < 3; i++) {
        // A ray parallel to this pair of faces misses if it starts outside them; otherwise they
        // set no limit.
        if (std::fabs(dd[i]) < 1e-8f) {
            if (std::fabs(oo[i]) > ss[i])
                return;
            continue;
        }
        float t1 = (-ss[i] - oo[i]) / dd[i], t2 = (ss[i] - oo[i]) / dd[i];
        float s = -1;
        if (t1 > t2)
            std::swap(t1, t2), s = 1;
        if (t1 > tn)
            tn = t1, axis = i, sign = s;
        tf = std::min(tf, t2);
        if (tn > tf)
            return;
    }
    if (tn <= 0 || tn >= h.t)
        return;
    V3 nl{axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
    h.t = tn, h.n = p.rot.apply(nl), h.prim = &p;
}

void HitCylinder(const Prim& p, V3 ro, V3 rd, Hit& h)
{
    V3 o = p.rot.inverse(ro - p.a), d = p.rot.inverse(rd);
    float rx = p.size.x, rz = p.size.z, hy = p.size.y;
    // Starting from the shared distance lets side and caps compete with earlier primitives and
    // each other.
    float best = h.t;
    V3 nl;
    bool hit = false;
    float a = d.x * d.x / (rx * rx) + d.z * d.z / (rz * rz);
    if (a > 1e-9f) {
        float b = o.x * d.x / (rx * rx) + o.z * d.z / (rz * rz),
              c = o.x * o.x / (rx * rx) + o.z * o.z / (rz * rz) - 1;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float t = (-b - std::sqrt(disc)) / a;
            float y = o.y + d.y * t;
            if (t > 0 && t < best && std::fabs(y) <= hy) {
                V3 q = o + d * t;
                best = t, nl = {q.x / (rx * rx), 0, q.z / (rz * rz)}, hit = true;
            }
        }
    }
    if (std::fabs(d.y) > 1e-8f)
        for (float cap : {-hy, hy}) {
            float t = (cap - o.y) / d.y;
            V3 q = o + d * t;
            if (t > 0 && t < best && q.x * q.x / (rx * rx) + q.z * q.z / (rz * rz) <= 1)
                best = t, nl = {0, cap > 0 ? 1.0f : -1.0f, 0}, hit = true;
        }
    if (!hit)
        return;
    h.t = best, h.n = Norm(p.rot.apply(nl)), h.prim = &p;
}

struct Bound {
    V3 c;
    float r;
};

// A sphere holding the primitive in any rotation, used for cheap rejection. A box with
// half-extents (3,4,0) gets radius 5.01.
Bound BoundOf(const Prim& p)
{
    if (p.kind == pCapsule)
        return {(p.a + p.b) * 0.5f, Len(p.b - p.a) / 2 + p.r};
    return {p.a, Len(p.size) + 0.01f};
}

}  // namespace

void Render(Canvas& cv, const Model& m, const View& v)
{
    const M3 cam = RotX(v.elevation) * RotY(v.yaw);  // model -> camera
    const V3 light = Norm(v.light);
    const V3 half = Norm(light + V3{0, 0, 1});
    std::vector<Bound> bounds;
    for (const Prim& p : m.prims)
        bounds.push_back(BoundOf(p));
    const V3 eyeAt{0, (v.groundY - v.horizonY) / v.scale, v.eye};
    // Parallel rays share this direction; a perspective view replaces it for every sample.
    V3 rd = cam.inverse({0, 0, -1});
    constexpr int S = 3;
    for (int py = 0; py < cv.h; py++)
        for (int px = 0; px < cv.w; px++) {
            Col sum;
            int hits = 0;
            for (int sy = 0; sy < S; sy++)
                for (int sx = 0; sx < S; sx++) {
                    float fx = px + (sx + 0.5f) / S, fy = py + (sy + 0.5f) / S;
                    // Camera-space start of a parallel ray, 500 units in front of the origin;
                    // parts nearer the viewer than that are not seen properly. In perspective the
                    // same x and y instead mark a point on the plane z = 0 to aim at.
                    V3 oc{(fx - v.cx) / v.scale, (v.groundY - fy) / v.scale, 500};
                    if (v.eye > 0) {
                        oc.z = 0;
                        rd = cam.inverse(Norm(oc - eyeAt));
                        oc = eyeAt;
                    }
                    V3 ro = cam.inverse(oc);
                    Hit h;
                    for (size_t i = 0; i < m.prims.size(); i++) {
                        V3 to = bounds[i].c - ro;
                        float along = Dot(to, rd);
                        V3 perp = to - rd * along;
                        // Compares the squared distance from the ray's line to the sphere's
                        // centre, which relies on `rd` being of unit length.
                        if (Dot(perp, perp) > bounds[i].r * bounds[i].r)
                            continue;
                        const Prim& p = m.prims[i];
                        switch (p.kind) {
                        case pCapsule: HitCapsule(p, ro, rd, h); break;
                        case pEllipsoid: HitEllipsoid(p, ro, rd, h); break;
                        case pBox: HitBox(p, ro, rd, h); break;
                        case pCylinder: HitCylinder(p, ro, rd, h); break;
                        }
                    }
                    if (!h.prim)
                        continue;
                    hits++;
                    // Glowing parts skip shading but still count towards coverage.
                    if (h.prim->glow > 0) {
                        sum = sum + h.prim->col;
                        continue;
                    }
                    V3 n = cam.apply(h.n);
                    if (n.z < 0)
                        n = n * -1.0f;  // inside faces of thin parts
                    float diff = std::max(0.0f, Dot(n, light));
                    float spec = std::pow(std::max(0.0f, Dot(n, half)), 18.0f) * 0.25f;
                    float k = 0.36f + 0.78f * diff;
                    Col c = h.prim->col * k + Col{255, 250, 235} * spec;
                    sum = sum + c;
                }
            if (!hits)
                continue;
            // Averages only the samples that hit, so empty background does not darken the edges;
            // the share that hit goes into `cover`. Six hits of nine give 0.67.
            Col c = sum * (1.0f / hits);
            float cover = float(hits) / (S * S);
            Col& d = cv.at(px, py);
            float& a = cv.al(px, py);
            // An untouched transparent texel takes the colour unmixed, since its stored colour
            // means nothing. No depth survives between calls, so a later Render draws over an
            // earlier one.
            d = a <= 0 ? c : Mix(d, c, cover);
            a = a + (1 - a) * cover;
        }
}

// Texels beyond the canvas count as empty, so a shape touching the border is darkened there too.
// Diagonal gaps do not count, and several open sides still darken only once. A second call would
// darken the same rim again.
void Outline(Canvas& cv)
{
    Canvas src = cv;
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            if (src.al(x, y) < 0.5f)
                continue;
            bool edge = false;
            for (int d = 0; d < 4; d++) {
                int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                if (!src.in(nx, ny) || src.al(nx, ny) < 0.5f)
                    edge = true;
            }
            if (edge)
                cv.at(x, y) = cv.at(x, y) * 0.7f;
        }
}

}  // namespace hlv::art
