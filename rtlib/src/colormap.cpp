/*
 * Colour maps: ordered ramps of (position, colour, alpha, interpolation)
 * entries held in four parallel arrays, the colour-map registry and the
 * sampling that turns a number into a colour.
 */
#include "rt_internal.h"
#include "records_tokens.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* ---- storage --------------------------------------------------------- */

static int allocate_arrays(rt_colormap *colormap, int capacity) {
    colormap->color =
        static_cast<float(*)[3]>(rt_allocate((size_t)capacity, sizeof *colormap->color));
    colormap->position = static_cast<float *>(rt_allocate((size_t)capacity, sizeof(float)));
    colormap->alpha = static_cast<float *>(rt_allocate((size_t)capacity, sizeof(float)));
    colormap->interpolation =
        static_cast<int32_t *>(rt_allocate((size_t)capacity, sizeof(int32_t)));
    colormap->capacity = capacity;
    return colormap->color && colormap->position && colormap->alpha && colormap->interpolation;
}

static void release_arrays(rt_colormap *colormap) {
    rt_release(colormap->color);
    rt_release(colormap->position);
    rt_release(colormap->alpha);
    rt_release(colormap->interpolation);
}

rt_colormap *rt_colormap_new_named(rt_scene *scene, const char *name) {
    rt_colormap *colormap = static_cast<rt_colormap *>(rt_allocate(1, sizeof *colormap));
    if (!colormap) return NULL;
    colormap->scene = scene;
    rt_copy_string(colormap->name, sizeof colormap->name, name);
    if (!allocate_arrays(colormap, RT_COLORMAP_INITIAL_CAPACITY)) {
        release_arrays(colormap);
        rt_release(colormap);
        return NULL;
    }
    return colormap;
}

rt_colormap *rt_colormap_new_copy(rt_scene *scene, const rt_colormap *source) {
    rt_colormap *colormap = rt_colormap_new(scene);
    if (colormap && source) rt_colormap_copy(source, colormap);
    return colormap;
}

rt_colormap *rt_colormap_new(rt_scene *scene) {
    char name[RT_NAME_SIZE];
    rt_next_colormap_name(name);
    return rt_colormap_new_named(scene, name);
}

void rt_colormap_free(rt_colormap **colormap_ref) {
    if (!colormap_ref || !*colormap_ref) return;
    release_arrays(*colormap_ref);
    rt_release(*colormap_ref);
    *colormap_ref = NULL;
}

/* Resizes one array from old_n to new_n entries of size bytes, zeroing the
 * new tail; keeps the old block when the resize fails. */
static void *resize_array(void *block, int old_n, int new_n, size_t size) {
    unsigned char *moved = static_cast<unsigned char *>(rt_resize(block, (size_t)new_n * size));
    if (!moved) return NULL;
    if (new_n > old_n) memset(moved + (size_t)old_n * size, 0, (size_t)(new_n - old_n) * size);
    return moved;
}

/* Never grows past RT_COLORMAP_MAX_ENTRIES entries. */
void rt_colormap_reserve(rt_colormap *colormap, int entries) {
    if (!colormap) return;
    if (entries > RT_COLORMAP_MAX_ENTRIES) entries = RT_COLORMAP_MAX_ENTRIES;
    if (colormap->capacity > entries) return;
    int old_n = colormap->capacity;
    void *color = resize_array(colormap->color, old_n, entries, sizeof *colormap->color);
    if (color) colormap->color = static_cast<float(*)[3]>(color);
    void *position = resize_array(colormap->position, old_n, entries, sizeof(float));
    if (position) colormap->position = static_cast<float *>(position);
    void *alpha = resize_array(colormap->alpha, old_n, entries, sizeof(float));
    if (alpha) colormap->alpha = static_cast<float *>(alpha);
    void *interpolation = resize_array(colormap->interpolation, old_n, entries, sizeof(int32_t));
    if (interpolation) colormap->interpolation = static_cast<int32_t *>(interpolation);
    if (color && position && alpha && interpolation) colormap->capacity = entries;
}

