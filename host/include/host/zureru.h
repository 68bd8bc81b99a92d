/*
 * zureru.h -- the host's general library as the plug-ins call it: memory,
 * arrays, scene access, alerts and errors, the wait dialog, paths, geometry
 * generation and shape building, byte-order conversion.
 *
 * Host blocks: Alloc/AllocSafe blocks, arrays and texts handed out by the
 * host all go back through Free (FreeSafe for AllocSafe blocks), never a
 * null one.  Alloc and AllocSafe return a block of the size asked, also for
 * a size of 0 (a valid block that can be freed), and null when the memory
 * cannot be had; its contents are not promised (the stand-in zero-fills
 * them in its normal mode and fills them with a pattern when strict).
 *
 * Arrays: a handle points at the array's first entry (a run of pointers);
 * the host keeps the length in front of it.  arrayAddEntry may move the
 * array and returns the handle to use from then on.
 */
#ifndef HOST_ZURERU_H
#define HOST_ZURERU_H

#include "host/api.h"
#include "host/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Memory. */
HOST_API void *Alloc(int32_t count, int32_t size);
HOST_API void *Realloc(void *block, int32_t newSize);
HOST_API void Free(void *block);
HOST_API void *AllocSafe(int32_t count, int32_t size);
HOST_API void FreeSafe(void *block);

/* Arrays of pointers. */
HOST_API int32_t arraySize(void *array);
HOST_API void *arrayCopy(void *array);
HOST_API void *arrayAddEntry(void *array, void *item);

/* The scene's top-level shapes, not owned by the caller. */
HOST_API HostShape **winGetScene(void);

/* Errors, alerts and the wait dialog. */
HOST_API void errSetError(int32_t error);
HOST_API extern int32_t (*_ARUN_alrtAlert)(int32_t message);
HOST_API const char *msgAddTempMessage(const char *text);
HOST_API extern void (*_ARUN_InitWait)(const char *message);
HOST_API extern void (*_ARUN_DoWait)(int32_t step);
HOST_API extern void (*_ARUN_CloseWait)(void);

/* The host path in the platform's native form, for opening a file.  Only
 * that is promised: the result may be the path itself converted in place
 * (the stand-in's normal mode) or a new buffer of the host's, good until
 * the next conversion (its strict mode); use the result. */
HOST_API char *UnixPath2MsDOSPath(char *path);

/* Geometry generation: the shape's polygon mesh with every vertex passed
 * through `transform`; null when the shape has no mesh to give. */
HOST_API GeneratedMesh *Generate_New(HostShape *shape, int32_t options, HostTransformFn transform);
HOST_API void Generate_Close(GeneratedMesh *mesh);

/* Shape building (import). */
HOST_API HostShape *Init_GEN3D(int32_t kind, int32_t flags);
HOST_API void Cree_aretes_forme(HostShape *shape);
HOST_API void Project_GEN3D(HostShape *shape);
HOST_API void dataSetGEN3DStatus(HostShape *shape, uint32_t bits, int32_t on);
HOST_API void CreatePatchTopo(HostShape *shape);

/* Byte order: Reverse_write copies count items of size bytes into the
 * buffer that __dosBuf points to (grown as needed, so read __dosBuf after
 * the call), each item byte-reversed.  Reverse_read reverses in place the
 * items of a read whose item count the caller stored in __dosRes (at most
 * `count` of them). */
HOST_API void Reverse_write(const void *data, int32_t count, int32_t size);
HOST_API void Reverse_read(void *data, int32_t count, int32_t size);
HOST_API extern void *__dosBuf;
HOST_API extern int32_t __dosRes;

/* The current target context and window. */
HOST_API extern HostTargetContext *gTargetContext;
HOST_API extern HostWindow *gWindow;

/* The name of the shape's material (stamp codes 'rnd ', 'shad'), or null.
 * The text belongs to the host. */
HOST_API const char *stampGetData(HostShape *shape, int32_t code, int32_t subCode);

#ifdef __cplusplus
}
#endif

#endif /* HOST_ZURERU_H */
