/*
 * Turns the command line into ParsedArguments. ArgumentReader walks the arguments once: plain
 * words, "-" and everything after "--" become paths, and every other argument is split into name
 * and glued value, then offered to the action, search, input and output groups in that order until
 * one takes it. A group can end the reading early with an action or a usage error. Otherwise
 * finished() checks the combinations, including what --dump refuses, and fills in defaults. Also
 * supplies the default extension list, the version line and the help text.
 */
#include "cli/options.h"

#include "common/nativepath.h"
#include "cli/optiontable.h"
#include "search/listfile.h"
#include "search/searchsets.h"
#include "shell/apperror.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

// Reads the search sets of a list file: every line that is more than
// spaces, exactly as written.
bool readSetsFile(const QString &path, QStringList &terms, QString &error)
{
    // Opened through the name's own bytes, which need not be UTF-8.
    const QByteArray native = common::nativePath(path);
    // stat comes first, so a missing name or a folder gets "does not exist" rather than open's
    // error text.
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || S_ISDIR(info.st_mode)) {
        error = path + QStringLiteral(": the list file does not exist");
        return false;
    }
    // O_CLOEXEC keeps the descriptor from passing into child processes.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + QStringLiteral(": the list file cannot be read (") + QString::fromLocal8Bit(std::strerror(errno))
                + u')';
        return false;
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor when it goes out of scope, on every
    // return below including the catch.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    try {
        // An AppError raised while reading is reported with the path in front of its description.
        const QStringList entries = search::listFileEntries(search::ReadTextLines(file));
        // A file without a single set counts as an error, not as an empty search.
        if (entries.isEmpty()) {
            error = path + QStringLiteral(": the list file holds no search set");
            return false;
        }
        // Appended, so several --sets-file and -s options add up.
        terms << entries;
        return true;
    } catch (const AppError &failure) {
        error = path + QStringLiteral(": ") + failure.description();
        return false;
    }
}

ParsedArguments usageError(const QString &message)
{
    ParsedArguments parsed;
    parsed.action = ParsedArguments::Action::UsageError;
    parsed.error = message;
    return parsed;
}

// Splits "--name=value" into its two halves; a plain argument keeps an
// empty value.
struct Argument {
    QString name;
    QString value;
    bool hasValue = false;
};

// Examples: "--ext=vsd" gives ("--ext", "vsd"); "--in=text,name" splits at the first '='; "-tfoo"
// gives ("-t", "foo"); "-t" and "-0" stay whole. Short switches do not combine: "-cw" becomes "-c"
// with value "w" and then fails as a switch.
Argument splitArgument(const QString &argument)
{
    if (argument.startsWith(QStringLiteral("--"))) {
        const qsizetype equals = argument.indexOf(u'=');
        if (equals > 0)
            return {argument.left(equals), argument.mid(equals + 1), true};
    } else if (argument.size() > 2 && argument.startsWith(u'-')) {
        // "-tTEXT": a short option glued to its value
        return {argument.left(2), argument.mid(2), true};
    }
    return {argument, QString(), false};
}

// Reads the arguments one by one, each option by the group it belongs to.
class ArgumentReader {
public:
    // Holds a reference, so the argument list must outlive the reader.
    explicit ArgumentReader(const QStringList &arguments) : arguments_(arguments) {}

    ParsedArguments read();

private:
    // What an option group made of the argument: not one of its options,
    // taken, or the end of the reading (parsed_ then holds the answer: an
    // action or a usage error).
    enum class Taken { No, Yes, End };

    Taken takeAction();
    Taken takeSearchText();
    Taken takeInput();
    Taken takeOutput();
    ParsedArguments finished();

    // The option's value: glued to it or the next argument.
    bool value(QString &out);
    // Matches the name only, so a glued value is accepted and ignored: "-hx" is still help.
    bool is(const char16_t *shortName, const char16_t *longName) const
    {
        return argument_.name == shortName || argument_.name == longName;
    }
    // A switch with a glued value is not taken: "--dump=x" ends up as an unknown option.
    bool isSwitch(const char16_t *name) const { return argument_.name == name && !argument_.hasValue; }
    Taken refuse(const QString &message)
    {
        parsed_ = usageError(message);
        return Taken::End;
    }
    Taken end(ParsedArguments::Action action)
    {
        parsed_.action = action;
        return Taken::End;
    }
    Options &options() { return parsed_.options; }

