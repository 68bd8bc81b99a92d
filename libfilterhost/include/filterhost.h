/*
 * filterhost.h -- the C interface of libfilterhost: read a scene from a file
 * of any format filterhost reads, walk its shapes, write shapes to a file of
 * any format it writes, convert one file into another.
 *
 * Every call returns an exit class, the status the filterhost command would
 * exit with (FILTERHOST_OK, FILTERHOST_FAILED, FILTERHOST_USAGE), and leaves
 * the lines the command would print on standard error (without the
 * "filterhost: " prefix), warnings included, for filterhost_messages() on
 * the calling thread.  Nothing is printed and no exception leaves the
 * library.  Calls may come from any thread; they run one at a time, since
 * the host scene they work in is one per process.
 */
#ifndef FILTERHOST_H
#define FILTERHOST_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define FILTERHOST_API __attribute__((visibility("default")))
#else
#define FILTERHOST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Exit classes, as the command's exit statuses. */
#define FILTERHOST_OK 0 /* done (there may be warnings) */
#define FILTERHOST_FAILED \
    1 /* the file could not be read or written, is damaged, memory ran short, ... */
#define FILTERHOST_USAGE \
    2 /* a file kind no filter or Assimp format reads or writes, an output that is an input, ... */

/* Shape kinds. */
#define FILTERHOST_SHAPE_MESH 0
#define FILTERHOST_SHAPE_PATCH 1
#define FILTERHOST_SHAPE_GROUP 2
#define FILTERHOST_SHAPE_OTHER 3

/* The common options of the command; a null pointer, or a null member,
 * takes the default. */
typedef struct filterhost_options {
    const char *plugins; /* plug-in folder; default $FILTERHOST_PLUGINS, else
                            lib/filterhost/plugins of the library's prefix */
    const char *from;    /* --from EXT: read the input as this format */
    const char *to;      /* --to EXT: write the output as this format */
} filterhost_options;

typedef struct filterhost_scene filterhost_scene;
typedef struct filterhost_shape filterhost_shape;

/* The library's version ("0.1.0"). */
FILTERHOST_API const char *filterhost_version(void);

/* The messages of the calling thread's last call, one line each ending in
 * "\n" ("" when there were none); valid until its next call. */
FILTERHOST_API const char *filterhost_messages(void);

/* Reads `path` (a scene document, a filter's format, an Assimp format) into
 * a new scene.  On FILTERHOST_OK *scene is the scene, to be released with
 * filterhost_scene_free; otherwise *scene is NULL.  A file read only in part
 * is a failure, as for `filterhost convert`. */
FILTERHOST_API int filterhost_read(const char *path, const filterhost_options *options,
                                   filterhost_scene **scene);

/* Writes the scene's shapes to `path` in the format of its extension (or
 * options->to), whole or not at all. */
FILTERHOST_API int filterhost_write(const filterhost_scene *scene, const char *path,
                                    const filterhost_options *options);

/* `filterhost convert INPUT OUTPUT`: everything the formats keep (materials
 * and textures included) goes across. */
FILTERHOST_API int filterhost_convert(const char *input, const char *output,
                                      const filterhost_options *options);

/* A new empty scene (NULL when memory ran short); shapes are added with
 * filterhost_scene_add_mesh. */
FILTERHOST_API filterhost_scene *filterhost_scene_new(void);
FILTERHOST_API void filterhost_scene_free(filterhost_scene *scene);

/* Adds a top-level mesh: `vertex_count` vertices of 3 floats each; faces
 * given as `face_count` sizes and the vertex indices of all faces one after
 * the other.  `colour` (3 bytes, red, green, blue) and `material` may be
 * NULL.  FILTERHOST_USAGE when an index is out of range or a count is
 * beyond what one shape of a document may hold (2^24 vertices, 2^24 face
 * sizes and indices in all); the scene is then unchanged. */
FILTERHOST_API int filterhost_scene_add_mesh(filterhost_scene *scene, const char *name,
                                             const float *vertices, size_t vertex_count,
                                             const uint32_t *face_sizes, size_t face_count,
                                             const int32_t *face_indices, const uint8_t *colour,
                                             const char *material);

/* The top-level shapes, in scene order. */
FILTERHOST_API size_t filterhost_scene_shape_count(const filterhost_scene *scene);
FILTERHOST_API const filterhost_shape *filterhost_scene_shape(const filterhost_scene *scene,
                                                              size_t index);

/* A shape's fields; the pointers live as long as the scene. */
FILTERHOST_API const char *filterhost_shape_name(const filterhost_shape *shape);
FILTERHOST_API int filterhost_shape_kind(const filterhost_shape *shape);
/* 1 and the colour in rgb[0..2] when the shape has one, else 0. */
FILTERHOST_API int filterhost_shape_colour(const filterhost_shape *shape, uint8_t rgb[3]);
/* The material's name, "" when none. */
FILTERHOST_API const char *filterhost_shape_material(const filterhost_shape *shape);
/* Vertices: 3 floats each (x, y, z). */
FILTERHOST_API size_t filterhost_shape_vertex_count(const filterhost_shape *shape);
FILTERHOST_API const float *filterhost_shape_vertices(const filterhost_shape *shape);
/* Faces: face i has face_sizes[i] corners, its indices following those of
 * the faces before it in face_indices (face_index_count in all). */
FILTERHOST_API size_t filterhost_shape_face_count(const filterhost_shape *shape);
FILTERHOST_API const uint32_t *filterhost_shape_face_sizes(const filterhost_shape *shape);
FILTERHOST_API size_t filterhost_shape_face_index_count(const filterhost_shape *shape);
FILTERHOST_API const int32_t *filterhost_shape_face_indices(const filterhost_shape *shape);
/* A group's children. */
FILTERHOST_API size_t filterhost_shape_child_count(const filterhost_shape *shape);
FILTERHOST_API const filterhost_shape *filterhost_shape_child(const filterhost_shape *shape,
                                                              size_t index);

#ifdef __cplusplus
}
#endif

#endif /* FILTERHOST_H */
