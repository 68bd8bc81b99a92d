// The field tables by name: the named value fields of the kinds that list
// them (rt_field_count, rt_field_at).  It reads every kind's token table,
// so it sits on top beside the scene, and nothing calls up into it.
#include "rt_internal.h"

using namespace rtlib;

namespace {

const TokenTable *tableOfKind(int kind) {
    switch (kind) {
    case RT_FIELDS_MATERIAL: return &kMaterialTokens;
    case RT_FIELDS_TEXTURE: return &kTextureTokens;
    case RT_FIELDS_MAPPING: return &kMappingTokens;
    case RT_FIELDS_TEXTURE2D: return &kTexture2dTokens;
    case RT_FIELDS_TEXTURE3D: return &kTexture3dTokens;
    default: return nullptr;
    }
}

int publicForm(const Field &field) {
    switch (field.form) {
    case Form::Int32: return (field.flags & kFlag) ? RT_FIELD_FLAG : RT_FIELD_INTEGER;
    case Form::Float: return RT_FIELD_NUMBER;
    case Form::Floats: return RT_FIELD_FLOATS;
    case Form::Text: return RT_FIELD_TEXT;
    default: return 0;  // never named
    }
}

}  // namespace

int rt_field_count(int kind) {
    const TokenTable *table = tableOfKind(kind);
    if (!table) return 0;
    int count = 0;
    for (int i = 0; i < table->count; ++i)
        if (table->fields[i].key) ++count;
    return count;
}

int rt_field_at(int kind, int index, rt_field_info *info) {
    const TokenTable *table = tableOfKind(kind);
    if (!table || !info || index < 0) return -1;
    for (int i = 0; i < table->count; ++i) {
        const Field &field = table->fields[i];
        if (!field.key || index-- > 0) continue;
        info->key = field.key;
        info->token = field.token;
        info->form = publicForm(field);
        info->count = (field.form == Form::Floats || field.form == Form::Text) ? field.count : 0;
        return 0;
    }
    return -1;
}
