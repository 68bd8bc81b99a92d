// Tests of `filterhost render` through the executable: a cube from a known
// view has the shades the lighting rule gives its three visible faces and
// leaves the background untouched around it; the file's view and the
// framing view; hidden shapes and empty scenes leave the background only;
// bad options are usage errors that write nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <stb_image.h>

#include "render_gl.h"
#include "run_program.h"

namespace {

using ::testing::HasSubstr;
using Vector = std::array<double, 3>;

// Pixels are stored row by row from the top, four bytes each. The accessor leaves out alpha and
// checks no bounds, so x and y must lie inside the picture. With width 240, at(3, 2) starts at
// byte (2 * 240 + 3) * 4 = 1932.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::array<int, 3> at(int x, int y) const {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Picture decode(const std::string &path) {
    Picture picture;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file stores, which keeps the four-byte stride of
    // Picture valid; the file's own channel count goes unused.
    unsigned char *data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (!data) {
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with an
        // empty pixel buffer.
        ADD_FAILURE() << path << " does not decode";
        return picture;
    }
    // The pixels are copied into the vector first, since the decoder's buffer is released on the
    // next line.
    picture.rgba.assign(data, data + size_t(picture.width) * size_t(picture.height) * 4);
    stbi_image_free(data);
    return picture;
}

// A cube of side 2 about the origin, coloured, optionally hidden.
std::string cubeDocument(const std::string &extra, bool hidden = false) {
    // The extra text is spliced in ahead of "shapes", so it must be empty or a complete member
    // with its trailing comma. The corners of each face run counterclockwise seen from outside: 4,
    // 5, 6, 7 gives the normal +z.
    return std::string(R"({)") + extra + R"("shapes": [{"name": "Cube", "kind": "mesh",)" +
           (hidden ? R"("hidden": true,)" : "") +
           R"("colour": [200, 160, 40],
      "vertices": [[-1,-1,-1],[1,-1,-1],[1,1,-1],[-1,1,-1],[-1,-1,1],[1,-1,1],[1,1,1],[-1,1,1]],
      "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[2,3,7,6],[1,2,6,5],[0,4,7,3]]}]})";
}

Vector minus(const Vector &a, const Vector &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vector &a, const Vector &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Right-handed: x cross y gives z. The camera's axes depend on the order of the arguments, and
// swapping them flips the sign.
Vector cross(const Vector &a, const Vector &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero, or the division yields NaN.
Vector unit(const Vector &a) {
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}

// A pinhole camera as the command's: vertical field of view, square pixels.
struct Camera {
    // The three directions form an orthonormal basis in world space, with forward pointing from
    // the eye to the target.
    Vector eye, right, up, forward;
    double focal;  // pixels
    int width, height;
    Camera(Vector e, Vector target, Vector u, double fieldOfView, int w, int h)
        : eye(e), width(w), height(h) {
        forward = unit(minus(target, eye));
        // The given up vector need not be perpendicular to the view, as the true up is rebuilt
        // from right and forward. It must not lie along the view, though, and the eye must differ
        // from the target; otherwise unit divides by zero.
        right = unit(cross(forward, u));
        up = cross(right, forward);
        // Dividing by 360 instead of 180 halves the angle while turning degrees into radians. For
        // a height of 200 and 45 degrees this is 100 / tan(22.5 degrees), about 241.4 pixels.
        focal = (h / 2.0) / std::tan(fieldOfView * std::numbers::pi / 360.0);
    }
    // The pixel a point falls on (x to the right, y down).
    std::array<double, 2> project(const Vector &p) const {
        // The offset is split along the camera's axes and divided by its depth, which must be
        // positive. From 10 along z at 100 by 100 the focal length is about 120.7, so the point
        // (1, 0, 1) at depth 9 lands at x = 50 + 120.7 / 9, about 63.4.
        const Vector d = minus(p, eye);
        const double z = dot(d, forward);
        return {width / 2.0 + focal * dot(d, right) / z, height / 2.0 - focal * dot(d, up) / z};
    }
    // The shade the lighting rule gives a face of this normal and colour.
    std::array<int, 3> shade(const Vector &normal, const std::array<int, 3> &colour) const {
        // The lights are fixed to the camera, so the normal is expressed in its axes, with z
        // toward the viewer; hence the minus on forward. A face looking straight at the eye
        // becomes (0, 0, 1).
        Vector n{dot(normal, right), dot(normal, up), -dot(normal, forward)};
        const Vector key{filterhost::kKey[0], filterhost::kKey[1], filterhost::kKey[2]};
        const Vector fill{filterhost::kFill[0], filterhost::kFill[1], filterhost::kFill[2]};
        // The max with zero stops a light behind the face from darkening it, so the ambient part
        // is the least a face gets. The constants come from the renderer's own header, so the
        // expectation follows a change of them.
        double light = filterhost::kAmbient +
                       filterhost::kKeyStrength * std::max(0.0, dot(n, key)) +
                       filterhost::kFillStrength * std::max(0.0, dot(n, fill));
        // Without this cap a strongly lit face could exceed its own colour and even pass 255.
        light = std::min(light, 1.0);
        return {int(std::lround(colour[0] * light)), int(std::lround(colour[1] * light)),
                int(std::lround(colour[2] * light))};
    }
};

// A difference of up to two levels per channel is accepted, which leaves room for rounding in the
// renderer.
void expectNear(const std::array<int, 3> &seen, const std::array<int, 3> &wanted,
                const std::string &where) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[size_t(c)], wanted[size_t(c)], 2) << where << " channel " << c;
}

