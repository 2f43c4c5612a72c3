/*
 * Builds the options block of --help and the bash and zsh completion scripts from one static
 * option table. optionTable builds the table once, on its first call. optionsHelp walks it in
 * order and prints a new heading whenever the section text changes, so the options of one section
 * must sit next to each other. completionScript picks a generator by shell name. Each generator
 * walks the same table, skips the "--" entry and turns every option's value kind into what the
 * shell offers after it.
 */
#include "cli/optiontable.h"

namespace velmora::cli {
namespace {

using Value = OptionSpec::Value;

// Where every description starts in --help.
constexpr qsizetype kHelpColumn = 22;

// The name and argument of an option as --help shows them: "  -t, --text TEXT".
QString synopsis(const OptionSpec &option)
{
    // The short name and its comma take four columns, so a missing short name is four spaces and
    // long names line up: "  -t, --text TEXT" and "      --sets-file FILE"; "-0" has no long name
    // and gets no comma.
    QString line = QStringLiteral("  ");
    if (*option.shortName)
        line += QLatin1String(option.shortName) + QLatin1String(*option.longName ? ", " : "");
    else
        line += QStringLiteral("    ");
    line += QLatin1String(option.longName);
    // A Choice shows its words instead of an argument name: --format with "tsv json" becomes "
    // --format tsv|json".
    if (option.value == Value::Choice)
        line += u' ' + QString::fromLatin1(option.choices).replace(u' ', u'|');
    else if (option.value != Value::None)
        line += u' ' + QLatin1String(option.argument);
    return line;
}

// Short name first, then long, skipping empty ones: "-t, --text" gives {"-t", "--text"}, "-0"
// gives only {"-0"}.
QStringList names(const OptionSpec &option)
{
    QStringList out;
    for (const char *name : {option.shortName, option.longName}) {
        if (*name)
            out << QLatin1String(name);
    }
    return out;
}

// The options the shells offer: every name but "--", which ends them.
bool offered(const OptionSpec &option)
{
    // Only the shortName is compared, because the "--" entry stores "--" as its short name with an
    // empty long name.
    return QLatin1String(option.shortName) != QLatin1String("--");
}

QString bashScript()
{
    QStringList all;
    QString valueCases;
    QStringList fileOptions;
    QStringList freeOptions;
    // Every offered option's names go into the word list for a word starting with '-'. Each option
    // that takes a value then becomes one case pattern such as "-t|--text".
    for (const OptionSpec &option : optionTable()) {
        if (!offered(option))
            continue;
        all << names(option);
        const QString pattern = names(option).join(u'|');
        if (option.value == Value::None)
            continue;
        // This tests choices, not Value::Choice, so the Text options --in and --ext also complete
        // from their word lists ("text data name user link", the extensions).
        if (*option.choices) {
            valueCases += QStringLiteral("        %1)\n            COMPREPLY=($(compgen -W '%2' -- \"$cur\"))\n"
                                         "            return ;;\n")
                              .arg(pattern, QLatin1String(option.choices));
        } else if (option.value == Value::File) {
            // The File options (--sets-file, --files-from, -o) collect into one case branch that
            // offers file names.
            fileOptions << pattern;
        } else {
            // Value options without words (-t, -s, -j) get an empty reply, so bash offers neither
            // files nor options after them.
            freeOptions << pattern;
        }
    }
    // After a "--" already typed, every later word is a path. An "=" word is dropped, so the
    // option before it still chooses the case branch.
    QString script = QStringLiteral(
        "# bash completion for velmora-search                      -*- shell-script -*-\n"
        "# Written by `velmora-search --print-completion bash` from the table its --help\n"
        "# is printed from.\n"
        "\n"
        "_velmora_search_paths()\n"
        "{\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    local IFS=$'\\n'\n"
        "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "}\n"
        "\n"
        "_velmora_search()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
        "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
        "    # bash splits \"--format=js\" at the \"=\"\n"
        "    if [[ $cur == = ]]; then\n"
        "        cur=\n"
        "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
        "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
        "    fi\n"
        "    local i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
        "            _velmora_search_paths\n"
        "            return\n"
        "        fi\n"
        "    done\n"
        "    case $prev in\n");
    // The case branches run in this order: the word lists, then the file options, then the free
    // ones.
    script += valueCases;
    script += QStringLiteral("        %1)\n            _velmora_search_paths\n            return ;;\n")
                  .arg(fileOptions.join(u'|'));
    script += QStringLiteral("        %1)\n            COMPREPLY=()\n            return ;;\n").arg(freeOptions.join(u'|'));
    // The fallback after the case: a word starting with '-' completes from every option name, any
    // other word completes as a path.
    script += QStringLiteral(
                  "    esac\n"
                  "    if [[ $cur == -* ]]; then\n"
                  "        COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
                  "        return\n"
                  "    fi\n"
                  "    _velmora_search_paths\n"
                  "}\n"
                  "complete -F _velmora_search velmora-search\n")
                  .arg(all.join(u' '));
    return script;
}

// A text inside a single-quoted _arguments entry: brackets and colons are
// taken literally only with a backslash.
QString zshQuoted(const QString &text)
{
    // A single quote closes the zsh quoting, adds an escaped quote and reopens it ('\''). "[",
    // "]", ":" and "\" get a backslash, so "a:b" becomes "a\:b".
    QString out;
    for (const QChar c : text) {
        if (c == u'\'')
            out += QStringLiteral("'\\''");
        else if (c == u'[' || c == u']' || c == u':' || c == u'\\')
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return out;
}

QString zshScript()
{
    QString script = QStringLiteral(
        "#compdef velmora-search\n"
        "# Written by `velmora-search --print-completion zsh` from the table its --help\n"
        "# is printed from.\n"
        "\n"
        "_arguments -S \\\n");
    for (const OptionSpec &option : optionTable()) {
        if (!offered(option))
            continue;
        // The value's message: its name in --help, or the option's for a choice.
        const QString message =
            zshQuoted(*option.argument ? QLatin1String(option.argument) : QLatin1String(option.longName).mid(2));
        QString action;
        // An empty action stands for a switch. A colon-delimited action names the value and gives
        // its words in parentheses, _files, or a blank for free text.
        if (option.value == Value::None)
            action = QString();
        else if (*option.choices)
            action = QStringLiteral(":%1:(%2)").arg(message, zshQuoted(QLatin1String(option.choices)));
        else if (option.value == Value::File)
            action = QStringLiteral(":%1:_files").arg(message);
        else
            action = QStringLiteral(":%1: ").arg(message);
        for (const QString &name : names(option)) {
            // A leading "*" lets zsh offer a repeatable option again after it has been used.
            QString entry = option.repeatable ? QStringLiteral("*") : QString();
            entry += name;
            if (option.value != Value::None)
                entry += name.startsWith(QLatin1String("--")) ? u'=' : u'+';
            entry += u'[' + zshQuoted(QLatin1String(option.brief)) + u']' + action;
            script += QStringLiteral("  '%1' \\\n").arg(entry);
        }
    }
    // Any number of operands that are no options complete as files.
    script += QStringLiteral("  '*:path:_files'\n");
    return script;
}

}  // namespace

const std::vector<OptionSpec> &optionTable()
{
    // Each entry gives, in order: section, short name, long name, value kind, argument name,
    // choices, repeatable, brief, help. The order here is the --help order, and each section's
    // entries must stay adjacent or optionsHelp prints its heading twice.
    static const std::vector<OptionSpec> table{
        {"Search", "-t", "--text", Value::Text, "TEXT", "", false, "search for one text",
         "search for TEXT, exactly as given (spaces count); it may not\n"
         "be blank"},
        {"Search", "-s", "--set", Value::Text, "TEXT", "", true, "search for each of several texts",
         "search for each of several texts (repeat the option); the\n"
         "rows of one shape come text by text, in the order given"},
        {"Search", "", "--sets-file", Value::File, "FILE", "", true, "search for every search set of a list file",
         "search for every search set of a list file: UTF-8 text\n"
         "(Windows-1252 when it is not valid UTF-8), one set per\n"
         "line, lines of only spaces skipped, every other line\n"
         "taken exactly as written"},
        {"Search", "-c", "--match-case", Value::None, "", "", false, "compare letter case exactly",
         "compare letter case exactly (default: ignore case, by\n"
         "simple Unicode case folding: Σ, σ and ς match, ß and ss do not)"},
        {"Search", "-w", "--word-regexp", Value::None, "", "", false, "match whole words only",
         "count an occurrence only when the characters just before\n"
         "and after it are no letters, digits or underscores"},
        {"Search", "", "--in", Value::Text, "WHAT", "text data name user link", true, "what of a shape to search",
         "what of a shape to search, comma-separated or repeated:\n"
         "text (default), name, data (shape data values, hidden\n"
         "rows too), user (user-defined cell values), link\n"
         "(hyperlinks: description, address, sub-address);\n"
         "searched in that order. Beyond text, rows tell where\n"
         "(Where column, \"where\" in json): text, name, data:LABEL,\n"
         "user:NAME, link:DESCRIPTION or link.\n"
         "All of them are read from every format, the binary .vsd\n"
         "family too"},
        {"Search", "", "--all-shapes", Value::None, "", "", false, "also search the members of groups",
         "also search the members of groups, depth first (the window\n"
         "searches top-level shapes only)"},
        {"Dump", "", "--dump", Value::None, "", "", false, "print each drawing whole instead of searching",
         "print each drawing whole instead of searching: every page\n"
         "and every shape, group members included, with its text,\n"
         "name, shape data (hidden rows marked), user cells and\n"
         "hyperlinks; as text (default) or --format json. A PATH of\n"
         "- reads one drawing from standard input"},
        {"Input", "", "--files-from", Value::File, "LIST", "", false, "also search the paths listed in a file",
         "also search the paths listed in LIST, one per line (a CR\n"
         "before the line break is dropped, empty lines skipped);\n"
         "- reads the list from standard input; they come after the\n"
         "PATHs of the command line. An entry may be 4096 bytes\n"
         "long; past 4096 bytes without a complete path (a longer\n"
         "entry, or empty entries only) the list is reported and\n"
         "read no further"},
        {"Input", "-0", "", Value::None, "", "", false, "the list is separated by NUL characters",
         "the LIST is separated by NUL characters (find -print0)"},
        {"Input", "", "--ext", Value::Text, "EXT", "vsd vss vst vsdx vsdm vssx vssm vstx vstm vdx vsx vtx", true,
         "in folders, keep the files with this extension",
         "in folders, keep the files ending in .EXT (letter case\n"
         "aside; repeat for several; * for every file); default: vsd\n"
         "vss vst vsdx vsdm vssx vssm vstx vstm vdx vsx vtx"},
        {"Input", "-j", "--jobs", Value::Number, "N", "", false, "read N drawings at a time",
         "read N drawings at a time on N threads (default: one per\n"
         "core); the output is the same, byte for byte, for every N"},
        {"Output", "", "--format", Value::Choice, "", "tsv json", false, "the output's layout",
         "tsv (default): the layout of a saved results text file;\n"
         "json: one JSON object per row and line,\n"
         "{\"file\":...,\"page\":...,\"text\":...}, UTF-8, no header;\n"
         "with --dump, one JSON object per drawing and line"},
        {"Output", "", "--encoding", Value::Choice, "", "utf-8 windows-1252", false, "the bytes of the tsv output",
         "the bytes of the tsv output (default utf-8;\n"
         "windows-1252 writes the results file's own code page, '?'\n"
         "for what it cannot hold)"},
        {"Output", "-o", "--output", Value::File, "FILE", "", false, "write to a file instead of standard output",
         "write to FILE instead of standard output; FILE is replaced\n"
         "only when the run ends (an interrupted or failed run leaves\n"
         "an existing FILE as it was)"},
        {"Output", "-h", "--help", Value::None, "", "", false, "show the help", "show this text"},
        {"Output", "", "--version", Value::None, "", "", false, "show the version", "show the version"},
        {"Output", "--", "", Value::None, "", "", false, "", "what follows is a path, even if it starts with '-'"},
    };
    return table;
}

QString optionsHelp()
{
    QString text;
    QLatin1String section;
    // section starts empty, so the first option always opens a heading. Later headings get a blank
    // line before them, the first does not.
    for (const OptionSpec &option : optionTable()) {
        if (section != QLatin1String(option.section)) {
            if (!text.isEmpty())
                text += u'\n';
            section = QLatin1String(option.section);
            text += section + QStringLiteral(":\n");
        }
        QString line = synopsis(option);
        // Pads the synopsis to column 22 with at least two spaces. "  -t, --text TEXT" (17
        // characters) gets 5 spaces, while "      --sets-file FILE" is already 22 long and still
        // gets 2, so its description starts at column 24.
        line += QString(std::max<qsizetype>(2, kHelpColumn - line.size()), u' ');
        const QString indent(kHelpColumn, u' ');
        // Help is decoded as UTF-8 because it holds characters such as Σ. Each of its line breaks
        // is followed by 22 spaces, so continuation lines start in the description column.
        text += line + QString::fromUtf8(option.help).replace(u'\n', u'\n' + indent) + u'\n';
    }
    return text;
}

QString completionScript(const QString &shell)
{
    if (shell == u"bash")
        return bashScript();
    if (shell == u"zsh")
        return zshScript();
    // Any other shell name, letter case included, gives an empty script.
    return {};
}

}  // namespace velmora::cli
