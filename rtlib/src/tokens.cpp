// The one loop over (token, argument) pairs behind every token interface,
// and the defaults and copies that the kinds' token tables describe.
#include "rt_internal.h"

#include <cstring>

using namespace rtlib;

// Drives records of different kinds from tables that give each field's token, form, offset and
// flags. The token loop looks up each token's field, moves one value between the argument list and
// the record or runs an action, and after a set marks the field modified and notifies the kind.
// Defaults and duplication walk the same tables but bypass the modified mask and the change
// callback, so callers must recompute derived values themselves, as the 2D texture does after
// both.
const Field *rtlib::findField(const TokenTable *table, int token) {
    const int number = token & RT_FIELD_MASK;
    // Tables list their tokens in ascending order, mostly without gaps.
    if (number >= 1 && number <= table->count && table->fields[number - 1].token == number)
        return &table->fields[number - 1];
    // Fallback for tables with gaps, where a token's number and its position differ.
    for (int i = 0; i < table->count; ++i)
        if (table->fields[i].token == number) return &table->fields[i];
    return nullptr;
}

namespace {

// Bytes of a field's value.
size_t valueSize(const Field *field) {
    switch (field->form) {
    case Form::Int32: return sizeof(int32_t);
    case Form::Float: return sizeof(float);
    case Form::Floats: return static_cast<size_t>(field->count) * sizeof(float);
    case Form::Text:
    case Form::Bytes: return static_cast<size_t>(field->count);
    // Just the address is counted, so duplicating such a field makes both records point at the
    // same data.
    case Form::Pointer: return sizeof(unsigned char *);
    // Actions hold no value; size 0 makes a copy of one a no-op.
    default: return 0;
    }
}

// Finds the scene by byte offset, so the shared loop needs no knowledge of the record's type.
rt_scene *sceneOf(const TokenTable *table, void *record) {
    return *reinterpret_cast<rt_scene **>(static_cast<unsigned char *>(record) +
                                          table->sceneOffset);
}

uint32_t *maskOf(const TokenTable *table, void *record) {
    return reinterpret_cast<uint32_t *>(static_cast<unsigned char *>(record) +
                                        table->modifiedOffset);
}

// Reads the value's argument: on a set into the field (divided by scale),
// on a get out of it (multiplied by scale).
void exchange(const Field *field, void *value, int get, float scale, va_list *args) {
    switch (field->form) {
    case Form::Int32:
        if (get) {
            int32_t *out = va_arg(*args, int32_t *);
            // The argument has already been taken off the list, so a null destination skips the
            // write without putting later tokens out of step.
            if (out) *out = *static_cast<int32_t *>(value);
        } else {
            *static_cast<int32_t *>(value) = va_arg(*args, int32_t);
        }
        break;
    // A float passed through a variadic call arrives as a double, hence the type read on a set.
    // With scale 255, setting 127.5 stores 0.5, and a scaled get returns 127.5 again.
    case Form::Float:
        if (get) {
            float *out = va_arg(*args, float *);
            if (out) *out = *static_cast<float *>(value) * scale;
        } else {
            *static_cast<float *>(value) = static_cast<float>(va_arg(*args, double) / scale);
        }
        break;
    case Form::Floats: {
        float *floats = static_cast<float *>(value);
        if (get) {
            float *out = va_arg(*args, float *);
            if (out)
                for (int i = 0; i < field->count; ++i) out[i] = floats[i] * scale;
        } else {
            const float *in = va_arg(*args, const float *);
            // A null array leaves the current values in place.
            if (in)
                for (int i = 0; i < field->count; ++i) floats[i] = in[i] / scale;
        }
        break;
    }
    // The field's count is its capacity in bytes and bounds the copy in both directions, so a
    // caller's buffer for a get must be that large.
    case Form::Text:
        if (get)
            copyString(va_arg(*args, char *), static_cast<size_t>(field->count),
                       static_cast<const char *>(value));
        else
            copyString(static_cast<char *>(value), static_cast<size_t>(field->count),
                       va_arg(*args, const char *));
        break;
    case Form::Pointer:
        if (get) {
            unsigned char **out = va_arg(*args, unsigned char **);
            if (out) *out = *static_cast<unsigned char **>(value);
        } else {
            *static_cast<unsigned char **>(value) = va_arg(*args, unsigned char *);
        }
        break;
    case Form::Bytes: {
        // Both directions take one pointer, so it can be read and tested before the direction
        // matters.
        unsigned char *bytes = va_arg(*args, unsigned char *);
        if (!bytes) break;
        if (get)
            std::memcpy(bytes, value, static_cast<size_t>(field->count));
        else
            std::memcpy(value, bytes, static_cast<size_t>(field->count));
        break;
    }
    case Form::Action: break;
    }
}

// Applies one known token; returns the failures its action reports.
int applyField(const TokenTable *table, const Field *field, void *record, int token,
               va_list *args) {
    int get = (token & RT_GET) != 0;
    // An action returns here, so it neither sets a modified bit nor triggers the change callback;
    // its return value goes into the caller's total.
    if (field->form == Form::Action) return field->action(record, get, args);
    void *value = fieldValue(field, record);
    // A custom text setter replaces the plain store on a set. A get of the same field still goes
    // through the ordinary exchange.
    if (!get && field->setText) {
        field->setText(record, va_arg(*args, const char *));
    } else {
        // Scaling needs both the flag in the token and permission from the field; otherwise the
        // factor is 1 and the request is ignored.
        int scaled = (token & RT_SCALED) && (field->flags & kScaled);
        exchange(field, value, get, scaled ? 255.0f : 1.0f, args);
    }
    if (get) return 0;
    *maskOf(table, record) |= field->bit;
    // Runs last so that the callback sees the new value and the updated mask. It runs once per
    // set, not once per call of the interface.
    if (table->changed) table->changed(record);
    return 0;
}

}  // namespace

