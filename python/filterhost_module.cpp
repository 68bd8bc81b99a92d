// filterhost_module.cpp -- the Python module `filterhost` over libfilterhost's
// C interface: read(path) gives shapes with numpy arrays, write(path, shapes)
// writes meshes, convert(src, dst) converts one file into another.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "filterhost.h"

namespace py = pybind11;

namespace {

// Holds one node of a scene as Python objects of its own. On a read, toShape copies a C shape and
// its descendants into a tree of these. On a write, addShape goes by attribute names, so a
// caller's own class with the same attributes works as well. The C calls that touch files run with
// the interpreter lock released, and their status then goes to check, which turns it into an
// exception or into warnings.
struct Shape {
    std::string name;
    std::string kind = "mesh";
    py::object colour = py::none();  // (r, g, b) or None
    std::string material;
    py::object vertices;  // (N, 3) float32
    py::object faces;     // (M, k) int32, or a list of 1-D int32 arrays
    // Python gets this same list object, so children.append changes the shape in place; assigning
    // something other than a list raises TypeError.
    py::list children;
};

const char *kindName(int kind) {
    switch (kind) {
    case FILTERHOST_SHAPE_MESH: return "mesh";
    case FILTERHOST_SHAPE_PATCH: return "patch";
    case FILTERHOST_SHAPE_GROUP: return "group";
    default: return "other";
    }
}

// Both are empty until the module's init function fills them; check needs them to build its
// exceptions.
py::object errorType;
py::object usageErrorType;

// Raises filterhost.Error (filterhost.UsageError for usage errors) with the
// messages and the exit class, or gives the messages of a call that
// succeeded as warnings.
void check(int status) {
    // The text is copied before anything else happens, so the rest works on a string of its own.
    std::string messages = filterhost_messages();
    if (status != FILTERHOST_OK) {
        while (!messages.empty() && messages.back() == '\n') messages.pop_back();
        py::object type = status == FILTERHOST_USAGE ? usageErrorType : errorType;
        // The exception is instantiated here rather than left to Python, because the status
        // attribute has to be on the instance before it is raised.
        py::object error = type(messages);
        error.attr("status") = status;
        PyErr_SetObject(type.ptr(), error.ptr());
        throw py::error_already_set();
    }
    // One warning is given per line. For "a\nb\n" the loop yields "a" from 0 and "b" from 2, then
    // start is 4, the size, and it stops, so a final newline adds no empty warning.
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string::npos) end = messages.size();
        std::string line = messages.substr(start, end - start);
        // A nonzero result means the caller's warning filter turns warnings into errors. The
        // Python exception is then already set and is passed on as it is, although the library
        // call itself succeeded; the remaining lines are dropped.
        if (PyErr_WarnEx(PyExc_UserWarning, line.c_str(), 2) != 0) throw py::error_already_set();
        start = end + 1;
    }
}

// Owns the option strings next to the C struct that points into them. An absent option becomes a
// null pointer, while an empty string given by the caller is passed on as an empty string.
struct Options {
    std::optional<std::string> plugins, from, to;
    filterhost_options c{};

    // Sets the pointers at the moment of use, because Options is moved and passed by value and a
    // short string may keep its characters inside the object, so pointers taken earlier could
    // refer to the old one. The result is valid while this object lives and its strings stay
    // unchanged.
    const filterhost_options *get() {
        c.plugins = plugins ? plugins->c_str() : nullptr;
        c.from = from ? from->c_str() : nullptr;
        c.to = to ? to->c_str() : nullptr;
        return &c;
    }
};

