// scene_host.cpp -- scene records into host shapes and host shapes into
// scene records.
//
// Host shapes are read defensively: a plug-in may have built a face list
// whose counts disagree, and the walk must stay inside the blocks the shape
// holds.
#include "scene_host.h"

#include <algorithm>

#include "host/standin.h"

namespace filterhost {
namespace {

HostShape *buildShape(const ShapeData &data) {
    HostShape *shape = standin::newShape(data.status, data.name);
    shape->smoothing = data.smoothing;
    for (int i = 0; i < 3; ++i) shape->shapePosition[i] = data.position[i];
    if (data.colour) {
        for (int i = 0; i < 3; ++i) shape->shapeColour[i] = (*data.colour)[i];
        shape->hasColour = 1;
    }
    if (!data.vertices.empty() || !data.faces.empty())
        standin::setMesh(shape, data.vertices, data.faces.ends(), data.faces.indices());
    if (!data.pairWords.empty()) standin::setPairs(shape, data.pairWords);
    if (data.patch)
        standin::setPatch(shape, data.patch->nu, data.patch->nv, data.patch->uKnots,
                          data.patch->vKnots, data.patch->points);
    shape->shapeParam1 = data.param1;
    shape->shapeParam2 = data.param2;
    if (data.render)
        standin::setRender(shape, data.render->colour[0], data.render->colour[1],
                           data.render->colour[2], data.render->angle);
    if (!data.material.empty()) standin::setMaterialStamp(shape, data.material);
    // The members are linked on from the last one: appending each through
    // the host walks the list from its start (a step per earlier member).
    // The group is new and not yet in the scene, so linking is all there is.
    HostShape *last = nullptr;
    for (const ShapeData &child : data.children) {
        HostShape *member = buildShape(child);
        if (!last) {
            standin::appendChild(shape, member);
        } else if (member) {
            member->nextSibling = nullptr;
            last->nextSibling = member;
        }
        if (member) last = member;
    }
    return shape;
}

// The faces are those of the face list up to the first whose corner count
// is negative or runs past the list; with CountsOnly they are only counted.
void captureMesh(const HostShape &shape, ShapeData &data, CaptureArrays arrays) {
    const bool whole = arrays == CaptureArrays::Whole;
    const size_t vertices = shape.vertices && shape.vertexCount > 0 ? size_t(shape.vertexCount) : 0;
    if (whole && vertices > 0) data.vertices.assign(shape.vertices, shape.vertices + vertices * 3);
    size_t counted = 0;
    if (shape.faceList && shape.faceListLength > 0) {
        int64_t at = 0;
        const int64_t length = shape.faceListLength;
        const size_t faces = size_t(std::clamp<int64_t>(shape.faceCount, 0, length));
        if (whole) data.faces.reserve(faces, size_t(length) - faces);
        for (int32_t f = 0; f < shape.faceCount && at < length; ++f) {
            int32_t corners = shape.faceList[at++];
            if (corners < 0 || corners > length - at) break;
            if (whole) data.faces.add(FaceList::Face(shape.faceList + at, size_t(corners)));
            at += corners;
            ++counted;
        }
    }
    if (!whole) data.meshCounts = std::array<size_t, 2>{vertices, counted};
}

void capturePatch(const HostShape &shape, ShapeData &data) {
    const PatchRecord *record = shape.patch;
    // A patch may have no control points in one direction (counts of 0);
    // its knots are still kept.
    if (!record || record->nu < 0 || record->nv < 0 || record->ku <= 0 || record->kv <= 0 ||
        !record->uKnots || !record->vKnots || !record->points || !record->weights)
        return;
    PatchData patch;
    patch.nu = record->nu;
    patch.nv = record->nv;
    patch.uKnots.assign(record->uKnots, record->uKnots + record->ku);
    patch.vKnots.assign(record->vKnots, record->vKnots + record->kv);
    patch.points.reserve(size_t(record->nu) * size_t(record->nv) * 4);
    for (int32_t i = 0; i < record->nu; ++i)
        for (int32_t j = 0; j < record->nv; ++j) {
            const float *point = record->points[i] + int64_t{j} * 3;
            patch.points.insert(patch.points.end(),
                                {point[0], point[1], point[2], float(record->weights[i][j])});
        }
    data.patch = std::move(patch);
}

}  // namespace

void buildHostScene(const SceneData &scene) {
    if (scene.view) {
        HostView view = standin::view();
        for (int i = 0; i < 3; ++i) {
            view.eye[i] = (*scene.view)[0][i];
            view.target[i] = (*scene.view)[1][i];
            view.up[i] = (*scene.view)[2][i];
        }
        standin::setView(view);
    }
    for (const ShapeData &data : scene.shapes) standin::appendTopLevel(buildShape(data));
}

ShapeData captureShape(const HostShape &shape, int depth, CaptureArrays arrays) {
    ShapeData data;
    data.name = shape.shapeName ? shape.shapeName : "";
    data.status = shape.status;
    data.smoothing = shape.smoothing;
    for (int i = 0; i < 3; ++i) data.position[i] = shape.shapePosition[i];
    if (shape.hasColour)
        data.colour = std::array<uint8_t, 3>{shape.shapeColour[0], shape.shapeColour[1],
                                             shape.shapeColour[2]};
    if (auto render = standin::render(&shape)) {
        RenderData values;
        for (int i = 0; i < 3; ++i) values.colour[i] = render->colour[i];
        values.angle = render->angle;
        data.render = values;
    }
    data.material = standin::materialStamp(&shape);
    data.param1 = shape.shapeParam1;
    data.param2 = shape.shapeParam2;
    if (shape.status & HOST_STATUS_GROUP) {
        // Children deeper than a document may hold are left out rather than
        // walked without end (a host scene could even hold a cycle).
        int64_t siblings = 0;
        if (depth < kMaxGroupDepth)
            for (const HostShape *child = shape.firstChild; child && siblings < kMaxCount;
                 child = child->nextSibling, ++siblings)
                data.children.push_back(captureShape(*child, depth + 1, arrays));
        return data;
    }
    if (shape.status & HOST_STATUS_PATCH) {
        capturePatch(shape, data);
        return data;
    }
    captureMesh(shape, data, arrays);
    data.pairWords = standin::pairs(&shape);
    return data;
}

SceneData captureHostScene() {
    SceneData scene = captureHostView();
    for (HostShape *shape : standin::topLevel()) scene.shapes.push_back(captureShape(*shape));
    return scene;
}

SceneData captureHostView() {
    SceneData scene;
    HostView view = standin::view();
    scene.view =
        std::array<std::array<float, 3>, 3>{{{view.eye[0], view.eye[1], view.eye[2]},
                                             {view.target[0], view.target[1], view.target[2]},
                                             {view.up[0], view.up[1], view.up[2]}}};
    return scene;
}

}  // namespace filterhost
