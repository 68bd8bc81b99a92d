// render_egl.cpp -- meshes drawn by Mesa's OpenGL ES 3 through EGL's
// surfaceless platform: no window and no display server.
//
// The image is drawn into a framebuffer object with kRenderSamples samples
// per pixel (colour and 24-bit depth), resolved by a blit into a
// one-sample framebuffer and read back.  Each mesh is one vertex buffer and
// one index buffer (32-bit indices), drawn with its colour or its image
// (a texture that repeats, sampled with mipmaps), lit per pixel.
#include "render_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>

#include "session.h"

namespace filterhost {
namespace {

// The attribute locations 0 to 3 are the ones drawMesh fills, so the two must change together.
// Positions and normals go on in view space, where the lights are fixed. The upper 3x3 of uView is
// enough for the normals because viewMatrix only rotates and moves, with no scaling.
const char *const kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aCoordinates;
layout(location = 3) in vec4 aColour;
uniform mat4 uView;
uniform mat4 uProjection;
out vec3 vPosition;
out vec3 vNormal;
out vec2 vCoordinates;
out vec3 vColour;
void main()
{
    vec4 position = uView * vec4(aPosition, 1.0);
    vPosition = position.xyz;
    vNormal = mat3(uView) * aNormal;
    vCoordinates = aCoordinates;
    vColour = aColour.rgb;
    gl_Position = uProjection * position;
}
)";

// In view space the eye is the origin, so -vPosition points to the viewer, and a normal facing
// away is turned round to light both sides. A surface facing the key light gets about 0.15 + 0.7 +
// 0.25 * 0.126 = 0.88; min keeps stronger sums from passing 1.
const char *const kFragmentShader = R"(#version 300 es
precision highp float;
in vec3 vPosition;
in vec3 vNormal;
in vec2 vCoordinates;
in vec3 vColour;
uniform bool uTextured;
uniform sampler2D uImage;
uniform vec3 uKey;
uniform vec3 uFill;
uniform vec3 uStrengths;
out vec4 fragColour;
void main()
{
    vec3 n = normalize(vNormal);
    if (dot(n, -vPosition) < 0.0)
        n = -n;
    float light = uStrengths.x + uStrengths.y * max(dot(n, uKey), 0.0) +
                  uStrengths.z * max(dot(n, uFill), 0.0);
    // The image's rows go from the top, v upwards; the vertex colour tints
    // it (white unless the mesh has colours per vertex).
    vec3 colour = vColour;
    if (uTextured)
        colour *= texture(uImage, vec2(vCoordinates.x, 1.0 - vCoordinates.y)).rgb;
    fragColour = vec4(colour * min(light, 1.0), 1.0);
}
)";

// eglGetError reports on the latest EGL call and resets the code, so this has to run before any
// other EGL call follows the failed one.
std::string eglProblem(const char *what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    return std::string("render: ") + what + " (EGL error " + code + ")";
}

