#pragma once
#include <QString>
#include <stdexcept>

// Every error this program raises on purpose. The text is shown to the user as it is
// (the general error handler shows message()), so it says what failed in the user's
// words, with the database's or the system's own message where there is one.
class VerodanError : public std::runtime_error {
public:
    explicit VerodanError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// A failure of the data layer, carrying the database's own message where there is one.
class DatabaseError : public VerodanError {
public:
    using VerodanError::VerodanError;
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
