// interchange_write.cpp -- the host scene into a file that Assimp writes.
//
//   - every visible shape with geometry becomes a node with one mesh: mesh
//     shapes with their polygons, patches through the host's tessellation
//     (both as the host's Generate_New gives them); groups become nodes
//     holding their children; hidden shapes and everything below them are
//     left out, as the filters leave them out; node names are made unique
//     (".1", ".2", ...);
//   - each shape's colour (its render colour, else its own colour, else the
//     host's grey 204) and material name make a material; a shape whose
//     library material holds an image texture (the first image mapping)
//     gets texture coordinates projected along the mapping's U and V axes
//     over the shape's extent (times the repeats), and the image goes into
//     the file (.glb) or beside it as a PNG file;
//   - formats that hold triangles only get each polygon as a fan of
//     triangles from its first corner (the library's own triangulation
//     step writes past its buffers on some polygons).
#include "interchange.h"
#include "interchange_support.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <assimp/Exporter.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb_image_write.h>

#include "file_output.h"
#include "host/standin.h"
#include "host/zureru.h"
#include "scene_data.h"
#include "session.h"

namespace filterhost {
namespace {

constexpr uint8_t kDefaultGrey = 204; // the host's colour for a black shape

// The exporter of an extension: the first the library lists for it.
std::string exporterFor(const std::string &extension)
{
    Assimp::Exporter exporter;
    for (size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
        const aiExportFormatDesc *d = exporter.GetExportFormatDescription(i);
        if (d && d->fileExtension && std::string(".").append(lowered(d->fileExtension)) == extension)
            return d->id;
    }
    return "";
}

bool keepsPolygons(const std::string &id)
{
    static const std::set<std::string> ids = {"obj", "objnomtl", "ply", "plyb", "collada",
                                              "x3d", "assbin", "assxml", "assjson"};
    return ids.count(id) > 0;
}

bool embedsImages(const std::string &id)
{
    return id == "glb2" || id == "glb";
}

std::string safeFileName(const std::string &name)
{
    std::string out;
    for (unsigned char c : name)
        out += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
    return out.empty() ? "image" : out;
}

void appendBytes(void *context, void *data, int size)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), size_t(size));
}

struct ImageTexture {
    rt_image *image = nullptr;
    float origin[3] = {};
    float axisU[3] = {1, 0, 0};
    float axisV[3] = {0, 1, 0};
    float repeat[2] = {1, 1};
};

// The first image mapping of the shape's material whose image has (or
// loads) pixels.
std::optional<ImageTexture> imageTextureOf(rt_scene *library, const std::string &materialName)
{
    rt_material *material = rt_material_find(library, materialName.c_str());
    if (!material)
        return std::nullopt;
    const int count = rt_material_texture_count(material);
    for (int position = 1; position <= count; ++position) {
        rt_mapping *mapping = rt_texture_mapping(rt_material_texture(material, position));
        if (!mapping || rt_mapping_texture2d(mapping))
            continue;
        char name[RT_NAME_SIZE] = {};
        ImageTexture texture;
        rt_mapping_interface(mapping, RT_GET | RT_MAPPING_IMAGE_NAME, name,
                             RT_GET | RT_MAPPING_ORIGIN, texture.origin, RT_GET | RT_MAPPING_AXIS_U,
                             texture.axisU, RT_GET | RT_MAPPING_AXIS_V, texture.axisV,
                             RT_GET | RT_MAPPING_REPEAT_U, &texture.repeat[0],
                             RT_GET | RT_MAPPING_REPEAT_V, &texture.repeat[1], RT_END);
        rt_image *image = rt_image_find(library, name);
        if (!image)
            continue;
        unsigned char *pixels = nullptr;
        rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_END);
        if (!pixels && rt_image_load(image) != 0)
            continue;
        texture.image = image;
        return texture;
    }
    return std::nullopt;
}

