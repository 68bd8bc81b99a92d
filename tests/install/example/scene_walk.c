/* scene_walk.c -- a program outside the tree built against the installed
 * libfilterhost: reads a file of any readable format, prints its shapes,
 * writes them to a file of any writable format.
 *   scene_walk IN OUT */
#include <stdio.h>

#include <filterhost.h>

static void print_shape(const filterhost_shape *shape, int depth) {
    uint8_t rgb[3];
    printf("%*s%s: kind %d, %zu vertices, %zu faces", depth * 2, "", filterhost_shape_name(shape),
           filterhost_shape_kind(shape), filterhost_shape_vertex_count(shape),
           filterhost_shape_face_count(shape));
    if (filterhost_shape_colour(shape, rgb)) printf(", colour %d %d %d", rgb[0], rgb[1], rgb[2]);
    if (*filterhost_shape_material(shape))
        printf(", material %s", filterhost_shape_material(shape));
    printf("\n");
    for (size_t i = 0; i < filterhost_shape_child_count(shape); ++i)
        print_shape(filterhost_shape_child(shape, i), depth + 1);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: scene_walk IN OUT\n");
        return 2;
    }
    filterhost_scene *scene = NULL;
    int status = filterhost_read(argv[1], NULL, &scene);
    fputs(filterhost_messages(), stderr);
    if (status != FILTERHOST_OK) return status;
    printf("libfilterhost %s\n", filterhost_version());
    for (size_t i = 0; i < filterhost_scene_shape_count(scene); ++i)
        print_shape(filterhost_scene_shape(scene, i), 0);
    status = filterhost_write(scene, argv[2], NULL);
    fputs(filterhost_messages(), stderr);
    filterhost_scene_free(scene);
    return status;
}
