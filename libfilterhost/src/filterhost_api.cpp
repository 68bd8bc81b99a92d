// filterhost_api.cpp -- libfilterhost: the C interface over the steps the
// filterhost command takes (scene_files.h, scene_host.h), in a session of
// its own for each call.
#include "filterhost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "output_guard.h"
#include "scene_data.h"
#include "scene_files.h"
#include "scene_host.h"
#include "session.h"

// The caller's view of one shape, opaque in the header. Faces are two flat arrays, so the
// accessors can hand out plain C pointers into the vectors without building anything.
struct filterhost_shape {
    std::string name;
    int kind = FILTERHOST_SHAPE_MESH;
    bool hasColour = false;
    uint8_t colour[3] = {0, 0, 0};
    std::string material;
    std::vector<float> vertices;
    std::vector<uint32_t> faceSizes;
    std::vector<int32_t> faceIndices;
    // Children are held by value, so freeing a scene frees the whole tree. A vector member of the
    // still incomplete type is allowed since C++17.
    std::vector<filterhost_shape> children;
};

// Holds each top-level shape twice: data.shapes[i] and shapes[i] describe the same shape. Whatever
// adds to one must add to the other, or the caller walks something other than what
// filterhost_write puts out.
struct filterhost_scene {
    filterhost::SceneData data;            // what is written
    std::vector<filterhost_shape> shapes;  // what the caller walks
};