// Copies names, numbers and arrays out of the scene, so the result stays usable after the scene is
// freed. It needs the interpreter lock, since it creates Python objects throughout, and it calls
// itself for the children, one level of recursion per level of nesting.
Shape toShape(const filterhost_shape *source) {
    Shape shape;
    shape.name = filterhost_shape_name(source);
    shape.kind = kindName(filterhost_shape_kind(source));
    uint8_t rgb[3];
    if (filterhost_shape_colour(source, rgb))
        shape.colour = py::make_tuple(int(rgb[0]), int(rgb[1]), int(rgb[2]));
    shape.material = filterhost_shape_material(source);
    const py::ssize_t vertexCount = py::ssize_t(filterhost_shape_vertex_count(source));
    // A shape without vertices still gets an array of shape (0, 3), so len() and column indexing
    // work on it.
    py::array_t<float> vertices({vertexCount, py::ssize_t(3)});
    if (vertexCount > 0)
        std::memcpy(vertices.mutable_data(), filterhost_shape_vertices(source),
                    sizeof(float) * 3 * size_t(vertexCount));
    shape.vertices = vertices;
    const size_t faceCount = filterhost_shape_face_count(source);
    const uint32_t *sizes = filterhost_shape_face_sizes(source);
    const int32_t *indices = filterhost_shape_face_indices(source);
    bool uniform = true;
    // Starts at 1 because face 0 is the reference; with no face or one face the loop does not run
    // and the shape counts as uniform.
    for (size_t f = 1; f < faceCount; ++f) uniform = uniform && sizes[f] == sizes[0];
    if (uniform) {
        // Face sizes 4, 4, 4 give a (3, 4) array filled by one copy of 12 indices. Without faces
        // there is no sizes[0] to read, so the width falls back to 3.
        py::ssize_t corners = faceCount > 0 ? py::ssize_t(sizes[0]) : 3;
        py::array_t<int32_t> faces({py::ssize_t(faceCount), corners});
        if (faceCount > 0 && corners > 0)
            std::memcpy(faces.mutable_data(), indices,
                        sizeof(int32_t) * faceCount * size_t(corners));
        shape.faces = faces;
    } else {
        py::list faces;
        for (size_t f = 0; f < faceCount; ++f) {
            py::array_t<int32_t> face(py::ssize_t(sizes[f]));
            std::memcpy(face.mutable_data(), indices, sizeof(int32_t) * sizes[f]);
            // The indices of all faces lie end to end, so the pointer moves on by the size of the
            // face just copied: sizes 3, 4 start at offsets 0 and 3.
            indices += sizes[f];
            faces.append(face);
        }
        shape.faces = faces;
    }
    for (size_t c = 0; c < filterhost_shape_child_count(source); ++c)
        shape.children.append(toShape(filterhost_shape_child(source, c)));
    return shape;
}

// Frees the scene on every way out of the function, including the exceptions thrown by check and
// addShape.
struct SceneHolder {
    filterhost_scene *scene = nullptr;
    ~SceneHolder() { filterhost_scene_free(scene); }
};

py::list read(const std::string &path, Options options) {
    SceneHolder holder;
    int status;
    {
        // Other Python threads can run during the file work. Nothing in this block may touch a
        // Python object; options.get() handles C++ strings alone. The block ends before check,
        // which needs the lock again.
        py::gil_scoped_release release;
        status = filterhost_read(path.c_str(), options.get(), &holder.scene);
    }
    check(status);
    py::list shapes;
    for (size_t i = 0; i < filterhost_scene_shape_count(holder.scene); ++i)
        shapes.append(toShape(filterhost_scene_shape(holder.scene, i)));
    return shapes;
}

