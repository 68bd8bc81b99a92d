// interchange_isolated.cpp -- Assimp's reading and writing in a child (see
// sandbox.h) and the compact form the results cross in.
//
// A read scene, in the order written (numbers little-endian as the machine
// holds them: both ends are this program; every array of floats or u32
// begins at a multiple of 4 bytes, zero bytes before it as needed, so that
// the rebuilt meshes use the arrays where they lie):
//   "FHS1"
//   meshes:    u32 count; each: name, u32 material, u32 primitive types,
//              u32 vertices, f32 positions[3n], u8 has normals [f32 3n],
//              u8 has coordinates [u32 components, f32 3n],
//              u8 has colours [f32 4n], u32 faces,
//              u32 corners of each face, u32 indices of all faces
//   materials: u32 count; each: u8 fields present (1 name, 2 diffuse colour,
//              4 base colour, 8 diffuse texture, 16 base-colour texture),
//              then those fields (colours f32[4], names and paths as strings)
//   textures:  u32 count; each: file name, u32 width, u32 height, 9 bytes of
//              format hint, u64 bytes, the bytes
//   nodes:     u8 has root; each node before its children: name, f32[16]
//              transform, u32 meshes, u32 mesh indices, u32 children
// A string is a u32 length and its bytes.  Files written: "FHF1", u32
// count, each a name and u64 length and bytes.
#include "interchange_isolated.h"
#include "interchange_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>

#include "model_reach.h"
#include "output_guard.h"
#include "platform.h"
#include "sandbox.h"
#include "session.h"

namespace filterhost {
namespace {

constexpr size_t kMaxNodeDepth = 4096;

class Out {
   public:
    explicit Out(sandbox::Result &bytes) : bytes_(bytes) {}
    void raw(const void *data, size_t size) { bytes_.append(data, size); }
    void reserve(size_t more) { bytes_.reserve(bytes_.size() + more); }
    // Zero bytes up to a multiple of 4 (before an array).
    void align() {
        static const char zeros[3] = {};
        raw(zeros, (4 - bytes_.size() % 4) % 4);
    }
    void u8(uint8_t v) { raw(&v, 1); }
    void u32(uint32_t v) { raw(&v, 4); }
    void u64(uint64_t v) { raw(&v, 8); }
    void floats(const float *v, size_t count) { raw(v, count * sizeof(float)); }
    void text(const char *data, size_t size) {
        u32(uint32_t(size));
        raw(data, size);
    }
    void text(const aiString &s) { text(s.C_Str(), s.length); }
    void text(const std::string &s) { text(s.data(), s.size()); }

   private:
    sandbox::Result &bytes_;
};

// A bounds-checked cursor over what the child sent; a short read is the
// result being damaged.
class In {
   public:
    // `what` names the work whose result it is ("FILE: the .ply reader").
    In(std::string_view bytes, size_t from, std::string what)
        : at_(bytes.data() + from),
          end_(bytes.data() + bytes.size()),
          begin_(bytes.data()),
          what_(std::move(what)) {}
    [[noreturn]] void damaged() const {
        fail(what_ + "'s result is damaged at byte " + std::to_string(at_ - begin_));
    }
    size_t left() const { return size_t(end_ - at_); }
    // Past the zero bytes before an array (see Out::align).
    void align() {
        const size_t pad = (4 - size_t(at_ - begin_) % 4) % 4;
        if (pad > left()) damaged();
        at_ += pad;
    }
    // `count` items of T where they lie (an aligned array: see align),
    // passed over.
    template <class T>
    const T *array(size_t count) {
        static_assert(alignof(T) <= 4, "arrays are aligned to 4 bytes");
        if (count > left() / sizeof(T) || reinterpret_cast<uintptr_t>(at_) % alignof(T) != 0)
            damaged();
        const T *items = reinterpret_cast<const T *>(at_);
        at_ += count * sizeof(T);
        return items;
    }
    void raw(void *data, size_t size) {
        if (size > left()) damaged();
        if (size == 0) return;
        std::memcpy(data, at_, size);
        at_ += size;
    }
    uint8_t u8() {
        uint8_t v;
        raw(&v, 1);
        return v;
    }
    uint32_t u32() {
        uint32_t v;
        raw(&v, 4);
        return v;
    }
    uint64_t u64() {
        uint64_t v;
        raw(&v, 8);
        return v;
    }
    // A count of items of at least `each` bytes that must still follow.
    uint32_t count(size_t each) {
        const uint32_t n = u32();
        if (each > 0 && n > left() / each) damaged();
        return n;
    }
    std::string text() {
        const uint32_t size = count(1);
        std::string s(at_, size);
        at_ += size;
        return s;
    }
    aiString name() {
        const std::string s = text();
        aiString out;
        if (s.size() < MAXLEN) out.Set(s);
        return out;
    }
    bool atEnd() const { return at_ == end_; }
    std::string rest() {
        std::string text(at_, end_);
        at_ = end_;
        return text;
    }

