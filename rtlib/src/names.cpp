// Unique names: the names a registry's records carry kept apart, with the
// name index of a registry while a scene's names are held.  Beside the
// core: the kinds call it when they name a record; it calls only the core
// and the index.
#include "rt_internal.h"
#include "name_index.h"

#include <cstdio>
#include <cstring>

using namespace rtlib;

// ---- unique names ----------------------------------------------------

namespace {

// The registry's name index, in step with the registry: built from the
// records when there is none yet or when the registry's head is not the
// one it was kept for (the registry was changed from outside).  Null when
// the registry has no index slot or memory runs short.
rt_name_index *indexOf(const NameWalk *walk) {
    if (!walk->index) return nullptr;
    rt_name_index *index = *walk->index;
    if (index && nameIndexHead(index) == walk->head) return index;
    nameIndexFree(walk->index);
    index = nameIndexNew();
    if (!index) return nullptr;
    for (const void *r = walk->head; r; r = walk->nextOf(r))
        if (!nameIndexInsert(index, walk->nameOf(r))) {
            nameIndexFree(&index);
            return nullptr;
        }
    nameIndexSetHead(index, walk->head);
    *walk->index = index;
    return index;
}

// Whether a record of walk other than self is called name; with an index,
// self's own name is not in it.
bool nameTaken(const NameWalk *walk, const rt_name_index *index, const void *self,
               const char *name) {
    if (index) return nameIndexContains(index, name);
    for (const void *r = walk->head; r; r = walk->nextOf(r))
        if (r != self && std::strcmp(walk->nameOf(r), name) == 0) return true;
    return false;
}

// Formats "<base>.<n>" into name, shortening the base so the suffix always
// fits the field.
void formatSuffixed(char *name, const char *base, unsigned n) {
    char suffix[16];
    int suffixLength = std::snprintf(suffix, sizeof suffix, ".%u", n);
    size_t room = RT_NAME_SIZE - 1 - static_cast<size_t>(suffixLength);
    size_t baseLength = boundedLength(base, room);
    std::memcpy(name, base, baseLength);
    std::memcpy(name + baseLength, suffix, static_cast<size_t>(suffixLength) + 1);
}

// The number n of a name of the form "<prefix>.<n>" (its first dot followed
// by digits alone, n without leading zeros, at most nine digits), with the
// prefix's length and the digits' count; 0 for a name of another form.  A
// suffixed candidate ("<base>.<n>", the base without dots) has this form.
unsigned suffixNumber(const char *name, size_t *prefixLength, size_t *digitCount) {
    const char *dot = std::strchr(name, '.');
    if (!dot || dot[1] < '1' || dot[1] > '9') return 0;
    unsigned number = 0;
    size_t digits = 0;
    for (const char *d = dot + 1; *d; ++d, ++digits) {
        if (*d < '0' || *d > '9' || digits >= 9) return 0;
        number = number * 10 + static_cast<unsigned>(*d - '0');
    }
    *prefixLength = static_cast<size_t>(dot - name);
    *digitCount = digits;
    return number;
}

// The least n for which no record of walk other than self carries the
// candidate "<base>.<n>", without an index: each walk over the registry
// marks the candidates its records carry among a window of numbers, and
// each record carries at most one candidate, so a registry of R records
// takes at most R / kWindow + 1 walks (instead of one walk per number
// tried).  The least free number is at most R + 1, well within the nine
// digits suffixNumber reads.
unsigned leastFreeSuffix(const NameWalk *walk, const void *self, const char *base) {
    constexpr unsigned kWindow = 8192;
    for (unsigned first = 1;; first += kWindow) {
        unsigned char taken[kWindow / 8] = {};
        for (const void *r = walk->head; r; r = walk->nextOf(r)) {
            if (r == self) continue;
            const char *carried = walk->nameOf(r);
            size_t prefix = 0, digits = 0;
            const unsigned number = suffixNumber(carried, &prefix, &digits);
            if (number < first || number - first >= kWindow) continue;
            char candidate[RT_NAME_SIZE];
            formatSuffixed(candidate, base, number);
            if (std::strcmp(candidate, carried) == 0)
                taken[(number - first) / 8] |=
                    static_cast<unsigned char>(1u << (number - first) % 8);
        }
        for (unsigned i = 0; i < kWindow; ++i)
            if ((taken[i / 8] >> (i % 8) & 1u) == 0) return first + i;
    }
}

// One record fewer carries name.  When none is left and the name has the
// form of a suffixed candidate ("<base>.<n>", the base without dots, n
// without leading zeros), number n is free again for every base whose
// candidate it is: the base itself, and, when the base may have been
// shortened to make room for the suffix, every longer base it begins.
void releaseName(rt_name_index *index, const char *name) {
    if (nameIndexErase(index, name) > 0) return;
    size_t prefix = 0, digits = 0;
    const unsigned number = suffixNumber(name, &prefix, &digits);
    if (number == 0) return;
    char base[RT_NAME_SIZE];
    std::memcpy(base, name, prefix);
    base[prefix] = '\0';
    nameIndexLowerSuffix(index, base, number);
    if (prefix == RT_NAME_SIZE - 2 - digits)
        nameIndexLowerSuffixPrefixed(index, base, prefix, number);
}

// Adds name to the index; an index that cannot grow is dropped (it is
// built again when next needed).
void addName(const NameWalk *walk, rt_name_index *index, const char *name) {
    if (!nameIndexInsert(index, name)) nameIndexFree(walk->index);
}

}  // namespace