// Adds a mesh (and the meshes of a group's children) to the scene.
void addShape(filterhost_scene *scene, const py::handle &shape) {
    std::string kind =
        py::hasattr(shape, "kind") ? std::string(py::str(shape.attr("kind"))) : "mesh";
    py::object children = py::hasattr(shape, "children") ? shape.attr("children") : py::list();
    // Groups are flattened: the children are added to the same scene, and the group's own name,
    // colour and material are not passed on.
    if (kind == "group") {
        for (const py::handle &child : children) addShape(scene, child);
        return;
    }
    std::string name = py::str(shape.attr("name"));
    // This also applies to a shape nested in a group, so one patch anywhere in the tree makes the
    // whole write fail.
    if (kind != "mesh")
        throw py::value_error("shape \"" + name + "\": write takes meshes (a " + kind +
                              " goes across with convert)");
    // Converts whatever numpy accepts to contiguous, row-major float32, float64 included, so
    // data() can be read as x, y, z triples. A failed conversion gives a null object instead of an
    // exception, hence the test for it before size() is used.
    auto vertices = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(
        shape.attr("vertices"));
    if (!vertices || (vertices.size() > 0 && (vertices.ndim() != 2 || vertices.shape(1) != 3)))
        throw py::value_error("shape \"" + name + "\": vertices must be an (N, 3) array");
    std::vector<uint32_t> sizes;
    std::vector<int32_t> indices;
    py::object faces = shape.attr("faces");
    // Both branches end in the same form, a corner count per face and one flat index list. A (2,
    // 4) array gives sizes 4, 4 and 8 indices; the list [[0, 1, 2], [0, 2, 3, 4]] gives sizes 3, 4
    // and 7 indices.
    if (py::isinstance<py::array>(faces)) {
        auto array = py::array_t<int32_t, py::array::c_style | py::array::forcecast>::ensure(faces);
        if (!array || (array.size() > 0 && array.ndim() != 2))
            throw py::value_error("shape \"" + name + "\": faces must be an (M, k) array");
        // An empty array may have any number of dimensions, so shape(1) is read only once there
        // are elements; otherwise the mesh has no faces.
        if (array.size() > 0) {
            sizes.assign(size_t(array.shape(0)), uint32_t(array.shape(1)));
            indices.assign(array.data(), array.data() + array.size());
        }
    } else if (!faces.is_none()) {
        for (const py::handle &face : faces) {
            auto corners =
                py::array_t<int32_t, py::array::c_style | py::array::forcecast>::ensure(face);
            if (!corners || corners.ndim() != 1)
                throw py::value_error("shape \"" + name +
                                      "\": each face must be a list of indices");
            sizes.push_back(uint32_t(corners.size()));
            indices.insert(indices.end(), corners.data(), corners.data() + corners.size());
        }
    }
    std::optional<std::array<uint8_t, 3>> colour;
    if (py::hasattr(shape, "colour") && !shape.attr("colour").is_none()) {
        // The values are taken as int and checked before they are narrowed to bytes, since 256
        // would otherwise wrap to 0.
        auto rgb = shape.attr("colour").cast<std::vector<int>>();
        if (rgb.size() != 3 ||
            std::any_of(rgb.begin(), rgb.end(), [](int v) { return v < 0 || v > 255; }))
            throw py::value_error("shape \"" + name +
                                  "\": colour must be three values from 0 to 255");
        colour = std::array<uint8_t, 3>{uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])};
    }
    std::string material = py::hasattr(shape, "material") && !shape.attr("material").is_none()
                               ? std::string(py::str(shape.attr("material")))
                               : std::string();
    // Checked per mesh, so a failure stops at the shape that caused it and messages of a
    // successful call become warnings at once. The vertex count is the float count divided by 3, 6
    // floats being 2 vertices. A missing colour and an empty or missing material go in as null.
    check(filterhost_scene_add_mesh(scene, name.c_str(), vertices.data(),
                                    size_t(vertices.size() / 3), sizes.data(), sizes.size(),
                                    indices.data(), colour ? colour->data() : nullptr,
                                    material.empty() ? nullptr : material.c_str()));
}

void write(const std::string &path, const py::iterable &shapes, Options options) {
    SceneHolder holder;
    holder.scene = filterhost_scene_new();
    if (!holder.scene) throw std::bad_alloc();
    // Runs with the lock held because it reads Python attributes. All shapes are added before
    // filterhost_write is called, so a rejected shape raises before the output is written. Any
    // iterable will do, a generator too, as it is walked once.
    for (const py::handle &shape : shapes) addShape(holder.scene, shape);
    int status;
    {
        py::gil_scoped_release release;
        status = filterhost_write(holder.scene, path.c_str(), options.get());
    }
    check(status);
}

// Passes both paths straight to the library without building Shape objects, so the mesh-only rule
// of addShape does not apply here.
void convert(const std::string &source, const std::string &destination, Options options) {
    int status;
    {
        py::gil_scoped_release release;
        status = filterhost_convert(source.c_str(), destination.c_str(), options.get());
    }
    check(status);
}

// Fills the strings alone; the C pointers stay null until get() is called on the final object.
Options makeOptions(std::optional<std::string> plugins, std::optional<std::string> from,
                    std::optional<std::string> to) {
    Options options;
    options.plugins = std::move(plugins);
    options.from = std::move(from);
    options.to = std::move(to);
    return options;
}

}  // namespace

