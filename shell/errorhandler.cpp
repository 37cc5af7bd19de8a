#include "shell/errorhandler.h"

#include "shell/prompter.h"

#include "data/errors.h"

#include <cstdio>

QString currentExceptionText()
{
    try {
        throw;
    } catch (const VerodanError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void showError(const QString &text) noexcept
{
    try {
        prompter().error(text, QStringLiteral("Error"));
    } catch (...) {
        // The prompter itself failed: stderr is all that is left.
        std::fprintf(stderr, "verodan: [Error] %s\n", text.toLocal8Bit().constData());
    }
}

void showCurrentException() noexcept
{
    QString text;
    try {
        text = currentExceptionText();
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    showError(text);
}

VerodanApplication::VerodanApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VerodanApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}