void rtlib::makeUniqueName(char *name, const void *self, const NameWalk *walk,
                           const char *requested, bool registered) {
    rt_name_index *index = indexOf(walk);
    if (index && registered) releaseName(index, name);
    char base[RT_UNIQUE_BASE_MAX + 1];
    // A null request keeps the record's current (automatic) name.
    copyString(base, sizeof base, requested ? requested : name);
    std::memcpy(name, base, std::strlen(base) + 1);
    if (nameTaken(walk, index, self, name)) {
        char *dot = std::strchr(base, '.');
        if (dot) *dot = '\0';
        if (index) {
            // Every number below the index's starting point is taken
            // already, so the search finds the same least free number as
            // one from 1.
            unsigned counter = nameIndexFirstSuffix(index, base);
            do formatSuffixed(name, base, counter++);
            while (nameTaken(walk, index, self, name));
            // The number just given is taken from now on only when self
            // carries it inside the registry.
            nameIndexSetFirstSuffix(index, base, registered ? counter : counter - 1);
        } else {
            formatSuffixed(name, base, leastFreeSuffix(walk, self, base));
        }
    }
    if (index && registered) addName(walk, index, name);
}

bool rtlib::namesReserve(const NameWalk *walk, size_t names) {
    if (!walk->index) return true;
    rt_name_index *index = indexOf(walk);
    return index && nameIndexReserve(index, names);
}

void rtlib::namesPushed(const NameWalk *walk, const void *record) {
    if (!walk->index || !*walk->index) return;
    rt_name_index *index = *walk->index;
    if (nameIndexHead(index) != walk->nextOf(record)) {
        nameIndexFree(walk->index);  // out of step: built again on use
        return;
    }
    nameIndexSetHead(index, record);
    addName(walk, index, walk->nameOf(record));
}

void rtlib::namesUnlinked(const NameWalk *walk, const void *oldHead, const char *name) {
    if (!walk->index || !*walk->index) return;
    rt_name_index *index = *walk->index;
    if (nameIndexHead(index) != oldHead) {
        nameIndexFree(walk->index);
        return;
    }
    if (!walk->head) {
        nameIndexFree(walk->index);  // an empty registry keeps no index
        return;
    }
    nameIndexSetHead(index, walk->head);
    releaseName(index, name);
}

// ---- held names --------------------------------------------------------

namespace {

// The scene whose names are held, and the indexes of its two registries;
// this copy of the library's own.
struct HeldNames {
    const rt_scene *scene = nullptr;
    unsigned holds = 0;
    rt_name_index *materials = nullptr;
    rt_name_index *colormaps = nullptr;
};
HeldNames gHeld;

void dropHeldNames() {
    nameIndexFree(&gHeld.materials);
    nameIndexFree(&gHeld.colormaps);
    gHeld.scene = nullptr;
    gHeld.holds = 0;
}

}  // namespace

rt_name_index **rtlib::heldNameIndex(const rt_scene *scene, bool materials) {
    if (!scene || scene != gHeld.scene) return nullptr;
    return materials ? &gHeld.materials : &gHeld.colormaps;
}

void rt_scene_hold_names(rt_scene *scene) {
    if (!scene) return;
    if (scene != gHeld.scene) dropHeldNames();
    gHeld.scene = scene;
    ++gHeld.holds;
}

void rt_scene_release_names(rt_scene *scene) {
    if (!scene || scene != gHeld.scene) return;
    if (--gHeld.holds == 0) dropHeldNames();
}

void rtlib::forgetHeldNames(const rt_scene *scene) {
    if (scene && scene == gHeld.scene) dropHeldNames();
}