/* Room for one more entry, growing by RT_COLORMAP_INITIAL_CAPACITY. */
static int make_room(rt_colormap *colormap) {
    if (colormap->count >= RT_COLORMAP_MAX_ENTRIES) return 0;
    if (colormap->count + 1 > colormap->capacity)
        rt_colormap_reserve(colormap, colormap->capacity + RT_COLORMAP_INITIAL_CAPACITY);
    return colormap->count < colormap->capacity;
}

/* ---- entries --------------------------------------------------------- */

static void store_entry(rt_colormap *c, int i, const float entry[5], int interpolation) {
    c->position[i] = entry[0];
    c->color[i][0] = entry[1];
    c->color[i][1] = entry[2];
    c->color[i][2] = entry[3];
    c->alpha[i] = entry[4];
    c->interpolation[i] = interpolation;
}

static void move_entry(rt_colormap *c, int to, int from) {
    c->position[to] = c->position[from];
    memcpy(c->color[to], c->color[from], sizeof c->color[to]);
    c->alpha[to] = c->alpha[from];
    c->interpolation[to] = c->interpolation[from];
}

/* The map being sorted, for the comparison qsort calls. */
static const rt_colormap *g_sorting;

static int compare_positions(const void *a, const void *b) {
    float pa = g_sorting->position[*(const int *)a];
    float pb = g_sorting->position[*(const int *)b];
    return pa > pb ? 1 : (pa < pb ? -1 : 0);
}

/* Sorts the entries by ascending position, permuting the four arrays
 * together. */
static void sort_entries(rt_colormap *c) {
    int n = c->count;
    if (n > RT_COLORMAP_MAX_ENTRIES) n = RT_COLORMAP_MAX_ENTRIES;
    if (n < 2) return;
    int order[RT_COLORMAP_MAX_ENTRIES];
    for (int i = 0; i < n; ++i) order[i] = i;
    g_sorting = c;
    qsort(order, (size_t)n, sizeof order[0], compare_positions);
    g_sorting = NULL;
    float position[RT_COLORMAP_MAX_ENTRIES], alpha[RT_COLORMAP_MAX_ENTRIES];
    float color[RT_COLORMAP_MAX_ENTRIES][3];
    int32_t interpolation[RT_COLORMAP_MAX_ENTRIES];
    for (int i = 0; i < n; ++i) {
        position[i] = c->position[order[i]];
        memcpy(color[i], c->color[order[i]], sizeof color[i]);
        alpha[i] = c->alpha[order[i]];
        interpolation[i] = c->interpolation[order[i]];
    }
    memcpy(c->position, position, (size_t)n * sizeof position[0]);
    memcpy(c->color, color, (size_t)n * sizeof color[0]);
    memcpy(c->alpha, alpha, (size_t)n * sizeof alpha[0]);
    memcpy(c->interpolation, interpolation, (size_t)n * sizeof interpolation[0]);
}

static int valid_index(const rt_colormap *c, int index) {
    return c && index >= 0 && index < c->count;
}

int rt_colormap_count(const rt_colormap *colormap) { return colormap ? colormap->count : 0; }

void rt_colormap_clear(rt_colormap *colormap) {
    if (colormap) colormap->count = 0;
}

int rt_colormap_append(rt_colormap *colormap, const float entry[5], int interpolation) {
    if (!colormap || !entry || !make_room(colormap)) return -1;
    store_entry(colormap, colormap->count++, entry, interpolation);
    sort_entries(colormap);
    return 0;
}

static int entry_equals(const rt_colormap *c, int i, const float entry[5], int interpolation) {
    return c->position[i] == entry[0] && c->color[i][0] == entry[1] && c->color[i][1] == entry[2] &&
           c->color[i][2] == entry[3] && c->alpha[i] == entry[4] &&
           c->interpolation[i] == interpolation;
}

int rt_colormap_set_entry(rt_colormap *colormap, int index, const float entry[5],
                          int interpolation) {
    if (!valid_index(colormap, index) || !entry) return -1;
    store_entry(colormap, index, entry, interpolation);
    sort_entries(colormap);
    for (int i = 0; i < colormap->count; ++i)
        if (entry_equals(colormap, i, entry, interpolation)) return i;
    return index; /* only reached for NaN positions or colours */
}

