// The glTF backend: model files through tinygltf. The only file that includes it.
//
// The library reads the JSON (or the binary container) and the buffers; everything it hands
// back is checked here before use, since the library leaves indices and ranges to its caller:
// every index must name an existing entry, every accessor must lie inside its buffer view and
// buffer, counts stay within Model's limits, and the node tree must be a tree. Files the model
// names are read through our own callbacks, which refuse anything outside the content folder.
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/core/asset.h"
#include "platform/render/image_decoder.h"
#include "platform/render/model.h"

namespace bh {
namespace {

namespace fs = std::filesystem;
namespace tg = tinygltf;

// ------------------------------------------------------------------ file access

struct FileGuard {
    fs::path root;        // the content folder, absolute and normalised
    std::string refused;  // the first path refused for leaving it
};

// True when `p` lies inside the content folder once "." and ".." are taken out.
bool InsideContent(const FileGuard& g, const std::string& p) {
    fs::path n = fs::absolute(fs::path(p)).lexically_normal();
    fs::path rel = n.lexically_relative(g.root);
    if (rel.empty()) return false;
    auto first = rel.begin();
    return first != rel.end() && *first != "..";
}

bool GuardedExists(const std::string& p, void* user) {
    auto* g = static_cast<FileGuard*>(user);
    if (!InsideContent(*g, p)) {
        if (g->refused.empty()) g->refused = p;
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string NoExpansion(const std::string& p, void*) { return p; }

bool ReadBytes(const std::string& p, size_t limit, std::vector<unsigned char>* out, std::string* why) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec) {
        *why = "cannot read " + p;
        return false;
    }
    if (size > limit) {
        *why = p + " is larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    out->resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
        *why = "cannot read " + p;
        return false;
    }
    return true;
}

bool GuardedRead(std::vector<unsigned char>* out, std::string* err, const std::string& p, void* user) {
    auto* g = static_cast<FileGuard*>(user);
    if (!InsideContent(*g, p)) {
        if (g->refused.empty()) g->refused = p;
        if (err) *err += "refused";
        return false;
    }
    std::string why;
    if (!ReadBytes(p, Model::kMaxFileBytes, out, &why)) {
        if (err) *err += why;
        return false;
    }
    return true;
}

bool NoWriting(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Pictures decoded by our own image backend, as RGBA8.
bool DecodePicture(tg::Image* image, const int, std::string* err, std::string*, int, int, const unsigned char* bytes,
                   int size, void*) {
    DecodedImage d;
    std::string why;
    if (size <= 0 || !DecodeImage(bytes, static_cast<size_t>(size), &d, &why)) {
        if (err) *err += "picture \"" + image->name + "\": " + (why.empty() ? "empty" : why);
        return false;
    }
    image->width = d.width;
    image->height = d.height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(d.rgba);
    return true;
}

// ------------------------------------------------------------------ conversion

// Mirrors glTF's right-handed frame into ours (x flipped).
Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }
Quaternion Mirror(Quaternion q) { return Quaternion{q.x, -q.y, -q.z, q.w}.Normalized(); }

Quaternion FromMatrix(const float m[3][3]) {  // m[row][col], a pure rotation
    Quaternion q;
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        float s = std::sqrt(trace + 1) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        float s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    return q.Normalized();
}

bool Finite(double v) { return std::isfinite(v); }

class Reader {
public:
    Reader(const tg::Model& m, std::string file) : m_(m), file_(std::move(file)) {}

    std::shared_ptr<Model> Convert(std::string* error) {
        std::shared_ptr<Model> model;
        if (Build(&model)) return model;
        *error = file_ + ": " + why_;
        return nullptr;
    }

private:
    bool Fail(std::string why) {
        if (why_.empty()) why_ = std::move(why);
        return false;
    }

    static size_t ComponentBytes(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
            case TINYGLTF_COMPONENT_TYPE_INT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
            default: return 0;
        }
    }
    static int Components(int type) {
        switch (type) {
            case TINYGLTF_TYPE_SCALAR: return 1;
            case TINYGLTF_TYPE_VEC2: return 2;
            case TINYGLTF_TYPE_VEC3: return 3;
            case TINYGLTF_TYPE_VEC4: return 4;
            default: return 0;
        }
    }

