// The error trap every working handler runs under. A handler runs its
// numbered steps through one ErrorTrap; an error raised in a step (or in any
// routine the step calls) shows the application error box with the step's
// number, and the handler goes on with its next step.
#pragma once

#include "shell/apperror.h"
#include "shell/dialogs.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// The support address the error box asks users to write to.
inline constexpr const char *kSupportAddress = "support@mirrowen.com";

// "in " + project + "2021/08/31." + module + "." + procedure + " "
QString locationString(const QString &project, const QString &module, const QString &procedure);

// The location of a handler of the main window.
QString formLocation(const QString &procedure);

// The text of the application error box; without a line number for an
// error raised outside every step.
QString errorBoxText(const QString &description, const QString &location, std::optional<int> line);

// What a step needs from a step before it: the object or value that step
// made, or the "object not set" error when it failed and left none. Takes
// pointers of every kind and optional values.
template <class Holder>
decltype(auto) need(const Holder &holder)
{
    if (!holder)
        throw errors::objectNotSet();
    return *holder;
}

class ErrorTrap {
public:
    // What a handler's own test of an error decides.
    enum class Outcome {
        Report,        // show the standard box and resume at the next step
        LeaveHandler,  // the handler dealt with it and ends now
    };
    using Filter = std::function<Outcome(const AppError &)>;

    ErrorTrap(Dialogs &dialogs, QString location, QString title = QStringLiteral("Application Error"));

    // Lets the handler look at an error before the standard box.
    void setFilter(Filter filter) { filter_ = std::move(filter); }

    // Runs one numbered step. Returns true when the step ended without error.
    // Once the handler has been left, every further step is skipped.
    template <class Body>
    bool step(int line, Body &&body)
    {
        if (left_)
            return false;
        try {
            {
                const StepDepth depth;
                std::forward<Body>(body)();
            }
            if (!deferred_)
                return true;
            const AppError error = *std::exchange(deferred_, std::nullopt);
            handle(line, error);
        } catch (const AppError &error) {
            deferred_.reset();
            handle(line, error);
        } catch (const std::exception &error) {
            deferred_.reset();
            handle(line, AppError(errors::AutomationError, QString::fromLocal8Bit(error.what())));
        } catch (...) {
            deferred_.reset();
            handle(line, AppError(errors::AutomationError, QStringLiteral("Unknown error")));
        }
        return false;
    }

    // A step that produces a value: the value, or nothing when it failed.
    template <class Body>
    auto value(int line, Body &&body) -> std::optional<decltype(body())>
    {
        std::optional<decltype(body())> result;
        step(line, [&] { result.emplace(std::forward<Body>(body)()); });
        return result;
    }

    // Whether the handler was left by its own test of an error.
    bool left() const { return left_; }

    // How many error boxes this trap has shown.
    int reports() const { return reports_; }

    const QString &location() const { return location_; }

    // Whether a step is running right now, so that an error raised by a
    // handler without a trap of its own reaches that step's box. Handlers
    // run from a yield to the message loop are outside every step: for the
    // life of an OutsideSteps, none counts as running.
    static bool inStep() { return stepDepth_ > 0; }
    class OutsideSteps {
    public:
        OutsideSteps() : saved_(stepDepth_), savedError_(std::exchange(deferred_, std::nullopt)) { stepDepth_ = 0; }
        ~OutsideSteps()
        {
            stepDepth_ = saved_;
            deferred_ = std::move(savedError_);
        }
        OutsideSteps(const OutsideSteps &) = delete;
        OutsideSteps &operator=(const OutsideSteps &) = delete;

    private:
        int saved_;
        std::optional<AppError> savedError_;
    };

    // For a handler without a trap that Qt calls through a signal while a
    // step runs: nothing may be thrown through Qt's own code, so the error
    // is kept and the step reports it as its own once its code returns. The
    // first error kept wins.
    static void deferToStep(const AppError &error)
    {
        if (!deferred_)
            deferred_ = error;
    }

private:
    struct StepDepth {
        StepDepth() { ++stepDepth_; }
        ~StepDepth() { --stepDepth_; }
    };
    static inline int stepDepth_ = 0;
    static inline std::optional<AppError> deferred_;

    void handle(int line, const AppError &error);

    Dialogs &dialogs_;
    QString location_;
    QString title_;
    Filter filter_;
    bool left_ = false;
    int reports_ = 0;
};

}  // namespace velmora
