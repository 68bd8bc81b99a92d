/*
 * rizodova.h -- the host's command library as the plug-ins call it: the
 * argument protocol, the current view and scene-to-file transform, render
 * parameters, material attachment and the check-in of new shapes.
 *
 * Every entry here is an exported variable holding the function to call;
 * callers go through the variable at each use.
 */
#ifndef HOST_RIZODOVA_H
#define HOST_RIZODOVA_H

#include "host/zureru.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Argument protocol.  protoMatch returns non-zero when `keyword` is present
 * with a value of `type` (HOST_ARG_TEXT: out is a char **, HOST_ARG_ARRAY:
 * out is a HostShape ***); the value stored is a fresh copy that belongs to
 * the caller and is released with Free. */
HOST_API extern HostProtoResult *(*_TRUN_protoGetResult)(HostArgList *args);
HOST_API extern int32_t (*_TRUN_protoMatch)(HostProtoResult *result, const char *keyword,
                                            int32_t type, void *out);
HOST_API extern void (*_TRUN_protoReturn)(void);

/* The current view, and the running filter's scene-to-file transform. */
HOST_API extern void (*_TRUN_Get_current_view)(HostView *view);
HOST_API extern HostTransformFn _TRUN_ctxtTransformIO;

/* Text for the wait dialog, e.g. "Exporting 3 shapes to VOR".  The text
 * belongs to the host. */
HOST_API extern const char *(*_TRUN_extFindRealNameById)(int32_t identifier, int32_t plural,
                                                         int32_t count, int32_t flags);

/* Smoothing for an imported mesh whose shapeParam1 is non-zero. */
HOST_API extern void (*_TRUN_initSmoothedShape)(HostShape *shape);

/* Hands new shapes to the scene (appended as top-level shapes, in order);
 * the caller then frees the array only. */
HOST_API extern void (*_TRUN_CheckInQuiet_Array)(HostShape **shapes);

/* Writes at most 20 words into `params`: words 4 to 6 the render colour
 * (floats, 0 to 255), word 19 an angle in degrees.  Non-zero when the shape
 * has render parameters. */
HOST_API extern int32_t (*_TRUN_rendu_get_basic_params)(HostShape *shape, float *params);

/* The shape and all its members take the named material as their stamp. */
HOST_API extern int32_t (*_TRUN_AttacheMatiereRecurs)(HostShape *shape, const char *material);

#ifdef __cplusplus
}
#endif

#endif /* HOST_RIZODOVA_H */
