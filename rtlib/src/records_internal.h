// Helpers shared by the record writers and readers: the one place where
// every failed read is reported, so one breakpoint catches them all.
#ifndef RTLIB_RECORDS_INTERNAL_H
#define RTLIB_RECORDS_INTERNAL_H

#include "rtlib/records.h"
#include "rt_internal.h"

#include <initializer_list>

namespace rtlib {

// Current version of every record.
constexpr uint16_t kVersion = 1;

// Writes the message into the scene's error_text (when there is a scene)
// and returns -1, the result of a failed reader.
int fail(rt_scene *scene, const char *format, ...) __attribute__((format(printf, 2, 3)));

// "unknown <record> version %d\n"
int versionFailure(rt_scene *scene, const char *record, unsigned version);
// "truncated <record> record\n": the record runs past the end of its block.
int truncatedFailure(rt_scene *scene, const char *record);
// "bad string in <record> record\n": a stored length larger than its field
// or bytes without a terminating zero.
int stringFailure(rt_scene *scene, const char *record);

// Reads and checks the version word that opens every record. Returns 0 for
// version 1, otherwise the reported failure (-1).
int readVersion(rt_stream *stream, rt_scene *scene, const char *record);

// Reads a string field, reporting a truncated or malformed string.
int readString(rt_stream *stream, rt_scene *scene, const char *record, char *field,
               uint32_t fieldSize);

// The fields of one record kind that a saved record carries, named by token
// in wire order and looked up in the kind's token table once, when the list
// is made (the tables are constant-initialised, so a list may be made at
// namespace scope).
class FieldList {
   public:
    FieldList(const TokenTable &table, std::initializer_list<int> tokens);
    const Field *const *begin() const { return fields_; }
    const Field *const *end() const { return fields_ + count_; }

   private:
    static constexpr int kMaxFields = 20;
    const Field *fields_[kMaxFields] = {};
    int count_ = 0;
};

// Writes the listed fields of record in order, each as its table says: a
// 32-bit integer, a float, or a vector or pair of floats. The caller has
// reserved the room.
void writeFields(rt_stream *stream, const FieldList &fields, const void *record);
// Reads them back in the same order; the caller has checked that all the
// bytes are there.
void readFields(rt_stream *stream, const FieldList &fields, void *record);

// Opens a reading stream over the caller's block; null when the stream
// object cannot be allocated.
rt_stream *openReader(const void *block, uint32_t size);

// Detaches and frees a reading stream (the block stays the caller's).
void closeReader(rt_stream **stream);

// Ends a save: hands the caller the block and its size (cursor rounded up
// to 4), or null and 0 when anything failed, and frees the stream.
int finishSave(rt_stream **stream, int result, void **block, uint32_t *size);

}  // namespace rtlib

#endif
