// interchange_read.cpp -- a file that Assimp reads, into the host scene.
//
//   - each mesh of a node becomes a mesh shape: its vertices moved by the
//     node's transform (with those of its parents: the host scene has no
//     transforms), vertices at the same position joined so that faces
//     share their edges, faces kept as polygons; faces of one or two
//     corners (points, lines) and faces with a corner at an infinite or
//     undefined position are left out and counted in a warning;
//   - a node with one mesh and no children becomes that mesh shape, named
//     after the node; any other node a group of that name holding a shape
//     per mesh and then its children; the root node's shapes and children
//     are the top-level shapes; nodes that hold no mesh are left out;
//   - a material's diffuse (else base) colour becomes the shape's colour
//     and render colour; a diffuse (else base-colour) texture, from a file
//     or embedded, becomes a material of the library named after the
//     material (made unique) with one image texture whose image holds the
//     pixels (and names the file);
//   - each face corner's normal, first texture coordinates and first vertex
//     colour are kept beside the shape (shape_attributes.h) for a writer of
//     these formats.
#include "interchange.h"
#include "interchange_isolated.h"
#include "interchange_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include <assimp/scene.h>
#include <stb/stb_image.h>

#include "host/standin.h"
#include "model_reach.h"
#include "output_guard.h"
#include "scene_data.h"
#include "scene_host.h"
#include "session.h"
#include "shape_attributes.h"

namespace filterhost {
namespace {

struct MaterialLook {
    std::optional<std::array<uint8_t, 3>> colour;
    std::string libraryMaterial;  // "" when the material has no image texture
};

struct PositionKey {
    uint32_t bits[3];
    bool operator==(const PositionKey &other) const {
        return std::memcmp(bits, other.bits, sizeof bits) == 0;
    }
};

PositionKey keyOf(float x, float y, float z) {
    // +0 and -0 are one position.
    PositionKey key;
    const float values[3] = {x == 0.0f ? 0.0f : x, y == 0.0f ? 0.0f : y, z == 0.0f ? 0.0f : z};
    std::memcpy(key.bits, values, sizeof key.bits);
    return key;
}

// The joined vertices of one mesh: each distinct position once, numbered in
// the order first met.  An open-addressing table of vertex numbers over the
// positions themselves (one block, no node per entry).  A slot holds the
// number in its low bits and a few bits of the position's hash above them,
// so a probe past another position rarely reads that position; and the slot
// of a position about to be added can be fetched into the cache ahead
// (prefetch), so that a large mesh does not wait on each one in turn.
class PositionJoin {
   public:
    // For at most `most` distinct positions (the table stays at most half
    // full, so a free slot ends every probe), most being at most
    // kMaxMeshElements.
    explicit PositionJoin(size_t most) {
        size_t size = 16;
        while (size < most * 2) size *= 2;
        slots_.assign(size, kEmpty);
        positions_.reserve(most * 3);
    }

    // The number of the position (x, y, z), added when new.
    int32_t add(float x, float y, float z) {
        const PositionKey key = keyOf(x, y, z);
        const size_t mask = slots_.size() - 1, hash = hashOf(key);
        const uint32_t tag = tagOf(hash);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const uint32_t slot = slots_[at];
            if (slot == kEmpty) {
                const auto number = uint32_t(positions_.size() / 3);
                slots_[at] = number | tag;
                positions_.insert(positions_.end(), {x, y, z});
                return int32_t(number);
            }
            if ((slot & ~kNumberMask) != tag) continue;
            const uint32_t number = slot & kNumberMask;
            if (keyOf(positions_[3 * number], positions_[3 * number + 1],
                      positions_[3 * number + 2]) == key)
                return int32_t(number);
        }
    }

    // Fetches the slot where (x, y, z) is looked up first into the cache.
    void prefetch(const aiVector3D &p) const {
        const uint32_t *slot = slots_.data() + (hashOf(keyOf(p.x, p.y, p.z)) & (slots_.size() - 1));
        __builtin_prefetch(slot);
        // The compiler would otherwise drop the fetch with the look-ahead
        // around it, which has no other effect.
        asm volatile("" : : "r"(slot));
    }