// Every pixel is the background.
void expectBackgroundOnly(const Picture &picture, const std::array<int, 3> &background) {
    // Differing pixels are counted and compared once at the end, so a wrong picture gives one
    // failure with a number and not thousands.
    int others = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) others += picture.at(x, y) != background;
    EXPECT_EQ(others, 0);
}

// Each test gets its own temporary folder. The render helper reuses the same two file names within
// it, so a test that renders more than once must decode a picture before asking for the next.
class Render : public ::testing::Test {
   protected:
    void SetUp() override {
#ifndef FILTERHOST_HAVE_RENDER
        // A skip raised in SetUp also keeps the test body from running, so the tests of this
        // fixture need no check of their own.
        GTEST_SKIP() << "this build has no renderer";
#endif
        withoutLeakCheckInChildren();
    }
    // The document replaces any earlier scene.json, and the options go after the two file names.
    // Only the program's result is returned; the caller checks the status before decoding.
    ProgramResult render(const std::string &document, std::vector<std::string> options) {
        writeFileBytes(dir.file("scene.json"), document);
        std::vector<std::string> arguments{"--plugins", FILTERHOST_PLUGIN_DIR, "render",
                                           dir.file("scene.json"), out};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runFilterhostProgram(arguments);
    }
    TemporaryDirectory dir;
    // This initialiser uses dir, and members are initialised in order of declaration, so it has to
    // stay below dir.
    std::string out = dir.file("picture.png");
};

