/*
 * Parses a text filter against a field list into a tree of Node values and tests rows against that
 * tree. tokenize splits the text into tokens that end in an End token. Parser walks those tokens
 * by recursive descent, with or binding loosest, then and, then not. It resolves each field name
 * to an index and prepares literals once at parse time, converting dates and compiling like
 * patterns. FilterExpression keeps the root, and matches runs evaluate over it, asking the
 * caller's callback for each field value it needs.
 */
#include "data/filter.h"
#include <QRegularExpression>
#include <vector>

// One tree node. And and Or use left and right, Not uses only left, and IsNull and Compare use
// field, an index into the parser's field list, with negate flipping the result. For Compare, op
// holds the operator text or "like", and like holds a compiled pattern only when op is like.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, IsNull, Const } kind = Const;
    std::unique_ptr<Node> left, right;
    int field = -1;
    QString op;
    QVariant literal;
    QRegularExpression like;
    bool negate = false;
    bool constant = false;
};

// Declared before the anonymous namespace so the parser can compile like patterns; its definition
// is at file scope further down.
QRegularExpression likePattern(const QString &pattern);

namespace {

// at is the character offset where the token starts. A bracketed name sets it to -1, so it never
// matches a keyword or a True/False/Null literal.
struct Token {
    enum Type { Word, String, Number, Op, LParen, RParen, End } type = End;
    QString text;
    int at = 0;
};

// Scans left to right and skips whitespace. The list always ends with an End token whose at is the
// text length, so the parser can peek past the last real token without a bounds check. Example:
// name >= 'O''Neil' gives Word name, Op >=, String O'Neil, End.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.at = i;
        if (c == QLatin1Char('(')) {
            t.type = Token::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.type = Token::RParen;
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            QString body;
            bool closed = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        body += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                body += s[j++];
            }
            if (!closed)
                throw FilterError(QStringLiteral("Filter expression '%1' has an unterminated string").arg(s));
            t.type = Token::String;
            t.text = body;
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            const int j = int(s.indexOf(QLatin1Char(']'), i));
            if (j < 0)
                throw FilterError(QStringLiteral("Filter expression '%1' has an unclosed '['").arg(s));
            t.type = Token::Word;
            t.text = s.mid(i + 1, j - i - 1);
            i = j + 1;
            t.at = -1; // bracketed: always a field name
        } else if (c.isDigit()
                   || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n
                       && (s[i + 1].isDigit() || s[i + 1] == QLatin1Char('.')))) {
            // A number starts with a digit, or with '-' or '.' followed by a digit or '.', so -2
            // and .5 are numbers while a lone '-' raises the unexpected-character error. The scan
            // then takes digits, dots, e and E; literal() checks the text only when it converts
            // it.
            int j = i + 1;
            while (
                j < n
                && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')))
                ++j;
            t.type = Token::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
            // An operator is <, > or =, optionally followed by =, or by > when it starts with <.
            int j = i + 1;
            if (j < n && (s[j] == QLatin1Char('=') || (c == QLatin1Char('<') && s[j] == QLatin1Char('>'))))
                ++j;
            t.type = Token::Op;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Bare words may contain letters, digits, '_' and '.', so a dotted name such as
            // t.amount is one token.
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('.')))
                ++j;
            t.type = Token::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            throw FilterError(QStringLiteral("Filter expression '%1' has an unexpected character '%2'").arg(s, c));
        }
        out.push_back(t);
    }
    Token end;
    end.at = n;
    out.push_back(end);
    return out;
}

class Parser {
public:
    // toks_ is built in the initialiser, so a tokenizer error is thrown before any parsing.
    // fields_ is a reference and must outlive the Parser.
    Parser(const QString &text, const QVector<FieldDef> &fields) : text_(text), fields_(fields), toks_(tokenize(text))
    {
    }

