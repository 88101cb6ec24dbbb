// The launcher's library fitting the model as the program uploads it, against obj_fit's copy:
// the program on a model with the library preloaded draws, with every program and in
// wireframe, what it draws on obj_fit's copy of the model without it, and prints the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/pictures.h"
#include "support/viewer_session.h"

namespace {

constexpr const char* kFitVariable = "OBJ_VIEWER_LAUNCH_FIT";
constexpr const char* kUserPreloadVariable = "OBJ_VIEWER_LAUNCH_PRELOAD";
constexpr const char* kLaunchVariablePrefix = "OBJ_VIEWER_LAUNCH_";

// Pictures agree when at most this share of their pixels differ by more than kLevels.
constexpr double kDifferingShare = 0.005;
constexpr int kLevels = 2;
// How far from the window's middle a fitted model's picture may have its centre, as a share of
// the window's size: the view's tilt at the start moves it a little.
constexpr double kOffMiddleShare = 0.1;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string vLine(double x, double y, double z) {
    return "v " + number(x) + " " + number(y) + " " + number(z) + "\n";
}

// A box 600 x 400 x 800 millimetres far from the origin, of quads, without normals.
std::string offCentreBox() {
    std::string obj = "# box in millimetres\n";
    for (int corner = 0; corner < 8; ++corner)
        obj += vLine(corner & 1 ? 1600 : 1000, corner & 2 ? 380 : -20, corner & 4 ? 400 : -400);
    obj += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return obj;
}

// A rippled plate lying in the XY plane of a Z-up model, off the origin, its normals given
// (or none: every corner then has the program's default normal, which obj_fit's copy keeps).
std::string rippledPlate(bool withNormals) {
    constexpr int kCells = 24;
    constexpr double kSize = 800, kRipple = 60, kWave = 150;
    std::string obj = "o plate\n";
    std::string normals;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            const double x = -300 + kSize * i / kCells, y = 200 + kSize * j / kCells;
            obj += vLine(x, y, 40 + kRipple * std::sin(x / kWave) * std::cos(y / kWave));
            // The surface z = f(x, y) has the normal (-df/dx, -df/dy, 1).
            const double dx = kRipple / kWave * std::cos(x / kWave) * std::cos(y / kWave);
            const double dy = -kRipple / kWave * std::sin(x / kWave) * std::sin(y / kWave);
            const double length = std::sqrt(dx * dx + dy * dy + 1);
            normals += "vn " + number(-dx / length) + " " + number(-dy / length) + " " +
                       number(1 / length) + "\n";
        }
    if (withNormals) obj += normals;
    auto corner = [&](int i, int j) {
        const std::string k = std::to_string(j * (kCells + 1) + i + 1);
        return " " + k + (withNormals ? "//" + k : "");
    };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            obj += "f" + corner(i, j) + corner(i + 1, j) + corner(i + 1, j + 1) + "\n";
            obj += "f" + corner(i, j) + corner(i + 1, j + 1) + corner(i, j + 1) + "\n";
        }
    return obj;
}

// The bundled torus, 40 times larger and moved far from the origin; its line ends `lineEnd`.
std::string movedTorus(const std::string& lineEnd) {
    const std::optional<std::string> torus = readFile(std::string(MODEL_DIR) + "/torus.obj");
    if (!torus) return "";
    std::istringstream in(*torus);
    std::string obj;
    for (std::string line; std::getline(in, line);) {
        double x, y, z;
        if (line.rfind("v ", 0) == 0 && std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3) {
            line = vLine(40 * x + 700, 40 * y - 300, 40 * z + 90);
            line.pop_back();
        }
        obj += line + lineEnd;
    }
    return obj;
}

struct Model {
    const char* name;
    std::function<std::string()> obj;
    const char* up;              // "y" or "z"
    const char* hiddenGl = "";   // GL functions the library finds no driver's entry for
};

void PrintTo(const Model& m, std::ostream* os) { *os << m.name; }

// What one run of the program showed: its first frame, each program's (keys 2 to 5, then 1),
// the wireframe's, and all it printed; `failure` says where it stopped when it did.
struct Showed {
    std::vector<Image> pictures;
    std::string out;
    std::string failure;
};

