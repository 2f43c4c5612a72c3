// The one kind of error that travels up to a handler's error trap. Like the
// errors of the original platform it carries a number (so a trap can test for
// a particular case) and a description (which the error box shows).
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace velmora {

class AppError : public std::exception {
public:
    AppError(int number, QString description)
        : number_(number), description_(std::move(description)), what_(description_.toStdString()) {}

    int number() const { return number_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

// Error numbers a handler may test for, with their standard descriptions.
namespace errors {

inline constexpr int InvalidArgument = 5;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91;
inline constexpr int AutomationError = 440;
inline constexpr int FileNameBufferTooSmall = 20476;

inline AppError invalidArgument() { return {InvalidArgument, QStringLiteral("Invalid procedure call or argument")}; }
inline AppError subscriptOutOfRange() { return {SubscriptOutOfRange, QStringLiteral("Subscript out of range")}; }
inline AppError typeMismatch() { return {TypeMismatch, QStringLiteral("Type mismatch")}; }
inline AppError fileNotFound() { return {FileNotFound, QStringLiteral("File not found")}; }
inline AppError permissionDenied() { return {PermissionDenied, QStringLiteral("Permission denied")}; }
inline AppError pathNotFound() { return {PathNotFound, QStringLiteral("Path not found")}; }
inline AppError objectNotSet() { return {ObjectNotSet, QStringLiteral("Object variable or With block variable not set")}; }
inline AppError automation(const QString &description) { return {AutomationError, description}; }
inline AppError fileNameBufferTooSmall()
{
    return {FileNameBufferTooSmall, QStringLiteral("The file name buffer is too small for the selected files.")};
}

}  // namespace errors
}  // namespace velmora