    // Reads accessor `index` as floats (normalised integers become 0..1; plain integers keep
    // their value), `width` components an element, at most `maxCount` elements.
    bool Floats(int index, const std::string& what, int minWidth, int maxWidth, size_t maxCount,
                std::vector<float>* out, int* width) {
        if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size())
            return Fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
        const tg::Accessor& a = m_.accessors[static_cast<size_t>(index)];
        std::string where = what + " (accessor " + std::to_string(index) + ")";
        if (a.sparse.isSparse) return Fail(where + ": sparse accessors are not read");
        int comps = Components(a.type);
        size_t cbytes = ComponentBytes(a.componentType);
        if (comps < minWidth || comps > maxWidth || cbytes == 0) return Fail(where + ": unexpected element type");
        if (a.count > maxCount)
            return Fail(where + ": " + std::to_string(a.count) + " elements is more than the " +
                        std::to_string(maxCount) + " allowed");
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size())
            return Fail(where + ": buffer view " + std::to_string(a.bufferView) + " does not exist");
        const tg::BufferView& v = m_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m_.buffers.size())
            return Fail(where + ": buffer " + std::to_string(v.buffer) + " does not exist");
        const std::vector<unsigned char>& data = m_.buffers[static_cast<size_t>(v.buffer)].data;
        size_t elem = cbytes * static_cast<size_t>(comps);
        size_t stride = v.byteStride ? v.byteStride : elem;
        if (stride < elem) return Fail(where + ": its stride is shorter than an element");
        // All in 64 bits against overflow: the buffer view inside its buffer, the elements inside the view.
        uint64_t viewEnd = static_cast<uint64_t>(v.byteOffset) + v.byteLength;
        if (viewEnd > data.size())
            return Fail(where + ": its buffer view runs past the end of buffer " + std::to_string(v.buffer));
        if (a.count > 0) {
            uint64_t need = static_cast<uint64_t>(a.byteOffset) + static_cast<uint64_t>(stride) * (a.count - 1) + elem;
            if (need > v.byteLength) return Fail(where + ": its elements run past the end of their buffer view");
        }
        *width = comps;
        out->resize(a.count * static_cast<size_t>(comps));
        const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
        for (size_t i = 0; i < a.count; ++i)
            for (int k = 0; k < comps; ++k) {
                const unsigned char* p = base + i * stride + static_cast<size_t>(k) * cbytes;
                double value = 0;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                        float f;
                        std::memcpy(&f, p, 4);
                        value = f;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: value = *p / (a.normalized ? 255.0 : 1.0); break;
                    case TINYGLTF_COMPONENT_TYPE_BYTE: {
                        int8_t b;
                        std::memcpy(&b, p, 1);
                        value = a.normalized ? std::max(b / 127.0, -1.0) : b;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        uint16_t s;
                        std::memcpy(&s, p, 2);
                        value = s / (a.normalized ? 65535.0 : 1.0);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        int16_t s;
                        std::memcpy(&s, p, 2);
                        value = a.normalized ? std::max(s / 32767.0, -1.0) : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        uint32_t u;
                        std::memcpy(&u, p, 4);
                        value = u;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_INT: {
                        int32_t s;
                        std::memcpy(&s, p, 4);
                        value = s;
                        break;
                    }
                }
                if (!Finite(value)) return Fail(where + ": holds a value that is not a finite number");
                (*out)[i * static_cast<size_t>(comps) + static_cast<size_t>(k)] = static_cast<float>(value);
            }
        return true;
    }

    AssetRef<Texture> TextureOf(int textureIndex, const std::string& what) {
        if (textureIndex < 0) return {};
        if (static_cast<size_t>(textureIndex) >= m_.textures.size()) {
            Fail(what + " names texture " + std::to_string(textureIndex) + ", which does not exist");
            return {};
        }
        int source = m_.textures[static_cast<size_t>(textureIndex)].source;
        if (source < 0 || static_cast<size_t>(source) >= m_.images.size()) {
            Fail("texture " + std::to_string(textureIndex) + " names picture " + std::to_string(source) +
                 ", which does not exist");
            return {};
        }
        auto found = pictures_.find(source);
        if (found != pictures_.end()) return found->second;
        const tg::Image& im = m_.images[static_cast<size_t>(source)];
        if (im.width <= 0 || im.height <= 0 || im.component != 4 || im.bits != 8 ||
            im.image.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * 4) {
            Fail("picture " + std::to_string(source) + " could not be read");
            return {};
        }
        std::string name =
            !im.name.empty() ? im.name
                             : (!im.uri.empty() && im.uri.rfind("data:", 0) != 0 ? fs::path(im.uri).stem().string()
                                                                                 : "picture " + std::to_string(source));
        AssetRef<Texture> t(Texture::Create(name, im.width, im.height, im.image));
        pictures_.emplace(source, t);
        return t;
    }

    bool Materials() {
        for (size_t i = 0; i < m_.materials.size(); ++i) {
            const tg::Material& src = m_.materials[i];
            auto mat = std::make_shared<Material>(src.name.empty() ? "material " + std::to_string(i) : src.name);
            const auto& c = src.pbrMetallicRoughness.baseColorFactor;
            if (c.size() == 4 && Finite(c[0]) && Finite(c[1]) && Finite(c[2]) && Finite(c[3]))
                mat->SetColor({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                               static_cast<float>(c[3])});
            AssetRef<Texture> tex =
                TextureOf(src.pbrMetallicRoughness.baseColorTexture.index, "material " + std::to_string(i));
            if (!why_.empty()) return false;
            if (tex) mat->SetMainTexture(tex);
            if (src.alphaMode == "MASK") {
                mat->SetCutout(true);
                mat->SetFloat(Material::kCutoff, Finite(src.alphaCutoff) ? static_cast<float>(src.alphaCutoff) : 0.5f);
            }
            materials_.push_back(AssetRef<Material>(mat));
        }
        return true;
    }

    bool Meshes(std::vector<Model::MeshGroup>* out) {
        size_t parts = 0;
        for (size_t mi = 0; mi < m_.meshes.size(); ++mi) {
            const tg::Mesh& src = m_.meshes[mi];
            Model::MeshGroup group;
            group.name = src.name.empty() ? "mesh " + std::to_string(mi) : src.name;
            for (size_t pi = 0; pi < src.primitives.size(); ++pi) {
                if (++parts > Model::kMaxParts)
                    return Fail("more than " + std::to_string(Model::kMaxParts) + " mesh parts");
                const tg::Primitive& prim = src.primitives[pi];
                std::string what = "mesh " + std::to_string(mi) + " part " + std::to_string(pi);
                if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
                    return Fail(what + ": only triangles are drawn");
                auto attr = [&](const char* name) {
                    auto it = prim.attributes.find(name);
                    return it == prim.attributes.end() ? -2 : it->second;
                };
                int posAt = attr("POSITION");
                if (posAt == -2) return Fail(what + " has no POSITION");
                std::vector<float> pos, nrm, uv, col, idx;
                int pw = 0, nw = 0, uw = 0, cw = 0, iw = 0;
                if (!Floats(posAt, what + " POSITION", 3, 3, Mesh::kMaxVertices, &pos, &pw)) return false;
                size_t n = pos.size() / 3;
                auto sameCount = [&](const std::vector<float>& v, int w, const char* name) {
                    return v.size() / static_cast<size_t>(w) == n
                               ? true
                               : Fail(what + " " + name + " has another count than POSITION");
                };
                if (attr("NORMAL") != -2 &&
                    (!Floats(attr("NORMAL"), what + " NORMAL", 3, 3, n, &nrm, &nw) || !sameCount(nrm, nw, "NORMAL")))
                    return false;
                if (attr("TEXCOORD_0") != -2 && (!Floats(attr("TEXCOORD_0"), what + " TEXCOORD_0", 2, 2, n, &uv, &uw) ||
                                                 !sameCount(uv, uw, "TEXCOORD_0")))
                    return false;
                if (attr("COLOR_0") != -2 &&
                    (!Floats(attr("COLOR_0"), what + " COLOR_0", 3, 4, n, &col, &cw) || !sameCount(col, cw, "COLOR_0")))
                    return false;
                std::vector<uint32_t> indices;
                if (prim.indices >= 0) {
                    if (!Floats(prim.indices, what + " indices", 1, 1, Mesh::kMaxVertices * 3, &idx, &iw)) return false;
                    indices.reserve(idx.size());
                    for (float f : idx) {
                        if (f < 0 || f >= static_cast<float>(n))
                            return Fail(what + ": an index names vertex " + std::to_string(static_cast<long long>(f)) +
                                        " of " + std::to_string(n));
                        indices.push_back(static_cast<uint32_t>(f));
                    }
                } else {
                    for (size_t i = 0; i < n; ++i) indices.push_back(static_cast<uint32_t>(i));
                }
                if (indices.size() % 3 != 0) return Fail(what + ": its indices are not whole triangles");
                std::vector<Mesh::Vertex> verts(n);
                for (size_t i = 0; i < n; ++i) {
                    verts[i].position = Mirror(Vector3{pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]});
                    if (!nrm.empty())
                        verts[i].normal = Mirror(Vector3{nrm[3 * i], nrm[3 * i + 1], nrm[3 * i + 2]}).Normalized();
                    // glTF's texture rows start at the top.
                    if (!uv.empty()) verts[i].uv = {uv[2 * i], 1 - uv[2 * i + 1]};
                    if (!col.empty()) {
                        const float* c = &col[i * static_cast<size_t>(cw)];
                        verts[i].color = {c[0], c[1], c[2], cw == 4 ? c[3] : 1.0f};
                    }
                }
                if (nrm.empty()) {
                    // No normals: each vertex takes the sum of its faces' (as drawn, Cross
                    // points into the surface after mirroring).
                    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                        Vector3 a = verts[indices[t]].position, b = verts[indices[t + 1]].position,
                                c = verts[indices[t + 2]].position;
                        Vector3 face = -Cross(b - a, c - a);
                        for (int k = 0; k < 3; ++k) verts[indices[t + static_cast<size_t>(k)]].normal += face;
                    }
                    for (auto& v : verts) v.normal = v.normal.Normalized();
                }
                Model::Part part;
                part.mesh =
                    std::make_shared<Mesh>(group.name + "#" + std::to_string(pi), std::move(verts), std::move(indices));
                if (prim.material >= 0) {
                    if (static_cast<size_t>(prim.material) >= materials_.size())
                        return Fail(what + " names material " + std::to_string(prim.material) +
                                    ", which does not exist");
                    part.material = materials_[static_cast<size_t>(prim.material)];
                }
                group.parts.push_back(std::move(part));
            }
            out->push_back(std::move(group));
        }
        return true;
    }

    static std::string CleanName(const std::string& name, size_t index) {
        std::string n = name.empty() ? "node " + std::to_string(index) : name;
        for (char& c : n)
            if (c == '/') c = '_';
        return n;
    }

    bool Nodes(std::vector<Model::Node>* out) {
        if (m_.nodes.size() > Model::kMaxNodes)
            return Fail(std::to_string(m_.nodes.size()) + " nodes is more than the " +
                        std::to_string(Model::kMaxNodes) + " allowed");
        std::vector<int> parentOf(m_.nodes.size(), -1);
        for (size_t i = 0; i < m_.nodes.size(); ++i)
            for (int c : m_.nodes[i].children) {
                if (c < 0 || static_cast<size_t>(c) >= m_.nodes.size())
                    return Fail("node " + std::to_string(i) + " names child " + std::to_string(c) +
                                ", which does not exist");
                if (parentOf[static_cast<size_t>(c)] >= 0 || static_cast<size_t>(c) == i)
                    return Fail("node " + std::to_string(c) + " has more than one parent");
                parentOf[static_cast<size_t>(c)] = static_cast<int>(i);
            }
        for (size_t i = 0; i < m_.nodes.size(); ++i) {
            size_t steps = 0;
            for (int p = parentOf[i]; p >= 0; p = parentOf[static_cast<size_t>(p)])
                if (static_cast<size_t>(p) == i || ++steps > m_.nodes.size())
                    return Fail("node " + std::to_string(i) + " is its own ancestor (the nodes' children form a loop)");
        }
        std::vector<int> roots;
        int sceneIndex = m_.defaultScene >= 0 ? m_.defaultScene : (m_.scenes.empty() ? -1 : 0);
        if (sceneIndex >= 0) {
            if (static_cast<size_t>(sceneIndex) >= m_.scenes.size())
                return Fail("the default scene " + std::to_string(sceneIndex) + " does not exist");
            for (int r : m_.scenes[static_cast<size_t>(sceneIndex)].nodes) {
                if (r < 0 || static_cast<size_t>(r) >= m_.nodes.size())
                    return Fail("the scene names node " + std::to_string(r) + ", which does not exist");
                if (parentOf[static_cast<size_t>(r)] >= 0)
                    return Fail("the scene names node " + std::to_string(r) + ", which is another node's child");
                roots.push_back(r);
            }
        } else {
            for (size_t i = 0; i < m_.nodes.size(); ++i)
                if (parentOf[i] < 0) roots.push_back(static_cast<int>(i));
        }
        // Depth first, parents before children; a cycle is never reached from a root, and a
        // node reached twice is refused above (two parents).
        index_.assign(m_.nodes.size(), -1);
        std::vector<std::pair<int, int>> stack;  // (file node, model parent)
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, -1});
        while (!stack.empty()) {
            auto [fileNode, parent] = stack.back();
            stack.pop_back();
            if (index_[static_cast<size_t>(fileNode)] >= 0)
                return Fail("node " + std::to_string(fileNode) + " is reached twice");
            const tg::Node& src = m_.nodes[static_cast<size_t>(fileNode)];
            Model::Node n;
            n.name = CleanName(src.name, static_cast<size_t>(fileNode));
            n.parent = parent;
            n.path = parent >= 0 ? (*out)[static_cast<size_t>(parent)].path + "/" + n.name : n.name;
            if (src.matrix.size() == 16) {
                const auto& mm = src.matrix;  // column by column
                for (double v : mm)
                    if (!Finite(v))
                        return Fail("node " + std::to_string(fileNode) + " has a matrix that is not finite");
                Vector3 cols[3];
                for (int c = 0; c < 3; ++c)
                    cols[c] = {static_cast<float>(mm[static_cast<size_t>(c * 4)]),
                               static_cast<float>(mm[static_cast<size_t>(c * 4 + 1)]),
                               static_cast<float>(mm[static_cast<size_t>(c * 4 + 2)])};
                Vector3 s{cols[0].Magnitude(), cols[1].Magnitude(), cols[2].Magnitude()};
                if (Dot(Cross(cols[0], cols[1]), cols[2]) < 0) s.x = -s.x;
                float r[3][3];
                for (int c = 0; c < 3; ++c) {
                    float len = c == 0 ? s.x : (c == 1 ? s.y : s.z);
                    Vector3 col = std::fabs(len) > 1e-12f ? cols[c] / len : Vector3{};
                    r[0][c] = col.x;
                    r[1][c] = col.y;
                    r[2][c] = col.z;
                }
                n.position =
                    Mirror(Vector3{static_cast<float>(mm[12]), static_cast<float>(mm[13]), static_cast<float>(mm[14])});
                n.rotation = Mirror(FromMatrix(r));
                n.scale = s;
            } else {
                const auto& t = src.translation;
                const auto& q = src.rotation;
                const auto& s = src.scale;
                auto finite = [](const std::vector<double>& v) {
                    for (double d : v)
                        if (!Finite(d)) return false;
                    return true;
                };
                if (!finite(t) || !finite(q) || !finite(s))
                    return Fail("node " + std::to_string(fileNode) + " has a placement that is not finite");
                if (t.size() == 3)
                    n.position =
                        Mirror(Vector3{static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])});
                if (q.size() == 4)
                    n.rotation = Mirror(Quaternion{static_cast<float>(q[0]), static_cast<float>(q[1]),
                                                   static_cast<float>(q[2]), static_cast<float>(q[3])});
                if (s.size() == 3)
                    n.scale = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            }
            if (src.mesh >= 0 && static_cast<size_t>(src.mesh) >= m_.meshes.size())
                return Fail("node " + std::to_string(fileNode) + " names mesh " + std::to_string(src.mesh) +
                            ", which does not exist");
            n.mesh = src.mesh;
            int at = static_cast<int>(out->size());
            index_[static_cast<size_t>(fileNode)] = at;
            out->push_back(std::move(n));
            for (auto c = src.children.rbegin(); c != src.children.rend(); ++c) stack.push_back({*c, at});
        }
        return true;
    }

    bool Animations(const std::vector<Model::Node>& nodes, std::vector<std::shared_ptr<AnimationClip>>* out) {
        size_t keys = 0;
        for (size_t ai = 0; ai < m_.animations.size(); ++ai) {
            const tg::Animation& src = m_.animations[ai];
            std::string what = "animation " + std::to_string(ai);
            auto clip = std::make_shared<AnimationClip>();
            clip->name = src.name.empty() ? what : src.name;
            clip->length = 0;
            std::map<int, AnimationTrack> tracks;  // by model node
            for (size_t ci = 0; ci < src.channels.size(); ++ci) {
                const tg::AnimationChannel& ch = src.channels[ci];
                std::string cw = what + " channel " + std::to_string(ci);
                if (ch.target_path == "weights") continue;  // morph weights: not ours
                if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= m_.nodes.size())
                    return Fail(cw + " names node " + std::to_string(ch.target_node) + ", which does not exist");
                int node = index_[static_cast<size_t>(ch.target_node)];
                if (node < 0) continue;  // a node outside the scene
                if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= src.samplers.size())
                    return Fail(cw + " names sampler " + std::to_string(ch.sampler) + ", which does not exist");
                const tg::AnimationSampler& sm = src.samplers[static_cast<size_t>(ch.sampler)];
                std::vector<float> times, values;
                int tw = 0, vw = 0;
                bool rotation = ch.target_path == "rotation";
                if (!rotation && ch.target_path != "translation" && ch.target_path != "scale")
                    return Fail(cw + " animates \"" + ch.target_path + "\"");
                if (!Floats(sm.input, cw + " times", 1, 1, Model::kMaxKeys, &times, &tw)) return false;
                bool cubic = sm.interpolation == "CUBICSPLINE";
                size_t per = cubic ? 3 : 1;
                if (!Floats(sm.output, cw + " values", rotation ? 4 : 3, rotation ? 4 : 3, Model::kMaxKeys * 3, &values,
                            &vw))
                    return false;
                if (values.size() != times.size() * per * static_cast<size_t>(vw))
                    return Fail(cw + ": the values do not match the times");
                keys += times.size();
                if (keys > Model::kMaxKeys) return Fail("more than " + std::to_string(Model::kMaxKeys) + " keyframes");
                AnimationTrack& track = tracks[node];
                track.path = nodes[static_cast<size_t>(node)].path;
                std::vector<AnimationKey>& list =
                    rotation ? track.rotation : (ch.target_path == "scale" ? track.scale : track.position);
                list.clear();
                Vector3 last;
                for (size_t k = 0; k < times.size(); ++k) {
                    if (times[k] < 0 || (k > 0 && times[k] < times[k - 1]))
                        return Fail(cw + ": key times must rise from 0");
                    const float* v = &values[(k * per + (cubic ? 1 : 0)) * static_cast<size_t>(vw)];
                    Vector3 value;
                    if (rotation) {
                        value = Mirror(Quaternion{v[0], v[1], v[2], v[3]}).EulerAngles();
                        // Keys interpolate angle by angle: take the turn nearest the last key.
                        if (k > 0)
                            value = {last.x + DeltaAngle(last.x, value.x), last.y + DeltaAngle(last.y, value.y),
                                     last.z + DeltaAngle(last.z, value.z)};
                    } else if (ch.target_path == "scale") {
                        value = {v[0], v[1], v[2]};
                    } else {
                        value = Mirror(Vector3{v[0], v[1], v[2]});
                    }
                    if (sm.interpolation == "STEP" && k > 0)
                        list.push_back({std::max(times[k - 1], times[k] - 1e-4f), last});
                    list.push_back({times[k], value});
                    last = value;
                    clip->length = std::max(clip->length, times[k]);
                }
            }
            if (clip->length <= 0) clip->length = 1.0f / 30;
            for (auto& [node, track] : tracks) {
                size_t start = 0;
                for (size_t i = 0; i <= track.path.size(); ++i)
                    if (i == track.path.size() || track.path[i] == '/') {
                        track.names.push_back(track.path.substr(start, i - start));
                        start = i + 1;
                    }
                clip->tracks.push_back(std::move(track));
            }
            out->push_back(std::move(clip));
        }
        return true;
    }

    bool Build(std::shared_ptr<Model>* result) {
        std::vector<Model::Node> nodes;
        std::vector<Model::MeshGroup> meshes;
        std::vector<std::shared_ptr<AnimationClip>> clips;
        if (!Materials() || !Meshes(&meshes) || !Nodes(&nodes) || !Animations(nodes, &clips)) return false;
        *result = std::make_shared<Model>(fs::path(file_).stem().string(), std::move(nodes), std::move(meshes),
                                          std::move(clips));
        return true;
    }

    const tg::Model& m_;
    std::string file_;
    std::string why_;
    std::vector<AssetRef<Material>> materials_;
    std::unordered_map<int, AssetRef<Texture>> pictures_;
    std::vector<int> index_;  // file node -> model node
};

