// The Debian package as cpack makes it: its name, files, control fields and dependencies, the
// tarball of the same tree, the desktop entry, AppStream metadata, documents, man pages and
// icons it carries, what lintian says of it, its stripped and hardened programs, and the
// uninstall script that undoes `cmake --install`.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "package/package_tools.h"
#include "support/console_text.h"

namespace {

const std::string kLauncher = "/usr/bin/obj_viewer_shader";
const std::string kProgram = "/usr/libexec/obj_viewer_shader/obj_viewer_shader";
const std::string kFitTool = "/usr/bin/obj_fit";
// The library the launcher preloads into the program, beside it.
const std::string kLibrary = "/usr/libexec/obj_viewer_shader/libobj_viewer_launch.so";
const std::vector<std::string> kExecutables = {kLauncher, kProgram, kFitTool};
const std::vector<std::string> kManPages = {"obj_viewer_shader", "obj_fit"};
const std::string kDataDir = "/usr/share/obj_viewer_shader";
const std::string kDesktopEntry = "/usr/share/applications/obj-viewer-shader.desktop";
const std::string kThumbnailer = "/usr/share/thumbnailers/obj-viewer-shader.thumbnailer";
const std::string kIconName = "obj-viewer-shader";
const std::vector<int> kIconSizes = {48, 64, 128, 256};
const std::string kMetainfo = "/usr/share/metainfo/io.github.obj_viewer_shader.metainfo.xml";
const std::string kCompletionDir = "/usr/share/bash-completion/completions";
const std::vector<std::string> kCommands = {"obj_viewer_shader", "obj_fit"};
const std::string kDocDir = "/usr/share/doc/obj-viewer-shader";
const std::vector<std::string> kDocuments = {"README.md", "SHADERS.md", "console.md", "copyright",
                                             "changelog.gz"};
// The compiled programs and the library, which Debian wants stripped and hardened.
const std::vector<std::string> kBinaries = {kLauncher, kProgram, kFitTool, kLibrary};
constexpr std::chrono::milliseconds kToolTimeout(120000);  // lintian reads the whole package

// Every file the package must hold.
std::set<std::string> expectedFiles() {
    std::set<std::string> files(kExecutables.begin(), kExecutables.end());
    files.insert(kLibrary);
    for (const std::string& shader : kShaderFiles) files.insert(kDataDir + "/" + shader);
    files.insert(kDataDir + "/models/torus.obj");
    for (const std::string& page : kManPages) files.insert("/usr/share/man/man1/" + page + ".1.gz");
    files.insert(kDesktopEntry);
    files.insert(kThumbnailer);
    files.insert(kMetainfo);
    for (const std::string& command : kCommands) files.insert(kCompletionDir + "/" + command);
    for (const std::string& document : kDocuments) files.insert(kDocDir + "/" + document);
    for (int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        files.insert("/usr/share/icons/hicolor/" + folder + "/apps/" + kIconName + ".png");
    }
    return files;
}

// One line of `dpkg-deb -c`: "-rwxr-xr-x root/root  856 2026-12-24 22:25 ./usr/bin/x".
struct Entry {
    // Just the columns that the tests compare; size, date and time are read past and dropped.
    std::string mode, owner, path;
};

std::vector<Entry> parseListing(const std::string& listing) {
    std::vector<Entry> entries;
    for (const std::string& text : splitLines(listing)) {
        std::istringstream fields(text);
        Entry e;
        std::string size, date, time;
        // A line with fewer than six fields, or whose sixth does not start with a dot, is left
        // out. Since an extracted field is never empty, the tests may read mode[0] without a
        // check.
        if (fields >> e.mode >> e.owner >> size >> date >> time >> e.path && e.path[0] == '.') {
            // Without its dot "./usr/bin/x" is the installed path "/usr/bin/x", the form the
            // constants above use. A folder keeps its closing slash, so "./usr/" becomes "/usr/".
            e.path.erase(0, 1);
            entries.push_back(e);
        }
    }
    return entries;
}

// The package names in a Depends field ("a (>= 1), b | c" gives a, b, c).
std::set<std::string> dependencyNames(const std::string& depends) {
    std::set<std::string> names;
    std::string alternatives = depends;
    // With the bars turned into commas one split handles both separators. An alternative therefore
    // counts as a dependency like the others.
    std::replace(alternatives.begin(), alternatives.end(), '|', ',');
    std::istringstream in(alternatives);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::istringstream words(item);
        std::string name;
        // The first word leaves out the version: " b (>= 1)" gives b. An item of blanks has no
        // word and adds nothing.
        if (words >> name) names.insert(name);
    }
    return names;
}