    const QStringList &arguments_;
    // Shared with value(), which advances it past an argument consumed as a value.
    qsizetype i_ = 0;
    Argument argument_;
    ParsedArguments parsed_;
    bool singleText_ = false;
    bool searchSets_ = false;
    bool extensionsGiven_ = false;
    bool inGiven_ = false;
    bool tsvGiven_ = false;
    QString searchOption_;  // the first option of a search given, which --dump refuses
};

// The next argument is taken as the value even when it starts with '-': "-t -x" searches for "-x".
// An empty glued value such as "--ext=" counts as given and is left to each option's own empty
// check.
bool ArgumentReader::value(QString &out)
{
    if (argument_.hasValue) {
        out = argument_.value;
        return true;
    }
    if (i_ + 1 >= arguments_.size())
        return false;
    out = arguments_[++i_];
    return true;
}

ParsedArguments ArgumentReader::read()
{
    bool onlyPaths = false;
    for (i_ = 0; i_ < arguments_.size(); ++i_) {
        const QString &raw = arguments_[i_];
        // A lone "-" stays a path, meaning standard input.
        if (onlyPaths || raw == u"-" || !raw.startsWith(u'-')) {
            options().paths << raw;
            continue;
        }
        if (raw == u"--") {
            onlyPaths = true;
            continue;
        }
        argument_ = splitArgument(raw);
        Taken taken = Taken::No;
        // The first group that answers anything other than No decides the argument.
        for (const auto take : {&ArgumentReader::takeAction, &ArgumentReader::takeSearchText,
                                &ArgumentReader::takeInput, &ArgumentReader::takeOutput}) {
            if ((taken = (this->*take)()) != Taken::No)
                break;
        }
        if (taken == Taken::No)
            return usageError(QStringLiteral("unknown option %1").arg(raw));
        // Help, version, completion or a usage error is returned immediately, and the remaining
        // arguments are never looked at.
        if (taken == Taken::End)
            return parsed_;
        // Checked after every argument, so the conflict is reported at whichever of -t or -s comes
        // second.
        if (singleText_ && searchSets_)
            return usageError(QStringLiteral("give either -t TEXT or -s TEXT..., not both"));
    }
    return finished();
}

// --help, --version and --print-completion end the reading at once.
ArgumentReader::Taken ArgumentReader::takeAction()
{
    if (is(u"-h", u"--help"))
        return end(ParsedArguments::Action::Help);
    if (isSwitch(u"--version"))
        return end(ParsedArguments::Action::Version);
    // completionScript gives an empty script for an unknown shell, which is refused like a missing
    // one.
    if (argument_.name == u"--print-completion") {
        // Not in --help: the build writes the shells' completion files with it.
        QString shell;
        if (!value(shell) || completionScript(shell).isEmpty())
            return refuse(QStringLiteral("--print-completion needs bash or zsh"));
        parsed_.shell = shell;
        return end(ParsedArguments::Action::PrintCompletion);
    }
    return Taken::No;
}