// The image as PNG bytes ("" when it has no pixels to give).
std::string pngOf(rt_image *image)
{
    unsigned char *pixels = nullptr;
    int32_t width = 0, height = 0, format = 0;
    rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_WIDTH, &width,
                       RT_GET | RT_IMAGE_HEIGHT, &height, RT_GET | RT_IMAGE_FORMAT, &format,
                       RT_END);
    if (!pixels || width <= 0 || height <= 0 ||
        uint64_t(width) * uint64_t(height) * 4 > kMaxImageBytes)
        return "";
    const int components = format == RT_IMAGE_RGBA ? 4 : format == RT_IMAGE_RGB ? 3 : 1;
    std::vector<unsigned char> expanded;
    if (format == RT_IMAGE_INDEXED) {
        unsigned char palette[256][4] = {};
        rt_image_interface(image, RT_GET | RT_IMAGE_PALETTE, &palette[0][0], RT_END);
        expanded.resize(size_t(width) * size_t(height) * 3);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            for (int c = 0; c < 3; ++c)
                expanded[i * 3 + size_t(c)] = palette[pixels[i]][c];
    }
    std::string bytes;
    const int written =
        expanded.empty()
            ? stbi_write_png_to_func(appendBytes, &bytes, width, height, components, pixels,
                                     width * components)
            : stbi_write_png_to_func(appendBytes, &bytes, width, height, 3, expanded.data(),
                                     width * 3);
    return written ? bytes : "";
}

float dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class SceneWriter {
public:
    SceneWriter(std::string output, std::string formatId)
        : output_(std::move(output)), formatId_(std::move(formatId)),
          triangles_(!keepsPolygons(formatId_)), library_(librarySceneOrFail())
    {
    }

    std::unique_ptr<aiScene> build(const std::vector<HostShape *> &shapes)
    {
        auto root = std::make_unique<aiNode>(
            std::filesystem::path(output_).stem().string());
        std::vector<aiNode *> children;
        for (HostShape *shape : shapes)
            if (aiNode *node = nodeFor(*shape, 1))
                children.push_back(node);
        attachChildren(*root, children);
        auto scene = std::make_unique<aiScene>();
        // Vertices are shared between faces, but the scene is not marked
        // non-verbose: the library's step that would then unshare them
        // assumes triangles and writes past its buffers on polygons.
        scene->mRootNode = root.release();
        if (materials_.empty()) // every exporter expects at least one
            materials_.push_back(newMaterial("default", {kDefaultGrey, kDefaultGrey, kDefaultGrey},
                                             ""));
        scene->mNumMeshes = unsigned(meshes_.size());
        scene->mMeshes = new aiMesh *[meshes_.size()];
        for (size_t i = 0; i < meshes_.size(); ++i)
            scene->mMeshes[i] = meshes_[i].release();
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
    const std::vector<std::pair<std::string, std::string>> &sideFiles() const
    {
        return sideFiles_;
    }

private:
    static void attachChildren(aiNode &parent, const std::vector<aiNode *> &children)
    {
        if (children.empty())
            return;
        parent.mNumChildren = unsigned(children.size());
        parent.mChildren = new aiNode *[children.size()];
        for (size_t i = 0; i < children.size(); ++i) {
            parent.mChildren[i] = children[i];
            children[i]->mParent = &parent;
        }
    }

    aiNode *nodeFor(HostShape &shape, int depth)
    {
        if (shape.status & HOST_STATUS_HIDDEN)
            return nullptr;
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
                    if (aiNode *built = nodeFor(*child, depth + 1))
                        children.push_back(built);
            attachChildren(*node, children);
            return node.release();
        }
        GeneratedMesh *generated = Generate_New(&shape, 0, nullptr);
        if (!generated)
            return nullptr;
        std::unique_ptr<aiMesh> mesh = meshOf(shape, *generated, name);
        Generate_Close(generated);
        if (!mesh)
            return nullptr;
        auto node = std::make_unique<aiNode>(name);
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{unsigned(meshes_.size())};
        meshes_.push_back(std::move(mesh));
        return node.release();
    }

    // Several formats find nodes by name (OBJ joins groups of one name), so
    // a name that is taken gets ".1", ".2", ...
    std::string uniqueNodeName(const std::string &wanted)
    {
        const std::string base = wanted.empty() ? "Shape" : wanted;
        std::string name = base;
        for (int n = 1; !usedNodeNames_.insert(name).second; ++n)
            name = base + "." + std::to_string(n);
        return name;
    }

    std::unique_ptr<aiMesh> meshOf(HostShape &shape, const GeneratedMesh &generated,
                                   const std::string &name)
    {
        const int32_t vertexCount = generated.vertices ? generated.vertexCount : 0;
        if (vertexCount <= 0 || !generated.faceList)
            return nullptr;
        // The words of each face's corners, face after face, and where each
        // face ends among them.
        std::vector<int64_t> words;
        std::vector<size_t> ends;
        int64_t at = 0;
        const int64_t length = generated.faceListLength;
        for (int32_t f = 0; f < generated.faceCount && at < length; ++f) {
            const int32_t corners = generated.faceList[at++];
            if (corners < 0 || corners > length - at)
                break;
            bool inside = corners >= 3;
            for (int32_t k = 0; k < corners && inside; ++k)
                inside = generated.faceList[at + k] >= 0 &&
                         generated.faceList[at + k] < vertexCount;
            if (inside && triangles_) {
                for (int32_t k = 1; k + 1 < corners; ++k) {
                    words.insert(words.end(), {at, at + k, at + k + 1});
                    ends.push_back(words.size());
                }
            } else if (inside) {
                for (int32_t k = 0; k < corners; ++k)
                    words.push_back(at + k);
                ends.push_back(words.size());
            }
            at += corners;
        }
        if (ends.empty())
            return nullptr;
        auto mesh = std::make_unique<aiMesh>();
        mesh->mName = name;
        mesh->mNumVertices = unsigned(vertexCount);
        mesh->mVertices = new aiVector3D[size_t(vertexCount)];
        for (int32_t i = 0; i < vertexCount; ++i)
            mesh->mVertices[i] = aiVector3D(generated.vertices[i * 3], generated.vertices[i * 3 + 1],
                                            generated.vertices[i * 3 + 2]);
        mesh->mNumFaces = unsigned(ends.size());
        mesh->mFaces = new aiFace[ends.size()];
        for (size_t f = 0; f < ends.size(); ++f) {
            aiFace &face = mesh->mFaces[f];
            const size_t start = f == 0 ? 0 : ends[f - 1];
            face.mNumIndices = unsigned(ends[f] - start);
            face.mIndices = new unsigned[face.mNumIndices];
            for (unsigned k = 0; k < face.mNumIndices; ++k)
                face.mIndices[k] = unsigned(generated.faceList[words[start + k]]);
            mesh->mPrimitiveTypes |=
                face.mNumIndices == 3 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
        }
        const std::string stamp = standin::materialStamp(&shape);
        std::optional<ImageTexture> texture;
        if (!stamp.empty())
            texture = imageTextureOf(library_, stamp);
        std::string reference;
        if (texture) {
            reference = imageReference(texture->image);
            if (!reference.empty())
                projectCoordinates(*mesh, *texture);
        }
        mesh->mMaterialIndex = materialFor(shape, stamp, reference);
        return mesh;
    }

    static void projectCoordinates(aiMesh &mesh, const ImageTexture &texture)
    {
        float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
        std::vector<std::array<float, 2>> st(mesh.mNumVertices);
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            const float p[3] = {mesh.mVertices[i].x - texture.origin[0],
                                mesh.mVertices[i].y - texture.origin[1],
                                mesh.mVertices[i].z - texture.origin[2]};
            st[i] = {dot(p, texture.axisU), dot(p, texture.axisV)};
            for (int k = 0; k < 2; ++k) {
                low[k] = std::min(low[k], st[i][k]);
                high[k] = std::max(high[k], st[i][k]);
            }
        }
        mesh.mTextureCoords[0] = new aiVector3D[mesh.mNumVertices];
        mesh.mNumUVComponents[0] = 2;
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            aiVector3D &uv = mesh.mTextureCoords[0][i];
            for (int k = 0; k < 2; ++k) {
                const float span = high[k] - low[k];
                const float repeat = texture.repeat[k] >= 1.0f ? texture.repeat[k] : 1.0f;
                const float value = span > 0.0f && std::isfinite(span)
                                        ? (st[i][k] - low[k]) / span * repeat
                                        : 0.0f;
                (k == 0 ? uv.x : uv.y) = std::isfinite(value) ? value : 0.0f;
            }
            uv.z = 0.0f;
        }
    }

    // The path a material gives for the image: "*N" for an embedded one,
    // else the name of the PNG file beside the output.  "" when the image
    // has no pixels to give.
    std::string imageReference(rt_image *image)
    {
        auto found = references_.find(image);
        if (found != references_.end())
            return found->second;
        // Images of the same pixels (one per shape, as a VOR file brings
        // them back) are written once.
        const std::string content = contentOf(image);
        const size_t hash = std::hash<std::string>{}(content);
        if (!content.empty())
            for (auto [at, end] = byContent_.equal_range(hash); at != end; ++at)
                if (contentOf(at->second) == content)
                    return references_[image] = references_[at->second];
        if (!content.empty())
            byContent_.emplace(hash, image);
        std::string png = pngOf(image);
        std::string reference;
        if (!png.empty()) {
            char name[RT_NAME_SIZE] = {};
            rt_image_interface(image, RT_GET | RT_IMAGE_NAME, name, RT_END);
            if (embedsImages(formatId_)) {
                auto texture = std::make_unique<aiTexture>();
                texture->mWidth = unsigned(png.size());
                texture->mHeight = 0;
                std::snprintf(texture->achFormatHint, sizeof texture->achFormatHint, "png");
                texture->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
                std::memcpy(texture->pcData, png.data(), png.size());
                texture->mFilename = std::string(name) + ".png";
                reference = std::string("*").append(std::to_string(textures_.size()));
                textures_.push_back(std::move(texture));
            } else {
                const std::filesystem::path out(output_);
                std::string file = out.stem().string() + "_" + safeFileName(name) + ".png";
                for (int n = 1; usedFiles_.count(file); ++n)
                    file = out.stem().string() + "_" + safeFileName(name) + "." +
                           std::to_string(n) + ".png";
                usedFiles_.insert(file);
                sideFiles_.emplace_back((out.parent_path() / file).string(), std::move(png));
                reference = file;
            }
        }
        return references_[image] = reference;
    }

    // Size, format and pixels of an image ("" without pixels).
    static std::string contentOf(rt_image *image)
    {
        unsigned char *pixels = nullptr;
        int32_t size[3] = {};
        rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_WIDTH,
                           &size[0], RT_GET | RT_IMAGE_HEIGHT, &size[1], RT_GET | RT_IMAGE_FORMAT,
                           &size[2], RT_END);
        if (!pixels || size[0] <= 0 || size[1] <= 0)
            return "";
        const uint64_t bytes = uint64_t(size[0]) * uint64_t(size[1]) *
                               (size[2] == RT_IMAGE_RGBA ? 4 : size[2] == RT_IMAGE_RGB ? 3 : 1);
        if (bytes > kMaxImageBytes)
            return "";
        std::string content(reinterpret_cast<const char *>(size), sizeof size);
        return content.append(reinterpret_cast<const char *>(pixels), size_t(bytes));
    }

    unsigned materialFor(HostShape &shape, const std::string &stamp, const std::string &texture)
    {
        std::array<uint8_t, 3> colour{kDefaultGrey, kDefaultGrey, kDefaultGrey};
        if (auto render = standin::render(&shape)) {
            for (int i = 0; i < 3; ++i) {
                const float c = render->colour[i];
                colour[i] = !(c > 0.0f) ? 0 : c >= 255.0f ? 255 : uint8_t(std::lround(c));
            }
        } else if (shape.hasColour &&
                   (shape.shapeColour[0] | shape.shapeColour[1] | shape.shapeColour[2]) != 0) {
            colour = {shape.shapeColour[0], shape.shapeColour[1], shape.shapeColour[2]};
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour[0], colour[1], colour[2]);
        const std::string key = stamp + "\n" + hex + "\n" + texture;
        auto found = materialIndex_.find(key);
        if (found != materialIndex_.end())
            return found->second;
        std::string name = stamp.empty() ? std::string("colour_") + hex : stamp;
        for (int n = 1; usedMaterialNames_.count(name); ++n)
            name = (stamp.empty() ? std::string("colour_") + hex : stamp) + "_" + std::to_string(n);
        usedMaterialNames_.insert(name);
        materials_.push_back(newMaterial(name, colour, texture));
        return materialIndex_[key] = unsigned(materials_.size() - 1);
    }

    static std::unique_ptr<aiMaterial> newMaterial(const std::string &name,
                                                   const std::array<uint8_t, 3> &colour,
                                                   const std::string &texture)
    {
        auto material = std::make_unique<aiMaterial>();
        aiString text(name);
        material->AddProperty(&text, AI_MATKEY_NAME);
        const aiColor4D diffuse(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
        material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
        if (!texture.empty()) {
            aiString path(texture);
            material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        return material;
    }

    std::string output_;
    std::string formatId_;
    bool triangles_;
    rt_scene *library_;
    std::vector<std::unique_ptr<aiMesh>> meshes_;
    std::vector<std::unique_ptr<aiMaterial>> materials_;
    std::vector<std::unique_ptr<aiTexture>> textures_;
    std::map<std::string, unsigned> materialIndex_;
    std::set<std::string> usedMaterialNames_;
    std::set<std::string> usedNodeNames_;
    std::map<rt_image *, std::string> references_;
    std::multimap<size_t, rt_image *> byContent_; // images written, by their content's hash
    std::set<std::string> usedFiles_;
    std::vector<std::pair<std::string, std::string>> sideFiles_;
};

// A glTF asset with one empty node: the library's exporter writes an empty
// buffer for a scene without meshes, which glTF does not allow.
std::string emptyGltf(bool binary)
{
    std::string json = R"({"asset":{"version":"2.0","generator":"filterhost"},)"
                       R"("scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"root"}]})";
    if (!binary)
        return json + "\n";
    while (json.size() % 4 != 0)
        json += ' ';
    std::string glb;
    auto word = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            glb += char((value >> shift) & 0xFF);
    };
    glb += "glTF";
    word(2);
    word(uint32_t(12 + 8 + json.size()));
    word(uint32_t(json.size()));
    glb += "JSON";
    return glb + json;
}