// The libraries a program links: "0x01 (NEEDED)  Shared library: [libGLEW.so.2.2]" in readelf -d.
std::vector<std::string> neededLibraries(const std::string& readelf) {
    std::vector<std::string> names;
    for (const std::string& line : splitLines(readelf)) {
        const auto open = line.find('['), close = line.rfind(']');
        // Other entries, such as a run path, have brackets too, hence the test for (NEEDED).
        // Without a '[' open is npos, which is less than nothing, so such a line is passed over.
        if (line.find("(NEEDED)") != std::string::npos && open < close) {
            names.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    return names;
}

// The options a usage text shows: "[--up", "-h," and "[--]" give --up, -h and --.
std::set<std::string> optionsShown(const std::string& usage) {
    std::set<std::string> options;
    std::istringstream words(usage);
    std::string word;
    while (words >> word) {
        word.erase(0, word.find_first_not_of('['));
        // For a word with nothing else in it, find_last_not_of gives npos, and npos + 1 wraps to
        // 0, so the whole word is erased and the size test below drops it.
        word.erase(word.find_last_not_of(",]") + 1);
        const bool letters = word.find_first_not_of("-abcdefghijklmnopqrstuvwxyz") == std::string::npos;
        // The size test drops a lone "-" but keeps "--". A word with a capital, a digit or '=' in
        // it is not counted as an option.
        if (word.size() >= 2 && word[0] == '-' && letters) options.insert(word);
    }
    return options;
}

std::string controlField(const std::string& field) {
    const CommandResult r = runCommand({"dpkg-deb", "-f", debianPackagePath(), field});
    // Keeps the first line of the value, which for Description is the synopsis without the long
    // text below it. A field the package lacks gives an empty string, so the comparisons and
    // empty() checks fail on it.
    return r.out.substr(0, r.out.find('\n'));
}

class DebianPackage : public ::testing::Test {
protected:
    // A missing tool skips the test, but a missing package fails it, so a build that made no .deb
    // cannot pass unnoticed. After either one googletest does not run the test's body.
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "dpkg"}) {
            if (!findProgram(tool)) GTEST_SKIP() << tool << " is not installed: the package is not checked";
        }
        ASSERT_EQ(::access(debianPackagePath().c_str(), R_OK), 0)
            << debianPackagePath() << " was not built";
    }
};

