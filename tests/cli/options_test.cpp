// The command line's arguments read in-process: what each is taken as, and
// the usage error each wrong line gets.
#include "cli/options.h"
#include "cli/optiontable.h"

#include "filetree.h"
#include "gtest_qt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::cli {
namespace {

// A command line that must parse to Run, with a check run on the Options it gives.
struct Accepted {
    QStringList arguments;
    std::function<void(const Options &)> check;
};

TEST(ParseArguments, TakesEveryOptionAsItIsWritten)
{
    // The first case gives only a term and a path, so every other field it checks is the parser's
    // default.
    const Accepted cases[] = {
        {{"-t", "x", "a.vsd"},
         [](const Options &o) {
             EXPECT_EQ(o.terms, QStringList{"x"});
             EXPECT_EQ(o.paths, QStringList{"a.vsd"});
             EXPECT_EQ(o.caseMode, search::CaseMode::IgnoreCase);
             EXPECT_FALSE(o.allShapes);
             EXPECT_EQ(o.extensions, defaultExtensions());
             EXPECT_EQ(o.encoding, Encoding::Utf8);
             EXPECT_EQ(o.format, Format::Tsv);
             EXPECT_EQ(o.jobs, std::max(1, QThread::idealThreadCount())) << "one job per core unless told";
             EXPECT_EQ(o.words, search::WordMode::Anywhere);
             EXPECT_TRUE(o.in.text);
             EXPECT_FALSE(o.in.beyondText()) << "shape text alone unless told";
         }},
        // --in replaces the default, comma-separated and repeated alike
        {{"-t", "x", "--in", "data,user", "--in=name,link", "-w", "p"},
         [](const Options &o) {
             // Naming any --in part without text turns shape text off; both the comma-separated
             // and the NAME=VALUE forms add to the same set, and -w gives whole words.
             EXPECT_FALSE(o.in.text);
             EXPECT_TRUE(o.in.name);
             EXPECT_TRUE(o.in.data);
             EXPECT_TRUE(o.in.user);
             EXPECT_TRUE(o.in.link);
             EXPECT_EQ(o.words, search::WordMode::WholeWords);
         }},
        {{"-t", "x", "--word-regexp", "--in", "text", "--in", "text", "p"},
         [](const Options &o) {
             // Naming text twice is accepted, and beyondText stays false since no other part is
             // chosen.
             EXPECT_TRUE(o.in.text);
             EXPECT_FALSE(o.in.beyondText());
             EXPECT_EQ(o.words, search::WordMode::WholeWords);
         }},
        // glued values, --name=value, and -- before paths that look like options
        {{"-c", "-tx y", "--jobs=3", "--", "-a", "--text"},
         [](const Options &o) {
             // "-tx y" glues the value to -t and keeps its inner space; "--" ends the options, so
             // "-a" and "--text" are taken as paths.
             EXPECT_EQ(o.caseMode, search::CaseMode::Exact);
             EXPECT_EQ(o.terms, QStringList{"x y"});
             EXPECT_EQ(o.jobs, 3);
             EXPECT_EQ(o.paths, (QStringList{"-a", "--text"}));
         }},
        // sets keep their order and repeats; "-" is a path
        {{"-s", "b", "--set", "a", "-s", "b", "-", "p"},
         [](const Options &o) {
             EXPECT_EQ(o.terms, (QStringList{"b", "a", "b"}));
             EXPECT_EQ(o.paths, (QStringList{"-", "p"}));
         }},
        // the search text keeps its spaces
        {{"--text", " ab ", "p"}, [](const Options &o) { EXPECT_EQ(o.terms, QStringList{" ab "}); }},
        // --ext replaces the defaults; "*" among them means every file
        {{"-t", "x", "--ext", "VSD", "--ext=vdx", "p"},
         [](const Options &o) { EXPECT_EQ(o.extensions, (QStringList{"VSD", "vdx"})); }},
        {{"-t", "x", "--ext", "vsd", "--ext", "*", "p"},
         [](const Options &o) { EXPECT_EQ(o.extensions, QStringList{"*"}); }},
        {{"-t", "x", "--encoding", "CP1252", "--all-shapes", "-o", "out.tsv", "p"},
         [](const Options &o) {
             // "CP1252" is taken as Windows-1252, and -o stores the file name as written.
             EXPECT_EQ(o.encoding, Encoding::Windows1252);
             EXPECT_TRUE(o.allShapes);
             EXPECT_EQ(o.outputFile, "out.tsv");
         }},
        {{"-t", "x", "--format", "json", "--encoding=utf8", "-j", "1024", "p"},
         [](const Options &o) {
             EXPECT_EQ(o.format, Format::Json);
             // 1024 is the largest job count accepted; the refused cases show that 1025 and 0
             // fail.
             EXPECT_EQ(o.jobs, 1024);
         }},
        // a list needs no path of its own
        {{"-t", "x", "--files-from", "-", "-0"},
         [](const Options &o) {
             // "-" names standard input as the list, -0 is accepted because --files-from is given,
             // and no path on the line is needed.
             EXPECT_EQ(o.filesFrom, "-");
             EXPECT_TRUE(o.nulSeparated);
             EXPECT_TRUE(o.paths.isEmpty());
         }},
    };
    // ASSERT stops at the first line that does not parse to Run, printing that line and its error;
    // check runs only on Options from a successful parse.
    for (const Accepted &c : cases) {
        const ParsedArguments parsed = parseArguments(c.arguments);
        ASSERT_EQ(parsed.action, ParsedArguments::Action::Run) << c.arguments.join(' ').toStdString() << ": "
                                                                << parsed.error.toStdString();
        c.check(parsed.options);
    }
}

// A command line that must end in UsageError, with the exact message it must give.
struct Refused {
    QStringList arguments;
    QString error;
};

TEST(ParseArguments, RefusesAWrongLineWithItsOwnMessage)
{
    // Each message names the option as it was written (-j or --jobs). An empty item in
    // "text,,name" is reported as ''. Short options take no "=value", and a switch cannot have
    // letters glued on ("-cx"). An error met before --help wins over the help.
    const Refused cases[] = {
        {{}, "no search text given (-t TEXT, -s TEXT or --sets-file FILE)"},
        {{"p"}, "no search text given (-t TEXT, -s TEXT or --sets-file FILE)"},
        {{"-t", "x"}, "no drawing given"},
        {{"-t"}, "-t needs a search text"},
        {{"-t", "   ", "p"}, "the search text is blank (empty or spaces only)"},
        {{"-t", "x", "-t", "y", "p"}, "only one -t TEXT may be given; use -s for several texts"},
        {{"-t", "x", "-s", "y", "p"}, "give either -t TEXT or -s TEXT..., not both"},
        {{"-s", "y", "--text=x", "p"}, "give either -t TEXT or -s TEXT..., not both"},
        {{"-s", "", "p"}, "a search set may not be empty"},
        {{"-t", "x", "-0", "p"}, "-0 needs --files-from"},
        {{"-t", "x", "--files-from", "a", "--files-from", "b"}, "--files-from may be given once"},
        {{"-t", "x", "--files-from="}, "--files-from needs a file (or - for standard input)"},
        {{"-t", "x", "--format", "json", "--encoding", "windows-1252", "p"},
         "--format json is always UTF-8; --encoding windows-1252 is for tsv"},
        {{"-t", "x", "--format", "csv", "p"}, "unknown format 'csv' (tsv or json)"},
        {{"-t", "x", "--encoding", "latin1", "p"}, "unknown encoding 'latin1' (utf-8 or windows-1252)"},
        {{"-t", "x", "-j", "0", "p"}, "-j needs a number of threads from 1 to 1024, not '0'"},
        {{"-t", "x", "--jobs=1025", "p"}, "--jobs needs a number of threads from 1 to 1024, not '1025'"},
        {{"-t", "x", "-j", "two", "p"}, "-j needs a number of threads from 1 to 1024, not 'two'"},
        {{"-t", "x", "-o", "", "p"}, "-o needs a file name"},
        {{"-t", "x", "--ext", "", "p"}, "--ext needs an extension (* for all files)"},
        {{"-t", "x", "--bogus", "p"}, "unknown option --bogus"},
        {{"-t", "x", "--in", "text,shapes", "p"}, "unknown --in 'shapes' (text, data, name, user or link)"},
        {{"-t", "x", "--in", "Name", "p"}, "unknown --in 'Name' (text, data, name, user or link)"},
        {{"-t", "x", "--in", "text,,name", "p"}, "unknown --in '' (text, data, name, user or link)"},
        {{"-t", "x", "--in="}, "--in needs text, data, name, user or link"},
        {{"-t", "x", "-w=yes", "p"}, "unknown option -w=yes"},
        // switches take no value
        {{"-t", "x", "--all-shapes=yes", "p"}, "unknown option --all-shapes=yes"},
        {{"-t", "x", "--word-regexp=1", "p"}, "unknown option --word-regexp=1"},
        {{"-t", "x", "-cx", "p"}, "unknown option -cx"},
        {{"--print-completion", "fish"}, "--print-completion needs bash or zsh"},
        // what comes before --help is read first
        {{"--bogus", "--help"}, "unknown option --bogus"},
    };
    // EXPECT rather than ASSERT lets every refused line report, not just the first one that fails.
    for (const Refused &c : cases) {
        const ParsedArguments parsed = parseArguments(c.arguments);
        EXPECT_EQ(parsed.action, ParsedArguments::Action::UsageError) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(' ').toStdString();
    }
}

TEST(ParseArguments, HelpVersionAndCompletionEndTheReading)
{
    // Reading stops at --help, so the later --bogus is never seen; the same holds for --version
    // and --print-completion.
    EXPECT_EQ(parseArguments({"-t", "x", "--help", "--bogus"}).action, ParsedArguments::Action::Help);
    EXPECT_EQ(parseArguments({"-h"}).action, ParsedArguments::Action::Help);
    EXPECT_EQ(parseArguments({"--version", "--bogus"}).action, ParsedArguments::Action::Version);
    // The NAME=VALUE form carries the shell, which the parse keeps in shell.
    const ParsedArguments completion = parseArguments({"--print-completion=zsh", "--bogus"});
    EXPECT_EQ(completion.action, ParsedArguments::Action::PrintCompletion);
    EXPECT_EQ(completion.shell, "zsh");
}

TEST(ParseArguments, ASetsFileGivesItsLinesAsWrittenAndMustHoldOne)
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        testing::writeBytes(dir.filePath(name), bytes);
        return dir.filePath(name);
    };
    // The file holds "pump" with CR LF, a spaces-only line, " Valve ", an empty line and "pump"
    // again. The expected terms show that the CR is dropped, blank lines are skipped, surrounding
    // spaces are kept, repeats are kept, and the -s set given after the file follows its lines.
    const QString sets = write("sets.txt", "pump\r\n   \n Valve \n\npump\n");
    const ParsedArguments parsed = parseArguments({"--sets-file", sets, "-s", "extra", "p"});
    ASSERT_EQ(parsed.action, ParsedArguments::Action::Run) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options.terms, (QStringList{"pump", " Valve ", "pump", "extra"}));

    // A file holding only blank lines is refused, with its path at the front of the message.
    const QString blank = write("blank.txt", "  \n\n");
    EXPECT_EQ(parseArguments({"--sets-file", blank, "p"}).error, blank + ": the list file holds no search set");
    const QString missing = dir.filePath("missing.txt");
    EXPECT_EQ(parseArguments({"--sets-file", missing, "p"}).error, missing + ": the list file does not exist");
    // A folder given as the sets file gets the same message as a missing file.
    EXPECT_EQ(parseArguments({"--sets-file", dir.path(), "p"}).error, dir.path() + ": the list file does not exist");
    // A sets file counts as -s, so adding -t is refused with the -t/-s message.
    EXPECT_EQ(parseArguments({"--sets-file", sets, "-t", "x", "p"}).error,
              "give either -t TEXT or -s TEXT..., not both");
}