   private:
    const char *at_, *end_, *begin_;
    std::string what_;
};

void encodeMesh(Out &out, const aiMesh &mesh) {
    out.text(mesh.mName);
    out.u32(mesh.mMaterialIndex);
    out.u32(mesh.mPrimitiveTypes);
    const uint32_t n = mesh.mVertices ? mesh.mNumVertices : 0;
    out.u32(n);
    static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "positions are three floats");
    out.align();
    if (n > 0) out.floats(&mesh.mVertices[0].x, size_t(n) * 3);
    out.u8(mesh.mNormals && n ? 1 : 0);
    out.align();
    if (mesh.mNormals && n) out.floats(&mesh.mNormals[0].x, size_t(n) * 3);
    out.u8(mesh.mTextureCoords[0] && n ? 1 : 0);
    if (mesh.mTextureCoords[0] && n) {
        out.u32(mesh.mNumUVComponents[0]);
        out.align();
        out.floats(&mesh.mTextureCoords[0][0].x, size_t(n) * 3);
    }
    static_assert(sizeof(aiColor4D) == 4 * sizeof(float), "colours are four floats");
    out.u8(mesh.mColors[0] && n ? 1 : 0);
    out.align();
    if (mesh.mColors[0] && n) out.floats(&mesh.mColors[0][0].r, size_t(n) * 4);
    const uint32_t faces = mesh.mFaces ? mesh.mNumFaces : 0;
    out.u32(faces);
    out.align();
    for (uint32_t f = 0; f < faces; ++f)
        out.u32(mesh.mFaces[f].mIndices ? mesh.mFaces[f].mNumIndices : 0);
    for (uint32_t f = 0; f < faces; ++f)
        if (mesh.mFaces[f].mIndices)
            out.raw(mesh.mFaces[f].mIndices, size_t(mesh.mFaces[f].mNumIndices) * 4);
}

void encodeMaterial(Out &out, const aiMaterial &material) {
    aiString name, diffuseTexture, baseTexture;
    aiColor4D diffuse, base;
    uint8_t fields = 0;
    if (material.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) fields |= 1;
    if (material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == aiReturn_SUCCESS) fields |= 2;
    if (material.Get(AI_MATKEY_BASE_COLOR, base) == aiReturn_SUCCESS) fields |= 4;
    if (material.GetTexture(aiTextureType_DIFFUSE, 0, &diffuseTexture) == aiReturn_SUCCESS)
        fields |= 8;
    if (material.GetTexture(aiTextureType_BASE_COLOR, 0, &baseTexture) == aiReturn_SUCCESS)
        fields |= 16;
    out.u8(fields);
    if (fields & 1) out.text(name);
    if (fields & 2) out.floats(&diffuse.r, 4);
    if (fields & 4) out.floats(&base.r, 4);
    if (fields & 8) out.text(diffuseTexture);
    if (fields & 16) out.text(baseTexture);
}

void encodeTexture(Out &out, const aiTexture &texture) {
    out.text(texture.mFilename);
    const uint64_t bytes = !texture.pcData        ? 0
                           : texture.mHeight == 0 ? uint64_t(texture.mWidth)
                                                  : uint64_t(texture.mWidth) * texture.mHeight * 4;
    out.u32(texture.pcData ? texture.mWidth : 0);
    out.u32(texture.pcData ? texture.mHeight : 0);
    out.raw(texture.achFormatHint, sizeof texture.achFormatHint);
    out.u64(bytes);
    out.raw(texture.pcData, bytes);
}

void encodeNodes(Out &out, const aiNode *root) {
    out.u8(root ? 1 : 0);
    std::vector<const aiNode *> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const aiNode *node = stack.back();
        stack.pop_back();
        out.text(node->mName);
        out.floats(&node->mTransformation.a1, 16);
        const uint32_t meshes = node->mMeshes ? node->mNumMeshes : 0;
        out.u32(meshes);
        out.raw(node->mMeshes, size_t(meshes) * 4);
        std::vector<const aiNode *> children;
        for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
            if (node->mChildren[i]) children.push_back(node->mChildren[i]);
        out.u32(uint32_t(children.size()));
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// Bytes the meshes, textures and nodes take as encoded (materials and the
// lists before them are small), so that the result is made in one step.
size_t encodedBytes(const aiScene &scene) {
    size_t bytes = 1 << 16;
    for (unsigned i = 0; scene.mMeshes && i < scene.mNumMeshes; ++i) {
        const aiMesh *mesh = scene.mMeshes[i];
        if (!mesh) continue;
        const size_t n = mesh->mVertices ? mesh->mNumVertices : 0;
        bytes += 4 + mesh->mName.length + 12 + n * 12 + 3 + 4 + 5 * 3;
        if (mesh->mNormals && n) bytes += n * 12;
        if (mesh->mTextureCoords[0] && n) bytes += 4 + n * 12;
        if (mesh->mColors[0] && n) bytes += n * 16;
        for (unsigned f = 0; mesh->mFaces && f < mesh->mNumFaces; ++f)
            bytes += 4 + (mesh->mFaces[f].mIndices ? size_t(mesh->mFaces[f].mNumIndices) * 4 : 0);
    }
    for (unsigned i = 0; scene.mTextures && i < scene.mNumTextures; ++i)
        if (const aiTexture *texture = scene.mTextures[i])
            bytes += 4 + texture->mFilename.length + 4 + 4 + 9 + 8 +
                     (!texture->pcData        ? 0
                      : texture->mHeight == 0 ? size_t(texture->mWidth)
                                              : size_t(texture->mWidth) * texture->mHeight * 4);
    std::vector<const aiNode *> stack;
    if (scene.mRootNode) stack.push_back(scene.mRootNode);
    while (!stack.empty()) {
        const aiNode *node = stack.back();
        stack.pop_back();
        bytes += 4 + node->mName.length + 64 + 4 + (node->mMeshes ? node->mNumMeshes * 4 : 0) + 4;
        for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
            if (node->mChildren[i]) stack.push_back(node->mChildren[i]);
    }
    return bytes;
}

void encodeScene(Out &out, const aiScene &scene) {
    out.reserve(encodedBytes(scene));
    out.raw("FHS1", 4);
    const uint32_t meshes = scene.mMeshes ? scene.mNumMeshes : 0;
    out.u32(meshes);
    for (uint32_t i = 0; i < meshes; ++i) {
        static const aiMesh empty;
        encodeMesh(out, scene.mMeshes[i] ? *scene.mMeshes[i] : empty);
    }
    const uint32_t materials = scene.mMaterials ? scene.mNumMaterials : 0;
    out.u32(materials);
    for (uint32_t i = 0; i < materials; ++i) {
        static const aiMaterial empty;
        encodeMaterial(out, scene.mMaterials[i] ? *scene.mMaterials[i] : empty);
    }
    const uint32_t textures = scene.mTextures ? scene.mNumTextures : 0;
    out.u32(textures);
    for (uint32_t i = 0; i < textures; ++i) {
        static const aiTexture empty;
        encodeTexture(out, scene.mTextures[i] ? *scene.mTextures[i] : empty);
    }
    encodeNodes(out, scene.mRootNode);
}

// A rebuilt mesh's arrays (positions, normals, coordinates, colours, the
// faces' indices) are the received bytes themselves, which its scene holds;
// the mesh lets go of them before it is destroyed (an aiMesh and an aiFace
// free their own).
void letGoOfArrays(aiMesh &mesh) {
    mesh.mVertices = nullptr;
    mesh.mNormals = nullptr;
    mesh.mTextureCoords[0] = nullptr;
    mesh.mColors[0] = nullptr;
    for (unsigned f = 0; mesh.mFaces && f < mesh.mNumFaces; ++f) mesh.mFaces[f].mIndices = nullptr;
}

template <class T>
T *arrayIn(In &in, uint32_t count) {
    // The scene is handed on as const: nothing writes through these.
    return const_cast<T *>(in.array<T>(count));
}

void decodeMesh(In &in, aiMesh &mesh) {
    mesh.mName = in.name();
    mesh.mMaterialIndex = in.u32();
    mesh.mPrimitiveTypes = in.u32();
    const uint32_t n = in.count(12);
    in.align();
    if (n > 0) {
        mesh.mVertices = arrayIn<aiVector3D>(in, n);
        mesh.mNumVertices = n;
    }
    const bool normals = in.u8() != 0;
    in.align();
    if (normals) mesh.mNormals = arrayIn<aiVector3D>(in, n);
    if (in.u8()) {
        mesh.mNumUVComponents[0] = in.u32();
        in.align();
        mesh.mTextureCoords[0] = arrayIn<aiVector3D>(in, n);
    }
    const bool colours = in.u8() != 0;
    in.align();
    if (colours) mesh.mColors[0] = arrayIn<aiColor4D>(in, n);
    const uint32_t faces = in.count(4);
    in.align();
    const uint32_t *corners = in.array<uint32_t>(faces);
    uint64_t total = 0;
    for (uint32_t f = 0; f < faces; ++f) total += corners[f];
    if (total > in.left() / 4) in.damaged();
    if (faces == 0) return;
    unsigned *indices = arrayIn<unsigned>(in, uint32_t(total));
    mesh.mFaces = new aiFace[faces];
    mesh.mNumFaces = faces;
    for (uint32_t f = 0; f < faces; ++f) {
        aiFace &face = mesh.mFaces[f];
        if (corners[f] == 0) continue;
        face.mIndices = indices;
        face.mNumIndices = corners[f];
        indices += corners[f];
    }
}

void decodeMaterial(In &in, aiMaterial &material) {
    const uint8_t fields = in.u8();
    if (fields & 1) {
        aiString name = in.name();
        material.AddProperty(&name, AI_MATKEY_NAME);
    }
    aiColor4D colour;
    if (fields & 2) {
        in.raw(&colour.r, 16);
        material.AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    }
    if (fields & 4) {
        in.raw(&colour.r, 16);
        material.AddProperty(&colour, 1, AI_MATKEY_BASE_COLOR);
    }
    if (fields & 8) {
        aiString file = in.name();
        material.AddProperty(&file, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
    }
    if (fields & 16) {
        aiString file = in.name();
        material.AddProperty(&file, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    }
}

void decodeTexture(In &in, aiTexture &texture) {
    texture.mFilename = in.name();
    const uint32_t width = in.u32(), height = in.u32();
    in.raw(texture.achFormatHint, sizeof texture.achFormatHint);
    texture.achFormatHint[sizeof texture.achFormatHint - 1] = '\0';
    const uint64_t bytes = in.u64();
    const uint64_t expected = height == 0 ? uint64_t(width) : uint64_t(width) * height * 4;
    if (bytes != expected || bytes > in.left()) in.damaged();
    if (bytes == 0) return;
    texture.pcData = new aiTexel[(bytes + 3) / 4];
    in.raw(texture.pcData, bytes);
    texture.mWidth = width;
    texture.mHeight = height;
}

aiNode *decodeNodes(In &in, const std::string &path) {
    if (!in.u8()) return nullptr;
    constexpr size_t kLeastNode = 4 + 64 + 4 + 4;
    struct Open {
        aiNode *node;
        unsigned filled;
    };
    std::vector<Open> stack;
    // The nodes placed so far, all below the root: freed with it when the
    // result turns out damaged half-way.
    std::unique_ptr<aiNode> root;
    do {
        auto node = std::make_unique<aiNode>();
        node->mName = in.name();
        in.raw(&node->mTransformation.a1, 64);
        const uint32_t meshes = in.count(4);
        if (meshes > 0) {
            node->mMeshes = new unsigned[meshes];
            node->mNumMeshes = meshes;
            in.raw(node->mMeshes, size_t(meshes) * 4);
        }
        const uint32_t children = in.count(kLeastNode);
        if (children > 0) {
            node->mChildren = new aiNode *[children]();
            node->mNumChildren = children;
        }
        aiNode *placed = node.release();
        if (stack.empty()) {
            root.reset(placed);
        } else {
            Open &parent = stack.back();
            placed->mParent = parent.node;
            parent.node->mChildren[parent.filled++] = placed;
            if (parent.filled == parent.node->mNumChildren) stack.pop_back();
        }
        if (children > 0) {
            if (stack.size() >= kMaxNodeDepth)
                fail(path + ": nodes nested deeper than " + std::to_string(kMaxNodeDepth));
            stack.push_back({placed, 0});
        }
    } while (!stack.empty());
    return root.release();
}

struct RebuiltScene {
    explicit RebuiltScene(sandbox::Bytes received) : bytes(std::move(received)) {}
    sandbox::Bytes bytes;  // what the meshes' arrays lie in
    aiScene scene;
    ~RebuiltScene() {
        for (unsigned m = 0; scene.mMeshes && m < scene.mNumMeshes; ++m)
            if (aiMesh *mesh = scene.mMeshes[m]) letGoOfArrays(*mesh);
    }
};

std::shared_ptr<const aiScene> decodeScene(In &in, const sandbox::Bytes &bytes,
                                           const std::string &path) {
    auto rebuilt = std::make_shared<RebuiltScene>(bytes);
    aiScene *scene = &rebuilt->scene;
    char magic[4];
    in.raw(magic, 4);
    if (std::memcmp(magic, "FHS1", 4) != 0) in.damaged();
    const uint32_t meshes = in.count(4 * 6);
    if (meshes > 0) {
        scene->mMeshes = new aiMesh *[meshes]();
        scene->mNumMeshes = meshes;
        for (uint32_t i = 0; i < meshes; ++i) {
            scene->mMeshes[i] = new aiMesh;
            decodeMesh(in, *scene->mMeshes[i]);
        }
    }
    const uint32_t materials = in.count(1);
    if (materials > 0) {
        scene->mMaterials = new aiMaterial *[materials]();
        scene->mNumMaterials = materials;
        for (uint32_t i = 0; i < materials; ++i) {
            scene->mMaterials[i] = new aiMaterial;
            decodeMaterial(in, *scene->mMaterials[i]);
        }
    }
    const uint32_t textures = in.count(4 + 4 + 4 + 9 + 8);
    if (textures > 0) {
        scene->mTextures = new aiTexture *[textures]();
        scene->mNumTextures = textures;
        for (uint32_t i = 0; i < textures; ++i) {
            scene->mTextures[i] = new aiTexture;
            decodeTexture(in, *scene->mTextures[i]);
        }
    }
    scene->mRootNode = decodeNodes(in, path);
    if (!in.atEnd()) in.damaged();
    return std::shared_ptr<const aiScene>(rebuilt, scene);
}

// The file system a reader gets: the model itself (under its alias when
// the format is forced), and the files it names only where model_reach.h
// allows; what it opened and what it was refused are kept.
class ReachingFileSystem : public AliasFileSystem {
   public:
    ReachingFileSystem(const std::string &name, const std::string &path)
        : AliasFileSystem(name, path), name_(name), path_(path) {}
    bool Exists(const char *file) const override {
        return file && allowed(file) && AliasFileSystem::Exists(file);
    }
    Assimp::IOStream *Open(const char *file, const char *mode) override {
        if (!file || !allowed(file)) return nullptr;
        Assimp::IOStream *stream = AliasFileSystem::Open(file, mode);
        if (stream && file != name_ && file != path_) opened_.insert(file);
        return stream;
    }
    const std::set<std::string> &opened() const { return opened_; }
    const std::set<std::string> &refused() const { return refused_; }

   private:
    bool allowed(const std::string &file) const {
        if (file == name_ || file == path_) return true;
        // A folder is no file to read (the library would take it for an
        // empty one), and says nothing.
        if (platform::openKind(file) == platform::FileKind::Folder) return false;
        const std::string refusal = reachRefusal(path_, file);
        if (!refusal.empty())
            refused_.insert("\"" + std::filesystem::path(file).lexically_normal().string() +
                            "\" is " + refusal + "; passed over");
        return refusal.empty();
    }
    std::string name_, path_;
    std::set<std::string> opened_;
    mutable std::set<std::string> refused_;
};

// Exporters that open their files themselves rather than through the file
// system they are given.
bool writesItsOwnFiles(const std::string &id) { return id == "3mf"; }

}  // namespace

void encodeReadScene(sandbox::Result &result, const aiScene &scene) {
    Out out(result);
    encodeScene(out, scene);
}

std::shared_ptr<const aiScene> decodeReadScene(const sandbox::Bytes &bytes,
                                               const std::string &path) {
    In in(bytes.view(), 0, path + ": the reader");
    return decodeScene(in, bytes, path);
}

std::shared_ptr<const aiScene> readSceneApart(const std::string &path, const std::string &name,
                                              const std::string &extension, bool quiet) {
    // The scene built from the result takes a few times the file's size.
    std::error_code unknown;
    const uintmax_t fileSize = std::filesystem::file_size(path, unknown);
    const uint64_t building = unknown ? 0 : uint64_t(fileSize) * 4;
    const sandbox::Bytes bytes = sandbox::run(
        path, "the " + extension + " reader", sandbox::Access::ReadOnly,
        [&](sandbox::Result &result) {
            Assimp::Importer importer;
            auto *files = new ReachingFileSystem(name, path);
            importer.SetIOHandler(files);
            importer.SetProgressHandler(new ProgressBar("Reading " + path, quiet));
            const aiScene *scene = importer.ReadFile(name, 0);
            Out out(result);
            // The files it read and was refused, then the scene.
            for (const std::set<std::string> *list : {&files->opened(), &files->refused()}) {
                out.u32(uint32_t(list->size()));
                for (const std::string &file : *list) out.text(file);
            }
            if (!scene) {
                out.u8(0);
                result.append(std::string_view(importer.GetErrorString()));
                return;
            }
            out.u8(1);
            encodeScene(out, *scene);
        },
        building);
    In in(bytes.view(), 0, path + ": the " + extension + " reader");
    for (uint32_t n = in.count(4); n > 0; --n) rememberInput(in.text());
    for (uint32_t n = in.count(4); n > 0; --n) report("warning: " + path + ": " + in.text());
    if (in.u8() == 0) fail(path + ": " + in.rest());
    return decodeScene(in, bytes, path);
}

ExportedFiles exportSceneApart(const aiScene &scene, const std::string &id, const std::string &path,
                               const std::string &name, const std::string &extension, bool quiet) {
    const bool ownFiles = writesItsOwnFiles(id);
    std::optional<TemporaryFolder> folder;
    if (ownFiles) {
        folder.emplace();
        if (!folder->problem().empty())
            fail("cannot write " + path + ": cannot make a temporary folder: " + folder->problem());
    }
    const sandbox::Bytes bytes = sandbox::run(
        path, "the " + extension + " writer",
        ownFiles ? sandbox::Access::ReadWrite : sandbox::Access::ReadOnly,
        [&](sandbox::Result &result) {
            Assimp::Exporter exporter;
            auto *capture = new CaptureFileSystem;
            exporter.SetIOHandler(capture);
            exporter.SetProgressHandler(new ProgressBar("Writing " + path, quiet));
            const std::string target = ownFiles ? folder->path() + "/out" + extension : name;
            Out out(result);
            if (exporter.Export(&scene, id, target, 0) != aiReturn_SUCCESS) {
                out.u8(0);
                result.append(std::string_view(exporter.GetErrorString()));
                return;
            }
            auto &files = capture->files();
            if (ownFiles) {
                std::ifstream written(target, std::ios::binary);
                if (written) files[name].assign(std::istreambuf_iterator<char>(written), {});
                std::filesystem::remove(target);
            }
            out.u8(1);
            out.raw("FHF1", 4);
            out.u32(uint32_t(files.size()));
            for (const auto &[file, data] : files) {
                out.text(file);
                out.u64(data.size());
                out.raw(data.data(), data.size());
            }
        });
    ExportedFiles exported;
    In in(bytes.view(), 0, path + ": the " + extension + " writer");
    if (in.u8() == 0) {
        exported.problem = in.rest();
        return exported;
    }
    char magic[4];
    in.raw(magic, 4);
    if (std::memcmp(magic, "FHF1", 4) != 0) in.damaged();
    const uint32_t count = in.count(12);
    for (uint32_t i = 0; i < count; ++i) {
        std::string file = in.text();
        const uint64_t size = in.u64();
        if (size > in.left()) in.damaged();
        std::string data(size, '\0');
        in.raw(data.data(), size);
        exported.files[std::move(file)] = std::move(data);
    }
    exported.done = true;
    return exported;
}

}  // namespace filterhost
