#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// A rule failed; what() is the exact sentence shown to the user (UTF-8).
class ValidationError : public std::runtime_error
{
public:
    explicit ValidationError(const std::string& message) : std::runtime_error(message) {}
    explicit ValidationError(const char* message) : std::runtime_error(message) {}
    explicit ValidationError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString())
    {}
};
