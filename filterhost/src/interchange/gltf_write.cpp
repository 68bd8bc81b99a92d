// gltf_write.cpp -- a built scene as glTF 2.0 through tinygltf.
//
// Layout of the buffer: for each mesh in turn its POSITION (float VEC3,
// with min and max), NORMAL (float VEC3), TEXCOORD_0 (float VEC2, v
// flipped: the scene's coordinates have v up, glTF's v down) and COLOR_0
// (float VEC4) where present, and its triangles' indices (unsigned short
// where every vertex number fits, else unsigned int); each in a bufferView
// of its own, starting on a 4-byte boundary.  In a .glb the images follow,
// each in a bufferView with its MIME type; a .gltf names its images' files
// beside it.  Every texture takes one sampler that repeats (coordinates
// past 0..1: repeat counts, seams).  A material leaves as its name and
// pbrMetallicRoughness: the diffuse colour as baseColorFactor, metallic 0,
// roughness 1, the diffuse texture as baseColorTexture.
//
// tinygltf is compiled here without its image decoding and encoding and
// without its loader's file access; only its stream writer is called, so
// nothing is decoded, read or written by it: it makes the JSON and the
// binary container in memory.
#include <fstream>  // its file writers, which are compiled but not called
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include "gltf_write.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>
#include <streambuf>

#include <assimp/scene.h>

#include "file_output.h"
#include "session.h"

namespace filterhost {
namespace {

static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "positions copied as float triples");
static_assert(sizeof(aiColor4D) == 4 * sizeof(float), "colours copied as float quadruples");

// JSON holds UTF-8 only: a byte that does not start a valid sequence is
// taken as Latin-1 (the names of older files).
std::string utf8(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        bool valid = length > 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length == 3) {  // no overlong forms, no surrogates
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            valid = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        if (valid && length == 4) {  // no overlong forms, nothing past U+10FFFF
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            valid = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90) && c <= 0xF4;
        }
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

// A relative URI of a file name: every byte outside the unreserved
// characters percent-encoded.
std::string uriOf(const std::string &file) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri;
    for (unsigned char c : file) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

std::string mimeTypeOf(const std::string &extension) {
    return extension == "jpg" || extension == "jpeg" ? "image/jpeg" : "image/" + extension;
}

class GltfBuilder {
   public:
    GltfBuilder(const aiScene &scene, bool binary) : scene_(scene), binary_(binary) {}

    tinygltf::Model build(const std::string &rootName) {
        model_.asset.version = "2.0";
        model_.asset.generator = "filterhost";
        const size_t size = bufferSize();
        // A .glb's lengths are 32 bits: its buffer and JSON (here a bound
        // of it) must fit in 4 GiB.
        if (binary_ && uint64_t(size) + jsonBound() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("the scene takes " + std::to_string(size) +
                                    " bytes of buffer, more than a .glb holds (4 GiB)");
        model_.buffers.emplace_back();
        model_.buffers[0].data.reserve(size);
        for (unsigned m = 0; m < scene_.mNumMeshes; ++m) addMesh(*scene_.mMeshes[m]);
        // Materials only for meshes (a scene without any holds a default one).
        if (scene_.mNumMeshes > 0)
            for (unsigned m = 0; m < scene_.mNumMaterials; ++m) addMaterial(*scene_.mMaterials[m]);
        tinygltf::Scene root;
        root.nodes.push_back(scene_.mRootNode ? addNode(*scene_.mRootNode) : emptyNode(rootName));
        model_.scenes.push_back(std::move(root));
        model_.defaultScene = 0;
        if (model_.buffers[0].data.empty()) model_.buffers.clear();
        return std::move(model_);
    }

   private:
    static size_t aligned(size_t size) { return (size + 3) & ~size_t(3); }

    static size_t triangleCount(const aiMesh &mesh) {
        size_t count = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) count += mesh.mFaces[f].mNumIndices == 3;
        return count;
    }

    static bool shortIndices(const aiMesh &mesh) {
        return mesh.mNumVertices <= std::numeric_limits<uint16_t>::max();
    }