// Finds the name only as a whole word of the space-separated list: a longer extension name that
// merely begins or ends with it is passed over and the search goes on one character later. A null
// list holds nothing.
bool hasExtension(const char *list, const char *name) {
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char *at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

// An EGL display of the surfaceless platform with a current OpenGL ES 3
// context; everything is released when it goes.
class Context {
   public:
    Context() {
        // Asked without a display, EGL lists the extensions of the library itself, or gives null
        // if it cannot, which hasExtension takes as none.
        const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!hasExtension(client, "EGL_MESA_platform_surfaceless"))
            fail(
                "render: the EGL library has no surfaceless platform (Mesa's libegl-mesa0 "
                "is needed)");
        // The extension is checked first because eglGetProcAddress may return a pointer even for a
        // function that is not supported.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) fail("render: the EGL library cannot open a platform display");
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            fail(eglProblem("cannot open Mesa's surfaceless display"));
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) fail(eglProblem("OpenGL ES is not available"));
        // The surface type defaults to EGL_WINDOW_BIT; a mask of 0 asks for no kind of surface, so
        // configurations that cannot draw to windows match too.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as
        // well.
        if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1)
            fail(eglProblem("no OpenGL ES 3 configuration"));
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) fail(eglProblem("cannot make an OpenGL ES 3 context"));
        // With no surface bound there is no default framebuffer to draw into; all drawing needs a
        // framebuffer object from framebufferOf.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            fail(eglProblem("cannot make the context current"));
    }
    // The display stays initialised until the program ends (a later image
    // takes it again): Mesa's eglTerminate unloads its driver and leaves
    // blocks of it behind, which the leak checkers report, while the
    // surfaceless display holds nothing of the system's.
    ~Context() {
        if (display_ == EGL_NO_DISPLAY) return;
        // A context that is still current would only be marked for deletion, so it is let go
        // before it is destroyed.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    }
    // A copy would destroy the same context a second time.
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

   private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

// GL objects made for one image, deleted with it (the context is current).
struct GlObjects {
    // Each name is stored as soon as it is made, before the checks that can fail, so that the
    // destructor also covers objects left half set up.
    std::vector<GLuint> renderbuffers, framebuffers, shaders;
    GLuint program = 0;
    ~GlObjects() {
        if (program) glDeleteProgram(program);
        for (GLuint shader : shaders) glDeleteShader(shader);
        if (!framebuffers.empty())
            glDeleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
        if (!renderbuffers.empty())
            glDeleteRenderbuffers(GLsizei(renderbuffers.size()), renderbuffers.data());
    }
};

// Compiles one stage and hands back its name, which stays owned by objects. On failure the
// driver's log goes into the message, cut to fit the buffer.
GLuint compile(GlObjects &objects, GLenum kind, const char *source) {
    GLuint shader = glCreateShader(kind);
    objects.shaders.push_back(shader);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        fail(std::string("render: the driver did not compile a shader: ") + log);
    }
    return shader;
}

