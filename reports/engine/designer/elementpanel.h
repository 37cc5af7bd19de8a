#pragma once
#include "reports/engine/designer/designermodel.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace report::designer {

// Properties of the selected elements. It shows the first of them; a change applies
// that one property to every selected element that has it.
class ElementPanel : public QWidget {
    Q_OBJECT
public:
    using Edit = std::function<void(Element &)>;
    explicit ElementPanel(QWidget *parent = nullptr);

    // The host's fields for the field picker.
    void setFieldChoices(const QStringList &fields);
    void showElement(const Element *first, int count);

    // Set by the designer: the expression check, the expression editor, a colour and
    // an image file chooser.
    std::function<QString(const QString &)> checkExpression;
    std::function<bool(QString &)> editExpression;
    std::function<QColor(const QColor &)> chooseColor;
    std::function<QString()> chooseImage;

signals:
    // One property changed; mergeId lets typing in one control make one undo step.
    void edited(const QString &text, const report::designer::ElementPanel::Edit &edit, int mergeId);

private:
    void emitEdit(const QString &text, Edit edit, int property);
    void updateExpressionError();
    QLineEdit *colorRow(const QString &name, QGridLayout *grid, int row, const QString &label,
                        std::function<void(Element &, const QColor &)> set, bool noneAllowed, QToolButton **button);

    bool updating_ = false;
    ElementKind kind_ = ElementKind::Label;
    QLabel *kindLabel_;
    QLineEdit *name_;
    QDoubleSpinBox *x_, *y_, *w_, *h_;
    QPlainTextEdit *text_;
    QComboBox *field_;
    QLineEdit *expression_;
    QToolButton *expressionButton_;
    QLabel *expressionError_;
    QLineEdit *file_;
    QToolButton *fileButton_;
    QComboBox *format_;
    QFontComboBox *font_;
    QDoubleSpinBox *fontSize_;
    QCheckBox *bold_, *italic_, *underline_;
    QComboBox *align_, *valign_;
    QLineEdit *color_, *background_, *frameColor_;
    QToolButton *colorButton_, *backgroundButton_, *frameColorButton_;
    QCheckBox *frameLeft_, *frameTop_, *frameRight_, *frameBottom_;
    QDoubleSpinBox *frameWidth_, *penWidth_;
    QList<QWidget *> textualOnly_, contentOnly_;
};

} // namespace report::designer
