// Colour maps: ordered ramps of (position, colour, alpha, interpolation)
// entries held in four parallel arrays, the colour-map registry and the
// sampling that turns a number into a colour.
#include "rt_internal.h"
#include "records_tokens.h"
#include "registry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace rtlib;

// ---- storage ---------------------------------------------------------

namespace {

// Sets capacity even when one of the four allocations fails, so a zero return leaves a half-built
// map that the caller must pass to releaseArrays and throw away.
int allocateArrays(rt_colormap *colormap, int capacity) {
    colormap->color = static_cast<float(*)[3]>(
        rt_allocate(static_cast<size_t>(capacity), sizeof *colormap->color));
    colormap->position =
        static_cast<float *>(rt_allocate(static_cast<size_t>(capacity), sizeof(float)));
    colormap->alpha =
        static_cast<float *>(rt_allocate(static_cast<size_t>(capacity), sizeof(float)));
    colormap->interpolation =
        static_cast<int32_t *>(rt_allocate(static_cast<size_t>(capacity), sizeof(int32_t)));
    colormap->capacity = capacity;
    return colormap->color && colormap->position && colormap->alpha && colormap->interpolation;
}

void releaseArrays(rt_colormap *colormap) {
    rt_release(colormap->color);
    rt_release(colormap->position);
    rt_release(colormap->alpha);
    rt_release(colormap->interpolation);
}

}  // namespace

// Builds an empty map that records its scene but is not yet in the scene's list; pushColormap does
// that. count and next are not assigned here, so the block from rt_allocate has to arrive zeroed.
rt_colormap *rtlib::newNamedColormap(rt_scene *scene, const char *name) {
    rt_colormap *colormap = static_cast<rt_colormap *>(rt_allocate(1, sizeof *colormap));
    if (!colormap) return nullptr;
    colormap->scene = scene;
    copyString(colormap->name, sizeof colormap->name, name);
    if (!allocateArrays(colormap, RT_COLORMAP_INITIAL_CAPACITY)) {
        releaseArrays(colormap);
        rt_release(colormap);
        return nullptr;
    }
    return colormap;
}

// Returns a whole copy or nullptr. A null source gives an empty map with a generated name.
rt_colormap *rtlib::newColormapCopy(rt_scene *scene, const rt_colormap *source) {
    rt_colormap *colormap = rt_colormap_new(scene);
    if (colormap && source) {
        rt_colormap_copy(source, colormap);
        // rt_colormap_copy returns no status and clips to the capacity it could get, so a short
        // count is the sign of failure. A negative source count is compared as 0, as the copy
        // clamps it too. rt_colormap_free nulls the local pointer, which makes the return below
        // nullptr.
        if (colormap->count != (source->count > 0 ? source->count : 0))
            rt_colormap_free(&colormap);  // the arrays could not grow: not whole
    }
    return colormap;
}

// The copy belongs to scene, while a failure is reported on errorScene, which may be a different
// one.
rt_colormap *rtlib::newTextureColormap(rt_scene *scene, const rt_colormap *source,
                                       rt_scene *errorScene, const char *operation) {
    rt_colormap *colormap = newColormapCopy(scene, source);
    if (!colormap) rt_set_error(errorScene, "%s: out of memory for the colormap\n", operation);
    return colormap;
}

rt_colormap *rt_colormap_new(rt_scene *scene) {
    char name[RT_NAME_SIZE];
    nextColormapName(name);
    return newNamedColormap(scene, name);
}

// Does not unlink the map. One that is still in a scene's list has to go through
// rt_colormap_remove, or the list would keep a pointer to freed memory.
void rt_colormap_free(rt_colormap **colormapRef) {
    if (!colormapRef || !*colormapRef) return;
    releaseArrays(*colormapRef);
    rt_release(*colormapRef);
    *colormapRef = nullptr;
}