PYBIND11_MODULE(filterhost, m) {
    m.doc() = "Read, write and convert scenes in every format filterhost converts.";
    m.attr("__version__") = filterhost_version();
    // Has to exist before UsageError, which takes it as its base: catching filterhost.Error
    // catches usage errors too, and catching RuntimeError catches both.
    errorType = py::reinterpret_borrow<py::object>(
        PyErr_NewExceptionWithDoc("filterhost.Error",
                                  "A failure as the command reports it: the message, and "
                                  "`status`, the command's exit status (1, or 2 for usage).",
                                  PyExc_RuntimeError, nullptr));
    usageErrorType = py::reinterpret_borrow<py::object>(
        PyErr_NewExceptionWithDoc("filterhost.UsageError",
                                  "A usage error (exit status 2): a file kind nothing reads or "
                                  "writes, an output that is also an input, ...",
                                  errorType.ptr(), nullptr));
    m.attr("Error") = errorType;
    m.attr("UsageError") = usageErrorType;

    py::class_<Shape>(m, "Shape",
                      "One shape: name, kind, colour, material, vertices, faces, children.")
        .def(py::init([](std::string name, py::object vertices, py::object faces, py::object colour,
                         std::string material) {
                 // The kind stays "mesh" and the children stay empty, as the constructor takes
                 // neither; a group is made by setting both attributes afterwards.
                 Shape shape;
                 shape.name = std::move(name);
                 // None is replaced by an empty (0, 3) array, so that __repr__ can take its length
                 // and addShape sees a mesh without vertices; the faces below are treated alike.
                 shape.vertices =
                     vertices.is_none()
                         ? py::object(py::array_t<float>(std::vector<py::ssize_t>{0, 3}))
                         : vertices;
                 shape.faces =
                     faces.is_none()
                         ? py::object(py::array_t<int32_t>(std::vector<py::ssize_t>{0, 3}))
                         : faces;
                 shape.colour = colour;
                 shape.material = std::move(material);
                 return shape;
             }),
             py::arg("name") = "", py::arg("vertices") = py::none(), py::arg("faces") = py::none(),
             py::arg("colour") = py::none(), py::arg("material") = "")
        .def_readwrite("name", &Shape::name)
        .def_readwrite("kind", &Shape::kind)
        .def_readwrite("colour", &Shape::colour)
        .def_readwrite("material", &Shape::material)
        .def_readwrite("vertices", &Shape::vertices)
        .def_readwrite("faces", &Shape::faces)
        .def_readwrite("children", &Shape::children)
        .def("__repr__", [](const Shape &shape) {
            // Taking repr of the name adds quotes and escapes, and len() counts rows of an array
            // as well as entries of a face list: <filterhost.Shape 'box' mesh, 8 vertices, 6
            // faces>.
            return "<filterhost.Shape " + std::string(py::repr(py::str(shape.name))) + " " +
                   shape.kind + ", " + std::to_string(py::len(shape.vertices)) + " vertices, " +
                   std::to_string(py::len(shape.faces)) + " faces>";
        });

    m.def(
        "read",
        [](const std::string &path, std::optional<std::string> plugins,
           std::optional<std::string> from_format) {
            // A read has no output format, so that option stays unset and reaches the library as
            // null; write does the same with the input format.
            return read(path,
                        makeOptions(std::move(plugins), std::move(from_format), std::nullopt));
        },
        py::arg("path"), py::kw_only(), py::arg("plugins") = py::none(),
        py::arg("from_format") = py::none(),
        "The top-level shapes of a file of any format filterhost reads.");
    m.def(
        "write",
        [](const std::string &path, const py::iterable &shapes, std::optional<std::string> plugins,
           std::optional<std::string> to_format) {
            write(path, shapes,
                  makeOptions(std::move(plugins), std::nullopt, std::move(to_format)));
        },
        py::arg("path"), py::arg("shapes"), py::kw_only(), py::arg("plugins") = py::none(),
        py::arg("to_format") = py::none(),
        "Writes meshes (the meshes of groups too) to a file of any format filterhost writes.");
    m.def(
        "convert",
        [](const std::string &source, const std::string &destination,
           std::optional<std::string> plugins, std::optional<std::string> from_format,
           std::optional<std::string> to_format) {
            convert(source, destination,
                    makeOptions(std::move(plugins), std::move(from_format), std::move(to_format)));
        },
        py::arg("source"), py::arg("destination"), py::kw_only(), py::arg("plugins") = py::none(),
        py::arg("from_format") = py::none(), py::arg("to_format") = py::none(),
        "filterhost convert SOURCE DESTINATION: everything the formats keep goes across.");
}