    // The positions, 3 floats each, in their numbers' order.
    std::vector<float> take() { return std::move(positions_); }

   private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    // Numbers below 2^26 (kMaxMeshElements) in the low bits; the tag's six
    // bits above them are never all set with the number's (kEmpty).
    static constexpr uint32_t kNumberMask = (uint32_t{1} << 26) - 1;
    static_assert(kMaxMeshElements <= int64_t{kNumberMask} + 1);

    static size_t hashOf(const PositionKey &key) {
        uint64_t h = (uint64_t(key.bits[0]) << 32 | key.bits[1]) * 0x9e3779b97f4a7c15ull;
        h ^= (h >> 29) ^ (uint64_t(key.bits[2]) * 0xc2b2ae3d27d4eb4full);
        return size_t(h ^ (h >> 32));
    }
    // Six bits of the hash that the table's index (at most 2^27 slots) does
    // not use, in the slot's top bits; all six set is left to kEmpty's.
    static uint32_t tagOf(size_t hash) {
        const auto tag = uint32_t(uint64_t(hash) >> 58);
        return (tag == 63 ? 62 : tag) << 26;
    }

    std::vector<uint32_t> slots_;
    std::vector<float> positions_;
};

// Assimp's stand-in names ("<STL_BINARY>", "<MD5_Root>") name nothing.
std::string realName(const aiString &name) {
    std::string text(name.C_Str(), name.length);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') return "";
    return text;
}

uint8_t colourByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return uint8_t(std::lround(value * 255.0f));
}

class SceneReader {
   public:
    SceneReader(const aiScene &scene, std::string path)
        : scene_(scene),
          path_(std::move(path)),
          folder_(std::filesystem::path(path_).parent_path()) {}

    SceneData read() {
        SceneData data;
        const aiNode *root = scene_.mRootNode;
        if (!root) return data;
        const std::string stem = std::filesystem::path(path_).stem().string();
        if (root->mNumMeshes == 1 && root->mNumChildren == 0) {
            std::string name = realName(root->mName);
            if (auto shape =
                    meshShape(root->mMeshes[0], root->mTransformation, name.empty() ? stem : name))
                data.shapes.push_back(std::move(*shape));
        } else {
            appendContents(*root, root->mTransformation, stem, 1, data.shapes);
        }
        return data;
    }

    // Warns of what was left out; fails when points or lines were all the
    // file held (`anyFaces` false): a scene of empty shapes is no reading.
    void reportLeftOut(bool anyFaces) const {
        if (!anyFaces && (points_ > 0 || lines_ > 0))
            fail(path_ + ": " + pointsAndLines() + " and no faces: nothing a mesh filter can hold");
        if (unplaced_ > 0)
            report("warning: " + path_ + ": " + std::to_string(unplaced_) +
                   (unplaced_ == 1 ? " face" : " faces") +
                   " with a corner at an infinite or undefined position left out");
        if (points_ == 0 && lines_ == 0) return;
        report("warning: " + path_ + ": " + pointsAndLines() +
               " left out (the host's shapes hold faces of three or more corners)");
    }

    // The corner attributes of each mesh shape made, in the order of the
    // shapes in the scene read.
    std::vector<std::shared_ptr<CornerAttributes>> takeAttributes() {
        return std::move(attributes_);
    }

   private:
    // "3 points", "2 lines", "3 points and 2 lines".
    std::string pointsAndLines() const {
        std::string what;
        if (points_ > 0) what = std::to_string(points_) + (points_ == 1 ? " point" : " points");
        if (lines_ > 0)
            what += (what.empty() ? "" : " and ") + std::to_string(lines_) +
                    (lines_ == 1 ? " line" : " lines");
        return what;
    }

