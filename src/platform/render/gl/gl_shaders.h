#pragma once
// The backend's shaders and how they are built. The bodies are written once for both GL flavours
// (OpenGL ES 3.0 / WebGL 2 and OpenGL 3.3 core): only the first line differs, so they keep to
// what GLSL ES 3.00 has.
//
// Mesh shaders: per-vertex position, normal and texture coordinates (locations 0-2) and, for
// meshes of their own, a colour (10); per instance the world matrix (3-6) and the normal matrix
// (7-9), laid out as InstanceMatrices. Where the scene has a Sky they add distance fog and the
// tone curve. The sky shaders draw the sky from the camera's axes, as a grid of uColumns x uRows
// cells over the frame (6 vertices a cell, from gl_VertexID alone).
// GUI shaders: position in pixels, texture coordinates, RGBA8 colour and mode (0-3).
#include <string>

#include "platform/render/gl/gl_api.h"

namespace bh::gl {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The light's depth pass: the mesh vertex shader with this fragment shader.
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kGuiVertex;
extern const char* const kGuiFragment;

// Compiles and links a program for the context's flavour. 0 with the compiler's or linker's
// message in `error` when it fails.
GLuint LinkProgram(const Api& api, const char* vertex, const char* fragment, std::string* error);

}  // namespace bh::gl
