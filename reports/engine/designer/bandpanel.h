/*
 * Declares the designer's two property panels. BandPanel edits the current band's settings
 * together with its group or sub-detail fields, and PagePanel edits the report title and page
 * set-up. Each panel is filled by a show method and reports user edits through edited. The signal
 * carries the full new settings and a merge id.
 */
#pragma once
#include "reports/engine/designer/designermodel.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace report::designer {

// Settings of the current band, with those of its group or sub-detail.
class BandPanel : public QWidget {
    Q_OBJECT
public:
    explicit BandPanel(QWidget *parent = nullptr);

    // Data-source names the detail and sub-detail bands choose from.
    void setSourceNames(const QStringList &names);
    void showBand(const Report &report, const BandRef &ref);

    // Returns the message shown under the group expression; an empty string shows none. When
    // unset, no check is made.
    std::function<QString(const QString &)> checkExpression;
    // Receives the expression to edit in place; returning true accepts the edited text.
    std::function<bool(QString &)> editExpression;

signals:
    void edited(const QString &text, const report::designer::BandProps &after, int mergeId);

private:
    void change(const QString &text, const std::function<void(BandProps &)> &set, int property);
    void updateExpressionError();

    bool updating_ = false;
    // Settings as last shown or emitted; change compares edits against them.
    BandProps props_;
    QLabel *caption_;
    QDoubleSpinBox *height_;
    QCheckBox *canGrow_, *breakBefore_, *breakAfter_, *onFirstPage_, *printIfEmpty_;
    QComboBox *source_, *master_;
    QLineEdit *expression_, *subName_;
    QToolButton *expressionButton_;
    QLabel *expressionError_;
};

// Title and page set-up: paper, orientation, margins.
class PagePanel : public QWidget {
    Q_OBJECT
public:
    explicit PagePanel(QWidget *parent = nullptr);
    void showPage(const Report &report);

signals:
    void edited(const QString &text, const QString &title, const report::PageSetup &setup, int mergeId);

private:
    void change(const QString &text, int property);

    bool updating_ = false;
    // Last accepted title and set-up, restored when a margin edit leaves no room.
    QString title_;
    PageSetup setup_;
    QLineEdit *titleEdit_;
    QComboBox *paper_, *orientation_;
    QDoubleSpinBox *customWidth_, *customHeight_;
    QDoubleSpinBox *margins_[4];
};

} // namespace report::designer
