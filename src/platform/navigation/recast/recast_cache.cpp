// The mesh cache's stored form: a header with the format version and the geometry's key, every
// tile's Detour data, and a checksum over all of it.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cstring>

#include "platform/navigation/recast/recast_mesh.h"

namespace bh {

namespace {

constexpr char kMagic[8] = {'B', 'H', 'N', 'A', 'V', 'M', 'S', 'H'};

// FNV-1a in 64 bits. Save and Load share it, so a change to it makes the files written earlier
// fail the checksum.
uint64_t Checksum(const uint8_t* data, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Byte writer and reader of the cache file, in native byte order (the cache never leaves the
// machine that wrote it).
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    // Copies the value's raw bytes, so the argument's type fixes the field's width in the file.
    // Load must read the same widths in the same order.
    template <class T>
    void Value(T v) {
        Bytes(&v, sizeof v);
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }

private:
    std::vector<uint8_t>& out_;
};

// Keeps at_ at or below size_, so the subtraction in the bounds check cannot wrap. A failed read
// moves nothing and leaves the target as it was.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <class T>
    bool Value(T* v) {
        return Bytes(v, sizeof *v);
    }
    bool Bytes(void* p, size_t n) {
        if (n > size_ - at_) return false;
        std::memcpy(p, data_ + at_, n);
        at_ += n;
        return true;
    }
    size_t Left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

void RecastMesh::Save(uint64_t key, std::vector<uint8_t>& out) const {
    out.clear();
    Writer w(out);
    w.Bytes(kMagic, sizeof kMagic);
    w.Value(FormatVersion());
    w.Value(key);
    const dtNavMeshParams* p = mesh_->getParams();
    w.Bytes(p->orig, sizeof p->orig);
    w.Value(p->tileWidth);
    w.Value(p->tileHeight);
    w.Value(static_cast<int32_t>(p->maxTiles));
    w.Value(static_cast<int32_t>(p->maxPolys));
    // The const pointer selects Detour's public getTile; the overload for a non-const mesh is
    // private.
    const dtNavMesh* m = mesh_;
    // The count comes before the tiles in the file, so the slots are walked twice. Both loops must
    // skip the same empty ones.
    uint32_t count = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header && t->dataSize) ++count;
    }
    w.Value(count);
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (!t || !t->header || !t->dataSize) continue;
        w.Value(static_cast<uint32_t>(t->dataSize));
        w.Bytes(t->data, static_cast<size_t>(t->dataSize));
    }
    // Computed before it is appended, so it covers everything between the magic and itself, the
    // range Load checks.
    w.Value(Checksum(out.data() + sizeof kMagic, out.size() - sizeof kMagic));
}

// Returns null with the reason in `why` when any check fails. The version and key are compared
// before the mesh parameters are read, so a file in another format is not interpreted further.
std::unique_ptr<RecastMesh> RecastMesh::Load(const std::vector<uint8_t>& bytes, uint64_t key, std::string* why) {
    auto fail = [&](const char* reason) {
        *why = reason;
        return std::unique_ptr<RecastMesh>();
    };
    // The length test comes first: it makes the comparison and the subtraction below valid for
    // short input. 16 bytes is the least that passes.
    if (bytes.size() < sizeof kMagic + sizeof(uint64_t) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a navigation mesh file");
    size_t bodyEnd = bytes.size() - sizeof(uint64_t);
    uint64_t stored;
    // Copied bytewise because tile sizes can leave the checksum at an unaligned offset.
    std::memcpy(&stored, bytes.data() + bodyEnd, sizeof stored);
    if (stored != Checksum(bytes.data() + sizeof kMagic, bodyEnd - sizeof kMagic)) return fail("checksum mismatch");
    Reader r(bytes.data() + sizeof kMagic, bodyEnd - sizeof kMagic);
    uint32_t format = 0;
    uint64_t fileKey = 0;
    dtNavMeshParams p;
    std::memset(&p, 0, sizeof p);
    int32_t maxTiles = 0, maxPolys = 0;
    uint32_t count = 0;
    if (!r.Value(&format) || !r.Value(&fileKey)) return fail("truncated header");
    if (format != FormatVersion()) return fail("another format version");
    if (fileKey != key) return fail("made for other geometry");
    if (!r.Bytes(p.orig, sizeof p.orig) || !r.Value(&p.tileWidth) || !r.Value(&p.tileHeight) || !r.Value(&maxTiles) ||
        !r.Value(&maxPolys) || !r.Value(&count))
        return fail("truncated header");
    // Written as a negated comparison so that a NaN tile size is refused too.
    if (maxTiles <= 0 || maxPolys <= 0 || count > static_cast<uint32_t>(maxTiles) || !(p.tileWidth > 0) ||
        !(p.tileHeight > 0))
        return fail("implausible header");
    p.maxTiles = maxTiles;
    p.maxPolys = maxPolys;

    std::unique_ptr<RecastMesh> m(new RecastMesh());
    m->mesh_ = dtAllocNavMesh();
    if (!m->mesh_ || dtStatusFailed(m->mesh_->init(&p))) return fail("mesh parameters rejected");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        // Checking the size against the bytes left keeps a bad value from causing a huge
        // allocation, and means the read below cannot fail.
        if (!r.Value(&size) || size == 0 || size > r.Left()) return fail("truncated tile");
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) return fail("out of memory");
        r.Bytes(data, size);
        // From here the mesh owns the data if it accepts the tile; otherwise it is freed here.
        // Unlike in a bake, one rejected tile fails the whole load.
        if (dtStatusFailed(m->mesh_->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return fail("tile rejected");
        }
    }
    // Leftover bytes mean the count and the contents disagree, so the file is refused.
    if (r.Left() != 0) return fail("trailing bytes");
    if (!m->InitQuery()) return fail("query could not be set up");
    m->CountContents();
    return m;
}

}  // namespace bh