    // More bytes than the JSON can take: every object's fields at their
    // longest, its name at twice its length (UTF-8 from Latin-1).
    uint64_t jsonBound() const {
        uint64_t bound = 1 << 16;
        for (unsigned m = 0; m < scene_.mNumMeshes; ++m)
            bound += 4096 + 2 * uint64_t(scene_.mMeshes[m]->mName.length);
        for (unsigned m = 0; m < scene_.mNumMaterials; ++m) bound += 4096 + 2 * 1024;
        for (unsigned t = 0; t < scene_.mNumTextures; ++t)
            bound += 1024 + 2 * uint64_t(scene_.mTextures[t]->mFilename.length);
        std::vector<const aiNode *> nodes;
        if (scene_.mRootNode) nodes.push_back(scene_.mRootNode);
        while (!nodes.empty()) {
            const aiNode *node = nodes.back();
            nodes.pop_back();
            bound += (512 + 2 * uint64_t(node->mName.length)) * (1 + node->mNumMeshes) +
                     16 * uint64_t(node->mNumChildren + node->mNumMeshes);
            for (unsigned c = 0; c < node->mNumChildren; ++c) nodes.push_back(node->mChildren[c]);
        }
        return bound;
    }

    // The whole buffer's size, so that it is made once.
    size_t bufferSize() const {
        size_t size = 0;
        for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
            const aiMesh &mesh = *scene_.mMeshes[m];
            const size_t n = mesh.mNumVertices;
            size += aligned(12 * n);
            if (mesh.mNormals) size += aligned(12 * n);
            if (mesh.mTextureCoords[0]) size += aligned(8 * n);
            if (mesh.mColors[0]) size += aligned(16 * n);
            size += aligned(3 * triangleCount(mesh) * (shortIndices(mesh) ? 2 : 4));
        }
        if (binary_)
            for (unsigned t = 0; t < scene_.mNumTextures; ++t)
                if (scene_.mTextures[t]->mHeight == 0) size += aligned(scene_.mTextures[t]->mWidth);
        return size;
    }

    // A bufferView of `size` bytes at the buffer's end, `source` copied
    // into it (else bytes to be filled, where it returns), then padded to
    // a 4-byte boundary.  The buffer was reserved whole, so nothing moves;
    // copied bytes are not zeroed first.
    unsigned char *view(size_t size, int target, const void *source = nullptr) {
        std::vector<unsigned char> &data = model_.buffers[0].data;
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = size;
        view.target = target;
        model_.bufferViews.push_back(view);
        const size_t at = data.size();
        if (source) {
            const unsigned char *bytes = static_cast<const unsigned char *>(source);
            data.insert(data.end(), bytes, bytes + size);
        } else {
            data.resize(at + size);
        }
        data.resize(aligned(data.size()));
        return data.data() + at;
    }

    int accessor(int componentType, int type, size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = int(model_.bufferViews.size() - 1);
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model_.accessors.push_back(std::move(accessor));
        return int(model_.accessors.size() - 1);
    }