TEST_F(DebianPackage, holdsTheProgramItsFilesAndItsDesktopIntegrationUnderUsr) {
    const CommandResult r = runCommand({"dpkg-deb", "-c", debianPackagePath()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Entry> entries = parseListing(r.out);
    // Without this an output that parseListing cannot read would leave the loops below with
    // nothing to check.
    ASSERT_FALSE(entries.empty()) << r.out;
    std::set<std::string> files;
    for (const Entry& e : entries) {
        // rfind with position 0 can match only at the start, so it is a prefix test; the other
        // tests use it the same way. Folders are checked here as well, not just files.
        EXPECT_TRUE(e.path.rfind("/usr/", 0) == 0) << e.path;
        EXPECT_EQ(e.owner, "root/root") << e.path;
        // The first letter of the mode is the type, and '-' is a regular file. Folders stay out of
        // the set, as expectedFiles() names none.
        if (e.mode[0] == '-') files.insert(e.path);
    }
    EXPECT_EQ(files, expectedFiles());
    for (const Entry& e : entries) {
        const bool executable = std::count(kExecutables.begin(), kExecutables.end(), e.path) > 0;
        if (e.mode[0] == '-') {
            // The whole mode is compared, so a group-writable file fails as surely as a program
            // without its x bits. A file that should be executable has to be in kExecutables.
            EXPECT_EQ(e.mode, executable ? "-rwxr-xr-x" : "-rw-r--r--") << e.path;
        }
    }
}

TEST_F(DebianPackage, controlFieldsNameItsVersionAndArchitecture) {
    EXPECT_EQ(controlField("Package"), kPackageName);
    EXPECT_EQ(controlField("Version"), PROJECT_VERSION);
    const CommandResult arch = runCommand({"dpkg", "--print-architecture"});
    // controlField() cut the line end off, while dpkg's output still has it, so one is added
    // before comparing.
    EXPECT_EQ(controlField("Architecture") + "\n", arch.out);
    EXPECT_FALSE(controlField("Maintainer").empty());
    EXPECT_FALSE(controlField("Description").empty());
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    // tree.file() makes this the launcher just unpacked, not one that may be installed under
    // /usr/bin on the same machine.
    const CommandResult version = runCommand({tree.file(kLauncher), "--version"});
    EXPECT_EQ(version.out, "obj_viewer_shader " + controlField("Version") + "\n") << version.err;
}

// What apt-get must pull in: the package of every library that a packaged program (or the
// library preloaded into one) links.
TEST_F(DebianPackage, dependsOnThePackageOfEveryLibraryItsProgramsLink) {
    const std::set<std::string> depends = dependencyNames(controlField("Depends"));
    ASSERT_FALSE(depends.empty());
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    int libraries = 0;
    for (const std::string& file : kBinaries) {
        const CommandResult elf = runCommand({"readelf", "-d", tree.file(file)});
        ASSERT_EQ(elf.exitCode, 0) << file << ": " << elf.err;
        for (const std::string& soname : neededLibraries(elf.out)) {
            const CommandResult owner = runCommand({"dpkg", "-S", "*/" + soname});
            ASSERT_EQ(owner.exitCode, 0) << soname << " belongs to no Debian package: " << owner.err;
            std::set<std::string> owners;
            for (const std::string& line : splitLines(owner.out)) {
                owners.insert(line.substr(0, line.find_first_of(":,")));
            }
            const bool listed = std::any_of(owners.begin(), owners.end(),
                                            [&](const std::string& p) { return depends.count(p); });
            EXPECT_TRUE(listed) << file << " links " << soname << " from " << owner.out
                                << "but Depends is: " << controlField("Depends");
            ++libraries;
        }
    }
    EXPECT_GE(libraries, 3);  // at least GL, GLEW and freeglut
}

// What the package works better with: bash-completion loads its completion, and Xvfb draws
// the pictures of --output and the thumbnailer without a display.
TEST_F(DebianPackage, recommendsBashCompletionAndTheVirtualXServerOfItsPictures) {
    EXPECT_EQ(dependencyNames(controlField("Recommends")),
              (std::set<std::string>{"bash-completion", "xvfb"}));
}

TEST_F(DebianPackage, tarballHoldsTheSameTree) {
    const CommandResult tar = runCommand({"tar", "-tzvf", tarballPath()});
    ASSERT_EQ(tar.exitCode, 0) << tar.err;
    std::set<std::string> files;
    // The folder that the tarball's paths start with. Its closing slash is part of the text, so
    // cutting top.size() characters leaves a path with no slash in front.
    const std::string top = std::string(kPackageName) + "-" + PROJECT_VERSION + "-Linux/";
    for (const std::string& line : splitLines(tar.out)) {
        if (line.empty() || line[0] != '-') continue;
        // The path is what follows the last space of the listing line, which holds because no
        // expected path has a space in it.
        const std::string path = line.substr(line.rfind(' ') + 1);
        ASSERT_EQ(path.rfind(top, 0), 0u) << path;
        // The tarball has no usr level. Its bin/obj_fit below the top folder becomes
        // /usr/bin/obj_fit, so the same expectedFiles() serves for both archives.
        files.insert("/usr/" + path.substr(top.size()));
    }
    EXPECT_EQ(files, expectedFiles());
}

// The keys of a desktop or thumbnailer entry and its group, "[Desktop Entry]": the first line
// that is not a comment.
struct EntryFile {
    std::string group;
    std::map<std::string, std::string> keys;
};

EntryFile readEntry(const std::string& text) {
    EntryFile entry;
    for (const std::string& line : splitLines(text)) {
        if (line.empty() || line[0] == '#') continue;
        if (entry.group.empty()) entry.group = line;
        const auto eq = line.find('=');
        if (eq != std::string::npos) entry.keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return entry;
}

TEST_F(DebianPackage, desktopEntryValidatesAndOpensAModelWithTheInstalledCommand) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    const std::string entry = readFile(tree.file(kDesktopEntry)).value_or("");
    ASSERT_FALSE(entry.empty());
    std::map<std::string, std::string> keys = readEntry(entry).keys;
    EXPECT_EQ(keys["Exec"], "obj_viewer_shader %f");
    EXPECT_EQ(keys["MimeType"], "model/obj;");
    EXPECT_NE(keys["Categories"].find("Graphics;3DGraphics;Viewer;"), std::string::npos);
    EXPECT_EQ(keys["Icon"], kIconName);
    if (!findProgram("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    }
    const CommandResult v = runCommand({"desktop-file-validate", tree.file(kDesktopEntry)});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out + v.err, "");
}

// File managers ask the installed command for a PNG of the size they want, for the media type
// the desktop entry opens.
TEST_F(DebianPackage, thumbnailerAsksTheInstalledCommandForAPictureOfTheDesktopsMediaType) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    EntryFile thumbnailer = readEntry(readFile(tree.file(kThumbnailer)).value_or(""));
    EXPECT_EQ(thumbnailer.group, "[Thumbnailer Entry]");
    const std::string command = kLauncher.substr(kLauncher.rfind('/') + 1);
    EXPECT_EQ(thumbnailer.keys["TryExec"], command);
    EXPECT_EQ(::access(tree.file("/usr/bin/" + command).c_str(), X_OK), 0);
    EXPECT_EQ(thumbnailer.keys["Exec"], command + " --size %s --output %o %i");
    EXPECT_EQ(thumbnailer.keys["MimeType"],
              readEntry(readFile(tree.file(kDesktopEntry)).value_or("")).keys["MimeType"]);
}

// Debian's own checker finds no error and no warning; its informational and pedantic tags are
// left to taste.
TEST_F(DebianPackage, lintianReportsNoErrorOrWarning) {
    if (!findProgram("lintian")) GTEST_SKIP() << "lintian is not installed (Debian package lintian)";
    // --fail-on makes warnings count in the exit status, and a display limit of 0 has lintian
    // print every occurrence of a tag, so the complaints below are complete.
    const CommandResult r = runCommand(
        {"lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", debianPackagePath()}, {},
        kToolTimeout);
    std::string complaints;
    for (const std::string& line : splitLines(r.out)) {
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) complaints += line + "\n";
    }
    EXPECT_EQ(complaints, "");
    // Also catches a run that ended badly without printing an E: or W: line.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The AppStream metadata that software centres read validates, names this version's release and
// launches the package's desktop entry.
TEST_F(DebianPackage, appstreamMetadataValidatesAndLaunchesTheDesktopEntry) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    const std::string xml = readFile(tree.file(kMetainfo)).value_or("");
    ASSERT_FALSE(xml.empty());
    const std::string fileName = kMetainfo.substr(kMetainfo.rfind('/') + 1);
    // The id is the file's name without its ending: io.github.obj_viewer_shader.metainfo.xml gives
    // io.github.obj_viewer_shader. Renaming the file thus means changing the id inside it.
    const std::string id = fileName.substr(0, fileName.find(".metainfo.xml"));
    EXPECT_NE(xml.find("<id>" + id + "</id>"), std::string::npos) << "the id is not " << id;
    const std::string desktopId = kDesktopEntry.substr(kDesktopEntry.rfind('/') + 1);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + desktopId + "</launchable>"),
              std::string::npos)
        << "the launchable is not " << desktopId;
    // The closing quote belongs to the search, so a version 1.2 is not found in 1.20. The tag is
    // left open because other attributes, such as a date, may follow.
    EXPECT_NE(xml.find(std::string("<release version=\"") + PROJECT_VERSION + "\""), std::string::npos)
        << "no release " << PROJECT_VERSION;
    if (!findProgram("appstreamcli")) {
        GTEST_SKIP() << "appstreamcli is not installed (Debian package appstream)";
    }
    // --no-net keeps the validator from fetching the links in the metadata, so the result does not
    // depend on a network.
    const CommandResult v =
        runCommand({"appstreamcli", "validate", "--no-net", tree.file(kMetainfo)}, {}, kToolTimeout);
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    for (const std::string& line : splitLines(v.out + v.err)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
}