namespace {

// Resizes one array from oldN to newN entries of size bytes, zeroing the
// new tail; keeps the old block when the resize fails.
void *resizeArray(void *block, int oldN, int newN, size_t size) {
    unsigned char *moved =
        static_cast<unsigned char *>(rt_resize(block, static_cast<size_t>(newN) * size));
    if (!moved) return nullptr;
    // Only growth has a tail to clear; when shrinking, the unsigned length would wrap to a huge
    // value.
    if (newN > oldN)
        std::memset(moved + static_cast<size_t>(oldN) * size, 0,
                    static_cast<size_t>(newN - oldN) * size);
    return moved;
}

}  // namespace

// Never grows past RT_COLORMAP_MAX_ENTRIES entries.
void rt_colormap_reserve(rt_colormap *colormap, int entries) {
    if (!colormap) return;
    if (entries > RT_COLORMAP_MAX_ENTRIES) entries = RT_COLORMAP_MAX_ENTRIES;
    if (colormap->capacity > entries) return;
    int oldN = colormap->capacity;
    // Each successful resize is stored at once, because the old block may have moved and its
    // pointer is then dead, even if a later array fails to grow.
    void *color = resizeArray(colormap->color, oldN, entries, sizeof *colormap->color);
    if (color) colormap->color = static_cast<float(*)[3]>(color);
    void *position = resizeArray(colormap->position, oldN, entries, sizeof(float));
    if (position) colormap->position = static_cast<float *>(position);
    void *alpha = resizeArray(colormap->alpha, oldN, entries, sizeof(float));
    if (alpha) colormap->alpha = static_cast<float *>(alpha);
    void *interpolation = resizeArray(colormap->interpolation, oldN, entries, sizeof(int32_t));
    if (interpolation) colormap->interpolation = static_cast<int32_t *>(interpolation);
    // capacity is the length that all four arrays are known to have. After a partial failure it
    // keeps the old value, so entries stay within the shortest array, and a later call resizes all
    // four again.
    if (color && position && alpha && interpolation) colormap->capacity = entries;
}

namespace {

// Room for one more entry, growing by RT_COLORMAP_INITIAL_CAPACITY.
int makeRoom(rt_colormap *colormap) {
    // At the limit a reserve would be clamped and gain nothing, so the request is refused first.
    if (colormap->count >= RT_COLORMAP_MAX_ENTRIES) return 0;
    if (colormap->count + 1 > colormap->capacity)
        rt_colormap_reserve(colormap, colormap->capacity + RT_COLORMAP_INITIAL_CAPACITY);
    // rt_colormap_reserve reports nothing, so success is read from the capacity: the slot at index
    // count must exist.
    return colormap->count < colormap->capacity;
}

}  // namespace

// ---- entries ---------------------------------------------------------