    std::unique_ptr<FilterExpression::Node> parse()
    {
        // Input that is empty or only whitespace tokenizes to just End.
        if (toks_.front().type == Token::End)
            throw FilterError(QStringLiteral("Filter expression is empty"));
        auto n = parseOr();
        // Anything left over after a complete expression, such as a stray ')', is an error and is
        // not ignored.
        if (peek().type != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(peek().text));
        return n;
    }

private:
    using NodeP = std::unique_ptr<FilterExpression::Node>;
    const Token &peek() const { return toks_[pos_]; }
    Token take() { return toks_[pos_++]; }
    // Keywords match without regard to case, and only as bare words, never as bracketed names.
    bool isWord(const char *w) const
    {
        return peek().type == Token::Word && peek().at >= 0
               && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString &what) const
    {
        throw FilterError(QStringLiteral("Filter expression '%1' is malformed: %2").arg(text_, what));
    }

    // Left-associative: a or b or c builds Or(Or(a,b),c). Each operand comes from parseAnd, so a
    // or b and c groups as a or (b and c).
    NodeP parseOr()
    {
        NodeP l = parseAnd();
        while (isWord("or")) {
            take();
            auto n = std::make_unique<FilterExpression::Node>();
            n->kind = FilterExpression::Node::Or;
            n->left = std::move(l);
            n->right = parseAnd();
            l = std::move(n);
        }
        return l;
    }
    NodeP parseAnd()
    {
        NodeP l = parseNot();
        while (isWord("and")) {
            take();
            auto n = std::make_unique<FilterExpression::Node>();
            n->kind = FilterExpression::Node::And;
            n->left = std::move(l);
            n->right = parseNot();
            l = std::move(n);
        }
        return l;
    }
    // The recursion lets not not x nest two Not nodes. Because the operand is a whole primary, not
    // a = 1 negates the entire comparison.
    NodeP parseNot()
    {
        if (isWord("not")) {
            take();
            auto n = std::make_unique<FilterExpression::Node>();
            n->kind = FilterExpression::Node::Not;
            n->left = parseNot();
            return n;
        }
        return parsePrimary();
    }
    NodeP parsePrimary()
    {
        if (peek().type == Token::LParen) {
            take();
            NodeP n = parseOr();
            if (peek().type != Token::RParen)
                fail(QStringLiteral("missing ')'"));
            take();
            return n;
        }
        if (peek().type != Token::Word)
            fail(peek().type == Token::End ? QStringLiteral("a field name is missing at the end")
                                           : QStringLiteral("expected a field name before '%1'").arg(peek().text));
        const Token f = take();
        const int field = resolve(f.text);
        auto n = std::make_unique<FilterExpression::Node>();
        n->field = field;
        // After the field name comes IS [NOT] NULL, [NOT] LIKE and a literal, or an operator and a
        // literal.
        if (isWord("is")) {
            take();
            n->kind = FilterExpression::Node::IsNull;
            if (isWord("not")) {
                take();
                n->negate = true;
            }
            if (!isWord("null"))
                fail(QStringLiteral("expected NULL after IS"));
            take();
            return n;
        }
        n->kind = FilterExpression::Node::Compare;
        // NOT is accepted here only before LIKE. An operator after NOT falls to the last branch,
        // so x not = 1 is rejected.
        if (isWord("not")) {
            take();
            n->negate = true;
        }
        if (isWord("like")) {
            take();
            n->op = QStringLiteral("like");
        } else if (peek().type == Token::Op && !n->negate) {
            n->op = take().text;
        } else {
            fail(QStringLiteral("expected a comparison after '%1'").arg(f.text));
        }
        // The next token is taken without checking its type here; literal() rejects anything that
        // is not a value.
        n->literal = literal();
        // A date typed as text compares as the date it names, not as its letters.
        if (n->op != QLatin1String("like") && n->literal.typeId() == QMetaType::QString
            && fields_[field].type == FieldType::DateTime) {
            try {
                n->literal = convertForField(n->literal, fields_[field]);
            } catch (...) {
                fail(QStringLiteral("'%1' is not a date").arg(n->literal.toString()));
            }
        }
        // The pattern is compiled once here rather than on every evaluated row.
        if (n->op == QLatin1String("like"))
            n->like = likePattern(n->literal.toString());
        return n;
    }
    // Numbers become double, and True and False become 1.0 and 0.0 so they compare numerically.
    // Null becomes an invalid QVariant, which evaluate never counts as matching. A bracketed word
    // is never a literal.
    QVariant literal()
    {
        const Token t = take();
        switch (t.type) {
        case Token::String: return t.text;
        case Token::Number: {
            bool ok = false;
            const double d = t.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("'%1' is not a number").arg(t.text));
            return d;
        }
        case Token::Word:
            if (t.at >= 0) {
                if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                    return 1.0;
                if (t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                    return 0.0;
                if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                    return QVariant();
            }
            fail(QStringLiteral("expected a value, found '%1'").arg(t.text));
        case Token::End: fail(QStringLiteral("a value is missing at the end"));
        default: fail(QStringLiteral("expected a value, found '%1'").arg(t.text));
        }
    }
    // Display names are searched before column names, so one field's name wins over another
    // field's column. Within each search the first match in list order is taken.
    int resolve(const QString &name) const
    {
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].column.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw FilterError(QStringLiteral("Filter expression '%1': field '%2' not found").arg(text_, name));
    }

    QString text_;
    const QVector<FieldDef> &fields_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
};

