// tessellate.cpp -- the grid mesh of a rational B-spline patch.
//
// Degrees come from the counts (k - n - 1).  The parameter range in u is
// [u_degree, u_n] (likewise in v); each non-empty knot span is cut into
// shapeParam1 steps in u and shapeParam2 steps in v (5 when zero or
// negative, at most kMaxStepsPerSpan).  Degrees above kMaxDegree and grids
// above kMaxGridVertices are refused, so a hostile record cannot make the
// evaluation run for ever.  The surface is evaluated with the
// weights honoured (homogeneous sum), and the grid points become the mesh's
// vertices, row by u sample, joined by quads.
#include <cmath>
#include <vector>

#include "zureru/patch.h"

namespace standin::internal {

namespace {

constexpr int32_t kDefaultSteps = 5;
constexpr int32_t kMaxStepsPerSpan = 1000;
constexpr long long kMaxGridVertices = 1LL << 24;
constexpr int32_t kMaxPatchPoints = 1 << 24;
constexpr int32_t kMaxDegree = 32;

// One parameter sample: its knot span and the degree + 1 basis values there.
struct Sample {
    int32_t span;
    std::vector<double> basis;
};

bool knotsSound(const double *knots, int32_t count, int32_t degree, int32_t points) {
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
    return knots[degree] < knots[points];
}

bool blockHolds(const void *block, long long bytes) {
    const long long size = blockSize(block);
    return size < 0 || size >= bytes;
}

template <typename T>
bool rowsSound(T *const *rows, int32_t nu, int32_t nv, int32_t perPoint) {
    if (rows == nullptr || !blockHolds(rows, static_cast<long long>(sizeof(T *)) * (nu + 1))) return false;
    const T *block = rows[0];
    if (block == nullptr ||
        !blockHolds(block, static_cast<long long>(sizeof(T)) * nu * nv * perPoint))
        return false;
    for (int32_t i = 0; i < nu; ++i)
        if (rows[i] != block + static_cast<std::size_t>(i) * nv * perPoint) return false;
    return true;
}

void basisFunctions(const double *knots, int32_t span, int32_t degree, double u, double *values) {
    std::vector<double> left(degree + 1), right(degree + 1);
    values[0] = 1.0;
    for (int32_t j = 1; j <= degree; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int32_t r = 0; r < j; ++r) {
            const double temp = values[r] / (right[r + 1] + left[j - r]);
            values[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        values[j] = saved;
    }
}

// The samples along one direction: `steps` per non-empty span, then the end.
std::vector<Sample> parameterSamples(const double *knots, int32_t degree, int32_t points, int32_t steps) {
    std::vector<Sample> samples;
    int32_t lastSpan = degree;
    for (int32_t span = degree; span < points; ++span) {
        const double from = knots[span], to = knots[span + 1];
        if (!(from < to)) continue;
        lastSpan = span;
        for (int32_t s = 0; s < steps; ++s) {
            Sample sample{span, std::vector<double>(degree + 1)};
            basisFunctions(knots, span, degree, from + (to - from) * s / steps, sample.basis.data());
            samples.push_back(std::move(sample));
        }
    }
    Sample end{lastSpan, std::vector<double>(degree + 1)};
    basisFunctions(knots, lastSpan, degree, knots[points], end.basis.data());
    samples.push_back(std::move(end));
    return samples;
}

long long sampleCount(const double *knots, int32_t degree, int32_t points, int32_t steps) {
    long long spans = 0;
    for (int32_t span = degree; span < points; ++span)
        if (knots[span] < knots[span + 1]) ++spans;
    return spans * steps + 1;
}

int32_t stepsFrom(int32_t parameter) {
    if (parameter <= 0) return kDefaultSteps;
    return parameter > kMaxStepsPerSpan ? kMaxStepsPerSpan : parameter;
}

void evaluate(const PatchRecord &patch, const Sample &u, const Sample &v, float *out) {
    const int32_t p = patch.ku - patch.nu - 1, q = patch.kv - patch.nv - 1;
    double sum[4] = {0, 0, 0, 0};
    double plain[3] = {0, 0, 0};
    for (int32_t k = 0; k <= p; ++k) {
        const int32_t i = u.span - p + k;
        for (int32_t l = 0; l <= q; ++l) {
            const int32_t j = v.span - q + l;
            const double basis = u.basis[k] * v.basis[l];
            const double w = patch.weights[i][j];
            const float *point = patch.points[i] + 3 * j;
            for (int axis = 0; axis < 3; ++axis) {
                sum[axis] += basis * w * point[axis];
                plain[axis] += basis * point[axis];
            }
            sum[3] += basis * w;
        }
    }
    // A vanishing weight sum cannot be divided out: fall back to the
    // unweighted point.
    const bool rational = std::fabs(sum[3]) > 1e-300;
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = static_cast<float>(rational ? sum[axis] / sum[3] : plain[axis]);
}

void gridFaces(int32_t *faces, int32_t rows, int32_t columns) {
    std::size_t at = 0;
    for (int32_t a = 0; a + 1 < rows; ++a)
        for (int32_t b = 0; b + 1 < columns; ++b) {
            faces[at++] = 4;
            faces[at++] = a * columns + b;
            faces[at++] = (a + 1) * columns + b;
            faces[at++] = (a + 1) * columns + b + 1;
            faces[at++] = a * columns + b + 1;
        }
}

} // namespace

bool patchIsSound(const PatchRecord *patch) {
    if (patch == nullptr) return false;
    const int32_t nu = patch->nu, nv = patch->nv, ku = patch->ku, kv = patch->kv;
    if (nu <= 0 || nv <= 0 || ku <= nu || kv <= nv) return false;
    if (static_cast<long long>(nu) * nv > kMaxPatchPoints) return false;
    if (ku - nu - 1 > kMaxDegree || kv - nv - 1 > kMaxDegree) return false;
    if (patch->uKnots == nullptr || patch->vKnots == nullptr) return false;
    if (!blockHolds(patch->uKnots, 8LL * ku) || !blockHolds(patch->vKnots, 8LL * kv)) return false;
    if (!knotsSound(patch->uKnots, ku, ku - nu - 1, nu)) return false;
    if (!knotsSound(patch->vKnots, kv, kv - nv - 1, nv)) return false;
    return rowsSound(patch->weights, nu, nv, 1) && rowsSound(patch->points, nu, nv, 3);
}

GeneratedMesh *tessellatePatch(const HostShape *shape, HostTransformFn transform) {
    const PatchRecord *patch = shape->patch;
    if (!patchIsSound(patch) || !patchHasSurface(patch)) return allocateMesh(0, 0, 0, 0);
    const int32_t p = patch->ku - patch->nu - 1, q = patch->kv - patch->nv - 1;
    const int32_t stepsU = stepsFrom(shape->shapeParam1), stepsV = stepsFrom(shape->shapeParam2);
    const long long rows = sampleCount(patch->uKnots, p, patch->nu, stepsU);
    const long long columns = sampleCount(patch->vKnots, q, patch->nv, stepsV);
    if (rows > kMaxGridVertices || columns > kMaxGridVertices || rows * columns > kMaxGridVertices)
        return allocateMesh(0, 0, 0, 0);
    const auto vertexCount = static_cast<int32_t>(rows * columns);
    const auto faceCount = static_cast<int32_t>((rows - 1) * (columns - 1));
    GeneratedMesh *mesh = allocateMesh(vertexCount, faceCount, faceCount * 5, 0);
    if (mesh == nullptr) return nullptr;
    const std::vector<Sample> uSamples = parameterSamples(patch->uKnots, p, patch->nu, stepsU);
    const std::vector<Sample> vSamples = parameterSamples(patch->vKnots, q, patch->nv, stepsV);
    float *out = mesh->vertices;
    for (const Sample &u : uSamples)
        for (const Sample &v : vSamples) {
            evaluate(*patch, u, v, out);
            if (transform != nullptr) transform(out, 1);
            out += 3;
        }
    gridFaces(mesh->faceList, static_cast<int32_t>(rows), static_cast<int32_t>(columns));
    return mesh;
}

} // namespace standin::internal

namespace standin {

GeneratedMesh *tessellate(HostShape *shape, HostTransformFn transform) {
    if (shape == nullptr) return nullptr;
    try {
        return internal::tessellatePatch(shape, transform);
    } catch (...) {
        return nullptr;
    }
}

} // namespace standin
