#include "platform/render/gl/gl_shaders.h"

namespace bh::gl {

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
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    vec4 worldPosition = world * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * worldPosition;
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
    vUv = aUv;
    // Looked up a little out along the normal, so a surface does not shadow itself in stripes.
    vec3 n = normalize(vNormal);
    vShadow = uShadowMatrix * vec4(worldPosition.xyz + n * uShadowNormalOffset, 1.0);
}
)";

// The light's depth pass: positions only, cut-out texels discarded as in the main pass.
const char* const kDepthFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uCutout;
uniform float uCutoff;
in vec2 vUv;
out vec4 fragColor;
void main() {
    if (uCutout > 0.5 && (uColor * texture(uTexture, vec2(vUv.x, 1.0 - vUv.y))).a < uCutoff) discard;
    fragColor = vec4(1.0);
}
)";

// Texture rows are uploaded top row first, so texture coordinate v (0 at the picture's bottom)
// is read at 1 - v.
const char* const kMeshFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uCutout;
uniform float uCutoff;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadows;
uniform float uShadowTexel;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
out vec4 fragColor;
// How much of the light reaches this point: four filtered taps of the light's depth picture.
float Lit() {
    vec3 p = vShadow.xyz / vShadow.w;
    if (uShadows < 0.5 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float d = uShadowTexel * 0.5;
    return 0.25 * (texture(uShadowMap, vec3(p.x - d, p.y - d, p.z)) + texture(uShadowMap, vec3(p.x + d, p.y - d, p.z)) +
                   texture(uShadowMap, vec3(p.x - d, p.y + d, p.z)) + texture(uShadowMap, vec3(p.x + d, p.y + d, p.z)));
}
void main() {
    vec4 albedo = uColor * texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    if (uCutout > 0.5 && albedo.a < uCutoff) discard;
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    if (diffuse > 0.0) diffuse *= Lit();
    fragColor = vec4(albedo.rgb * (uAmbient + uLightColor * diffuse), 1.0);
}
)";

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

GLuint Compile(const Api& api, GLenum kind, const char* body, std::string* error) {
    const char* header = api.flavor == Flavor::Es30 ? "#version 300 es\nprecision highp float;\n"
                                                     : "#version 330 core\nprecision highp float;\n";
    const char* sources[2] = {header, body};
    GLuint s = api.CreateShader(kind);
    api.ShaderSource(s, 2, sources, nullptr);
    api.CompileShader(s);
    GLint ok = 0;
    api.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        api.GetShaderInfoLog(s, sizeof text, nullptr, text);
        *error = std::string("shader does not compile: ") + text;
        api.DeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint LinkProgram(const Api& api, const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(api, GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(api, GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        api.DeleteShader(vs);
        return 0;
    }
    GLuint p = api.CreateProgram();
    api.AttachShader(p, vs);
    api.AttachShader(p, fs);
    api.LinkProgram(p);
    api.DeleteShader(vs);
    api.DeleteShader(fs);
    GLint ok = 0;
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
