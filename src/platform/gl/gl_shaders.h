#pragma once
// GLSL 3.30 core sources of the renderer's programs.
namespace td::gl::shaders {

// Lit, unlit, transparent, zone, water and lines share one program; uniforms pick the variant.
// Variants are chosen by defines (OUTLINE, UNLIT, TEXTURE, SHADOWS, WATER, ZONE, LIGHT2, FLAT, INSTANCED)
// rather than by uniforms: the software rasteriser runs every branch of a shader, so each variant carries
// only its own work.
//
// The fragment stage reads no plain uniform: the software rasteriser fetches each uniform component of a
// fragment shader lane by lane, for every block of pixels (about as dear as a texture lookup). The vertex
// stage reads them once per vertex and hands them on as flat inputs, which cost the pixels nothing.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec3 aSmooth;
#ifdef INSTANCED
// Copies of one mesh in one material (chain links) drawn by one call, each with its own matrix.
layout(location = 5) in mat4 aModel;
#define MODEL aModel
#else
uniform mat4 uModel;
#define MODEL uModel
#endif
uniform mat4 uViewProj;
// World to the shadow map's texture coordinates and depth. The light's projection is orthographic,
// so no divide is left for the pixels.
uniform mat4 uShadowMatrix;
uniform float uOutline;
uniform float uTime;
uniform vec4 uColor;
uniform vec4 uOutlineColor;
uniform vec2 uTexOffset;
uniform vec2 uTexScale;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uLight2Dir;
uniform vec3 uLight2Color;
uniform vec4 uZoneTint;
uniform float uZoneRadius;
uniform vec3 uFlatLight;
uniform vec3 uFlatSun;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec3 vShadow;
flat out vec4 vTint;
flat out vec4 vTexXform;
flat out vec3 vLightDir;
flat out vec3 vLightColor;
flat out vec3 vAmbient;
flat out vec3 vGroundAmbient;
flat out vec3 vLight2Dir;
flat out vec3 vLight2Color;
flat out vec4 vZoneTint;
flat out float vZoneRadius;
flat out vec3 vFlatLight;
flat out vec3 vFlatSun;
void main() {
    vec3 p = aPos;
#ifdef OUTLINE
    vec3 n = dot(aSmooth, aSmooth) > 1e-4 ? aSmooth : aNormal;
    p += normalize(n) * uOutline;
    vTint = uOutlineColor;
#else
    vTint = uColor;
#endif
    vec4 w = MODEL * vec4(p, 1.0);
#ifdef WATER
    w.y += sin(w.x * 0.55 + uTime * 1.3) * 0.07 + cos(w.z * 0.45 + uTime * 0.9) * 0.07;
#endif
    vWorld = w.xyz;
    vNormal = normalize(mat3(MODEL) * aNormal);
    vColor = aColor;
    vUv = aUv;
    vTexXform = vec4(uTexScale, uTexOffset);
    vShadow = (uShadowMatrix * w).xyz;
    vLightDir = uLightDir;
    vLightColor = uLightColor;
    vAmbient = uAmbient;
    vGroundAmbient = uGroundAmbient;
    vLight2Dir = uLight2Dir;
    vLight2Color = uLight2Color;
    vZoneTint = uZoneTint;
    vZoneRadius = uZoneRadius;
    vFlatLight = uFlatLight;
    vFlatSun = uFlatSun;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec3 vShadow;
flat in vec4 vTint;
flat in vec4 vTexXform;
flat in vec3 vLightDir;
flat in vec3 vLightColor;
flat in vec3 vAmbient;
flat in vec3 vGroundAmbient;
flat in vec3 vLight2Dir;
flat in vec3 vLight2Color;
flat in vec4 vZoneTint;
flat in float vZoneRadius;
flat in vec3 vFlatLight;
flat in vec3 vFlatSun;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

#ifdef SHADOWS
float ShadowAt() {
    // One lookup: linear filtering of the depth comparison already softens the edge over 2 x 2 texels.
    // Beyond the map's edge its border answers "lit".
    return texture(uShadowMap, vShadow);
}
#endif

void main() {
#ifdef OUTLINE
    fragColor = vTint;
#else
    vec4 base = vTint * vColor;
#ifdef TEXTURE
    base *= texture(uTex, vUv * vTexXform.xy + vTexXform.zw);
#endif
    vec3 rgb = base.rgb;
#if defined(FLAT)
    // One normal for the whole mesh: the light is worked out once per draw, only the shadow varies.
#ifdef SHADOWS
    rgb *= vFlatLight + vFlatSun * ShadowAt();
#else
    rgb *= vFlatLight;
#endif
#elif !defined(UNLIT)
    vec3 n = cross(dFdx(vWorld), dFdy(vWorld));
    n = dot(n, n) > 1e-12 ? normalize(n) : vNormal;
    if (dot(n, vNormal) < 0.0) n = -n;
    float diffuse = max(dot(n, -vLightDir), 0.0);
#ifdef SHADOWS
    diffuse *= mix(0.35, 1.0, ShadowAt());
#endif
    // Hemisphere light: faces turned up take the sky's colour, faces turned down the ground's.
    vec3 ambient = mix(vGroundAmbient, vAmbient, 0.5 + 0.5 * n.y);
#ifdef LIGHT2
    ambient += vLight2Color * max(dot(n, -vLight2Dir), 0.0);
#endif
    rgb = base.rgb * (ambient + vLightColor * diffuse);
#endif
#ifdef ZONE
    if (dot(vWorld.xz, vWorld.xz) > vZoneRadius * vZoneRadius) rgb = mix(rgb, vZoneTint.rgb, vZoneTint.a);
#endif
    fragColor = vec4(rgb, base.a);
#endif
}
)";

inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Quads. With SCREEN: the 2D layer in pixels, one program per kind of quad, so a panel's pixels pay
// for no texture fetch and plain ones for no rounded edge: PLAIN (a colour), SHAPE (a colour in a
// rounded shape), or a tinted picture (sprites and glyphs, which the atlas holds as white with their
// coverage as alpha). Without SCREEN: particles, a tinted
// fetch and nothing else (smoke of big effects covers the screen several times over, so every
// instruction per pixel counts), or with COPY the stretch of a reduced 3D picture, a bare fetch.
inline constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aRound;
uniform mat4 uViewProj;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec2 vRound;
void main() {
    vUv = aUv;
    vColor = aColor;
#ifdef SCREEN
    vShape = aShape;
    vRound = aRound;
    vec2 ndc = vec2(aPos.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPos.y / uScreenSize.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
#else
    gl_Position = uViewProj * vec4(aPos, 1.0);
#endif
}
)";

inline constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec2 vRound;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
#if defined(PLAIN)
    fragColor = vColor;
#elif defined(SHAPE)
    // Rounded rectangle: the signed distance to its edge; clear at the edge, full `softness` pixels
    // inside it.
    vec2 q = abs(vShape.xy) - vShape.zw + vRound.x;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vRound.x;
    fragColor = vec4(vColor.rgb, vColor.a * clamp(-d / vRound.y, 0.0, 1.0));
#elif defined(COPY)
    fragColor = texture(uTex, vUv);
#else
    fragColor = texture(uTex, vUv) * vColor;
#endif
}
)";

}  // namespace td::gl::shaders
