/*
 * Builds the text of the application error box and shows it for a step that failed. The location
 * names project, module and procedure, and the box adds the step number when there is one. handle
 * lets a handler's own filter take the error first. Only errors the filter leaves to the trap are
 * shown and counted.
 */
#include "shell/errortrap.h"

namespace velmora {

QString locationString(const QString &project, const QString &module, const QString &procedure)
{
    return QStringLiteral("in ") + project + QStringLiteral("2021/08/31.") + module + QLatin1Char('.') + procedure
           + QLatin1Char(' ');
}

QString formLocation(const QString &procedure)
{
    return locationString(QStringLiteral("Brindlemoor"), QStringLiteral("Form1"), procedure);
}

QString errorBoxText(const QString &description, const QString &location, std::optional<int> line)
{
    QString text = description + QStringLiteral("\r\n") + location;
    // An empty optional, used for an error raised outside every step, leaves the line part out.
    // The location is then followed straight by the request to the user.
    if (line)
        text += QStringLiteral("at line ") + QString::number(*line);
    return text + QStringLiteral("\r\rPlease email screenshot of this message to ") + QLatin1String(kSupportAddress);
}

ErrorTrap::ErrorTrap(Dialogs &dialogs, QString location, QString title)
    : dialogs_(dialogs), location_(std::move(location)), title_(std::move(title))
{
}

void ErrorTrap::handle(int line, const AppError &error)
{
    // When the filter answers LeaveHandler, the trap is marked left, so step skips every later
    // step. No box is shown and reports stays as it was.
    if (filter_ && filter_(error) == Outcome::LeaveHandler) {
        left_ = true;
        return;
    }
    // Only errors that reach a box are counted, so reports tells how many boxes this trap has
    // shown.
    ++reports_;
    dialogs_.message(errorBoxText(error.description(), location_, line), title_, MessageIcon::Exclamation);
}

}  // namespace velmora
