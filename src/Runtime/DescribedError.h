#pragma once

#include <QString>
#include <exception>
#include <string>
#include <utility>

// A failure whose description is what a person reads, in the log or a window; `what()` gives the
// same words to code that only knows std::exception.
class DescribedError : public std::exception {
public:
    explicit DescribedError(QString description)
        : description(std::move(description)), utf8(this->description.toStdString()) {}
    const char* what() const noexcept override { return utf8.c_str(); }
    QString description;

private:
    std::string utf8;
};

// The words of a caught failure: its `what()`, or "unknown error" for what is no std::exception.
QString describedFailure(const std::exception_ptr& error);
