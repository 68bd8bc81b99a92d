// tessellate.cpp -- the grid mesh of a rational B-spline patch.
//
// Degrees come from the counts (k - n - 1).  The parameter range in u is
// [u_degree, u_n] (likewise in v); each non-empty knot span is cut into
// shapeParam1 steps in u and shapeParam2 steps in v (5 when zero or
// negative, at most kMaxStepsPerSpan), plus the end of the range.  The
// surface is evaluated with the weights honoured (homogeneous sum), and the
// grid points become the mesh's vertices, row by u sample, joined by quads.
//
// Every patch is tessellated within a fixed budget: at most
// kMaxPatchVertices vertices and kMaxBasisTerms basis terms (each vertex
// sums (p + 1) (q + 1) weighted control points; each sample's basis
// functions cost (degree + 1)^2).  A finer sampling than the budget allows
// is thinned evenly in each direction -- the samples kept are spread evenly
// over the ones asked for, the two ends of the range always among them --
// so the mesh is coarser, never refused.  Only the samples of one direction
// are kept (in one flat table, the direction that costs less to keep); the
// other direction's basis is worked out sample by sample.
//
// The vertex budget also holds for the whole scene in one output:
// beginSceneOutput() adds up the vertices the scene's patches ask for (each
// within its own budget); when that passes kMaxSceneVertices, every patch
// gets its share of the scene's budget in proportion to what it asked for
// (at least a 2 x 2 grid) and is thinned to it as above.  The share of a
// patch depends only on the patch and that sum, so a filter that generates
// a shape twice gets the same mesh twice.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zureru/patch.h"

