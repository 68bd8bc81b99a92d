// interchange_write.cpp -- the host scene into a file of another format:
// .gltf and .glb written here (gltf_write.h), every other format by
// Assimp's exporter in a child process.
//
//   - every visible shape with geometry becomes a node with one mesh: mesh
//     shapes with their polygons, patches through the host's tessellation
//     (both as the host's Generate_New gives them); groups become nodes
//     holding their children; hidden shapes and everything below them are
//     left out, as the filters leave them out; node names are made unique
//     (".1", ".2", ...);
//   - each shape's colour (its render colour, else its own colour, else the
//     host's grey 204) and material name make a material; the first image
//     or procedural 2D texture of the shape's library material becomes its
//     diffuse texture, with texture coordinates from the mapping
//     (texture_projection.h): the image as the JPEG or PNG file it came from
//     (image_bytes.h), a procedural texture baked (texture_baking.h), in the
//     file (.glb) or beside it; the first solid texture becomes vertex
//     colours;
//   - every corner gets a normal from the host's smoothing of the shape
//     (mesh_normals.h); normals, texture coordinates and colours read from
//     a file of these formats (shape_attributes.h) go out in their place; a
//     vertex whose corners differ in any of them leaves as one vertex for
//     each;
//   - formats that hold triangles only get each polygon through ear
//     clipping in its best-fit plane (polygon_triangulation.h; the
//     library's own triangulation step writes past its buffers on some
//     polygons).
#include "interchange.h"
#include "interchange_isolated.h"
#include "interchange_support.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "file_output.h"
#include "gltf_write.h"
#include "host/standin.h"
#include "image_bytes.h"
#include "polygon_triangulation.h"
#include "scene_data.h"
#include "session.h"
#include "shape_surface.h"
#include "texture_baking.h"

namespace filterhost {
namespace {

// The exporter of an extension: the first the library lists for it.
std::string exporterFor(const std::string &extension) {
    Assimp::Exporter exporter;
    for (size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
        const aiExportFormatDesc *d = exporter.GetExportFormatDescription(i);
        if (d && d->fileExtension &&
            std::string(".").append(lowered(d->fileExtension)) == extension)
            return d->id;
    }
    return "";
}

bool keepsPolygons(const std::string &id) {
    static const std::set<std::string> ids = {"obj", "objnomtl", "ply",    "plyb",   "collada",
                                              "x3d", "assbin",   "assxml", "assjson"};
    return ids.count(id) > 0;
}

bool embedsImages(const std::string &id) { return id == "glb2" || id == "glb"; }

std::string safeFileName(const std::string &name) {
    std::string out;
    for (unsigned char c : name)
        out += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
    return out.empty() ? "image" : out;
}

// The faces of a mesh made here hold their indices in one block, which
// the first face points to; the faces must not free them one by one (an
// aiFace frees its own), so the block is taken back before a mesh goes.
void releaseFaceIndices(aiMesh &mesh) {
    if (!mesh.mFaces || mesh.mNumFaces == 0) return;
    unsigned *block = mesh.mFaces[0].mIndices;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) mesh.mFaces[f].mIndices = nullptr;
    delete[] block;
}

struct MeshRelease {
    void operator()(aiMesh *mesh) const {
        if (mesh) releaseFaceIndices(*mesh);
        delete mesh;
    }
};
using MeshPtr = std::unique_ptr<aiMesh, MeshRelease>;

// A scene built by SceneWriter: its meshes' index blocks taken back before
// it goes.
struct BuiltScene {
    std::unique_ptr<aiScene> scene;
    ~BuiltScene() {
        for (unsigned m = 0; scene && scene->mMeshes && m < scene->mNumMeshes; ++m)
            if (scene->mMeshes[m]) releaseFaceIndices(*scene->mMeshes[m]);
    }
};

class SceneWriter {
   public:
    SceneWriter(std::string output, std::string formatId, int32_t bakeSize)
        : output_(std::move(output)),
          formatId_(std::move(formatId)),
          bakeSize_(bakeSize),
          triangles_(!keepsPolygons(formatId_)),
          library_(librarySceneOrFail()) {}

