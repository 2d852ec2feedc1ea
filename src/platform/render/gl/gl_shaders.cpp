/*
 * Holds the GLSL text for meshes, the light's depth pass, the sky and the GUI, and turns a vertex
 * and a fragment text into a linked program. The atmosphere functions are one text, pasted in
 * front of both the mesh fragment shader and the sky vertex shader, so ground and sky go through
 * the same tone curve. LinkProgram sends both texts through Compile, which puts the version line
 * in front, then links the results into a program the caller owns. A failure at any stage frees
 * the GL objects made so far and ends in 0 with a message.
 */
#include "platform/render/gl/gl_shaders.h"

#include <string>

namespace bh::gl {

// The fog share is 0 up to uFogStart and then nears 1: at distance 150, with a start of 50 and a
// density of 0.01, it is 1 - exp(-1), about 0.63. Three squarings give the glow's eighth power, so
// a cosine of 0.9 leaves about 0.43. The 0.0001 keeps a vertex right at the camera from dividing
// by zero. The mesh fragment shader uses vShadow as texture coordinates and depth without
// rescaling, so uShadowMatrix must already map the lit volume to 0..1 on all three axes.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aWorld0;
layout(location = 4) in vec4 aWorld1;
layout(location = 5) in vec4 aWorld2;
layout(location = 6) in vec4 aWorld3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
uniform float uVertexColor;
uniform vec3 uCamera;
uniform float uFogDensity;
uniform float uFogStart;
uniform vec3 uFogColor;
uniform vec3 uFogSun;
uniform vec3 uToSunFog;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
out vec4 vColor;
out vec4 vFog;  // the fog's colour and share, per vertex (they change slowly over a surface)
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    vec4 worldPosition = world * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * worldPosition;
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
    vUv = aUv;
    vec3 toPoint = worldPosition.xyz - uCamera;
    float distance = length(toPoint);
    float share = 1.0 - exp(-max(distance - uFogStart, 0.0) * uFogDensity);
    // Towards the sun the fog glows: the sun's colour by the eighth power of the cosine.
    float s = max(dot(toPoint / max(distance, 0.0001), uToSunFog), 0.0);
    s *= s;
    s *= s;
    s *= s;
    vFog = vec4(uFogColor + uFogSun * s, share);
    // The built-in meshes have no colour per vertex.
    vColor = uVertexColor > 0.5 ? aColor : vec4(1.0);
    // Looked up a little out along the normal, so a surface does not shadow itself in stripes.
    vec3 n = normalize(vNormal);
    vShadow = uShadowMatrix * vec4(worldPosition.xyz + n * uShadowNormalOffset, 1.0);
}
)";

// The light's depth pass: positions only, cut-out texels discarded as in the main pass (built
// twice: with BH_CUTOUT 0 nothing discards, so the early depth test holds).
const char* const kDepthFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uCutout;
uniform float uCutoff;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
#if BH_CUTOUT
    if ((uColor * vColor * texture(uTexture, vec2(vUv.x, 1.0 - vUv.y))).a < uCutoff) discard;
#endif
    fragColor = vec4(1.0);
}
)";

// What the sky, the fog and the tone curve share: the sky's colour in a direction, and the
// curve (a filmic roll-off, so bright colours ease into white instead of clipping).
const char* const kAtmosphere = R"(
uniform float uAtmosphere;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunColor;
uniform vec3 uToSun;
uniform float uSunCos;
uniform float uExposure;
// Powers by squaring: the software rasteriser's pow() is slow. The gradient and the sun's glow;
// the sun's disc goes over it.
vec3 SkyGlow(vec3 dir) {
    float h = dir.y;
    vec3 c = h >= 0.0 ? mix(uHorizon, uZenith, sqrt(clamp(h, 0.0, 1.0)))
                      : mix(uHorizon, uGround, clamp(-h * 5.0, 0.0, 1.0));
    float s = max(dot(dir, uToSun), 0.0);
    float s4 = s * s;
    s4 *= s4;
    float s8 = s4 * s4;
    float s256 = s8 * s8;
    s256 *= s256;
    s256 *= s256;
    s256 *= s256;
    s256 *= s256;
    return c + uSunColor * (0.35 * s8 * s4 + 0.5 * s256);
}
vec3 Tone(vec3 c) {
    if (uAtmosphere < 0.5) return c;
    c *= uExposure;
    return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
}
)";