namespace {

// entry holds the position, three colour components and alpha, in that order. Neither count nor
// the sorted order is maintained here; the callers see to both.
void storeEntry(rt_colormap *c, int i, const float entry[5], int interpolation) {
    c->position[i] = entry[0];
    c->color[i][0] = entry[1];
    c->color[i][1] = entry[2];
    c->color[i][2] = entry[3];
    c->alpha[i] = entry[4];
    c->interpolation[i] = interpolation;
}

// Copies one slot over another, leaving the source as it was. Callers shifting a range must go
// from the end that keeps unread entries from being overwritten.
void moveEntry(rt_colormap *c, int to, int from) {
    c->position[to] = c->position[from];
    std::memcpy(c->color[to], c->color[from], sizeof c->color[to]);
    c->alpha[to] = c->alpha[from];
    c->interpolation[to] = c->interpolation[from];
}

// The map being sorted, for the comparison qsort calls.
const rt_colormap *gSorting;

// A total order, so that every sort of the same entries ends alike: by
// position, NaN after every number, and entries of equal position in the
// order they stood in.
int comparePositions(const void *a, const void *b) {
    // The sorted elements are indices into the map, not entries. Positions {0.5, NaN, 0.5, 0.2}
    // give the order {3, 0, 2, 1}.
    const int ia = *static_cast<const int *>(a), ib = *static_cast<const int *>(b);
    const float pa = gSorting->position[ia];
    const float pb = gSorting->position[ib];
    const bool nanA = std::isnan(pa), nanB = std::isnan(pb);
    if (nanA != nanB) return nanA ? 1 : -1;
    if (!nanA && pa != pb) return pa > pb ? 1 : -1;
    // Reached for equal positions or two NaNs. qsort itself is not stable, so the original index
    // decides.
    return ia > ib ? 1 : (ia < ib ? -1 : 0);
}

// Sorts the entries by ascending position (see comparePositions),
// permuting the four arrays together.
void sortEntries(rt_colormap *c) {
    int n = c->count;
    // The work arrays below are stack buffers of fixed size, so n must not exceed them.
    if (n > RT_COLORMAP_MAX_ENTRIES) n = RT_COLORMAP_MAX_ENTRIES;
    if (n < 2) return;
    int order[RT_COLORMAP_MAX_ENTRIES];
    for (int i = 0; i < n; ++i) order[i] = i;
    gSorting = c;
    std::qsort(order, static_cast<size_t>(n), sizeof order[0], comparePositions);
    gSorting = nullptr;
    float position[RT_COLORMAP_MAX_ENTRIES], alpha[RT_COLORMAP_MAX_ENTRIES];
    float color[RT_COLORMAP_MAX_ENTRIES][3];
    int32_t interpolation[RT_COLORMAP_MAX_ENTRIES];
    // order[i] is the old index of the entry that belongs in slot i. Gathering into separate
    // buffers first keeps entries from being overwritten before they are read.
    for (int i = 0; i < n; ++i) {
        position[i] = c->position[order[i]];
        std::memcpy(color[i], c->color[order[i]], sizeof color[i]);
        alpha[i] = c->alpha[order[i]];
        interpolation[i] = c->interpolation[order[i]];
    }
    std::memcpy(c->position, position, static_cast<size_t>(n) * sizeof position[0]);
    std::memcpy(c->color, color, static_cast<size_t>(n) * sizeof color[0]);
    std::memcpy(c->alpha, alpha, static_cast<size_t>(n) * sizeof alpha[0]);
    std::memcpy(c->interpolation, interpolation, static_cast<size_t>(n) * sizeof interpolation[0]);
}

int validIndex(const rt_colormap *c, int index) { return c && index >= 0 && index < c->count; }

}  // namespace

int rt_colormap_count(const rt_colormap *colormap) { return colormap ? colormap->count : 0; }

// Keeps the arrays and their capacity, so refilling the map needs no new allocation up to that
// size.
void rt_colormap_clear(rt_colormap *colormap) {
    if (colormap) colormap->count = 0;
}

// Returns 0 or -1, not an index: the sort may move the new entry away from the end. Among equal
// positions it lands last, having had the highest index.
int rt_colormap_append(rt_colormap *colormap, const float entry[5], int interpolation) {
    if (!colormap || !entry || !makeRoom(colormap)) return -1;
    // count goes up before the sort so that the new entry takes part in it.
    storeEntry(colormap, colormap->count++, entry, interpolation);
    sortEntries(colormap);
    return 0;
}

namespace {

// Exact float comparison is right here, as the entry looked for was stored from these same values.
// A NaN in any of them never matches.
int entryEquals(const rt_colormap *c, int i, const float entry[5], int interpolation) {
    return c->position[i] == entry[0] && c->color[i][0] == entry[1] && c->color[i][1] == entry[2] &&
           c->color[i][2] == entry[3] && c->alpha[i] == entry[4] &&
           c->interpolation[i] == interpolation;
}

}  // namespace

// Returns the index where the entry ends up, which may not be the one passed in. With positions 0,
// 0.5 and 1, setting index 0 to position 0.7 sorts to 0.5, 0.7, 1 and returns 1. If an identical
// entry exists, the lower index is returned.
int rt_colormap_set_entry(rt_colormap *colormap, int index, const float entry[5],
                          int interpolation) {
    if (!validIndex(colormap, index) || !entry) return -1;
    storeEntry(colormap, index, entry, interpolation);
    sortEntries(colormap);
    for (int i = 0; i < colormap->count; ++i)
        if (entryEquals(colormap, i, entry, interpolation)) return i;
    return index;  // only reached for NaN positions or colours
}