// Bool counts as a number, so boolean values compare as 1 and 0 against the True/False literals.
bool isNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Bool;
}

// And and Or short-circuit, so the right side's fields are not requested when the left side
// decides the result. The callback is called once for each IsNull or Compare node visited.
bool evaluate(const FilterExpression::Node &n, const std::function<QVariant(int)> &value)
{
    using N = FilterExpression::Node;
    switch (n.kind) {
    case N::And: return evaluate(*n.left, value) && evaluate(*n.right, value);
    case N::Or: return evaluate(*n.left, value) || evaluate(*n.right, value);
    case N::Not: return !evaluate(*n.left, value);
    // With negate set (IS NOT NULL) the result is true when the value is not null.
    case N::IsNull: return value(n.field).isNull() != n.negate;
    case N::Const: return n.constant;
    case N::Compare: {
        const QVariant v = value(n.field);
        if (n.op == QLatin1String("like")) {
            // A null value fails both LIKE and NOT LIKE.
            if (v.isNull())
                return false;
            return n.like.match(v.toString()).hasMatch() != n.negate;
        }
        // So x <> 5 is false when x is null, and x = null is false for every row; IS NULL is the
        // way to test for null.
        if (v.isNull() || n.literal.isNull())
            return false; // comparisons with null are never true
        const int c = compareValues(v, n.literal);
        if (n.op == QLatin1String("="))
            return c == 0;
        if (n.op == QLatin1String("<>"))
            return c != 0;
        if (n.op == QLatin1String("<"))
            return c < 0;
        if (n.op == QLatin1String(">"))
            return c > 0;
        if (n.op == QLatin1String("<="))
            return c <= 0;
        if (n.op == QLatin1String(">="))
            return c >= 0;
        return false;
    }
    }
    return false;
}

} // namespace

// Nulls sort before everything else and equal each other. When either side is a number, the other
// side's trimmed text is parsed as a double; if that parse fails, both are compared as text
// without regard to case. Example: 10 against ' 9 ' gives 10 > 9, so 1; 10 against 'abc' compares
// the texts '10' and 'abc'.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumber(a) || isNumber(b)) {
        bool okA = true, okB = true;
        const double x = isNumber(a) ? a.toDouble() : a.toString().trimmed().toDouble(&okA);
        const double y = isNumber(b) ? b.toDouble() : b.toString().trimmed().toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// Builds an anchored regular expression: % and * become .*, _ and ? become ., and every other
// character is escaped, so a%.txt becomes ^a.*\.txt$. No escape exists for a literal % or _.
// DotMatchesEverything lets wildcards span line breaks.
QRegularExpression likePattern(const QString &pattern)
{
    QString re;
    re.reserve(pattern.size() * 2 + 4);
    re += QLatin1Char('^');
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('*'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('_') || c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    re += QLatin1Char('$');
    return QRegularExpression(re, QRegularExpression::CaseInsensitiveOption
                                      | QRegularExpression::DotMatchesEverythingOption);
}

// Compiles the pattern on every call; the parser keeps its compiled form for repeated use.
bool likeMatch(const QString &text, const QString &pattern)
{
    return likePattern(pattern).match(text).hasMatch();
}

// Parsing throws before root_ is set, so a constructed object always holds a root.
FilterExpression::FilterExpression(const QString &text, const QVector<FieldDef> &fields)
    : root_(Parser(text, fields).parse())
{
}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const std::function<QVariant(int)> &value) const
{
    return evaluate(*root_, value);
}