// The vertex shader fixes its own attribute locations, so none are bound before linking; uniforms
// are looked up by name later.
GLuint linkProgram(GlObjects &objects) {
    GLuint vertex = compile(objects, GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = compile(objects, GL_FRAGMENT_SHADER, kFragmentShader);
    objects.program = glCreateProgram();
    glAttachShader(objects.program, vertex);
    glAttachShader(objects.program, fragment);
    glLinkProgram(objects.program);
    GLint done = 0;
    glGetProgramiv(objects.program, GL_LINK_STATUS, &done);
    if (!done) fail("render: the driver did not link the shaders");
    return objects.program;
}

// Makes a framebuffer with a colour buffer and, if asked, a depth buffer. It leaves the new
// framebuffer bound, so callers bind the one they want afterwards.
GLuint framebufferOf(GlObjects &objects, int samples, int32_t width, int32_t height, bool depth) {
    GLuint framebuffer = 0, colour = 0, depthBuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    objects.framebuffers.push_back(framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    objects.renderbuffers.push_back(colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // A sample count of 0 gives ordinary one-sample storage, so the same call serves both the
    // drawn and the resolved framebuffer.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (depth) {
        glGenRenderbuffers(1, &depthBuffer);
        objects.renderbuffers.push_back(depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
    }
    // Colour and depth must agree in their number of samples to be complete, which is why both are
    // allocated with the same count.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fail("render: the driver cannot draw a " + std::to_string(width) + "x" +
             std::to_string(height) + " image with " + std::to_string(samples) + " samples");
    return framebuffer;
}

using Matrix = std::array<float, 16>;  // column-major, as GL takes it

std::array<float, 3> minus(const std::array<float, 3> &a, const std::array<float, 3> &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::array<float, 3> cross(const std::array<float, 3> &a, const std::array<float, 3> &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const std::array<float, 3> &a, const std::array<float, 3> &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The vector must not be zero, as the division would give components that are not numbers.
std::array<float, 3> unit(const std::array<float, 3> &a) {
    const float length = std::sqrt(dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

// The rows of the rotation are right, up and -forward, and the last column moves the eye to the
// origin. With the eye at (0, 0, 5) looking at the origin and up (0, 1, 0), forward is (0, 0, -1)
// and the origin lands at z = -5, in front of the viewer. The eye must differ from the target, and
// camera.up must not lie along the view direction.
Matrix viewMatrix(const RenderCamera &camera) {
    const std::array<float, 3> forward = unit(minus(camera.target, camera.eye));
    const std::array<float, 3> right = unit(cross(forward, camera.up));
    // Right and forward are perpendicular unit vectors, so this needs no scaling; camera.up itself
    // need not be perpendicular to the view.
    const std::array<float, 3> up = cross(right, forward);
    return {right[0],
            up[0],
            -forward[0],
            0,
            right[1],
            up[1],
            -forward[1],
            0,
            right[2],
            up[2],
            -forward[2],
            0,
            -dot(right, camera.eye),
            -dot(up, camera.eye),
            dot(forward, camera.eye),
            1};
}

// f is 1 / tan of half the vertical angle: degrees * pi / 360 is that half in radians, and 45
// degrees gives about 2.414. Dividing by aspect keeps shapes undistorted in wide images. The -1
// puts -z into w, so after the division z = -n becomes depth -1 and z = -d becomes 1; the two
// planes must differ.
Matrix projectionMatrix(const RenderCamera &camera, float aspect) {
    const float f = 1.0f / std::tan(camera.fieldOfView * 3.14159265f / 360.0f);
    const float n = camera.nearPlane, d = camera.farPlane;
    return {f / aspect,          0, 0, 0, 0, f, 0, 0, 0, 0, (d + n) / (n - d), -1, 0, 0,
            2 * d * n / (n - d), 0};
}

// glVertexAttribPointer records the buffer bound at that moment, so the binding comes first.
// Stride 0 means tightly packed values.
void vertexArray(GLuint buffer, GLuint location, int size, const std::vector<float> &values) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(values.size() * sizeof(float)), values.data(),
                 GL_STATIC_DRAW);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(location);
}

// Draws into the bound framebuffer with the program in use. A mesh without triangles or vertices,
// or whose normals do not match its positions, is skipped silently. Indices must be below the
// vertex count.
void drawMesh(GLuint program, const RenderMesh &mesh) {
    const size_t vertices = mesh.positions.size() / 3;
    if (mesh.triangles.empty() || vertices == 0 || mesh.normals.size() != vertices * 3) return;
    // Unless coordinates and pixels have exactly the expected sizes, the mesh is drawn without its
    // image. The product is taken in size_t, as 32768 x 32768 x 4 would overflow 32 bits.
    const bool textured =
        mesh.coordinates.size() == vertices * 2 && mesh.imageWidth > 0 && mesh.imageHeight > 0 &&
        mesh.image.size() == size_t(mesh.imageWidth) * size_t(mesh.imageHeight) * 4;
    // In order: positions, normals, coordinates, indices, colours. Slots a mesh does not use stay
    // without storage.
    GLuint buffers[5] = {};
    glGenBuffers(5, buffers);
    vertexArray(buffers[0], 0, 3, mesh.positions);
    vertexArray(buffers[1], 1, 3, mesh.normals);
    GLuint image = 0;
    if (textured) {
        vertexArray(buffers[2], 2, 2, mesh.coordinates);
        glGenTextures(1, &image);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, image);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mesh.imageWidth, mesh.imageHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, mesh.image.data());
        // The smaller levels are made from level 0, so this follows the upload; the minifying
        // filter below needs them all.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glUniform1i(glGetUniformLocation(program, "uImage"), 0);
    } else {
        // Attribute state outlasts a draw, so an array enabled by an earlier mesh is switched off
        // and a constant takes its place.
        glDisableVertexAttribArray(2);
        glVertexAttrib2f(2, 0.0f, 0.0f);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.triangles.size() * sizeof(uint32_t)),
                 mesh.triangles.data(), GL_STATIC_DRAW);
    glUniform1i(glGetUniformLocation(program, "uTextured"), textured ? 1 : 0);
    // Colours per vertex win over the single colour. Without them a textured mesh gets white,
    // which leaves its image unchanged when the shader multiplies the two.
    if (mesh.colours.size() == vertices * 4) {
        vertexArray(buffers[4], 3, 4, mesh.colours);
    } else {
        glDisableVertexAttribArray(3);
        if (textured)
            glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
        else
            glVertexAttrib4f(3, mesh.colour[0], mesh.colour[1], mesh.colour[2], 1.0f);
    }
    // The count is of indices, not triangles, and the null pointer is offset 0 in the bound index
    // buffer.
    glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size()), GL_UNSIGNED_INT, nullptr);
    // The driver keeps what it needs until the image is finished.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(5, buffers);
    if (image) glDeleteTextures(1, &image);
}

}  // namespace