int rt_colormap_get_entry(const rt_colormap *colormap, int index, float entry[5],
                          int *interpolation) {
    if (!valid_index(colormap, index)) return -1;
    if (entry) {
        entry[0] = colormap->position[index];
        entry[1] = colormap->color[index][0];
        entry[2] = colormap->color[index][1];
        entry[3] = colormap->color[index][2];
        entry[4] = colormap->alpha[index];
    }
    if (interpolation) *interpolation = colormap->interpolation[index];
    return 0;
}

int rt_colormap_remove_entry(rt_colormap *colormap, int index) {
    if (!valid_index(colormap, index)) return -1;
    for (int i = index; i + 1 < colormap->count; ++i) move_entry(colormap, i, i + 1);
    --colormap->count;
    return 0;
}

int rt_colormap_insert_at(rt_colormap *colormap, float position) {
    if (!colormap) return -1;
    for (int i = 0; i < colormap->count; ++i)
        if (colormap->position[i] == position) return i;
    float colour[3], alpha;
    rt_colormap_sample(colormap, position, colour, &alpha);
    int k = 0;
    while (k < colormap->count && !(colormap->position[k] > position)) ++k;
    int interpolation = k < colormap->count ? colormap->interpolation[k] : RT_INTERP_LINEAR;
    if (!make_room(colormap)) return -1;
    for (int i = colormap->count; i > k; --i) move_entry(colormap, i, i - 1);
    const float entry[5] = {position, colour[0], colour[1], colour[2], alpha};
    store_entry(colormap, k, entry, interpolation);
    ++colormap->count;
    return k;
}