    // The node's meshes and then its children, appended to `shapes`.
    void appendContents(const aiNode &node, const aiMatrix4x4 &transform,
                        const std::string &fallback, int depth, std::vector<ShapeData> &shapes) {
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const std::string meshName = node.mMeshes[i] < scene_.mNumMeshes
                                             ? realName(scene_.mMeshes[node.mMeshes[i]]->mName)
                                             : std::string();
            if (auto shape =
                    meshShape(node.mMeshes[i], transform, meshName.empty() ? fallback : meshName))
                shapes.push_back(std::move(*shape));
        }
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            if (const aiNode *child = node.mChildren[i])
                appendNode(*child, transform, depth, shapes);
    }

    void appendNode(const aiNode &node, const aiMatrix4x4 &parent, int depth,
                    std::vector<ShapeData> &shapes) {
        const aiMatrix4x4 transform = parent * node.mTransformation;
        std::string name = realName(node.mName);
        if (name.empty()) name = "Node";
        if (node.mNumMeshes == 1 && node.mNumChildren == 0) {
            if (auto shape = meshShape(node.mMeshes[0], transform, name))
                shapes.push_back(std::move(*shape));
            return;
        }
        // Deeper than a scene may nest: the node's contents join its parent.
        if (depth >= kMaxGroupDepth) {
            appendContents(node, transform, name, depth, shapes);
            return;
        }
        ShapeData group;
        group.name = name;
        group.status = HOST_STATUS_GROUP;
        appendContents(node, transform, name, depth + 1, group.children);
        if (!group.children.empty()) shapes.push_back(std::move(group));
    }

    std::optional<ShapeData> meshShape(unsigned index, const aiMatrix4x4 &transform,
                                       const std::string &name) {
        if (index >= scene_.mNumMeshes || !scene_.mMeshes[index])
            fail(path_ + ": a node names mesh " + std::to_string(index) + " of " +
                 std::to_string(scene_.mNumMeshes));
        const aiMesh &mesh = *scene_.mMeshes[index];
        if (std::string refusal = meshCountRefusal(mesh.mNumVertices, mesh.mNumFaces, 0);
            !refusal.empty())
            fail(path_ + ": mesh \"" + name + "\" " + refusal);
        ShapeData shape;
        shape.name = name;
        if (!mesh.mVertices && mesh.mNumVertices > 0)
            fail(path_ + ": mesh \"" + name + "\" has no vertex positions");
        if (mesh.mNumFaces == 0)  // a point cloud: its vertices are its points
            points_ += mesh.mNumVertices;
        std::vector<aiVector3D> moved(mesh.mNumVertices);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) moved[v] = transform * mesh.mVertices[v];
        auto finite = [&](unsigned v) {
            return std::isfinite(moved[v].x) && std::isfinite(moved[v].y) &&
                   std::isfinite(moved[v].z);
        };
        auto attributes = std::make_shared<CornerAttributes>();
        std::vector<int32_t> joined(mesh.mNumVertices, -1);
        PositionJoin positions(mesh.mNumVertices);
        auto corner = [&](unsigned vertex) {
            if (joined[vertex] >= 0) return joined[vertex];
            const aiVector3D &p = moved[vertex];
            return joined[vertex] = positions.add(p.x, p.y, p.z);
        };
        shape.faces.reserve(mesh.mNumFaces, size_t(mesh.mNumFaces) * 3);
        int64_t corners = 0;
        // How many faces ahead the slots of new positions are fetched.
        constexpr unsigned kAhead = 64;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            if (f + kAhead < mesh.mNumFaces && mesh.mFaces[f + kAhead].mNumIndices >= 3) {
                const unsigned *ahead = mesh.mFaces[f + kAhead].mIndices;
                for (unsigned k = 0; k < 3; ++k)
                    if (ahead[k] < mesh.mNumVertices && joined[ahead[k]] < 0)
                        positions.prefetch(moved[ahead[k]]);
            }
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices < 3) {
                (face.mNumIndices == 1 ? points_ : lines_) += face.mNumIndices > 0 ? 1 : 0;
                continue;
            }
            bool usable = true;
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const unsigned vertex = face.mIndices[k];
                if (vertex >= mesh.mNumVertices)
                    fail(path_ + ": mesh \"" + name + "\": face " + std::to_string(f) +
                         " names vertex " + std::to_string(vertex) + " of " +
                         std::to_string(mesh.mNumVertices));
                usable = usable && finite(vertex);
            }
            if (!usable) {
                ++unplaced_;
                continue;
            }
            corners += face.mNumIndices;
            if (corners > kMaxMeshCorners)
                fail(path_ + ": mesh \"" + name + "\" " + meshCountRefusal(0, 0, corners));
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                shape.faces.addCorner(corner(face.mIndices[k]));
                keepCorner(mesh, transform, face.mIndices[k], *attributes);
            }
            shape.faces.endFace();
        }
        if (shape.faces.empty()) return std::nullopt;
        shape.vertices = positions.take();
        attributes->source = path_;
        attributes->corners = size_t(corners);
        attributes_.push_back(std::move(attributes));
        const MaterialLook &look = lookOf(mesh.mMaterialIndex);
        if (look.colour) {
            shape.colour = look.colour;
            RenderData render;
            for (int i = 0; i < 3; ++i) render.colour[i] = float((*look.colour)[i]);
            shape.render = render;
        }
        shape.material = look.libraryMaterial;
        return shape;
    }

    // The corner's normal (turned with the node, unit length), texture
    // coordinates and colour, as far as the mesh has them.
    static void keepCorner(const aiMesh &mesh, const aiMatrix4x4 &transform, unsigned vertex,
                           CornerAttributes &kept) {
        if (mesh.mNormals) {
            aiVector3D n = aiMatrix3x3(transform).Inverse().Transpose() * mesh.mNormals[vertex];
            const float length = n.Length();
            if (length > 0.0f && std::isfinite(length))
                n /= length;
            else
                n = aiVector3D(0, 0, 0);  // made from the faces when written
            kept.normals.push_back({n.x, n.y, n.z});
        }
        if (mesh.mTextureCoords[0]) {
            const aiVector3D &uv = mesh.mTextureCoords[0][vertex];
            kept.coordinates.push_back(
                {std::isfinite(uv.x) ? uv.x : 0.0f, std::isfinite(uv.y) ? uv.y : 0.0f});
        }
        if (mesh.mColors[0]) {
            const aiColor4D &c = mesh.mColors[0][vertex];
            auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
            kept.colours.push_back({unit(c.r), unit(c.g), unit(c.b), unit(c.a)});
        }
    }

    const MaterialLook &lookOf(unsigned index) {
        auto found = looks_.find(index);
        if (found != looks_.end()) return found->second;
        MaterialLook look;
        if (index < scene_.mNumMaterials && scene_.mMaterials[index])
            look = makeLook(*scene_.mMaterials[index]);
        return looks_[index] = look;
    }

    MaterialLook makeLook(const aiMaterial &material) {
        MaterialLook look;
        aiColor4D colour;
        if (material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS ||
            material.Get(AI_MATKEY_BASE_COLOR, colour) == aiReturn_SUCCESS)
            look.colour = std::array<uint8_t, 3>{colourByte(colour.r), colourByte(colour.g),
                                                 colourByte(colour.b)};
        aiString file;
        if (material.GetTexture(aiTextureType_DIFFUSE, 0, &file) != aiReturn_SUCCESS &&
            material.GetTexture(aiTextureType_BASE_COLOR, 0, &file) != aiReturn_SUCCESS)
            return look;
        aiString name;
        material.Get(AI_MATKEY_NAME, name);
        std::string materialName = realName(name);
        look.libraryMaterial = texturedMaterial(materialName.empty() ? "Material" : materialName,
                                                look.colour, file.C_Str());
        return look;
    }

    // The library material with one image texture; its name.
    std::string texturedMaterial(const std::string &name,
                                 const std::optional<std::array<uint8_t, 3>> &colour,
                                 const std::string &file) {
        rt_scene *library = librarySceneOrFail();
        rt_material *material = rt_material_add(library, name.c_str());
        if (!material) fail(path_ + ": no memory for material \"" + name + "\"");
        if (colour) {
            const float diffuse[3] = {(*colour)[0] / 255.0f, (*colour)[1] / 255.0f,
                                      (*colour)[2] / 255.0f};
            rt_material_interface(material, RT_MATERIAL_DIFFUSE_COLOUR, diffuse, RT_END);
        }
        char materialName[RT_NAME_SIZE] = {};
        rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, materialName, RT_END);
        rt_image *image = imageFor(library, file);
        char imageName[RT_NAME_SIZE] = {};
        rt_image_interface(image, RT_GET | RT_IMAGE_NAME, imageName, RT_END);
        rt_texture *texture = rt_material_add_texture(material, 1);
        rt_mapping *mapping = texture ? rt_texture_make_mapping(texture) : nullptr;
        if (!mapping) fail(path_ + ": no memory for the texture of material \"" + name + "\"");
        rt_mapping_interface(mapping, RT_MAPPING_IMAGE_NAME, imageName, RT_END);
        return materialName;
    }

    // One image per texture reference of the file, named after the file.
    rt_image *imageFor(rt_scene *library, const std::string &reference) {
        auto found = images_.find(reference);
        if (found != images_.end()) return found->second;
        const aiTexture *embedded = scene_.GetEmbeddedTexture(reference.c_str());
        std::string base =
            embedded ? (embedded->mFilename.length > 0
                            ? std::filesystem::path(embedded->mFilename.C_Str()).stem().string()
                            : "embedded")
                     : std::filesystem::path(forwardSlashes(reference)).stem().string();
        if (base.empty()) base = "image";
        rt_image *image = rt_image_get(library, uniqueImageName(library, base).c_str());
        if (!image) fail(path_ + ": no memory for image \"" + base + "\"");
        if (embedded)
            loadEmbedded(image, *embedded, reference);
        else
            loadFile(image, reference);
        return images_[reference] = image;
    }

    static std::string forwardSlashes(std::string text) {
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    }

    static std::string uniqueImageName(rt_scene *library, const std::string &base) {
        std::string stem = base.substr(0, RT_NAME_SIZE - 8);
        std::string name = stem;
        for (int n = 1; rt_image_find(library, name.c_str()) && n < 100000; ++n)
            name = stem + "." + std::to_string(n);
        return name;
    }

    void warnImage(const std::string &reference, const std::string &problem) {
        report("warning: " + path_ + ": texture \"" + reference + "\": " + problem +
               "; the texture has no pixels");
    }

    void setPixels(rt_image *image, const std::string &reference, unsigned char *pixels, int width,
                   int height, int channels) {
        const int32_t format = channels == 4   ? RT_IMAGE_RGBA
                               : channels == 3 ? RT_IMAGE_RGB
                                               : RT_IMAGE_GREY;
        if (rt_image_set_pixels(image, pixels, width, height, format) != 0)
            warnImage(reference, "no memory for the image");
    }

    void loadFile(rt_image *image, const std::string &reference) {
        std::filesystem::path file(forwardSlashes(reference));
        if (file.is_relative()) file = folder_ / file;
        const std::string path = file.lexically_normal().string();
        // Not even named: a writer would load it by its name.
        if (std::string refusal = reachRefusal(path_, path); !refusal.empty()) {
            warnImage(reference, "the file is " + refusal + " and is passed over");
            return;
        }
        rememberInput(path);
        if (path.size() < RT_FILE_NAME_SIZE)
            rt_image_interface(image, RT_IMAGE_FILE_NAME, path.c_str(), RT_END);
        int width = 0, height = 0, channels = 0;
        if (stbi_info(path.c_str(), &width, &height, &channels) == 0) {
            warnImage(reference, std::filesystem::exists(file) ? "not an image that can be read"
                                                               : "no such file");
            return;
        }
        decode(
            image, reference,
            [&](int wanted, int *w, int *h, int *c) {
                return stbi_load(path.c_str(), w, h, c, wanted);
            },
            width, height, channels);
    }

    void loadEmbedded(rt_image *image, const aiTexture &texture, const std::string &reference) {
        if (texture.mHeight == 0) {  // compressed (PNG, JPEG, ...), mWidth bytes
            const auto *bytes = reinterpret_cast<const stbi_uc *>(texture.pcData);
            const int length = texture.mWidth > unsigned(INT32_MAX) ? 0 : int(texture.mWidth);
            int width = 0, height = 0, channels = 0;
            if (!bytes || length == 0 ||
                stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) {
                warnImage(reference, "the embedded image cannot be read");
                return;
            }
            decode(
                image, reference,
                [&](int wanted, int *w, int *h, int *c) {
                    return stbi_load_from_memory(bytes, length, w, h, c, wanted);
                },
                width, height, channels);
            return;
        }
        const uint64_t bytes = uint64_t(texture.mWidth) * texture.mHeight * 4;
        if (!texture.pcData || bytes == 0 || bytes > kMaxImageBytes ||
            texture.mWidth > unsigned(INT32_MAX) || texture.mHeight > unsigned(INT32_MAX)) {
            warnImage(reference, "the embedded image is empty or too large");
            return;
        }
        std::vector<unsigned char> rgba(bytes);
        for (uint64_t i = 0; i < bytes / 4; ++i) {
            const aiTexel &t = texture.pcData[i];
            rgba[i * 4] = t.r;
            rgba[i * 4 + 1] = t.g;
            rgba[i * 4 + 2] = t.b;
            rgba[i * 4 + 3] = t.a;
        }
        setPixels(image, reference, rgba.data(), int(texture.mWidth), int(texture.mHeight), 4);
    }

    template <class Load>
    void decode(rt_image *image, const std::string &reference, Load load, int width, int height,
                int channels) {
        const int wanted = channels == 1 ? 1 : channels == 3 ? 3 : 4;
        if (width <= 0 || height <= 0 ||
            uint64_t(width) * uint64_t(height) * uint64_t(wanted) > kMaxImageBytes) {
            warnImage(reference, "the image is larger than 256 MiB of pixels");
            return;
        }
        int w = 0, h = 0, c = 0;
        stbi_uc *pixels = load(wanted, &w, &h, &c);
        if (!pixels) {
            warnImage(reference, stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
            return;
        }
        setPixels(image, reference, pixels, w, h, wanted);
        stbi_image_free(pixels);
    }

    const aiScene &scene_;
    std::string path_;
    std::filesystem::path folder_;
    std::map<unsigned, MaterialLook> looks_;
    std::vector<std::shared_ptr<CornerAttributes>> attributes_;
    std::map<std::string, rt_image *> images_;
    int64_t points_ = 0;
    int64_t lines_ = 0;
    int64_t unplaced_ = 0;
};

bool holdsFaces(const std::vector<ShapeData> &shapes) {
    for (const ShapeData &shape : shapes)
        if (!shape.faces.empty() || holdsFaces(shape.children)) return true;
    return false;
}

}  // namespace

void readInterchangeFile(const std::string &path, const std::string &extension, bool quiet) {
    // The library reads by extension: a forced format reads the file under
    // a name that ends in it.  It reads in a child process (limited, and a
    // crash there is a failure here); the scene is rebuilt here.
    const bool forced = lowered(std::filesystem::path(path).extension().string()) != extension;
    const std::string name = forced ? path + extension : path;
    const std::shared_ptr<const aiScene> scene = readSceneApart(path, name, extension, quiet);
    SceneReader reader(*scene, path);
    SceneData data = reader.read();
    reader.reportLeftOut(holdsFaces(data.shapes));
    const size_t before = standin::topLevel().size();
    buildHostScene(data);
    keepCornerAttributes(data, before, reader.takeAttributes());
}

}  // namespace filterhost
