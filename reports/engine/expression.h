#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

namespace report {

class ReportDataSource;

// A value of the expression language.
struct Value {
    enum class Type : quint8 { Null, Number, Text, Bool, Date, Time };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    QString text;
    QDateTime date; // Date: the date and time; Time: today with the time

    static Value ofNumber(double d)
    {
        Value v;
        v.type = Type::Number;
        v.number = d;
        return v;
    }
    static Value ofText(QString s)
    {
        Value v;
        v.type = Type::Text;
        v.text = std::move(s);
        return v;
    }
    static Value ofBool(bool b)
    {
        Value v;
        v.type = Type::Bool;
        v.boolean = b;
        return v;
    }
    static Value ofDate(QDateTime d)
    {
        Value v;
        v.type = Type::Date;
        v.date = std::move(d);
        return v;
    }
    static Value ofTime(QDateTime d)
    {
        Value v;
        v.type = Type::Time;
        v.date = std::move(d);
        return v;
    }
    static Value fromVariant(const QVariant &v);

    bool isNull() const { return type == Type::Null; }
    // Printed form; format applies to numbers (formatNumber) and dates and times
    // (Qt date-time format codes).
    QString toText(const QString &format = {}) const;
    double toNumber() const; // throws EvalError for text that is no number
    bool toBool() const;
};

class EvalError : public std::runtime_error {
public:
    explicit EvalError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Numbers by a picture such as "#,##0.00": '0' a digit always shown, '#' a digit
// shown when significant, ',' anywhere before the point groups thousands, text around
// the digits is kept. "pos;neg;zero" sections as in the old engine's masks.
QString formatNumber(const QString &mask, double value);

// What an expression needs from the report being printed.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual int pageNumber() const = 0;
    virtual int pageCount() const = 0;
    virtual QDateTime now() const = 0;
    // VAR(text): the host's answer; may throw.
    virtual QString callVar(const QString &text) = 0;
};

class Node;

// One aggregate call (SUM, COUNT, AVG, MIN, MAX) inside an expression: it gathers the
// rows the renderer feeds it.
class Aggregate {
public:
    enum class Kind { Sum, Count, Avg, Min, Max };
    Aggregate(Kind kind, std::unique_ptr<Node> argument);
    ~Aggregate();
    void reset();
    void accumulate(EvalContext &ctx);
    Value result() const;
    Kind kind() const { return kind_; }
    // The source whose fields the argument reads first (nullptr for none).
    ReportDataSource *argumentSource() const { return source_; }
    void setArgumentSource(ReportDataSource *s) { source_ = s; }

private:
    Kind kind_;
    std::unique_ptr<Node> arg_;
    ReportDataSource *source_ = nullptr;
    qint64 count_ = 0;
    double sum_ = 0;
    Value min_, max_;
};

// How names in an expression are resolved when it is compiled.
struct CompileScope {
    // A data source by name (letter case ignored); nullptr when unknown.
    std::function<ReportDataSource *(const QString &)> findSource;
    // Where a bare field name is looked up: the source of the band.
    ReportDataSource *defaultSource = nullptr;
};

class Expression {
public:
    ~Expression();
    Value evaluate(EvalContext &ctx) const;
    bool usesPageCount() const { return usesPageCount_; }
    // Reads data (fields, aggregates) or calls the host: cannot be evaluated later.
    bool readsData() const { return readsData_; }
    const QVector<Aggregate *> &aggregates() const { return aggregates_; }

    // Compiles text; on failure returns nullptr and sets error.
    static std::unique_ptr<Expression> compile(const QString &text, const CompileScope &scope, QString *error);

private:
    friend class Parser;
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Aggregate>> owned_;
    QVector<Aggregate *> aggregates_;
    bool usesPageCount_ = false;
    bool readsData_ = false;
};

} // namespace report