// Texture rows are uploaded top row first, so texture coordinate v (0 at the picture's bottom)
// is read at 1 - v.
const std::string kMeshFragmentText = std::string(kAtmosphere) + R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uCutout;
uniform float uCutoff;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uLayerCount;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
in vec4 vColor;
in vec4 vFog;
out vec4 fragColor;
float Tap(vec3 p, float dx, float dy) { return texture(uShadowMap, vec3(p.x + dx, p.y + dy, p.z)); }
// How much of the light reaches this point: one filtered tap for hard edges, or four spread half
// a texel (crisp) or one and a half texels (soft) apart, as the quality level allows. Each tap
// is already a filtered 2 x 2 comparison, so four wide ones give a soft edge at the cost of the
// crisp ones. The program is built once per kind of shadow (BH_SHADOWS: 0 none, 1 hard, 2 crisp,
// 3 soft) and per kind of surface (BH_LAYERS, BH_CUTOUT), so no pixel pays for branches it never
// takes (the software rasteriser runs both sides of a branch).
float Lit() {
#if BH_SHADOWS == 0
    return 1.0;
#else
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#if BH_SHADOWS == 1
    return Tap(p, 0.0, 0.0);
#else
    float d = uShadowTexel * (BH_SHADOWS == 2 ? 0.5 : 1.5);
    return 0.25 * (Tap(p, -d, -d) + Tap(p, d, -d) + Tap(p, -d, d) + Tap(p, d, d));
#endif
#endif
}
vec4 Albedo() {
    vec2 uv = vec2(vUv.x, 1.0 - vUv.y);
#if BH_LAYERS == 0
    return uColor * vColor * texture(uTexture, uv);
#else
    // Layers weighed by the vertex colour: r, g, b, a.
    vec4 w = vColor / max(vColor.r + vColor.g + vColor.b + vColor.a, 0.0001);
    // Most of the ground is one layer: the others are read only where they weigh.
    vec3 c = texture(uLayer0, uv).rgb * w.r;
    if (uLayerCount > 1 && w.g > 0.004) c += texture(uLayer1, uv).rgb * w.g;
    if (uLayerCount > 2 && w.b > 0.004) c += texture(uLayer2, uv).rgb * w.b;
    if (uLayerCount > 3 && w.a > 0.004) c += texture(uLayer3, uv).rgb * w.a;
    // The first layer read at a much larger scale breaks up the repeat seen from afar.
    float macro = texture(uLayer0, uv * 0.19 + vec2(0.37, 0.11)).g;
    c *= mix(1.0, macro * 2.1, 0.55);
    return vec4(c * uColor.rgb, uColor.a);
#endif
}
void main() {
    vec4 albedo = Albedo();
#if BH_CUTOUT
    // Only cut-out surfaces may discard: the others keep the early depth test, which turns away
    // hidden pixels before they are shaded.
    if (albedo.a < uCutoff) discard;
#endif
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    if (diffuse > 0.0) diffuse *= Lit();
    vec3 color = albedo.rgb * (uAmbient + uLightColor * diffuse);
    // Distance fog into the sky's colour along the view (none without a Sky: share 0).
    color = mix(color, vFog.rgb, vFog.a);
    fragColor = vec4(Tone(color), 1.0);
}
)";
// Neither this text nor Compile sets BH_SHADOWS, BH_LAYERS and BH_CUTOUT, so what is handed to
// LinkProgram must define them ahead of it. Layer weights are divided by their sum: a vertex
// colour of (1, 1, 0, 0) gives 0.5 and 0.5, and the last two layers are not read. The large-scale
// read multiplies the colour by 0.45 + 1.155 times its green, about 1.03 for a green of 0.5. The
// pointer looks into a string built at start-up, so static initialisers in other files must not
// rely on it.
const char* const kMeshFragment = kMeshFragmentText.c_str();