ArgumentReader::Taken ArgumentReader::takeSearchText()
{
    const QString &name = argument_.name;
    if (isSwitch(u"-c") || isSwitch(u"--match-case")) {
        options().caseMode = search::CaseMode::Exact;
    } else if (isSwitch(u"--all-shapes")) {
        options().allShapes = true;
    } else if (isSwitch(u"-w") || isSwitch(u"--word-regexp")) {
        options().words = search::WordMode::WholeWords;
    } else if (name == u"--in") {
        QString list;
        if (!value(list) || list.isEmpty())
            return refuse(QStringLiteral("--in needs text, data, name, user or link"));
        search::SearchedParts &in = options().in;
        if (!inGiven_)
            in = search::SearchedParts{.text = false};
        inGiven_ = true;
        // An empty word, as in "text,,name", is refused as unknown.
        for (const QString &word : list.split(u',')) {
            if (word == u"text")
                in.text = true;
            else if (word == u"name")
                in.name = true;
            else if (word == u"data")
                in.data = true;
            else if (word == u"user")
                in.user = true;
            else if (word == u"link")
                in.link = true;
            else
                return refuse(QStringLiteral("unknown --in '%1' (text, data, name, user or link)").arg(word));
        }
    } else if (name == u"--sets-file") {
        QString path;
        if (!value(path) || path.isEmpty())
            return refuse(QStringLiteral("--sets-file needs a list file"));
        QString error;
        if (!readSetsFile(path, options().terms, error))
            return refuse(error);
        searchSets_ = true;
    } else if (is(u"-t", u"--text")) {
        QString text;
        if (!value(text))
            return refuse(QStringLiteral("%1 needs a search text").arg(name));
        // A second -t is refused; combining -t with -s is caught by the check in read().
        if (singleText_)
            return refuse(QStringLiteral("only one -t TEXT may be given; use -s for several texts"));
        // -t refuses empty and spaces-only text; -s refuses only the empty one.
        if (search::isBlank(text))
            return refuse(QStringLiteral("the search text is blank (empty or spaces only)"));
        singleText_ = true;
        // Replaces the terms rather than appending, since -t is a single search text.
        options().terms = {text};
    } else if (is(u"-s", u"--set")) {
        QString text;
        if (!value(text))
            return refuse(QStringLiteral("%1 needs a search text").arg(name));
        if (text.isEmpty())
            return refuse(QStringLiteral("a search set may not be empty"));
        searchSets_ = true;
        options().terms << text;
    } else {
        return Taken::No;
    }
    // Remembers only the first search option, for refusedWithDump's message.
    if (searchOption_.isEmpty())
        searchOption_ = name;
    return Taken::Yes;
}

ArgumentReader::Taken ArgumentReader::takeInput()
{
    const QString &name = argument_.name;
    if (isSwitch(u"-0")) {
        options().nulSeparated = true;
    } else if (name == u"--files-from") {
        QString path;
        if (!value(path) || path.isEmpty())
            return refuse(QStringLiteral("--files-from needs a file (or - for standard input)"));
        if (!options().filesFrom.isEmpty())
            return refuse(QStringLiteral("--files-from may be given once"));
        options().filesFrom = path;
    } else if (name == u"--ext") {
        QString extension;
        if (!value(extension) || extension.isEmpty())
            return refuse(QStringLiteral("--ext needs an extension (* for all files)"));
        // The first --ext clears the default list, so the given extensions replace it, and later
        // ones add to it.
        if (!extensionsGiven_)
            options().extensions.clear();
        extensionsGiven_ = true;
        options().extensions << extension;
    } else if (is(u"-j", u"--jobs")) {
        QString count;
        if (!value(count))
            return refuse(QStringLiteral("%1 needs a number of threads").arg(name));
        bool ok = false;
        // "0", negative values, non-numbers and values above 1024 are refused. A jobs value of 0
        // stays reserved for "not given" and is filled in by finished().
        const int jobs = count.toInt(&ok);
        if (!ok || jobs < 1 || jobs > 1024)
            return refuse(QStringLiteral("%1 needs a number of threads from 1 to 1024, not '%2'").arg(name, count));
        options().jobs = jobs;
    } else {
        return Taken::No;
    }
    return Taken::Yes;
}

ArgumentReader::Taken ArgumentReader::takeOutput()
{
    const QString &name = argument_.name;
    if (name == u"--encoding") {
        QString encoding;
        if (!value(encoding))
            return refuse(QStringLiteral("--encoding needs utf-8 or windows-1252"));
        // The encoding name is compared case-insensitively; --format values are case-sensitive.
        const QString lower = encoding.toLower();
        if (lower == u"utf-8" || lower == u"utf8")
            options().encoding = Encoding::Utf8;
        else if (lower == u"windows-1252" || lower == u"cp1252")
            options().encoding = Encoding::Windows1252;
        else
            return refuse(QStringLiteral("unknown encoding '%1' (utf-8 or windows-1252)").arg(encoding));
    } else if (name == u"--format") {
        QString format;
        if (!value(format))
            return refuse(QStringLiteral("--format needs tsv or json"));
        // Only the last --format counts: "--format tsv --format json" leaves tsvGiven_ false.
        tsvGiven_ = format == u"tsv";
        if (format == u"tsv")
            options().format = Format::Tsv;
        else if (format == u"json")
            options().format = Format::Json;
        else
            return refuse(QStringLiteral("unknown format '%1' (tsv or json)").arg(format));
    } else if (isSwitch(u"--dump")) {
        options().dump = true;
    } else if (is(u"-o", u"--output")) {
        QString path;
        if (!value(path) || path.isEmpty())
            return refuse(QStringLiteral("%1 needs a file name").arg(name));
        options().outputFile = path;
    } else {
        return Taken::No;
    }
    return Taken::Yes;
}