// Returns the unknown tokens plus whatever the actions report, so 0 means full success. The list
// is passed by pointer because the helpers' reads must advance this same list; the caller remains
// responsible for starting and ending it.
int rtlib::applyTokens(const TokenTable *table, void *record, int token, va_list *args) {
    int result = 0;
    for (; token != RT_END; token = va_arg(*args, int)) {
        const Field *field = findField(table, token);
        if (field) {
            result += applyField(table, field, record, token, args);
            continue;
        }
        reportUnknownToken(sceneOf(table, record), table->interfaceName, token);
        ++result;
    }
    return result;
}

// Defaults are held as floats, and an integer field takes its first one truncated. Text, byte,
// pointer and action fields are left as the allocation made them.
void rtlib::setFieldDefaults(const TokenTable *table, void *record) {
    for (int i = 0; i < table->count; ++i) {
        const Field *field = &table->fields[i];
        void *value = fieldValue(field, record);
        switch (field->form) {
        case Form::Int32:
            *static_cast<int32_t *>(value) = static_cast<int32_t>(field->defaults[0]);
            break;
        case Form::Float: *static_cast<float *>(value) = field->defaults[0]; break;
        case Form::Floats:
            std::memcpy(value, field->defaults, static_cast<size_t>(field->count) * sizeof(float));
            break;
        default: break;
        }
    }
}

void rtlib::copyDuplicatedFields(const TokenTable *table, void *copy, const void *source) {
    for (int i = 0; i < table->count; ++i) {
        const Field *field = &table->fields[i];
        if (!(field->flags & kDuplicated)) continue;
        unsigned char *to = static_cast<unsigned char *>(fieldValue(field, copy));
        std::memcpy(to, static_cast<const unsigned char *>(source) + field->offset,
                    valueSize(field));
        // Guarantees a terminator even if the source filled its whole buffer.
        if (field->form == Form::Text) to[field->count - 1] = '\0';
    }
}
