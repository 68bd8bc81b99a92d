// compact_form_test.cpp -- the reader of the compact form a read scene
// crosses back from the child in: a scene comes back whole, and bytes cut
// short, changed or out of place are a damaged result, never a fault (the
// sanitizer and valgrind runs watch the reads).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "interchange_isolated.h"
#include "sandbox.h"
#include "session.h"

namespace {

namespace sandbox = filterhost::sandbox;

// A scene with what the form holds: two meshes (one with normals,
// coordinates and colours, faces of 3 and 4 corners), a material, an
// embedded texture and a node below the root.
const aiScene &sampleScene() {
    static const aiScene *scene = [] {
        static const char obj[] =
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
            "o first\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/1/1\n"
            "o second\nf 1 2 3 4\n";
        Assimp::Importer importer;
        EXPECT_NE(importer.ReadFileFromMemory(obj, sizeof obj - 1, 0, "obj"), nullptr)
            << importer.GetErrorString();
        aiScene *copy = importer.GetOrphanedScene();
        aiMesh &first = *copy->mMeshes[0];
        first.mColors[0] = new aiColor4D[first.mNumVertices];
        for (unsigned v = 0; v < first.mNumVertices; ++v) first.mColors[0][v] = {0.5f, 0, 1, 1};
        auto *texture = new aiTexture;
        texture->mWidth = 2;
        texture->mHeight = 1;
        texture->pcData = new aiTexel[2]{{1, 2, 3, 4}, {5, 6, 7, 8}};
        texture->mFilename.Set("tex.png");
        copy->mTextures = new aiTexture *[1] { texture };
        copy->mNumTextures = 1;
        return copy;
    }();
    return *scene;
}

sandbox::Bytes encoded() {
    sandbox::HeldResult result;
    filterhost::encodeReadScene(result, sampleScene());
    return result.take();
}

// The message of the failure to decode, or "" when it decoded.
std::string decodeFailure(const sandbox::Bytes &bytes) {
    try {
        filterhost::decodeReadScene(bytes, "m.obj");
    } catch (const filterhost::CommandFailure &failure) {
        return failure.message;
    }
    return "";
}

TEST(CompactForm, AReadSceneComesBackWhole) {
    const aiScene &sent = sampleScene();
    const std::shared_ptr<const aiScene> got = filterhost::decodeReadScene(encoded(), "m.obj");
    ASSERT_EQ(got->mNumMeshes, sent.mNumMeshes);
    for (unsigned m = 0; m < sent.mNumMeshes; ++m) {
        const aiMesh &a = *sent.mMeshes[m], &b = *got->mMeshes[m];
        ASSERT_EQ(b.mNumVertices, a.mNumVertices);
        EXPECT_EQ(std::memcmp(b.mVertices, a.mVertices, a.mNumVertices * 12), 0);
        EXPECT_EQ(b.mNormals != nullptr, a.mNormals != nullptr);
        EXPECT_EQ(b.mTextureCoords[0] != nullptr, a.mTextureCoords[0] != nullptr);
        EXPECT_EQ(b.mColors[0] != nullptr, a.mColors[0] != nullptr);
        ASSERT_EQ(b.mNumFaces, a.mNumFaces);
        for (unsigned f = 0; f < a.mNumFaces; ++f) {
            ASSERT_EQ(b.mFaces[f].mNumIndices, a.mFaces[f].mNumIndices);
            EXPECT_EQ(std::memcmp(b.mFaces[f].mIndices, a.mFaces[f].mIndices,
                                  a.mFaces[f].mNumIndices * 4),
                      0);
        }
    }
    EXPECT_EQ(got->mMeshes[0]->mColors[0][2].r, 0.5f);
    ASSERT_EQ(got->mNumTextures, 1u);
    EXPECT_EQ(got->mTextures[0]->pcData[1].r, 7);
    EXPECT_EQ(got->mNumMaterials, sent.mNumMaterials);
    ASSERT_NE(got->mRootNode, nullptr);
    EXPECT_EQ(got->mRootNode->mNumChildren, sent.mRootNode->mNumChildren);
}

TEST(CompactForm, BytesCutShortChangedOrOutOfPlaceAreADamagedResult) {
    const sandbox::Bytes whole = encoded();
    const std::string bytes(whole.view());
    // Every length short of the whole.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::string message = decodeFailure(sandbox::Bytes(bytes.substr(0, size)));
        EXPECT_EQ(message.rfind("m.obj: the reader's result is damaged at byte ", 0), 0u)
            << size << ": " << message;
    }
    // Every byte changed: decoded or refused, never read out of bounds.
    for (size_t at = 0; at < bytes.size(); ++at)
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string changed = bytes;
            changed[at] = char(changed[at] ^ flip);
            const std::string message = decodeFailure(sandbox::Bytes(changed));
            EXPECT_TRUE(message.empty() || message.find("m.obj: ") == 0) << at << ": " << message;
        }
    // Arrays that do not lie at a multiple of 4 are refused, not read.
    std::string shifted = "x" + bytes;
    const sandbox::Bytes moved(shifted.data() + 1, bytes.size(), nullptr);
    EXPECT_NE(decodeFailure(moved), "");
}

}  // namespace