    void addMesh(const aiMesh &mesh) {
        const size_t n = mesh.mNumVertices;
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.material = int(mesh.mMaterialIndex);

        view(12 * n, TINYGLTF_TARGET_ARRAY_BUFFER, mesh.mVertices);
        const int position = accessor(TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        std::vector<double> low(3, n ? std::numeric_limits<double>::max() : 0.0);
        std::vector<double> high(3, n ? std::numeric_limits<double>::lowest() : 0.0);
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const double v = mesh.mVertices[i][k];
                if (v < low[k]) low[k] = v;
                if (v > high[k]) high[k] = v;
            }
        model_.accessors[size_t(position)].minValues = std::move(low);
        model_.accessors[size_t(position)].maxValues = std::move(high);
        primitive.attributes["POSITION"] = position;

        if (mesh.mNormals) {
            view(12 * n, TINYGLTF_TARGET_ARRAY_BUFFER, mesh.mNormals);
            primitive.attributes["NORMAL"] =
                accessor(TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        }
        if (const aiVector3D *uv = mesh.mTextureCoords[0]) {
            float *out = reinterpret_cast<float *>(view(8 * n, TINYGLTF_TARGET_ARRAY_BUFFER));
            for (size_t i = 0; i < n; ++i) {
                out[2 * i] = uv[i].x;
                out[2 * i + 1] = 1.0f - uv[i].y;
            }
            primitive.attributes["TEXCOORD_0"] =
                accessor(TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
        }
        if (mesh.mColors[0]) {
            view(16 * n, TINYGLTF_TARGET_ARRAY_BUFFER, mesh.mColors[0]);
            primitive.attributes["COLOR_0"] =
                accessor(TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
        }

        const size_t triangles = triangleCount(mesh);
        const bool shorts = shortIndices(mesh);
        unsigned char *at =
            view(3 * triangles * (shorts ? 2 : 4), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        size_t k = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            if (shorts) {
                uint16_t *out = reinterpret_cast<uint16_t *>(at);
                for (int c = 0; c < 3; ++c) out[k + c] = uint16_t(face.mIndices[c]);
            } else {
                uint32_t *out = reinterpret_cast<uint32_t *>(at);
                for (int c = 0; c < 3; ++c) out[k + c] = face.mIndices[c];
            }
            k += 3;
        }
        primitive.indices = accessor(
            shorts ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
            TINYGLTF_TYPE_SCALAR, 3 * triangles);

        tinygltf::Mesh out;
        out.name = utf8(mesh.mName.C_Str());
        out.primitives.push_back(std::move(primitive));
        model_.meshes.push_back(std::move(out));
    }

    void addMaterial(const aiMaterial &material) {
        tinygltf::Material out;
        aiString name;
        if (material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = utf8(name.C_Str());
        aiColor4D diffuse(1, 1, 1, 1);
        material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        out.pbrMetallicRoughness.baseColorFactor = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
        out.pbrMetallicRoughness.metallicFactor = 0.0;
        out.pbrMetallicRoughness.roughnessFactor = 1.0;
        aiString texture;
        if (material.Get(AI_MATKEY_TEXTURE_DIFFUSE(0), texture) == AI_SUCCESS && texture.length > 0)
            out.pbrMetallicRoughness.baseColorTexture.index = textureFor(texture.C_Str());
        model_.materials.push_back(std::move(out));
    }

    // The texture of a material's reference, made once for each.
    int textureFor(const std::string &reference) {
        auto found = textures_.find(reference);
        if (found != textures_.end()) return found->second;
        tinygltf::Image image;
        if (reference.size() > 1 && reference[0] == '*') {
            const unsigned long index = std::stoul(reference.substr(1));
            if (index >= scene_.mNumTextures || scene_.mTextures[index]->mHeight != 0)
                fail("the glTF writer: no embedded image " + reference);
            const aiTexture &embedded = *scene_.mTextures[index];
            const size_t size = embedded.mWidth;
            view(size, 0, embedded.pcData);
            image.bufferView = int(model_.bufferViews.size() - 1);
            image.mimeType = mimeTypeOf(embedded.achFormatHint);
            image.name = utf8(embedded.mFilename.C_Str());
        } else {
            image.uri = uriOf(reference);
        }
        model_.images.push_back(std::move(image));
        if (model_.samplers.empty()) {
            tinygltf::Sampler sampler;
            sampler.wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
            sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
            model_.samplers.push_back(sampler);
        }
        tinygltf::Texture texture;
        texture.source = int(model_.images.size() - 1);
        texture.sampler = 0;
        model_.textures.push_back(texture);
        return textures_[reference] = int(model_.textures.size() - 1);
    }

    int emptyNode(const std::string &name) {
        tinygltf::Node node;
        node.name = utf8(name);
        model_.nodes.push_back(std::move(node));
        return int(model_.nodes.size() - 1);
    }

    // The node and its children, depth first in the order given; a node
    // of several meshes holds one child node for each.
    int addNode(const aiNode &node) {
        const int index = emptyNode(node.mName.C_Str());
        if (node.mTransformation != aiMatrix4x4()) {  // exactly: the library's own test allows 1e-2
            std::vector<double> matrix(16);
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 4; ++row)
                    matrix[size_t(4 * column + row)] = node.mTransformation[row][column];
            model_.nodes[size_t(index)].matrix = std::move(matrix);
        }
        std::vector<int> children;
        if (node.mNumMeshes == 1) {
            model_.nodes[size_t(index)].mesh = int(node.mMeshes[0]);
        } else {
            for (unsigned m = 0; m < node.mNumMeshes; ++m) {
                children.push_back(emptyNode(node.mName.C_Str()));
                model_.nodes.back().mesh = int(node.mMeshes[m]);
            }
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c)
            children.push_back(addNode(*node.mChildren[c]));
        model_.nodes[size_t(index)].children = std::move(children);
        return index;
    }

    const aiScene &scene_;
    bool binary_;
    tinygltf::Model model_;
    std::map<std::string, int> textures_;
};

// An output stream that hands what it is given to a piece writer (a
// .glb goes to its file as tinygltf writes it, not through a copy).
class PieceOutput : public std::streambuf {
   public:
    explicit PieceOutput(const PieceWriter &write) : write_(write) {}

   protected:
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        return write_(std::string_view(data, size_t(size))) ? size : 0;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return write_(std::string_view(&byte, 1)) ? c : traits_type::eof();
    }

   private:
    const PieceWriter &write_;
};

// An output stream into a string.
class StringOutput : public std::streambuf {
   public:
    std::string take() { return std::move(bytes_); }

   protected:
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        bytes_.append(data, size_t(size));
        return size;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            bytes_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }

   private:
    std::string bytes_;
};

// The JSON chunk of a .glb.
std::string jsonChunkOf(const std::string &glb) {
    uint32_t length = 0;
    if (glb.size() < 20) return "";
    std::memcpy(&length, glb.data() + 12, 4);
    if (length > glb.size() - 20) return "";
    return glb.substr(20, length);
}

}  // namespace