    std::unique_ptr<aiScene> build(const std::vector<HostShape *> &shapes) {
        auto root = std::make_unique<aiNode>(std::filesystem::path(output_).stem().string());
        std::vector<aiNode *> children;
        standin::beginOutput();
        for (HostShape *shape : shapes)
            if (aiNode *node = nodeFor(*shape, 1)) children.push_back(node);
        attachChildren(*root, children);
        auto scene = std::make_unique<aiScene>();
        // Vertices are shared between faces, but the scene is not marked
        // non-verbose: the library's step that would then unshare them
        // assumes triangles and writes past its buffers on polygons.
        scene->mRootNode = root.release();
        if (materials_.empty())  // every exporter expects at least one
            materials_.push_back(
                newMaterial("default", {kDefaultGrey, kDefaultGrey, kDefaultGrey}, ""));
        scene->mNumMeshes = unsigned(meshes_.size());
        scene->mMeshes = new aiMesh *[meshes_.size()];
        for (size_t i = 0; i < meshes_.size(); ++i) scene->mMeshes[i] = meshes_[i].release();
        scene->mNumMaterials = unsigned(materials_.size());
        scene->mMaterials = new aiMaterial *[materials_.size()];
        for (size_t i = 0; i < materials_.size(); ++i)
            scene->mMaterials[i] = materials_[i].release();
        if (!textures_.empty()) {
            scene->mNumTextures = unsigned(textures_.size());
            scene->mTextures = new aiTexture *[textures_.size()];
            for (size_t i = 0; i < textures_.size(); ++i)
                scene->mTextures[i] = textures_[i].release();
        }
        return scene;
    }

    // Image files that go beside the output: path and bytes.
    const std::vector<std::pair<std::string, std::string>> &sideFiles() const { return sideFiles_; }

   private:
    static void attachChildren(aiNode &parent, const std::vector<aiNode *> &children) {
        if (children.empty()) return;
        parent.mNumChildren = unsigned(children.size());
        parent.mChildren = new aiNode *[children.size()];
        for (size_t i = 0; i < children.size(); ++i) {
            parent.mChildren[i] = children[i];
            children[i]->mParent = &parent;
        }
    }

    aiNode *nodeFor(HostShape &shape, int depth) {
        if (shape.status & HOST_STATUS_HIDDEN) return nullptr;
        const std::string name = uniqueNodeName(shape.shapeName ? shape.shapeName : "");
        if (shape.status & HOST_STATUS_GROUP) {
            auto node = std::make_unique<aiNode>(name);
            std::vector<aiNode *> children;
            // As deep and as many as a scene document holds: a host scene
            // could even hold a cycle.
            int64_t siblings = 0;
            if (depth < kMaxGroupDepth)
                for (HostShape *child = shape.firstChild; child && siblings < kMaxCount;
                     child = child->nextSibling, ++siblings)
                    if (aiNode *built = nodeFor(*child, depth + 1)) children.push_back(built);
            attachChildren(*node, children);
            return node.release();
        }
        const standin::GeneratedMeshPtr generated = standin::generateMesh(&shape);
        if (!generated) return nullptr;
        MeshPtr mesh = meshOf(shape, *generated, name);
        if (!mesh) return nullptr;
        auto node = std::make_unique<aiNode>(name);
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{unsigned(meshes_.size())};
        meshes_.push_back(std::move(mesh));
        return node.release();
    }

    // Several formats find nodes by name (OBJ joins groups of one name), so
    // a name that is taken gets ".1", ".2", ...
    std::string uniqueNodeName(const std::string &wanted) {
        const std::string base = wanted.empty() ? "Shape" : wanted;
        std::string name = base;
        // Each name's suffixes are tried on from the last one given, so that
        // many shapes of one name cost a step each, not a step per earlier one.
        int &n = nextSuffix_[base];
        while (!usedNodeNames_.insert(name).second) name = base + "." + std::to_string(++n);
        return name;
    }