namespace {

using filterhost::CommandFailure;
using filterhost::ShapeData;

// The host scene is one per process: calls take turns.
std::mutex gCallMutex;
// Shared by all threads, so it is touched only while runCall holds gCallMutex; collectLine takes
// no lock of its own.
std::string gCollected;              // the running call's lines
// Per thread, so a call on another thread cannot replace the text behind a pointer
// filterhost_messages() gave out here.
thread_local std::string tMessages;  // the thread's last call's lines

void collectLine(const std::string &line) {
    gCollected += line;
    gCollected += '\n';
}

// The folder of the plug-ins beside this library: the install layout's
// relative path from the library's folder (FILTERHOST_PLUGINS_FROM_LIBRARY).
std::string libraryPluginFolder() {
    // dladdr is given the address of a function in this library and so finds the file the library
    // was loaded from, not the program using it. If that fails, the result is an empty string.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&filterhost_version), &info) || !info.dli_fname) return "";
    std::filesystem::path library = std::filesystem::absolute(info.dli_fname);
    // lexically_normal folds ".." steps as text only; it neither follows symbolic links nor checks
    // that the folder exists.
    return (library.parent_path() / FILTERHOST_PLUGINS_FROM_LIBRARY).lexically_normal().string();
}

void applyOptions(filterhost::Session &session, const filterhost_options *options) {
    session.quiet = true;
    // Order of precedence: the caller's folder, then FILTERHOST_PLUGINS, then the folder beside
    // the library. A variable set but empty counts as unset; one with a value leaves pluginOption
    // untouched.
    if (options && options->plugins)
        session.pluginOption = options->plugins;
    else if (const char *variable = std::getenv("FILTERHOST_PLUGINS"); !variable || !*variable)
        session.pluginOption = libraryPluginFolder();
    if (options && options->from) session.fromFormat = options->from;
    if (options && options->to) session.toFormat = options->to;
}

// Runs one call: its lines collected, its failures turned into the exit
// class, nothing thrown out.
template <typename Step>
int runCall(const filterhost_options *options, Step step) {
    // Held to the end of the function, since the host scene, the report sink and gCollected are
    // all shared by the process.
    std::lock_guard<std::mutex> lock(gCallMutex);
    gCollected.clear();
    filterhost::setReportSink(collectLine);
    int status = FILTERHOST_OK;
    try {
        filterhost::Session session;
        applyOptions(session, options);
        // The inner try catches the expected failures, which carry their own exit class, while the
        // session still exists. Anything else, including an exception thrown while reporting here,
        // reaches the outer handlers, after the session has been destroyed; those also remove
        // temporary files and give FILTERHOST_FAILED.
        try {
            step(session);
        } catch (const CommandFailure &failure) {
            if (!failure.message.empty()) filterhost::report(failure.message);
            status = failure.status;
        }
    } catch (const std::bad_alloc &) {
        filterhost::removeTemporaryFiles();
        filterhost::report("out of memory");
        status = FILTERHOST_FAILED;
    } catch (const std::exception &error) {
        filterhost::removeTemporaryFiles();
        filterhost::report(std::string("unexpected failure: ") + error.what());
        status = FILTERHOST_FAILED;
    } catch (...) {
        filterhost::removeTemporaryFiles();
        filterhost::report("unexpected failure");
        status = FILTERHOST_FAILED;
    }
    filterhost::setReportSink(nullptr);
    try {
        // Copied while the lock is still held, because the next call clears gCollected. If the
        // copy runs out of memory the messages are lost but the status stands.
        tMessages = gCollected;
    } catch (...) {
        tMessages.clear();
    }
    return status;
}

// Simple returns (a null argument, a bad index) set the messages too.
int refuse(const char *message) {
    // Building the text may itself throw, and no exception may pass the C interface; the caller
    // then gets the status with no message. No lock is needed, as only this thread's messages
    // change.
    try {
        tMessages = std::string(message) + "\n";
    } catch (...) {
        tMessages.clear();
    }
    return FILTERHOST_USAGE;
}

// Names the shape in the message, for example: shape "Box": vertex index out of range. A null name
// shows as empty quotes.
int refuseShape(const char *name, const char *problem) {
    try {
        tMessages = std::string("shape \"") + (name ? name : "") + "\": " + problem + "\n";
    } catch (...) {
        tMessages.clear();
    }
    return FILTERHOST_USAGE;
}

// The order of the tests decides when several bits are set: a status with both the group and the
// mesh bit is a group. With none of the three bits the kind is FILTERHOST_SHAPE_OTHER.
int kindOf(uint32_t status) {
    if (status & HOST_STATUS_GROUP) return FILTERHOST_SHAPE_GROUP;
    if (status & HOST_STATUS_PATCH) return FILTERHOST_SHAPE_PATCH;
    if (status & HOST_STATUS_MESH) return FILTERHOST_SHAPE_MESH;
    return FILTERHOST_SHAPE_OTHER;
}

// The two places that know how ShapeData holds its faces.
void flattenFaces(const ShapeData &data, std::vector<uint32_t> &sizes,
                  std::vector<int32_t> &indices) {
    // Faces (0,1,2) and (0,2,3,4) become sizes 3,4 and indices 0,1,2,0,2,3,4. Face boundaries are
    // found only by adding up the sizes.
    sizes.reserve(data.faces.size());
    indices.reserve(data.faces.corners());
    for (filterhost::FaceList::Face face : data.faces) {
        sizes.push_back(static_cast<uint32_t>(face.size()));
        indices.insert(indices.end(), face.begin(), face.end());
    }
}

// The reverse of flattenFaces. It checks nothing: checkMesh must have accepted the same arrays
// first, which also bounds the sum of the sizes.
void setFaces(ShapeData &data, const uint32_t *sizes, size_t count, const int32_t *indices) {
    size_t corners = 0;
    for (size_t f = 0; f < count; ++f) corners += sizes[f];
    data.faces.reserve(count, corners);
    for (size_t f = 0; f < count; ++f) {
        data.faces.add(filterhost::FaceList::Face(indices, sizes[f]));
        indices += sizes[f];
    }
}

// Makes a deep copy, calling itself for each child, so the view keeps no pointer into the
// ShapeData and stays valid when that is moved or destroyed.
filterhost_shape viewOf(const ShapeData &data) {
    filterhost_shape shape;
    shape.name = data.name;
    shape.kind = kindOf(data.status);
    if (data.colour) {
        shape.hasColour = true;
        std::memcpy(shape.colour, data.colour->data(), 3);
    }
    shape.material = data.material;
    shape.vertices = data.vertices;
    flattenFaces(data, shape.faceSizes, shape.faceIndices);
    for (const ShapeData &child : data.children) shape.children.push_back(viewOf(child));
    return shape;
}

// Returns the problem as a fixed string, or null when the mesh is acceptable; only then is
// indexCount fit for use. The counts are tested before the arrays are walked.
const char *checkMesh(size_t vertexCount, const uint32_t *faceSizes, size_t faceCount,
                      const int32_t *faceIndices, size_t &indexCount) {
    if (vertexCount > size_t(filterhost::kMaxCount)) return "too many vertices (at most 16777216)";
    if (faceCount > size_t(filterhost::kMaxCount)) return "too many faces (at most 16777216)";
    int64_t words = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        // Each face costs one word for its size plus one per corner. Six quads take 6 + 24 = 30
        // words, leaving indexCount 24; triangles take 4 words, so at most 4194304 fit. Testing
        // the limit at every face keeps the 64-bit sum far from overflow.
        words += 1 + int64_t(faceSizes[f]);
        if (words > filterhost::kMaxCount) return "too many face corners (at most 16777216 in all)";
    }
    indexCount = size_t(words) - faceCount;
    // A null index array is accepted when there are no corners at all, that is, no faces or only
    // faces of size 0.
    if (indexCount > 0 && !faceIndices) return "no face indices given";
    // With 4 vertices the indices 0 to 3 pass. Negative ones are refused before the cast to
    // size_t, and with no vertices every index is refused.
    for (size_t i = 0; i < indexCount; ++i)
        if (faceIndices[i] < 0 || size_t(faceIndices[i]) >= vertexCount)
            return "vertex index out of range";
    return nullptr;
}

}  // namespace