// Either output may be null when the caller wants only the other; a bad index leaves both
// untouched.
int rt_colormap_get_entry(const rt_colormap *colormap, int index, float entry[5],
                          int *interpolation) {
    if (!validIndex(colormap, index)) return -1;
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
    if (!validIndex(colormap, index)) return -1;
    // Shifts upward from the gap, so each entry is read before it is overwritten. Order is kept
    // and no sort is needed.
    for (int i = index; i + 1 < colormap->count; ++i) moveEntry(colormap, i, i + 1);
    --colormap->count;
    return 0;
}

// Adds an entry with the colour the map already shows at that position, and returns its index. An
// entry at exactly this position is returned instead of adding a second one.
int rt_colormap_insert_at(rt_colormap *colormap, float position) {
    if (!colormap) return -1;
    for (int i = 0; i < colormap->count; ++i)
        if (colormap->position[i] == position) return i;
    float colour[3], alpha;
    // Sampled before any entry moves, since the arrays are inconsistent during the shift below.
    rt_colormap_sample(colormap, position, colour, &alpha);
    // k becomes the index of the first entry beyond position, or count if there is none, so
    // inserting there keeps the map sorted.
    int k = 0;
    while (k < colormap->count && !(colormap->position[k] > position)) ++k;
    int interpolation = k < colormap->count ? colormap->interpolation[k] : RT_INTERP_LINEAR;
    if (!makeRoom(colormap)) return -1;
    // Runs from the top down so that no entry is overwritten before it has moved. Indices from k
    // upward that a caller holds are off by one afterwards.
    for (int i = colormap->count; i > k; --i) moveEntry(colormap, i, i - 1);
    const float entry[5] = {position, colour[0], colour[1], colour[2], alpha};
    storeEntry(colormap, k, entry, interpolation);
    ++colormap->count;
    return k;
}

