// The window's command line and the paths it hands to the file list.
#include "app/commandline.h"
#include "common/nativepath.h"
#include "filesources_fixture.h"

#include <QCoreApplication>

#include <unistd.h>

namespace velmora {
namespace {

using Action = WindowArguments::Action;
using testing::FileTree;

TEST(WindowCommandLine, ArgumentsBecomeAbsolutePathsOrAnAnswer)
{
    // Relative arguments in the table are expected to resolve against this folder, with . and ..
    // folded away. For example, ../old/c.vdx gives /home/user/old/c.vdx and . gives
    // /home/user/plans.
    const QString cwd = QStringLiteral("/home/user/plans");
    // Each case gives the arguments, the expected action, and the absolute paths to open or the
    // error text. An empty error means there is none.
    const struct Case {
        const char *what;
        QStringList arguments;
        Action action;
        QStringList paths;
        QString error;
    } cases[] = {
        {"nothing", {}, Action::Open, {}, {}},
        {"absolute paths as given, in order",
         {"/srv/b.vsd", "/srv/dir/", "/srv//a.vsdx"}, Action::Open, {"/srv/b.vsd", "/srv/dir/", "/srv//a.vsdx"}, {}},
        {"relative paths against the working folder",
         {"a.vsd", "./sub/b.vsdx", "../old/c.vdx", "."},
         Action::Open,
         {"/home/user/plans/a.vsd", "/home/user/plans/sub/b.vsdx", "/home/user/old/c.vdx", "/home/user/plans"},
         {}},
        {"an empty argument names nothing", {"", "a.vsd"}, Action::Open, {"/home/user/plans/a.vsd"}, {}},
        {"a lone dash is a file", {"-"}, Action::Open, {"/home/user/plans/-"}, {}},
        {"after --, dashes are paths",
         {"--", "-x.vsd", "--help"}, Action::Open, {"/home/user/plans/-x.vsd", "/home/user/plans/--help"}, {}},
        {"help", {"a.vsd", "--help"}, Action::Help, {}, {}},
        {"short help", {"-h"}, Action::Help, {}, {}},
        {"help wins over an unknown option before it", {"-platform", "xcb", "--help"}, Action::Help, {}, {}},
        {"version", {"--version", "a.vsd"}, Action::Version, {}, {}},
        {"an unknown option", {"a.vsd", "--recurse", "-q"}, Action::UsageError, {}, "unknown option --recurse"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const WindowArguments parsed = parseWindowArguments(c.arguments, cwd);
        EXPECT_EQ(parsed.action, c.action);
        // Paths are compared only for Open. For Help, Version and UsageError the case lists none,
        // and the parsed paths go unchecked.
        if (c.action == Action::Open) {
            EXPECT_EQ(parsed.paths, c.paths);
        }
        // The error is checked in every case, so any action other than UsageError must leave it
        // empty.
        EXPECT_EQ(parsed.error, c.error);
    }
    // The help text must begin with exactly this usage line, newline included.
    EXPECT_TRUE(windowHelpText().startsWith(QStringLiteral("Usage: velmora [PATH]...\n")));
}

class WindowStartedWithPaths : public testing::FileSourcesTest {};

TEST_F(WindowStartedWithPaths, PathsAreAddedFromTheEventLoopAsADropAddsThem)
{
    // B/b.vsdx is never named on the command line, and A/~$lock.vsd is a lock file inside a named
    // folder.
    FileTree tree({"A/a.vsd", "A/A1/a1.txt", "A/~$lock.vsd", "B/b.vsdx", "notes.txt", "plan.vsd"});
    // The arguments mix absolute and relative paths, and gone.vsd does not exist. Relative paths
    // resolve against the tree's root, which serves as the working folder.
    const WindowArguments parsed = parseWindowArguments(
        {tree.path("plan.vsd"), QStringLiteral("A"), tree.path("gone.vsd"), QStringLiteral("notes.txt")}, tree.root());
    ASSERT_EQ(parsed.action, Action::Open);

    window->fileSources().dropPathsLater(parsed.paths);
    // The call itself adds nothing. The paths wait for the event loop, as they would after
    // start-up.
    EXPECT_TRUE(entries().isEmpty()) << "added once the event loop runs, after start-up";
    QCoreApplication::processEvents();
    // The expected order is plan.vsd, then A's files without its lock file, then notes.txt.
    // gone.vsd is dropped, and B never appears because it was not named.
    EXPECT_EQ(tree.relative(entries()), (QStringList{"plan.vsd", "A/a.vsd", "A/A1/a1.txt", "notes.txt"}));
    // The missing path raises no dialog, and the pointer is back to the default once adding ends.
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

// `velmora $'bad\xff.vsd' dir` from a working folder whose own name is no
// valid UTF-8 either: the arguments and the folder keep their bytes, and
// the drawings reach the list as the system names them.
TEST_F(WindowStartedWithPaths, NamesThatAreNoValidUtf8ReachTheListWhole)
{
    FileTree tree;
    tree.addBytes("here\xfe/bad\xff.vsd");
    tree.addBytes("here\xfe/dir/in\xfe.vsd");
    const QByteArray here = common::nativePath(tree.bytesPath("here\xfe"));
    const QByteArray wasIn = common::nativePath(workingFolder());
    // The test changes into the byte-named folder only long enough to read workingFolder there,
    // then changes back so the rest of the process keeps its folder.
    ASSERT_EQ(::chdir(here.constData()), 0);
    const QString working = workingFolder();
    ASSERT_EQ(::chdir(wasIn.constData()), 0);
    // The folder read back must equal the path built from the raw bytes, so no byte of the invalid
    // name was lost.
    EXPECT_EQ(working, tree.bytesPath("here\xfe"));

    // argv is built as the program would receive it, ending in a null pointer that the count of 3
    // leaves out.
    const char *const argv[] = {"velmora", "bad\xff.vsd", "dir", nullptr};
    const QStringList arguments = windowArguments(3, argv);
    // The invalid name comes through as decodeNativePath gives it rather than being replaced, and
    // "dir" comes through unchanged.
    EXPECT_EQ(arguments, (QStringList{common::decodeNativePath(QByteArray("bad\xff.vsd")), "dir"}));
    const WindowArguments parsed = parseWindowArguments(arguments, working);
    window->fileSources().dropPathsLater(parsed.paths);
    QCoreApplication::processEvents();
    // Both drawings must appear under their full byte-built paths, including the one inside dir
    // whose own name is also invalid UTF-8.
    EXPECT_EQ(entries(), (QStringList{tree.bytesPath("here\xfe/bad\xff.vsd"), tree.bytesPath("here\xfe/dir/in\xfe.vsd")}));
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace velmora