// The gzip header of a file compressed with -n: no name, and a time stamp of zero.
bool isReproducibleGzip(const std::string& bytes) {
    const bool magic = bytes.size() > 10 && bytes[0] == '\x1f' && bytes[1] == '\x8b';
    // Each test includes the one before, so a short or empty string stops at the size and no later
    // byte is read. Bit 0x08 of byte 3 says that a file name is stored.
    const bool noName = magic && (bytes[3] & 0x08) == 0;
    // Bytes 4 to 7 are the time stamp. The four zeros are built with a count, since a literal of
    // zero bytes passed as a C string would end at once and have length 0.
    return noName && bytes.compare(4, 4, std::string(4, '\0')) == 0;
}

// share/doc/<package>: the documents as they are in the source, a machine-readable copyright
// file, and the changelog compressed without a time stamp, its newest entry this version.
TEST_F(DebianPackage, docFolderHoldsTheDocumentsTheCopyrightAndTheChangelog) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    for (const auto& [installed, source] : {std::pair{"README.md", "README.md"},
                                            std::pair{"SHADERS.md", "docs/SHADERS.md"},
                                            std::pair{"console.md", "docs/console.md"}}) {
        const auto text = readFile(tree.file(kDocDir + "/" + installed));
        ASSERT_TRUE(text.has_value()) << installed;
        // A source that cannot be read counts as an empty text here, so it fails against any
        // document that has content.
        EXPECT_EQ(*text, readFile(std::string(SOURCE_DIR) + "/" + source).value_or("")) << installed;
    }
    const std::string copyright = readFile(tree.file(kDocDir + "/copyright")).value_or("");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
        << copyright.substr(0, 200);
    // The leading line end ties the match to the start of a line, and the text runs on into the
    // next field, so the two fields must follow each other directly.
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: "), std::string::npos);
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos);

    const std::string changelog = tree.file(kDocDir + "/changelog.gz");
    EXPECT_TRUE(isReproducibleGzip(readFile(changelog).value_or(""))) << "not gzip -n";
    const CommandResult text = runCommand({"gzip", "-dc", changelog});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::vector<std::string> lines = splitLines(text.out);
    // Has to come before lines[0], which does not exist for an empty changelog.
    ASSERT_GE(lines.size(), 4u) << text.out;
    EXPECT_EQ(lines[0], std::string(kPackageName) + " (" + PROJECT_VERSION + ") unstable; urgency=medium");
    // Entries run from newest to oldest, so the first line that starts with " -- " signs the entry
    // for this version.
    const auto signature = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind(" -- ", 0) == 0; });
    ASSERT_NE(signature, lines.end()) << text.out;
    // A changelog signature has two spaces between the maintainer and the date. With them in the
    // prefix, the maintainer must match to its end.
    EXPECT_EQ(signature->rfind(" -- " + controlField("Maintainer") + "  ", 0), 0u) << *signature;
}