TEST_F(Render, CubeFromKnownViewHasItsFacesShadesAndTheBackgroundAroundIt) {
    const Vector eye{5, 4, 3};
    ProgramResult result = render(cubeDocument(""), {"--view", "5,4,3,0,0,0,0,1,0", "--size",
                                                     "240x200", "--background", "#102030"});
    ASSERT_EQ(result.status, 0) << result.err;
    Picture picture = decode(out);
    ASSERT_EQ(picture.width, 240);
    ASSERT_EQ(picture.height, 200);
    // This camera repeats the numbers passed to --view and --size; 45 degrees is the field of view
    // the program is expected to use. A change on one side must be made on the other.
    const Camera camera(eye, {0, 0, 0}, {0, 1, 0}, 45.0, 240, 200);
    const std::array<int, 3> colour{200, 160, 40}, background{16, 32, 48};
    // The three faces toward the eye, sampled at their centres.
    const std::vector<Vector> normals{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<std::array<int, 3>> shades;
    for (const Vector &n : normals) {
        // The cube reaches from -1 to 1, so the centre of a face has the same coordinates as its
        // normal and n serves as both. For (1, 0, 0) the projection is about (139.5, 118.4), so
        // pixel (139, 118) is read.
        auto [x, y] = camera.project(n);
        shades.push_back(camera.shade(n, colour));
        expectNear(picture.at(int(x), int(y)), shades.back(),
                   "face (" + std::to_string(int(n[0])) + "," + std::to_string(int(n[1])) + "," +
                       std::to_string(int(n[2])) + ")");
    }
    // The rule gives the three faces shades apart, so the test tells them apart.
    EXPECT_NE(shades[0], shades[1]);
    EXPECT_NE(shades[1], shades[2]);
    // Outside the box of the projected corners, with a pixel's margin for
    // the anti-aliased edges, nothing is drawn.
    double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
    // The three bits of the counter choose the signs of x, y and z: corner 5 is binary 101 and
    // gives (1, -1, 1). The cube is convex and wholly in front of the eye, so its image cannot
    // reach beyond the box of these eight points.
    for (int corner = 0; corner < 8; ++corner) {
        auto p = camera.project(
            {corner & 1 ? 1.0 : -1.0, corner & 2 ? 1.0 : -1.0, corner & 4 ? 1.0 : -1.0});
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], p[size_t(k)]);
            high[k] = std::max(high[k], p[size_t(k)]);
        }
    }
    int outside = 0, drawn = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (x + 1 < low[0] - 1 || x > high[0] + 1 || y + 1 < low[1] - 1 || y > high[1] + 1) {
                // Pixel x covers the span from x to x + 1, which is why the left and top tests use
                // the far side of the pixel and the right and bottom tests the near side.
                ++outside;
                drawn += picture.at(x, y) != background;
            }
    // More than 16000 pixels must have been examined, otherwise the zero below could hold because
    // nothing was checked.
    EXPECT_GT(outside, 240 * 200 / 3);
    EXPECT_EQ(drawn, 0);
    // Anti-aliased: an edge has pixels between the face and the background.
    int between = 0;
    // The near top corner (1, 1, 1) projects to y of about 97.8, so the middle row 100 passes just
    // under the top face and crosses only the +x and +z faces. That is why shades[1] is not
    // considered.
    for (int x = 0; x < picture.width; ++x) {
        const auto p = picture.at(x, picture.height / 2);
        // Red must be more than two levels from both face shades, the tolerance of expectNear, so
        // a slightly rounded face pixel is not taken for a blended edge.
        between += p != background && p != shades[0] && p != shades[2] &&
                   std::abs(p[0] - shades[0][0]) > 2 && std::abs(p[0] - shades[2][0]) > 2;
    }
    EXPECT_GT(between, 0);
}

TEST_F(Render, AutoFramesADocumentWithoutViewAndFileTakesTheHostsView) {
    // No view in the document: the framing view from the front-right-top
    // corner fills most of the picture and sees three faces.
    ASSERT_EQ(render(cubeDocument(""), {"--size", "100x100"}).status, 0);
    Picture framed = decode(out);
    // No --background is given here, so this is the program's default, equal to #303030.
    const std::array<int, 3> background{48, 48, 48};
    int covered = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) covered += framed.at(x, y) != background;
    EXPECT_GT(covered, 100 * 100 / 3);
    // Two opposite corners of the picture stay empty, so the framing has not zoomed in until the
    // cube fills everything.
    EXPECT_EQ(framed.at(0, 0), background);
    EXPECT_EQ(framed.at(99, 99), background);
    const double s = std::sqrt(3.0);
    // Only shade is called on this camera, and it depends on direction alone. The distance of 30
    // therefore need not match the one the framing picks; equal x, y and z are what matter.
    const Camera corner({s * 10, s * 10, s * 10}, {0, 0, 0}, {0, 1, 0}, 45.0, 100, 100);
    expectNear(framed.at(50, 25), corner.shade({0, 1, 0}, {200, 160, 40}), "framed top face");

    // A document's view that no camera can take (the eye on the target)
    // is passed over for the same framing view.
    ASSERT_EQ(
        render(cubeDocument(R"("view": [[1, 1, 1], [1, 1, 1], [0, 1, 0]],)"), {"--size", "100x100"})
            .status,
        0);
    // The whole buffers are compared, alpha included, with no tolerance: the unusable view must
    // lead to the very same picture.
    EXPECT_EQ(decode(out).rgba, framed.rgba);

    // --view file: the host's view (from 10 along z): the front face only.
    ASSERT_EQ(render(cubeDocument(""), {"--size", "100x100", "--view", "file"}).status, 0);
    Picture front = decode(out);
    // At depth 9 the front face reaches about 13.4 pixels either side of the centre, from 36.6 to
    // 63.4. Pixel 50 is well inside it and pixel 5 well outside.
    const Camera ahead({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 45.0, 100, 100);
    expectNear(front.at(50, 50), ahead.shade({0, 0, 1}, {200, 160, 40}), "front face");
    EXPECT_EQ(front.at(5, 50), background);

    // A document's own view is taken by auto.
    ASSERT_EQ(render(cubeDocument(R"("view": [[0, 10, 0.001], [0, 0, 0], [0, 0, -1]],)"),
                     {"--size", "100x100"})
                  .status,
              0);
    // The view runs almost straight down, so the up vector points along -z; +y would be nearly
    // parallel to the view. The shade of the +y normal tells this view from the framing one.
    const Camera above({0, 10, 0.001}, {0, 0, 0}, {0, 0, -1}, 45.0, 100, 100);
    expectNear(decode(out).at(50, 50), above.shade({0, 1, 0}, {200, 160, 40}), "top face");
}

