// registry.h -- the singly linked lists the library keeps (the scene's
// registries and objects, a material's texture list), each walked one way.
// A record links to the next through its `next` field.
#ifndef RTLIB_REGISTRY_H
#define RTLIB_REGISTRY_H

#include <cstring>

#include "rtlib/rtlib.h"

namespace rtlib {

// The first record from head called name; null for a null name or none.
template <typename Record>
Record *findNamed(Record *head, const char *name) {
    if (!name) return nullptr;
    for (Record *r = head; r; r = r->next)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

// Whether record is in the list that starts at head.
template <typename Record>
bool inList(const Record *head, const Record *record) {
    for (const Record *r = head; r; r = r->next)
        if (r == record) return true;
    return false;
}

// Takes record out of the list that starts at *head (its own link is
// cleared); false when it is not in the list.
template <typename Record>
bool unlinkRecord(Record **head, Record *record) {
    for (Record **link = head; *link; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return true;
        }
    return false;
}

// Calls visit (when given) for each record from head, which may remove the
// record it is given; returns the number of records.
template <typename Record, typename Visitor>
int visitRecords(rt_scene *scene, Record *head, Visitor visit, void *user) {
    int count = 0;
    for (Record *r = head, *next; r; r = next) {
        next = r->next;
        ++count;
        if (visit) visit(scene, r, user);
    }
    return count;
}

// Empties the list at *head and frees each of its records with
// freeRecord (which takes the address of a reference and nulls it).
template <typename Record>
void freeRecords(Record **head, void (*freeRecord)(Record **)) {
    Record *record = *head;
    *head = nullptr;
    while (record) {
        Record *next = record->next;
        record->next = nullptr;
        freeRecord(&record);
        record = next;
    }
}

}  // namespace rtlib

#endif