// The console's English gloss has every fixed line of the viewer's and its window's title.
TEST_F(DebianPackage, consoleGlossHasTheViewersFixedLinesAndTheWindowTitle) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    const std::string gloss = readFile(tree.file(kDocDir + "/console.md")).value_or("");
    ASSERT_FALSE(gloss.empty());
    const std::string main = readFile(std::string(SOURCE_DIR) + "/src/app/obj_viewer_shader.cpp").value_or("");
    const std::string titleStart = "kWindowTitle = \"";
    const auto at = main.find(titleStart);
    ASSERT_NE(at, std::string::npos) << "the viewer's title was not found in its source";
    const auto from = at + titleStart.size();
    // The title is taken from the viewer's source text, from behind the opening quote to the next
    // one. A title with an escaped quote in it would be cut short there.
    std::vector<std::string> printed = {main.substr(from, main.find('"', from) - from), console::kPrompt};
    for (const std::string& line : splitLines(console::kHelpText)) {
        // Blank lines of the help text just space it out and need no English.
        if (!line.empty()) printed.push_back(line);
    }
    for (const std::string& line : printed) {
        // The backquotes on both sides make the whole line match; a line that is merely part of a
        // longer quoted one does not count.
        EXPECT_NE(gloss.find("`" + line + "`"), std::string::npos) << "no English for: " << line;
    }
}