    MeshPtr meshOf(HostShape &shape, const GeneratedMesh &generated, const std::string &name) {
        const int32_t vertexCount = generated.vertices ? generated.vertexCount : 0;
        if (vertexCount <= 0 || !generated.faceList) return nullptr;
        const PolygonMesh polygons = polygonsOf(generated);
        if (polygons.faceCount() == 0) return nullptr;

        const std::string stamp = standin::materialStamp(&shape);
        MaterialTextures textures;
        if (!stamp.empty()) textures = materialTexturesOf(library_, stamp);
        std::string reference;
        if (textures.image)
            reference = imageReference(textures.image);
        else if (textures.procedural)
            reference = bakedReference(textures.procedural);
        const CornerValues values = cornerValuesOf(shape, polygons, textures, !reference.empty());
        const std::vector<std::array<float, 3>> &normals = values.normals;
        const std::vector<std::array<float, 2>> &coordinates = values.coordinates;
        const std::vector<std::array<float, 4>> &colours = values.colours;

        // One vertex for each distinct (position, normal, coordinates,
        // colour) of the corners.
        const CornerVertices welded = weldCorners(polygons, values);
        const std::vector<unsigned> &vertexOf = welded.vertexOf;
        const std::vector<size_t> &sourceCorner = welded.sourceCorner;

        std::vector<uint32_t> triangles;
        if (triangles_)  // a polygon of n corners gives at most n - 2 triangles
            triangles.reserve(3 * (polygons.corners.size() - 2 * polygons.faceCount()));
        if (triangles_)
            for (size_t f = 0; f < polygons.faceCount(); ++f) {
                const size_t before = triangles.size();
                triangulateFace(polygons, f, triangles);
                for (size_t t = before; t < triangles.size(); ++t)
                    triangles[t] = uint32_t(polygons.faceStart[f] + triangles[t]);
            }
        const size_t faceCount = triangles_ ? triangles.size() / 3 : polygons.faceCount();
        if (faceCount == 0) return nullptr;

        MeshPtr mesh(new aiMesh);
        mesh->mName = name;
        const size_t vertices = sourceCorner.size();
        mesh->mNumVertices = unsigned(vertices);
        mesh->mVertices = new aiVector3D[vertices];
        mesh->mNormals = new aiVector3D[vertices];
        if (!coordinates.empty()) {
            mesh->mTextureCoords[0] = new aiVector3D[vertices];
            mesh->mNumUVComponents[0] = 2;
        }
        if (!colours.empty()) mesh->mColors[0] = new aiColor4D[vertices];
        for (size_t i = 0; i < vertices; ++i) {
            const size_t k = sourceCorner[i];
            const float *p = generated.vertices + size_t(polygons.corners[k]) * 3;
            mesh->mVertices[i] = aiVector3D(p[0], p[1], p[2]);
            mesh->mNormals[i] = aiVector3D(normals[k][0], normals[k][1], normals[k][2]);
            if (!coordinates.empty())
                mesh->mTextureCoords[0][i] = aiVector3D(coordinates[k][0], coordinates[k][1], 0);
            if (!colours.empty())
                mesh->mColors[0][i] =
                    aiColor4D(colours[k][0], colours[k][1], colours[k][2], colours[k][3]);
        }
        mesh->mMaterialIndex = materialFor(shape, stamp, reference);
        // The faces' indices in one block (see FaceIndexBlock).
        const size_t indexCount = triangles_ ? triangles.size() : polygons.corners.size();
        std::unique_ptr<unsigned[]> block(new unsigned[indexCount]);
        mesh->mFaces = new aiFace[faceCount];
        mesh->mNumFaces = unsigned(faceCount);
        unsigned *indices = block.release();
        for (size_t f = 0; f < faceCount; ++f) {
            aiFace &face = mesh->mFaces[f];
            const size_t begin = triangles_ ? f * 3 : polygons.faceStart[f];
            const size_t count = triangles_ ? 3 : polygons.faceStart[f + 1] - begin;
            face.mNumIndices = unsigned(count);
            face.mIndices = indices;
            for (size_t k = 0; k < count; ++k)
                indices[k] = vertexOf[triangles_ ? triangles[begin + k] : begin + k];
            indices += count;
            mesh->mPrimitiveTypes |=
                count == 3 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
        }
        return mesh;
    }