// What --dump cannot go with: the options of a search, the layouts of its
// rows, and standard input asked for twice. Empty when all is well.
QString refusedWithDump(const Options &o, const QString &searchOption, bool tsvGiven)
{
    // The checks run in this order, and only the first refusal is reported.
    if (!searchOption.isEmpty())
        return QStringLiteral("--dump prints every shape whole, group members included, and searches nothing; "
                              "%1 is for a search")
            .arg(searchOption);
    if (tsvGiven)
        return QStringLiteral("--dump writes text (the default) or --format json, not tsv");
    if (o.encoding == Encoding::Windows1252)
        return QStringLiteral("--dump writes UTF-8; --encoding windows-1252 is for tsv");
    // Several "-" paths would each try to read the same single drawing.
    if (o.paths.count(kStandardInput.toString()) > 1)
        return QStringLiteral("standard input holds one drawing: give - once");
    if (o.paths.contains(kStandardInput.toString()) && o.filesFrom == kStandardInput)
        return QStringLiteral("- and --files-from - would both read standard input");
    return {};
}

// The checks of the whole line, then the defaults.
ParsedArguments ArgumentReader::finished()
{
    Options &o = options();
    // A dump needs no search terms, but the paths and input checks below still apply to it.
    if (o.dump) {
        if (const QString refused = refusedWithDump(o, searchOption_, tsvGiven_); !refused.isEmpty())
            return usageError(refused);
    } else if (o.terms.isEmpty())
        return usageError(QStringLiteral("no search text given (-t TEXT, -s TEXT or --sets-file FILE)"));
    if (o.paths.isEmpty() && o.filesFrom.isEmpty())
        return usageError(QStringLiteral("no drawing given"));
    if (o.nulSeparated && o.filesFrom.isEmpty())
        return usageError(QStringLiteral("-0 needs --files-from"));
    if (o.format == Format::Json && o.encoding == Encoding::Windows1252)
        return usageError(QStringLiteral("--format json is always UTF-8; --encoding windows-1252 is for tsv"));
    // A "*" anywhere in the list reduces it to "*" alone.
    if (o.extensions.contains(QStringLiteral("*")))
        o.extensions = {QStringLiteral("*")};
    // 0 means --jobs was not given; the machine's thread count is used, at least 1.
    if (o.jobs == 0)
        o.jobs = std::max(1, QThread::idealThreadCount());
    return parsed_;
}

}  // namespace

ParsedArguments parseArguments(const QStringList &arguments)
{
    return ArgumentReader(arguments).read();
}

// Twelve extensions, in lower case and without dots.
QStringList defaultExtensions()
{
    return {QStringLiteral("vsd"),  QStringLiteral("vss"),  QStringLiteral("vst"),  QStringLiteral("vsdx"),
            QStringLiteral("vsdm"), QStringLiteral("vssx"), QStringLiteral("vssm"), QStringLiteral("vstx"),
            QStringLiteral("vstm"), QStringLiteral("vdx"),  QStringLiteral("vsx"),  QStringLiteral("vtx")};
}

QString versionText()
{
    // VELMORA_VERSION is pasted into the literal at compile time, so it must be defined as a
    // string literal.
    return QStringLiteral("velmora-search " VELMORA_VERSION "\n");
}