// The sky: a grid of cells over the whole frame, each corner's view direction from the camera's
// axes (scaled by the field of view). The gradient and the sun's glow change slowly, so they are
// worked out at the corners and blended across each cell; only the sun's sharp disc is found for
// each pixel. (Working the glow out per pixel costs the software rasteriser more than the rest of
// the sky together.)
const std::string kSkyVertexText = std::string(kAtmosphere) + R"(
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
out vec3 vDirection;
out vec3 vSky;
flat out vec3 vSun;
uniform int uColumns;
uniform int uRows;
uniform ivec2 uHidden[36];  // per row from the bottom, the columns c with x <= c < y the ground hides
void main() {
    int cell = gl_VertexID / 6;
    int corner = gl_VertexID - cell * 6;  // two triangles: 0 1 2, 3 4 5
    int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
    int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
    int row = cell / uColumns;
    ivec2 hidden = uHidden[row];
    int column = cell - row * uColumns;
    if (column >= hidden.x && column < hidden.y) {
        // Behind the ground: both triangles collapse to a point outside the frame.
        vDirection = vec3(0.0);
        vSky = vec3(0.0);
        vSun = vec3(0.0);
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec2 p = vec2(float(cell - row * uColumns + cx) / float(uColumns), float(row + cy) / float(uRows)) * 2.0 - 1.0;
    vDirection = uForward + p.x * uRight + p.y * uUp;
    vSky = Tone(SkyGlow(normalize(vDirection)));
    vSun = Tone(uSunColor * 2.5);
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: depth 1, behind everything drawn
}
)";
// A full draw takes 6 x uColumns x uRows vertices. With 16 columns and 9 rows, vertex 103 is
// corner 1 of cell 17, so row 1, column 1, and p = (2/16, 1/9) * 2 - 1, about (-0.75, -0.78).
// uRows must not exceed 36, the length of uHidden; a pair with x equal to y hides nothing in its
// row. The depth is exactly 1, so a GL_LESS test against a buffer cleared to 1 would drop the sky.
const char* const kSkyVertex = kSkyVertexText.c_str();

const char* const kSkyFragmentText = R"(
uniform vec3 uToSun;
uniform float uSunCos;
in vec3 vDirection;
in vec3 vSky;
flat in vec3 vSun;
out vec4 fragColor;
void main() {
    float s = dot(normalize(vDirection), uToSun);
    fragColor = vec4(mix(vSky, vSun, smoothstep(uSunCos - 0.0004, uSunCos + 0.0004, s)), 1.0);
}
)";
const char* const kSkyFragment = kSkyFragmentText;

// Pixels count from the top left while clip space has y up, hence the flipped y: on a 1920 x 1080
// screen, pixel (480, 270) becomes (-0.5, 0.5). Texture coordinates pass through unflipped, so v =
// 0 is the first uploaded row, unlike in the mesh shaders. The mode is interpolated like the rest,
// so the three corners of a triangle must carry the same value.
const char* const kGuiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
}
)";

// Mode 0: an RGBA texture; mode 1: the font atlas, whose red channel is coverage (its solid
// block draws plain colour boxes).
const char* const kGuiFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
in float vMode;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = (vMode > 0.5 ? vec4(1.0, 1.0, 1.0, t.r) : t) * vColor;
}
)";

namespace {

// Returns a shader the caller must delete, or 0 with the reason in `error`, which is left
// untouched on success.
GLuint Compile(const Api& api, GLenum kind, const char* body, std::string* error) {
    // GLSL ES gives floats in fragment shaders no default precision, so the header sets one. It
    // also makes uniforms declared in both stages, such as uToSun in the sky shaders, agree in
    // precision, which ES demands at link time. Desktop GLSL 3.30 accepts the line without effect.
    const char* header = api.flavor == Flavor::Es30 ? "#version 300 es\nprecision highp float;\n"
                                                    : "#version 330 core\nprecision highp float;\n";
    // GL joins the pieces in order. The version line has to come before everything else, so it
    // cannot be left to the bodies, which open with a line break.
    const char* sources[2] = {header, body};
    GLuint s = api.CreateShader(kind);
    // The null lengths tell GL that both pieces end in a zero byte.
    api.ShaderSource(s, 2, sources, nullptr);
    api.CompileShader(s);
    GLint ok = 0;
    api.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed so that an empty log still gives a valid string; a longer log is cut to 2047
        // characters.
        char text[2048] = {};
        api.GetShaderInfoLog(s, sizeof text, nullptr, text);
        *error = std::string("shader does not compile: ") + text;
        api.DeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// Both shaders are compiled before a program is made, so a compile error leaves no program behind.
// Varyings and shared uniforms are matched between the stages only at the link, so a mismatch
// shows up there, not in Compile.
GLuint LinkProgram(const Api& api, const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(api, GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(api, GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        // The vertex shader is not attached to anything yet, so this frees it at once; without it
        // each failed fragment shader would leak one.
        api.DeleteShader(vs);
        return 0;
    }
    GLuint p = api.CreateProgram();
    api.AttachShader(p, vs);
    api.AttachShader(p, fs);
    api.LinkProgram(p);
    // Deleting an attached shader only marks it: GL keeps it until the program goes. After this
    // the program is the one thing to free, on the failure path below as well.
    api.DeleteShader(vs);
    api.DeleteShader(fs);
    GLint ok = 0;
    // LinkProgram returns nothing, so a failed link is seen only by asking for the status.
    api.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        api.GetProgramInfoLog(p, sizeof text, nullptr, text);
        *error = std::string("shaders do not link: ") + text;
        api.DeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace bh::gl