// The first line of the library's report, without its trailing space.
std::string FirstLine(const std::string& s) {
    std::string line = s.substr(0, s.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line.empty() ? "not a glTF file" : line;
}

}  // namespace

std::shared_ptr<Model> LoadModelFile(const std::string& fullPath, const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!ReadBytes(fullPath, Model::kMaxFileBytes, &bytes, &why)) {
        *error = path + ": " + why;
        return nullptr;
    }
    FileGuard guard;
    guard.root = fs::absolute(fs::path(ContentDir())).lexically_normal();
    tg::TinyGLTF loader;
    loader.SetFsCallbacks({&GuardedExists, &NoExpansion, &GuardedRead, &NoWriting, &guard});
    loader.SetImageLoader(&DecodePicture, nullptr);
    tg::Model m;
    std::string err, warn;
    std::string base = fs::path(fullPath).parent_path().string();
    bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        *error = path + ": too large";
        return nullptr;
    }
    bool ok = binary ? loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(),
                                                   static_cast<unsigned int>(bytes.size()), base)
                     : loader.LoadASCIIFromString(&m, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<unsigned int>(bytes.size()), base);
    if (!guard.refused.empty()) {
        *error = path + ": names a file outside the content folder (" +
                 fs::absolute(fs::path(guard.refused)).lexically_normal().lexically_relative(guard.root).string() + ")";
        return nullptr;
    }
    if (!ok) {
        *error = path + ": " + FirstLine(err);
        return nullptr;
    }
    Reader reader(m, path);
    return reader.Convert(error);
}

namespace {

[[maybe_unused]] const bool kLoaderRegistered = [] {
    Assets::RegisterLoader(Model::kAssetType, [](const std::string& full, const std::string& path) {
        AssetLoadResult r;
        std::string error;
        r.asset = LoadModelFile(full, path, &error);
        r.error = error;
        return r;
    });
    return true;
}();

}  // namespace
}  // namespace bh