namespace standin::internal {

namespace {

constexpr int32_t kDefaultSteps = 5;
constexpr int32_t kMaxStepsPerSpan = 1000;
constexpr int32_t kMaxPatchPoints = 1 << 24;
constexpr int32_t kMaxDegree = 32;
constexpr long long kMaxPatchVertices = 1LL << 20;
constexpr long long kMaxBasisTerms = 1LL << 26;
constexpr long long kMaxSceneVertices = kMaxPatchVertices;
// Shapes the scene walk visits at most (a scene holding a cycle ends there).
constexpr long long kMaxWalkedShapes = 1LL << 26;

// The vertices the scene's patches asked for at the last beginSceneOutput()
// (0: no output begun, each patch on its own budget).
long long gSceneRequest = 0;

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
    if (rows == nullptr || !blockHolds(rows, static_cast<long long>(sizeof(T *)) * (nu + 1)))
        return false;
    const T *block = rows[0];
    if (block == nullptr ||
        !blockHolds(block, static_cast<long long>(sizeof(T)) * nu * nv * perPoint))
        return false;
    for (int32_t i = 0; i < nu; ++i)
        if (rows[i] != block + static_cast<std::size_t>(i) * nv * perPoint) return false;
    return true;
}

// The degree + 1 basis values at u in the non-empty span (the knots of a
// sound patch never give a zero divisor there).
void basisFunctions(const double *knots, int32_t span, int32_t degree, double u, double *values) {
    double left[kMaxDegree + 1], right[kMaxDegree + 1];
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

int32_t stepsFrom(int32_t parameter) {
    if (parameter <= 0) return kDefaultSteps;
    return parameter > kMaxStepsPerSpan ? kMaxStepsPerSpan : parameter;
}

// One direction of the patch and the samples asked for along it: `steps`
// per non-empty span, then the end of the range.
struct Direction {
    const double *knots = nullptr;
    int32_t degree = 0, points = 0, steps = 0;
    long long spans = 0;  // non-empty spans

    Direction(const double *k, int32_t d, int32_t n, int32_t s)
        : knots(k), degree(d), points(n), steps(s) {
        for (int32_t span = d; span < n; ++span)
            if (knots[span] < knots[span + 1]) ++spans;
    }
    long long requested() const { return spans * steps + 1; }
    long long basisCost() const { return static_cast<long long>(degree + 1) * (degree + 1); }
};

// Walks `count` of a direction's requested samples, spread evenly over them
// and in increasing order, working out each one's span and basis values.
class SampleWalk {
   public:
    SampleWalk(const Direction &d, long long count) : d_(d), count_(count), span_(d.degree) {}

    // The next sample: its span, and its basis values into `values`.
    int32_t next(double *values) {
        const long long last = d_.requested() - 1;
        const long long wanted =
            count_ > 1 ? (2 * taken_ * last + (count_ - 1)) / (2 * (count_ - 1)) : 0;
        ++taken_;
        if (wanted >= last) {
            parameter_ = d_.knots[d_.points];
            basisFunctions(d_.knots, lastSpan(), d_.degree, parameter_, values);
            return lastSpan();
        }
        const long long ordinal = wanted / d_.steps;
        const auto step = static_cast<int32_t>(wanted % d_.steps);
        while (ordinal_ < ordinal || !(d_.knots[span_] < d_.knots[span_ + 1])) {
            if (d_.knots[span_] < d_.knots[span_ + 1]) ++ordinal_;
            ++span_;
        }
        const double from = d_.knots[span_], to = d_.knots[span_ + 1];
        parameter_ = from + (to - from) * step / d_.steps;
        basisFunctions(d_.knots, span_, d_.degree, parameter_, values);
        return span_;
    }

    // The parameter of the last sample given.
    double parameter() const { return parameter_; }

   private:
    int32_t lastSpan() {
        if (lastSpan_ < 0) {
            lastSpan_ = d_.degree;
            for (int32_t span = d_.degree; span < d_.points; ++span)
                if (d_.knots[span] < d_.knots[span + 1]) lastSpan_ = span;
        }
        return lastSpan_;
    }

    const Direction &d_;
    long long count_, taken_ = 0;
    int32_t span_;           // the span of the last sample given, or the first to look at
    long long ordinal_ = 0;  // non-empty spans before span_
    int32_t lastSpan_ = -1;
    double parameter_ = 0.0;
};

// The samples of one direction kept in one flat table: per sample its span,
// then its degree + 1 basis values.
struct SampleTable {
    int32_t stride = 0;
    std::vector<int32_t> spans;
    std::vector<double> basis;

    SampleTable(const Direction &d, long long count) : stride(d.degree + 1) {
        spans.resize(static_cast<std::size_t>(count));
        basis.resize(static_cast<std::size_t>(count) * stride);
        SampleWalk walk(d, count);
        for (long long i = 0; i < count; ++i)
            spans[static_cast<std::size_t>(i)] = walk.next(basis.data() + i * stride);
    }
    const double *at(long long i) const { return basis.data() + i * stride; }
};

// The work of a grid of a x b samples, in basis terms.
long long gridCost(const Direction &u, const Direction &v, long long a, long long b) {
    return a * b * (u.degree + 1) * (v.degree + 1) + a * u.basisCost() + b * v.basisCost();
}

bool withinBudget(const Direction &u, const Direction &v, long long a, long long b,
                  long long vertices) {
    return a * b <= vertices && gridCost(u, v, a, b) <= kMaxBasisTerms;
}

long long clampCount(long long value, long long most) {
    return std::max(2LL, std::min(value, most));
}

// Sample counts for about `product` vertices, shared between the directions
// in the proportion of their requested counts.
void splitProduct(long long product, long long ru, long long rv, long long &a, long long &b) {
    a = clampCount(std::llround(std::sqrt(double(product) * double(ru) / double(rv))), ru);
    b = clampCount(product / a, rv);
    a = clampCount(product / b, ru);
}

// The sample counts of the grid: as requested when that fits the budget
// (at most `vertices` vertices, at least 4), else the largest evenly
// thinned grid that fits.
void gridCounts(const Direction &u, const Direction &v, long long vertices, long long &rows,
                long long &columns) {
    const long long ru = u.requested(), rv = v.requested();
    if (ru <= vertices && rv <= vertices && withinBudget(u, v, ru, rv, vertices)) {
        rows = ru;
        columns = rv;
        return;
    }
    // 2 x 2 always fits: the degrees are at most kMaxDegree.
    long long low = 4, high = ru > vertices / rv ? vertices : ru * rv;
    while (low < high) {
        const long long middle = low + (high - low + 1) / 2;
        long long a = 0, b = 0;
        splitProduct(middle, ru, rv, a, b);
        if (withinBudget(u, v, a, b, vertices))
            low = middle;
        else
            high = middle - 1;
    }
    splitProduct(low, ru, rv, rows, columns);
}

// Calls visit(k, l, weight, point) for each control point a sample in the
// spans (uSpan, vSpan) sums: k and l are its places among the spans' basis
// values.
template <typename Visit>
void forEachSpanPoint(const PatchRecord &patch, int32_t p, int32_t uSpan, int32_t q, int32_t vSpan,
                      Visit &&visit) {
    for (int32_t k = 0; k <= p; ++k) {
        const int32_t i = uSpan - p + k;
        const double *weights = patch.weights[i];
        const float *points = patch.points[i];
        for (int32_t l = 0; l <= q; ++l) {
            const int32_t j = vSpan - q + l;
            visit(k, l, weights[j], points + 3 * j);
        }
    }
}

void evaluate(const PatchRecord &patch, int32_t p, int32_t uSpan, const double *uBasis, int32_t q,
              int32_t vSpan, const double *vBasis, float *out) {
    double sum[4] = {0, 0, 0, 0};
    double plain[3] = {0, 0, 0};
    forEachSpanPoint(patch, p, uSpan, q, vSpan,
                     [&](int32_t k, int32_t l, double w, const float *point) {
                         const double basis = uBasis[k] * vBasis[l];
                         for (int axis = 0; axis < 3; ++axis) {
                             sum[axis] += basis * w * point[axis];
                             plain[axis] += basis * point[axis];
                         }
                         sum[3] += basis * w;
                     });
    // A vanishing weight sum cannot be divided out: fall back to the
    // unweighted point.
    const bool rational = std::fabs(sum[3]) > 1e-300;
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = static_cast<float>(rational ? sum[axis] / sum[3] : plain[axis]);
}

// Fills the rows x columns grid of vertices (row by u sample).  The
// direction with the smaller table is kept; the other one is walked.
void fillGrid(const PatchRecord &patch, const Direction &u, const Direction &v, long long rows,
              long long columns, HostTransformFn transform, float *vertices) {
    const bool keepV = columns * (v.degree + 1) <= rows * (u.degree + 1);
    const Direction &kept = keepV ? v : u, &walked = keepV ? u : v;
    const long long keptCount = keepV ? columns : rows, walkedCount = keepV ? rows : columns;
    const SampleTable table(kept, keptCount);
    SampleWalk walk(walked, walkedCount);
    double basis[kMaxDegree + 1];
    for (long long w = 0; w < walkedCount; ++w) {
        const int32_t span = walk.next(basis);
        for (long long k = 0; k < keptCount; ++k) {
            const long long row = keepV ? w : k, column = keepV ? k : w;
            float *out = vertices + 3 * (row * columns + column);
            const int32_t keptSpan = table.spans[static_cast<std::size_t>(k)];
            if (keepV)
                evaluate(patch, u.degree, span, basis, v.degree, keptSpan, table.at(k), out);
            else
                evaluate(patch, u.degree, keptSpan, table.at(k), v.degree, span, basis, out);
            if (transform != nullptr) transform(out, 1);
        }
    }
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

}  // namespace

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

namespace {

Direction uDirection(const HostShape *shape) {
    const PatchRecord *patch = shape->patch;
    return Direction(patch->uKnots, patch->ku - patch->nu - 1, patch->nu,
                     stepsFrom(shape->shapeParam1));
}

Direction vDirection(const HostShape *shape) {
    const PatchRecord *patch = shape->patch;
    return Direction(patch->vKnots, patch->kv - patch->nv - 1, patch->nv,
                     stepsFrom(shape->shapeParam2));
}

bool hasGrid(const HostShape *shape) {
    return (shape->status & HOST_STATUS_PATCH) != 0 && patchIsSound(shape->patch) &&
           patchHasSurface(shape->patch);
}

// The vertices of the patch on its own budget.
long long ownVertices(const HostShape *shape) {
    long long rows = 0, columns = 0;
    gridCounts(uDirection(shape), vDirection(shape), kMaxPatchVertices, rows, columns);
    return rows * columns;
}

}  // namespace

void beginSceneOutput() {
    gSceneRequest = 0;
    long long visited = 0;
    std::vector<const HostShape *> pending;
    for (const HostShape *shape : standin::topLevel()) {
        pending.push_back(shape);
        while (!pending.empty() && visited < kMaxWalkedShapes) {
            const HostShape *at = pending.back();
            pending.pop_back();
            ++visited;
            if (at->nextSibling != nullptr && at != shape) pending.push_back(at->nextSibling);
            if ((at->status & HOST_STATUS_GROUP) != 0 && at->firstChild != nullptr)
                pending.push_back(at->firstChild);
            if (hasGrid(at)) gSceneRequest += ownVertices(at);
        }
        pending.clear();
    }
}

void endSceneOutput() { gSceneRequest = 0; }

namespace {

// The rows x columns of the patch's grid: its own budget, or its share of
// the scene's.
void patchGrid(const Direction &u, const Direction &v, long long &rows, long long &columns) {
    gridCounts(u, v, kMaxPatchVertices, rows, columns);
    if (gSceneRequest > kMaxSceneVertices) {
        // The patch's share of the scene's budget (both factors at most
        // 2^20, well within range).
        const long long share = std::max(4LL, kMaxSceneVertices * (rows * columns) / gSceneRequest);
        if (share < rows * columns) gridCounts(u, v, share, rows, columns);
    }
}

// The degree + 1 basis values and their derivatives at u in the span.
void basisAndDerivatives(const double *knots, int32_t span, int32_t degree, double u,
                         double *values, double *derivatives) {
    basisFunctions(knots, span, degree, u, values);
    double lower[kMaxDegree + 1];
    basisFunctions(knots, span, degree - 1, u, lower);
    for (int32_t r = 0; r <= degree; ++r) {
        double d = 0.0;
        if (r >= 1) {
            const double gap = knots[span + r] - knots[span + r - degree];
            if (gap > 0.0) d += lower[r - 1] / gap;
        }
        if (r < degree) {
            const double gap = knots[span + r + 1] - knots[span + r + 1 - degree];
            if (gap > 0.0) d -= lower[r] / gap;
        }
        derivatives[r] = degree * d;
    }
}

// The samples of one direction with their basis values and derivatives.
struct DerivativeTable {
    int32_t stride = 0;
    std::vector<int32_t> spans;
    std::vector<double> basis, derivatives;

    DerivativeTable(const Direction &d, long long count) : stride(d.degree + 1) {
        spans.resize(static_cast<std::size_t>(count));
        basis.resize(static_cast<std::size_t>(count) * stride);
        derivatives.resize(basis.size());
        SampleWalk walk(d, count);
        double ignored[kMaxDegree + 1];
        for (long long i = 0; i < count; ++i) {
            const int32_t span = walk.next(ignored);
            spans[static_cast<std::size_t>(i)] = span;
            basisAndDerivatives(d.knots, span, d.degree, walk.parameter(),
                                basis.data() + i * stride, derivatives.data() + i * stride);
        }
    }
};

// The unit normal of the surface at one sample (the cross product of its
// two tangents, the weights honoured), or zero where the tangents are
// parallel or vanish (a pole, a collapsed edge).
void surfaceNormal(const PatchRecord &patch, int32_t p, int32_t uSpan, const double *uBasis,
                   const double *uDerivative, int32_t q, int32_t vSpan, const double *vBasis,
                   const double *vDerivative, float *out) {
    // The homogeneous sum and its derivatives along u and v.
    double a[4] = {0, 0, 0, 0}, au[4] = {0, 0, 0, 0}, av[4] = {0, 0, 0, 0};
    forEachSpanPoint(patch, p, uSpan, q, vSpan,
                     [&](int32_t k, int32_t l, double w, const float *point) {
                         const double h[4] = {w * point[0], w * point[1], w * point[2], w};
                         const double b = uBasis[k] * vBasis[l], bu = uDerivative[k] * vBasis[l],
                                      bv = uBasis[k] * vDerivative[l];
                         for (int c = 0; c < 4; ++c) {
                             a[c] += b * h[c];
                             au[c] += bu * h[c];
                             av[c] += bv * h[c];
                         }
                     });
    // The tangents times the weight sum squared: (A' W - W' A) (same directions).
    double tu[3], tv[3];
    for (int c = 0; c < 3; ++c) {
        tu[c] = au[c] * a[3] - au[3] * a[c];
        tv[c] = av[c] * a[3] - av[3] * a[c];
    }
    const double n[3] = {tu[1] * tv[2] - tu[2] * tv[1], tu[2] * tv[0] - tu[0] * tv[2],
                         tu[0] * tv[1] - tu[1] * tv[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double scale = std::sqrt(tu[0] * tu[0] + tu[1] * tu[1] + tu[2] * tu[2]) *
                         std::sqrt(tv[0] * tv[0] + tv[1] * tv[1] + tv[2] * tv[2]);
    const bool sound = std::isfinite(length) && length > 1e-9 * scale && length > 0.0;
    for (int c = 0; c < 3; ++c) out[c] = sound ? static_cast<float>(n[c] / length) : 0.0f;
}

}  // namespace

std::vector<float> patchNormals(const HostShape *shape) {
    const PatchRecord *patch = shape->patch;
    if (!patchIsSound(patch) || !patchHasSurface(patch)) return {};
    const Direction u = uDirection(shape), v = vDirection(shape);
    long long rows = 0, columns = 0;
    patchGrid(u, v, rows, columns);
    std::vector<float> normals(static_cast<std::size_t>(rows * columns) * 3);
    // The direction with the smaller table is kept, as for the vertices.
    const bool keepV = columns * (v.degree + 1) <= rows * (u.degree + 1);
    const Direction &kept = keepV ? v : u, &walked = keepV ? u : v;
    const long long keptCount = keepV ? columns : rows, walkedCount = keepV ? rows : columns;
    const DerivativeTable table(kept, keptCount);
    SampleWalk walk(walked, walkedCount);
    double basis[kMaxDegree + 1], derivative[kMaxDegree + 1];
    for (long long w = 0; w < walkedCount; ++w) {
        const int32_t span = walk.next(basis);
        basisAndDerivatives(walked.knots, span, walked.degree, walk.parameter(), basis, derivative);
        for (long long k = 0; k < keptCount; ++k) {
            const long long row = keepV ? w : k, column = keepV ? k : w;
            float *out = normals.data() + 3 * (row * columns + column);
            const int32_t keptSpan = table.spans[static_cast<std::size_t>(k)];
            const double *keptBasis = table.basis.data() + k * table.stride;
            const double *keptDerivative = table.derivatives.data() + k * table.stride;
            if (keepV)
                surfaceNormal(*patch, u.degree, span, basis, derivative, v.degree, keptSpan,
                              keptBasis, keptDerivative, out);
            else
                surfaceNormal(*patch, u.degree, keptSpan, keptBasis, keptDerivative, v.degree, span,
                              basis, derivative, out);
        }
    }
    return normals;
}

GeneratedMesh *tessellatePatch(const HostShape *shape, HostTransformFn transform) {
    const PatchRecord *patch = shape->patch;
    if (!patchIsSound(patch) || !patchHasSurface(patch)) return allocateMesh(0, 0, 0, 0);
    const Direction u = uDirection(shape), v = vDirection(shape);
    long long rows = 0, columns = 0;
    patchGrid(u, v, rows, columns);
    const auto vertexCount = static_cast<int32_t>(rows * columns);
    const auto faceCount = static_cast<int32_t>((rows - 1) * (columns - 1));
    GeneratedMesh *mesh = allocateMesh(vertexCount, faceCount, faceCount * 5, 0);
    if (mesh == nullptr) return nullptr;
    fillGrid(*patch, u, v, rows, columns, transform, mesh->vertices);
    gridFaces(mesh->faceList, static_cast<int32_t>(rows), static_cast<int32_t>(columns));
    return mesh;
}

}  // namespace standin::internal

namespace standin {

GeneratedMesh *tessellate(HostShape *shape, HostTransformFn transform) {
    if (shape == nullptr) return nullptr;
    try {
        return internal::tessellatePatch(shape, transform);
    } catch (...) {
        return nullptr;
    }
}

std::vector<float> patchNormals(const HostShape *shape) {
    if (shape == nullptr || (shape->status & HOST_STATUS_PATCH) == 0) return {};
    try {
        return internal::patchNormals(shape);
    } catch (...) {
        return {};
    }
}

void beginOutput() {
    try {
        internal::beginSceneOutput();
    } catch (...) {
        // Out of memory for the walk: no share is in force, each patch keeps
        // its own budget.
        internal::endSceneOutput();
    }
}

}  // namespace standin