// What hardening-check looks for, read with readelf: no symbol table, immediate binding, a
// read-only GOT after start-up (GNU_RELRO), the stack protector, and fortified libc calls in
// place of the printf family, which _FORTIFY_SOURCE always replaces. Sanitized and Debug builds
// have no fortified calls, and -DOBJ_VIEWER_HARDENING=OFF none of it.
std::set<std::string> importedFunctions(const std::string& file) {
    std::set<std::string> names;
    for (const std::string& line : splitLines(runCommand({"readelf", "--dyn-syms", "-W", file}).out)) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        if (f.size() >= 8 && f[6] == "UND") names.insert(f[7].substr(0, f[7].find('@')));
    }
    return names;
}

TEST_F(DebianPackage, programsAreStrippedAndHardened) {
    if (!findProgram("readelf")) GTEST_SKIP() << "readelf is not installed (Debian package binutils)";
    if (!PACKAGE_HARDENED) GTEST_SKIP() << "the build was configured with -DOBJ_VIEWER_HARDENING=OFF";
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    int fortified = 0;
    for (const std::string& binary : kBinaries) {
        SCOPED_TRACE(binary);
        const std::string file = tree.file(binary);
        const CommandResult sections = runCommand({"readelf", "-SW", file});
        ASSERT_EQ(sections.exitCode, 0) << sections.err;
        // The spaces make this the section's full name. The dynamic symbols are in .dynsym, which
        // stripping leaves, so importedFunctions() still has something to read.
        EXPECT_EQ(sections.out.find(" .symtab "), std::string::npos) << "not stripped";
        EXPECT_EQ(sections.out.find(" .debug_"), std::string::npos) << "debug information left";
        const std::string dynamic = runCommand({"readelf", "-dW", file}).out;
        // Depending on how it was linked, a program shows immediate binding as an entry of its own
        // or as a flag, and either will do.
        EXPECT_TRUE(dynamic.find("(BIND_NOW)") != std::string::npos ||
                    dynamic.find("Flags: NOW") != std::string::npos)
            << "no immediate binding (-z now):\n" << dynamic;
        EXPECT_NE(runCommand({"readelf", "-lW", file}).out.find("GNU_RELRO"), std::string::npos);
        const std::set<std::string> imported = importedFunctions(file);
        // An empty set would let the counts of 0 below pass without having checked anything.
        ASSERT_FALSE(imported.empty());
        EXPECT_EQ(imported.count("__stack_chk_fail"), 1u) << "no stack protector";
        for (const char* plain : {"printf", "fprintf", "sprintf", "snprintf", "vprintf", "vfprintf",
                                  "vsprintf", "vsnprintf"}) {
            if (PACKAGE_FORTIFIED) {
                EXPECT_EQ(imported.count(plain), 0u) << plain << " is not fortified";
            }
        }
        // Counts names such as __printf_chk. The sum runs over both programs, because one of them
        // may have no call that gets fortified. The size test comes before substr so that size() -
        // 4 cannot wrap below zero.
        fortified += std::count_if(imported.begin(), imported.end(), [](const std::string& name) {
            return name != "__stack_chk_fail" && name.size() > 4 && name.substr(name.size() - 4) == "_chk";
        });
    }
    if (PACKAGE_FORTIFIED) {
        EXPECT_GT(fortified, 0) << "no program calls a fortified function (_FORTIFY_SOURCE)";
    } else {
        EXPECT_EQ(fortified, 0) << "fortified calls in a build that should have none";
    }
}

TEST_F(DebianPackage, iconsAreSquarePngsOfTheSizeTheirFolderNames) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    for (int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const auto png = readFile(tree.file("/usr/share/icons/hicolor/" + folder + "/apps/" +
                                            kIconName + ".png"));
        // More than 24 bytes covers the signature and both numbers, the last of which ends at byte
        // 23, so readInt() stays inside the string.
        ASSERT_TRUE(png && png->size() > 24) << folder;
        ASSERT_EQ(png->compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << folder;
        // The IHDR chunk comes first: width and height, big-endian, at bytes 16 and 20.
        auto readInt = [&](size_t at) {
            unsigned value = 0;
            // The bytes 00 00 01 00 give 256. The cast matters for 128, whose last byte is 80: as
            // a signed char it would be -128, and the | would set all the upper bits.
            for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>((*png)[i]);
            return static_cast<int>(value);
        };
        EXPECT_EQ(readInt(16), size) << folder;
        EXPECT_EQ(readInt(20), size) << folder;
    }
}

