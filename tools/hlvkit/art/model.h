// A small software renderer for sprites: solid primitives (capsules, ellipsoids, boxes,
// cylinders) lit from the upper left and seen by an orthographic camera a little above,
// rendered with 3x3 samples into a 64x64 canvas (art module internal).
#pragma once
#include <cmath>
#include <vector>

#include "art_draw.h"

namespace hlv::art {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
inline float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Len(V3 a)
{
    return std::sqrt(Dot(a, a));
}
inline V3 Norm(V3 a)
{
    float l = Len(a);
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// Rotation as three basis columns (local x, y, z axes in model space).
struct M3 {
    V3 cx{1, 0, 0}, cy{0, 1, 0}, cz{0, 0, 1};
    V3 apply(V3 v) const { return cx * v.x + cy * v.y + cz * v.z; }
    V3 inverse(V3 v) const { return {Dot(cx, v), Dot(cy, v), Dot(cz, v)}; }
};
M3 RotX(float deg);
M3 RotY(float deg);
M3 RotZ(float deg);
M3 operator*(const M3& a, const M3& b);
// A frame whose local y axis points along `dir`.
M3 AlongY(V3 dir);

enum PrimKind { pCapsule, pEllipsoid, pBox, pCylinder };

struct Prim {
    PrimKind kind = pEllipsoid;
    V3 a, b;      // capsule end points; centre in a for the others
    float r = 1;  // capsule radius
    V3 size;  // ellipsoid radii, box and cylinder half-extents (cylinder: x radius, y half height)
    M3 rot;   // local to model space
    Col col;
    float glow = 0;  // 1 = drawn at full brightness whatever the light
};

struct Model {
    std::vector<Prim> prims;
    Prim& capsule(V3 a, V3 b, float r, Col c);
    Prim& ellipsoid(V3 centre, V3 radii, Col c, M3 rot = {});
    Prim& box(V3 centre, V3 half, Col c, M3 rot = {});
    Prim& cylinder(V3 centre, float radius, float halfHeight, Col c, M3 rot = {});
    // Moves every primitive: p -> pivot + rot * (p - pivot) + shift.
    void transform(const M3& rot, V3 pivot, V3 shift = {});
    void append(const Model& m) { prims.insert(prims.end(), m.prims.begin(), m.prims.end()); }
    float lowest() const;  // the lowest y any primitive reaches
};

struct View {
    float yaw = 0;         // turns the model about the vertical axis (degrees; 0 faces the camera)
    float elevation = 10;  // camera above the horizon (degrees)
    float scale = 1;       // texels per model unit
    float cx = 32, groundY = 63.5f;  // where the model origin lands in the picture
    // 0: orthographic. Otherwise a perspective view from an eye this far (model units) in
    // front of the plane z = 0, level with picture row `horizonY` above cx; the plane keeps
    // `scale`, nearer parts grow and farther ones shrink towards that point.
    float eye = 0, horizonY = 0;
    // Where the light comes from, in camera space (x right, y up, z towards the viewer).
    V3 light{-0.55f, 0.65f, 0.6f};
};

// Renders over `cv` (which keeps what is already there where nothing is hit).
void Render(Canvas& cv, const Model& m, const View& v);
// Darkens the outermost opaque texels so shapes read against any wall.
void Outline(Canvas& cv);
// A transparent 64x64 sprite canvas.
inline Canvas SpriteCanvas()
{
    return Canvas(64, 64, Col{}, 0.0f);
}

}  // namespace hlv::art