// Nothing is tried here: a display or context that cannot be opened shows up only when
// renderMeshes runs.
std::string rendererUnavailable() { return ""; }

// Sets up the context, draws all meshes into the multisampled framebuffer, resolves it and reads
// it back. The context and the GL objects last for this one call.
std::vector<unsigned char> renderMeshes(std::vector<RenderMesh> meshes, const RenderCamera &camera,
                                        int32_t width, int32_t height,
                                        const std::array<uint8_t, 3> &background) {
    // Checked before EGL is touched.
    if (width < 1 || height < 1 || width > kMaxRenderSide || height > kMaxRenderSide)
        fail("render: an image of " + std::to_string(width) + "x" + std::to_string(height) +
             " is out of range");
    // Declared before objects so that it is destroyed after them: deleting GL objects needs the
    // context to be current.
    Context context;
    GLint largest = 0, samples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    if (width > largest || height > largest)
        fail("render: the driver draws images of at most " + std::to_string(largest) + "x" +
             std::to_string(largest));
    samples = samples < kRenderSamples ? samples : kRenderSamples;

    GlObjects objects;
    const GLuint program = linkProgram(objects);
    // Only colour is resolved and read back, so this one has no depth buffer.
    const GLuint resolved = framebufferOf(objects, 0, width, height, false);
    const GLuint drawn = framebufferOf(objects, samples, width, height, true);
    glBindFramebuffer(GL_FRAMEBUFFER, drawn);
    glViewport(0, 0, width, height);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f);
    // 1 is the farthest depth, so the first surface at a pixel passes the depth test and nearer
    // ones replace it.
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Back faces are kept, as the fragment shader lights both sides.
    glDisable(GL_CULL_FACE);

    // The glUniform calls here and in drawMesh act on the program in use, so this comes before
    // them.
    glUseProgram(program);
    const Matrix view = viewMatrix(camera);
    const Matrix projection = projectionMatrix(camera, float(width) / float(height));
    // GL_FALSE means no transposing: Matrix is column-major already.
    glUniformMatrix4fv(glGetUniformLocation(program, "uView"), 1, GL_FALSE, view.data());
    glUniformMatrix4fv(glGetUniformLocation(program, "uProjection"), 1, GL_FALSE,
                       projection.data());
    glUniform3f(glGetUniformLocation(program, "uKey"), kKey[0], kKey[1], kKey[2]);
    glUniform3f(glGetUniformLocation(program, "uFill"), kFill[0], kFill[1], kFill[2]);
    glUniform3f(glGetUniformLocation(program, "uStrengths"), kAmbient, kKeyStrength, kFillStrength);
    // Each mesh's arrays go once the driver has its copy.
    for (RenderMesh &mesh : meshes) {
        drawMesh(program, mesh);
        mesh = RenderMesh{};
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    // Copying from a multisampled framebuffer to a one-sample one averages the samples. It is
    // needed because glReadPixels cannot read a multisampled framebuffer, and such a blit requires
    // equal rectangles.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> pixels(row * size_t(height));
    // Rows are stored without padding, matching the row size computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL keeps an error flag until it is read, so this one check also catches errors from the
    // setup and the draws before it.
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", unsigned(error));
        fail(std::string("render: the driver failed to draw the image (GL error ") + code +
             (error == GL_OUT_OF_MEMORY ? ", out of memory" : "") + ")");
    }
    // GL's rows go from the bottom; the image's from the top.
    std::vector<unsigned char> flipped(pixels.size());
    // With a height of 3, row 0 is taken from row 2, row 1 from row 1 and row 2 from row 0.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
    return flipped;
}

}  // namespace filterhost
