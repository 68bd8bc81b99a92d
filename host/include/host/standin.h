// standin.h -- the stand-in host's own control surface, for filterhost and
// the tests.  Plug-ins never include this file: they see only zureru.h,
// rizodova.h and plugin.h.
//
// The stand-in keeps one process-wide scene (top-level shapes in order), the
// current view, the records of what the plug-ins asked of it (alerts, errors,
// protocol returns, wait-dialog events) and the accounting of host blocks.
#ifndef HOST_STANDIN_H
#define HOST_STANDIN_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/plugin.h"
#include "host/rizodova.h"
#include "host/services.h"
#include "host/zureru.h"

namespace standin {

// ---- lifecycle -----------------------------------------------------------

// Frees every shape of the scene and clears the records (alerts, errors,
// protocol returns, wait events), the view (back to the default), any
// allocation fault and the material library (below).  Live-block
// accounting is not reset: blocks still alive after reset() are leaks.
HOST_API void reset();

// ---- strict mode -----------------------------------------------------------

// A strict host does only what the host interface promises, and otherwise
// the least favourable thing it is allowed (host/README.md lists what
// changes): paths converted into a new buffer, blocks filled with a pattern
// where no zeros are promised, a null Free stopping the process, the scene
// context made with exactly its listed fields, no optional services, and,
// between the calls of a plug-in's entry in runCommand, the window record
// moved and a second copy of the material library acting on the scene.
// On from the start when the environment variable FILTERHOST_STRICT_HOST is
// "1".  The scene context takes the mode when it is next made (reset()).
HOST_API void setStrictHost(bool strict);
HOST_API bool strictHost();

// ---- material library ----------------------------------------------------

// The window's material library (gWindow->materialLibrary) is a scene
// context made at start-up with the host's image callback installed;
// reset() frees it with everything in it and makes a fresh one.  Relative
// image file names are resolved against the image folder ("" = the current
// directory; reset() sets it back to "").
HOST_API void setImageFolder(const std::string &folder);
HOST_API std::string imageFolder();

// ---- memory accounting and fault injection -------------------------------

HOST_API long liveBlocks();       // host blocks (Alloc, AllocSafe, arrays, texts) not yet freed
HOST_API long allocationCalls();  // Alloc/Realloc/AllocSafe calls since start
// The k-th Alloc/Realloc/AllocSafe call from now (1 = the next) returns null;
// 0 turns the fault off.
HOST_API void failAllocationAt(long k);
// Requests for memory that could not be satisfied since start: Alloc,
// Realloc and AllocSafe returning null (an injected fault included), arrays
// that could not grow, the host's own blocks (texts, generated meshes,
// copies, shape records, also past the memory limit below), Generate_New
// giving null for lack of memory, and the material
// library's allocate and resize hooks, which the host installs when it is
// loaded.  A caller compares the count before and after a command.
HOST_API long allocationFailures();
// Bytes of memory the host holds: its blocks with their headers, shape
// records and their private parts, the scene's list.  peakBytes() is the
// most held since the last resetPeakBytes().
HOST_API std::size_t liveBytes();
HOST_API std::size_t peakBytes();
HOST_API void resetPeakBytes();
// No allocation of the host passes the limit: Alloc, Realloc, AllocSafe,
// arrays, texts and new shapes then give null.  0 sets the default back:
// half of the memory the machine has available at the first
// allocation.
// The material library's blocks, made through the hooks the host installs,
// are held to the same limit, counted apart (libraryBytes(): the system's
// size of each block the library holds through those hooks).
HOST_API void setMemoryLimit(std::size_t bytes);
HOST_API std::size_t memoryLimit();
HOST_API std::size_t libraryBytes();
// Installs the host's memory hooks in the material library again, as the
// host does when it is loaded: for a caller that replaced them for a while
// (null hooks would leave the library's defaults, which the limit does not
// hold).
HOST_API void installLibraryHooks();

// ---- host values ---------------------------------------------------------

HOST_API char *newText(const std::string &text);                        // released with Free
HOST_API HostShape **newArray(const std::vector<HostShape *> &shapes);  // released with Free

// ---- scene ---------------------------------------------------------------

// A new shape that is not yet in the scene (status as given, name copied).
HOST_API HostShape *newShape(uint32_t status, const std::string &name);
HOST_API void appendTopLevel(HostShape *shape);                 // the scene owns it from now on
HOST_API void appendChild(HostShape *group, HostShape *child);  // the group owns the child
HOST_API std::vector<HostShape *> topLevel();
HOST_API void freeShape(HostShape *shape);  // a shape never given to the scene

// Geometry: copies into host blocks (vertices: 3 floats each; faces: vertex
// index lists, packed into the face list).  Also builds edges and vertex
// records as the import's calls would.
HOST_API void setMesh(HostShape *shape, const std::vector<float> &vertices,
                      const std::vector<std::vector<int32_t>> &faces);
// The same from a flat face list: the vertex indices of all faces in face
// order, and where each face ends in them (face f holds the indices from
// faceEnds[f-1], or 0, up to faceEnds[f]).
HOST_API void setMesh(HostShape *shape, const std::vector<float> &vertices,
                      const std::vector<uint32_t> &faceEnds, const std::vector<int32_t> &indices);
HOST_API void setPairs(HostShape *shape, const std::vector<int32_t> &pairWords);
HOST_API std::vector<int32_t> pairs(const HostShape *shape);
HOST_API void setPatch(
    HostShape *shape, int32_t nu, int32_t nv, const std::vector<double> &uKnots,
    const std::vector<double> &vKnots,
    const std::vector<float> &pointsXYZW);  // rows by u: point (i, j) at i*nv + j
// Render parameters: colour on the 0 to 255 scale, angle in degrees.
HOST_API void setRender(HostShape *shape, float red, float green, float blue, float angle);
HOST_API void clearRender(HostShape *shape);
struct RenderParams {
    float colour[3];
    float angle;
};
HOST_API std::optional<RenderParams> render(const HostShape *shape);
HOST_API void setMaterialStamp(HostShape *shape, const std::string &material);  // "" clears it
HOST_API std::string materialStamp(const HostShape *shape);                     // "" when none
HOST_API int32_t edgeCount(const HostShape *shape);
// The edge list: (low, high) vertex index pairs, ascending, each edge once.
HOST_API std::vector<int32_t> edges(const HostShape *shape);
// Meshes whose face list holds at least `fromFaceWords` words are built on
// `threads` threads (0: the environment variable FILTERHOST_BUILD_THREADS,
// else up to 8); reset() restores the defaults.
HOST_API void setBuildThreads(int threads, int64_t fromFaceWords);

// Patch tessellation as Generate_New gives it for a patch shape.
HOST_API GeneratedMesh *tessellate(HostShape *shape, HostTransformFn transform);
// The surface's unit normal (three floats) at each vertex of the patch's
// tessellation in its own coordinates (tessellate with no transform, under
// the same budget), from the surface's tangents; zero at a vertex where the
// surface has none (a pole, a collapsed edge). Empty for a shape that is not
// a patch with a surface, or when memory runs short. For filterhost.
HOST_API std::vector<float> patchNormals(const HostShape *shape);
// Begins an output of the scene: from now on (until the next beginOutput or
// reset) the patches' tessellations share one budget for the whole scene,
// each patch thinned to its share when together they ask for more
// (host/README.md).  runCommand begins one for every command; a writer of
// its own (filterhost's other formats, the preview) calls it first.
HOST_API void beginOutput();

// The polygons of a shape as the host gives them to a filter, in the
// shape's own coordinates (Generate_New with no options and no transform:
// a mesh's own faces, a patch tessellated); null when the shape gives
// none or memory runs short.  Owned by the caller, released by the
// deleter (Generate_Close).
struct GeneratedMeshClose {
    HOST_API void operator()(GeneratedMesh *mesh) const;
};
using GeneratedMeshPtr = std::unique_ptr<GeneratedMesh, GeneratedMeshClose>;
HOST_API GeneratedMeshPtr generateMesh(HostShape *shape);

// ---- view and transform --------------------------------------------------

HOST_API void setView(const HostView &view);
HOST_API HostView view();

// ---- argument protocol ---------------------------------------------------

struct Argument {
    std::string keyword;
    int32_t type = HOST_ARG_TEXT;     // HOST_ARG_TEXT or HOST_ARG_ARRAY
    std::string text;                 // for HOST_ARG_TEXT
    std::vector<HostShape *> shapes;  // for HOST_ARG_ARRAY
};
// A command as (keyword, type, value) entries; the list belongs to the caller.
HOST_API HostArgList *newArgList(const std::vector<Argument> &arguments);
HOST_API void freeArgList(HostArgList *list);

// ---- what the plug-ins asked for -----------------------------------------

struct WaitEvent {
    enum Kind { Init, Step, Close } kind;
    std::string message;  // Init
    int32_t step = 0;     // Step
    int32_t count = 0;    // Init: the count given to _TRUN_extFindRealNameById
};
// What the plug-ins released with Free or FreeSafe since reset(), in order:
// "text" for a text, "array" for an array, "null" for a null block (other
// blocks are not listed).
HOST_API std::vector<std::string> releases();
HOST_API std::vector<int32_t> alerts();
HOST_API std::vector<int32_t> errors();
HOST_API int protoReturns();
HOST_API std::vector<WaitEvent> waitEvents();
HOST_API std::string messageText(int32_t number);  // the host's text for an alert or error
// Texts the plug-ins handed to the host's diagnostic service
// (host/services.h), oldest first.
HOST_API std::vector<std::string> diagnostics();
// The salvage request of the host's services: whether an import is asked to
// keep what it read before a fault in its file (false after reset()).
HOST_API void setSalvageRequested(bool salvage);
// Image files the image callback could not read: the image's name and the
// path it tried, oldest first.
struct ImageProblem {
    std::string image;
    std::string path;
};
HOST_API std::vector<ImageProblem> imageProblems();
// Progress bar on standard error (only when it is a terminal).
HOST_API void setQuiet(bool quiet);

// ---- registration and plug-ins -------------------------------------------

struct Registration {
    std::string name;                                   // -name
    std::string realName;                               // -realname
    bool canImport = false;                             // -import
    bool canExport = false;                             // -export
    std::string extension;                              // -ext, e.g. ".v3d"
    std::string creator;                                // -creator
    std::string fileType;                               // -type
    double scale = 1.0;                                 // -scale
    std::string axisX = "X", axisY = "Y", axisZ = "Z";  // -X -Y -Z
};
// Parses the #SPEC line of a registration text; nullopt when malformed.
HOST_API std::optional<Registration> parseRegistration(const std::string &text);

struct Filter {
    std::string path;         // the shared library
    void *library = nullptr;  // dlopen / LoadLibrary handle
    ToolSHLFn entry = nullptr;
    std::string resource;  // the "PELO"/"MESSAGES"/1036 resource, byte for byte
    Registration registration;
    void *stateSlot = nullptr;  // kept by the host between calls
};
// Loads a plug-in (dlopen RTLD_NOW | RTLD_LOCAL; LoadLibrary on Windows), reads its resource and
// resolves toolSHL.  On failure returns nullptr and sets `error`.
HOST_API std::unique_ptr<Filter> loadFilter(const std::string &path, std::string &error);
// Every plug-in in a directory (files ending in ".so", ".dll" on Windows), in name order.
HOST_API std::vector<std::unique_ptr<Filter>> loadFilters(const std::string &directory,
                                                          std::string &error);
HOST_API void unloadFilter(Filter &filter);
// Reads resource (type, name, language) of a loaded library; nullopt if absent.
HOST_API std::optional<std::string> readResource(void *library, const std::string &type,
                                                 const std::string &name, int32_t language);
// One command: 'OPEN' with the arguments (the filter's registration sets the
// transform while it runs), then 'EXIT'.  Returns toolSHL's result for 'OPEN'.
HOST_API int32_t runCommand(Filter &filter, const std::vector<Argument> &arguments);
// The registration whose scale and axis letters the transform and dialog
// text use outside runCommand (nullopt: none, the identity).  runCommand
// sets its filter's registration for the call and restores this afterwards.
HOST_API void setActiveRegistration(const std::optional<Registration> &registration);

}  // namespace standin

extern "C" {
// The stand-in's optional services (host/services.h): HostGetServices is
// the entry plug-ins find by name at run time; its table holds the two
// functions below.  StandinDiagnostic copies the text into diagnostics()
// (null is ignored); StandinSalvageRequested gives the salvage request.
HOST_API const HostServices *HostGetServices(void);
HOST_API void StandinDiagnostic(const char *text);
HOST_API int32_t StandinSalvageRequested(void);
}

#endif  // HOST_STANDIN_H
