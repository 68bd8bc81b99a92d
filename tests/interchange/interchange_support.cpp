// interchange_support.cpp -- counts, filterhost runs and the validator.
#include "interchange_support.h"

#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <tuple>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

std::ostream &operator<<(std::ostream &out, const Counts &counts)
{
    return out << counts.shapes << " shapes, " << counts.vertices << " vertices, "
               << counts.faces << " faces";
}

namespace {

void addShapes(const nlohmann::json &shapes, Counts &counts)
{
    for (const auto &shape : shapes) {
        if (shape.contains("children"))
            addShapes(shape["children"], counts);
        if (shape.contains("faces") && !shape["faces"].empty()) {
            ++counts.shapes;
            counts.faces += int64_t(shape["faces"].size());
            counts.vertices += shape.contains("vertices") ? int64_t(shape["vertices"].size()) : 0;
        }
    }
}

void addNode(const aiScene &scene, const aiNode &node, const aiMatrix4x4 &parent, Counts &counts)
{
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh &mesh = *scene.mMeshes[node.mMeshes[m]];
        std::set<std::tuple<float, float, float>> positions;
        int64_t faces = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices < 3)
                continue;
            ++faces;
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const aiVector3D p = transform * mesh.mVertices[face.mIndices[k]];
                positions.insert({p.x + 0.0f, p.y + 0.0f, p.z + 0.0f});
            }
        }
        if (faces > 0) {
            ++counts.shapes;
            counts.faces += faces;
            counts.vertices += int64_t(positions.size());
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        addNode(scene, *node.mChildren[c], transform, counts);
}

std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

Counts countsOf(const nlohmann::json &document)
{
    Counts counts;
    if (document.contains("shapes"))
        addShapes(document["shapes"], counts);
    return counts;
}

std::optional<Counts> assimpCounts(const std::string &path, std::string *error)
{
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, 0);
    if (!scene || !scene->mRootNode) {
        if (error)
            *error = importer.GetErrorString();
        return std::nullopt;
    }
    Counts counts;
    addNode(*scene, *scene->mRootNode, aiMatrix4x4(), counts);
    return counts;
}

ProgramResult filterhost(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "--quiet");
    return runFilterhostProgram(arguments);
}

nlohmann::json sceneOf(const std::vector<std::string> &inputs, std::string *error)
{
    std::vector<std::string> arguments{"info", "--json"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    ProgramResult result = filterhost(arguments);
    if (error)
        *error = result.err;
    if (result.status != 0)
        return nullptr;
    return nlohmann::json::parse(result.out, nullptr, false);
}

std::string validatorFolder()
{
    const std::string folder = FILTERHOST_GLTF_VALIDATOR_DIR;
    if (std::strlen(FILTERHOST_NODE) == 0 ||
        !std::filesystem::exists(folder + "/node_modules/gltf-validator"))
        return "";
    return folder;
}

Validation validateGltf(const std::vector<std::string> &files)
{
    std::string command = "GLTF_VALIDATOR_DIR=" + quoted(validatorFolder()) + " " +
                          quoted(FILTERHOST_NODE) + " " +
                          quoted(std::string(FILTERHOST_SOURCE_DIR) + "/scripts/gltf-validate.js");
    for (const std::string &file : files)
        command += " " + quoted(file);
    command += " 2>&1";
    Validation validation;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t got;
        while ((got = fread(block, 1, sizeof block, pipe)) > 0)
            validation.report.append(block, got);
        validation.passed = pclose(pipe) == 0;
    }
    return validation;
}