TEST_F(Render, EmptyScenesAndHiddenShapesGiveTheBackgroundOnly) {
    // In the hidden group only the group carries the flag, not its triangle, so the case shows
    // that hiding a group also hides what is in it.
    const std::vector<std::pair<const char *, std::string>> documents{
        {"no shapes", R"({"shapes": []})"},
        {"hidden cube", cubeDocument("", true)},
        {"hidden group", R"({"shapes": [{"name": "G", "kind": "group", "hidden": true,
          "children": [{"name": "T", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}]})"},
    };
    for (const auto &[label, document] : documents) {
        SCOPED_TRACE(label);
        ProgramResult result = render(document, {"--size", "64x48", "--background", "#ff8000"});
        ASSERT_EQ(result.status, 0) << result.err;
        Picture picture = decode(out);
        EXPECT_EQ(picture.width, 64);
        expectBackgroundOnly(picture, {255, 128, 0});
    }
}

TEST_F(Render, PatchesAreDrawnThroughTheHostsTessellation) {
    // Three points with six knots make u quadratic, and two points with four knots make v linear.
    // The middle weight 0.70710678, the cosine of 45 degrees, turns the u curve into an exact
    // quarter circle of radius 1, drawn out from y = 0 to y = 2.
    const std::string patch = R"({"shapes": [{"name": "Quarter cylinder", "kind": "patch",
      "colour": [40, 80, 220], "patch": {"nu": 3, "nv": 2, "u_knots": [0, 0, 0, 1, 1, 1],
      "v_knots": [0, 0, 1, 1], "points": [[1, 0, 0, 1], [1, 2, 0, 1], [1, 0, 1, 0.70710678],
      [1, 2, 1, 0.70710678], [0, 0, 1, 1], [0, 2, 1, 1]], "params": [8, 4]}}]})";
    ASSERT_EQ(render(patch, {"--size", "80x80"}).status, 0);
    Picture picture = decode(out);
    int blue = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const auto p = picture.at(x, y);
            // The test is on hue because the shade varies over the curve. With the colour (40, 80,
            // 220) the margins are 180 and 140 times the light, so a pixel counts once its light
            // passes about 0.22. The grey background has equal channels and is not counted.
            blue += p[2] > p[0] + 40 && p[2] > p[1] + 20;
        }
    // The patch has to cover more than 1280 of the 6400 pixels, so a few stray triangles are not
    // enough.
    EXPECT_GT(blue, 80 * 80 / 5);
}

