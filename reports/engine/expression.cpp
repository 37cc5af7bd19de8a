/*
 * Compiles report expression text into a tree of nodes and evaluates that tree against data
 * sources, page counters and host callbacks. Parser reads one token at a time with advance() and
 * descends through the precedence levels, building constant, field, chain, unary, function and
 * aggregate nodes. While parsing it sets flags on the target Expression (reads data, uses the page
 * count) and hands it ownership of each Aggregate it creates, while the AggregateNode keeps only a
 * raw pointer. An aggregate node returns whatever its Aggregate has accumulated since its last
 * reset, so accumulation has to happen before evaluate reads it. Syntax errors become an error
 * message and a null result from compile; failures during evaluation throw EvalError.
 */
#include "reports/engine/expression.h"
#include "reports/engine/datasource.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace report {

// --- values ---

Value Value::fromVariant(const QVariant &v)
{
    // An invalid QVariant and a null one of any type both become the Null value, so a database
    // NULL prints as empty rather than as 0 or "".
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return ofBool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    // Every integer and floating kind becomes a double, so the Number type has a single
    // representation.
    case QMetaType::ULong: return ofNumber(v.toDouble());
    // A date alone becomes midnight of that day, which toText then prints without a time part.
    case QMetaType::QDate: return ofDate(v.toDate().startOfDay());
    case QMetaType::QDateTime: return ofDate(v.toDateTime());
    // A bare time is placed on today's date so it can share the QDateTime storage that dates use.
    case QMetaType::QTime: return ofTime(QDateTime(QDate::currentDate(), v.toTime()));
    case QMetaType::QByteArray: return ofText(QString::fromUtf8(v.toByteArray()));
    default: return ofText(v.toString());
    }
}

namespace {

// Whole numbers below 1e15 in size print with no point or exponent, so 42.0 gives "42". Other
// values use 15 significant digits, so 0.1 + 0.2 gives "0.3" and 1e20 gives "1e+20".
QString plainNumber(double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

} // namespace

// A non-empty format goes to formatNumber for numbers and to QDateTime::toString for dates and
// times. Without a format, each type has a fixed printed form.
QString Value::toText(const QString &format) const
{
    switch (type) {
    case Type::Null: return {};
    case Type::Number: return format.isEmpty() ? plainNumber(number) : formatNumber(format, number);
    case Type::Text: return text;
    // Booleans print as "True" or "False" whatever the locale.
    case Type::Bool: return boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date:
        if (!format.isEmpty())
            return date.toString(format);
        // With no format, a value at exactly midnight prints its date only. Any other time of day
        // prints the date together with the time.
        return date.time() == QTime(0, 0) ? date.toString(QStringLiteral("yyyy-MM-dd"))
                                          : date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case Type::Time: return date.time().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
    }
    return {};
}

// Null and blank text count as 0, and booleans as 1 or 0. Text is parsed in the C locale, so "1.5"
// converts but "1,5" throws. Dates and times always throw rather than convert.
double Value::toNumber() const
{
    switch (type) {
    case Type::Null: return 0;
    case Type::Number: return number;
    case Type::Bool: return boolean ? 1 : 0;
    case Type::Text: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const double d = QLocale::c().toDouble(t, &ok);
        // The message quotes at most 40 characters of the offending text.
        if (!ok)
            throw EvalError(QStringLiteral("'%1' is not a number").arg(text.left(40)));
        return d;
    }
    case Type::Date:
    case Type::Time: throw EvalError(QStringLiteral("a date is not a number"));
    }
    return 0;
}

// Text is true only for TRUE, T, YES or 1 after trimming, in any letter case. Every other text,
// including "Y" or "2", is false. A date or time is true when it is valid.
bool Value::toBool() const
{
    switch (type) {
    case Type::Null: return false;
    case Type::Bool: return boolean;
    case Type::Number: return number != 0;
    case Type::Text: {
        const QString t = text.trimmed().toUpper();
        return t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("YES")
               || t == QLatin1String("1");
    }
    case Type::Date:
    case Type::Time: return date.isValid();
    }
    return false;
}

