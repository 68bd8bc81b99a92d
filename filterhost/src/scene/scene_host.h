// scene_host.h -- moves scene records into the host scene and back.
#ifndef FILTERHOST_SCENE_HOST_H
#define FILTERHOST_SCENE_HOST_H

#include "host/types.h"
#include "scene_data.h"

namespace filterhost {

// Appends the scene's shapes to the host scene (groups with their children)
// and, when the scene names a view, makes it the current view.  The records
// must have passed the document reader.
void buildHostScene(const SceneData &scene);

// The host scene as records: the current view and every top-level shape.
SceneData captureHostScene();

// The current view alone (no shapes), for writers that take the shapes one
// at a time.
SceneData captureHostView();

// What of a mesh's arrays a captured record holds: copies of them, or only
// their counts (`ShapeData::meshCounts`, for a description), which spares
// the copy of a large mesh.
enum class CaptureArrays { Whole, CountsOnly };

// One host shape (and, for a group, its children) as a record.
ShapeData captureShape(const HostShape &shape, int depth = 1,
                       CaptureArrays arrays = CaptureArrays::Whole);

}  // namespace filterhost

#endif  // FILTERHOST_SCENE_HOST_H