    // The path a material gives for the image: "*N" for an embedded one,
    // else the name of the PNG file beside the output.  "" when the image
    // has no pixels to give.
    std::string imageReference(rt_image *image) {
        auto found = references_.find(image);
        if (found != references_.end()) return found->second;
        // Images of the same pixels (one per shape, as a VOR file brings
        // them back) are written once.
        const std::string content = contentOf(image);
        const size_t hash = std::hash<std::string>{}(content);
        if (!content.empty())
            for (auto [at, end] = byContent_.equal_range(hash); at != end; ++at)
                if (contentOf(at->second) == content)
                    return references_[image] = references_[at->second];
        if (!content.empty()) byContent_.emplace(hash, image);
        char name[RT_NAME_SIZE] = {};
        rt_image_interface(image, RT_GET | RT_IMAGE_NAME, name, RT_END);
        return references_[image] = addImage(name, encodedImageOf(image));
    }

    // The reference of a procedural texture baked into an image; textures
    // of the same values are baked once.
    std::string bakedReference(rt_texture2d *texture) {
        const std::string key = texture2dKey(texture);
        auto found = baked_.find(key);
        if (found != baked_.end()) return found->second;
        return baked_[key] = addImage("baked_" + std::to_string(baked_.size() + 1),
                                      {bakedPng(texture, bakeSize_), "png"});
    }

    // Puts the image into the file or beside it; its reference ("" for an
    // image without bytes).
    std::string addImage(const std::string &name, EncodedImage encoded) {
        std::string reference;
        if (!encoded.bytes.empty()) {
            const std::string &bytes = encoded.bytes;
            if (embedsImages(formatId_)) {
                auto texture = std::make_unique<aiTexture>();
                texture->mWidth = unsigned(bytes.size());
                texture->mHeight = 0;
                std::snprintf(texture->achFormatHint, sizeof texture->achFormatHint, "%s",
                              encoded.extension.c_str());
                texture->pcData =
                    new aiTexel[(bytes.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
                std::memcpy(texture->pcData, bytes.data(), bytes.size());
                texture->mFilename = std::string(name) + "." + encoded.extension;
                reference = std::string("*").append(std::to_string(textures_.size()));
                textures_.push_back(std::move(texture));
            } else {
                const std::filesystem::path out(output_);
                const std::string stem = out.stem().string() + "_" + safeFileName(name);
                std::string file = stem + "." + encoded.extension;
                for (int n = 1; usedFiles_.count(file); ++n)
                    file = stem + "." + std::to_string(n) + "." + encoded.extension;
                usedFiles_.insert(file);
                sideFiles_.emplace_back((out.parent_path() / file).string(),
                                        std::move(encoded.bytes));
                reference = file;
            }
        }
        return reference;
    }

    // Size, format and pixels of an image ("" without pixels).
    static std::string contentOf(rt_image *image) {
        unsigned char *pixels = nullptr;
        int32_t size[3] = {};
        rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_WIDTH,
                           &size[0], RT_GET | RT_IMAGE_HEIGHT, &size[1], RT_GET | RT_IMAGE_FORMAT,
                           &size[2], RT_END);
        if (!pixels || size[0] <= 0 || size[1] <= 0) return "";
        const uint64_t bytes = uint64_t(size[0]) * uint64_t(size[1]) *
                               (size[2] == RT_IMAGE_RGBA  ? 4
                                : size[2] == RT_IMAGE_RGB ? 3
                                                          : 1);
        if (bytes > kMaxImageBytes) return "";
        std::string content(reinterpret_cast<const char *>(size), sizeof size);
        return content.append(reinterpret_cast<const char *>(pixels), size_t(bytes));
    }

    unsigned materialFor(HostShape &shape, const std::string &stamp, const std::string &texture) {
        const std::array<uint8_t, 3> colour = shapeDisplayColour(shape);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour[0], colour[1], colour[2]);
        const std::string key = stamp + "\n" + hex + "\n" + texture;
        auto found = materialIndex_.find(key);
        if (found != materialIndex_.end()) return found->second;
        std::string name = stamp.empty() ? std::string("colour_") + hex : stamp;
        for (int n = 1; usedMaterialNames_.count(name); ++n)
            name = (stamp.empty() ? std::string("colour_") + hex : stamp) + "_" + std::to_string(n);
        usedMaterialNames_.insert(name);
        materials_.push_back(newMaterial(name, colour, texture));
        return materialIndex_[key] = unsigned(materials_.size() - 1);
    }