// The mask holds up to three sections separated by ';': the first for positive values (and for
// every value when it is the only one), the second for negatives, the third for an exact zero.
// Example: "#,##0.00" with -1234.567 gives picture "#,##0.00", minInt 1, grouping on, fracMin 2
// and fracMax 2. The value rounds to 1234.57 and is grouped as "1,234.57", which is printed as
// "-1,234.57".
QString formatNumber(const QString &mask, double value)
{
    // Infinity and NaN skip the mask and print as plain numbers.
    if (!std::isfinite(value))
        return plainNumber(value);
    const QStringList sections = mask.split(QLatin1Char(';'));
    QString section = sections.first();
    bool sign = value < 0;
    // An empty or missing second section keeps the first section and adds a minus sign.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false; // the negative section writes its own sign
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const double magnitude = std::fabs(value);

    // Split the section into literal text before the digits, the digit picture and
    // literal text after it. Quoted text is always literal.
    QString prefix, suffix, picture;
    bool seenPicture = false;
    QChar quote;
    // Each character is classified in turn. Inside quotes everything is literal, and 0 # . , count
    // as picture characters until a literal has followed the picture.
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPicture ? suffix : prefix) += c;
            continue;
        }
        // The quote marks themselves are dropped. An unclosed quote makes the rest of the section
        // literal.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // With "0.00 kg, net", the comma after " kg" stays literal text instead of joining the
            // digit picture.
            if (!suffix.isEmpty()) { // picture characters after a literal: keep them literal
                suffix += c;
                continue;
            }
            picture += c;
            seenPicture = true;
        } else {
            (seenPicture ? suffix : prefix) += c;
        }
    }
    // A section without any 0 or # placeholder, such as "N/A", prints its text and ignores the
    // value.
    if (!picture.contains(QLatin1Char('0')) && !picture.contains(QLatin1Char('#')))
        return prefix + picture + suffix;

    // minInt counts the 0s before the point, which are digits that must always print. A comma
    // anywhere in the integer part turns on grouping. fracMin and fracMax are the 0s, and the 0s
    // plus #s, after the point. For "#,##0.0#" this gives 1, grouping on, 1 and 2.
    const int point = picture.indexOf(QLatin1Char('.'));
    const QString intPicture = point < 0 ? picture : picture.left(point);
    const QString fracPicture = point < 0 ? QString() : picture.mid(point + 1);
    const int minInt = int(intPicture.count(QLatin1Char('0')));
    const bool thousands = intPicture.contains(QLatin1Char(','));
    const int fracMin = int(fracPicture.count(QLatin1Char('0')));
    const int fracMax = fracMin + int(fracPicture.count(QLatin1Char('#')));

    // Halves round away from zero, as the old engine's masks did.
    const double scale = std::pow(10.0, fracMax);
    // std::round rounds halves away from zero, so 2.5 with no decimals gives 3, and so does -2.5
    // before its sign is added. Once the scaled magnitude reaches 1e15, the value is left
    // unrounded.
    const double rounded = magnitude * scale < 1e15 ? std::round(magnitude * scale) / scale : magnitude;
    // The string has exactly fracMax decimals, and no point at all when fracMax is 0.
    QString digits = QString::number(rounded, 'f', fracMax);
    QString intDigits = digits, fracDigits;
    if (const int p = digits.indexOf(QLatin1Char('.')); p >= 0) {
        intDigits = digits.left(p);
        fracDigits = digits.mid(p + 1);
    }
    // Trailing zeros are trimmed back to fracMin decimals, so with "0.0#" the value 1.50 prints
    // "1.5" and 1.00 prints "1.0".
    while (fracDigits.size() > fracMin && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // With only # before the point, as in "#.00", the value 0.5 prints as ".50".
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (thousands) {
        // A comma is inserted every three digits from the right, so "1234567" becomes "1,234,567".
        // Zeros padded in by minInt are grouped as well.
        for (int i = int(intDigits.size()) - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    QString out = intDigits;
    if (!fracDigits.isEmpty())
        out += QLatin1Char('.') + fracDigits;
    // A value that rounds to all zeros, such as -0.004 with "0.00", prints without a minus sign.
    bool allZero = true;
    for (const QChar c : out)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    // The minus sign goes before the prefix, so "$0.00" with -5 gives "-$5.00".
    return (sign && !allZero ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

// --- syntax tree ---

class Node {
public:
    // Base of the syntax tree. eval computes a fresh value on every call, so the same tree follows
    // the data as it changes.
    virtual ~Node() = default;
    virtual Value eval(EvalContext &ctx) const = 0;
};

namespace {

using NodePtr = std::unique_ptr<Node>;

class ConstNode : public Node {
public:
    explicit ConstNode(Value v) : v_(std::move(v)) {}
    // The literal's value is fixed at compile time and returned unchanged on each call.
    Value eval(EvalContext &) const override { return v_; }

private:
    Value v_;
};

// Reads the current value of the source's field at evaluation time. The source pointer and field
// index are resolved once, during parsing.
class FieldNode : public Node {
public:
    FieldNode(ReportDataSource *s, int f) : s_(s), f_(f) {}
    Value eval(EvalContext &) const override { return Value::fromVariant(s_->value(f_)); }

private:
    ReportDataSource *s_;
    int f_;
};

// Returns only the result accumulated so far. The Aggregate it points to is owned by the
// Expression.
class AggregateNode : public Node {
public:
    explicit AggregateNode(const Aggregate *a) : a_(a) {}
    Value eval(EvalContext &) const override { return a_->result(); }

private:
    const Aggregate *a_;
};

enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, Neg };

bool isDate(const Value &v)
{
    return v.type == Value::Type::Date || v.type == Value::Type::Time;
}

// Numbers, booleans and Null compare numerically unless both are Null, so Null = 0 and TRUE > 0
// both hold. Two dates or times compare by instant. Anything else compares as text: Number 10
// against Text "9" compares "10" with "9" and comes out smaller. Callers use only the sign of the
// result.
int compareValues(const Value &a, const Value &b)
{
    using T = Value::Type;
    auto numeric = [](const Value &v) { return v.type == T::Number || v.type == T::Bool || v.type == T::Null; };
    if (numeric(a) && numeric(b) && (a.type != T::Null || b.type != T::Null)) {
        const double x = a.toNumber(), y = b.toNumber();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isDate(a) && isDate(b))
        return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    return QString::compare(a.toText(), b.toText());
}

// Add with any text operand concatenates, so 1 + "2" gives "12". A date plus a number adds days,
// with 0.5 meaning twelve hours. A date minus a date gives days as a fraction. Every other mix
// goes through toNumber, which throws for dates and times.
Value applyBinary(Op op, const Value &a, const Value &b)
{
    using T = Value::Type;
    switch (op) {
    case Op::Add:
        if (a.type == T::Text || b.type == T::Text)
            return Value::ofText(a.toText() + b.toText());
        if (a.type == T::Date && !isDate(b))
            return Value::ofDate(a.date.addMSecs(qint64(b.toNumber() * 86400000.0)));
        return Value::ofNumber(a.toNumber() + b.toNumber());
    case Op::Sub:
        if (a.type == T::Date && b.type == T::Date)
            return Value::ofNumber(double(b.date.msecsTo(a.date)) / 86400000.0);
        if (a.type == T::Date)
            return Value::ofDate(a.date.addMSecs(-qint64(b.toNumber() * 86400000.0)));
        return Value::ofNumber(a.toNumber() - b.toNumber());
    case Op::Mul: return Value::ofNumber(a.toNumber() * b.toNumber());
    case Op::Div: {
        const double d = b.toNumber();
        // Division by zero throws instead of producing an infinity.
        if (d == 0)
            throw EvalError(QStringLiteral("division by zero"));
        return Value::ofNumber(a.toNumber() / d);
    }
    case Op::Eq: return Value::ofBool(compareValues(a, b) == 0);
    case Op::Ne: return Value::ofBool(compareValues(a, b) != 0);
    case Op::Lt: return Value::ofBool(compareValues(a, b) < 0);
    case Op::Le: return Value::ofBool(compareValues(a, b) <= 0);
    case Op::Gt: return Value::ofBool(compareValues(a, b) > 0);
    case Op::Ge: return Value::ofBool(compareValues(a, b) >= 0);
    // AND, OR, NOT and negation are handled by ChainNode and UnaryNode and never reach this
    // switch.
    default: break;
    }
    return {};
}

// Operators of one precedence level in a row, applied left to right. Held as a list
// rather than a tree one level deeper per operator, so that a chain of thousands of
// terms is evaluated and destroyed in a loop instead of by recursion.
class ChainNode : public Node {
public:
    explicit ChainNode(NodePtr first) : first_(std::move(first)) {}
    void append(Op op, NodePtr operand) { rest_.emplace_back(op, std::move(operand)); }

    // AND and OR stop early: the right operand is not evaluated once the left has decided, so in X
    // <> 0 AND Y / X > 1 the division is skipped when X is 0. Comparisons fold too: 1 < 2 < 3
    // evaluates as TRUE < 3, which is 1 < 3 and therefore true.
    Value eval(EvalContext &ctx) const override
    {
        Value acc = first_->eval(ctx);
        for (const auto &[op, operand] : rest_) {
            if (op == Op::And)
                acc = Value::ofBool(acc.toBool() && operand->eval(ctx).toBool());
            else if (op == Op::Or)
                acc = Value::ofBool(acc.toBool() || operand->eval(ctx).toBool());
            else
                acc = applyBinary(op, acc, operand->eval(ctx));
        }
        return acc;
    }

private:
    NodePtr first_;
    std::vector<std::pair<Op, NodePtr>> rest_;
};

// NOT goes through toBool and minus through toNumber, so -"5" gives -5 while -"x" throws.
class UnaryNode : public Node {
public:
    UnaryNode(Op op, NodePtr a) : op_(op), a_(std::move(a)) {}
    Value eval(EvalContext &ctx) const override
    {
        const Value v = a_->eval(ctx);
        return op_ == Op::Not ? Value::ofBool(!v.toBool()) : Value::ofNumber(-v.toNumber());
    }

private:
    Op op_;
    NodePtr a_;
};

enum class Fn {
    If,
    Upper,
    Lower,
    Trim,
    Copy,
    Substr,
    Length,
    FormatNumber,
    FormatDate,
    Str,
    Int,
    Frac,
    Round,
    Abs,
    Sqrt,
    Date,
    Time,
    PageNumber,
    PageCount,
    Var
};

// Dates and times pass through unchanged. Text is tried as an ISO date-time, then as an ISO date
// at midnight, then as an ISO time on today's date. Null gives an invalid QDateTime, which
// FORMATDATE prints as empty; anything else throws.
QDateTime asDateTime(const Value &v)
{
    if (isDate(v))
        return v.date;
    if (v.type == Value::Type::Text) {
        const QString t = v.text.trimmed();
        QDateTime d = QDateTime::fromString(t, Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate).startOfDay();
        if (!d.isValid()) {
            const QTime time = QTime::fromString(t, Qt::ISODate);
            if (time.isValid())
                d = QDateTime(QDate::currentDate(), time);
        }
        if (d.isValid())
            return d;
    }
    if (v.isNull())
        return {};
    throw EvalError(QStringLiteral("'%1' is not a date").arg(v.toText().left(40)));
}

// The host's text is printed as it comes, cut to the length the old engine kept.
constexpr int VarTextLimit = 255;

class FunctionNode : public Node {
public:
    FunctionNode(Fn fn, std::vector<NodePtr> args) : fn_(fn), args_(std::move(args)) {}
    Value eval(EvalContext &ctx) const override
    {
        // Arguments are evaluated lazily, one at a time, only when a case asks for them.
        auto arg = [&](size_t i) { return args_[i]->eval(ctx); };
        switch (fn_) {
        // Only the chosen branch is evaluated, so IF(X = 0, 0, Y / X) does not throw.
        case Fn::If: return arg(0).toBool() ? arg(1) : arg(2);
        case Fn::Upper: return Value::ofText(arg(0).toText().toUpper());
        case Fn::Lower: return Value::ofText(arg(0).toText().toLower());
        case Fn::Trim: return Value::ofText(arg(0).toText().trimmed());
        case Fn::Copy:
        // Positions are 1-based and clamped. A start below 1 acts as 1, a start past the end gives
        // empty, and the count is clamped to 0 through the length. SUBSTR("abcdef", 3, 2) gives
        // "cd", and SUBSTR("abc", 0) gives "abc". Fractional arguments are floored first.
        case Fn::Substr: {
            const QString s = arg(0).toText();
            const double start = std::floor(arg(1).toNumber());
            const double count = args_.size() > 2 ? std::floor(arg(2).toNumber()) : double(s.size());
            const qsizetype from = qsizetype(qBound(1.0, start, double(s.size()) + 1)) - 1;
            return Value::ofText(s.mid(from, qsizetype(qBound(0.0, count, double(s.size())))));
        }
        case Fn::Length: return Value::ofNumber(double(arg(0).toText().size()));
        case Fn::FormatNumber: return Value::ofText(formatNumber(arg(0).toText(), arg(1).toNumber()));
        case Fn::FormatDate: {
            const QString fmt = arg(0).toText();
            const QDateTime d = asDateTime(arg(1));
            return Value::ofText(d.isValid() ? d.toString(fmt) : QString());
        }
        case Fn::Str: return Value::ofText(arg(0).toText());
        // INT truncates toward zero, so -2.7 gives -2. FRAC keeps the sign of its argument, so
        // -2.7 gives about -0.7.
        case Fn::Int: return Value::ofNumber(std::trunc(arg(0).toNumber()));
        case Fn::Frac: {
            const double d = arg(0).toNumber();
            return Value::ofNumber(d - std::trunc(d));
        }
        case Fn::Round: {
            const double d = arg(0).toNumber();
            // Places are clamped to 0 through 15, so ROUND(1234, -2) stays 1234. Halves round away
            // from zero, so ROUND(-2.5) gives -3.
            const int places = args_.size() > 1 ? qBound(0, int(arg(1).toNumber()), 15) : 0;
            const double scale = std::pow(10.0, places);
            return Value::ofNumber(std::round(d * scale) / scale);
        }
        case Fn::Abs: return Value::ofNumber(std::fabs(arg(0).toNumber()));
        case Fn::Sqrt: {
            const double d = arg(0).toNumber();
            if (d < 0)
                throw EvalError(QStringLiteral("square root of a negative number"));
            return Value::ofNumber(std::sqrt(d));
        }
        // Both read the clock from the context rather than the system. DATE drops the time of day.
        case Fn::Date: return Value::ofDate(ctx.now().date().startOfDay());
        case Fn::Time: return Value::ofTime(ctx.now());
        case Fn::PageNumber: return Value::ofNumber(ctx.pageNumber());
        case Fn::PageCount: return Value::ofNumber(ctx.pageCount());
        case Fn::Var: {
            // A number reaches the host as empty text, as it did with the old engine.
            const Value a = arg(0);
            // Only a text argument reaches the host. The host's answer is cut to VarTextLimit
            // (255) characters.
            const QString text = a.type == Value::Type::Text ? a.text : QString();
            // Any failure in the host becomes an EvalError naming the variable, so callers need to
            // catch only EvalError. An EvalError passes through unchanged.
            try {
                return Value::ofText(ctx.callVar(text).left(VarTextLimit));
            } catch (const EvalError &) {
                throw;
            } catch (const std::exception &e) {
                throw EvalError(QStringLiteral("VAR(%1) failed: %2").arg(text, QString::fromLocal8Bit(e.what())));
            } catch (...) {
                throw EvalError(QStringLiteral("VAR(%1) failed").arg(text));
            }
        }
        }
        return {};
    }

private:
    Fn fn_;
    std::vector<NodePtr> args_;
};

// The allowed argument counts are checked at parse time, so eval can index args_ without checking.
struct FunctionInfo {
    Fn fn;
    int minArgs;
    int maxArgs;
};

// Names are looked up upper-cased, so matching ignores case. FORMATNUMERIC is another name for
// FORMATNUMBER. COPY shares SUBSTR's code but requires three arguments. Functions that take no
// arguments may be written with or without "()".
const QHash<QString, FunctionInfo> &functions()
{
    static const QHash<QString, FunctionInfo> table{
        {QStringLiteral("IF"), {Fn::If, 3, 3}},
        {QStringLiteral("UPPER"), {Fn::Upper, 1, 1}},
        {QStringLiteral("LOWER"), {Fn::Lower, 1, 1}},
        {QStringLiteral("TRIM"), {Fn::Trim, 1, 1}},
        {QStringLiteral("COPY"), {Fn::Copy, 3, 3}},
        {QStringLiteral("SUBSTR"), {Fn::Substr, 2, 3}},
        {QStringLiteral("LENGTH"), {Fn::Length, 1, 1}},
        {QStringLiteral("FORMATNUMBER"), {Fn::FormatNumber, 2, 2}},
        {QStringLiteral("FORMATNUMERIC"), {Fn::FormatNumber, 2, 2}},
        {QStringLiteral("FORMATDATE"), {Fn::FormatDate, 2, 2}},
        {QStringLiteral("STR"), {Fn::Str, 1, 1}},
        {QStringLiteral("INT"), {Fn::Int, 1, 1}},
        {QStringLiteral("FRAC"), {Fn::Frac, 1, 1}},
        {QStringLiteral("ROUND"), {Fn::Round, 1, 2}},
        {QStringLiteral("ABS"), {Fn::Abs, 1, 1}},
        {QStringLiteral("SQRT"), {Fn::Sqrt, 1, 1}},
        {QStringLiteral("DATE"), {Fn::Date, 0, 0}},
        {QStringLiteral("TIME"), {Fn::Time, 0, 0}},
        {QStringLiteral("PAGENUMBER"), {Fn::PageNumber, 0, 0}},
        {QStringLiteral("PAGECOUNT"), {Fn::PageCount, 0, 0}},
        {QStringLiteral("VAR"), {Fn::Var, 1, 1}},
    };
    return table;
}

// AVERAGE is another name for AVG. This table is consulted before the function table.
const QHash<QString, Aggregate::Kind> &aggregateNames()
{
    static const QHash<QString, Aggregate::Kind> table{
        {QStringLiteral("SUM"), Aggregate::Kind::Sum}, {QStringLiteral("COUNT"), Aggregate::Kind::Count},
        {QStringLiteral("AVG"), Aggregate::Kind::Avg}, {QStringLiteral("AVERAGE"), Aggregate::Kind::Avg},
        {QStringLiteral("MIN"), Aggregate::Kind::Min}, {QStringLiteral("MAX"), Aggregate::Kind::Max},
    };
    return table;
}

enum class Tok {
    End,
    Number,
    String,
    Ident,
    LParen,
    RParen,
    Comma,
    Dot,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge
};

// pos is the token's 0-based start, used in messages. bracketed marks a [name] token, which never
// counts as a keyword, function or aggregate.
struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0;
    int pos = 0;
    bool bracketed = false;
};

// pos is 0-based; compile adds 1 when it reports the position.
struct SyntaxError {
    int pos;
    QString message;
};

} // namespace

// --- parser ---

class Parser {
public:
    Parser(const QString &text, const CompileScope &scope, Expression &out) : s_(text), scope_(scope), out_(out) {}

    // Reads the first token, then the whole expression. Anything left over, such as the 2 in "1
    // 2", fails.
    NodePtr parseAll()
    {
        advance();
        NodePtr n = parseOr();
        if (tok_.kind != Tok::End)
            fail(QStringLiteral("unexpected '%1'").arg(tokenText()));
        return n;
    }

private:
    static constexpr int MaxDepth = 200;

    [[noreturn]] void fail(const QString &message) const { throw SyntaxError{tok_.pos, message}; }

    QString tokenText() const
    {
        // i_ sits just past the current token, so this slice is that token's own text, never
        // shorter than one character.
        return tok_.kind == Tok::End ? QStringLiteral("end of text") : s_.mid(tok_.pos, qMax(1, i_ - tok_.pos));
    }

    // Reads one token starting at i_ into tok_ and leaves i_ just past it. Whitespace is skipped
    // first. At the end of the text the token is End, with pos equal to the length.
    void advance()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        tok_ = Token();
        tok_.pos = i_;
        if (i_ >= s_.size())
            return;
        const QChar c = s_[i_];
        if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
            int j = i_;
            while (j < s_.size() && s_[j].isDigit())
                ++j;
            if (j < s_.size() && s_[j] == QLatin1Char('.')) {
                ++j;
                while (j < s_.size() && s_[j].isDigit())
                    ++j;
            }
            // The exponent is taken only when a digit follows the e or its sign, so "2e" reads as
            // the number 2 followed by the name e.
            if (j < s_.size() && (s_[j] == QLatin1Char('e') || s_[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < s_.size() && (s_[k] == QLatin1Char('+') || s_[k] == QLatin1Char('-')))
                    ++k;
                if (k < s_.size() && s_[k].isDigit()) {
                    while (k < s_.size() && s_[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            bool ok = false;
            tok_.number = QLocale::c().toDouble(QStringView(s_).mid(i_, j - i_), &ok);
            // Literals that overflow, such as 1e999, are rejected here.
            if (!ok || !std::isfinite(tok_.number))
                fail(QStringLiteral("bad number"));
            tok_.kind = Tok::Number;
            i_ = j;
            return;
        }
        // Either quote character opens a string, and the same character must close it. So 'it''s'
        // gives it's, while "it's" needs no doubling.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quotes are doubled inside a string, as in Pascal and SQL.
            QString text;
            int j = i_ + 1;
            for (;;) {
                if (j >= s_.size())
                    fail(QStringLiteral("the string is not closed"));
                if (s_[j] == c) {
                    if (j + 1 < s_.size() && s_[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s_[j++];
            }
            tok_.kind = Tok::String;
            tok_.text = text;
            i_ = j + 1;
            return;
        }
        // A name is letters, digits and underscores, starting with a letter or an underscore.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i_;
            while (j < s_.size() && (s_[j].isLetterOrNumber() || s_[j] == QLatin1Char('_')))
                ++j;
            tok_.kind = Tok::Ident;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
            return;
        }
        // Brackets allow any character except ']' in a name, as in [Unit price]. The text is kept
        // untrimmed; only an all-blank name is refused.
        if (c == QLatin1Char('[')) {
            const int close = int(s_.indexOf(QLatin1Char(']'), i_ + 1));
            if (close < 0)
                fail(QStringLiteral("'[' is not closed"));
            tok_.kind = Tok::Ident;
            tok_.text = s_.mid(i_ + 1, close - i_ - 1);
            tok_.bracketed = true;
            if (tok_.text.trimmed().isEmpty())
                fail(QStringLiteral("empty name in brackets"));
            i_ = close + 1;
            return;
        }
        // Single-character operators. '<' and '>' look one character ahead for the two-character
        // operators <>, <= and >=.
        ++i_;
        const QChar n = i_ < s_.size() ? s_[i_] : QChar();
        switch (c.unicode()) {
        case '(': tok_.kind = Tok::LParen; return;
        case ')': tok_.kind = Tok::RParen; return;
        case ',': tok_.kind = Tok::Comma; return;
        case '.': tok_.kind = Tok::Dot; return;
        case '+': tok_.kind = Tok::Plus; return;
        case '-': tok_.kind = Tok::Minus; return;
        case '*': tok_.kind = Tok::Star; return;
        case '/': tok_.kind = Tok::Slash; return;
        case '=': tok_.kind = Tok::Eq; return;
        case '<':
            if (n == QLatin1Char('>')) {
                ++i_;
                tok_.kind = Tok::Ne;
                return;
            }
            if (n == QLatin1Char('=')) {
                ++i_;
                tok_.kind = Tok::Le;
                return;
            }
            tok_.kind = Tok::Lt;
            return;
        case '>':
            if (n == QLatin1Char('=')) {
                ++i_;
                tok_.kind = Tok::Ge;
                return;
            }
            tok_.kind = Tok::Gt;
            return;
        default: break;
        }
        // Steps i_ back onto the character that could not be read.
        --i_;
        fail(QStringLiteral("unexpected character '%1'").arg(c));
    }

    // Matches ignore case, and a bracketed name never matches, so [or] can name a field.
    bool isKeyword(const char *word) const
    {
        return tok_.kind == Tok::Ident && !tok_.bracketed
               && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Counts nested OR levels, parentheses, argument lists, NOT and unary signs. Beyond MaxDepth
    // (200) it throws a syntax error instead of recursing further. The destructor also undoes the
    // count when an exception unwinds.
    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser) : p(parser)
        {
            if (++p.depth_ > MaxDepth)
                p.fail(QStringLiteral("the expression is nested too deeply"));
        }
        ~DepthGuard() { --p.depth_; }
    };

    // operand (operator operand)... of one precedence level, left to right.
    template <class Operand, class Operator>
    NodePtr parseChain(Operand operand, Operator nextOperator)
    {
        // A lone operand is returned without a ChainNode around it. Otherwise every operator of
        // this level goes into one chain, applied left to right, so 8 - 3 - 2 gives 3.
        NodePtr first = operand();
        std::optional<Op> op = nextOperator();
        if (!op)
            return first;
        auto chain = std::make_unique<ChainNode>(std::move(first));
        for (; op; op = nextOperator()) {
            advance();
            chain->append(*op, operand());
        }
        return chain;
    }

    // Precedence runs from lowest to highest: OR, AND, NOT, comparison, + and -, * and /, unary
    // sign, primary.
    NodePtr parseOr()
    {
        DepthGuard guard(*this);
        return parseChain(
            [this] { return parseAnd(); },
            [this]() -> std::optional<Op> { return isKeyword("OR") ? std::optional(Op::Or) : std::nullopt; });
    }
    NodePtr parseAnd()
    {
        return parseChain(
            [this] { return parseNot(); },
            [this]() -> std::optional<Op> { return isKeyword("AND") ? std::optional(Op::And) : std::nullopt; });
    }
    // NOT sits below comparison, so NOT A = B means NOT (A = B). Repeated NOTs nest.
    NodePtr parseNot()
    {
        if (isKeyword("NOT")) {
            DepthGuard guard(*this);
            advance();
            return std::make_unique<UnaryNode>(Op::Not, parseNot());
        }
        return parseComparison();
    }
    // Several comparisons in a row, such as 1 < 2 < 3, form a single chain.
    NodePtr parseComparison()
    {
        return parseChain([this] { return parseAdditive(); },
                          [this]() -> std::optional<Op> {
                              switch (tok_.kind) {
                              case Tok::Eq: return Op::Eq;
                              case Tok::Ne: return Op::Ne;
                              case Tok::Lt: return Op::Lt;
                              case Tok::Le: return Op::Le;
                              case Tok::Gt: return Op::Gt;
                              case Tok::Ge: return Op::Ge;
                              default: return std::nullopt;
                              }
                          });
    }
    NodePtr parseAdditive()
    {
        return parseChain([this] { return parseMultiplicative(); },
                          [this]() -> std::optional<Op> {
                              if (tok_.kind == Tok::Plus)
                                  return Op::Add;
                              if (tok_.kind == Tok::Minus)
                                  return Op::Sub;
                              return std::nullopt;
                          });
    }
    NodePtr parseMultiplicative()
    {
        return parseChain([this] { return parseUnary(); },
                          [this]() -> std::optional<Op> {
                              if (tok_.kind == Tok::Star)
                                  return Op::Mul;
                              if (tok_.kind == Tok::Slash)
                                  return Op::Div;
                              return std::nullopt;
                          });
    }
    // The sign binds tighter than * and /, so -2 * 3 is (-2) * 3 and 2 * -3 is accepted. A unary
    // plus adds no node.
    NodePtr parseUnary()
    {
        if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
            DepthGuard guard(*this);
            const bool negate = tok_.kind == Tok::Minus;
            advance();
            NodePtr a = parseUnary();
            return negate ? std::make_unique<UnaryNode>(Op::Neg, std::move(a)) : std::move(a);
        }
        return parsePrimary();
    }

    // Expects the current token to be '('. "()" gives an empty list, and a trailing comma, as in
    // f(1,), fails when parseOr meets the ')'.
    std::vector<NodePtr> parseArguments()
    {
        std::vector<NodePtr> args;
        advance(); // (
        if (tok_.kind == Tok::RParen) {
            advance();
            return args;
        }
        for (;;) {
            args.push_back(parseOr());
            if (tok_.kind == Tok::Comma) {
                advance();
                continue;
            }
            if (tok_.kind != Tok::RParen)
                fail(QStringLiteral("expected ',' or ')' but found '%1'").arg(tokenText()));
            advance();
            return args;
        }
    }

    // The field is resolved to an index at compile time, so a missing field is a syntax error.
    // Inside an aggregate's argument, the first source read becomes that aggregate's argument
    // source.
    NodePtr fieldNode(ReportDataSource *source, const QString &field)
    {
        const int index = source->fieldIndex(field);
        if (index < 0)
            fail(QStringLiteral("%1 has no field %2").arg(source->name(), field));
        out_.readsData_ = true;
        if (!aggregateSource_ && inAggregate_)
            aggregateSource_ = source;
        return std::make_unique<FieldNode>(source, index);
    }

    NodePtr parsePrimary()
    {
        switch (tok_.kind) {
        case Tok::Number: {
            const double d = tok_.number;
            advance();
            return std::make_unique<ConstNode>(Value::ofNumber(d));
        }
        case Tok::String: {
            QString t = tok_.text;
            advance();
            return std::make_unique<ConstNode>(Value::ofText(std::move(t)));
        }
        case Tok::LParen: {
            DepthGuard guard(*this);
            advance();
            NodePtr n = parseOr();
            if (tok_.kind != Tok::RParen)
                fail(QStringLiteral("expected ')' but found '%1'").arg(tokenText()));
            advance();
            return n;
        }
        case Tok::Ident: break;
        default: fail(QStringLiteral("unexpected '%1'").arg(tokenText()));
        }

        // A name followed by a dot is a qualified Source.Field. The field part may be bracketed,
        // as in Orders.[Unit price].
        const Token name = tok_;
        advance();
        if (tok_.kind == Tok::Dot) {
            advance();
            if (tok_.kind != Tok::Ident)
                fail(QStringLiteral("a field name must follow '%1.'").arg(name.text));
            const QString field = tok_.text;
            advance();
            ReportDataSource *source = scope_.findSource ? scope_.findSource(name.text) : nullptr;
            // The error points at the source name rather than the current token.
            if (!source)
                throw SyntaxError{name.pos, QStringLiteral("no data source is named %1").arg(name.text)};
            return fieldNode(source, field);
        }
        const QString upper = name.text.toUpper();
        // Unbracketed names are tried as TRUE or FALSE, then as aggregates, then as functions.
        // Brackets escape all three, so [Sum] reads a field named Sum.
        if (!name.bracketed) {
            if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE"))
                return std::make_unique<ConstNode>(Value::ofBool(upper == QLatin1String("TRUE")));
            if (const auto agg = aggregateNames().constFind(upper); agg != aggregateNames().cend())
                return parseAggregate(*agg, name);
            if (const auto fn = functions().constFind(upper); fn != functions().cend()) {
                std::vector<NodePtr> args;
                // Parentheses are optional. Without them there are no arguments, which the
                // argument-count check then enforces.
                if (tok_.kind == Tok::LParen) {
                    DepthGuard guard(*this);
                    args = parseArguments();
                }
                if (int(args.size()) < fn->minArgs || int(args.size()) > fn->maxArgs)
                    throw SyntaxError{name.pos,
                                      fn->minArgs == fn->maxArgs
                                          ? QStringLiteral("%1 takes %2 argument(s)").arg(upper).arg(fn->minArgs)
                                          : QStringLiteral("%1 takes %2 to %3 arguments")
                                                .arg(upper)
                                                .arg(fn->minArgs)
                                                .arg(fn->maxArgs)};
                // Sets the Expression's dependency flags: PAGECOUNT sets usesPageCount_, and VAR,
                // DATE and TIME count as reading data just like fields do.
                if (fn->fn == Fn::PageCount)
                    out_.usesPageCount_ = true;
                if (fn->fn == Fn::Var || fn->fn == Fn::Date || fn->fn == Fn::Time)
                    out_.readsData_ = true;
                return std::make_unique<FunctionNode>(fn->fn, std::move(args));
            }
        }
        if (tok_.kind == Tok::LParen)
            throw SyntaxError{name.pos, QStringLiteral("unknown function %1").arg(name.text)};
        // A bare name can only be a field of the default source. With no default source it is an
        // unknown name.
        if (scope_.defaultSource && scope_.defaultSource->fieldIndex(name.text) >= 0)
            return fieldNode(scope_.defaultSource, name.text);
        throw SyntaxError{name.pos, QStringLiteral("unknown name %1").arg(name.text)};
    }

    // Refuses an aggregate nested inside another. COUNT takes zero arguments, counting every row,
    // or one argument; every other aggregate takes exactly one. The new Aggregate goes into
    // out_.owned_ and out_.aggregates_, and the node keeps a raw pointer to it.
    NodePtr parseAggregate(Aggregate::Kind kind, const Token &name)
    {
        if (inAggregate_)
            throw SyntaxError{name.pos,
                              QStringLiteral("%1 cannot stand inside another aggregate").arg(name.text.toUpper())};
        std::vector<NodePtr> args;
        inAggregate_ = true;
        // Cleared for each aggregate, so in SUM(A.x) + SUM(B.y) each aggregate records its own
        // source.
        aggregateSource_ = nullptr;
        if (tok_.kind == Tok::LParen) {
            DepthGuard guard(*this);
            args = parseArguments();
        }
        inAggregate_ = false;
        if (kind == Aggregate::Kind::Count ? args.size() > 1 : args.size() != 1)
            throw SyntaxError{name.pos, kind == Aggregate::Kind::Count
                                            ? QStringLiteral("COUNT takes at most one argument")
                                            : QStringLiteral("%1 takes 1 argument(s)").arg(name.text.toUpper())};
        auto agg = std::make_unique<Aggregate>(kind, args.empty() ? nullptr : std::move(args.front()));
        agg->setArgumentSource(aggregateSource_);
        auto node = std::make_unique<AggregateNode>(agg.get());
        out_.aggregates_.push_back(agg.get());
        out_.owned_.push_back(std::move(agg));
        out_.readsData_ = true;
        return node;
    }

    QString s_;
    const CompileScope &scope_;
    Expression &out_;
    Token tok_;
    int i_ = 0;
    int depth_ = 0;
    bool inAggregate_ = false;
    ReportDataSource *aggregateSource_ = nullptr;
};

// --- aggregates ---

Aggregate::Aggregate(Kind kind, std::unique_ptr<Node> argument) : kind_(kind), arg_(std::move(argument)) {}
Aggregate::~Aggregate() = default;

// Returns to the empty state, in which SUM and COUNT give 0 and AVG, MIN and MAX give Null.
void Aggregate::reset()
{
    count_ = 0;
    sum_ = 0;
    min_ = max_ = Value();
}

// Evaluates the argument on the current row and folds it into the totals. COUNT without an
// argument counts every call. With an argument, Null values are skipped for every kind, so AVG
// over 2, Null and 4 is 6 / 2 = 3.
void Aggregate::accumulate(EvalContext &ctx)
{
    if (!arg_) {
        ++count_;
        return;
    }
    const Value v = arg_->eval(ctx);
    if (v.isNull())
        return; // empty values are not counted, as in SQL
    ++count_;
    switch (kind_) {
    case Kind::Sum:
    // Text that is not a number throws here, through toNumber.
    case Kind::Avg: sum_ += v.toNumber(); break;
    case Kind::Min:
        // MIN and MAX compare through compareValues, so they work on text and dates too. The first
        // non-null value seeds them.
        if (min_.isNull() || compareValues(v, min_) < 0)
            min_ = v;
        break;
    case Kind::Max:
        if (max_.isNull() || compareValues(v, max_) > 0)
            max_ = v;
        break;
    case Kind::Count: break;
    }
}

Value Aggregate::result() const
{
    switch (kind_) {
    case Kind::Sum: return Value::ofNumber(sum_);
    case Kind::Count: return Value::ofNumber(double(count_));
    // AVG with nothing counted gives Null rather than dividing by zero.
    case Kind::Avg: return count_ ? Value::ofNumber(sum_ / double(count_)) : Value();
    case Kind::Min: return min_;
    case Kind::Max: return max_;
    }
    return {};
}

// --- expression ---

Expression::~Expression() = default;

// Evaluates the whole tree once. Aggregate nodes read whatever their Aggregates hold at this
// moment.
Value Expression::evaluate(EvalContext &ctx) const
{
    return root_->eval(ctx);
}

// Returns nullptr for blank text or a syntax error, writing the message only when error is
// non-null. The message gives a 1-based position and at most 200 characters of the text, so "1 +
// Foo" with no field Foo reports "unknown name Foo (at character 5 of "1 + Foo")".
std::unique_ptr<Expression> Expression::compile(const QString &text, const CompileScope &scope, QString *error)
{
    auto e = std::unique_ptr<Expression>(new Expression);
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("the expression is empty");
        return nullptr;
    }
    try {
        Parser p(text, scope, *e);
        e->root_ = p.parseAll();
    } catch (const SyntaxError &s) {
        if (error)
            *error = QStringLiteral("%1 (at character %2 of \"%3\")").arg(s.message).arg(s.pos + 1).arg(text.left(200));
        return nullptr;
    }
    return e;
}

} // namespace report