void writeGltf(const aiScene &scene, const std::string &path, const std::string &name, bool binary,
               std::vector<std::pair<std::string, std::string>> sideFiles) {
    const std::filesystem::path named(name);
    try {
        tinygltf::Model model = GltfBuilder(scene, binary).build(named.stem().string());
        tinygltf::TinyGLTF gltf;
        if (binary && sideFiles.empty()) {
            // Streamed into place (the output's own checks were made before
            // the scene was built).
            bool written = false;
            const std::string problem = writeFileSafely(path, [&](const PieceWriter &write) {
                PieceOutput output(write);
                std::ostream stream(&output);
                written = gltf.WriteGltfSceneToStream(&model, stream, false, true) && stream;
            });
            if (!problem.empty()) fail("cannot write " + path + ": " + problem);
            if (!written) fail(path + ": the glTF writer failed");
            return;
        }
        // tinygltf's stream writer puts a text file's buffers inside it as
        // base64: the container is made as binary, and a .gltf takes its
        // JSON, which then names the buffer's file.
        StringOutput output;
        std::ostream stream(&output);
        if (!gltf.WriteGltfSceneToStream(&model, stream, false, true) || !stream)
            fail(path + ": the glTF writer failed");
        std::string glb = output.take();
        std::vector<std::pair<std::string, std::string>> &files = sideFiles;
        if (binary) {
            files.emplace_back(path, std::move(glb));
        } else {
            nlohmann::json json = nlohmann::json::parse(jsonChunkOf(glb));
            if (!model.buffers.empty()) {
                const std::string bin = named.stem().string() + ".bin";
                json["buffers"][0]["uri"] = uriOf(bin);
                const std::vector<unsigned char> &data = model.buffers[0].data;
                files.emplace_back(
                    (named.parent_path() / bin).string(),
                    std::string(reinterpret_cast<const char *>(data.data()), data.size()));
            }
            files.emplace_back(path, json.dump(2) + "\n");
        }
        if (std::string problem = writeFilesTogether(files); !problem.empty()) fail(problem);
    } catch (const std::exception &error) {
        fail(path + ": the glTF writer failed: " + error.what());
    }
}

}  // namespace filterhost
