// velmora-search: the window's search run without a window. Glue only:
// arguments to options, options to a run, rows to the text sink.
#include "options.h"
#include "searchrun.h"
#include "textsink.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace velmora::cli;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const ParsedArguments parsed = parseArguments(arguments);
    switch (parsed.action) {
    case ParsedArguments::Action::Help: {
        const QByteArray help = helpText().toUtf8();
        std::fwrite(help.constData(), 1, std::size_t(help.size()), stdout);
        return 0;
    }
    case ParsedArguments::Action::UsageError: {
        const QByteArray message = ("velmora-search: " + parsed.error + "\nTry 'velmora-search --help'.\n").toUtf8();
        std::fwrite(message.constData(), 1, std::size_t(message.size()), stderr);
        return 2;
    }
    case ParsedArguments::Action::Run:
        break;
    }

    TextSink rows(stdout);
    StreamErrorSink errors(stderr);
    return runSearch(parsed.options, rows, errors).exitCode();
}
