#pragma once
// The GL functions the drawing backend uses, loaded at run time from the current context (SDL's
// desktop OpenGL 3.3 core context or EGL's OpenGL ES 3.0 one), so that one code path drives both.
// Every function used here exists in OpenGL 3.3 core and in OpenGL ES 3.0 with the same
// signature. Only files of platform/render/gl include this header.
#include <GLES3/gl3.h>

#include <functional>
#include <string>

namespace bh::gl {

#define BH_GL_FUNCTIONS(X)                                                                                            \
    X(ActiveTexture)                                                                                                  \
    X(AttachShader)                                                                                                   \
    X(BindAttribLocation) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) X(BindSampler) X(BindTexture)          \
        X(BindVertexArray) X(BlendFuncSeparate) X(BlitFramebuffer) X(BufferData) X(BufferSubData)                     \
            X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(ColorMask) X(CompileShader) X(CreateProgram)           \
                X(CreateShader) X(CullFace) X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram)                   \
                    X(DeleteRenderbuffers) X(DeleteSamplers) X(DeleteShader) X(DeleteTextures) X(DeleteVertexArrays)  \
                        X(DepthFunc) X(DepthMask) X(Disable) X(DrawArrays) X(DrawBuffers) X(DrawElements)             \
                            X(DrawElementsInstanced) X(Enable) X(EnableVertexAttribArray) X(Finish)                   \
                                X(FramebufferRenderbuffer) X(FramebufferTexture2D) X(FrontFace) X(GenBuffers)         \
                                    X(GenFramebuffers) X(GenRenderbuffers) X(GenSamplers) X(GenTextures)              \
                                        X(GenVertexArrays) X(GenerateMipmap) X(GetError) X(GetIntegerv)               \
                                            X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv)   \
                                                X(GetString) X(GetUniformLocation) X(LinkProgram) X(PixelStorei)      \
                                                    X(PolygonOffset) X(ReadBuffer) X(ReadPixels)                      \
                                                        X(RenderbufferStorage) X(RenderbufferStorageMultisample)      \
                                                            X(SamplerParameterf) X(SamplerParameteri) X(ShaderSource) \
                                                                X(TexImage2D) X(TexParameteri) X(TexSubImage2D)       \
                                                                    X(Uniform1f) X(Uniform1i) X(Uniform2f)            \
                                                                        X(Uniform2iv) X(Uniform3f) X(Uniform4f)       \
                                                                            X(UniformMatrix4fv) X(UseProgram)         \
                                                                                X(VertexAttribDivisor)                \
                                                                                    X(VertexAttribPointer) X(Viewport)

// Which shading language the context speaks: the shaders' bodies are the same, only the first
// line differs ("#version 330 core" or "#version 300 es").
enum class Flavor { DesktopCore33, Es30 };

struct Api {
#define BH_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
    BH_GL_FUNCTIONS(BH_GL_MEMBER)
#undef BH_GL_MEMBER
    Flavor flavor = Flavor::Es30;

    // Looks every function up; false with the first missing name in `error`.
    bool Load(const std::function<void*(const char*)>& getProc, Flavor flavor, std::string* error);
};

}  // namespace bh::gl