// Returns the closest entry strictly within tolerance, or -1. For positions 0, 0.5 and 1, asking
// for 0.45 with tolerance 0.1 gives index 1. A tolerance of 0 matches nothing, not even an exact
// hit, and on a tie the lower index wins.
int rt_colormap_nearest(const rt_colormap *colormap, float position, float tolerance) {
    if (!colormap) return -1;
    float best = 1e30f;
    int index = -1;
    for (int i = 0; i < colormap->count; ++i) {
        float d = std::fabs(colormap->position[i] - position);
        if (d < tolerance && d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

// Replaces the entries only; the destination keeps its name, scene and list membership. Order is
// carried over as it stands, without a sort.
void rt_colormap_copy(const rt_colormap *source, rt_colormap *destination) {
    if (!source || !destination || source == destination) return;
    rt_colormap_reserve(destination, source->capacity);
    int n = source->count;
    // The reserve may have failed, so the copy is cut to what fits; newColormapCopy detects this
    // from count.
    if (n > destination->capacity) n = destination->capacity;
    if (n < 0) n = 0;
    std::memcpy(destination->position, source->position, static_cast<size_t>(n) * sizeof(float));
    std::memcpy(destination->color, source->color, static_cast<size_t>(n) * sizeof *source->color);
    std::memcpy(destination->alpha, source->alpha, static_cast<size_t>(n) * sizeof(float));
    std::memcpy(destination->interpolation, source->interpolation,
                static_cast<size_t>(n) * sizeof(int32_t));
    destination->count = n;
}

// The copy gets a generated name and the same scene pointer, but is not added to that scene's
// list.
rt_colormap *rt_colormap_duplicate(const rt_colormap *colormap) {
    if (!colormap) return nullptr;
    rt_colormap *copy = rt_colormap_new(colormap->scene);
    if (copy) rt_colormap_copy(colormap, copy);
    return copy;
}

// ---- sampling --------------------------------------------------------

namespace {

void takeEntry(const rt_colormap *c, int i, float colour[3], float *alpha) {
    std::memcpy(colour, c->color[i], 3 * sizeof(float));
    if (alpha) *alpha = c->alpha[i];
}

}  // namespace

// Relies on the entries being in ascending position, as sortEntries leaves them.
void rt_colormap_sample(const rt_colormap *c, float value, float colour[3], float *alpha) {
    if (!colour) return;
    // Wraps the value with a modulus just above 1, so that exactly 1.0 stays 1.0 and reaches the
    // top of the map instead of falling to 0. An input of 1.25 becomes about 0.24999. fmod keeps
    // the sign, so -0.25 stays negative.
    float x =
        static_cast<float>(std::fmod(static_cast<double>(value), static_cast<double>(1.00001f)));
    if (!c || c->count <= 0) {
        // Without entries the result is a grey ramp of the wrapped value, fully opaque.
        colour[0] = colour[1] = colour[2] = x;
        if (alpha) *alpha = 1.0f;
        return;
    }
    int last = c->count - 1;
    if (x >= c->position[last]) {
        takeEntry(c, last, colour, alpha);
        return;
    }
    // Finds the first entry beyond x. Of several entries at one position, the first ends the
    // segment below and the last starts the one above, which gives a hard colour step.
    int i = 0;
    while (i < last && !(c->position[i] > x)) ++i;
    // x lies before the first entry, whose colour extends downward. A map with one entry also ends
    // here.
    if (i == 0) {
        takeEntry(c, 0, colour, alpha);
        return;
    }
    int p = i - 1;
    // The lower entry of a pair decides how the whole segment up to the next entry is drawn.
    if (c->interpolation[p] == RT_INTERP_HOLD) {
        takeEntry(c, p, colour, alpha);
        return;
    }
    // For numeric input, position[p] <= x < position[i] holds here, so the divisor is above zero.
    // Between entries at 0.2 and 0.6, x = 0.3 gives t = 0.25, a quarter of the way to the upper
    // colour.
    float t = (x - c->position[p]) / (c->position[i] - c->position[p]);
    for (int k = 0; k < 3; ++k) colour[k] = c->color[p][k] + (c->color[i][k] - c->color[p][k]) * t;
    if (alpha) *alpha = c->alpha[p] + (c->alpha[i] - c->alpha[p]) * t;
}

// ---- registry --------------------------------------------------------

namespace {

const void *colormapNext(const void *record) {
    return static_cast<const rt_colormap *>(record)->next;
}

const char *colormapName(const void *record) {
    return static_cast<const rt_colormap *>(record)->name;
}

// The walk captures the list head at the time of the call, so it must be built anew after the list
// changes. A null scene gives an empty list.
NameWalk colormapWalk(rt_scene *scene) {
    return {scene ? scene->colormaps : nullptr, colormapNext, colormapName,
            heldNameIndex(scene, false)};
}

void makeUnique(rt_colormap *colormap, rt_scene *scene, const char *requested, bool registered) {
    NameWalk walk = colormapWalk(scene);
    makeUniqueName(colormap->name, colormap, &walk, requested, registered);
}

// Needs a non-null scene. The map's own scene pointer is no substitute for this search, as
// rt_colormap_new sets it on maps that were never linked.
bool isRegistered(const rt_scene *scene, const rt_colormap *colormap) {
    return inList(scene->colormaps, colormap);
}

}  // namespace

rt_colormap *rt_colormap_find(rt_scene *scene, const char *name) {
    return scene ? findNamed(scene->colormaps, name) : nullptr;
}

namespace {

// The walk is built after the new head is in place, so that namesPushed sees the list with the map
// in it.
void pushColormap(rt_scene *scene, rt_colormap *colormap) {
    colormap->next = scene->colormaps;
    scene->colormaps = colormap;
    NameWalk walk = colormapWalk(scene);
    namesPushed(&walk, colormap);
}

}  // namespace

// With a null scene the map is still created and named, but is in no list, so the caller has to
// free it.
rt_colormap *rt_colormap_add(rt_scene *scene, const char *name) {
    const NameWalk walk = colormapWalk(scene);
    // Room for the names is secured first, so a failure here returns before a map exists or the
    // list has changed.
    if (!namesReserve(&walk, kNamesPerAdd)) return nullptr;
    rt_colormap *colormap = rt_colormap_new(scene);
    if (!colormap) return nullptr;
    if (scene) pushColormap(scene, colormap);
    // Runs after the push: the map enters the list under its generated name and is then renamed as
    // a registered one.
    makeUnique(colormap, scene, name, scene != nullptr);
    return colormap;
}

// Finds or creates. With a null scene nothing can be found, so each call with a name makes a new
// unregistered map.
rt_colormap *rt_colormap_get(rt_scene *scene, const char *name) {
    if (!name) return nullptr;
    rt_colormap *colormap = rt_colormap_find(scene, name);
    return colormap ? colormap : rt_colormap_add(scene, name);
}

// A linked map belongs to the scene from then on.
void rt_colormap_link(rt_scene *scene, rt_colormap *colormap) {
    // Linking twice to the same scene does nothing. The map must not be in another scene's list,
    // because it has a single next pointer, which the push overwrites.
    if (!scene || !colormap || isRegistered(scene, colormap)) return;
    colormap->scene = scene;
    pushColormap(scene, colormap);
    // The map's name is both the request and the buffer makeUnique writes to, so the request is
    // copied out first. The name may differ after linking if it was already taken.
    char requested[RT_NAME_SIZE];
    copyString(requested, sizeof requested, colormap->name);
    makeUnique(colormap, scene, requested, true);
}

// Frees the map even if it was not in the scene's list, or if scene is null, and nulls the
// caller's pointer.
void rt_colormap_remove(rt_scene *scene, rt_colormap **colormapRef) {
    if (!colormapRef || !*colormapRef) return;
    rt_colormap *colormap = *colormapRef;
    // Clears the default as well, which would otherwise point to freed memory.
    if (scene && scene->default_colormap == colormap) scene->default_colormap = nullptr;
    if (scene) {
        // Unlinking can change the head, and namesUnlinked needs the earlier one too. The map's
        // name is also read there, so the free has to come last.
        const rt_colormap *oldHead = scene->colormaps;
        if (unlinkRecord(&scene->colormaps, colormap)) {
            NameWalk walk = colormapWalk(scene);
            namesUnlinked(&walk, oldHead, colormap->name);
        }
    }
    rt_colormap_free(colormapRef);
}

int rt_foreach_colormap(rt_scene *scene, rt_colormap_visitor visit, void *user) {
    return scene ? visitRecords(scene, scene->colormaps, visit, user) : 0;
}

// ---- token interface -------------------------------------------------

namespace {

// Renames through makeUnique, so setting the name token gives the same uniqueness as adding or
// linking. A map outside its scene's list is passed as unregistered.
void setName(void *record, const char *requested) {
    rt_colormap *colormap = static_cast<rt_colormap *>(record);
    makeUnique(colormap, colormap->scene, requested,
               colormap->scene && isRegistered(colormap->scene, colormap));
}

// The name carries a setText hook because a plain write into the buffer would bypass the
// uniqueness check in setName.
const Field kFields[] = {
    {.token = RT_COLORMAP_NAME,
     .form = Form::Text,
     .offset = offsetof(rt_colormap, name),
     .count = RT_NAME_SIZE,
     .bit = RT_COLORMAP_NAME_BIT,
     .setText = setName},
    {.token = RT_COLORMAP_BLOCK, .form = Form::Action, .action = colormapBlockToken},
};

}  // namespace

const TokenTable rtlib::kColormapTokens =
    makeTokenTable<rt_colormap>("rt_colormap_interface", kFields);

RTLIB_TOKEN_INTERFACE(rt_colormap_interface, rt_colormap, kColormapTokens)
