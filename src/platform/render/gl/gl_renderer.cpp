#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/font.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_text.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/primitive_mesh.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality.h"
#include "platform/render/render_world.h"
#include "platform/render/texture.h"

namespace bh {
namespace {

// ------------------------------------------------------------------ shaders

const char* kMeshVertex = R"(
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
const char* kDepthFragment = R"(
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
const char* kMeshFragment = R"(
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

const char* kGuiVertex = R"(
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
const char* kGuiFragment = R"(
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

constexpr float kSky[3] = {0.47f, 0.58f, 0.70f};
constexpr float kAmbient = 0.35f;
constexpr int kAtlasSize = 1024;
constexpr int kSolidBlock = 4;  // the atlas's solid corner, in texels
constexpr int kShadowSize = 2048;    // texels a side of the light's depth picture
constexpr float kShadowDistance = 60;  // world units from the camera that get shadows
constexpr float kShadowReach = 100;    // world units towards the light that still cast them

// Orthographic projection of a left-handed view: the box [l, r] x [b, t] x [n, f] to -1..1.
Matrix4 Orthographic(float l, float r, float b, float t, float n, float f) {
    Matrix4 m;
    m.At(0, 0) = 2 / (r - l);
    m.At(1, 1) = 2 / (t - b);
    m.At(2, 2) = 2 / (f - n);
    m.At(0, 3) = -(r + l) / (r - l);
    m.At(1, 3) = -(t + b) / (t - b);
    m.At(2, 3) = -(f + n) / (f - n);
    return m;
}

struct GuiVertex {
    float x, y, u, v;
    uint8_t color[4];
    float mode;
};

struct GlTexture {
    GLuint id = 0;
    std::weak_ptr<Asset> owner;
    uint64_t lastUsed = 0;
};

struct MeshBuffers {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
};

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0, left = 0, top = 0;
};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Ordering of renderers so that equal states sit together.
struct BatchKey {
    bool cutout;
    const Material* material;
    PrimitiveMesh mesh;
    bool mirrored;
    auto Tuple() const { return std::make_tuple(cutout, material, static_cast<int>(mesh), mirrored); }
};

}  // namespace

struct GlRenderer::Impl {
    gl::Api api;
    std::function<void(const std::string&)> reporter;
    std::set<std::string> reported;
    DrawStats stats;

    GLuint meshProgram = 0, guiProgram = 0, depthProgram = 0;
    struct {
        GLint viewProjection, color, texture, cutout, cutoff, lightDirection, lightColor, ambient;
        GLint shadowMatrix, shadowMap, shadows, shadowTexel, shadowNormalOffset;
    } mu{};
    struct {
        GLint viewProjection, color, texture, cutout, cutoff;
    } du{};
    GLuint shadowFramebuffer = 0, shadowDepth = 0;
    struct {
        GLint screen, texture;
    } gu{};
    std::array<MeshBuffers, 6> meshes{};
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;  // bytes
    GLuint guiVao = 0, guiBuffer = 0;
    size_t guiCapacity = 0;  // bytes
    GLuint sceneSampler = 0, guiSampler = 0, fontSampler = 0;
    float sceneMinLod = -1;
    GLuint white = 0;
    GLuint atlas = 0;

    // The frame: a multisampled colour+depth target when asked for, resolved into a plain one.
    GLuint msFramebuffer = 0, msColor = 0, msDepth = 0;
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = -1;
    bool drawn = false;

    std::unordered_map<const Texture*, GlTexture> textures;
    // GUI textures by content path. Weak, so that a content reload (Assets::Clear) is seen.
    std::unordered_map<std::string, std::weak_ptr<Texture>> guiTextures;
    std::unordered_map<std::string, uint64_t> missingGuiTextures;  // path -> frame last tried
    uint64_t frame = 0;

    std::unordered_map<uint64_t, Glyph> glyphs;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    GlyphBitmap glyphScratch;

    // Per-frame lists, kept to reuse their storage.
    std::vector<DrawItem> items;
    std::vector<uint32_t> order;
    std::vector<BatchKey> keys;
    struct Batch {
        BatchKey key;
        size_t first, count;  // a run of `order`
    };
    std::vector<Batch> batches;
    std::vector<float> instanceData;
    std::vector<GuiVertex> guiVertices;
    struct GuiBatch {
        GLuint texture;
        GLuint sampler;
        size_t first, count;
    };
    std::vector<GuiBatch> guiBatches;

    ~Impl() { Release(); }

