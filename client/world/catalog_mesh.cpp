/*
 * Turns downloaded mesh text into triangles and draws them in OpenGL immediate mode. On a download
 * task, fetchCatalogMesh hands the body to parseCatalogObj, which feeds it line by line to one
 * ObjReader and ends with centring and scaling. A picture is fetched only afterwards, because the
 * parsed mesh tells whether it has texture coordinates. The pixels wait in the mesh until
 * uploadCatalogPicture runs with the context current; drawn before that, the mesh shows vertex or
 * part colours. A mesh without vertices is the failure result throughout.
 */
#include "client/world/catalog_mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include <SDL_opengl.h>

#include "client/disk/disk_cache.h"

namespace {

constexpr double kMeshMaxAgeSeconds = 604800;  // a week
constexpr int kMeshTimeoutMs = 2500;

// '\n' is absent because parseCatalogObj already splits on it; '\r' is present so that lines
// ending in "\r\n" read the same.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits a line into its white-space separated words.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}
    // The next word, or an empty view when there is none.
    std::string_view next() {
        std::size_t start = 0;
        while (start < rest_.size() && isSpace(rest_[start])) ++start;
        // At the end of the line start and end both equal the size, so this call and later ones
        // give an empty word, which the number readers refuse as a missing field.
        std::size_t end = start;
        while (end < rest_.size() && !isSpace(rest_[end])) ++end;
        const std::string_view word = rest_.substr(start, end - start);
        rest_.remove_prefix(end);
        return word;
    }

private:
    // The unread tail, a view into the mesh text, which has to outlive the reader.
    std::string_view rest_;
};

