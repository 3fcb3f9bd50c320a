// ostrevan --output: pictures with no display, in a sandbox, blended edges, many files,
// turntables, the command line's checks, and the installed desktop files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/picture_run.h"
#include "mesh_files.h"
#include "program_run.h"

namespace ostrevan {
namespace {

// A PNG's pixels as 8-bit red, green, blue, alpha; empty when it cannot be read.
std::vector<std::uint8_t> readRgba(const fs::path& path, unsigned& width, unsigned& height) {
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> pixels;
    // On this path width and height keep the values the caller gave them.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    // Set between the begin and finish calls, this makes libpng convert whatever the file holds to
    // four 8-bit channels; a file without alpha reads as opaque, 255.
    image.format = PNG_FORMAT_RGBA;
    width = image.width;
    height = image.height;
    // Widening to std::size_t first keeps the product from wrapping at 32 bits. A 64 x 48 picture
    // takes 12288 bytes.
    pixels.resize(std::size_t{width} * height * 4);
    // A row stride of 0 means rows packed without gaps, which the index sums in the tests rely on.
    // Pixels from a read that failed halfway are dropped, so callers need to test only for empty.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    return pixels;
}

// Also used to compare pictures byte for byte. A missing file reads as "", so two missing files
// would compare equal; a test that expects equality needs another check that the files exist.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// No display of any kind: whatever the test runner has is taken away.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY";

TEST_F(EndToEnd, PictureNeedsNoDisplayAndGoesToAFileOrStandardOutput) {
    const ProgramRun run = runProgram("--output a.png --size 64x48 --background 10,20,30 " + sample("cube.3ds"), "",
                                      folder, kNoDisplay);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = readRgba(folder / "a.png", width, height);
    // The sizes are asserted, not just expected, because the pixel positions below assume 64
    // columns and 48 rows.
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 48u);
    // The corner is background; the centre shows the cube.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<std::uint8_t>{10, 20, 30, 255}));
    // Row 24, column 32, four bytes to a pixel: (24 * 64 + 32) * 4 = 6272.
    const std::size_t centre = (24 * 64 + 32) * 4;
    EXPECT_NE(std::vector<std::uint8_t>(pixels.begin() + centre, pixels.begin() + centre + 3),
              (std::vector<std::uint8_t>{10, 20, 30}));

    // The redirection is part of the arguments, so it is the shell that creates b.png. Size and
    // background repeat those of a.png, or the bytes could not be equal.
    const ProgramRun piped = runProgram("--output - --size 64x48 --background 10,20,30 " + sample("cube.3ds") +
                                            " > b.png",
                                        "", folder, kNoDisplay);
    ASSERT_EQ(piped.status, 0) << piped.output;
    // Equality of all bytes also proves that nothing but the picture goes to standard output: one
    // line of text there would show up in b.png.
    EXPECT_EQ(readText(folder / "b.png"), readText(folder / "a.png"));