QString helpText()
{
    // The option list from optionsHelp() sits between the usage text and the notes on page order,
    // output and exit status.
    return QStringLiteral(
        "Usage: velmora-search [OPTION]... (-t TEXT | -s TEXT... | --sets-file FILE) PATH...\n"
        "       velmora-search [OPTION]... (-t TEXT | ...) --files-from LIST [PATH]...\n"
        "       velmora-search --dump [OPTION]... PATH...\n"
        "\n"
        "Searches the shape text of Visio drawings (.vsdx .vsdm .vssx .vssm .vstx .vstm,\n"
        ".vdx .vsx .vtx, and the binary .vsd family) without Visio, and prints one row per\n"
        "occurrence, as the window's search run finds them.\n"
        "\n"
        "A PATH that is a folder is walked breadth-first: its own files, then those of\n"
        "the folders below it level by level, each folder's files sorted by name (letter\n"
        "case aside). The walk takes regular files, and links to them, whose names end in\n"
        "one of the --ext extensions (letter case aside), hidden files (names starting\n"
        "with '.') included; it leaves out names starting with '~' (lock and temporary\n"
        "files), pipes, devices, sockets and links that lead nowhere. It enters every\n"
        "folder below it that it can read, hidden ones and links to folders included,\n"
        "whatever its name holds and however long its path (past the system's 4096\n"
        "bytes a folder cannot be opened and is reported); a folder reached again\n"
        "through a link is walked once. Folders of the kernel's pseudo file systems\n"
        "(proc, sysfs, devtmpfs, devpts, cgroup, debugfs, tracefs, ..., told by the\n"
        "file system's type) are not entered; a PATH on one is reported. A name that is\n"
        "not valid UTF-8 is opened by its bytes and shown with each such byte as \\ooo\n"
        "(in messages quoted as $'\\ooo', in JSON as \\udcXX).\n"
        "\n")
        + optionsHelp()
        + QStringLiteral(
        "\n"
        "Every page is searched, background pages included, in the drawing's page order;\n"
        "on each page its top-level shapes in order. A shape's text is its own text or,\n"
        "when it has none, its master's; fields count as they are displayed.\n"
        "\n"
        "The tsv output: a header line naming the first row's non-empty fields (File,\n"
        "Page, Text), then one line per occurrence in file, page, shape, text, position\n"
        "order. Every written field is followed by a TAB, every line ends with CR LF, and\n"
        "empty fields are left out. The Text field is an excerpt: up to 10 characters\n"
        "either side of the occurrence, with \"...\" where the shape text goes on (or\n"
        "the name, data, user or link value searched). With --in beyond text, a Where\n"
        "field follows Text.\n"
        "\n"
        "With --dump nothing is searched: each drawing is printed whole, read with its\n"
        "names, shape data, user cells and hyperlinks, in the order of the PATHs as\n"
        "for a search.\n"
        "The text output gives one item per line: \"File: PATH\", then for each page\n"
        "\"Page N: NAME\" (\"Page N (background): NAME\" for a background page), below\n"
        "it each shape as \"Shape N: NAME\" indented by its depth (a group's members\n"
        "numbered N.1, N.2, ... one step further in), and below a shape its \"Text:\",\n"
        "\"Data: LABEL = VALUE\" (\"Data (hidden):\" for a hidden row),\n"
        "\"User: NAME = VALUE\" and \"Link: DESCRIPTION <ADDRESS#SUBADDRESS>\" lines\n"
        "(what a link lacks left out); a value of several lines goes on, line by line,\n"
        "two columns further in. A shape's text is its own or its master's. The json\n"
        "output is one object per drawing and line: {\"file\",\"pages\":[{\"name\",\n"
        "\"background\",\"shapes\":[{\"name\",\"text\",\"data\":[{\"name\",\"label\",\n"
        "\"value\",\"hidden\"}],\"user\":[{\"name\",\"value\"}],\"links\":[{\"description\",\n"
        "\"address\",\"subAddress\"}],\"members\":[...]}]}]}.\n"
        "A PATH of - reads one drawing (of any of the three kinds) from standard input,\n"
        "up to 256 MB, the most the engine reads of any drawing. The options of a\n"
        "search (-t, -s, --sets-file, -c, -w, --in, --all-shapes) and the tsv layout\n"
        "are refused.\n"
        "\n"
        "A drawing or folder that cannot be read is reported on stderr as\n"
        "\"PATH: message\" and adds no rows; the run goes on with the next one. While\n"
        "stderr is a terminal, a progress line shows there. Ctrl+C stops the run; what\n"
        "was printed stays.\n"
        "\n"
        "Exit status: 0 when a row was found, 1 when none was, 2 when a drawing, folder\n"
        "or list could not be read (a PATH on a kernel file system too), the output\n"
        "could not be written or the command line is wrong (2 wins), 130 when\n"
        "interrupted. With --dump: 0 when every drawing was printed, 1 when the PATHs\n"
        "and the list held no drawing at all, 2 and 130 as for a search.\n");
}

}  // namespace velmora::cli
