/*
 * types.h -- records that the host libraries (zureru, rizodova) share with
 * the filter plug-ins.
 *
 * The plug-ins read and write the fields named here directly; everything the
 * host keeps besides (edges, bounds, pairs, render parameters, material
 * stamps) lives behind the opaque `host` pointer of each shape.  All
 * multi-word values are in machine order; the file formats' byte order is
 * the plug-ins' business.
 */
#ifndef HOST_TYPES_H
#define HOST_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Shape status bits (fixed by the host). */
#define HOST_STATUS_HIDDEN 0x4u       /* shape and everything below it left out */
#define HOST_STATUS_GENERATED 0x1000u /* geometry generated, nothing written */
#define HOST_STATUS_MESH 0x2000u      /* mesh-kind geometry shape */
#define HOST_STATUS_GROUP 0x10000u    /* group: only its children count */
#define HOST_STATUS_PATCH 0x20000u    /* patch (with MESH: a NURBS patch) */
#define HOST_STATUS_SMOOTHED 0x40000u /* smoothed shape */

/* Smoothing record of a shape: bit 0x20 of `flags` says that `value`
 * holds the smoothing value to carry in files. */
#define HOST_SMOOTHING_HAS_VALUE 0x20u
typedef struct HostSmoothing {
    uint8_t flags;
    int32_t value;
} HostSmoothing;

/*
 * Patch record of a NURBS patch shape.  The import allocates every part with
 * Alloc; the host releases them with the shape:
 *   uKnots[ku], vKnots[kv]           doubles
 *   weights[nu + 1]                  row i -> the nv weights of u index i,
 *                                    all rows in one block of nu*nv doubles
 *                                    (weights[0] is the block, weights[nu]
 *                                    points just past it)
 *   points[nu + 1]                   row i -> the nv points (x, y, z floats)
 *                                    of u index i, one block of nu*nv*3
 *                                    floats (points[0] is the block)
 */
typedef struct PatchRecord {
    int32_t degreeU; /* ku - nu - 1 */
    int32_t degreeV; /* kv - nv - 1 */
    int32_t nu;
    int32_t nv;
    int32_t ku;
    int32_t kv;
    double *uKnots;
    double *vKnots;
    double **weights;
    float **points;
    int32_t last; /* always 0 */
} PatchRecord;

/* Points the rows of a patch record into one block of weights and one of
 * control points: row i (0 to nu; row nu is where the blocks end) starts
 * i * nv weights and i * nv * 3 coordinates into its block.  The host's
 * tessellation takes patches laid out so.  nu and nv must be set. */
static inline void patchLayOutRows(PatchRecord *patch, double *weightBlock, float *pointBlock) {
    for (int32_t i = 0; i <= patch->nu; ++i) {
        patch->weights[i] = weightBlock + (int64_t)i * patch->nv;
        patch->points[i] = pointBlock + (int64_t)i * patch->nv * 3;
    }
}

struct HostShapePrivate;

/*
 * A host shape.  Meshes keep `vertices` (3 floats per vertex), `faceList`
 * (for each face its corner count n, then n zero-based vertex indices;
 * `faceListLength` words in all) and `vertexRecords` (20 bytes per vertex,
 * filled by Project_GEN3D).  Blocks stored in these fields come from Alloc
 * and belong to the shape from then on.
 */
typedef struct HostShape {
    uint32_t status;
    struct HostShape *firstChild;  /* groups: first member */
    struct HostShape *nextSibling; /* next member of the same group */
    HostSmoothing smoothing;
    int32_t shapeParam1;
    int32_t shapeParam2;
    PatchRecord *patch; /* patches only, else null */
    int32_t vertexCount;
    int32_t faceCount;
    int32_t faceListLength; /* words in faceList */
    float *vertices;
    int32_t *faceList;
    void *vertexRecords;
    char *shapeName; /* NUL-terminated, may be null */
    float shapePosition[3];
    uint8_t shapeColour[3]; /* red, green, blue */
    int32_t hasColour;
    struct HostShapePrivate *host; /* the host's own data */
} HostShape;

/* Polygon data that Generate_New returns for one shape, vertices already in
 * file space.  Released with Generate_Close. */
typedef struct GeneratedMesh {
    int32_t vertexCount;
    float *vertices; /* 3 floats per vertex */
    int32_t faceCount;
    int32_t *faceList;      /* packed as in HostShape */
    int32_t faceListLength; /* words in faceList */
    int32_t pairCount;
    int32_t *pairList; /* two words per pair */
} GeneratedMesh;

/* The current view: three consecutive 3-float vectors. */
typedef struct HostView {
    float eye[3];
    float target[3];
    float up[3];
    float fieldOfView; /* degrees; not carried by any filter */
} HostView;

/* The current target context; its first word identifies it. */
typedef struct HostTargetContext {
    int32_t identifier;
} HostTargetContext;

struct rt_scene;

/* The host's current window record. */
typedef struct HostWindow {
    int32_t identifier;
    struct rt_scene *materialLibrary; /* the scene's material library, or null */
} HostWindow;

/* Scene-to-file transform, applied in place to one 3-float vector. */
typedef void (*HostTransformFn)(float *vector, int32_t mode);

/* Argument protocol: the list given to toolSHL and its parsed form. */
typedef struct HostArgList HostArgList;
typedef struct HostProtoResult HostProtoResult;

#define HOST_ARG_ARRAY 6 /* a host array of shapes */
#define HOST_ARG_TEXT 7  /* a text */

#ifdef __cplusplus
}
#endif

#endif /* HOST_TYPES_H */