    void Report(const std::string& message) {
        if (!reported.insert(message).second) return;
        if (reporter) reporter(message);
        else Log::Error(message);
    }

    // ------------------------------------------------------------ set-up

    GLuint Compile(GLenum kind, const char* body, std::string* error) {
        const char* header = api.flavor == gl::Flavor::Es30 ? "#version 300 es\nprecision highp float;\n"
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

    GLuint Link(const char* vertex, const char* fragment, std::string* error) {
        GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
        if (!vs) return 0;
        GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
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

    bool Init(std::string* error) {
        meshProgram = Link(kMeshVertex, kMeshFragment, error);
        if (!meshProgram) return false;
        guiProgram = Link(kGuiVertex, kGuiFragment, error);
        if (!guiProgram) return false;
        depthProgram = Link(kMeshVertex, kDepthFragment, error);
        if (!depthProgram) return false;
        du.viewProjection = api.GetUniformLocation(depthProgram, "uViewProjection");
        du.color = api.GetUniformLocation(depthProgram, "uColor");
        du.texture = api.GetUniformLocation(depthProgram, "uTexture");
        du.cutout = api.GetUniformLocation(depthProgram, "uCutout");
        du.cutoff = api.GetUniformLocation(depthProgram, "uCutoff");
        mu.shadowMatrix = api.GetUniformLocation(meshProgram, "uShadowMatrix");
        mu.shadowMap = api.GetUniformLocation(meshProgram, "uShadowMap");
        mu.shadows = api.GetUniformLocation(meshProgram, "uShadows");
        mu.shadowTexel = api.GetUniformLocation(meshProgram, "uShadowTexel");
        mu.shadowNormalOffset = api.GetUniformLocation(meshProgram, "uShadowNormalOffset");
        mu.viewProjection = api.GetUniformLocation(meshProgram, "uViewProjection");
        mu.color = api.GetUniformLocation(meshProgram, "uColor");
        mu.texture = api.GetUniformLocation(meshProgram, "uTexture");
        mu.cutout = api.GetUniformLocation(meshProgram, "uCutout");
        mu.cutoff = api.GetUniformLocation(meshProgram, "uCutoff");
        mu.lightDirection = api.GetUniformLocation(meshProgram, "uLightDirection");
        mu.lightColor = api.GetUniformLocation(meshProgram, "uLightColor");
        mu.ambient = api.GetUniformLocation(meshProgram, "uAmbient");
        gu.screen = api.GetUniformLocation(guiProgram, "uScreen");
        gu.texture = api.GetUniformLocation(guiProgram, "uTexture");

        api.GenBuffers(1, &instanceBuffer);
        for (int m = 0; m < static_cast<int>(meshes.size()); ++m) BuildMesh(static_cast<PrimitiveMesh>(m));
        BuildGui();

        api.GenSamplers(1, &sceneSampler);
        api.SamplerParameteri(sceneSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        api.SamplerParameteri(sceneSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The built-in meshes' coordinates stay within 0..1, so edges are clamped: a repeating
        // edge would blend in the far side's texels (a ramp's opaque end would show as a line at
        // its clear end under cut-out shading).
        api.SamplerParameteri(sceneSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.SamplerParameteri(sceneSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        api.GenSamplers(1, &guiSampler);
        api.SamplerParameteri(guiSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        api.SamplerParameteri(guiSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        api.SamplerParameteri(guiSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.SamplerParameteri(guiSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Glyphs sit on whole pixels, so the atlas is read texel for texel.
        api.GenSamplers(1, &fontSampler);
        api.SamplerParameteri(fontSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        api.SamplerParameteri(fontSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        api.SamplerParameteri(fontSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.SamplerParameteri(fontSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        const uint8_t whitePixel[4] = {255, 255, 255, 255};
        white = Upload(whitePixel, 1, 1);

        api.GenTextures(1, &atlas);
        api.BindTexture(GL_TEXTURE_2D, atlas);
        api.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        ResetAtlas();

        // The light's depth picture, compared in the shader's shadow lookups.
        api.GenTextures(1, &shadowDepth);
        api.BindTexture(GL_TEXTURE_2D, shadowDepth);
        api.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                       GL_UNSIGNED_INT, nullptr);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        api.GenFramebuffers(1, &shadowFramebuffer);
        api.BindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
        const GLenum none = GL_NONE;
        api.DrawBuffers(1, &none);
        api.ReadBuffer(GL_NONE);
        if (api.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            *error = "the shadow frame buffer is incomplete";
            return false;
        }
        api.BindFramebuffer(GL_FRAMEBUFFER, 0);

        GLenum e = api.GetError();
        if (e != GL_NO_ERROR) {
            *error = "GL error " + std::to_string(e) + " while setting up";
            return false;
        }
        return true;
    }

    void BuildMesh(PrimitiveMesh kind) {
        gl::MeshData data = gl::BuildPrimitiveMesh(kind);
        MeshBuffers& m = meshes[static_cast<size_t>(kind)];
        api.GenVertexArrays(1, &m.vao);
        api.BindVertexArray(m.vao);
        api.GenBuffers(1, &m.vertices);
        api.BindBuffer(GL_ARRAY_BUFFER, m.vertices);
        api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(gl::MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
        api.GenBuffers(1, &m.indices);
        api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        api.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                       data.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(gl::MeshVertex);
        api.EnableVertexAttribArray(0);
        api.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(gl::MeshVertex, position)));
        api.EnableVertexAttribArray(1);
        api.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(gl::MeshVertex, normal)));
        api.EnableVertexAttribArray(2);
        api.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(gl::MeshVertex, uv)));
        for (GLuint a = 3; a <= 9; ++a) {
            api.EnableVertexAttribArray(a);
            api.VertexAttribDivisor(a, 1);
        }
        api.BindVertexArray(0);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
    }

    void BuildGui() {
        api.GenVertexArrays(1, &guiVao);
        api.BindVertexArray(guiVao);
        api.GenBuffers(1, &guiBuffer);
        api.BindBuffer(GL_ARRAY_BUFFER, guiBuffer);
        const GLsizei stride = sizeof(GuiVertex);
        api.EnableVertexAttribArray(0);
        api.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GuiVertex, x)));
        api.EnableVertexAttribArray(1);
        api.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GuiVertex, u)));
        api.EnableVertexAttribArray(2);
        api.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GuiVertex, color)));
        api.EnableVertexAttribArray(3);
        api.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GuiVertex, mode)));
        api.BindVertexArray(0);
    }

    GLuint Upload(const uint8_t* rgba, int w, int h) {
        GLuint id = 0;
        api.GenTextures(1, &id);
        api.BindTexture(GL_TEXTURE_2D, id);
        api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        api.GenerateMipmap(GL_TEXTURE_2D);
        return id;
    }

    void Release() {
        if (!api.DeleteTextures) return;
        for (auto& [_, t] : textures) api.DeleteTextures(1, &t.id);
        textures.clear();
        if (white) api.DeleteTextures(1, &white);
        if (atlas) api.DeleteTextures(1, &atlas);
        for (MeshBuffers& m : meshes) {
            api.DeleteVertexArrays(1, &m.vao);
            api.DeleteBuffers(1, &m.vertices);
            api.DeleteBuffers(1, &m.indices);
        }
        api.DeleteBuffers(1, &instanceBuffer);
        api.DeleteVertexArrays(1, &guiVao);
        api.DeleteBuffers(1, &guiBuffer);
        api.DeleteSamplers(1, &sceneSampler);
        api.DeleteSamplers(1, &guiSampler);
        api.DeleteSamplers(1, &fontSampler);
        ReleaseTargets();
        if (shadowFramebuffer) api.DeleteFramebuffers(1, &shadowFramebuffer);
        if (shadowDepth) api.DeleteTextures(1, &shadowDepth);
        if (meshProgram) api.DeleteProgram(meshProgram);
        if (guiProgram) api.DeleteProgram(guiProgram);
        if (depthProgram) api.DeleteProgram(depthProgram);
        api.DeleteTextures = nullptr;
    }

    // ------------------------------------------------------------ the frame target

    void ReleaseTargets() {
        for (GLuint* fb : {&msFramebuffer, &framebuffer}) {
            if (*fb) api.DeleteFramebuffers(1, fb);
            *fb = 0;
        }
        for (GLuint* rb : {&msColor, &msDepth, &color, &depth}) {
            if (*rb) api.DeleteRenderbuffers(1, rb);
            *rb = 0;
        }
    }

    static GLuint Renderbuffer(const gl::Api& a, int samples, GLenum format, int w, int h) {
        GLuint rb = 0;
        a.GenRenderbuffers(1, &rb);
        a.BindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 0) a.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        else a.RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        return rb;
    }

    void EnsureTargets(int w, int h, int wantSamples) {
        GLint maxSamples = 0;
        api.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        int s = std::min(std::max(wantSamples, 0), static_cast<int>(maxSamples));
        if (s == 1) s = 0;
        if (w == width && h == height && s == samples && framebuffer) return;
        ReleaseTargets();
        width = w;
        height = h;
        samples = s;
        api.GenFramebuffers(1, &framebuffer);
        api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        color = Renderbuffer(api, 0, GL_RGBA8, w, h);
        api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (s == 0) {
            depth = Renderbuffer(api, 0, GL_DEPTH_COMPONENT24, w, h);
            api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        if (api.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Report("GL renderer: the frame buffer is incomplete");
        if (s > 0) {
            api.GenFramebuffers(1, &msFramebuffer);
            api.BindFramebuffer(GL_FRAMEBUFFER, msFramebuffer);
            msColor = Renderbuffer(api, s, GL_RGBA8, w, h);
            api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
            msDepth = Renderbuffer(api, s, GL_DEPTH_COMPONENT24, w, h);
            api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
            if (api.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Report("GL renderer: the multisampled frame buffer is incomplete");
        }
    }

    // ------------------------------------------------------------ textures

    // The GL texture of a texture asset, uploaded on first use. `owner` is the asset's shared
    // pointer, so an asset freed and another made at the same address is not mistaken for it.
    GLuint TextureFor(const Texture* t, const std::shared_ptr<Asset>& owner) {
        if (!t || t->Width() <= 0 || t->Height() <= 0) return white;
        auto it = textures.find(t);
        if (it != textures.end() && !it->second.owner.expired()) {
            it->second.lastUsed = frame;
            return it->second.id;
        }
        if (it != textures.end()) {
            api.DeleteTextures(1, &it->second.id);
            textures.erase(it);
        }
        GlTexture g;
        g.id = Upload(t->Pixels().data(), t->Width(), t->Height());
        g.owner = owner;
        g.lastUsed = frame;
        textures.emplace(t, g);
        return g.id;
    }

    void PurgeTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired() || frame - it->second.lastUsed > 600) {
                api.DeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ------------------------------------------------------------ the scene

    void DrawScene(Engine& engine) {
        RenderWorld* world = engine.Find<RenderWorld>();
        Camera* camera = world ? world->MainCamera() : nullptr;
        if (!camera) {
            api.ClearColor(0, 0, 0, 1);
            api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return;
        }
        api.ClearColor(kSky[0], kSky[1], kSky[2], 1);
        api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        world->CollectVisible(items);
        if (items.empty()) return;

        order.resize(items.size());
        keys.resize(items.size());
        for (uint32_t i = 0; i < order.size(); ++i) {
            order[i] = i;
            const DrawItem& d = items[i];
            const float* m = d.world.m;
            float det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                        m[8] * (m[1] * m[6] - m[5] * m[2]);
            keys[i] = BatchKey{d.material && d.material->Cutout(), d.material, d.mesh, det < 0};
        }
        // Creation order within a group (std::sort with the index as the last key: a stable sort
        // would allocate a buffer every frame).
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::make_tuple(keys[a].Tuple(), a) < std::make_tuple(keys[b].Tuple(), b);
        });
        batches.clear();
        for (size_t start = 0; start < order.size();) {
            size_t end = start + 1;
            while (end < order.size() && keys[order[end]].Tuple() == keys[order[start]].Tuple()) ++end;
            batches.push_back({keys[order[start]], start, end - start});
            start = end;
        }

        // Every instance of the frame in one buffer: world matrix, then the normal matrix.
        constexpr size_t kFloats = 16 + 9;
        instanceData.resize(items.size() * kFloats);
        for (size_t k = 0; k < order.size(); ++k) {
            const float* m = items[order[k]].world.m;
            float* out = &instanceData[k * kFloats];
            std::memcpy(out, m, 16 * sizeof(float));
            // Cofactors of the upper 3x3 (the inverse transpose times the determinant), so normals
            // stay at right angles to surfaces under uneven scale; the sign keeps them outward.
            float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
            float co[9] = {e * i - f * h, -(b * i - c * h), b * f - c * e,
                           -(d * i - f * g), a * i - c * g, -(a * f - c * d),
                           d * h - e * g, -(a * h - b * g), a * e - b * d};
            float det = a * co[0] + d * co[1] + g * co[2];
            float sign = det < 0 ? -1.0f : 1.0f;
            // co is already column by column, as GLSL's mat3 takes it.
            for (int k2 = 0; k2 < 9; ++k2) out[16 + k2] = co[k2] * sign;
        }
        size_t bytes = instanceData.size() * sizeof(float);
        api.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());

        float minLod = static_cast<float>(std::clamp(Quality::Current().textureQuality, 0, 3));
        if (minLod != sceneMinLod) {
            api.SamplerParameterf(sceneSampler, GL_TEXTURE_MIN_LOD, minLod);
            sceneMinLod = minLod;
        }
        api.ActiveTexture(GL_TEXTURE0);
        api.BindSampler(0, sceneSampler);
        api.Enable(GL_DEPTH_TEST);
        api.DepthFunc(GL_LEQUAL);
        api.DepthMask(GL_TRUE);
        api.Disable(GL_BLEND);

        Light* light = world->MainLight();
        Matrix4 shadowMatrix;
        bool shadows = light && Quality::Current().shadows;
        float shadowTexelSize = 0;  // world units
        if (shadows) shadowMatrix = DrawShadows(*camera, *light, &shadowTexelSize);

        api.BindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? msFramebuffer : framebuffer);
        api.Viewport(0, 0, width, height);
        Matrix4 viewProjection = camera->ProjectionMatrix() * camera->ViewMatrix();
        api.UseProgram(meshProgram);
        api.UniformMatrix4fv(mu.viewProjection, 1, GL_FALSE, viewProjection.m);
        api.Uniform1i(mu.texture, 0);
        api.Uniform1i(mu.shadowMap, 1);
        api.Uniform1f(mu.shadows, shadows ? 1.0f : 0.0f);
        api.Uniform1f(mu.shadowTexel, 1.0f / kShadowSize);
        api.Uniform1f(mu.shadowNormalOffset, 1.5f * shadowTexelSize);
        api.UniformMatrix4fv(mu.shadowMatrix, 1, GL_FALSE, shadowMatrix.m);
        api.ActiveTexture(GL_TEXTURE1);
        api.BindTexture(GL_TEXTURE_2D, shadowDepth);
        api.ActiveTexture(GL_TEXTURE0);
        if (light) {
            Vector3 dir = light->Direction();
            api.Uniform3f(mu.lightDirection, dir.x, dir.y, dir.z);
            api.Uniform3f(mu.lightColor, light->color.r * light->intensity, light->color.g * light->intensity,
                          light->color.b * light->intensity);
            api.Uniform3f(mu.ambient, kAmbient, kAmbient, kAmbient);
        } else {
            // No light: everything shows its plain colour.
            api.Uniform3f(mu.lightDirection, 0, -1, 0);
            api.Uniform3f(mu.lightColor, 0, 0, 0);
            api.Uniform3f(mu.ambient, 1, 1, 1);
        }
        for (const Batch& b : batches) DrawBatch(b, mu.color, mu.cutout, mu.cutoff, false);
        api.BindVertexArray(0);
        api.BindSampler(0, 0);
    }

    // Draws every batch's depth as the light sees it and returns the matrix from world space to
    // the depth picture's coordinates (0..1). The light's box holds the camera's view out to
    // kShadowDistance, and reaches kShadowReach further towards the light for casters.
    Matrix4 DrawShadows(const Camera& camera, const Light& light, float* texelSize) {
        Matrix4 lightView = Matrix4::TRS({}, light.transform()->Rotation(), Vector3::One()).RigidInverse();
        // The sphere around the camera's view out to the shadow distance: its size does not change
        // as the camera turns, so texels stay put and edges do not crawl.
        const Transform* t = camera.transform();
        float nearD = camera.nearClip, farD = std::min(camera.farClip, kShadowDistance);
        float tanHalf = std::tan(camera.fieldOfView * 0.5f * kDeg2Rad);
        float aspect = camera.Aspect();
        Vector3 centre{}, corners[8];
        int n = 0;
        for (float dist : {nearD, farD})
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    corners[n] = t->Position() + t->Rotation() * Vector3{sx * dist * tanHalf * aspect, sy * dist * tanHalf, dist};
                    centre += corners[n++];
                }
        centre = centre / 8.0f;
        float radius = 0;
        for (const Vector3& c : corners) radius = std::max(radius, Distance(c, centre));
        radius = std::ceil(radius);
        Vector3 c = lightView.MultiplyPoint(centre);
        float texel = 2 * radius / kShadowSize;
        *texelSize = texel;
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        Matrix4 lightProjection = Orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                               c.z - radius - kShadowReach, c.z + radius);
        Matrix4 lightViewProjection = lightProjection * lightView;

        api.BindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        api.Viewport(0, 0, kShadowSize, kShadowSize);
        api.Clear(GL_DEPTH_BUFFER_BIT);
        api.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        api.Enable(GL_POLYGON_OFFSET_FILL);
        api.PolygonOffset(2.0f, 4.0f);  // keeps lit surfaces from shadowing themselves
        api.UseProgram(depthProgram);
        api.UniformMatrix4fv(du.viewProjection, 1, GL_FALSE, lightViewProjection.m);
        api.Uniform1i(du.texture, 0);
        for (const Batch& b : batches) DrawBatch(b, du.color, du.cutout, du.cutoff, true);
        api.Disable(GL_POLYGON_OFFSET_FILL);
        api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        Matrix4 toTexture;  // -1..1 to 0..1
        toTexture.At(0, 0) = toTexture.At(1, 1) = toTexture.At(2, 2) = 0.5f;
        toTexture.At(0, 3) = toTexture.At(1, 3) = toTexture.At(2, 3) = 0.5f;
        return toTexture * lightViewProjection;
    }

    // One instanced draw call for a group of renderers sharing material, mesh and facing.
    void DrawBatch(const Batch& batch, GLint colorAt, GLint cutoutAt, GLint cutoffAt, bool shadowPass) {
        const BatchKey& key = batch.key;
        const Material* mat = key.material;
        Color c = mat ? mat->GetColor() : Color::White();
        api.Uniform4f(colorAt, c.r, c.g, c.b, c.a);
        api.Uniform1f(cutoutAt, key.cutout ? 1.0f : 0.0f);
        api.Uniform1f(cutoffAt, mat ? mat->GetFloat(Material::kCutoff) : 0.0f);
        const Texture* tex = mat ? mat->MainTexture().Get() : nullptr;
        api.BindTexture(GL_TEXTURE_2D, tex ? TextureFor(tex, mat->MainTexture().Shared()) : white);
        // Cut-out surfaces (leaves, bars, fences) are seen from both sides; every surface casts
        // shadows from both sides, so thin and open models still do.
        if (key.cutout || shadowPass) {
            api.Disable(GL_CULL_FACE);
        } else {
            api.Enable(GL_CULL_FACE);
            api.CullFace(GL_BACK);
        }
        api.FrontFace(key.mirrored ? GL_CW : GL_CCW);

        const MeshBuffers& m = meshes[static_cast<size_t>(key.mesh)];
        api.BindVertexArray(m.vao);
        api.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        constexpr GLsizei kStride = (16 + 9) * sizeof(float);
        size_t base = batch.first * kStride;
        for (GLuint col = 0; col < 4; ++col)
            api.VertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(base + col * 4 * sizeof(float)));
        for (GLuint col = 0; col < 3; ++col)
            api.VertexAttribPointer(7 + col, 3, GL_FLOAT, GL_FALSE, kStride,
                                    reinterpret_cast<void*>(base + (16 + col * 3) * sizeof(float)));
        api.DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(batch.count));
        ++stats.drawCalls;
        if (shadowPass) {
            ++stats.shadowDrawCalls;
            return;
        }
        ++stats.sceneDrawCalls;
        stats.renderers += static_cast<int>(batch.count);
        stats.triangles += static_cast<int>(batch.count) * m.indexCount / 3;
        if (batch.count > 1) ++stats.instancedGroups;
    }

    // ------------------------------------------------------------ the GUI

    void ResetAtlas() {
        glyphs.clear();
        std::vector<uint8_t> solid(kSolidBlock * kSolidBlock, 255);
        api.BindTexture(GL_TEXTURE_2D, atlas);
        api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        api.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSolidBlock, kSolidBlock, GL_RED, GL_UNSIGNED_BYTE, solid.data());
        shelfX = kSolidBlock + 1;
        shelfY = 0;
        shelfHeight = kSolidBlock;
    }

    // The glyph's place in the atlas, rasterised on first use. Null when the atlas is full (the
    // caller flushes, resets it and asks again).
    const Glyph* GlyphFor(uint32_t cp, int size) {
        uint64_t key = (static_cast<uint64_t>(cp) << 16) | static_cast<uint64_t>(size & 0xffff);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return &it->second;
        if (!Font::Rasterize(cp, static_cast<float>(size), &glyphScratch)) return nullptr;
        Glyph g;
        g.width = glyphScratch.width;
        g.height = glyphScratch.height;
        g.left = glyphScratch.left;
        g.top = glyphScratch.top;
        if (g.width > 0 && g.height > 0) {
            if (g.width + 1 > kAtlasSize || g.height + 1 > kAtlasSize) return nullptr;
            if (shelfX + g.width + 1 > kAtlasSize) {
                shelfX = 0;
                shelfY += shelfHeight + 1;
                shelfHeight = 0;
            }
            if (shelfY + g.height + 1 > kAtlasSize) return nullptr;
            g.x = shelfX;
            g.y = shelfY;
            shelfX += g.width + 1;
            shelfHeight = std::max(shelfHeight, g.height);
            api.BindTexture(GL_TEXTURE_2D, atlas);
            api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            api.TexSubImage2D(GL_TEXTURE_2D, 0, g.x, g.y, g.width, g.height, GL_RED, GL_UNSIGNED_BYTE,
                              glyphScratch.coverage.data());
        }
        return &glyphs.emplace(key, g).first->second;
    }

    void Quad(GLuint texture, GLuint sampler, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const uint8_t color[4], float mode) {
        if (guiBatches.empty() || guiBatches.back().texture != texture || guiBatches.back().sampler != sampler)
            guiBatches.push_back({texture, sampler, guiVertices.size(), 0});
        GuiVertex a{x0, y0, u0, v0, {color[0], color[1], color[2], color[3]}, mode};
        GuiVertex b{x1, y0, u1, v0, {color[0], color[1], color[2], color[3]}, mode};
        GuiVertex c{x1, y1, u1, v1, {color[0], color[1], color[2], color[3]}, mode};
        GuiVertex d{x0, y1, u0, v1, {color[0], color[1], color[2], color[3]}, mode};
        guiVertices.insert(guiVertices.end(), {a, b, c, a, c, d});
        guiBatches.back().count += 6;
    }

    void SolidQuad(Rect r, Color c) {
        uint8_t rgba[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        if (rgba[3] == 0) return;
        float t = (kSolidBlock * 0.5f) / kAtlasSize;
        Quad(atlas, fontSampler, r.x, r.y, r.x + r.width, r.y + r.height, t, t, t, t, rgba, 1);
    }

    std::shared_ptr<Texture> GuiTexture(const std::string& path) {
        auto it = guiTextures.find(path);
        if (it != guiTextures.end()) {
            if (auto live = it->second.lock()) return live;
            guiTextures.erase(it);
        }
        // A missing file is looked for again now and then, not every frame.
        auto missing = missingGuiTextures.find(path);
        if (missing != missingGuiTextures.end() && frame - missing->second < 300) return nullptr;
        std::string error;
        AssetRef<Texture> t = Assets::Get<Texture>(path, &error);
        if (!t) {
            missingGuiTextures[path] = frame;
            Report("GL renderer: GUI texture \"" + path + "\" cannot be drawn: " + (error.empty() ? "not a texture" : error));
            return nullptr;
        }
        missingGuiTextures.erase(path);
        auto shared = std::static_pointer_cast<Texture>(t.Shared());
        guiTextures.emplace(path, shared);
        return shared;
    }

    void FlushGui() {
        if (guiVertices.empty()) return;
        size_t bytes = guiVertices.size() * sizeof(GuiVertex);
        api.BindVertexArray(guiVao);
        api.BindBuffer(GL_ARRAY_BUFFER, guiBuffer);
        if (bytes > guiCapacity) {
            guiCapacity = std::max(bytes, guiCapacity * 2);
            api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(guiCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), guiVertices.data());
        for (const GuiBatch& b : guiBatches) {
            api.BindTexture(GL_TEXTURE_2D, b.texture);
            api.BindSampler(0, b.sampler);
            api.DrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            ++stats.drawCalls;
            ++stats.guiDrawCalls;
        }
        guiVertices.clear();
        guiBatches.clear();
    }

    void Text(const GuiDrawCommand& cmd) {
        Color tint{cmd.textColor.r * cmd.color.r, cmd.textColor.g * cmd.color.g, cmd.textColor.b * cmd.color.b,
                   cmd.textColor.a * cmd.color.a};
        uint8_t rgba[4] = {ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)};
        if (rgba[3] == 0 || !Font::Available()) return;
        ForEachGlyph(cmd.text, cmd.textLayout, cmd.rect, [&](uint32_t cp, float penX, float baseline, float size) {
            int px = static_cast<int>(size);
            const Glyph* g = GlyphFor(cp, px);
            if (!g) {
                // The atlas is full: draw what uses it now, start it afresh.
                FlushGui();
                ResetAtlas();
                g = GlyphFor(cp, px);
                if (!g) return;
            }
            if (g->width <= 0 || g->height <= 0) return;
            float x0 = std::round(penX) + static_cast<float>(g->left);
            float y0 = std::round(baseline) + static_cast<float>(g->top);
            const float s = 1.0f / kAtlasSize;
            Quad(atlas, fontSampler, x0, y0, x0 + static_cast<float>(g->width), y0 + static_cast<float>(g->height),
                 static_cast<float>(g->x) * s, static_cast<float>(g->y) * s, static_cast<float>(g->x + g->width) * s,
                 static_cast<float>(g->y + g->height) * s, rgba, 1);
        });
    }

    void DrawGui(Engine& engine) {
        GuiSystem* gui = engine.Find<GuiSystem>();
        if (!gui) return;
        auto list = gui->DrawList();
        if (list.empty()) return;
        api.Disable(GL_DEPTH_TEST);
        api.Disable(GL_CULL_FACE);
        api.Enable(GL_BLEND);
        api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        api.UseProgram(guiProgram);
        api.Uniform2f(gu.screen, static_cast<float>(width), static_cast<float>(height));
        api.Uniform1i(gu.texture, 0);
        api.ActiveTexture(GL_TEXTURE0);
        for (const GuiDrawCommand& cmd : list) {
            ++stats.guiCommands;
            const Color& tint = cmd.color;
            if (cmd.kind != GuiCommandKind::Texture)
                SolidQuad(cmd.rect, {cmd.background.r * tint.r, cmd.background.g * tint.g, cmd.background.b * tint.b,
                                     cmd.background.a * tint.a});
            if (!cmd.texture.empty()) {
                if (auto t = GuiTexture(cmd.texture)) {
                    uint8_t rgba[4] = {ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)};
                    if (rgba[3] > 0) {
                        GLuint id = TextureFor(t.get(), t);
                        const Rect& r = cmd.rect;
                        Quad(id, guiSampler, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, rgba, 0);
                    }
                }
            }
            if (!cmd.text.empty()) Text(cmd);
        }
        FlushGui();
        api.BindSampler(0, 0);
        api.Disable(GL_BLEND);
    }

    // ------------------------------------------------------------ frame

    void Draw(Engine& engine, int w, int h) {
        stats = {};
        ++frame;
        w = std::max(w, 1);
        h = std::max(h, 1);
        EnsureTargets(w, h, Quality::At(Quality::AppliedExpensiveLevel()).antiAliasing);
        api.BindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? msFramebuffer : framebuffer);
        api.Viewport(0, 0, w, h);
        api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        api.DepthMask(GL_TRUE);
        DrawScene(engine);
        DrawGui(engine);
        if (samples > 0) {
            api.BindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer);
            api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
            api.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (frame % 300 == 0) PurgeTextures();
        GLenum e = api.GetError();
        if (e != GL_NO_ERROR) Report("GL renderer: GL error " + std::to_string(e) + " while drawing");
        drawn = true;
    }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(const ProcLoader& getProc, bool es, std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->api.Load(getProc, es ? gl::Flavor::Es30 : gl::Flavor::DesktopCore33, error)) return nullptr;
    if (!impl->Init(error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

void GlRenderer::DrawFrame(Engine& engine, int width, int height) { impl_->Draw(engine, width, height); }

void GlRenderer::PresentTo(unsigned target) {
    Impl& s = *impl_;
    if (!s.drawn) return;
    s.api.BindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    s.api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    s.api.BlitFramebuffer(0, 0, s.width, s.height, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    s.api.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>* rgba, int* width, int* height) {
    Impl& s = *impl_;
    if (!s.drawn) return false;
    const size_t row = static_cast<size_t>(s.width) * 4;
    rgba->resize(row * static_cast<size_t>(s.height));
    s.api.BindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    s.api.ReadBuffer(GL_COLOR_ATTACHMENT0);
    s.api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    s.api.ReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    s.api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's rows run bottom up; pictures run top down.
    std::vector<uint8_t> swap(row);
    for (int y = 0; y < s.height / 2; ++y) {
        uint8_t* a = rgba->data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba->data() + static_cast<size_t>(s.height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    *width = s.width;
    *height = s.height;
    return true;
}

const DrawStats& GlRenderer::LastFrame() const { return impl_->stats; }

void GlRenderer::SetReporter(std::function<void(const std::string&)> reporter) { impl_->reporter = std::move(reporter); }

std::string GlRenderer::ContextDescription() const {
    auto text = [&](GLenum what) {
        const GLubyte* s = impl_->api.GetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_RENDERER) + " | " + text(GL_VERSION);
}

}  // namespace bh
