/*
 * The one loop over (token, argument) pairs behind every token interface,
 * and the defaults and copies that the kinds' token tables describe.
 */
#include "rt_internal.h"

#include <string.h>

const rt_field *rt_find_field(const rt_token_table *table, int token) {
    int number = token & RT_FIELD_MASK;
    for (int i = 0; i < table->count; ++i)
        if (table->fields[i].token == number) return &table->fields[i];
    return NULL;
}

void *rt_field_value(const rt_field *field, void *record) {
    return (unsigned char *)record + field->offset;
}

/* Bytes of a field's value. */
static size_t value_size(const rt_field *field) {
    switch (field->form) {
    case RT_FORM_INT32: return sizeof(int32_t);
    case RT_FORM_FLOAT: return sizeof(float);
    case RT_FORM_FLOATS: return (size_t)field->count * sizeof(float);
    case RT_FORM_TEXT:
    case RT_FORM_BYTES: return (size_t)field->count;
    case RT_FORM_POINTER: return sizeof(unsigned char *);
    default: return 0;
    }
}

static rt_scene *scene_of(const rt_token_table *table, void *record) {
    return *(rt_scene **)((unsigned char *)record + table->scene_offset);
}

static uint32_t *mask_of(const rt_token_table *table, void *record) {
    return (uint32_t *)((unsigned char *)record + table->modified_offset);
}

/* Reads the value's argument: on a set into the field (divided by scale),
 * on a get out of it (multiplied by scale). */
static void exchange(const rt_field *field, void *value, int get, float scale, va_list *args) {
    switch (field->form) {
    case RT_FORM_INT32:
        if (get) {
            int32_t *out = va_arg(*args, int32_t *);
            if (out) *out = *(int32_t *)value;
        } else {
            *(int32_t *)value = va_arg(*args, int32_t);
        }
        break;
    case RT_FORM_FLOAT:
        if (get) {
            float *out = va_arg(*args, float *);
            if (out) *out = *(float *)value * scale;
        } else {
            *(float *)value = (float)(va_arg(*args, double) / scale);
        }
        break;
    case RT_FORM_FLOATS: {
        float *floats = static_cast<float *>(value);
        if (get) {
            float *out = va_arg(*args, float *);
            if (out)
                for (int i = 0; i < field->count; ++i) out[i] = floats[i] * scale;
        } else {
            const float *in = va_arg(*args, const float *);
            if (in)
                for (int i = 0; i < field->count; ++i) floats[i] = in[i] / scale;
        }
        break;
    }
    case RT_FORM_TEXT:
        if (get)
            rt_copy_string(va_arg(*args, char *), (size_t)field->count,
                           static_cast<const char *>(value));
        else
            rt_copy_string(static_cast<char *>(value), (size_t)field->count,
                           va_arg(*args, const char *));
        break;
    case RT_FORM_POINTER:
        if (get) {
            unsigned char **out = va_arg(*args, unsigned char **);
            if (out) *out = *(unsigned char **)value;
        } else {
            *(unsigned char **)value = va_arg(*args, unsigned char *);
        }
        break;
    case RT_FORM_BYTES: {
        unsigned char *bytes = va_arg(*args, unsigned char *);
        if (!bytes) break;
        if (get)
            memcpy(bytes, value, (size_t)field->count);
        else
            memcpy(value, bytes, (size_t)field->count);
        break;
    }
    case RT_FORM_ACTION: break;
    }
}

/* Applies one known token; returns the failures its action reports. */
static int apply_field(const rt_token_table *table, const rt_field *field, void *record, int token,
                       va_list *args) {
    int get = (token & RT_GET) != 0;
    if (field->form == RT_FORM_ACTION) return field->action(record, get, args);
    void *value = rt_field_value(field, record);
    if (!get && field->set_text) {
        field->set_text(record, va_arg(*args, const char *));
    } else {
        int scaled = (token & RT_SCALED) && (field->flags & RT_FIELD_SCALED);
        exchange(field, value, get, scaled ? 255.0f : 1.0f, args);
    }
    if (get) return 0;
    *mask_of(table, record) |= field->bit;
    if (table->changed) table->changed(record);
    return 0;
}

int rt_apply_tokens(const rt_token_table *table, void *record, int token, va_list *args) {
    int result = 0;
    for (; token != RT_END; token = va_arg(*args, int)) {
        const rt_field *field = rt_find_field(table, token);
        if (field) {
            result += apply_field(table, field, record, token, args);
            continue;
        }
        rt_report_unknown_token(scene_of(table, record), table->interface_name, token);
        ++result;
    }
    return result;
}

void rt_set_field_defaults(const rt_token_table *table, void *record) {
    for (int i = 0; i < table->count; ++i) {
        const rt_field *field = &table->fields[i];
        void *value = rt_field_value(field, record);
        switch (field->form) {
        case RT_FORM_INT32: *(int32_t *)value = (int32_t)field->defaults[0]; break;
        case RT_FORM_FLOAT: *(float *)value = field->defaults[0]; break;
        case RT_FORM_FLOATS:
            memcpy(value, field->defaults, (size_t)field->count * sizeof(float));
            break;
        default: break;
        }
    }
}

void rt_copy_duplicated_fields(const rt_token_table *table, void *copy, const void *source) {
    for (int i = 0; i < table->count; ++i) {
        const rt_field *field = &table->fields[i];
        if (!(field->flags & RT_FIELD_DUPLICATED)) continue;
        unsigned char *to = static_cast<unsigned char *>(rt_field_value(field, copy));
        memcpy(to, (const unsigned char *)source + field->offset, value_size(field));
        if (field->form == RT_FORM_TEXT) to[field->count - 1] = '\0';
    }
}