void writeCaptured(const std::string &path, const std::string &bytes)
{
    if (std::string problem = writeFileSafely(path, bytes); !problem.empty())
        fail("cannot write " + path + ": " + problem);
}

} // namespace

void writeInterchangeFile(const std::string &path, const std::string &extension,
                          const std::optional<std::vector<HostShape *>> &shapes, bool quiet)
{
    const std::string id = exporterFor(extension);
    if (id.empty())
        fail(path + ": no exporter writes " + extension);
    SceneWriter writer(path, id);
    std::unique_ptr<aiScene> scene = writer.build(shapes ? *shapes : standin::topLevel());
    if (scene->mNumMeshes == 0 && (id == "gltf2" || id == "glb2")) {
        writeCaptured(path, emptyGltf(id == "glb2"));
        return;
    }

    // The library writes through a file system of ours that keeps every
    // file in memory; each is then written whole beside the output, and the
    // output itself last.
    Assimp::Exporter exporter;
    auto *capture = new CaptureFileSystem;
    exporter.SetIOHandler(capture);
    exporter.SetProgressHandler(new ProgressBar("Writing " + path, quiet));
    // A forced format writes to a name that ends in its extension.
    const bool forced = lowered(std::filesystem::path(path).extension().string()) != extension;
    const std::string name = forced ? path + extension : path;
    if (exporter.Export(scene.get(), id, name, 0) != aiReturn_SUCCESS) {
        const std::string problem = exporter.GetErrorString();
        if (problem.empty() && scene->mNumMeshes == 0)
            fail(path + ": nothing to write: no visible shape has faces, and the " + id +
                 " exporter writes no empty scene");
        fail(path + ": " + (problem.empty() ? "the " + id + " exporter failed" : problem));
    }
    auto &files = capture->files();
    auto main = files.find(name);
    if (main == files.end())
        fail(path + ": the " + id + " exporter wrote nothing");
    for (const auto &[file, bytes] : writer.sideFiles())
        writeCaptured(file, bytes);
    for (const auto &[file, bytes] : files)
        if (file != name)
            writeCaptured(file, bytes);
    writeCaptured(path, main->second);
}

} // namespace filterhost