// A finite decimal number at the start of the word.
bool readFloat(std::string_view word, float& value) {
    // std::from_chars takes a leading '-' but not a '+'.
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return false;
    float read = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), read);
    // Text after the number is tolerated, so "1.5x" reads as 1.5. The finite check is needed
    // because from_chars also accepts "inf" and "nan". On failure value keeps what it had.
    if (result.ec != std::errc() || result.ptr == word.data() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// An index field: an optional '-', then digits and nothing else, not 0,
// within the 32-bit signed range. Turned into a 0-based position among
// `count` entries read so far; false when it names none.
bool readIndex(std::string_view field, std::size_t count, std::size_t& index) {
    const bool negative = field.starts_with('-');
    if (negative) field.remove_prefix(1);
    if (field.empty()) return false;
    std::int64_t magnitude = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // Checked per digit, so a long run of digits cannot overflow the 64-bit sum. The bound is
        // one above the positive maximum because -2147483648 is in range; the next check refuses
        // that magnitude without the sign.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (magnitude == 0 || (!negative && magnitude > std::numeric_limits<std::int32_t>::max())) return false;
    if (static_cast<std::uint64_t>(magnitude) > count) return false;
    // With 5 entries, "2" gives 1, "-1" gives 4 and "-5" gives 0. The count check above keeps the
    // subtraction from wrapping.
    index = negative ? count - static_cast<std::size_t>(magnitude) : static_cast<std::size_t>(magnitude) - 1;
    return true;
}

struct Position {
    float x, y, z, r, g, b;
};

struct TexCoord {
    float u, v;
};

// Gathers state across lines in file order: a face can refer only to positions and texture
// coordinates read before it. finish() moves the triangles out, so it is called once, after the
// last line.
class ObjReader {
public:
    // False when the line rejects the whole mesh.
    bool line(std::string_view text) {
        if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
        Words words(text);
        const std::string_view tag = words.next();
        if (tag == "v") return position(words);
        if (tag == "vt") return texCoord(words);
        if (tag == "f") return face(words);
        // Blank lines and unknown tags are skipped without rejecting the mesh.
        return true;
    }

    CatalogMesh finish() {
        CatalogMesh result;
        if (vertices_.empty() || !normalise()) return result;
        result.vertices = std::move(vertices_);
        result.hasUV = hasUV_;
        return result;
    }

private:
    bool position(Words& words) {
        Position p{0, 0, 0, -1, 0, 0};
        if (!readFloat(words.next(), p.x) || !readFloat(words.next(), p.y) || !readFloat(words.next(), p.z))
            return false;
        float r, g, b;
        // The colour is taken whole or not at all: "v 1 2 3 0.5 0.5" keeps r at -1, the mark for
        // no colour.
        if (readFloat(words.next(), r) && readFloat(words.next(), g) && readFloat(words.next(), b)) {
            p.r = r;
            p.g = g;
            p.b = b;
        }
        positions_.push_back(p);
        return true;
    }

    bool texCoord(Words& words) {
        TexCoord t{};
        if (!readFloat(words.next(), t.u) || !readFloat(words.next(), t.v)) return false;
        texCoords_.push_back(t);
        return true;
    }

    bool corner(std::string_view word, CatalogVertex& vertex) {
        const std::size_t slash = word.find('/');
        std::size_t index = 0;
        if (!readIndex(word.substr(0, slash), positions_.size(), index)) return false;
        const Position& p = positions_[index];
        vertex = {p.x, p.y, p.z, p.r, p.g, p.b, 0, 0};
        if (slash != std::string_view::npos) {
            std::string_view second = word.substr(slash + 1);
            // In "7/3/2" this leaves "3"; in "7//2" it leaves nothing, so the corner has no
            // texture coordinate. The third field is never read.
            second = second.substr(0, second.find('/'));
            if (!second.empty() && readIndex(second, texCoords_.size(), index)) {
                vertex.u = texCoords_[index].u;
                vertex.v = texCoords_[index].v;
                hasUV_ = true;
            }
        }
        return true;
    }

    // A polygon as a fan of triangles around its first corner.
    bool face(Words& words) {
        CatalogVertex first, previous, current;
        int corners = 0;
        for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
            if (!corner(word, current)) return false;
            ++corners;
            // Corners A B C D give ABC and then ACD. A face with fewer than three corners adds
            // nothing, though its indices are still checked.
            if (corners >= 3) {
                if (vertices_.size() >= kMaxCatalogVertices) return false;
                vertices_.push_back(first);
                vertices_.push_back(previous);
                vertices_.push_back(current);
            } else if (corners == 1) {
                first = current;
            }
            previous = current;
        }
        return true;
    }

    // Centres the mesh and divides it by its largest extent.
    bool normalise() {
        float low[3], high[3];
        // The axis loops step from x to y to z in memory, so these three fields have to stay
        // adjacent and in this order.
        for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = (&vertices_[0].x)[axis];
        for (const CatalogVertex& v : vertices_)
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], (&v.x)[axis]);
                high[axis] = std::max(high[axis], (&v.x)[axis]);
            }
        float extent = 0;
        for (int axis = 0; axis < 3; ++axis) extent = std::max(extent, high[axis] - low[axis]);
        // Refuses coinciding points, which would divide by zero, and spans too large for a float.
        // A mesh flat along one axis still passes.
        if (!std::isfinite(extent) || !(extent > 0)) return false;
        float centre[3];
        // Half the span is added to low because low + high could overflow. For x from 2 to 6 and y
        // from 0 to 1 the extent is 4, so x ends at -0.5 to 0.5 and y at -0.125 to 0.125, keeping
        // the proportions.
        for (int axis = 0; axis < 3; ++axis) centre[axis] = low[axis] + 0.5f * (high[axis] - low[axis]);
        for (CatalogVertex& v : vertices_)
            for (int axis = 0; axis < 3; ++axis) (&v.x)[axis] = ((&v.x)[axis] - centre[axis]) / extent;
        return true;
    }

    std::vector<Position> positions_;
    std::vector<TexCoord> texCoords_;
    std::vector<CatalogVertex> vertices_;
    bool hasUV_ = false;
};

}  // namespace

CatalogMesh parseCatalogObj(const std::string& text) {
    ObjReader reader;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (!reader.line(rest.substr(0, end))) return {};
        // The last line needs no '\n' after it.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return reader.finish();
}

CatalogMesh* loadedMesh(CatalogMeshes* meshes, std::int32_t id) {
    if (!meshes) return nullptr;
    const auto found = meshes->find(static_cast<unsigned>(id));
    return found == meshes->end() || found->second.vertices.empty() ? nullptr : &found->second;
}