// A frame drawn after `previous` (any frame when there is none) that stays: the same twice,
// since the program draws nothing more until the next key.
std::optional<Image> settledFrame(const ViewerSession& viewer, const std::optional<Image>& previous) {
    std::optional<Image> last = viewer.waitForPicture([&](const Image& now) {
        return isDrawnFrame(now) && (!previous || now.rgb != previous->rgb);
    });
    if (!last) return std::nullopt;
    return viewer.waitForPicture([&](const Image& now) {
        const bool same = now.rgb == last->rgb;
        if (!same) last = now;
        return same;
    });
}

Showed drive(ViewerSession& viewer) {
    Showed run;
    auto stopped = [&](const std::string& where) {
        run.failure = where + ":\n" + viewer.process().out() + viewer.process().err();
        return run;
    };
    if (!viewer.waitUntilReady()) return stopped("not ready");
    std::optional<Image> picture = settledFrame(viewer, std::nullopt);
    if (!picture) return stopped("no first frame");
    run.pictures.push_back(*picture);
    struct Step {
        std::string key, line;
    };
    std::vector<Step> steps;
    for (size_t p : {1, 2, 3, 4, 0})
        steps.push_back({std::string(1, static_cast<char>(digitKey(p))),
                         console::shaderActivated(kCatalogue[p].name)});
    steps.push_back({"w", console::kWireframeOn});
    for (const Step& step : steps) {
        if (!viewer.keyAndWaitFor(step.key, step.line)) return stopped("key " + step.key);
        picture = settledFrame(viewer, picture);
        if (!picture) return stopped("no frame after key " + step.key);
        run.pictures.push_back(*picture);
    }
    // The sky report's last line goes out at the next flush: the output is whole at the exit.
    if (!viewer.key("P") || !viewer.key("Escape")) return stopped("keys P, Escape");
    if (viewer.waitForExit() != 0) return stopped("exit");
    run.out = viewer.process().out();
    return run;
}

// The program on `obj` with the library preloaded, fitting for `up`; behind it, when
// `hiddenGl` names any, the probe that hides those GL functions from it.
Showed withTheLibrary(const std::string& obj, const std::string& up, const std::string& hiddenGl) {
    ViewerSession viewer;
    viewer.workDir().write("model.obj", obj);
    ProcessOptions options;
    options.args = {VIEWER_BINARY, "model.obj"};
    const std::string preload =
        hiddenGl.empty() ? LAUNCH_LIBRARY : std::string(LAUNCH_LIBRARY) + " " + PRELOAD_PROBE;
    options.env = {{"LD_PRELOAD", preload}, {kFitVariable, up}, {"OBJ_TEST_HIDDEN_GL", hiddenGl}};
    viewer.start(options);
    return drive(viewer);
}

// The program, alone, on obj_fit's copy of `obj`.
Showed onObjFitsCopy(const std::string& obj, const std::string& up) {
    ViewerSession viewer;
    viewer.workDir().write("model.obj", obj);
    const CommandResult fitted = runCommand(
        {OBJ_FIT_BINARY, "--up", up, viewer.workDir().file("model.obj"), viewer.workDir().file("fitted.obj")});
    if (fitted.exitCode != 0) return Showed{{}, "", "obj_fit: " + fitted.err};
    viewer.start({"fitted.obj"});
    return drive(viewer);
}

class UploadFit : public ::testing::TestWithParam<Model> {};