// Each page renders without a warning on a UTF-8 terminal, as man shows it, and has the
// sections a reader looks for.
TEST_F(DebianPackage, manPagesRenderWithoutWarningsAndCoverUsageOptionsAndExitCodes) {
    if (!findProgram("groff")) GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    // sections.at() below throws for a page that is not here, so a page added to kManPages needs
    // an entry in this map too.
    const std::map<std::string, std::vector<std::string>> sections = {
        {"obj_viewer_shader", {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "EXIT STATUS",
                               "FILES", "LIMITATIONS"}},
        {"obj_fit", {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"}},
    };
    for (const std::string& page : kManPages) {
        const CommandResult text =
            runCommand({"gzip", "-dc", tree.file("/usr/share/man/man1/" + page + ".1.gz")});
        ASSERT_EQ(text.exitCode, 0) << page << ": " << text.err;
        TempDir dir;
        dir.write(page + ".1", text.out);
        // -ww turns on all of groff's warnings and -z drops the rendered page. Warnings go to
        // stderr and need not change the exit status, which is why both are checked.
        const CommandResult render =
            runCommand({"groff", "-k", "-Tutf8", "-man", "-ww", "-z", dir.file(page + ".1")});
        EXPECT_EQ(render.exitCode, 0) << page;
        EXPECT_EQ(render.err, "") << page;
        // Both pages are searched for the same text, so obj_fit's page carries the viewer's name
        // and version as well.
        EXPECT_NE(text.out.find(std::string("\"obj_viewer_shader ") + PROJECT_VERSION + "\""),
                  std::string::npos)
            << page << " does not carry the version";
        for (const std::string& section : sections.at(page)) {
            EXPECT_NE(text.out.find(".SH " + section + "\n"), std::string::npos)
                << page << " has no section " << section;
        }
    }
}

// Every option that a command's --help shows is in its man page.
TEST_F(DebianPackage, manPagesDocumentEveryOptionTheCommandsShow) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    for (const auto& [command, page] : {std::pair{kLauncher, "obj_viewer_shader"}, std::pair{kFitTool, "obj_fit"}}) {
        const CommandResult help = runCommand({tree.file(command), "--help"});
        ASSERT_EQ(help.exitCode, 0) << command << ": " << help.err;
        const CommandResult text = runCommand(
            {"gzip", "-dc", tree.file(std::string("/usr/share/man/man1/") + page + ".1.gz")});
        const std::set<std::string> options = optionsShown(help.out);
        // Guards the loop below: a help text in which optionsShown() finds no option would
        // otherwise pass.
        EXPECT_GE(options.size(), 1u) << help.out;
        for (std::string name : options) {
            std::string escaped;
            // The page is searched in its source form, where an option's hyphens are written \- to
            // stay plain hyphens when rendered: --up is looked for as \-\-up.
            for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(text.out.find(escaped), std::string::npos) << page << "(1) lacks " << name;
        }
    }
}

// Both commands' --help ends with their man page and console.md as the package installs it
// (/usr/share/doc/obj-viewer-shader/console.md once installed), found under the tree they lie in.
TEST_F(DebianPackage, helpEndsWithTheManPageAndTheInstalledConsoleGloss) {
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    char* real = ::realpath(tree.file(kDocDir + "/console.md").c_str(), nullptr);
    ASSERT_TRUE(real) << "no console.md in " << kDocDir;
    const std::string gloss = real;
    std::free(real);
    for (const std::string& command : kCommands) {
        const CommandResult help = runCommand({tree.file("/usr/bin/" + command), "--help"});
        ASSERT_EQ(help.exitCode, 0) << command << ": " << help.err;
        const std::string last = console::manualLine(command, gloss);
        EXPECT_EQ(help.out.rfind(last), help.out.size() - last.size()) << help.out;
        EXPECT_TRUE(readFile(tree.file("/usr/share/man/man1/" + command + ".1.gz")).has_value());
    }
}

// `cmake --install` of the one component into a prefix that already holds other files, then the
// uninstall script on its manifest: exactly the installed files go, and the program's own
// folders with them. Shared folders stay, even empty ones and even when the prefix lies inside
// a folder named after the program (a checkout, say). The installs write one manifest of the
// build folder, so they take turns here.
TEST(Uninstall, removesWhatInstallPutThereAndNothingElse) {
    for (const std::string under : {"", "/obj_viewer_shader/stage"}) {
        SCOPED_TRACE("prefix " + under);
        TempDir dir;
        const std::string prefix = dir.path() + under;
        ASSERT_EQ(runCommand({"mkdir", "-p", prefix + "/share/applications", prefix + "/bin",
                              prefix + "/share/man/man1"})
                      .exitCode,
                  0);
        // TempDir's write() takes paths below its own folder, so the prefix is given again without
        // its first slash: "/obj_viewer_shader/stage" becomes "obj_viewer_shader/stage/".
        const std::string at = under.empty() ? "" : under.substr(1) + "/";  // below dir
        dir.write(at + "bin/other_tool", "#!/bin/sh\n");
        dir.write(at + "share/applications/other.desktop", "[Desktop Entry]\n");
        // Taken after the foreign files are written and before the install, so it is what has to
        // be left at the end.
        const std::set<std::string> before = filesUnder(prefix);

        const CommandResult install = runCommand(
            {"cmake", "--install", BUILD_DIR, "--prefix", prefix, "--component", "Unspecified"});
        ASSERT_EQ(install.exitCode, 0) << install.err;
        // With --component cmake puts the component's name into the manifest's name, so this path
        // must change along with the argument above.
        const std::string manifest = std::string(BUILD_DIR) + "/install_manifest_Unspecified.txt";
        const auto listed = splitLines(readFile(manifest).value_or(""));
        // The sum is right only if the install overwrote none of the earlier files: an overwritten
        // one would be in both counts.
        EXPECT_EQ(filesUnder(prefix).size(), before.size() + listed.size());
        for (const std::string& file : listed) EXPECT_EQ(file.rfind(prefix, 0), 0u) << file;

        // cmake wants -D before -P, or the script does not see the variable.
        const CommandResult uninstall = runCommand(
            {"cmake", "-DMANIFEST=" + manifest, "-P", std::string(SOURCE_DIR) + "/cmake/Uninstall.cmake"});
        EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
        EXPECT_EQ(filesUnder(prefix), before);
        struct stat st {};
        // filesUnder() lists no folders, so an empty one left behind would not show in the
        // comparison above and is looked for by itself.
        for (const char* own : {"/libexec/obj_viewer_shader", "/share/obj_viewer_shader"}) {
            EXPECT_NE(::stat((prefix + own).c_str(), &st), 0) << own << " is left behind";
        }
        // This folder was made empty before the install and is empty again now, so it shows that
        // the script does not clear away a folder just for being empty.
        EXPECT_EQ(::stat((prefix + "/share/man/man1").c_str(), &st), 0) << "a shared folder went";
    }
}

// The list of an install whose files are all gone already (the test suite's own installs leave
// such a list behind) removes nothing and says so.
TEST(Uninstall, aListOfFilesAllGoneSaysThatNothingWasRemoved) {
    TempDir dir;
    // Nothing creates the folder gone, so both listed paths are missing from the start.
    dir.write("install_manifest.txt", dir.file("gone/bin/obj_viewer_shader") + "\n" +
                                          dir.file("gone/bin/obj_fit") + "\n");
    const CommandResult r = runCommand({"cmake", "-DMANIFEST=" + dir.file("install_manifest.txt"), "-P",
                                        std::string(SOURCE_DIR) + "/cmake/Uninstall.cmake"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The 2 is the number of lines written to the list above.
    EXPECT_NE(r.err.find("None of the 2 files"), std::string::npos) << r.err;
}

TEST(Uninstall, withoutAManifestSaysThereIsNothingToUninstall) {
    TempDir dir;
    // The folder is new and nothing was written to it, so the manifest named here does not exist.
    // Unlike a list whose files are gone, this counts as an error.
    const CommandResult r = runCommand({"cmake", "-DMANIFEST=" + dir.file("install_manifest.txt"), "-P",
                                        std::string(SOURCE_DIR) + "/cmake/Uninstall.cmake"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Nothing to uninstall"), std::string::npos) << r.err;
}

}  // namespace