// A sphere of radius 1 as a mesh of quads and triangles: `rings` bands by
// `segments` around the y axis.
std::string sphereDocument(bool smoothed) {
    const int rings = 12, segments = 24;
    std::string vertices, faces;
    auto vertex = [&](double x, double y, double z) {
        vertices += (vertices.empty() ? "[" : ",[") + std::to_string(x) + "," + std::to_string(y) +
                    "," + std::to_string(z) + "]";
    };
    // The top pole is vertex 0, the 11 inner rings of 24 vertices take 1 to 264, and the bottom
    // pole is 265. The face indices below rely on this order.
    vertex(0, 1, 0);
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double theta = std::numbers::pi * r / rings,
                         phi = 2 * std::numbers::pi * s / segments;
            // The minus on z makes the rings run so that the faces built below are
            // counterclockwise seen from outside.
            vertex(std::sin(theta) * std::cos(phi), std::cos(theta),
                   -std::sin(theta) * std::sin(phi));
        }
    vertex(0, -1, 0);
    // The remainder closes each ring: at(1, 24) is vertex 1 again, the same as at(1, 0). Ring 2
    // starts at 1 + 24 = 25. The poles are not reached through this function.
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    auto face = [&](std::vector<int> corners) {
        faces += faces.empty() ? "[" : ",[";
        for (size_t k = 0; k < corners.size(); ++k)
            faces += (k ? "," : "") + std::to_string(corners[k]);
        faces += "]";
    };
    const int last = 1 + (rings - 1) * segments;
    for (int s = 0; s < segments; ++s) {
        face({0, at(1, s), at(1, s + 1)});
        // Quads join rings 1 to 11 in ten bands, 240 in all; the triangles before and after this
        // loop close the 24 gaps at each pole.
        for (int r = 1; r + 1 < rings; ++r)
            face({at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)});
        face({at(rings - 1, s), last, at(rings - 1, s + 1)});
    }
    // Both variants share the same vertices and faces and differ only in the flag, so a difference
    // between their pictures comes from the shading.
    return std::string(R"({"shapes": [{"name": "Ball", "colour": [230, 230, 230], "smoothed": )") +
           (smoothed ? "true" : "false") + R"(, "vertices": [)" + vertices + R"(], "faces": [)" +
           faces + "]}]}";
}

// The largest change of slope of the red channel along the middle row
// within the sphere's disc, away from its rim: a facet's edge is a kink.
int largestKink(const Picture &picture, const Camera &camera) {
    // The expression in the loop is a second difference: an even ramp 100, 102, 104 gives 0, while
    // 100, 100, 110 gives 10. The sphere must be centred in the picture with the camera's right
    // along x.
    const int y = picture.height / 2;
    // Half the disc's width, measured at the sphere's centre plane: from 5 away at 200 by 200 this
    // is about 48.3 pixels. Eight tenths of it keeps x between 61 and 137, clear of the rim where
    // the shade drops steeply.
    const double rim = camera.project({1, 0, 0})[0] - picture.width / 2.0;
    int kink = 0;
    for (int x = int(picture.width / 2 - rim * 0.8); x < int(picture.width / 2 + rim * 0.8); ++x)
        kink = std::max(kink, std::abs(picture.at(x + 1, y)[0] - 2 * picture.at(x, y)[0] +
                                       picture.at(x - 1, y)[0]));
    return kink;
}