TEST_P(UploadFit, drawsAndPrintsWhatTheProgramDoesOnObjFitsCopy) {
    const Model& m = GetParam();
    const std::string obj = m.obj();
    ASSERT_FALSE(obj.empty());
    const Showed fitted = withTheLibrary(obj, m.up, m.hiddenGl);
    ASSERT_EQ(fitted.failure, "");
    const Showed expected = onObjFitsCopy(obj, m.up);
    ASSERT_EQ(expected.failure, "");

    // Where the file puts it, the model is out of sight: around the middle, it was fitted.
    const Image& first = fitted.pictures.front();
    const Box box = modelBox(first);
    EXPECT_NEAR(box.centreX(), first.width / 2.0, first.width * kOffMiddleShare);
    EXPECT_NEAR(box.centreY(), first.height / 2.0, first.height * kOffMiddleShare);
    ASSERT_EQ(fitted.pictures.size(), expected.pictures.size());
    for (size_t i = 0; i < fitted.pictures.size(); ++i) {
        const Image& a = fitted.pictures[i];
        const Image& b = expected.pictures[i];
        const size_t allowed = static_cast<size_t>(kDifferingShare * a.width * a.height);
        EXPECT_LE(pixelsApart(a, b, kLevels), allowed)
            << "picture " << i << " (the first frame, keys 2, 3, 4, 5, 1, then W)";
    }
    EXPECT_EQ(fitted.out, expected.out);
}

INSTANTIATE_TEST_SUITE_P(
    Models, UploadFit,
    ::testing::Values(Model{"offCentreBox", offCentreBox, "y"}, Model{"zUpPlate", [] { return rippledPlate(true); }, "z"},
                      Model{"zUpPlateWithoutNormals", [] { return rippledPlate(false); }, "z"},
                      Model{"movedTorus", [] { return movedTorus("\n"); }, "y"},
                      Model{"movedTorusCrLfZUp", [] { return movedTorus("\r\n"); }, "z"},
                      // A driver that cannot map a buffer gets placed copies instead.
                      Model{"zUpPlateWithoutMapping", [] { return rippledPlate(true); }, "z",
                            "glMapBufferRange"}),
    [](const auto& row) { return std::string(row.param.name); });

// The program's environment as it was when its main started GLUT, one entry a line.
std::vector<std::string> environmentAtMain(const std::vector<std::pair<std::string, std::string>>& env) {
    ViewerSession viewer;
    viewer.workDir().write("box.obj", offCentreBox());
    ProcessOptions options;
    options.args = {VIEWER_BINARY, "box.obj"};
    options.env = env;
    options.env.push_back({"OBJ_TEST_ENVIRONMENT_OUT", viewer.workDir().file("environment")});
    viewer.start(options);
    std::vector<std::string> entries;
    if (!viewer.waitUntilReady() || !viewer.key("Escape") || viewer.waitForExit() != 0)
        return entries;
    std::istringstream in(readFile(viewer.workDir().file("environment")).value_or(""));
    for (std::string line; std::getline(in, line);) entries.push_back(line);
    return entries;
}

std::vector<std::string> entriesStartingWith(const std::vector<std::string>& entries,
                                             const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& e : entries)
        if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
}

// The library takes its variables away before the program's main, and puts back the user's own
// LD_PRELOAD, or none, in place of the one that loaded it.
TEST(UploadFitLibrary, leavesTheProgramNoLaunchVariablesAndTheUsersOwnPreload) {
    const std::string both = std::string(LAUNCH_LIBRARY) + " " + PRELOAD_PROBE;
    const std::vector<std::string> withUsers = environmentAtMain(
        {{"LD_PRELOAD", both}, {kFitVariable, "y"}, {kUserPreloadVariable, PRELOAD_PROBE}});
    ASSERT_FALSE(withUsers.empty()) << "the probe wrote nothing";
    EXPECT_EQ(entriesStartingWith(withUsers, kLaunchVariablePrefix), std::vector<std::string>{});
    EXPECT_EQ(entriesStartingWith(withUsers, "LD_PRELOAD="),
              std::vector<std::string>{std::string("LD_PRELOAD=") + PRELOAD_PROBE});

    const std::vector<std::string> withoutUsers =
        environmentAtMain({{"LD_PRELOAD", both}, {kFitVariable, "z"}});
    ASSERT_FALSE(withoutUsers.empty()) << "the probe wrote nothing";
    EXPECT_EQ(entriesStartingWith(withoutUsers, kLaunchVariablePrefix), std::vector<std::string>{});
    EXPECT_EQ(entriesStartingWith(withoutUsers, "LD_PRELOAD="), std::vector<std::string>{});
}

}  // namespace