int rt_colormap_nearest(const rt_colormap *colormap, float position, float tolerance) {
    if (!colormap) return -1;
    float best = 1e30f;
    int index = -1;
    for (int i = 0; i < colormap->count; ++i) {
        float d = fabsf(colormap->position[i] - position);
        if (d < tolerance && d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

void rt_colormap_copy(const rt_colormap *source, rt_colormap *destination) {
    if (!source || !destination || source == destination) return;
    rt_colormap_reserve(destination, source->capacity);
    int n = source->count;
    if (n > destination->capacity) n = destination->capacity;
    if (n < 0) n = 0;
    memcpy(destination->position, source->position, (size_t)n * sizeof(float));
    memcpy(destination->color, source->color, (size_t)n * sizeof *source->color);
    memcpy(destination->alpha, source->alpha, (size_t)n * sizeof(float));
    memcpy(destination->interpolation, source->interpolation, (size_t)n * sizeof(int32_t));
    destination->count = n;
}

rt_colormap *rt_colormap_duplicate(const rt_colormap *colormap) {
    if (!colormap) return NULL;
    rt_colormap *copy = rt_colormap_new(colormap->scene);
    if (copy) rt_colormap_copy(colormap, copy);
    return copy;
}

/* ---- sampling -------------------------------------------------------- */

static void take_entry(const rt_colormap *c, int i, float colour[3], float *alpha) {
    memcpy(colour, c->color[i], 3 * sizeof(float));
    if (alpha) *alpha = c->alpha[i];
}

void rt_colormap_sample(const rt_colormap *c, float value, float colour[3], float *alpha) {
    if (!colour) return;
    float x = (float)fmod((double)value, (double)1.00001f);
    if (!c || c->count <= 0) {
        colour[0] = colour[1] = colour[2] = x;
        if (alpha) *alpha = 1.0f;
        return;
    }
    int last = c->count - 1;
    if (x >= c->position[last]) {
        take_entry(c, last, colour, alpha);
        return;
    }
    int i = 0;
    while (i < last && !(c->position[i] > x)) ++i;
    if (i == 0) {
        take_entry(c, 0, colour, alpha);
        return;
    }
    int p = i - 1;
    if (c->interpolation[p] == RT_INTERP_HOLD) {
        take_entry(c, p, colour, alpha);
        return;
    }
    float t = (x - c->position[p]) / (c->position[i] - c->position[p]);
    for (int k = 0; k < 3; ++k) colour[k] = c->color[p][k] + (c->color[i][k] - c->color[p][k]) * t;
    if (alpha) *alpha = c->alpha[p] + (c->alpha[i] - c->alpha[p]) * t;
}

/* ---- registry -------------------------------------------------------- */

static const void *colormap_next(const void *record) { return ((const rt_colormap *)record)->next; }

static const char *colormap_name(const void *record) { return ((const rt_colormap *)record)->name; }

static void make_unique(rt_colormap *colormap, rt_scene *scene, const char *requested) {
    rt_name_walk walk = {scene ? scene->colormaps : NULL, colormap_next, colormap_name};
    rt_make_unique_name(colormap->name, colormap, &walk, requested);
}

rt_colormap *rt_colormap_find(rt_scene *scene, const char *name) {
    if (!scene || !name) return NULL;
    for (rt_colormap *c = scene->colormaps; c; c = c->next)
        if (strcmp(c->name, name) == 0) return c;
    return NULL;
}

static void push_colormap(rt_scene *scene, rt_colormap *colormap) {
    colormap->next = scene->colormaps;
    scene->colormaps = colormap;
}

rt_colormap *rt_colormap_add(rt_scene *scene, const char *name) {
    rt_colormap *colormap = rt_colormap_new(scene);
    if (!colormap) return NULL;
    if (scene) push_colormap(scene, colormap);
    make_unique(colormap, scene, name);
    return colormap;
}

rt_colormap *rt_colormap_get(rt_scene *scene, const char *name) {
    if (!name) return NULL;
    rt_colormap *colormap = rt_colormap_find(scene, name);
    return colormap ? colormap : rt_colormap_add(scene, name);
}

static int is_registered(const rt_scene *scene, const rt_colormap *colormap) {
    for (const rt_colormap *c = scene->colormaps; c; c = c->next)
        if (c == colormap) return 1;
    return 0;
}

/* A linked map belongs to the scene from then on. */
void rt_colormap_link(rt_scene *scene, rt_colormap *colormap) {
    if (!scene || !colormap || is_registered(scene, colormap)) return;
    colormap->scene = scene;
    push_colormap(scene, colormap);
    char requested[RT_NAME_SIZE];
    rt_copy_string(requested, sizeof requested, colormap->name);
    make_unique(colormap, scene, requested);
}

void rt_colormap_remove(rt_scene *scene, rt_colormap **colormap_ref) {
    if (!colormap_ref || !*colormap_ref) return;
    rt_colormap *colormap = *colormap_ref;
    if (scene && scene->default_colormap == colormap) scene->default_colormap = NULL;
    if (scene)
        for (rt_colormap **link = &scene->colormaps; *link; link = &(*link)->next)
            if (*link == colormap) {
                *link = colormap->next;
                colormap->next = NULL;
                break;
            }
    rt_colormap_free(colormap_ref);
}

int rt_foreach_colormap(rt_scene *scene, rt_colormap_visitor visit, void *user) {
    if (!scene) return 0;
    int count = 0;
    for (rt_colormap *c = scene->colormaps, *next; c; c = next) {
        next = c->next;
        ++count;
        if (visit) visit(scene, c, user);
    }
    return count;
}

/* ---- token interface ------------------------------------------------- */

static void set_name(void *record, const char *requested) {
    rt_colormap *colormap = static_cast<rt_colormap *>(record);
    make_unique(colormap, colormap->scene, requested);
}

static const rt_field k_fields[] = {
    {.token = RT_COLORMAP_NAME,
     .form = RT_FORM_TEXT,
     .offset = offsetof(rt_colormap, name),
     .count = RT_NAME_SIZE,
     .bit = RT_COLORMAP_NAME_BIT,
     .set_text = set_name},
    {.token = RT_COLORMAP_BLOCK, .form = RT_FORM_ACTION, .action = rt_colormap_block_token},
};

const rt_token_table rt_colormap_tokens = {
    .interface_name = "rt_colormap_interface",
    .fields = k_fields,
    .count = (int)(sizeof k_fields / sizeof k_fields[0]),
    .scene_offset = offsetof(rt_colormap, scene),
    .modified_offset = offsetof(rt_colormap, modified),
};

int rt_colormap_interface(rt_colormap *colormap, int token, ...) {
    if (!colormap) return 0;
    va_list args;
    va_start(args, token);
    int unknown = rt_apply_tokens(&rt_colormap_tokens, colormap, token, &args);
    va_end(args);
    return unknown;
}
