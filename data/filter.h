#pragma once
#include "data/dataset.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A filter expression of the old data layer: comparisons of a field with a literal
// (= <> < > <= >= like, is [not] null), joined by and / or / not and parentheses.
// Literals are quoted strings ('x' or "x"), numbers, True/False or Null. Text
// comparisons ignore letter case; like takes % or * for any run and _ or ? for one
// character.
class FilterExpression {
public:
    // Parses text against the field list; throws FilterError naming what is wrong.
    FilterExpression(const QString &text, const QVector<FieldDef> &fields);
    ~FilterExpression();

    // value(fieldIndex) gives a field's value of the row being tested.
    bool matches(const std::function<QVariant(int)> &value) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

// Compares two values the way filters and locate do: numbers numerically, text
// without regard to case. Returns <0, 0, >0.
int compareValues(const QVariant &a, const QVariant &b);
bool likeMatch(const QString &text, const QString &pattern);