TEST_F(Render, ASmoothedSphereShadesWithoutFacetsAndAFlatOneWithThem) {
    const Camera camera({0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 45.0, 200, 200);
    const std::vector<std::string> options{"--size", "200x200", "--view", "0,0,5,0,0,0,0,1,0"};
    ASSERT_EQ(render(sphereDocument(true), options).status, 0);
    // Decoded before the second render, which writes to the same path.
    const Picture smooth = decode(out);
    ASSERT_EQ(render(sphereDocument(false), options).status, 0);
    const Picture flat = decode(out);
    // Rounding to whole levels alone can produce a second difference of up to 2, so 3 still counts
    // as smooth. The gap up to 8 keeps the two cases clearly apart.
    EXPECT_LE(largestKink(smooth, camera), 3);
    EXPECT_GE(largestKink(flat, camera), 8);
    // Facing the eye, the smoothed sphere's middle has the shade of the
    // normal toward the viewer.
    expectNear(smooth.at(100, 100), camera.shade({0, 0, 1}, {230, 230, 230}), "middle");
}

TEST_F(Render, TheCheckerFloorOfTheTexturedExampleShowsAlternatingSquares) {
    // From above: the floor (4 by 4, the checker image repeated twice each
    // way, four squares to a repeat) around the plinth.
    std::vector<std::string> arguments{"--plugins",
                                       FILTERHOST_PLUGIN_DIR,
                                       "render",
                                       std::string(FILTERHOST_EXAMPLES_DIR) + "/textured.json",
                                       out,
                                       "--size",
                                       "200x200",
                                       "--view",
                                       "0,10,0,0,0,0,0,0,-1"};
    // The example is rendered from its own folder and not through the fixture's helper, because it
    // refers to its image by the bare name checker.png, which a copy in the temporary folder would
    // not find.
    ProgramResult result = runFilterhostProgram(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const Picture picture = decode(out);
    // Looking straight down makes +y useless as the up direction, so -z is at the top of the
    // picture, as in the --view argument.
    const Camera camera({0, 10, 0}, {0, 0, 0}, {0, 0, -1}, 45.0, 200, 200);
    // Two repeats of four squares over a width of 4 make squares of side 0.5, with centres from
    // -1.75 to 1.75. These two z values are the outermost rows, away from the plinth in the
    // middle.
    for (double z : {-1.75, 1.75}) {
        std::vector<std::array<int, 3>> squares;
        for (int i = 0; i < 8; ++i) {
            // One unit is about 24.1 pixels on the floor, so a square is about 12 pixels wide and
            // the sample at its centre stays clear of the blended borders.
            auto [x, y] = camera.project({-1.75 + 0.5 * i, 0, z});
            squares.push_back(picture.at(int(x), int(y)));
        }
        for (int i = 0; i + 1 < 8; ++i) {
            SCOPED_TRACE("z " + std::to_string(z) + " square " + std::to_string(i));
            // Neighbours must differ in the sum over the three channels, while squares two apart
            // must agree in the worst single channel. The last pass, i = 6, has no second
            // neighbour, so alike stays 0 there.
            int apart = 0, alike = 0;
            for (int c = 0; c < 3; ++c) {
                apart +=
                    std::abs(squares[size_t(i)][size_t(c)] - squares[size_t(i + 1)][size_t(c)]);
                if (i + 2 < 8)
                    alike = std::max(alike, std::abs(squares[size_t(i)][size_t(c)] -
                                                     squares[size_t(i + 2)][size_t(c)]));
            }
            EXPECT_GT(apart, 90);
            EXPECT_LE(alike, 3);
        }
    }
}

TEST_F(Render, AVorFileDrawsAsTheDocumentItWasWrittenFrom) {
    // The example's shapes through the VOR filter and back, from the same
    // view: the same picture (hidden shapes are left out of both, groups'
    // leaves drawn alike, colours and patches kept).
    const std::string example = FILTERHOST_EXAMPLE, v3d = dir.file("scene.v3d");
    ASSERT_EQ(runFilterhostProgram(
                  {"--plugins", FILTERHOST_PLUGIN_DIR, "--quiet", "convert", example, v3d})
                  .status,
              0);
    for (const std::string &input : {example, v3d}) {
        // The full name with its extension is kept, giving scene.json.png and scene.v3d.png; the
        // stem alone would make both runs write the same file.
        const std::string picture =
            dir.file(std::filesystem::path(input).filename().string() + ".png");
        ProgramResult result =
            runFilterhostProgram({"--plugins", FILTERHOST_PLUGIN_DIR, "render", input, picture,
                                  "--size", "120x90", "--view", "4,3,12,0,0.5,0,0,1,0"});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    const Picture fromDocument = decode(dir.file("scene.json.png"));
    const Picture fromVor = decode(dir.file("scene.v3d.png"));
    // Equal sizes are asserted first because the loop indexes both buffers with one counter.
    ASSERT_EQ(fromDocument.rgba.size(), fromVor.rgba.size());
    int differ = 0;
    for (size_t i = 0; i < fromDocument.rgba.size(); ++i)
        differ += std::abs(fromDocument.rgba[i] - fromVor.rgba[i]) > 2;
    EXPECT_EQ(differ, 0);
    int drawn = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) drawn += fromVor.at(x, y) != std::array<int, 3>{48, 48, 48};
    // Two blank pictures would also agree, so more than 270 pixels must differ from the default
    // background.
    EXPECT_GT(drawn, 120 * 90 / 40);
}

TEST_F(Render, BadOptionsAreUsageErrorsThatWriteNothing) {
    // Each entry pairs one option with a fragment of the message it must cause. In the view cases
    // the first has the eye on the target, the second looks along (0, -5, 0) parallel to its up
    // vector, and the third has eight numbers where nine are needed.
    const std::vector<std::pair<std::vector<std::string>, const char *>> cases{
        {{"--size", "0x10"}, "out of range"},
        {{"--size", "10x0"}, "out of range"},
        {{"--size", "5000x100"}, "out of range"},
        {{"--size", "big"}, "not WxH"},
        {{"--view", "1,1,1,1,1,1,0,1,0"}, "the eye is the target"},
        {{"--view", "0,5,0,0,0,0,0,1,0"}, "up direction lies along"},
        {{"--view", "1,2,3,4,5,6,7,8"}, "nine numbers"},
        {{"--view", "1,2,3,0,0,x,0,1,0"}, "not a number"},
        {{"--view", "sideways"}, "nine numbers"},
        {{"--background", "red"}, "not a colour"},
        {{"--background", "#12345"}, "not a colour"},
        {{"--background", "#gg0000"}, "not a colour"},
    };
    for (const auto &[options, message] : cases) {
        SCOPED_TRACE(options[0] + " " + options[1]);
        ProgramResult result = render(cubeDocument(""), options);
        // Status 2 stands for a usage error, unlike the 1 expected for a missing input in the test
        // below.
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(message));
        // No run in this loop succeeds, so the picture must still be absent after each case.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A valid document is in place, so the two refusals below are due to the arguments: first an
    // output name is missing, then the output ends in .jpg.
    writeFileBytes(dir.file("scene.json"), cubeDocument(""));
    for (const std::vector<std::string> &files :
         {std::vector<std::string>{dir.file("picture.png")},
          std::vector<std::string>{dir.file("scene.json"), dir.file("picture.jpg")}}) {
        std::vector<std::string> arguments{"--plugins", FILTERHOST_PLUGIN_DIR, "render"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        EXPECT_EQ(runFilterhostProgram(arguments).status, 2);
    }
}

TEST_F(Render, AFailedRenderKeepsTheOldPicture) {
    writeFileBytes(out, "old picture");
    ProgramResult result = runFilterhostProgram(
        {"--plugins", FILTERHOST_PLUGIN_DIR, "render", dir.file("missing.json"), out});
    // The arguments are in order and only the input is missing, so this is a failure of the run,
    // status 1, and not a usage error.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("missing.json"));
    EXPECT_EQ(readFileBytes(out), "old picture");
    // A good render over the same path shows that the old bytes do not block a replacement.
    ASSERT_EQ(render(cubeDocument(""), {"--size", "16x16"}).status, 0);
    EXPECT_EQ(decode(out).width, 16);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        left.push_back(entry.path().filename().string());
    // Only the input and the picture may remain after one failed and one successful run, so a
    // temporary file left by either would be noticed.
    EXPECT_THAT(left, ::testing::UnorderedElementsAre("scene.json", "picture.png"));
}

#ifndef FILTERHOST_HAVE_RENDER
// Compiled only when the renderer is left out of the build. It does not use the Render fixture,
// whose SetUp would skip it in just that build.
TEST(RenderUnavailable, SaysTheCommandIsNotAvailable) {
    TemporaryDirectory dir;
    writeFileBytes(dir.file("scene.json"), R"({"shapes": []})");
    ProgramResult result = runFilterhostProgram(
        {"--plugins", FILTERHOST_PLUGIN_DIR, "render", dir.file("scene.json"), dir.file("a.png")});
    // The document is valid and the output name ends in .png, so the status and message come from
    // the absent renderer and not from the arguments.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("render is not available"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.png")));
}
#endif

}  // namespace