CatalogMesh fetchCatalogMesh(const std::string& api, unsigned id, bool wantTexture, std::stop_token stop) {
    try {
        const std::string base = api + "/items/" + std::to_string(id);
        CatalogMesh result;
        const std::string text = diskcache::get(
            base + "/mesh", kMeshMaxAgeSeconds, kMeshTimeoutMs, diskcache::kMaxEntryBytes,
            [&result](const std::string& body) {
                if (body.empty() || body.size() > diskcache::kMaxEntryBytes) return false;
                CatalogMesh parsed = parseCatalogObj(body);
                if (parsed.vertices.empty()) return false;
                // Keeps the mesh parsed for the check, so the returned text need not be parsed
                // again.
                result = std::move(parsed);
                return true;
            },
            stop);
        if (text.empty() || !result.hasUV || !wantTexture) return result;
        unsigned width = 0, height = 0;
        const std::string picture = diskcache::get(
            base + "/texture?rgba=1", kMeshMaxAgeSeconds, kMeshTimeoutMs,
            diskcache::rgbaBytes(kMaxCatalogPictureSide), [&width, &height](const std::string& body) {
                // Local sizes, so a refused picture leaves width and height as they were.
                unsigned w = 0, h = 0;
                if (!diskcache::rgbaSize(body, kMaxCatalogPictureSide, w, h)) return false;
                width = w;
                height = h;
                return true;
            },
            stop);
        // A missing picture is no failure: the mesh goes back without pixels.
        if (!picture.empty()) {
            result.pixelWidth = width;
            result.pixelHeight = height;
            result.pixels = picture.substr(4);
        }
        return result;
    } catch (...) {
        // Whatever went wrong (memory included) is a failed download.
        return {};
    }
}

void uploadCatalogPicture(CatalogMesh& mesh) {
    if (mesh.pixels.empty()) return;
    mesh.texture = gl::uploadTexture({gl::Channels::rgba}, static_cast<int>(mesh.pixelWidth),
                                     static_cast<int>(mesh.pixelHeight), mesh.pixels.data());
    mesh.pixels.clear();
    // clear() alone would keep the string's memory allocated.
    mesh.pixels.shrink_to_fit();
}

void drawCatalogMesh(const CatalogMesh& mesh, const DrawPart& part) {
    const bool textured = static_cast<bool>(mesh.texture);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, mesh.texture.id());
        glEnable(GL_ALPHA_TEST);
        // Texels with an alpha of 0.5 or less are dropped, leaving holes in the surface.
        glAlphaFunc(GL_GREATER, 0.5f);
    }
    glDisable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    const zan::Vec3& s = part.size;
    const std::vector<CatalogVertex>& v = mesh.vertices;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        // The normal comes from edges already stretched by the part's size, since uneven scaling
        // tilts surfaces. Edges (1, -1, 0) and (0, 0, 1) give (-1, -1, 0) unscaled, but (-1, -2,
        // 0) for size (2, 1, 1).
        const double e1[3] = {(v[i + 1].x - v[i].x) * s.x, (v[i + 1].y - v[i].y) * s.y, (v[i + 1].z - v[i].z) * s.z};
        const double e2[3] = {(v[i + 2].x - v[i].x) * s.x, (v[i + 2].y - v[i].y) * s.y, (v[i + 2].z - v[i].z) * s.z};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::hypot(n[0], n[1], n[2]);
        // A triangle without area has no direction; skipping it avoids a division by zero and
        // leaves the previous normal set.
        if (length != 0) glNormal3d(n[0] / length, n[1] / length, n[2] / length);
        for (std::size_t k = i; k < i + 3; ++k) {
            if (textured) {
                // White, because OpenGL's default texture mode multiplies the picture by the
                // current colour.
                glColor3d(1, 1, 1);
                glTexCoord2f(v[k].u, v[k].v);
            } else if (v[k].r >= 0) {
                glColor3f(v[k].r, v[k].g, v[k].b);
            } else {
                glColor3d(part.colour.r, part.colour.g, part.colour.b);
            }
            // glVertex takes the current normal, colour and texture coordinate with it, so it
            // comes last.
            glVertex3d(v[k].x * s.x, v[k].y * s.y, v[k].z * s.z);
        }
    }
    glEnd();
    // Sets fixed states instead of restoring earlier ones: callers get culling on, alpha test and
    // texturing off.
    glEnable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
}
