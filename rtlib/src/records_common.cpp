// Failure reporting and stream set-up shared by all record kinds.
#include "records_internal.h"

#include <cstdarg>
#include <cstdio>

namespace rtlib {

// The message is cut to fit error_text and stays terminated. The constant -1 lets a reader report
// and return in one statement, with or without a scene.
int fail(rt_scene *scene, const char *format, ...) {
    if (scene) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(scene->error_text, sizeof scene->error_text, format, args);
        va_end(args);
    }
    return -1;
}

int versionFailure(rt_scene *scene, const char *record, unsigned version) {
    return fail(scene, "unknown %s version %u\n", record, version);
}

int truncatedFailure(rt_scene *scene, const char *record) {
    return fail(scene, "truncated %s record\n", record);
}

int stringFailure(rt_scene *scene, const char *record) {
    return fail(scene, "bad string in %s record\n", record);
}

int readVersion(rt_stream *stream, rt_scene *scene, const char *record) {
    uint16_t version = 0;
    if (rt_stream_get_version(stream, &version)) return truncatedFailure(scene, record);
    if (version != kVersion) return versionFailure(scene, record, version);
    return 0;
}

// Keeps the stream's two failures apart: -1 means the record ended too early, any other nonzero
// result a malformed string. Both reach the caller as -1.
int readString(rt_stream *stream, rt_scene *scene, const char *record, char *field,
               uint32_t fieldSize) {
    const int r = rt_stream_get_string(stream, field, fieldSize);
    if (r == -1) return truncatedFailure(scene, record);
    if (r != 0) return stringFailure(scene, record);
    return 0;
}

// Stores the tokens' fields in the order given, which becomes the byte order of the record;
// reordering a list breaks blocks already saved. Tokens beyond kMaxFields are not stored.
FieldList::FieldList(const TokenTable &table, std::initializer_list<int> tokens) {
    for (int token : tokens)
        if (count_ < kMaxFields) fields_[count_++] = findField(&table, token);
}

void writeFields(rt_stream *stream, const FieldList &fields, const void *record) {
    for (const Field *field : fields) {
        // The cast only satisfies fieldValue, which readFields also uses to get a writable
        // address; the record is not changed here.
        void *value = fieldValue(field, const_cast<void *>(record));
        if (field->form == Form::Int32)
            rt_stream_put_int(stream, *static_cast<int32_t *>(value));
        else if (field->form == Form::Float)
            rt_stream_put_float(stream, *static_cast<float *>(value));
        else if (field->count == 3)
            rt_stream_put_vector(stream, static_cast<float *>(value));
        else
            rt_stream_put_pair(stream, static_cast<float *>(value));
    }
}

// Must choose the same branches as writeFields, or every later field is read from the wrong
// offset. Results of the get calls are dropped, hence the caller's length check beforehand.
void readFields(rt_stream *stream, const FieldList &fields, void *record) {
    for (const Field *field : fields) {
        void *value = fieldValue(field, record);
        if (field->form == Form::Int32)
            rt_stream_get_int(stream, static_cast<int32_t *>(value));
        else if (field->form == Form::Float)
            rt_stream_get_float(stream, static_cast<float *>(value));
        else if (field->count == 3)
            rt_stream_get_vector(stream, static_cast<float *>(value));
        else
            rt_stream_get_pair(stream, static_cast<float *>(value));
    }
}

rt_stream *openReader(const void *block, uint32_t size) {
    rt_stream *stream = rt_stream_new(0);
    if (!stream) return nullptr;
    // Readers never write: the caller's block is only read through here.
    stream->buffer = static_cast<unsigned char *>(const_cast<void *>(block));
    // A null block counts as empty whatever size says, so there is nothing to read from it.
    stream->capacity = block ? size : 0;
    stream->cursor = 0;
    return stream;
}

void closeReader(rt_stream **stream) {
    // The buffer belongs to the caller, so it is detached before rt_stream_free sees the stream.
    if (*stream) (*stream)->buffer = nullptr;
    rt_stream_free(stream);
}

// Needs a live stream, since it is dereferenced at once. On success the buffer passes to the
// caller; on failure it is released here. A cursor of 58 gives a size of (58 + 3) & ~3 = 60.
int finishSave(rt_stream **stream, int result, void **block, uint32_t *size) {
    rt_stream *s = *stream;
    if (result != 0) {
        if (s->buffer) rt_release(s->buffer);
        *block = nullptr;
        *size = 0;
    } else {
        *block = s->buffer;
        *size = (s->cursor + 3u) & ~3u;
    }
    // By now the buffer is either handed over or released, so the stream must not keep a pointer
    // to it.
    s->buffer = nullptr;
    rt_stream_free(stream);
    return result;
}

}  // namespace rtlib