// --help and the shell completions come from the option table: every name it
// lists, with a value of the kind it says, is one the parser takes, in both
// of the forms the help shows (a separate value and, for a long name, NAME=VALUE).
TEST(ParseArguments, EveryOptionTheHelpListsIsTaken)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sets.txt");
    testing::writeBytes(file, "pump\n");
    // The value fed to each option follows the kind the table gives it: no value for a switch, "2"
    // for a number (within 1 to 1024), and the one-line sets file for a file, so both --sets-file
    // and --files-from read something real.
    const auto valueFor = [&](const OptionSpec &spec) -> QString {
        switch (spec.value) {
        case OptionSpec::Value::None:
            return QString();
        case OptionSpec::Value::Number:
            return QStringLiteral("2");
        case OptionSpec::Value::File:
            return file;
        case OptionSpec::Value::Choice:
        case OptionSpec::Value::Text:
            // A word it offers, when it offers some.
            return *spec.choices ? QString::fromLatin1(spec.choices).section(u' ', 0, 0) : QStringLiteral("x");
        }
        // Reached only for a value outside the enumerators listed above.
        return QString();
    };
    int names = 0;
    for (const OptionSpec &spec : optionTable()) {
        const QString value = valueFor(spec);
        // Each spec is tried under both names; an empty name, one whose first character is NUL, is
        // skipped.
        for (const char *name : {spec.shortName, spec.longName}) {
            if (!*name)
                continue;
            ++names;
            const QString option = QString::fromLatin1(name);
            // What else the line needs: a search for all but those that give
            // one and --dump, which takes none; a list for -0.
            const bool givesTerms = spec.longName == QStringLiteral("--text") || spec.longName == QStringLiteral("--set")
                || spec.longName == QStringLiteral("--sets-file");
            QStringList before;
            if (!givesTerms && option != u"--dump")
                before << QStringLiteral("-t") << QStringLiteral("x");
            // -0 alone is refused with "-0 needs --files-from", so the list file is added before
            // it.
            if (option == u"-0")
                before << QStringLiteral("--files-from") << file;
            // The form with a separate value; a switch gets no value at all.
            std::vector<QStringList> forms{before + QStringList{option} + (value.isEmpty() ? QStringList{} : QStringList{value})};
            // NAME=VALUE is tried only for a long name that takes a value; the size check leaves
            // out a bare "--".
            if (option.startsWith(u"--") && option.size() > 2 && !value.isEmpty())
                forms.push_back(before + QStringList{option + u'=' + value});
            for (const QStringList &form : forms) {
                // A path is always appended, so no line fails with "no drawing given".
                const ParsedArguments parsed = parseArguments(form + QStringList{"a.vsd"});
                // Only UsageError counts as failure, so a line that ends in Help, Version or
                // PrintCompletion passes.
                EXPECT_NE(parsed.action, ParsedArguments::Action::UsageError)
                    << form.join(u' ').toStdString() << ": " << parsed.error.toStdString();
            }
        }
    }
    // The floor keeps an empty or shrunken table from passing with nothing checked.
    EXPECT_GE(names, 20);
}

}  // namespace
}  // namespace velmora::cli
