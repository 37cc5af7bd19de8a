#pragma once
#include <QString>
#include <stdexcept>

// Every failure of the data layer travels as one of these. The text is shown to the
// user as it is, so it carries the database's own message where there is one.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// A value that does not fit the declared type of the field it is assigned to.
class ConversionError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A filter expression that names an unknown field or cannot be parsed.
class FilterError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};