    // Model 0 draws its floor and shadows in the picture too.
    const ProgramRun shadowed = runProgram("--output c.png --size 64x48 --model 0 " + sample("cube.3ds"), "", folder,
                                           kNoDisplay);
    ASSERT_EQ(shadowed.status, 0) << shadowed.output;
    EXPECT_TRUE(fs::exists(folder / "c.png"));
}

TEST_F(EndToEnd, PictureRendersInsideASandbox) {
    // bwrap can be missing, or present but refused by the kernel (no user namespaces).
    if (std::system("bwrap --ro-bind / / --unshare-all true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "bubblewrap cannot run here";
    const std::string source = std::string(OSTREVAN_SOURCE_DIR) + "/samples/teapot.3ds";
    // No network, a private /tmp, no environment, only the output folder writable; the program
    // and the sample are bound in again, since the checkout itself may lie under /tmp.
    const std::string binary = OSTREVAN_BINARY, sources = OSTREVAN_SOURCE_DIR;
    // The order of the options counts, since bwrap mounts them one after another: the empty /tmp
    // has to come before the binds of the program, the sources and the output folder, or it would
    // cover those that lie under /tmp. The quotes keep paths with spaces whole.
    const std::string sandbox = "bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --ro-bind '" + binary +
                                "' '" + binary + "' --ro-bind '" + sources + "' '" + sources + "' --bind '" +
                                folder.string() + "' '" + folder.string() + "' --unshare-all --die-with-parent --clearenv";
    // The output is named by its full path, which is bound to the same place inside the sandbox,
    // so the test can read it there afterwards.
    const ProgramRun run =
        runProgram("--output '" + (folder / "t.png").string() + "' --size 96 '" + source + "'", "", folder, sandbox);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(pngSize(folder / "t.png", width, height));
    // A single number for --size sets the longer side, and which side that is depends on the
    // object.
    EXPECT_EQ(std::max(width, height), 96u);
}

// The share of pixels whose alpha lies strictly between 0 and 255.
double blendedShare(const std::vector<std::uint8_t>& rgba) {
    std::size_t blended = 0;
    // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on; each comparison adds 0 or 1.
    for (std::size_t i = 3; i < rgba.size(); i += 4) blended += rgba[i] != 0 && rgba[i] != 255;
    // An empty vector would divide zero by zero, so callers check for pixels first.
    return static_cast<double>(blended) / static_cast<double>(rgba.size() / 4);
}

// Each of the sixteen models writes its picture (model 0 with its floor and shadow pass).
TEST_F(EndToEnd, EveryShadingModelWritesAPicture) {
    for (int model = 0; model < 16; ++model) {
        const std::string name = "m" + std::to_string(model) + ".png";
        const ProgramRun run =
            runProgram("--output " + name + " --size 48 --model " + std::to_string(model) + " " + sample("cube.3ds"), "",
                       folder);
        // Expected rather than asserted, so a model that fails does not keep the later ones from
        // being tried.
        EXPECT_EQ(run.status, 0) << model << ": " << run.output;
        unsigned width = 0, height = 0;
        EXPECT_TRUE(pngSize(folder / name, width, height)) << model;
    }
}

TEST_F(EndToEnd, SupersamplingBlendsTheEdgesIntoTheBackground) {
    for (const char* aa : {"1", "3"}) {
        // The two runs differ only in --aa and the file's name. With --background none the
        // blending of an edge shows up in alpha, where blendedShare can count it.
        const ProgramRun run = runProgram(std::string("--output aa") + aa + ".png --aa " + aa +
                                              " --size 80 --model 1 --view 30,20 --background none " + sample("cube.3ds"),
                                          "", folder);
        ASSERT_EQ(run.status, 0) << run.output;
    }
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> hard = readRgba(folder / "aa1.png", width, height);
    const std::vector<std::uint8_t> soft = readRgba(folder / "aa3.png", width, height);
    ASSERT_FALSE(hard.empty());
    // Equal sizes also rule out an empty second picture, which blendedShare could not divide by.
    ASSERT_EQ(soft.size(), hard.size());
    // With one sample a pixel is either covered or not, so alpha is 0 or 255 throughout and the
    // count is exactly zero.
    EXPECT_EQ(blendedShare(hard), 0.0);
    // The cube's outline is a few hundred pixels of the 6400: each partly covered one blends.
    EXPECT_GT(blendedShare(soft), 0.01);
    EXPECT_EQ(soft[3], 0);  // the corner stays transparent
}

// Every shading model draws a picture, model 0 with its shadow pass included.
TEST_F(EndToEnd, EveryShadingModelMakesAPicture) {
    for (int model = 0; model < kShadingModelCount; ++model) {
        const std::string name = "m" + std::to_string(model) + ".png";
        const ProgramRun run =
            runProgram("--output " + name + " --size 48 --model " + std::to_string(model) + " " + sample("teapot.3ds"),
                       "", folder);
        // A failure ends the loop at the first bad model, whose number is in the message.
        ASSERT_EQ(run.status, 0) << "model " << model << ": " << run.output;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(pngSize(folder / name, width, height)) << model;
        // The teapot need not fill a square, so only the longer side is certain to be 48.
        EXPECT_EQ(std::max(width, height), 48u) << model;
    }
}

TEST_F(EndToEnd, ManyFilesRenderAndAFailingOneIsNamed) {
    std::ofstream(folder / "box.obj") << mesh_files::boxObj();
    // Begins like a text STL but holds no facets, so it exists and still cannot be opened as an
    // object; missing.ply covers the other kind of failure.
    std::ofstream(folder / "broken.stl") << "solid nothing here";
    const ProgramRun run = runProgram("--output 'pictures/{index}-{name}.png' --size 32 box.obj missing.ply broken.stl " +
                                          sample("teapot.3ds") + " " + sample("cube.asc"),
                                      "", folder);
    // One bad file makes the whole run end with 1, although the good files are still written, as
    // the list below shows.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("missing.ply: not found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("broken.stl: "), std::string::npos) << run.output;
    std::vector<std::string> written;
    // The test never creates this folder, so the program has to. The iterator throws if it is
    // absent.
    for (const auto& entry : fs::directory_iterator(folder / "pictures")) written.push_back(entry.path().filename());
    // A directory is listed in no fixed order.
    std::sort(written.begin(), written.end());
    // {index} is the place on the command line, counted from 1. The failed files at 2 and 3 keep
    // their numbers, so later pictures are not renumbered.
    EXPECT_EQ(written, (std::vector<std::string>{"1-box.png", "4-teapot.png", "5-cube.png"}));
}

TEST_F(EndToEnd, TurntableWritesOneFrameEachStepOfAWholeTurn) {
    const ProgramRun run = runProgram("--output 'turn/{name}-{frame}.png' --turntable 6 --size 40 --view 0,20 " +
                                          sample("teapot.3ds"),
                                      "", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> frames;
    for (const auto& entry : fs::directory_iterator(folder / "turn")) frames.push_back(entry.path().filename());
    std::sort(frames.begin(), frames.end());
    // Exactly six names: {frame} counts from 0 and is padded to four digits, and there is no
    // seventh frame that would repeat the first view.
    EXPECT_EQ(frames, (std::vector<std::string>{"teapot-0000.png", "teapot-0001.png", "teapot-0002.png",
                                                "teapot-0003.png", "teapot-0004.png", "teapot-0005.png"}));
    // A turn is shown, not six copies of one frame, and every frame has the same size.
    EXPECT_NE(readText(folder / "turn/teapot-0000.png"), readText(folder / "turn/teapot-0001.png"));
    unsigned w0 = 0, h0 = 0, w5 = 0, h5 = 0;
    ASSERT_TRUE(pngSize(folder / "turn/teapot-0000.png", w0, h0));
    ASSERT_TRUE(pngSize(folder / "turn/teapot-0005.png", w5, h5));
    // The teapot's outline changes as it turns, so a size fitted to each frame on its own would
    // differ. The first and last frames stand for the rest here.
    EXPECT_EQ(w0, w5);
    EXPECT_EQ(h0, h5);
}

TEST_F(EndToEnd, SizeNKeepsTheObjectsAspect) {
    // A box four times as wide as it is high and deep, seen from the front.
    std::ofstream(folder / "bar.obj") << "v -4 -1 -1\nv 4 -1 -1\nv 4 1 -1\nv -4 1 -1\n"
                                         "v -4 -1 1\nv 4 -1 1\nv 4 1 1\nv -4 1 1\n"
                                         "f 1 2 3\nf 1 3 4\nf 5 7 6\nf 5 8 7\n";
    const ProgramRun run = runProgram("--output bar.png --size 100 --view 0,0 bar.obj", "", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(pngSize(folder / "bar.png", width, height));
    EXPECT_EQ(width, 100u);
    // From the front the bar measures 8 by 2, so 100 columns need 100 * 2 / 8 = 25 rows; its depth
    // has no effect on the shape.
    EXPECT_EQ(height, 25u);
}

TEST_F(EndToEnd, PictureStartsFromTheStartView) {
    std::ofstream(folder / "box.obj") << mesh_files::boxObj();
    // The empty view leaves --view out altogether, so "start" shows what the program picks by
    // itself. The first pair is spelled out so that the type of the list can be deduced.
    for (const auto& [name, view] : {std::pair<std::string, std::string>{"start", ""},
                                     {"above", "--view 0,20"},
                                     {"level", "--view 0,0"}}) {
        const ProgramRun run = runProgram("--output " + name + ".png --size 40 " + view + " box.obj", "", folder);
        ASSERT_EQ(run.status, 0) << run.output;
    }
    // An imported file is seen from 20 degrees above, as the window first shows it.
    EXPECT_EQ(readText(folder / "start.png"), readText(folder / "above.png"));
    // Shows that the angle does change the picture, without which the equality above would prove
    // little. It also fails if the files are missing, since both would read as "".
    EXPECT_NE(readText(folder / "start.png"), readText(folder / "level.png"));
}

TEST_F(EndToEnd, PictureShowsTheFilesOwnColoursUnlessAModelIsAsked) {
    // A red square: its vertices carry the colour.
    std::ofstream(folder / "red.ply") << "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                                         "property float y\nproperty float z\nproperty uchar red\n"
                                         "property uchar green\nproperty uchar blue\nelement face 2\n"
                                         "property list uchar int vertex_indices\nend_header\n"
                                         "-1 -1 0 255 0 0\n1 -1 0 255 0 0\n1 1 0 255 0 0\n-1 1 0 255 0 0\n"
                                         "3 0 1 2\n3 0 2 3\n";
    // The same file is drawn twice, and --model is the only difference.
    for (const auto& [name, model] : {std::pair<std::string, std::string>{"own", ""}, {"phong", "--model 15"}}) {
        const ProgramRun run =
            runProgram("--output " + name + ".png --size 40 --view 0,0 " + model + " red.ply", "", folder);
        ASSERT_EQ(run.status, 0) << run.output;
    }
    unsigned width = 0, height = 0;
    // Row 20, column 20 of a 40 x 40 picture: (20 * 40 + 20) * 4 = 3280. With --view 0,0 the
    // square faces the viewer and covers this point.
    const std::size_t centre = (20 * 40 + 20) * 4;
    const std::vector<std::uint8_t> own = readRgba(folder / "own.png", width, height);
    // Guards the iterators below, which would run past the end of a picture that is empty or too
    // small.
    ASSERT_EQ(own.size(), 40u * 40 * 4);
    // An exact match, with no tolerance: the vertex colour has to arrive without being dimmed by
    // shading.
    EXPECT_EQ(std::vector<std::uint8_t>(own.begin() + centre, own.begin() + centre + 3),
              (std::vector<std::uint8_t>{255, 0, 0}));
    const std::vector<std::uint8_t> phong = readRgba(folder / "phong.png", width, height);
    ASSERT_EQ(phong.size(), own.size());
    // Asking for a model has to alter the colour at the same point, so any value but pure red
    // passes.
    EXPECT_NE(std::vector<std::uint8_t>(phong.begin() + centre, phong.begin() + centre + 3),
              (std::vector<std::uint8_t>{255, 0, 0}));
}

TEST_F(EndToEnd, BadPictureRequestsStopBeforeWritingAnything) {
    std::ofstream(folder / "box.obj") << mesh_files::boxObj();
    const std::string cube = sample("cube.3ds");
    // Each row has one fault and a piece of the message it must give. In the row with
    // a/{name}.png, box.obj and a/box.obj would both become a/box.png; a/box.obj is never created,
    // so the clash is found from the names alone.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--output a.png --turntable 4 " + cube, "needs {frame}"},
        {"--output 'a{frame}.png' " + cube, "goes with --turntable"},
        {"--output a.png box.obj " + cube, "need {name} or {index}"},
        {"--output - box.obj " + cube, "writes one picture"},
        {"--output 'a/{name}.png' box.obj a/box.obj", "both be written"},
        {"--output '{name}.obj' box.obj", "would replace an object file"},
        {"--output a.png --size 0 " + cube, "bad picture size"},
        {"--output a.png --size 9000x10 " + cube, "bad picture size"},
        {"--output a.png --size 4096 --aa 3 " + cube, "too large"},
        {"--output a.png --aa 5 " + cube, "bad --aa"},
        {"--output a.png --model 16 " + cube, "bad shading model"},
        {"--output a.png --up w " + cube, "bad up axis"},
        {"--output a.png --view 10,95 " + cube, "bad view"},
        {"--output a.png --background 1,2 " + cube, "bad background"},
        {"--size 64 " + cube, "needs --output"},
        {"--output a.png --headless " + cube, "do not go with it"},
        {"--output a.png", "at least one object"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.arguments, "", folder);
        // Status 2 is for a request that is refused, as opposed to 1 for a file that fails during
        // the run.
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // Runs after all the cases, so one stray picture or output folder from any of them fails here.
    // Besides the object written above, only script.txt may be present.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename() == "box.obj" || entry.path().filename() == "script.txt") << entry.path();
}

// The workers open their objects while the texture is read: a texture that cannot be read
// still stops the run before any picture is written.
TEST_F(EndToEnd, PictureWithAnUnreadableTextureWritesNothing) {
    std::ofstream(folder / "broken.png") << "not an image";
    const ProgramRun run = runProgram("--output a.png --texture broken.png " + sample("cube.3ds"), "", folder);
    // The request itself is well formed, so this ends with 1 and not with the 2 of a bad command
    // line.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("could not load the texture"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "a.png"));
}

// One worker and four, each with the processors' share: the same bytes.
TEST_F(EndToEnd, PictureWorkersGiveTheSamePicturesAsOne) {
    // Calls runPictures in the test's own process, so the options are set directly and no command
    // line is parsed.
    Options options;
    for (const char* name : {"teapot.3ds", "cube.3ds", "icosahedron.3ds", "cube.asc"})
        options.objectPaths.push_back(std::string(OSTREVAN_SOURCE_DIR) + "/samples/" + name);
    options.picture.longest = 48;
    options.picture.samples = 2;
    // The start model, and model 0, whose floor and shadows take a pass of their own.
    for (const int model : {15, 0}) {
        options.picture.model = model;
        // The first entry collects the pictures made with one thread, the second those made with
        // four.
        std::vector<std::string> runs[2];
        for (int threads : {1, 4}) {
            options.threads = threads;
            // Each model and thread count gets a folder of its own, so no run can overwrite the
            // pictures it is compared with or leave old ones to be read.
            const fs::path out = folder / std::to_string(model) / std::to_string(threads);
            options.picture.output = (out / "{index}.png").string();
            ASSERT_EQ(runPictures(options), 0) << model;
            // Read in the order of objectPaths, since {index} follows that order; pictures are
            // thus compared object by object, whichever worker finished first.
            for (int index = 1; index <= 4; ++index)
                runs[threads == 4].push_back(readText(out / (std::to_string(index) + ".png")));
        }
        // Missing files read as "" and would make the two lists equal, so at least the first
        // picture must have content.
        EXPECT_FALSE(runs[0][0].empty()) << model;
        EXPECT_EQ(runs[0], runs[1]) << model;
    }
}

TEST_F(EndToEnd, EveryShadingModelDrawsThePicture) {
    Options options;
    options.objectPaths = {std::string(OSTREVAN_SOURCE_DIR) + "/samples/teapot.3ds"};
    options.picture.width = options.picture.height = 40;
    // Three different small values, so each channel can be told apart: 0x010203 is red 1, green 2,
    // blue 3, and the count below tests for exactly these.
    options.picture.background = Background{false, 0x010203};
    for (int model = 0; model < 16; ++model) {
        options.picture.model = model;
        options.picture.output = (folder / ("m" + std::to_string(model) + ".png")).string();
        ASSERT_EQ(runPictures(options), 0) << model;
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> rgba = readRgba(options.picture.output, width, height);
        ASSERT_EQ(rgba.size(), 40u * 40 * 4) << model;
        std::size_t drawn = 0;
        // A pixel counts as drawn as soon as one channel differs from the background.
        for (std::size_t i = 0; i < rgba.size(); i += 4) drawn += rgba[i] != 1 || rgba[i + 1] != 2 || rgba[i + 2] != 3;
        // More than 40 of the 1600 pixels, or 2.5 percent, so a few stray pixels do not pass for
        // an object.
        EXPECT_GT(drawn, 40u) << model;
    }
}

TEST(CommandLine, BackgroundIsAColourOrNone) {
    // The colour is packed as 0xRRGGBB: 255,128,1 is ff, 80, 01. The refused texts pin down how
    // strict the parser is: 256 is out of range, there must be exactly three numbers, a leading
    // space is not skipped, and "none" must be in lower case.
    const struct {
        const char* text;
        bool ok;
        bool transparent;
        std::uint32_t colour;
    } cases[] = {
        {"none", true, true, 0},           {"0,0,0", true, false, 0},
        {"255,128,1", true, false, 0xff8001}, {"256,0,0", false, false, 0},
        {"1,2", false, false, 0},          {"1,2,3,4", false, false, 0},
        {"-1,0,0", false, false, 0},       {" 1,2,3", false, false, 0},
        {"", false, false, 0},             {"None", false, false, 0},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a value left by an earlier text cannot satisfy a later
        // check.
        Background background;
        std::string error;
        EXPECT_EQ(parseBackground(c.text, background, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find("bad background"), std::string::npos) << c.text;
            // After a refusal only the message is checked; what background then holds is left
            // open.
            continue;
        }
        EXPECT_EQ(background.transparent, c.transparent) << c.text;
        EXPECT_EQ(background.colour, c.colour) << c.text;
    }
}

// The value of `key=` in a desktop-style file, "" when absent.
std::string entryValue(const std::string& text, const std::string& key) {
    // rfind with position 0 matches only at the start of the line, and the "=" ends the key, so
    // "Exec" does not pick up "TryExec=". From "Exec=ostrevan %f" it returns "ostrevan %f". The
    // first match wins, and section headings are ignored.
    for (const std::string& line : linesOf(text))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

TEST_F(EndToEnd, InstalledThumbnailerDrawsAThumbnailOfTheAskedSize) {
    // The folder holding the program is taken as the build tree. The prefix lies in the test's own
    // folder, so the install touches nothing on the system.
    const fs::path build = fs::path(OSTREVAN_BINARY).parent_path(), prefix = folder / "prefix";
    ASSERT_EQ(std::system(("cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' > /dev/null")
                              .c_str()),
              0);
    for (const char* file : {"bin/ostrevan", "share/mime/packages/ostrevan.xml", "share/man/man1/ostrevan.1",
                             "share/icons/hicolor/scalable/apps/ostrevan.svg"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;

    const std::string desktop = readText(prefix / "share/applications/ostrevan.desktop");
    EXPECT_EQ(entryValue(desktop, "Exec"), "ostrevan %f");
    EXPECT_NE(entryValue(desktop, "Categories").find("Graphics;Viewer;"), std::string::npos);
    const std::string thumbnailer = readText(prefix / "share/thumbnailers/ostrevan.thumbnailer");
    const std::string types = entryValue(thumbnailer, "MimeType");
    for (const char* type : {"model/stl;", "model/obj;", "model/gltf-binary;", "model/gltf+json;",
                             "model/vnd.collada+xml;", "application/x-3ds;", "model/x-ply;", "model/x-off;"}) {
        // The closing semicolon is part of the search, so a longer type that merely begins the
        // same way does not count. Both files must list every type: one for opening, the other for
        // thumbnails.
        EXPECT_NE(types.find(type), std::string::npos) << type;
        EXPECT_NE(entryValue(desktop, "MimeType").find(type), std::string::npos) << type;
    }

    // The file manager's call: %i the file, %o the thumbnail, %s its size; the installed program
    // found on the PATH, no display.
    std::string exec = entryValue(thumbnailer, "Exec");
    // The command has to start with the bare program name, or the search of the PATH set below
    // would not be what finds it.
    ASSERT_EQ(exec.rfind("ostrevan ", 0), 0u) << exec;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"%i", sample("teapot.3ds")},
                                     {"%o", "'" + (folder / "thumb.png").string() + "'"},
                                     {"%s", "128"}}) {
        const std::size_t at = exec.find(key);
        // Must come before replace, which throws when given npos as the position.
        ASSERT_NE(at, std::string::npos) << key;
        // Each placeholder is two characters long. The output path carries its own quotes, because
        // the finished text goes through the shell.
        exec.replace(at, 2, value);
    }
    // kNoDisplay starts with env, which takes the PATH setting as one of its own arguments and
    // then looks the program up there. The prefix comes first, so the installed copy is found
    // before one in /usr/bin.
    const std::string command = kNoDisplay + " PATH='" + (prefix / "bin").string() + ":/usr/bin:/bin' " + exec;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(pngSize(folder / "thumb.png", width, height));
    // %s gives the longer side; the other may be shorter, as the teapot's shape requires.
    EXPECT_EQ(std::max(width, height), 128u);
}

}  // namespace
}  // namespace ostrevan
