/*
 * Turns the velmora-search argument list into a ParsedArguments that asks for help, reports a
 * usage error, or carries the Options for a run, and supplies the help text. parseArguments walks
 * the arguments left to right: paths are collected as they come, and each option goes through
 * splitArgument, which separates any glued value. Options without a glued value take the next
 * argument as their value. The first rule broken returns at once through usageError. After the
 * loop, at least one search text and one path must have been given.
 */
#include "options.h"

namespace velmora::cli {
namespace {

// The options are left at their defaults, so a caller must check action before using them.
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

// Examples: "--text=a=b" gives name "--text" and value "a=b", because indexOf finds the first '='.
// "-tfoo" gives "-t" and "foo". "--text" and "-c" stay whole with no value. Since a "--" argument
// has '=' no earlier than index 2, the equals > 0 test holds whenever '=' is found.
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

}  // namespace

ParsedArguments parseArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    Options &options = parsed.options;
    bool singleText = false;
    bool searchSets = false;
    bool onlyPaths = false;
    // A lone "-" and anything not starting with '-' count as paths. After "--", every argument
    // does, even one like "-t".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &raw = arguments[i];
        if (onlyPaths || raw == u"-" || !raw.startsWith(u'-')) {
            options.paths << raw;
            continue;
        }
        if (raw == u"--") {
            onlyPaths = true;
            continue;
        }
        const Argument argument = splitArgument(raw);
        const QString &name = argument.name;
        // Without a glued value, the next argument is consumed by advancing i, so it is never
        // parsed as an option. For example, "-t -c" searches for the text "-c". It returns false
        // only when no argument is left.
        const auto value = [&](QString &out) -> bool {
            if (argument.hasValue) {
                out = argument.value;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        // Help wins over anything later on the line, because later arguments are not looked at.
        // Earlier errors would already have returned.
        if (name == u"-h" || name == u"--help") {
            parsed.action = ParsedArguments::Action::Help;
            return parsed;
        } else if ((name == u"-c" || name == u"--match-case") && !argument.hasValue) {
            options.caseMode = search::CaseMode::Exact;
        } else if (name == u"--all-shapes" && !argument.hasValue) {
            options.allShapes = true;
        } else if (name == u"-t" || name == u"--text") {
            QString text;
            if (!value(text))
                return usageError(QStringLiteral("%1 needs a search text").arg(name));
            // The value is read before this check, so "-t A -t" reports the missing text rather
            // than the repeat.
            if (singleText)
                return usageError(QStringLiteral("only one -t TEXT may be given; use -s for several texts"));
            // -t rejects a text that is only whitespace, while -s below rejects only an empty one,
            // so "-s ' '" is accepted.
            if (text.trimmed().isEmpty())
                return usageError(QStringLiteral("the search text is empty"));
            singleText = true;
            options.terms = {text};
        } else if (name == u"-s" || name == u"--set") {
            QString text;
            if (!value(text))
                return usageError(QStringLiteral("%1 needs a search text").arg(name));
            if (text.isEmpty())
                return usageError(QStringLiteral("a search set may not be empty"));
            searchSets = true;
            options.terms << text;
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(raw));
        }
        // Checked after every option, so mixing -t and -s fails as soon as the second kind
        // appears, in either order.
        if (singleText && searchSets)
            return usageError(QStringLiteral("give either -t TEXT or -s TEXT..., not both"));
    }
    // Terms are checked before paths, so with neither given, the missing-text message is the one
    // reported.
    if (options.terms.isEmpty())
        return usageError(QStringLiteral("no search text given (-t TEXT or -s TEXT)"));
    if (options.paths.isEmpty())
        return usageError(QStringLiteral("no drawing given"));
    return parsed;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: velmora-search [-c|--match-case] (-t TEXT | -s TEXT [-s TEXT]...) [--all-shapes] FILE...\n"
        "\n"
        "Searches the shape text of Visio drawings (.vsdx .vsdm .vssx .vssm .vstx .vstm,\n"
        ".vdx .vsx .vtx, and the binary .vsd family) without Visio, and prints one row per\n"
        "occurrence, as the window's search run finds them.\n"
        "\n"
        "  -t, --text TEXT     search for TEXT, exactly as given (spaces count); it may not\n"
        "                      be blank\n"
        "  -s, --set TEXT      search for each of several texts (repeat the option); the\n"
        "                      rows of one shape come text by text, in the order given\n"
        "  -c, --match-case    compare letter case exactly (default: ignore case, by\n"
        "                      simple Unicode case folding: Σ, σ and ς match, ß and ss do not)\n"
        "      --all-shapes    also search the members of groups, depth first (the window\n"
        "                      searches top-level shapes only)\n"
        "  -h, --help          show this text\n"
        "  --                  what follows is a file, even if it starts with '-'\n"
        "\n"
        "Every page is searched, background pages included, in the drawing's page order;\n"
        "on each page its top-level shapes in order. A shape's text is its own text or,\n"
        "when it has none, its master's; fields count as they are displayed.\n"
        "\n"
        "Output (stdout, UTF-8), the layout of a saved results text file: a header line\n"
        "naming the first row's non-empty fields (File, Page, Text), then one line per\n"
        "occurrence in file, page, shape, text, position order. Every written field is\n"
        "followed by a TAB, every line ends with CR LF, and empty fields are left out.\n"
        "The Text field is an excerpt: up to 10 characters either side of the occurrence,\n"
        "with \"...\" where the shape text goes on.\n"
        "\n"
        "A drawing that cannot be read is reported on stderr as \"FILE: message\" and adds\n"
        "no rows; the run goes on with the next file.\n"
        "\n"
        "Exit status: 0 when a row was found, 1 when none was, 2 when a drawing could not\n"
        "be read or the command line is wrong (2 wins).\n");
}

}  // namespace velmora::cli