extern "C" {

const char *filterhost_version(void) { return FILTERHOST_VERSION; }

const char *filterhost_messages(void) { return tMessages.c_str(); }

int filterhost_read(const char *path, const filterhost_options *options, filterhost_scene **scene) {
    // Without a place for the result nothing can be done; otherwise *scene is nulled before any
    // other check, so each later failure leaves it null.
    if (!scene) return refuse("filterhost_read: no place for the scene");
    *scene = nullptr;
    if (!path) return refuse("filterhost_read: no path");
    filterhost_scene *result = nullptr;
    int status = runCall(options, [&](filterhost::Session &session) {
        std::vector<std::string> inputs{path};
        filterhost::checkFileKinds(session, inputs, nullptr);
        filterhost::readInputs(session, inputs, filterhost::PartialInput::Fail);
        // The unique_ptr frees the half-built scene if capturing or copying throws. Release is the
        // last step, so result is set only once the scene is complete.
        auto read = std::make_unique<filterhost_scene>();
        read->data = filterhost::captureHostScene();
        for (const ShapeData &shape : read->data.shapes) read->shapes.push_back(viewOf(shape));
        result = read.release();
    });
    // Ownership passes to the caller only on success; on failure result is usually null, and
    // deleting null does nothing.
    if (status == FILTERHOST_OK)
        *scene = result;
    else
        delete result;
    return status;
}

int filterhost_write(const filterhost_scene *scene, const char *path,
                     const filterhost_options *options) {
    if (!scene || !path) return refuse("filterhost_write: no scene or no path");
    // The file kinds are checked before the host scene is built. The path is copied inside the
    // step so that running out of memory there is caught by runCall.
    return runCall(options, [&](filterhost::Session &session) {
        const std::string output = path;
        filterhost::checkFileKinds(session, {}, &output);
        // Builds from data, not from the views in shapes.
        filterhost::buildHostScene(scene->data);
        filterhost::writeOutput(session, output, std::nullopt);
    });
}

int filterhost_convert(const char *input, const char *output, const filterhost_options *options) {
    if (!input || !output) return refuse("filterhost_convert: no input or no output");
    // The host scene goes straight from reading to writing, with no captureHostScene and
    // buildHostScene between, so the result is not limited to what SceneData holds.
    return runCall(options, [&](filterhost::Session &session) {
        const std::vector<std::string> inputs{input};
        const std::string out = output;
        filterhost::checkFileKinds(session, inputs, &out);
        filterhost::readInputs(session, inputs, filterhost::PartialInput::Fail);
        filterhost::writeOutput(session, out, std::nullopt);
    });
}

filterhost_scene *filterhost_scene_new(void) { return new (std::nothrow) filterhost_scene(); }

void filterhost_scene_free(filterhost_scene *scene) { delete scene; }

int filterhost_scene_add_mesh(filterhost_scene *scene, const char *name, const float *vertices,
                              size_t vertex_count, const uint32_t *face_sizes, size_t face_count,
                              const int32_t *face_indices, const uint8_t *colour,
                              const char *material) {
    if (!scene) return refuse("filterhost_scene_add_mesh: no scene");
    if ((vertex_count > 0 && !vertices) || (face_count > 0 && !face_sizes))
        return refuse("filterhost_scene_add_mesh: no vertices or no face sizes given");
    size_t indexCount = 0;
    if (const char *problem =
            checkMesh(vertex_count, face_sizes, face_count, face_indices, indexCount))
        return refuseShape(name, problem);
    // All copies are made in locals before the scene is touched, so a failure up to that point
    // leaves it unchanged.
    try {
        ShapeData data;
        data.name = name ? name : "";
        data.status = HOST_STATUS_MESH;
        if (colour) data.colour = std::array<uint8_t, 3>{colour[0], colour[1], colour[2]};
        data.material = material ? material : "";
        // With no vertices the pointer may be null; the range is then empty.
        data.vertices.assign(vertices, vertices + 3 * vertex_count);
        setFaces(data, face_sizes, face_count, face_indices);
        // The view must be made before data is moved from on the next line.
        filterhost_shape view = viewOf(data);
        scene->data.shapes.push_back(std::move(data));
        try {
            scene->shapes.push_back(std::move(view));
        } catch (...) {
            // Takes the shape back out when its view could not be stored, so both lists keep the
            // same length and order.
            scene->data.shapes.pop_back();
            throw;
        }
    } catch (...) {
        tMessages = "out of memory\n";
        return FILTERHOST_FAILED;
    }
    // Success also clears the messages, so text from an earlier call is not taken for this one's.
    tMessages.clear();
    return FILTERHOST_OK;
}

// This and the accessors below take no lock and leave the thread's messages alone. They accept
// null, giving a neutral value such as 0, an empty string or a null pointer.
size_t filterhost_scene_shape_count(const filterhost_scene *scene) {
    return scene ? scene->shapes.size() : 0;
}

// An index past the end gives null rather than an error status.
const filterhost_shape *filterhost_scene_shape(const filterhost_scene *scene, size_t index) {
    return scene && index < scene->shapes.size() ? &scene->shapes[index] : nullptr;
}

const char *filterhost_shape_name(const filterhost_shape *shape) {
    return shape ? shape->name.c_str() : "";
}

int filterhost_shape_kind(const filterhost_shape *shape) {
    return shape ? shape->kind : FILTERHOST_SHAPE_OTHER;
}

int filterhost_shape_colour(const filterhost_shape *shape, uint8_t rgb[3]) {
    if (!shape || !shape->hasColour) return 0;
    // rgb may be null when the caller only asks whether there is a colour; without a colour rgb is
    // left as it was.
    if (rgb) std::memcpy(rgb, shape->colour, 3);
    return 1;
}

const char *filterhost_shape_material(const filterhost_shape *shape) {
    return shape ? shape->material.c_str() : "";
}

size_t filterhost_shape_vertex_count(const filterhost_shape *shape) {
    // Counts points, not floats: 12 stored floats are 4 vertices.
    return shape ? shape->vertices.size() / 3 : 0;
}

const float *filterhost_shape_vertices(const filterhost_shape *shape) {
    return shape ? shape->vertices.data() : nullptr;
}

size_t filterhost_shape_face_count(const filterhost_shape *shape) {
    return shape ? shape->faceSizes.size() : 0;
}

const uint32_t *filterhost_shape_face_sizes(const filterhost_shape *shape) {
    return shape ? shape->faceSizes.data() : nullptr;
}

size_t filterhost_shape_face_index_count(const filterhost_shape *shape) {
    return shape ? shape->faceIndices.size() : 0;
}

const int32_t *filterhost_shape_face_indices(const filterhost_shape *shape) {
    return shape ? shape->faceIndices.data() : nullptr;
}

size_t filterhost_shape_child_count(const filterhost_shape *shape) {
    return shape ? shape->children.size() : 0;
}

// The child lies inside its parent's vector and belongs to the scene; the caller does not free it.
const filterhost_shape *filterhost_shape_child(const filterhost_shape *shape, size_t index) {
    return shape && index < shape->children.size() ? &shape->children[index] : nullptr;
}

}  // extern "C"