    static std::unique_ptr<aiMaterial> newMaterial(const std::string &name,
                                                   const std::array<uint8_t, 3> &colour,
                                                   const std::string &texture) {
        auto material = std::make_unique<aiMaterial>();
        aiString text(name);
        material->AddProperty(&text, AI_MATKEY_NAME);
        const aiColor4D diffuse(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
        material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
        if (!texture.empty()) {
            aiString path(texture);
            material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
            // Coordinates past 0..1 repeat the image (repeat counts, seams).
            const int wrap = aiTextureMapMode_Wrap;
            material->AddProperty(&wrap, 1, AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0));
            material->AddProperty(&wrap, 1, AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0));
        }
        return material;
    }

    std::string output_;
    std::string formatId_;
    int32_t bakeSize_;
    bool triangles_;
    rt_scene *library_;
    std::vector<MeshPtr> meshes_;
    std::vector<std::unique_ptr<aiMaterial>> materials_;
    std::vector<std::unique_ptr<aiTexture>> textures_;
    std::map<std::string, unsigned> materialIndex_;
    std::set<std::string> usedMaterialNames_;
    std::set<std::string> usedNodeNames_;
    std::map<rt_image *, std::string> references_;
    std::map<std::string, std::string> baked_;     // references of baked textures, by their key
    std::multimap<size_t, rt_image *> byContent_;  // images written, by their content's hash
    std::set<std::string> usedFiles_;
    std::map<std::string, int> nextSuffix_;  // per wanted node name, the last suffix given
    std::vector<std::pair<std::string, std::string>> sideFiles_;
};

}  // namespace

void writeInterchangeFile(const std::string &path, const std::string &extension,
                          const std::optional<std::vector<HostShape *>> &shapes, bool quiet,
                          int32_t bakeSize) {
    const std::string id = exporterFor(extension);
    if (id.empty()) fail(path + ": no exporter writes " + extension);
    SceneWriter writer(path, id, bakeSize);
    const size_t imagesBefore = standin::imageProblems().size();
    const long failuresBefore = standin::allocationFailures();
    BuiltScene built{writer.build(shapes ? *shapes : standin::topLevel())};
    aiScene *scene = built.scene.get();
    // Images that could not be loaded are written without pixels, as the
    // filters' exports write them, and said so; memory running short (for an
    // image or a mesh) fails the output before anything is written.
    const std::vector<standin::ImageProblem> images = standin::imageProblems();
    for (size_t i = imagesBefore; i < images.size(); ++i)
        report("warning: image \"" + images[i].image + "\": cannot read " + images[i].path +
               " (written without pixels)");
    if (standin::allocationFailures() != failuresBefore) fail(path + ": out of memory");
    // A forced format writes to a name that ends in its extension.
    const bool forced = lowered(std::filesystem::path(path).extension().string()) != extension;
    const std::string name = forced ? path + extension : path;
    // glTF is written here (gltf_write.h); all or nothing: the images, the
    // .bin of a .gltf, the output.
    if (id == "gltf2" || id == "glb2") {
        writeGltf(*scene, path, name, id == "glb2", writer.sideFiles());
        return;
    }

    // Other formats: the library writes, in a child process, through a file
    // system of ours that keeps every file in memory; each is then written
    // whole beside the output, and the output itself last.
    ExportedFiles exported = exportSceneApart(*scene, id, path, name, extension, quiet);
    if (!exported.done) {
        const std::string &problem = exported.problem;
        if (problem.empty() && scene->mNumMeshes == 0)
            fail(path + ": nothing to write: no visible shape has faces, and the " + id +
                 " exporter writes no empty scene");
        fail(path + ": " + (problem.empty() ? "the " + id + " exporter failed" : problem));
    }
    auto &files = exported.files;
    auto main = files.find(name);
    if (main == files.end()) fail(path + ": the " + id + " exporter wrote nothing");
    // All or nothing: the images, the library's other files, the output.
    std::vector<std::pair<std::string, std::string>> written = writer.sideFiles();
    for (auto &[file, bytes] : files)
        if (file != name) written.emplace_back(file, std::move(bytes));
    written.emplace_back(path, std::move(main->second));
    if (std::string problem = writeFilesTogether(written); !problem.empty()) fail(problem);
}

}  // namespace filterhost
